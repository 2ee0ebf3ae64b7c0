// DDS pictures.
#include "ImageSupport.h"
#include "platform/KImageHandlerDDS.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The DDS handler gets the raw bytes; an empty input is passed on too.
  fuzz::decodeImage<KImageHandlerDDS>(data, size);
  return 0;
}
