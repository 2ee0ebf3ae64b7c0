// JPEG pictures.
#include "ImageSupport.h"
#include "platform/KImageHandlerJpg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // JPEG decodes of another pixel format are decoded but never read back.
  fuzz::decodeImage<KImageHandlerJpg>(data, size);
  return 0;
}
