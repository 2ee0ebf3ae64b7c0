// Scene files in the text form, compiled in memory and read.
#include "SceneSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::readScene("scenes/fuzz.scene", data, size);
  return 0;
}
