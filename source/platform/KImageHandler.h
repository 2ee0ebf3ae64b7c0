// An image codec; one is created per decode or encode call.
#pragma once

#include <cstddef>

class KPixelImage;

class KImageHandler {
 public:
  virtual ~KImageHandler();
  virtual bool decodeImage(const unsigned char* data, size_t size, KPixelImage* image) = 0;
  // The out buffer is allocated with new[] and owned by the caller.
  virtual bool encodeImage(unsigned char** outData, size_t* outSize, KPixelImage* image, int quality) = 0;
};
