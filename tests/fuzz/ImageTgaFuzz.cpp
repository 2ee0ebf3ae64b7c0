// TGA pictures.
#include "ImageSupport.h"
#include "platform/KImageHandlerTga.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // libFuzzer takes 0 as a finished run; the TGA result needs no freeing here.
  fuzz::decodeImage<KImageHandlerTga>(data, size);
  return 0;
}
