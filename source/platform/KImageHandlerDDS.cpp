/*
 * Reads DDS files whose four-character code is DXT1 or DXT5 and keeps the compressed blocks after
 * the 128-byte header as the image data, using format 2 for DXT1 and 3 for DXT5; encoding logs and
 * fails.
 */
#include "platform/KImageHandlerDDS.h"

#include <cstring>

#include "platform/KPixelImage.h"
#include "platform/KSystem.h"

namespace {

uint32_t readLE32(const unsigned char* p) { return (uint32_t)p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

}  // namespace

bool KImageHandlerDDS::decodeImage(const unsigned char* data, size_t size, KPixelImage* image) {
  constexpr size_t kHeader = 128;
  // The word at offset 80 must be exactly 4, and a four-character code other than DXT1 or DXT5 is
  // refused without a log.
  if (size < kHeader || memcmp(data, "DDS ", 4) != 0 || readLE32(data + 80) != 4) return false;
  int format = 0;
  if (!memcmp(data + 84, "DXT1", 4))
    format = 2;
  else if (!memcmp(data + 84, "DXT5", 4))
    format = 3;
  else
    return false;
  // Height comes before width in the header.
  const uint32_t height = readLE32(data + 12), width = readLE32(data + 16);
  if (width == 0 || height == 0 || width > 32768 || height > 32768) {
    logWarning("DDS: invalid image size %ux%u", width, height);
    return false;
  }
  // dxtBlockBytes gives the byte count for the format and size; size - kHeader cannot underflow
  // because size is at least 128 here.
  const size_t bytes = dxtBlockBytes(format, (int)width, (int)height);
  if (bytes > size - kHeader) {
    logWarning("DDS: file is too short for its blocks");
    return false;
  }
  // The blocks stay packed in 32-bit words and no pixel is expanded.
  uint32_t* blocks = new uint32_t[bytes / 4];
  memcpy(blocks, data + kHeader, bytes);
  image->width = (int32_t)width;
  image->height = (int32_t)height;
  image->format = format;
  image->hasAlpha = format == 3 ? 1 : 0;
  image->highQuality = 0;
  image->pixels = blocks;
  return true;
}

bool KImageHandlerDDS::encodeImage(unsigned char**, size_t*, KPixelImage*, int) {
  logError("DDS: encoding of DDS images is not supported yet");
  return false;
}
