// BMP pictures.
#include "ImageSupport.h"
#include "platform/KImageHandlerBmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A format-1 BMP result has every 97th pixel word and the last one read.
  fuzz::decodeImage<KImageHandlerBmp>(data, size);
  return 0;
}
