// Texture atlases: an atlas map lists image entries stored (possibly trimmed) on shared page images; an
// atlas texture (kind 6) is one such image, drawn at its logical size from its page's graphic.
#pragma once

#include "core/EArray.h"
#include "core/HoTexture.h"

class HoApplication;
class HoAtlas;

// One atlas entry, owned by its atlas.
struct HoAtlasTextureInfo {
  const char* name = nullptr;  // interned
  int x = 0, y = 0;            // stored pixels in the page
  int w = 0, h = 0;            // logical size: stored size plus the trimmed margins
  int page = 0;                // 1-based
  int top = 0, bottom = 0, left = 0, right = 0;
  HoAtlas* atlas = nullptr;
};

// One atlas: its entries in file order (deleted with it), then its pages.
class HoAtlas : public EArray<HoAtlasTextureInfo*, 0> {
 public:
  HoAtlas(HoApplication* owner, const char* atlasName);
  ~HoAtlas() override;

  // Reads a map file: "pages", "scale", "format" and one entry per other key; then fetches the page
  // textures "data/atlas/%s_%.2d.%s" (not acquired). A missing file gives no entries and no pages.
  void load(const char* mapPath);

  EArray<HoTexture*, 0> pages;
  const char* name;  // interned
  int pageCount = 0;
  int* pageFormats = nullptr;  // one format code per page
  float scale = 1.0f;
  HoApplication* application;
};

// Page format codes: 0 dds, 1 pvr, 2 png, 3 pkm, 4 tga, 5 jpg, 6 bid; -1 for an unknown extension.
int atlasFormatCode(const char* extension);
// The interned extension of a code ("dds" for an unknown code).
const char* atlasFormatName(int code);

class HoAtlasTexture : public HoTexture {
 public:
  HoAtlasTexture() { kind = HO_RESOURCE_ATLAS_TEXTURE; }
  ~HoAtlasTexture() override { graphic = nullptr; }

  // The page graphic belongs to the page texture.
  void release(HoResourceManager*) override {}
  int getLoadMode() override { return 2; }
  // Finds its record in the application's atlases and acquires the page texture holding it.
  void load(HoResourceManager* manager) override;
  // Releases the page texture and forgets the record.
  void unload(HoResourceManager* manager) override;

  bool mapSourceRect(float* sourceRect, float* quad) override;
  void addToBatch(const float* source, const float* destination) override;
  void blit(float sx1, float sy1, float sx2, float sy2, float x1, float y1, float x2, float y2, float opacity,
            float angle, bool flipX, bool flipY, float pivotX, float pivotY) override;

  // Clears the page graphic, page position and size.
  void clear();
  // Trims four source points and four destination corners (TL, TR, BR, BL) to the stored pixels and
  // moves the source to the page; false when the quad lies wholly in one margin or there is no record.
  bool trimQuad(float* source, float* destination) const;

  HoAtlasTextureInfo* info = nullptr;
  float pageX = 0, pageY = 0;
};
