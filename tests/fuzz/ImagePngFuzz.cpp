// PNG pictures.
#include "ImageSupport.h"
#include "platform/KImageHandlerPng.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The PNG handler writes into a fresh image, made again for each input.
  fuzz::decodeImage<KImageHandlerPng>(data, size);
  return 0;
}
