// The picture of a scene element: the interface the element calls, and the two texture-based kinds (a
// still image or sprite sheet with its hover companion; named frame animations read from an ".anim" file).
#pragma once

#include <cstdint>

#include "core/EArray.h"

class ESceneElement;
class HoTexture;
class KGraphic;

enum HoRenderableType : int32_t {
  HO_RENDERABLE_SCENE_IMAGE = 1,
  HO_RENDERABLE_ANIMATED_IMAGE = 2,
  HO_RENDERABLE_DRAWABLE_IMAGE = 3,
  HO_RENDERABLE_CUSTOM_IMAGE = 4,
};

class HoRenderable {
 public:
  virtual ~HoRenderable() = default;
  virtual HoTexture* getTexture() = 0;
  virtual KGraphic* getGraphic() = 0;
  // rect: x1, y1, x2, y2.
  virtual void getSourceRect(float time, float* rect) = 0;
  virtual bool getFrameInfo(float time, int* out) = 0;
  virtual void acquire() = 0;
  virtual void release() = 0;
  // Corners TL, TR, BR, BL as x, y pairs.
  virtual void drawImage(ESceneElement* element, float alpha, const float* source, const float* destination) = 0;
  virtual void collectPreloadFiles(EArray<const char*, 0>* list) = 0;

  const char* name = nullptr;  // interned texture name of a scene image; empty for the other kinds
  int32_t type = 0;
  uint8_t blendKind = 0;
};

class HoSceneImage : public HoRenderable {
 public:
  HoSceneImage() { type = HO_RENDERABLE_SCENE_IMAGE; }
  ~HoSceneImage() override;
  HoTexture* getTexture() override;
  KGraphic* getGraphic() override;
  void getSourceRect(float time, float* rect) override;
  bool getFrameInfo(float time, int* out) override;
  void acquire() override;
  void release() override;
  void drawImage(ESceneElement* element, float alpha, const float* source, const float* destination) override
     ;
  void collectPreloadFiles(EArray<const char*, 0>* list) override;

  // Resets the sheet values, blend kind and textures, interns the name (null: an empty image) and resolves
  // the textures.
  void load(const char* textureName);
  void resolveTextures();

  uint8_t columns = 0;
  uint8_t rows = 0;
  uint8_t startFrame = 0;
  float frameRate = 0;
  int16_t delay = 0;  // centiseconds
  HoTexture* texture = nullptr;
  HoTexture* hoverTexture = nullptr;
};

class HoAnimatedImage : public HoRenderable {
 public:
  struct Animation {
    Animation() { frames.setGrowBy(10); }
    char name[100] = {};
    float duration = 0;
    uint8_t loops = 1;
    uint8_t finished = 0;
    int32_t frameIndex = 0;
    EArray<HoTexture*, 0> frames;
  };

  HoAnimatedImage() { type = HO_RENDERABLE_ANIMATED_IMAGE; }
  ~HoAnimatedImage() override;
  HoTexture* getTexture() override;
  KGraphic* getGraphic() override;
  void getSourceRect(float time, float* rect) override;
  bool getFrameInfo(float time, int* out) override;
  void acquire() override;
  void release() override;
  void drawImage(ESceneElement* element, float alpha, const float* source, const float* destination) override
     ;
  void collectPreloadFiles(EArray<const char*, 0>* list) override;

  // Reads the ".anim" file "%s/%s" (folder, file name).
  void load(const char* folder, const char* fileName);
  // Reads the animations from a file's text (`path` names it in reports).
  void readText(const char* text, uint32_t size, const char* path);
  bool selectAnimation(const char* animationName);
  // The frame at the current index of the current animation; null (reported) outside the frame list.
  HoTexture* currentFrame();

  const char* fileName = nullptr;  // interned
  const char* folder = nullptr;    // interned
  Animation* current = nullptr;
  EArray<Animation*, 0> animations;
};

// An editable copy of an element's picture whose alpha a round brush wipes away and restores.
class HoDrawableImage : public HoRenderable {
 public:
  HoDrawableImage() { type = HO_RENDERABLE_DRAWABLE_IMAGE; }
  ~HoDrawableImage() override;
  HoTexture* getTexture() override { return nullptr; }
  KGraphic* getGraphic() override { return graphic; }
  void getSourceRect(float, float*) override {}
  bool getFrameInfo(float, int*) override { return false; }
  void acquire() override;
  void release() override;
  void drawImage(ESceneElement* element, float alpha, const float* source, const float* destination) override;
  void collectPreloadFiles(EArray<const char*, 0>* list) override;

  // Makes the copy from the element's texture (or uploads the existing copy again).
  void init(ESceneElement* owner);
  // The brush at (x, y) from the element's top-left, in its units.
  void erase(float x, float y, float radius, float strength, float hardness);
  // Every saved alpha back.
  void restore();

  KGraphic* graphic = nullptr;
  uint8_t dirty = 0;
  ESceneElement* element = nullptr;
  uint32_t* pixels = nullptr;
  uint8_t* savedAlpha = nullptr;
  uint32_t width = 0, height = 0;
  uint32_t redSum = 0, greenSum = 0, blueSum = 0;
  float imageWidth = 0, imageHeight = 0;
  uint8_t sourceKind = 0;
  uint32_t alphaSum = 0;

 private:
  void clear();
  void upload();
};

// The picture of a texture of that kind (file texture or atlas image) and name, decoded from its file, as
// width x height 32-bit pixels in a new array the caller frees with delete[]; false (nothing allocated) when
// it cannot be read.
bool readPicturePixels(int sourceKind, const char* name, int* width, int* height, uint32_t** pixels);

// A picture rendered into its own render target by the script's render command.
class HoCustomImage : public HoRenderable {
 public:
  HoCustomImage();
  ~HoCustomImage() override;
  HoTexture* getTexture() override { return nullptr; }
  KGraphic* getGraphic() override { return graphic; }
  void getSourceRect(float time, float* rect) override;
  bool getFrameInfo(float, int*) override { return false; }
  void acquire() override;
  void release() override;
  void drawImage(ESceneElement* element, float alpha, const float* source, const float* destination) override;
  void collectPreloadFiles(EArray<const char*, 0>*) override {}

  KGraphic* graphic = nullptr;
  float offsetX = 0, offsetY = 0;
  float width = 0, height = 0;
};
