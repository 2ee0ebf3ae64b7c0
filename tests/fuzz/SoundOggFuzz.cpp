// Ogg Vorbis sound files, decoded whole as a sample.
#include "SoundSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::loadSound(1, data, size);
  return 0;
}
