/*
 * Shared helpers for the codecs: a size gate that pixel allocations pass through, and a row writer
 * for files stored bottom row first.
 */
#include "platform/KImageHandler.h"

#include <new>

#include "platform/KPixelImage.h"

KImageHandler::~KImageHandler() = default;

bool KImageHandler::sizeAllowed(int64_t width, int64_t height) {
  // The side checks run first, so the product cannot overflow; 8192 x 8192 = 2^26 passes, and 8192
  // x 8193 fails.
  if (width > 0 && height > 0 && width <= 32768 && height <= 32768 && width * height <= (int64_t(1) << 26)) return true;
  notePictureProblem("%lld x %lld pixels: a picture has at most 32768 pixels a side and 67108864 in all",
                     static_cast<long long>(width), static_cast<long long>(height));
  return false;
}

uint32_t* KImageHandler::allocatePixels(int64_t width, int64_t height) {
  if (!sizeAllowed(width, height)) return nullptr;
  // The cast is exact once the size check has passed; a failed allocation also yields null rather
  // than throwing.
  return new (std::nothrow) uint32_t[(size_t)(width * height)];
}

void KImageHandler::writeRowsBottomUp(const KPixelImage* image, unsigned char* out, int bytesPerPixel,
                                      size_t stride) {
  const size_t width = (size_t)image->width, height = (size_t)image->height;
  for (size_t y = 0; y < height; y++) {
    // Output row 0 takes the image's last row: with height 3, output rows 0, 1 and 2 take image
    // rows 2, 1 and 0.
    const uint32_t* src = image->pixels + (height - 1 - y) * width;
    unsigned char* dst = out + y * stride;
    for (size_t x = 0; x < width; x++, dst += bytesPerPixel) {
      uint32_t v = src[x];
      dst[0] = (unsigned char)(v >> 16), dst[1] = (unsigned char)(v >> 8), dst[2] = (unsigned char)v;
      if (bytesPerPixel == 4) dst[3] = (unsigned char)(v >> 24);
    }
  }
}
