/*
 * Adapts the host PVR layer to the image handler interface. Decoding reads and checks the header
 * first, then fills pixel words; encoding asks for the exact output size first, then fills a
 * buffer that the caller owns on success.
 */
#include "platform/KImageHandlerPVR.h"

#include "host/pvr/HostPvr.h"
#include "platform/KPixelImage.h"
#include "platform/KSystem.h"

bool KImageHandlerPVR::decodeImage(const unsigned char* data, size_t size, KPixelImage* image) {
  HostPvrInfo info;
  const char* error = "";
  if (!hostPvrReadHeader(data, size, &info, &error)) {
    logWarning("PVR: %s", error);
    return false;
  }
  uint32_t* pixels = allocatePixels(info.width, info.height);
  if (!pixels) {
    logWarning("PVR: image too large");
    return false;
  }
  // The header check above is the only point where decoding can fail.
  hostPvrDecode(data, info, pixels);
  image->width = info.width;
  image->height = info.height;
  // Alpha is reported for every PVR picture, whatever its layout.
  image->hasAlpha = 1;
  image->highQuality = 1;
  image->format = 1;
  image->pixels = pixels;
  return true;
}

bool KImageHandlerPVR::encodeImage(unsigned char** outData, size_t* outSize, KPixelImage* image, int) {
  if (!image || !image->pixels || image->format != 1) {
    logError("PVR: no pixel words to encode");
    return false;
  }
  const char* error = "";
  // A size of zero marks dimensions that the host encoder refuses, and error then holds the
  // reason.
  const size_t size = hostPvrEncodedSize(image->width, image->height, &error);
  if (!size) {
    logError("PVR: cannot encode a %dx%d image: %s", image->width, image->height, error);
    return false;
  }
  unsigned char* out = new unsigned char[size];
  // The buffer is released when encoding fails; on success ownership passes to the caller.
  if (!hostPvrEncode(image->pixels, image->width, image->height, out)) {
    delete[] out;
    return false;
  }
  *outData = out;
  *outSize = size;
  return true;
}
