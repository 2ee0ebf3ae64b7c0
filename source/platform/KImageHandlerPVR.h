// PVR textures through the host PVR layer: reads uncompressed 32-bit layouts and PVRTC 2 and 4 bits per
// pixel; writes PVRTC 4 bits per pixel (power-of-two sides only; the quality is not used).
#pragma once

#include "platform/KImageHandler.h"

class KImageHandlerPVR : public KImageHandler {
 public:
  bool decodeImage(const unsigned char* data, size_t size, KPixelImage* image) override;
  bool encodeImage(unsigned char** outData, size_t* outSize, KPixelImage* image, int quality) override;
};
