/*
 * Decodes BMP files with a core (12-byte) or info (40-byte or larger) header into format-1 images
 * of 32-bit words, and encodes format-1 images as uncompressed 24- or 32-bit BMP. Decoding reads
 * the header into a Bitmap, fills a colour table for this call, checks that the compression and
 * depth go together and allocates through the shared size gate. It then either run-length decodes
 * or walks the stored rows. Bitmap::row maps stored rows to image rows, so both paths place
 * bottom-up and top-down files alike.
 */
#include "platform/KImageHandlerBmp.h"

#include <cstring>

#include "platform/KPixelImage.h"
#include "platform/KSystem.h"

namespace {

uint32_t le16(const unsigned char* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }
uint32_t le32(const unsigned char* p) { return (uint32_t)p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }
void put16(unsigned char* p, uint32_t v) { p[0] = (unsigned char)v, p[1] = (unsigned char)(v >> 8); }
void put32(unsigned char* p, uint32_t v) { put16(p, v), put16(p + 2, v >> 16); }

// Five-bit fields are widened by shifting left 3, so 31 becomes 248, and alpha is forced opaque.
uint32_t from555(uint32_t v) {
  return 0xFF000000u | ((v >> 10) & 31) << 19 | ((v >> 5) & 31) << 11 | (v & 31) << 3;
}
uint32_t from565(uint32_t v) {
  // Green has 6 bits and lands at bit 10, so 63 becomes 252.
  return 0xFF000000u | ((v >> 11) & 31) << 19 | ((v >> 5) & 63) << 10 | (v & 31) << 3;
}

// Decoder state shared by decodeImage and decodeRle; pixels is the allocated picture, which passes
// to the image on success.
struct Bitmap {
  const unsigned char* data;
  size_t size;
  int64_t width, height;  // height as stored: negative for top row first
  int bits;
  uint32_t* pixels;
  uint32_t table[256];
  int64_t rows() const { return height < 0 ? -height : height; }
  // Stored row 0 is the bottom image row unless height is negative: with height 4, stored row 0
  // maps to image row 3, and with height -4 it maps to row 0.
  uint32_t* row(int64_t stored) const { return pixels + (height < 0 ? stored : rows() - 1 - stored) * width; }
};

// Run-length data (RLE8 when `fourBit` is false, else RLE4); stops at the end marker, the end of the data or
// past the last row, and never writes outside the picture.
void decodeRle(Bitmap& b, size_t pos, bool fourBit) {
  int64_t x = 0, y = 0;
  const int64_t rows = b.rows();
  auto put = [&](uint32_t colour) {
    // A full row wraps to the next one instead of writing past its end; false ends the whole
    // decode.
    if (x >= b.width) x = 0, y++;
    if (y >= rows) return false;
    b.row(y)[x++] = colour;
    return true;
  };
  while (pos + 1 < b.size && y < rows) {
    // Each pair is a count and a value: a nonzero count repeats the value, and a zero count makes
    // the value an escape (0 ends the row, 1 ends the bitmap, 2 is a delta, and more gives an
    // absolute run).
    unsigned count = b.data[pos], value = b.data[pos + 1];
    pos += 2;
    if (count) {
      for (unsigned i = 0; i < count; i++) {
        // In RLE4 the value's nibbles alternate, high one first, so count 5 with value 0x12 gives
        // indices 1, 2, 1, 2, 1.
        unsigned index = fourBit ? ((i & 1) ? value & 15 : value >> 4) : value;
        if (!put(b.table[index])) return;
      }
    } else if (value == 0) {
      x = 0, y++;
    } else if (value == 1) {
      return;
    } else if (value == 2) {
      if (pos + 1 >= b.size) return;
      // A delta moves right and up in stored rows; if x lands past the row end, the next put
      // starts the following row.
      x += b.data[pos], y += b.data[pos + 1];
      pos += 2;
    } else {
      // RLE4 packs two indices per byte, so 5 indices take 3 bytes, and the run is padded to an
      // even byte count, so 3 bytes advance 4.
      size_t bytes = fourBit ? (value + 1) / 2 : value;
      if (pos + bytes > b.size) return;
      for (unsigned i = 0; i < value; i++) {
        unsigned index = fourBit ? ((i & 1) ? b.data[pos + i / 2] & 15 : b.data[pos + i / 2] >> 4) : b.data[pos + i];
        if (!put(b.table[index])) return;
      }
      pos += bytes + (bytes & 1);
    }
  }
}

}  // namespace

bool KImageHandlerBmp::decodeImage(const unsigned char* data, size_t size, KPixelImage* image) {
  if (size < 18 || data[0] != 'B' || data[1] != 'M') return false;
  Bitmap b;
  b.data = data;
  b.size = size;
  // headerSize picks the layout: 12 is the core header with 16-bit sizes and 3-byte table entries;
  // 40 or more has 32-bit sizes, a compression field and 4-byte entries; any other size fails.
  const uint32_t dataOffset = le32(data + 10), headerSize = le32(data + 14);
  uint32_t compression = 0;
  size_t tableOffset, entryBytes;
  if (headerSize == 12) {
    if (size < 26) return false;
    b.width = (int16_t)le16(data + 18);
    b.height = (int16_t)le16(data + 20);
    b.bits = (int)le16(data + 24);
    tableOffset = 26, entryBytes = 3;
  } else if (headerSize >= 40) {
    if (size < 54) return false;
    b.width = (int32_t)le32(data + 18);
    b.height = (int32_t)le32(data + 22);
    b.bits = (int)le16(data + 28);
    compression = le32(data + 30);
    tableOffset = 14 + (size_t)headerSize, entryBytes = 4;
  } else {
    return false;
  }
  // A colour table per call: decodes may run on two threads at once.
  const int entries = b.bits == 1 ? 2 : b.bits == 4 ? 16 : b.bits == 8 ? 256 : 0;
  // Depths of 16, 24 and 32 read no table, and entries past the file end stay 0.
  memset(b.table, 0, sizeof b.table);
  for (int i = 0; i < entries; i++) {
    size_t at = tableOffset + (size_t)i * entryBytes;
    if (at + 3 > size) break;
    // Entries are stored blue, green, red and become opaque words with red in bits 16-23.
    b.table[i] = 0xFF000000u | (uint32_t)data[at + 2] << 16 | (uint32_t)data[at + 1] << 8 | data[at];
  }
  uint8_t hasAlpha = 0;
  // Each compression must pair with its depth: 1 (RLE8) needs 8 bits, 2 (RLE4) needs 4, 3 (bit
  // fields) needs 16 or 32, and 0 takes any of the six plain depths.
  if (compression == 1 || compression == 2) {
    if (compression == 1 && b.bits != 8) {
      logWarning("BMP: unsupported bit depth of %d for RLE8 method", b.bits);
      return false;
    }
    if (compression == 2 && b.bits != 4) {
      logWarning("BMP: unsupported bit depth of %d for RLE4 method", b.bits);
      return false;
    }
  } else if (compression == 3) {
    if (b.bits != 16 && b.bits != 32) {
      logWarning("BMP: unsupported bit depth of %d for bitfields method", b.bits);
      return false;
    }
  } else if (compression == 0) {
    if (b.bits != 1 && b.bits != 4 && b.bits != 8 && b.bits != 16 && b.bits != 24 && b.bits != 32) {
      logWarning("BMP: unsupported bit depth of %d for uncompressed data", b.bits);
      return false;
    }
  } else {
    logWarning("BMP: unsupported compression method %d", (int)compression);
    return false;
  }
  // A zero or negative width, a zero height and oversize pictures are refused here; a negative
  // height only flips the row order.
  b.pixels = allocatePixels(b.width, b.rows());
  if (!b.pixels) {
    logWarning("BMP: invalid image size %lldx%lld", (long long)b.width, (long long)b.height);
    return false;
  }
  const size_t pixelCount = (size_t)(b.width * b.rows());

  if (compression == 1 || compression == 2) {
    // Pixels that the runs skip keep the first table entry read as a raw little-endian word, or 0
    // when the table is missing.
    uint32_t first = tableOffset + 4 <= size ? le32(data + tableOffset) : 0;
    for (size_t i = 0; i < pixelCount; i++) b.pixels[i] = first;
    decodeRle(b, dataOffset, compression == 2);
  } else {
    // Rows are padded to 4 bytes: width 5 at 24 bits uses 15 bytes, stored as 16.
    const size_t stride = (((size_t)b.width * b.bits + 31) / 32) * 4;
    const size_t lastRow = ((size_t)b.width * b.bits + 7) / 8;
    // Only the last row's used bytes must be present, so a file cut inside the last row's padding
    // still decodes.
    if (dataOffset > size || (size_t)(b.rows() - 1) * stride + lastRow > size - dataOffset) {
      logWarning("BMP: file is too short for its pixel data");
      delete[] b.pixels;
      return false;
    }
    uint32_t red = 0, green = 0, blue = 0;
    // Bit-field masks are read just after a 40-byte header; only two mask sets are told apart, and
    // any other 16-bit masks decode as 5-5-5.
    if (compression == 3 && size >= 66) red = le32(data + 54), green = le32(data + 58), blue = le32(data + 62);
    const bool is565 = compression == 3 && red == 0xF800 && green == 0x7E0 && blue == 0x1F;
    // The shifted layout keeps blue, green and red in bytes 1 to 3, so byte 0 is dropped and the
    // result is opaque; other 32-bit data is copied as little-endian words.
    const bool shifted32 = compression == 3 && red == 0xFF000000u && green == 0xFF0000 && blue == 0xFF00;
    hasAlpha = b.bits == 32 && !shifted32;
    for (int64_t y = 0; y < b.rows(); y++) {
      const unsigned char* src = data + dataOffset + (size_t)y * stride;
      uint32_t* out = b.row(y);
      for (int64_t x = 0; x < b.width; x++) {
        switch (b.bits) {
          // One-bit pixels are read most significant bit first, so x = 10 reads bit 5 of byte 1;
          // with 4 bits, an even x reads the high nibble.
          case 1: out[x] = b.table[(src[x >> 3] >> (7 - (x & 7))) & 1]; break;
          case 4: out[x] = b.table[(x & 1) ? src[x >> 1] & 15 : src[x >> 1] >> 4]; break;
          case 8: out[x] = b.table[src[x]]; break;
          case 16: {
            uint32_t v = le16(src + 2 * x);
            out[x] = is565 ? from565(v) : from555(v);
            break;
          }
          case 24:
            out[x] = 0xFF000000u | (uint32_t)src[3 * x + 2] << 16 | (uint32_t)src[3 * x + 1] << 8 | src[3 * x];
            break;
          default: {
            const unsigned char* p = src + 4 * x;
            out[x] = shifted32 ? 0xFF000000u | (uint32_t)p[3] << 16 | (uint32_t)p[2] << 8 | p[1] : le32(p);
            break;
          }
        }
      }
    }
  }
  image->width = (int32_t)b.width;
  image->height = (int32_t)b.rows();
  image->hasAlpha = hasAlpha;
  image->highQuality = 1;
  image->format = 1;
  image->pixels = b.pixels;
  return true;
}

bool KImageHandlerBmp::encodeImage(unsigned char** outData, size_t* outSize, KPixelImage* image, int) {
  // Only format-1 images with pixels and a positive size are encoded; the quality argument is
  // ignored.
  if (!image || !image->pixels || image->format != 1 || image->width <= 0 || image->height <= 0) return false;
  const size_t width = (size_t)image->width, height = (size_t)image->height;
  const int bytesPerPixel = image->hasAlpha ? 4 : 3;
  // Rows are rounded up to 4 bytes: width 5 at 3 bytes per pixel uses 15 bytes, stored as 16.
  const size_t stride = (width * bytesPerPixel + 3) & ~(size_t)3;
  const size_t total = 54 + stride * height;
  // The buffer is zeroed first, so row padding and the header fields left unset (compression,
  // image size, colour counts) are 0.
  unsigned char* out = new unsigned char[total];
  memset(out, 0, total);
  out[0] = 'B', out[1] = 'M';
  put32(out + 2, (uint32_t)total);
  put32(out + 10, 54);
  put32(out + 14, 40);
  put32(out + 18, (uint32_t)width);
  // A positive height marks the file as bottom row first, which is the order writeRowsBottomUp
  // produces.
  put32(out + 22, (uint32_t)height);
  put16(out + 26, 1);
  put16(out + 28, (uint32_t)bytesPerPixel * 8);
  // 2835 pixels per metre on both axes.
  put32(out + 38, 2835);
  put32(out + 42, 2835);
  writeRowsBottomUp(image, out + 54, bytesPerPixel, stride);
  *outData = out;
  *outSize = total;
  return true;
}
