// DDS images holding DXT1 or DXT5 blocks; the top level's blocks are kept compressed. Decoding only.
#pragma once

#include "platform/KImageHandler.h"

class KImageHandlerDDS : public KImageHandler {
 public:
  bool decodeImage(const unsigned char* data, size_t size, KPixelImage* image) override;
  bool encodeImage(unsigned char** outData, size_t* outSize, KPixelImage* image, int quality) override;
};
