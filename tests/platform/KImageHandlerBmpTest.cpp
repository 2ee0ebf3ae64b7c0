/*
 * Builds BMP files in memory byte by byte and checks what KPixelImage makes of them: the decoded
 * words and alpha flag for each supported depth and compression, the refusal of bad files with or
 * without a log line, and the layout written by encode. makeBmp fills the standard header fields
 * after appending masks, table and data, and decode copies width times height words out of a
 * successful image so cases can compare whole vectors.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/KPixelImage.h"
#include "platform/KSystem.h"
#include "support/LogText.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Little-endian writes, as every BMP header field is stored.
void put16(Bytes& b, size_t at, uint32_t v) { b[at] = (unsigned char)v, b[at + 1] = (unsigned char)(v >> 8); }
void put32(Bytes& b, size_t at, uint32_t v) { put16(b, at, v), put16(b, at + 2, v >> 16); }

// A BMP with a 40-byte header, the given colour table (4-byte entries), optional bit-field masks and data.
Bytes makeBmp(int32_t width, int32_t height, int bits, uint32_t compression, const Bytes& table, const Bytes& data,
              std::vector<uint32_t> masks = {}) {
  // 54 bytes are the 14-byte file header plus the 40-byte info header; masks go right after them,
  // before the table.
  Bytes b(54);
  for (uint32_t m : masks) b.insert(b.end(), {(unsigned char)m, (unsigned char)(m >> 8), (unsigned char)(m >> 16),
                                               (unsigned char)(m >> 24)});
  b.insert(b.end(), table.begin(), table.end());
  // The data offset is taken after the masks and table, so header field 10 counts both.
  uint32_t offset = (uint32_t)b.size();
  b.insert(b.end(), data.begin(), data.end());
  b[0] = 'B', b[1] = 'M';
  put32(b, 2, (uint32_t)b.size());
  put32(b, 10, offset);
  put32(b, 14, 40);
  put32(b, 18, (uint32_t)width);
  // A negative height, cast to unsigned, gives the two's-complement field that marks a top-down
  // file.
  put32(b, 22, (uint32_t)height);
  put16(b, 26, 1);
  put16(b, 28, (uint32_t)bits);
  put32(b, 30, compression);
  return b;
}

// When ok is false, words stays empty and the sizes stay 0.
struct Decoded {
  bool ok;
  std::vector<uint32_t> words;
  int width = 0, height = 0, hasAlpha = 0;
};

Decoded decode(int type, const Bytes& file) {
  KPixelImage image;
  Decoded d{image.decode(type, file.data(), file.size()), {}};
  if (d.ok) {
    d.words.assign(image.pixels, image.pixels + (size_t)image.width * image.height);
    d.width = image.width, d.height = image.height, d.hasAlpha = image.hasAlpha;
  }
  return d;
}

// Three 4-byte entries of blue, green, red and a reserved byte; the expected words put alpha 0xFF
// in place of the reserved byte, so entry 0 (10, 20, 30) becomes 0xFF302010.
const Bytes kTable = {0x10, 0x20, 0x30, 0x99, 0x40, 0x50, 0x60, 0x88, 0x70, 0x80, 0x90, 0x77};
const uint32_t kC0 = 0xFF302010, kC1 = 0xFF605040, kC2 = 0xFF908070;

// Worked numbers: three 24-bit pixels take 9 bytes, padded to 12; 16-bit 0x7FFF in 555 gives 31
// per channel, shifted to 0xF8; 0xFFFF in 565 gives green 63, shifted to 0xFC. With masks at the
// top three bytes, red, green and blue come from bytes 4, 3 and 2, and with no alpha mask alpha is
// 0xFF.
TEST(BmpCodecTest, UncompressedDepths) {
  struct Case {
    const char* label;
    Bytes file;
    std::vector<uint32_t> words;
    int hasAlpha;
  } cases[] = {
      // Bottom-up 1 bit, 3 wide: one data byte and three padding bytes per row; the low bits change nothing.
      {"1 bit", makeBmp(3, 2, 1, 0, kTable, {0x5F, 0, 0, 0, 0xBF, 0, 0, 0}), {kC1, kC0, kC1, kC0, kC1, kC0}, 0},
      {"4 bit odd width", makeBmp(3, 1, 4, 0, kTable, {0x21, 0x0F, 0, 0}), {kC2, kC1, kC0}, 0},
      {"8 bit top-down", makeBmp(2, -2, 8, 0, kTable, {0, 1, 0, 0, 2, 0, 0, 0}), {kC0, kC1, kC2, kC0}, 0},
      {"8 bit bottom-up", makeBmp(2, 2, 8, 0, kTable, {0, 1, 0, 0, 2, 0, 0, 0}), {kC2, kC0, kC0, kC1}, 0},
      {"16 bit", makeBmp(1, 1, 16, 0, {}, {0xFF, 0x7F, 0, 0}), {0xFFF8F8F8}, 0},
      {"24 bit, 12-byte rows", makeBmp(3, 1, 24, 0, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0}),
       {0xFF030201, 0xFF060504, 0xFF090807}, 0},
      {"32 bit", makeBmp(1, 1, 32, 0, {}, {1, 2, 3, 4}), {0x04030201}, 1},
      {"565 bit fields", makeBmp(1, 1, 16, 3, {}, {0xFF, 0xFF, 0, 0}, {0xF800, 0x7E0, 0x1F}), {0xFFF8FCF8}, 0},
      {"555 bit fields", makeBmp(1, 1, 16, 3, {}, {0xFF, 0x7F, 0, 0}, {0x7C00, 0x3E0, 0x1F}), {0xFFF8F8F8}, 0},
      {"32 bit fields with alpha", makeBmp(1, 1, 32, 3, {}, {1, 2, 3, 4}, {0xFF0000, 0xFF00, 0xFF}), {0x04030201}, 1},
      {"32 bit fields shifted", makeBmp(1, 1, 32, 3, {}, {1, 2, 3, 4}, {0xFF000000, 0xFF0000, 0xFF00}),
       {0xFF040302}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Type 0 selects the BMP decoder.
    Decoded d = decode(0, c.file);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.words, c.words);
    EXPECT_EQ(d.hasAlpha, c.hasAlpha);
  }
  // The short header: 3-byte table entries.
  Bytes core(26 + 6 + 4, 0);
  core[0] = 'B', core[1] = 'M';
  put32(core, 10, 32);
  put32(core, 14, 12);
  // In this header, width, height, planes and depth are 16-bit fields, each 1.
  put16(core, 18, 1), put16(core, 20, 1), put16(core, 22, 1), put16(core, 24, 1);
  // Data byte 0x80 has its top bit set, selecting entry 1 (4, 5, 6), which gives 0xFF060504.
  core[26] = 1, core[27] = 2, core[28] = 3, core[29] = 4, core[30] = 5, core[31] = 6, core[32] = 0x80;
  Decoded d = decode(0, core);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.words, (std::vector<uint32_t>{0xFF060504}));
}

TEST(BmpCodecTest, RunLengthData) {
  // RLE8, 4 wide, 3 rows bottom-up: a run of 3, an end of row, a delta over a pixel, an absolute run.
  Bytes rle8 = {3, 1, 0, 0, 0, 2, 1, 0, 0, 3, 2, 1, 2, 0, 0, 1};
  Decoded d = decode(0, makeBmp(4, 3, 8, 1, kTable, rle8));
  ASSERT_TRUE(d.ok);
  const uint32_t first = 0x99302010;  // the first table entry as stored, reserved byte as alpha
  // Bottom row (stored first) is the last row of the picture.
  EXPECT_EQ(d.words, (std::vector<uint32_t>{first, first, first, first,       // row 2 from the top: untouched
                                            first, kC2, kC1, kC2,            // delta (1, 1) then 2, 1, 2
                                            kC1, kC1, kC1, first}));
  // RLE4: a run alternating nibbles that passes the end of the row continues on the next row.
  Bytes rle4 = {5, 0x12, 0, 1};
  d = decode(0, makeBmp(3, 2, 4, 2, kTable, rle4));
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.words, (std::vector<uint32_t>{kC2, kC1, first, kC1, kC2, kC1}));
  // Runs and deltas that leave the picture, and data without an end marker, stay inside it.
  Bytes wild = {0, 2, 200, 200, 255, 1, 0, 2, 0, 1, 9, 2};
  d = decode(0, makeBmp(2, 2, 8, 1, kTable, wild));
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.words.size(), 4u);
}

TEST(BmpCodecTest, RefusedFiles) {
  struct Case {
    const char* label;
    Bytes file;
    const char* message;
  } cases[] = {
      {"no signature", Bytes(60, 'x'), nullptr},
      {"too short", Bytes{'B', 'M', 0, 0}, nullptr},
      {"unknown header size", [] {
         Bytes b = makeBmp(1, 1, 24, 0, {}, {0, 0, 0, 0});
         put32(b, 14, 20);
         return b;
       }(), nullptr},
      {"rle8 at 4 bits", makeBmp(1, 1, 4, 1, kTable, {0, 1}), "BMP: unsupported bit depth of 4 for RLE8 method"},
      {"rle4 at 8 bits", makeBmp(1, 1, 8, 2, kTable, {0, 1}), "BMP: unsupported bit depth of 8 for RLE4 method"},
      {"bit fields at 24", makeBmp(1, 1, 24, 3, {}, {0, 0, 0, 0}), "BMP: unsupported bit depth of 24 for bitfields method"},
      {"2 bits", makeBmp(1, 1, 2, 0, {}, {0, 0, 0, 0}), "BMP: unsupported bit depth of 2 for uncompressed data"},
      {"jpeg inside", makeBmp(1, 1, 24, 4, {}, {0, 0, 0, 0}), "BMP: unsupported compression method 4"},
      {"rows missing", makeBmp(4, 4, 24, 0, {}, Bytes(40, 0)), nullptr},
      {"height claims far more rows", makeBmp(1, 100000, 24, 0, {}, Bytes(8, 0)), nullptr},
      {"zero width", makeBmp(0, 1, 24, 0, {}, Bytes(4, 0)), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    clearLogBuffer();
    EXPECT_FALSE(decode(0, c.file).ok);
    if (c.message) {
      EXPECT_NE(logText().find(c.message), std::string::npos) << logText();
    } else if (c.file.size() < 18 || c.file[0] != 'B') {
      EXPECT_EQ(logText(), "");
    }
  }
}

TEST(BmpCodecTest, EncodingLayout) {
  KPixelImage image;
  image.width = 3;
  image.height = 2;
  image.pixels = new uint32_t[6]{0x11010203, 0x22040506, 0x33070809, 0x440A0B0C, 0x550D0E0F, 0x66101112};
  unsigned char* out = nullptr;
  size_t size = 0;
  ASSERT_TRUE(image.encode(&out, &size, 0));
  Bytes file(out, out + size);
  delete[] out;
  // Three 24-bit pixels take 9 bytes, padded to 12, for each of the two rows.
  ASSERT_EQ(size, 54u + 2 * 12);
  EXPECT_EQ(file[28], 24);
  EXPECT_EQ(file[26], 1);
  // Bytes 38-39 hold the horizontal resolution.
  EXPECT_EQ(file[38] | file[39] << 8, 2835);
  // Bottom row first, bytes from bits 16-23, 8-15, 0-7, rows padded with zeros to 12 bytes.
  EXPECT_EQ(Bytes(file.begin() + 54, file.begin() + 66), (Bytes{0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11,
                                                                   0x12, 0, 0, 0}));
  image.hasAlpha = 1;
  ASSERT_TRUE(image.encode(&out, &size, 0));
  // With alpha the pixels are written 32 bits wide; 3 x 4 bytes need no padding, so the size stays
  // 54 + 24.
  EXPECT_EQ(size, 54u + 24);
  EXPECT_EQ(out[28], 32);
  // The first stored pixel is pixels[3], whose top byte 0x44 is written fourth.
  EXPECT_EQ(out[54 + 3], 0x44);
  delete[] out;
}

}  // namespace
