// JPEG codec through libjpeg, reading from and writing to memory.
#pragma once

#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/KImageHandler.h"

class KImageHandlerJpg : public KImageHandler {
 public:
  bool decodeImage(const unsigned char* data, size_t size, KPixelImage* image) override;
  bool encodeImage(unsigned char** outData, size_t* outSize, KPixelImage* image, int quality) override;
};

// Installs a destination manager that writes into `buffer` of `size` bytes.
void jpeg_memory_dest(j_compress_ptr compressor, JOCTET* buffer, size_t size);
