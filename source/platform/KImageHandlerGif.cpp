/*
 * Decodes the first image of a GIF onto a canvas the size of the logical screen, grown to fit the
 * image and filled with the background colour; encoding logs and fails. decodeImage walks the
 * blocks, skips extensions, reads the global and local colour tables into one table, allocates the
 * canvas and points the read cursor at the file before calling decodeLzw. decodeLzw rebuilds
 * pixels from the variable-width code stream that readCode pulls from the length-prefixed
 * sub-blocks. They share the read position, bit buffer and code width as members, which decodeLzw
 * resets before its first readCode.
 */
#include "platform/KImageHandlerGif.h"

#include <cstring>

#include "platform/KPixelImage.h"
#include "platform/KSystem.h"

namespace {

uint32_t le16(const unsigned char* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }

// Reads `count` red, green, blue triples into opaque words.
void readColourTable(const unsigned char* p, int count, uint32_t* table) {
  for (int i = 0; i < count; i++, p += 3) table[i] = 0xFF000000u | (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
}

// The canvas row of the n-th decoded row of an image of `height` rows.
int interlacedRow(int n, int height) {
  // Interlaced images store rows in four passes: every 8th row from 0, every 8th from 4, every 4th
  // from 2, then every 2nd from 1; with height 5, decoded rows 0 to 4 map to rows 0, 4, 2, 1 and
  // 3.
  static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; pass++) {
    int rows = kStart[pass] < height ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
    if (n < rows) return kStart[pass] + n * kStep[pass];
    n -= rows;
  }
  return height;
}

}  // namespace

int KImageHandlerGif::readCode() {
  // The bit buffer is refilled a byte at a time, low bits first, and a new sub-block starts
  // whenever the current one runs out; the end of the data returns -1.
  while (m_bitCount < m_codeWidth) {
    if (m_blockLeft == 0) {
      if (m_read >= m_end) return -1;
      int length = *m_read++;
      m_blockLeft = length ? length : 256;
    }
    if (m_read >= m_end) return -1;
    m_bits |= (uint32_t)*m_read++ << m_bitCount;
    m_bitCount += 8;
    m_blockLeft--;
  }
  // For example, width 3 with bits 0b10110 yields code 0b110 = 6 and leaves 0b10 for the next
  // code.
  int code = (int)(m_bits & (uint32_t)m_codeMask);
  m_bits >>= m_codeWidth;
  m_bitCount -= m_codeWidth;
  return code;
}

void KImageHandlerGif::decodeLzw(size_t pos, uint32_t* canvas, int canvasWidth, int left, int top, int w, int h,
                                 bool interlaced, const uint32_t* table) {
  // pos is an offset from m_read, which decodeImage set to the file start; an empty image or a
  // missing stream leaves the canvas as it was filled.
  if (m_read + pos >= m_end || w <= 0 || h <= 0) return;
  m_read += pos;
  // This is the minimum code size: with 8, the clear code is 256, the end code 257, the first new
  // entry 258, and codes start at 9 bits.
  m_initialWidth = *m_read++;
  if (m_initialWidth < 1 || m_initialWidth > 8) {
    logWarning("GIF: invalid LZW code");
    return;
  }
  m_clearCode = 1 << m_initialWidth;
  const int endCode = m_clearCode + 1;
  m_codeWidth = m_initialWidth + 1;
  m_codeMask = (1 << m_codeWidth) - 1;
  m_bitCount = 0;
  m_bits = 0;
  m_blockLeft = 0;
  m_stop = false;
  // Root codes are single colours; each entry from next upward is a prefix code plus one suffix
  // byte.
  for (int i = 0; i < m_clearCode; i++) m_suffix[i] = (uint8_t)i, m_prefix[i] = 0;
  int next = m_clearCode + 2;

  const int64_t total = (int64_t)w * h;
  int64_t placed = 0;
  uint8_t stack[4096];
  // emit walks the prefix chain into stack, which gives the string backwards, then pops it onto
  // the canvas in order; a chain reaching 4096 entries stops decoding with a warning.
  auto emit = [&](int code) {
    int depth = 0;
    while (code >= m_clearCode) {
      if (depth == 4096) {
        logWarning("GIF: stack overflow");
        m_stop = true;
        return;
      }
      stack[depth++] = m_suffix[code];
      code = m_prefix[code];
    }
    if (depth == 4096) {
      logWarning("GIF: stack overflow");
      m_stop = true;
      return;
    }
    stack[depth++] = (uint8_t)code;
    while (depth > 0 && placed < total) {
      // Pixels fill the image rectangle row by row, offset by left and top within the canvas, and
      // interlaced rows are remapped.
      int row = (int)(placed / w), column = (int)(placed % w);
      if (interlaced) row = interlacedRow(row, h);
      canvas[(size_t)(top + row) * canvasWidth + left + column] = table[stack[--depth]];
      placed++;
    }
    // Once every pixel is placed, the rest of the stream is ignored.
    if (placed >= total) m_stop = true;
  };
  auto firstColour = [&](int code) {
    while (code >= m_clearCode) code = m_prefix[code];
    return code;
  };

  if (readCode() < 0) return;  // the stream's leading code
  int previous = -1;
  while (!m_stop) {
    int code = readCode();
    if (code < 0 || code == endCode) break;
    // A clear code resets the width and the dictionary, and the code after it must be a literal.
    if (code == m_clearCode) {
      m_codeWidth = m_initialWidth + 1;
      m_codeMask = (1 << m_codeWidth) - 1;
      next = m_clearCode + 2;
      previous = -1;
      continue;
    }
    if (previous < 0) {
      // A literal: the first code of the stream or after a clear.
      if (code >= m_clearCode) {
        logWarning("GIF: invalid LZW code");
        break;
      }
      emit(code);
      previous = code;
      continue;
    }
    int first;
    // For a known code, its string is emitted and its first colour completes the entry for the
    // previous string.
    if (code < next) {
      first = firstColour(code);
      emit(code);
    } else if (code == next) {
      first = firstColour(previous);
      emit(previous);
      if (!m_stop) {
        stack[0] = (uint8_t)first;
        int row = (int)(placed / w), column = (int)(placed % w);
        if (interlaced) row = interlacedRow(row, h);
        if (placed < total) canvas[(size_t)(top + row) * canvasWidth + left + column] = table[first];
        placed++;
        if (placed >= total) m_stop = true;
      }
    } else {
      logWarning("GIF: invalid LZW code");
      break;
    }
    // The dictionary stops growing at 4096 entries; later codes use the existing ones until a
    // clear.
    if (next < 4096) {
      m_prefix[next] = (uint16_t)previous;
      m_suffix[next] = (uint8_t)first;
      next++;
    }
    // The width grows once next passes the mask: with 9-bit codes, adding entry 511 makes next 512
    // and switches to 10 bits.
    if (next > m_codeMask && m_codeWidth < 12) {
      m_codeWidth++;
      m_codeMask = (1 << m_codeWidth) - 1;
    }
    previous = code;
  }
}

bool KImageHandlerGif::decodeImage(const unsigned char* data, size_t size, KPixelImage* image) {
  if (size <= 12 || memcmp(data, "GIF", 3) != 0) return false;
  const int screenWidth = (int)le16(data + 6), screenHeight = (int)le16(data + 8);
  const int flags = data[10], background = data[11];
  uint32_t table[256];
  // Without a colour table, indices map to greys: index 200 becomes 0xFFC8C8C8.
  for (uint32_t i = 0; i < 256; i++) table[i] = 0xFF000000u | i << 16 | i << 8 | i;
  size_t pos = 13;
  if (flags & 0x80) {
    // The low three flag bits give the table size: 5 means 2^6 = 64 entries of 3 bytes.
    int count = 1 << ((flags & 7) + 1);
    if (size - 13 < (size_t)count * 3 + 13) return false;
    readColourTable(data + pos, count, table);
    pos += (size_t)count * 3;
  }
  while (pos < size) {
    const unsigned char block = data[pos];
    // Extensions are skipped. A graphic control extension (label 0xF9) jumps over its length byte,
    // data and terminator in one step; other extensions skip sub-blocks until a zero length.
    if (block == 0x21) {
      if (pos + 2 >= size) return false;
      if (data[pos + 1] == 0xF9) {
        pos += 4 + (size_t)data[pos + 2];
        continue;
      }
      pos += 2;
      for (;;) {
        if (pos >= size) return false;
        size_t length = data[pos++];
        if (length == 0) break;
        pos += length;
      }
      continue;
    }
    // Anything but an image descriptor, including the trailer, ends decoding with failure, so a
    // file with no image fails.
    if (block != 0x2C || size - pos < 10) return false;
    // Left, top, width and height are 16-bit fields; in the flags byte, 0x80 marks a local table
    // and 0x40 interlacing.
    const int left = (int)le16(data + pos + 1), top = (int)le16(data + pos + 3);
    const int w = (int)le16(data + pos + 5), h = (int)le16(data + pos + 7), imageFlags = data[pos + 9];
    pos += 10;
    if (imageFlags & 0x80) {
      int count = 1 << ((imageFlags & 7) + 1);
      if (size - pos < (size_t)count * 3 + 13) return false;
      // A local table overwrites the global entries it covers, and the rest keep their global or
      // grey values.
      readColourTable(data + pos, count, table);
      pos += (size_t)count * 3;
    }
    // The canvas covers both the screen and the image rectangle: a screen 100 wide with an image
    // at left 90 and width 20 gives a canvas 110 wide.
    const int canvasWidth = screenWidth > left + w ? screenWidth : left + w;
    const int canvasHeight = screenHeight > top + h ? screenHeight : top + h;
    // Twelve-bit codes stand for at most 4096 pixels each: a canvas of more than 4096 pixels a byte of the
    // file is no picture, and filling it would cost time and memory for nothing.
    uint32_t* canvas = uint64_t(canvasWidth) * uint64_t(canvasHeight) <= uint64_t(size) * 4096
                           ? allocatePixels(canvasWidth, canvasHeight)
                           : nullptr;
    if (!canvas) {
      logWarning("GIF: invalid image size %dx%d", canvasWidth, canvasHeight);
      return false;
    }
    // background indexes the table as it now stands, so a local table can change the fill colour.
    for (size_t i = 0, n = (size_t)canvasWidth * canvasHeight; i < n; i++) canvas[i] = table[background];
    m_read = data;
    m_end = data + size;
    // The image is returned even when the code stream ends early, leaving background pixels where
    // codes are missing.
    decodeLzw(pos, canvas, canvasWidth, left, top, w, h, (imageFlags & 0x40) != 0, table);
    image->width = canvasWidth;
    image->height = canvasHeight;
    image->hasAlpha = 0;
    image->highQuality = 1;
    image->format = 1;
    image->pixels = canvas;
    return true;
  }
  return false;
}

bool KImageHandlerGif::encodeImage(unsigned char**, size_t*, KPixelImage*, int) {
  logError("GIF: encoding isn't supported");
  return false;
}
