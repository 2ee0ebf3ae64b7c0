// The PVRTC 4 bpp writer, checked by reading its files back with the reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/pvr/HostPvr.h"

namespace {

using Words = std::vector<uint32_t>;
using Bytes = std::vector<unsigned char>;

uint32_t word(int alpha, int red, int green, int blue) {
  return (uint32_t)alpha << 24 | (uint32_t)red << 16 | (uint32_t)green << 8 | (uint32_t)blue;
}

int channel(uint32_t w, int c) { return (int)(w >> (8 * c)) & 0xFF; }  // c: 0 blue, 1 green, 2 red, 3 alpha

uint32_t readLE32(const Bytes& b, size_t at) {
  return (uint32_t)b[at] | (uint32_t)b[at + 1] << 8 | (uint32_t)b[at + 2] << 16 | (uint32_t)b[at + 3] << 24;
}

Bytes encode(const Words& pixels, int width, int height) {
  const char* error = "";
  size_t size = hostPvrEncodedSize(width, height, &error);
  EXPECT_NE(size, 0u) << error;
  Bytes file(size);
  if (size) {
    EXPECT_TRUE(hostPvrEncode(pixels.data(), width, height, file.data()));
  }
  return file;
}

// Writes and reads back; fails the test when the reader refuses the file.
Words roundTrip(const Words& pixels, int width, int height, Bytes* fileOut = nullptr) {
  Bytes file = encode(pixels, width, height);
  HostPvrInfo info;
  const char* error = "";
  EXPECT_TRUE(hostPvrReadHeader(file.data(), file.size(), &info, &error)) << error;
  Words out((size_t)width * height, 0xDEADBEEF);
  if (info.width == width && info.height == height) hostPvrDecode(file.data(), info, out.data());
  if (fileOut) *fileOut = file;
  return out;
}

// A stored field of n bits is widened to 8 by repeating its bits; the largest distance from any 8-bit value
// to the nearest widened value is what one field of n bits can miss by.
int widen(int q, int bits) {
  int v = 0;
  for (int shift = 8 - bits; shift > -bits; shift -= bits) v |= shift >= 0 ? q << shift : q >> -shift;
  return v & 0xFF;
}

int worstMiss(int bits) {
  int worst = 0;
  for (int v = 0; v < 256; v++) {
    int best = 255;
    for (int q = 0; q < (1 << bits); q++) best = std::min(best, std::abs(widen(q, bits) - v));
    worst = std::max(worst, best);
  }
  return worst;
}

struct Errors {
  double mean = 0;
  int max = 0;
};

Errors compare(const Words& a, const Words& b) {
  Errors e;
  long total = 0;
  for (size_t i = 0; i < a.size(); i++) {
    for (int c = 0; c < 4; c++) {
      int d = std::abs(channel(a[i], c) - channel(b[i], c));
      total += d;
      e.max = std::max(e.max, d);
    }
  }
  e.mean = (double)total / (a.size() * 4);
  return e;
}

TEST(HostPvrEncodeTest, SolidColoursComeBackWithinTheirFieldPrecision) {
  // An opaque colour is stored in 5-bit fields (colour B), a translucent one in 4-bit colour and 3-bit alpha
  // fields; all four blocks around a pixel hold the same colours, so every pixel decodes alike.
  const int opaque = worstMiss(5), colour4 = worstMiss(4), alpha3 = worstMiss(3);
  ASSERT_EQ(opaque, 4);
  ASSERT_EQ(colour4, 8);
  ASSERT_EQ(alpha3, 18);
  struct Case {
    const char* label;
    uint32_t colour;
    int width, height;
    int colourBound, alphaBound;
  } cases[] = {
      {"opaque, on the 5-bit levels", word(255, widen(31, 5), widen(1, 5), widen(2, 5)), 8, 8, 0, 0},
      {"opaque, between levels", 0xFF7B3C91, 16, 8, opaque, 0},
      {"opaque, one pixel (2 x 2 blocks)", 0xFF123456, 1, 1, opaque, 0},
      {"translucent, on the 4/3-bit levels", word(widen(4, 3), 0x33, 0xCC, 0x00), 8, 32, 0, 0},
      {"translucent, between levels", 0x80A05C21, 4, 16, colour4, alpha3},
      {"transparent black", 0x00000000, 32, 32, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Words in((size_t)c.width * c.height, c.colour);
    Words out = roundTrip(in, c.width, c.height);
    for (uint32_t p : out) ASSERT_EQ(p, out[0]);
    for (int ch = 0; ch < 3; ch++) EXPECT_LE(std::abs(channel(out[0], ch) - channel(c.colour, ch)), c.colourBound) << ch;
    EXPECT_LE(std::abs(channel(out[0], 3) - channel(c.colour, 3)), c.alphaBound);
  }
}

// PVRTC blends the colours of neighbouring blocks with wrap-around (the texture repeats), so the smooth test
// pictures are smooth across their edges too: cosines whose period is the picture's side.
TEST(HostPvrEncodeTest, SmoothPicturesComeBackWithinTheFormatsPrecision) {
  const double pi = std::acos(-1.0);
  const int size = 64;
  Words opaque(size * size), translucent(size * size);
  for (int y = 0; y < size; y++) {
    for (int x = 0; x < size; x++) {
      double tx = 2 * pi * x / size, ty = 2 * pi * y / size;
      int red = (int)std::lround(128 + 100 * std::cos(tx)), green = (int)std::lround(128 + 100 * std::sin(ty));
      int blue = (int)std::lround(128 + 60 * std::cos(tx + ty)), alpha = (int)std::lround(128 + 127 * std::cos(tx));
      opaque[y * size + x] = word(255, red, green, blue);
      translucent[y * size + x] = word(alpha, red, green, blue);
    }
  }
  // Bounds. A pixel is a blend of colours A and B, each bilinear between 4 blocks; with weights 0, 3/8, 5/8, 1
  // between them the modulation misses a value inside [A, B] by at most 3/16 of B - A, and B - A need not span
  // more than a channel changes across the 8 pixels a block's colours reach (largest slope x 8). The colours
  // themselves miss by a field's precision: opaque colour A's 4-bit blue (8), translucent alpha 3 bits (18).
  // The mean of rounding to a grid is a quarter of its step: 17 / 4 opaque, 36.4 / 4 translucent.
  const double colourSpan = 100 * 2 * pi / size * 8, alphaSpan = 127 * 2 * pi / size * 8;
  struct Case {
    const char* label;
    const Words& pixels;
    double maxBound, meanBound;
  } cases[] = {
      {"opaque", opaque, worstMiss(4) + 3.0 / 16 * colourSpan, 17.0 / 4},
      {"translucent", translucent, worstMiss(3) + 3.0 / 16 * alphaSpan, 36.4 / 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Errors e = compare(c.pixels, roundTrip(c.pixels, size, size));
    EXPECT_LE(e.max, c.maxBound);
    EXPECT_LE(e.mean, c.meanBound);
  }
}

TEST(HostPvrEncodeTest, PunchThroughBlocksKeepTransparentPixels) {
  // Two opaque colours and fully transparent pixels of their mean colour: the mode with weights 0, 1/2, 1 and
  // a punch-through value reproduces all three exactly (red and blue are on every field's levels).
  const uint32_t red = 0xFFFF0000, blue = 0xFF0000FF, clear = 0x00800080;
  const int size = 16;
  Words in(size * size);
  for (int y = 0; y < size; y++)
    for (int x = 0; x < size; x++) in[y * size + x] = (x * 7 + y * 3) % 3 == 0 ? red : (x * 7 + y * 3) % 3 == 1 ? blue : clear;
  Bytes file;
  Words out = roundTrip(in, size, size, &file);
  for (size_t i = 0; i < in.size(); i++) ASSERT_EQ(out[i], in[i]) << i;
  for (size_t block = 52; block < file.size(); block += 8) EXPECT_EQ(file[block + 4] & 1, 1) << block;
}

TEST(HostPvrEncodeTest, HeaderAndSizeRule) {
  // 52-byte header, then 8 bytes per 4 x 4 block with at least 2 x 2 blocks: 52 + max(w, 8) x max(h, 8) / 2.
  struct Case {
    int width, height;
  } cases[] = {{1, 1}, {4, 4}, {8, 8}, {2, 64}, {16, 8}, {64, 32}, {256, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const size_t expected = 52 + (size_t)std::max(c.width, 8) * std::max(c.height, 8) / 2;
    ASSERT_EQ(hostPvrEncodedSize(c.width, c.height, nullptr), expected);
    Words pixels((size_t)c.width * c.height, 0xFF336699);
    Bytes file = encode(pixels, c.width, c.height);
    ASSERT_EQ(file.size(), expected);
    HostPvrInfo info;
    ASSERT_TRUE(hostPvrReadHeader(file.data(), file.size(), &info, nullptr));
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    EXPECT_EQ(info.pixelFormat, 3u);  // PVRTC 4 bpp RGBA
    EXPECT_EQ(info.dataOffset, 52u);
    EXPECT_EQ(info.dataSize, expected - 52);
    // version, flags, format (2 words), colour space, channel type, height, width, depth, surfaces, faces,
    // levels, metadata bytes
    const uint32_t fields[13] = {0x03525650, 0, 3, 0, 0, 10, (uint32_t)c.height, (uint32_t)c.width, 1, 1, 1, 1, 0};
    for (int i = 0; i < 13; i++) EXPECT_EQ(readLE32(file, 4 * i), fields[i]) << "field " << i;
  }
}

TEST(HostPvrEncodeTest, SizesThatCannotBeWrittenAreRefused) {
  struct Case {
    int width, height;
    const char* error;
  } cases[] = {
      {12, 8, "PVRTC data needs power-of-two sizes"}, {8, 6, "PVRTC data needs power-of-two sizes"},
      {0, 8, "invalid size"},                         {-4, 4, "invalid size"},
      {65536, 1, "invalid size"},                     {16384, 8192, "invalid size"},  // 2^27 pixels
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const char* error = "";
    EXPECT_EQ(hostPvrEncodedSize(c.width, c.height, &error), 0u);
    EXPECT_STREQ(error, c.error);
    unsigned char untouched = 0xA5;
    const uint32_t pixel = 0;
    EXPECT_FALSE(hostPvrEncode(&pixel, c.width, c.height, &untouched));
    EXPECT_EQ(untouched, 0xA5);
  }
  EXPECT_EQ(hostPvrEncodedSize(32768, 2048, nullptr), 52u + 32768u * 2048u / 2);  // 2^26 pixels: the largest
}

}  // namespace
