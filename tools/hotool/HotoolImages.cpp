/*
 * Helpers for turning a KPixelImage into a file: swapRedBlue reorders the pixel bytes in place,
 * and writeImageFile encodes the picture, writes it, and frees the encoded buffer on every path
 * after a successful encode.
 */
#include "HotoolImages.h"

#include <cstdio>

#include "platform/KPixelImage.h"

void swapRedBlue(KPixelImage* image) {
  for (size_t i = 0, n = (size_t)image->width * image->height; i < n; i++) {
    uint32_t v = image->pixels[i];
    // Alpha and green stay where they are while bits 0-7 and 16-23 trade places, so 0xAA112233
    // becomes 0xAA332211.
    image->pixels[i] = (v & 0xFF00FF00u) | (v & 0xFF) << 16 | ((v >> 16) & 0xFF);
  }
}

bool writeImageFile(KPixelImage* image, int type, const std::string& path, const char* command) {
  unsigned char* data = nullptr;
  size_t size = 0;
  if (!image->encode(&data, &size, type)) {
    std::fprintf(stderr, "hotool %s: cannot encode '%s'\n", command, path.c_str());
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  bool written = file && std::fwrite(data, 1, size, file) == size;
  // The file only counts as written if fclose also succeeds, because buffered bytes can still fail
  // to reach the disk when the file is closed.
  if (file) written = std::fclose(file) == 0 && written;
  delete[] data;
  if (!written) std::fprintf(stderr, "hotool %s: cannot write '%s'\n", command, path.c_str());
  return written;
}
