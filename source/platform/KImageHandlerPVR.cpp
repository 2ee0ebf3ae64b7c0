#include "platform/KImageHandlerPVR.h"

#include "host/pvr/HostPvr.h"
#include "platform/KPixelImage.h"
#include "platform/KSystem.h"

bool KImageHandlerPVR::decodeImage(const unsigned char* data, size_t size, KPixelImage* image) {
  HostPvrInfo info;
  const char* error = "";
  if (!hostPvrReadHeader(data, size, &info, &error)) {
    logMessage("PVR: %s", error);
    return false;
  }
  uint32_t* pixels = allocatePixels(info.width, info.height);
  if (!pixels) {
    logMessage("PVR: image too large");
    return false;
  }
  hostPvrDecode(data, info, pixels);
  image->width = info.width;
  image->height = info.height;
  image->hasAlpha = 1;
  image->highQuality = 1;
  image->format = 1;
  image->pixels = pixels;
  return true;
}

bool KImageHandlerPVR::encodeImage(unsigned char**, size_t*, KPixelImage*, int) {
  logMessage("PVR: encoding is not supported");
  return false;
}
