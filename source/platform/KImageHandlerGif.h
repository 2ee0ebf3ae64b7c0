// GIF decoder: the first image of the file, LZW-decoded onto a canvas of the logical screen. No encoding.
#pragma once

#include <cstdint>

#include "platform/KImageHandler.h"

class KImageHandlerGif : public KImageHandler {
 public:
  bool decodeImage(const unsigned char* data, size_t size, KPixelImage* image) override;
  bool encodeImage(unsigned char** outData, size_t* outSize, KPixelImage* image, int quality) override;

 private:
  // Decodes the LZW data at `pos` into the w x h rectangle at (left, top) of the canvas.
  void decodeLzw(size_t pos, uint32_t* canvas, int canvasWidth, int left, int top, int w, int h, bool interlaced,
                 const uint32_t* table);
  // The next code, or -1 when the data ends.
  int readCode();

  bool m_stop = false;
  int m_initialWidth = 0;
  int m_clearCode = 0;
  int m_bitCount = 0;
  uint32_t m_bits = 0;
  int m_codeWidth = 0;
  int m_codeMask = 0;
  int m_blockLeft = 0;
  const unsigned char* m_read = nullptr;
  const unsigned char* m_end = nullptr;
  uint16_t m_prefix[4096] = {};
  uint8_t m_suffix[4096] = {};
};
