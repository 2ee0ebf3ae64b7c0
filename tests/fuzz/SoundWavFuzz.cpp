// WAV sound files.
#include "SoundSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::loadSound(0, data, size);
  return 0;
}
