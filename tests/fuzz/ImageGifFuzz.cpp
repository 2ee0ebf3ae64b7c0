// GIF pictures.
#include "ImageSupport.h"
#include "platform/KImageHandlerGif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A failed GIF decode, or one without pixels, leaves nothing to read.
  fuzz::decodeImage<KImageHandlerGif>(data, size);
  return 0;
}
