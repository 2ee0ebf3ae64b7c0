// BID pictures.
#include "ImageSupport.h"
#include "platform/KImageHandlerBID.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The whole input goes to the BID handler, with no size check first.
  fuzz::decodeImage<KImageHandlerBID>(data, size);
  return 0;
}
