// Scene files in the compiled form: the record stream read directly.
#include "SceneSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::readScene("scenes/fuzz.sceneb", data, size);
  return 0;
}
