#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/KPixelImage.h"
#include "platform/KSystem.h"
#include "support/LogText.h"

namespace {

using Bytes = std::vector<unsigned char>;

void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = (unsigned char)(v >> (8 * i));
}

// A version 3 header followed by `metadata` bytes of metadata and the data.
Bytes makePvr(uint32_t formatLow, uint32_t formatHigh, uint32_t width, uint32_t height, const Bytes& data,
              uint32_t metadata = 0) {
  Bytes b(52 + metadata, 0);
  put32(b, 0, 0x03525650);
  put32(b, 8, formatLow);
  put32(b, 12, formatHigh);
  put32(b, 24, height);
  put32(b, 28, width);
  put32(b, 32, 1);
  put32(b, 36, 1);
  put32(b, 40, 1);
  put32(b, 44, 1);
  put32(b, 48, metadata);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

uint32_t channels(const char* names) {
  return (uint32_t)names[0] | (uint32_t)names[1] << 8 | (uint32_t)names[2] << 16 | (uint32_t)names[3] << 24;
}

// PVRTC blocks: every block with the same modulation word and colour word.
Bytes blocks(int count, uint32_t modulation, uint32_t colour) {
  Bytes b((size_t)count * 8);
  for (int i = 0; i < count; i++) {
    put32(b, (size_t)i * 8, modulation);
    put32(b, (size_t)i * 8 + 4, colour);
  }
  return b;
}

TEST(PvrCodecTest, UncompressedLayouts) {
  Bytes rgba = makePvr(channels("rgba"), 0x08080808, 2, 1, {1, 2, 3, 4, 5, 6, 7, 8});
  KPixelImage image;
  ASSERT_TRUE(image.decode(6, rgba.data(), rgba.size()));
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.height, 1);
  EXPECT_EQ(image.hasAlpha, 1);
  EXPECT_EQ(image.highQuality, 1);
  EXPECT_EQ(image.pixels[0], 0x04010203u);
  EXPECT_EQ(image.pixels[1], 0x08050607u);
  Bytes bgra = makePvr(channels("bgra"), 0x08080808, 1, 1, {1, 2, 3, 4}, 8);
  KPixelImage other;
  ASSERT_TRUE(other.decode(6, bgra.data(), bgra.size()));
  EXPECT_EQ(other.pixels[0], 0x04030201u);
}

TEST(PvrCodecTest, PvrtcBlocks) {
  const uint32_t redOverBlack = 0xFC00u << 16 | 0x8000;  // colour B opaque red, colour A opaque black
  struct Case {
    const char* label;
    uint32_t format, width, modulation, colour, expected;
  } cases[] = {
      {"4 bpp full weight", 3, 8, 0xFFFFFFFF, redOverBlack, 0xFFFF0000},
      {"4 bpp zero weight", 3, 8, 0x00000000, redOverBlack, 0xFF000000},
      {"4 bpp weight 3/8", 2, 8, 0x55555555, redOverBlack, 0xFF600000},
      {"4 bpp punch-through", 3, 8, 0xAAAAAAAA, redOverBlack | 1, 0x00800000},
      {"2 bpp direct", 1, 16, 0xFFFFFFFF, redOverBlack, 0xFFFF0000},
      {"2 bpp interpolated", 0, 16, 0xFFFFFFFE, redOverBlack | 1, 0xFFFF0000},
      // Translucent colours: 3-bit alpha and 4-bit channels.
      {"4 bpp translucent", 3, 8, 0xFFFFFFFF, (0x7F0Fu << 16) | 0x8000, 0xFFFF00FF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Bytes file = makePvr(c.format, 0, c.width, 8, blocks(4, c.modulation, c.colour));
    KPixelImage image;
    ASSERT_TRUE(image.decode(6, file.data(), file.size()));
    ASSERT_EQ(image.width, (int)c.width);
    for (int i = 0; i < image.width * image.height; i++) ASSERT_EQ(image.pixels[i], c.expected) << i;
  }
  // Two blocks side by side blend across their centres.
  Bytes mixed = blocks(4, 0xFFFFFFFF, redOverBlack);
  const uint32_t blue = (0x801Fu << 16) | 0x8000;
  // Morton order with the row bit lowest: blocks 2 and 3 are the right column.
  for (int i : {2, 3}) put32(mixed, (size_t)i * 8 + 4, blue);
  Bytes file = makePvr(3, 0, 8, 8, mixed);
  KPixelImage image;
  ASSERT_TRUE(image.decode(6, file.data(), file.size()));
  EXPECT_EQ(image.pixels[2 * 8 + 2], 0xFFFF0000u);  // centre of the left block
  EXPECT_EQ(image.pixels[2 * 8 + 6], 0xFF0000FFu);  // centre of the right block
  uint32_t between = image.pixels[2 * 8 + 4];
  EXPECT_GT((between >> 16) & 0xFF, 0u);
  EXPECT_GT(between & 0xFF, 0u);
}

TEST(PvrCodecTest, RefusedFiles) {
  struct Case {
    const char* label;
    Bytes file;
    const char* message;
  } cases[] = {
      {"header cut", Bytes(40, 0), "PVR: not a PVR version 3 file"},
      {"pixels cut", makePvr(channels("rgba"), 0x08080808, 4, 4, Bytes(63, 0)), "PVR: file is too short"},
      {"blocks cut", makePvr(3, 0, 8, 8, Bytes(31, 0)), "PVR: file is too short"},
      {"metadata past the end", makePvr(3, 0, 8, 8, Bytes(32, 0), 0), "PVR: file is too short"},
      {"not a power of two", makePvr(3, 0, 12, 8, Bytes(64, 0)), "PVR: PVRTC data needs power-of-two sizes"},
      {"16-bit layout", makePvr(channels("rgba"), 0x04040404, 1, 1, Bytes(2, 0)), "PVR: unsupported pixel format"},
      {"ETC", makePvr(6, 0, 4, 4, Bytes(8, 0)), "PVR: unsupported pixel format"},
      {"zero size", makePvr(channels("rgba"), 0x08080808, 0, 1, Bytes(4, 0)), "PVR: invalid size"},
  };
  put32(cases[3].file, 48, 0x7FFFFFF0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    clearLogBuffer();
    KPixelImage image;
    EXPECT_FALSE(image.decode(6, c.file.data(), c.file.size()));
    EXPECT_NE(logText().find(c.message), std::string::npos) << logText();
  }
}

// encode type 6 writes PVRTC 4 bpp through the PVR handler; decode type 6 reads it back.
TEST(PvrCodecTest, EncodeWritesPvrtcThatDecodes) {
  const double pi = std::acos(-1.0);
  KPixelImage image;
  image.width = 32;
  image.height = 16;
  image.hasAlpha = 0;
  image.pixels = new uint32_t[32 * 16];
  // Red follows x, green y, each a cosine whose period is the side (PVRTC blends across the wrap, so the
  // picture is smooth there too).
  for (int y = 0; y < 16; y++) {
    for (int x = 0; x < 32; x++) {
      uint32_t red = (uint32_t)std::lround(128 + 100 * std::cos(2 * pi * x / 32));
      uint32_t green = (uint32_t)std::lround(128 + 50 * std::cos(2 * pi * y / 16));
      image.pixels[y * 32 + x] = 0xFF000000u | red << 16 | green << 8 | 128;
    }
  }
  unsigned char* data = nullptr;
  size_t size = 0;
  ASSERT_TRUE(image.encode(&data, &size, 6));
  ASSERT_EQ(size, 52u + 32 * 16 / 2);
  KPixelImage back;
  ASSERT_TRUE(back.decode(6, data, size));
  delete[] data;
  EXPECT_EQ(back.width, 32);
  EXPECT_EQ(back.height, 16);
  EXPECT_EQ(back.format, 1);
  EXPECT_EQ(back.hasAlpha, 1);
  // Bounds (as in the host tests): the base colours miss by up to 8 (colour A's 4-bit blue), the modulation by
  // up to 3/16 of the span a block's colours must cover, at most a channel's change over 8 pixels (red:
  // slope 100 x 2 pi / 32 per pixel, green 50 x 2 pi / 16); the mean of rounding is a quarter of a 4-bit step.
  const double maxBound = 8 + 3.0 / 16 * 8 * std::max(100 * 2 * pi / 32, 50 * 2 * pi / 16), meanBound = 17.0 / 4;
  int worst = 0;
  long total = 0;
  for (int i = 0; i < 32 * 16; i++) {
    for (int shift = 0; shift < 32; shift += 8) {
      int d = std::abs((int)((image.pixels[i] >> shift) & 0xFF) - (int)((back.pixels[i] >> shift) & 0xFF));
      worst = std::max(worst, d);
      total += d;
    }
  }
  EXPECT_LE(worst, maxBound);
  EXPECT_LE(total / (32.0 * 16 * 4), meanBound);
}

TEST(PvrCodecTest, EncodeRefusesWhatItCannotWrite) {
  struct Case {
    const char* label;
    int width, height;
    bool pixels;
    const char* message;
  } cases[] = {
      {"not a power of two", 24, 16, true, "PVR: cannot encode a 24x16 image: PVRTC data needs power-of-two sizes"},
      {"no pixels", 8, 8, false, "PVR: no pixel words to encode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    KPixelImage image;
    image.width = c.width;
    image.height = c.height;
    if (c.pixels) image.pixels = new uint32_t[(size_t)c.width * c.height]();
    unsigned char* out = nullptr;
    size_t size = 0;
    clearLogBuffer();
    EXPECT_FALSE(image.encode(&out, &size, 6));
    EXPECT_EQ(out, nullptr);
    EXPECT_NE(logText().find(c.message), std::string::npos) << logText();
  }
}

}  // namespace
