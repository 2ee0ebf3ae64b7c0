// TGA codec: raw and run-length images of 8 (colour-mapped or grey), 15/16, 24 and 32 bits; encodes 24 or 32 bits.
#pragma once

#include "platform/KImageHandler.h"

class KImageHandlerTga : public KImageHandler {
 public:
  bool decodeImage(const unsigned char* data, size_t size, KPixelImage* image) override;
  bool encodeImage(unsigned char** outData, size_t* outSize, KPixelImage* image, int quality) override;
};
