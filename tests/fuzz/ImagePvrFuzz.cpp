// PVR pictures.
#include "ImageSupport.h"
#include "platform/KImageHandlerPVR.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The PVR bytes decode as the picture loader would, then sampled words are read.
  fuzz::decodeImage<KImageHandlerPVR>(data, size);
  return 0;
}
