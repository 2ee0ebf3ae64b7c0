// The application's atlas settings and list, the texture getter choosing between atlas and file, and the
// sprite batch.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/EFileBuffer.h"
#include "core/ETextLineReader.h"
#include "core/HoApplication.h"
#include "core/HoAtlasTexture.h"
#include "core/HoConfiguration.h"
#include "core/HoGame.h"
#include "core/HoResourceManager.h"
#include "platform/KBatch.h"
#include "platform/KGraphic.h"

// Reads the atlas settings from the game configuration and passes them on to the game, loads the
// listed atlases, and decides for each image name whether its texture comes from an atlas or from
// its own file. The batch draws runs of quads that share one graphic and one blend kind.
// createBatch must come first. bindBatchTexture starts a new run whenever the graphic or the blend
// changes, and flushBatch ends the current run.
int textureFormatCode(const char* format) {
  if (!format) return 0;
  if (std::strcmp(format, "png") == 0) return 2;
  if (std::strcmp(format, "pvrt") == 0) return 1;
  if (std::strcmp(format, "pkm") == 0) return 3;
  if (std::strcmp(format, "tga") == 0) return 4;
  return 0;
}

void HoApplication::readAtlasSettings() {
  const HoConfigurationValue* atlas = gameConfig ? gameConfig->find("textures.atlas") : nullptr;
  // With no "textures.atlas" key, atlases are on. With the key, only the integer 1 turns them on,
  // so 0 or 2 turns them off.
  atlasesOn = atlas ? atlas->integer == 1 : true;
  char format[64];
  std::snprintf(format, sizeof format, "%s", gameConfig ? gameConfig->getText("textures.atlas_format", "dds") : "dds");
  for (char* c = format; *c; c++) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  // The name is lowercased first, so "PNG" gives 2. Both "dds" and any name textureFormatCode does
  // not know give 0.
  atlasTextureFormat = std::strcmp(format, "dds") == 0 ? 0 : textureFormatCode(format);
  if (game) {
    game->atlasesOn = atlasesOn;
    game->atlasTextureFormat = atlasTextureFormat;
  }
}

void HoApplication::deleteAtlases() { atlases.deleteAll(); }

void HoApplication::loadAtlases() {
  atlasConfiguration = resourceManager->getConfiguration("data/atlas/atlas.cfg", true);
  EFileBuffer file;
  if (!file.load("data/atlas/atlas_map.cfg")) return;
  ETextLineReader reader;
  reader.setText(file.data);
  file.release();
  while (reader.readLine()) {
    // Each non-empty line names one atlas, whose map is data/atlas/<name>.map. An atlas whose map
    // gives no entries is deleted, not kept.
    if (!reader.line[0]) continue;
    HoAtlas* atlas = new HoAtlas(this, reader.line);
    char mapPath[260];
    std::snprintf(mapPath, sizeof mapPath, "data/atlas/%s.map", atlas->name);
    atlas->load(mapPath);
    if (atlas->count > 0) atlases.add(atlas);
    else delete atlas;
  }
}

HoAtlasTextureInfo* HoApplication::findAtlasImage(const char* imageName) {
  if (!imageName) return nullptr;
  for (int a = 0; a < atlases.count; a++) {
    const HoAtlas* atlas = atlases.data[a];
    for (int i = 0; i < atlas->count; i++) {
      HoAtlasTextureInfo* entry = atlas->data[i];
      // Equal pointers match without strcmp. The first match in atlas load order wins, so a name
      // in two atlases resolves to the earlier atlas.
      if (entry->name == imageName || std::strcmp(entry->name, imageName) == 0) return entry;
    }
  }
  return nullptr;
}

HoTexture* HoApplication::getTexture(const char* imageName, bool allowAtlas) {
  // An image listed in the textures configuration always loads from its own file, as does any
  // image that no atlas holds.
  if (allowAtlas && atlasesOn && !(texturesConfiguration && texturesConfiguration->find(imageName)) &&
      findAtlasImage(imageName))
    return resourceManager->getAtlasTexture(imageName);
  return resourceManager->getTexture(imageName, 0, true);
}

void HoApplication::createBatch() {
  batch = ::createBatch();
  if (batch) batch->reserveQuads(1024);
  batchGraphic = nullptr;
  batchBlend = 0;
  wheel = 0;
  std::memset(keysPrevious, 0, sizeof keysPrevious);
  std::memset(keysDown, 0, sizeof keysDown);
  std::memset(keysPressed, 0, sizeof keysPressed);
  std::memset(buttonsPrevious, 0, sizeof buttonsPrevious);
  std::memset(buttonsDown, 0, sizeof buttonsDown);
  std::memset(buttonsPressed, 0, sizeof buttonsPressed);
}

void HoApplication::bindBatchTexture(HoTexture* texture, int blendKind) {
  if (!texture || !texture->graphic || !batch) return;
  // With the same graphic and blend, quads keep adding to the current run. For example, two images
  // on one page with blend 0 make one run, and switching to blend 1 flushes it.
  if (texture->graphic == batchGraphic && blendKind == batchBlend) return;
  if (batchGraphic) batch->flushQuads();
  batchGraphic = texture->graphic;
  batchBlend = blendKind;
  texture->setBlend(blendKind);
  batch->beginWith(batchGraphic);
}

void HoApplication::flushBatch() {
  if (!batchGraphic || !batch) return;
  batch->flushQuads();
  // Clearing the graphic makes the next bind start a new run without flushing a second time.
  batchGraphic = nullptr;
}
