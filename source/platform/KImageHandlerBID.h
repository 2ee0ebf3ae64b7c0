// The system's raw image format: a 24-byte header followed by the pixel words. Decoding only.
#pragma once

#include "platform/KImageHandler.h"

class KImageHandlerBID : public KImageHandler {
 public:
  bool decodeImage(const unsigned char* data, size_t size, KPixelImage* image) override;
  // Not implemented: logs and fails (nothing encodes BID).
  bool encodeImage(unsigned char** outData, size_t* outSize, KPixelImage* image, int quality) override;
};
