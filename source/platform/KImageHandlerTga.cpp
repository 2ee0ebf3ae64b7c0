/*
 * Decodes raw and run-length TGA images into 32-bit pixel words, and encodes pixel words as
 * uncompressed 24- or 32-bit TGA. decodeImage reads the 18-byte header and skips the ID field. It
 * loads an optional 24-bit colour map into a 256-entry table, then converts each pixel through
 * PixelReader and places it with a lambda that follows the descriptor's origin bits. Reads are
 * checked against size before they happen, and on failure the pixels are freed and false is
 * returned.
 */
#include "platform/KImageHandlerTga.h"

#include <cstring>

#include "platform/KPixelImage.h"
#include "platform/KSystem.h"

namespace {

// Little-endian 16-bit value, the byte order TGA uses.
uint32_t le16(const unsigned char* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }

// Builds a word with blue in bits 0-7, green in 8-15 and red in 16-23. Alpha is 0xFF except at 32
// bits. For 15/16 bits, each 5-bit channel is shifted up 3, so 0x7FFF becomes 0xFFF8F8F8, and the
// 16th bit is ignored.
struct PixelReader {
  int depth;
  const uint32_t* table;
  uint32_t operator()(const unsigned char* p) const {
    switch (depth) {
      case 8: return table[p[0]];
      case 15:
      case 16: {
        uint32_t v = le16(p);
        return 0xFF000000u | ((v >> 10) & 31) << 19 | ((v >> 5) & 31) << 11 | (v & 31) << 3;
      }
      case 24: return 0xFF000000u | (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
      // 32-bit pixels: the four bytes in file order, alpha taken from the fourth.
      default: return (uint32_t)p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24;
    }
  }
};

}  // namespace

bool KImageHandlerTga::decodeImage(const unsigned char* data, size_t size, KPixelImage* image) {
  if (size < 18) {
    logWarning("TGA: file is too short");
    return false;
  }
  // Header layout: ID length at 0, map type at 1, image type at 2, map length at 5-6, map entry
  // bits at 7, width at 12-13, height at 14-15, depth at 16 and descriptor at 17.
  const unsigned mapType = data[1], imageType = data[2], mapLength = le16(data + 5), mapEntryBits = data[7];
  const int width = (int)le16(data + 12), height = (int)le16(data + 14), depth = data[16], descriptor = data[17];
  // Map or pixel data starts after the 18-byte header and the ID field, whose length is given by
  // byte 0.
  size_t pos = 18 + (size_t)data[0];
  if (pos > size) {
    logWarning("TGA: file is too short");
    return false;
  }
  // A colour table per call; without a colour map, 8-bit pixels are grey levels.
  uint32_t table[256];
  for (uint32_t i = 0; i < 256; i++) table[i] = 0xFF000000u | i << 16 | i << 8 | i;
  if (mapType) {
    if (mapEntryBits != 24) {
      logWarning("TGA: unsupported color map entry size of %d bits", (int)mapEntryBits);
      return false;
    }
    // mapLength is at most 65535, so mapLength * 3 cannot overflow in size_t.
    if ((size_t)mapLength * 3 > size - pos) {
      logWarning("TGA: file is too short");
      return false;
    }
    // Entries past 256 do not fit the table, but pos below still skips all of them.
    for (unsigned i = 0; i < mapLength && i < 256; i++) {
      const unsigned char* p = data + pos + 3 * i;
      table[i] = 0xFF000000u | (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
    }
    pos += (size_t)mapLength * 3;
  }
  if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32) {
    logWarning("TGA: unsupported pixel depth of %d", depth);
    return false;
  }
  // A size that allocatePixels refuses ends decoding here.
  uint32_t* pixels = allocatePixels(width, height);
  if (!pixels) {
    logWarning("TGA: invalid image size %dx%d", width, height);
    return false;
  }
  // 8 bits give 1 byte, 15 and 16 give 2, 24 gives 3 and 32 gives 4.
  const size_t bytesPerPixel = (size_t)(depth + 7) / 8;
  // Descriptor bit 5 stores rows from the top and bit 4 stores columns from the right. With
  // neither set, rows run bottom-up and left to right.
  const bool topFirst = descriptor & 0x20, rightToLeft = descriptor & 0x10;
  const PixelReader read{depth, table};
  auto target = [&](int row, int column) {
    int y = topFirst ? row : height - 1 - row;
    int x = rightToLeft ? width - 1 - column : column;
    return pixels + (size_t)y * width + x;
  };
  bool ok = true;
  // Bit 3 of the image type marks run-length data; every other type is read raw.
  if (!(imageType & 8)) {
    // Example: 100 x 100 at 24 bits needs 30,000 bytes after pos.
    if ((size_t)width * height * bytesPerPixel > size - pos) {
      logWarning("TGA: file is too short");
      ok = false;
    } else {
      for (int row = 0; row < height; row++)
        for (int column = 0; column < width; column++, pos += bytesPerPixel)
          *target(row, column) = read(data + pos);
    }
  } else {
    for (int row = 0; row < height && ok; row++) {
      for (int column = 0; column < width && ok;) {
        if (pos >= size) {
          logWarning("TGA: end of file met while decompressing");
          ok = false;
          break;
        }
        // The low 7 bits hold count - 1, giving runs of 1 to 128. The top bit chooses a repeat
        // packet (one pixel used count times) or a raw packet (count pixels follow).
        const unsigned packet = data[pos++];
        const int count = (int)(packet & 0x7F) + 1;
        // Runs here may not cross the end of a row.
        if (column + count > width) {
          logWarning("TGA: decompressing past the end of the current scanline at %d,%d; length was %d", column, row,
                     count);
          ok = false;
          break;
        }
        const size_t need = (packet & 0x80) ? bytesPerPixel : bytesPerPixel * count;
        if (need > size - pos) {
          logWarning("TGA: end of file met while decompressing");
          ok = false;
          break;
        }
        for (int i = 0; i < count; i++, column++) {
          *target(row, column) = read(data + pos);
          if (!(packet & 0x80)) pos += bytesPerPixel;
        }
        // The single pixel of a repeat packet is consumed once, after its run.
        if (packet & 0x80) pos += bytesPerPixel;
      }
    }
  }
  if (!ok) {
    delete[] pixels;
    return false;
  }
  image->width = width;
  image->height = height;
  image->hasAlpha = depth == 32 ? 1 : 0;
  image->highQuality = 1;
  image->format = 1;
  image->pixels = pixels;
  return true;
}

// The sides must fit the 16-bit header fields. Example: 2 x 2 without alpha takes 18 + 12 = 30
// bytes, and the caller owns out.
bool KImageHandlerTga::encodeImage(unsigned char** outData, size_t* outSize, KPixelImage* image, int) {
  if (!image || !image->pixels || image->format != 1 || image->width <= 0 || image->height <= 0 ||
      image->width > 0xFFFF || image->height > 0xFFFF)
    return false;
  const size_t width = (size_t)image->width, height = (size_t)image->height;
  const int bytesPerPixel = image->hasAlpha ? 4 : 3;
  const size_t total = 18 + width * height * bytesPerPixel;
  unsigned char* out = new unsigned char[total];
  memset(out, 0, 18);
  // Image type 2 is uncompressed true-colour, with no ID field and no colour map.
  out[2] = 2;
  out[12] = (unsigned char)width, out[13] = (unsigned char)(width >> 8);
  out[14] = (unsigned char)height, out[15] = (unsigned char)(height >> 8);
  out[16] = (unsigned char)(bytesPerPixel * 8);
  // Descriptor 0 means rows run bottom-up, so the rows are written bottom-up.
  writeRowsBottomUp(image, out + 18, bytesPerPixel, width * bytesPerPixel);
  *outData = out;
  *outSize = total;
  return true;
}
