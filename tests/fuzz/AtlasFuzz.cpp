// Atlas map files: entries, pages and their formats, and trimmed drawing rectangles of every entry.
#include "FuzzData.h"
#include "core/HoApplication.h"
#include "core/HoAtlasTexture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DataFolder& folder = fuzz::data();
  static HoApplication* application = new HoApplication(nullptr);
  const char* path = folder.write("data/atlas/fuzz.map", data, size);
  HoAtlas atlas(application, "fuzz");
  atlas.load(path);
  for (int i = 0; i < atlas.count; i++) {
    HoAtlasTexture texture;
    texture.info = atlas.data[i];
    float source[4] = {0, 0, static_cast<float>(atlas.data[i]->w), static_cast<float>(atlas.data[i]->h)};
    float quad[8] = {0, 0, 100, 0, 100, 100, 0, 100};
    texture.mapSourceRect(source, quad);
  }
  return 0;
}
