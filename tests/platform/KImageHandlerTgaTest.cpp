/*
 * Checks the TGA decoder and encoder (type 2). makeTga writes an 18-byte header, then the
 * identification field, the colour map and the pixel data. decoded runs the decoder and returns
 * the words, or an empty vector when the file is refused. The tests cover row and column order,
 * pixel depths, colour maps, run-length packets, refusals with their logged messages, and the
 * layout the encoder writes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/KPixelImage.h"
#include "platform/KSystem.h"
#include "support/LogText.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The map entry count goes little-endian in bytes 5 and 6, as map bytes / 3, with entry size 24;
// the map origin stays 0. Width and height are little-endian at bytes 12 to 15.
Bytes makeTga(int imageType, int width, int height, int depth, int descriptor, const Bytes& data,
              const Bytes& colourMap = {}, int idLength = 0) {
  Bytes b(18, 0);
  b[0] = (unsigned char)idLength;
  b[1] = colourMap.empty() ? 0 : 1;
  b[2] = (unsigned char)imageType;
  b[5] = (unsigned char)(colourMap.size() / 3), b[6] = (unsigned char)(colourMap.size() / 3 >> 8);
  b[7] = colourMap.empty() ? 0 : 24;
  b[12] = (unsigned char)width, b[13] = (unsigned char)(width >> 8);
  b[14] = (unsigned char)height, b[15] = (unsigned char)(height >> 8);
  b[16] = (unsigned char)depth;
  b[17] = (unsigned char)descriptor;
  b.insert(b.end(), (size_t)idLength, 'i');
  b.insert(b.end(), colourMap.begin(), colourMap.end());
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// hasAlpha is written only on success, so the caller's sentinel of -1 survives a refusal.
std::vector<uint32_t> decoded(const Bytes& file, int* hasAlpha = nullptr) {
  KPixelImage image;
  if (!image.decode(2, file.data(), file.size())) return {};
  if (hasAlpha) *hasAlpha = image.hasAlpha;
  return std::vector<uint32_t>(image.pixels, image.pixels + (size_t)image.width * image.height);
}

// The bytes are blue, green, red triples, so 1, 2, 3 becomes kP0 = 0xFF030201.
const Bytes kFour24 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // four blue, green, red pixels
const uint32_t kP0 = 0xFF030201, kP1 = 0xFF060504, kP2 = 0xFF090807, kP3 = 0xFF0C0B0A;

TEST(TgaCodecTest, RowOrderAndDepths) {
  struct Case {
    const char* label;
    Bytes file;
    std::vector<uint32_t> words;
    int hasAlpha;
  } cases[] = {
      {"bottom row first", makeTga(2, 2, 2, 24, 0, kFour24), {kP2, kP3, kP0, kP1}, 0},
      {"top row first", makeTga(2, 2, 2, 24, 0x20, kFour24), {kP0, kP1, kP2, kP3}, 0},
      {"right to left", makeTga(2, 2, 2, 24, 0x30, kFour24), {kP1, kP0, kP3, kP2}, 0},
      {"identification field skipped", makeTga(2, 1, 1, 24, 0, {1, 2, 3}, {}, 5), {kP0}, 0},
      {"32 bit", makeTga(2, 1, 1, 32, 0, {1, 2, 3, 4}), {0x04030201}, 1},
      {"16 bit", makeTga(2, 1, 1, 16, 0, {0xFF, 0x7F}), {0xFFF8F8F8}, 0},
      {"15 bit", makeTga(2, 1, 1, 15, 0, {0x1F, 0x00}), {0xFF0000F8}, 0},
      {"colour map", makeTga(1, 2, 1, 8, 0x20, {1, 0}, {10, 20, 30, 40, 50, 60}), {0xFF3C3228, 0xFF1E140A}, 0},
      {"grey without map", makeTga(3, 2, 1, 8, 0x20, {0x40, 0xC0}), {0xFF404040, 0xFFC0C0C0}, 0},
      {"run-length packets", makeTga(10, 4, 1, 24, 0x20, {0x82, 1, 2, 3, 0x00, 4, 5, 6}), {kP0, kP0, kP0, kP1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The value -1 shows whether decoded ever set hasAlpha.
    int hasAlpha = -1;
    EXPECT_EQ(decoded(c.file, &hasAlpha), c.words);
    EXPECT_EQ(hasAlpha, c.hasAlpha);
  }
}

TEST(TgaCodecTest, RefusedFiles) {
  Bytes row800;
  row800.push_back(0x7F);  // raw packet of 128 pixels, six times: column 768
  for (int i = 0; i < 128 * 3; i++) row800.push_back(1);
  Bytes packets;
  for (int i = 0; i < 6; i++) packets.insert(packets.end(), row800.begin(), row800.end());
  packets.push_back(0x9D);  // run of 30: column 798
  packets.insert(packets.end(), {1, 2, 3});
  packets.push_back(0x84);  // run of 5 from column 798 passes the end of the row
  packets.insert(packets.end(), {1, 2, 3});
  // Counts behind the cut cases: a 2x2 24-bit picture needs 12 bytes and gets 11. Raw packet 0x03
  // needs 4 pixels of 3 bytes and gets 4 bytes. Run 0x83 fills only the first of two rows.
  struct Case {
    const char* label;
    Bytes file;
    const char* message;
  } cases[] = {
      {"header cut", Bytes(17, 0), "TGA: file is too short"},
      {"identification field cut", makeTga(2, 1, 1, 24, 0, {}, {}, 0), "TGA: file is too short"},
      {"colour map cut", [] {
         // Byte 5 now claims 200 map entries, 600 bytes, while only 3 are present.
         Bytes b = makeTga(1, 1, 1, 8, 0, {0}, {1, 2, 3});
         b[5] = 200;
         return b;
       }(), "TGA: file is too short"},
      {"16-bit colour map", [] {
         Bytes b = makeTga(1, 1, 1, 8, 0, {0}, {1, 2, 3});
         b[7] = 16;
         return b;
       }(), "TGA: unsupported color map entry size of 16 bits"},
      {"12-bit pixels", makeTga(2, 1, 1, 12, 0, {0, 0}), "TGA: unsupported pixel depth of 12"},
      {"raw pixels cut", makeTga(2, 2, 2, 24, 0, Bytes(11, 0)), "TGA: file is too short"},
      {"packet past the scanline", makeTga(10, 800, 1, 24, 0, packets),
       "TGA: decompressing past the end of the current scanline at 798,0; length was 5"},
      {"packet data cut", makeTga(10, 4, 1, 24, 0, {0x03, 1, 2, 3, 4}), "TGA: end of file met while decompressing"},
      {"packets end early", makeTga(10, 4, 2, 24, 0, {0x83, 1, 2, 3}), "TGA: end of file met while decompressing"},
  };
  // The identification field of the second case claims 9 bytes that are not there.
  cases[1].file[0] = 9;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    clearLogBuffer();
    KPixelImage image;
    EXPECT_FALSE(image.decode(2, c.file.data(), c.file.size()));
    // A refused file must leave pixels null.
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_NE(logText().find(c.message), std::string::npos) << logText();
  }
}

TEST(TgaCodecTest, EncodingLayout) {
  KPixelImage image;
  image.width = 2;
  image.height = 2;
  image.pixels = new uint32_t[4]{0x11010203, 0x22040506, 0x33070809, 0x440A0B0C};
  unsigned char* out = nullptr;
  size_t size = 0;
  ASSERT_TRUE(image.encode(&out, &size, 2));
  Bytes file(out, out + size);
  delete[] out;
  // 18 header bytes plus 2x2 pixels of 3 bytes each.
  ASSERT_EQ(size, 18u + 12);
  EXPECT_EQ(file[2], 2);
  EXPECT_EQ(file[16], 24);
  // Descriptor 0 means the bottom row is written first, so bytes 18 to 23 come from the second
  // row's words. Their alpha bytes 0x33 and 0x44 are dropped.
  EXPECT_EQ(file[17], 0);
  EXPECT_EQ(Bytes(file.begin() + 18, file.begin() + 24), (Bytes{0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C}));
  image.hasAlpha = 1;
  ASSERT_TRUE(image.encode(&out, &size, 2));
  EXPECT_EQ(size, 18u + 16);
  EXPECT_EQ(out[16], 32);
  // With hasAlpha set, each pixel takes 4 bytes. Byte 21, the fourth byte of the first written
  // pixel, is the alpha 0x33 of word 0x33070809.
  EXPECT_EQ(out[18 + 3], 0x33);
  delete[] out;
}

}  // namespace
