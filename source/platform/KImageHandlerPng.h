// PNG codec through libpng, including the CgBI variant (raw deflate data, BGR order, premultiplied alpha).
#pragma once

#include <png.h>

#include "platform/KImageHandler.h"

class KImageHandlerPng : public KImageHandler {
 public:
  bool decodeImage(const unsigned char* data, size_t size, KPixelImage* image) override;
  bool encodeImage(unsigned char** outData, size_t* outSize, KPixelImage* image, int quality) override;

  struct Source {
    const unsigned char* data;
    size_t size;
    size_t position;
  };
  struct Sink {
    unsigned char* buffer;
    size_t capacity;
    size_t position;
  };

 private:
  png_structp m_png = nullptr;
  png_infop m_info = nullptr;
  Source m_source = {};
  Sink m_sink = {};
};
