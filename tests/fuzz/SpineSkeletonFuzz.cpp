// Skeleton JSON files: the input as the skeleton of a fixed atlas, loaded and played.
#include "SpineSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DataFolder& folder = fuzz::spineData();
  folder.write("data/spine/fuzz/fuzz.atlas", reinterpret_cast<const uint8_t*>(fuzz::kSpineAtlas),
               sizeof fuzz::kSpineAtlas - 1);
  folder.write("data/spine/fuzz/fuzz.json", data, size);
  fuzz::playSpine();
  return 0;
}
