// Skeleton atlas files: the input as the atlas of a fixed skeleton, loaded and played.
#include "SpineSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DataFolder& folder = fuzz::spineData();
  folder.write("data/spine/fuzz/fuzz.atlas", data, size);
  folder.write("data/spine/fuzz/fuzz.json", reinterpret_cast<const uint8_t*>(fuzz::kSpineSkeleton),
               sizeof fuzz::kSpineSkeleton - 1);
  fuzz::playSpine();
  return 0;
}
