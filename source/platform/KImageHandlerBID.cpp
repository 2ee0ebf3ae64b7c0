/*
 * Decodes the raw format by checking its 24-byte header and copying the pixel words straight into
 * a new format-1 image; encoding only logs an error and fails.
 */
#include "platform/KImageHandlerBID.h"

#include <cstring>

#include "platform/KPixelImage.h"
#include "platform/KSystem.h"

namespace {

int32_t readLE32(const unsigned char* p) { return (int32_t)((uint32_t)p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24); }

}  // namespace

bool KImageHandlerBID::decodeImage(const unsigned char* data, size_t size, KPixelImage* image) {
  constexpr size_t kHeader = 24;
  // Fewer than 4 bytes or no magic means some other format and fails silently; a matching magic
  // with a short header is logged.
  if (size < 4 || memcmp(data, "BID", 3) != 0) return false;
  if (size < kHeader) {
    logWarning("BID: file is too short");
    return false;
  }
  // The fields are little-endian at offsets 7, 11, 15 and 19; bytes 3 to 6 are not read.
  const int32_t width = readLE32(data + 7), height = readLE32(data + 11), quality = readLE32(data + 15);
  const int32_t dataSize = readLE32(data + 19);
  // The header must describe a picture that the file holds whole.
  if (width <= 0 || height <= 0 || dataSize < 0 || (uint64_t)dataSize > size - kHeader ||
      (uint64_t)dataSize < (uint64_t)width * (uint64_t)height * 4) {
    logWarning("BID: invalid header or truncated pixel data");
    return false;
  }
  uint32_t* pixels = allocatePixels(width, height);
  if (!pixels) {
    logWarning("BID: image too large");
    return false;
  }
  // Exactly width x height words are copied and any extra data bytes are ignored; for example, 2 x
  // 3 needs at least 24 data bytes.
  memcpy(pixels, data + kHeader, (size_t)width * height * 4);
  image->width = width;
  image->height = height;
  // Only a quality field of 4 marks the image high quality; byte 23, the header's last, is stored
  // as the alpha flag.
  image->highQuality = quality == 4 ? 1 : 0;
  image->hasAlpha = data[23];
  image->format = 1;
  image->pixels = pixels;
  return true;
}

bool KImageHandlerBID::encodeImage(unsigned char**, size_t*, KPixelImage*, int) {
  logError("BID: The method or operation is not implemented.");
  return false;
}
