// An image codec; one is created per decode or encode call.
#pragma once

#include <cstddef>
#include <cstdint>

class KPixelImage;

class KImageHandler {
 public:
  virtual ~KImageHandler();
  virtual bool decodeImage(const unsigned char* data, size_t size, KPixelImage* image) = 0;
  // The out buffer is allocated with new[] and owned by the caller.
  virtual bool encodeImage(unsigned char** outData, size_t* outSize, KPixelImage* image, int quality) = 0;

  // A new[] array of width x height words, or null when a size is not positive or the picture is larger than
  // any the system draws (side above 32768 or more than 2^26 pixels), so that a header cannot ask for a huge
  // allocation.
  static uint32_t* allocatePixels(int64_t width, int64_t height);
  // The size rule of allocatePixels, for decoders that must check a declared size before their library
  // allocates for it.
  static bool sizeAllowed(int64_t width, int64_t height);

 protected:
  // Writes a format-1 image bottom row first as file bytes taken from bits 16-23, 8-15, 0-7 and, with
  // 4 bytes per pixel, 24-31; each row starts `stride` bytes after the previous one (BMP and TGA).
  static void writeRowsBottomUp(const KPixelImage* image, unsigned char* out, int bytesPerPixel, size_t stride);
};
