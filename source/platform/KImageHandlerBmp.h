// BMP codec: uncompressed 1/4/8/16/24/32-bit, RLE4, RLE8 and bit-field images; encodes 24 or 32 bits.
#pragma once

#include "platform/KImageHandler.h"

class KImageHandlerBmp : public KImageHandler {
 public:
  bool decodeImage(const unsigned char* data, size_t size, KPixelImage* image) override;
  bool encodeImage(unsigned char** outData, size_t* outSize, KPixelImage* image, int quality) override;
};
