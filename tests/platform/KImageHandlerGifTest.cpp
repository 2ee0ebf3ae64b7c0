#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/KPixelImage.h"
#include "platform/KSystem.h"
#include "support/LogText.h"

namespace {

using Bytes = std::vector<unsigned char>;

// LZW image data as GIF writers produce it: minimum code size, then sub-blocks of at most 255 bytes.
Bytes lzwData(const Bytes& indices, int minimumSize) {
  const int clear = 1 << minimumSize, end = clear + 1;
  int width = minimumSize + 1, next = clear + 2;
  std::map<std::pair<int, int>, int> table;
  Bytes packed;
  uint32_t bits = 0;
  int count = 0;
  auto emit = [&](int code) {
    bits |= (uint32_t)code << count;
    count += width;
    while (count >= 8) {
      packed.push_back((unsigned char)bits);
      bits >>= 8;
      count -= 8;
    }
  };
  emit(clear);
  int current = indices[0];
  for (size_t i = 1; i < indices.size(); i++) {
    auto found = table.find({current, indices[i]});
    if (found != table.end()) {
      current = found->second;
      continue;
    }
    emit(current);
    table[{current, indices[i]}] = next;
    // The reader adds its entries one code later, so the width grows once the entry just added needs it.
    if (next == (1 << width) && width < 12) width++;
    next++;
    current = indices[i];
  }
  emit(current);
  emit(end);
  if (count > 0) packed.push_back((unsigned char)bits);
  Bytes out = {(unsigned char)minimumSize};
  for (size_t at = 0; at < packed.size(); at += 255) {
    size_t length = packed.size() - at < 255 ? packed.size() - at : 255;
    out.push_back((unsigned char)length);
    out.insert(out.end(), packed.begin() + at, packed.begin() + at + length);
  }
  out.push_back(0);
  return out;
}

struct GifImage {
  GifImage(int w, int h) : screenWidth(w), screenHeight(h) {}
  int screenWidth, screenHeight, background = 0;
  Bytes globalTable;  // red, green, blue triples; size a power of two
  int left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false;
  Bytes localTable;
  Bytes extensions;
  Bytes data;
};

int tableBits(const Bytes& table) {
  int bits = 0;
  while ((3 << (bits + 1)) < (int)table.size()) bits++;
  return bits;
}

Bytes makeGif(const GifImage& g) {
  Bytes b = {'G', 'I', 'F', '8', '9', 'a', (unsigned char)g.screenWidth, (unsigned char)(g.screenWidth >> 8),
             (unsigned char)g.screenHeight, (unsigned char)(g.screenHeight >> 8),
             (unsigned char)(g.globalTable.empty() ? 0 : 0x80 | tableBits(g.globalTable)),
             (unsigned char)g.background, 0};
  b.insert(b.end(), g.globalTable.begin(), g.globalTable.end());
  b.insert(b.end(), g.extensions.begin(), g.extensions.end());
  int flags = (g.interlaced ? 0x40 : 0) | (g.localTable.empty() ? 0 : 0x80 | tableBits(g.localTable));
  b.insert(b.end(), {0x2C, (unsigned char)g.left, (unsigned char)(g.left >> 8), (unsigned char)g.top,
                     (unsigned char)(g.top >> 8), (unsigned char)g.width, (unsigned char)(g.width >> 8),
                     (unsigned char)g.height, (unsigned char)(g.height >> 8), (unsigned char)flags});
  b.insert(b.end(), g.localTable.begin(), g.localTable.end());
  b.insert(b.end(), g.data.begin(), g.data.end());
  b.push_back(0x3B);
  return b;
}

// Four entries: black, red, green, blue.
Bytes table4() { return {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}; }
uint32_t colourOf(int index) {
  static const uint32_t colours[] = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  return colours[index];
}

struct Result {
  bool ok = false;
  int width = 0, height = 0;
  std::vector<uint32_t> words;
};

Result decode(const Bytes& file) {
  KPixelImage image;
  Result r;
  r.ok = image.decode(4, file.data(), file.size());
  if (r.ok) {
    r.width = image.width, r.height = image.height;
    r.words.assign(image.pixels, image.pixels + (size_t)image.width * image.height);
    EXPECT_EQ(image.hasAlpha, 0);
  }
  return r;
}

TEST(GifCodecTest, DecodesLzwDataWithRepeats) {
  Bytes indices;
  for (int i = 0; i < 40 * 30; i++) indices.push_back((unsigned char)((i / 7 + i / 40) % 4));
  for (int i = 0; i < 300; i++) indices[i] = 1;  // long repeats exercise the code that is being defined
  GifImage g{40, 30};
  g.globalTable = table4();
  g.width = 40, g.height = 30;
  g.data = lzwData(indices, 2);
  Result r = decode(makeGif(g));
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.width, 40);
  ASSERT_EQ(r.height, 30);
  for (size_t i = 0; i < indices.size(); i++) ASSERT_EQ(r.words[i], colourOf(indices[i])) << i;

  // 8-bit codes with a table that grows to its 12-bit limit.
  Bytes many;
  for (int i = 0; i < 200 * 100; i++) many.push_back((unsigned char)((i * 37 + i / 200 * 11) % 256));
  GifImage big{200, 100};
  for (int i = 0; i < 256; i++) big.globalTable.insert(big.globalTable.end(), {(unsigned char)i, 0, 0});
  big.width = 200, big.height = 100;
  big.data = lzwData(Bytes(many.begin(), many.begin() + 3000), 8);
  r = decode(makeGif(big));
  ASSERT_TRUE(r.ok);
  for (size_t i = 0; i < 3000; i++) ASSERT_EQ(r.words[i], 0xFF000000u | (uint32_t)many[i] << 16) << i;
  // The rest of the canvas keeps the background colour (entry 0).
  EXPECT_EQ(r.words[3000], 0xFF000000u);
}

TEST(GifCodecTest, CanvasInterlaceAndExtensions) {
  // An image placed 10 rows down, as tall as the screen, makes the canvas 10 rows taller.
  GifImage g{4, 5};
  g.globalTable = table4();
  g.background = 3;
  g.top = 10, g.left = 1, g.width = 2, g.height = 5;
  g.data = lzwData(Bytes(10, 1), 2);
  // A graphic control extension marking colour 1 transparent, and a comment.
  g.extensions = {0x21, 0xF9, 4, 1, 0, 0, 1, 0, 0x21, 0xFE, 3, 'a', 'b', 'c', 0};
  Result r = decode(makeGif(g));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.width, 4);
  EXPECT_EQ(r.height, 15);
  EXPECT_EQ(r.words[0], colourOf(3));
  EXPECT_EQ(r.words[10 * 4 + 1], colourOf(1));  // drawn opaque
  EXPECT_EQ(r.words[10 * 4 + 0], colourOf(3));

  // Interlaced rows arrive in the order 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
  GifImage inter{1, 10};
  for (int i = 0; i < 10; i++) inter.globalTable.insert(inter.globalTable.end(), {(unsigned char)(i * 10), 0, 0});
  inter.globalTable.resize(16 * 3);
  inter.width = 1, inter.height = 10, inter.interlaced = true;
  inter.data = lzwData({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 4);
  r = decode(makeGif(inter));
  ASSERT_TRUE(r.ok);
  const int order[10] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
  for (int n = 0; n < 10; n++) EXPECT_EQ(r.words[order[n]], 0xFF000000u | (uint32_t)(n * 10) << 16) << n;

  // A local colour table replaces the global one; without any table the colours are a grey ramp.
  // (The data after a table must be at least 13 bytes long, so these images are 40 pixels wide.)
  GifImage local{40, 1};
  local.globalTable = table4();
  local.localTable = {1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0};
  local.width = 40, local.height = 1;
  Bytes alternating;
  for (int i = 0; i < 40; i++) alternating.push_back((unsigned char)(i * 3 % 4 == 1 ? 0 : 1));
  local.data = lzwData(alternating, 2);
  r = decode(makeGif(local));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.words[0], 0xFF040506u);
  EXPECT_EQ(r.words[3], 0xFF010203u);
  GifImage grey{2, 1};
  grey.width = 2, grey.height = 1;
  grey.data = lzwData({7, 200}, 8);
  r = decode(makeGif(grey));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.words, (std::vector<uint32_t>{0xFF070707, 0xFFC8C8C8}));
}

TEST(GifCodecTest, DamagedFiles) {
  GifImage g{4, 4};
  g.globalTable = table4();
  g.width = 4, g.height = 4;
  g.data = lzwData(Bytes(16, 2), 2);
  Bytes good = makeGif(g);
  // Cut inside the image data: the decode succeeds with what arrived, the rest is background.
  Bytes cut(good.begin(), good.end() - 4);
  Result r = decode(cut);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.words[0], colourOf(2));

  // An invalid code stops decoding with a log line.
  GifImage bad = g;
  bad.data = {2, 2, 0x3C, 0x00, 0};  // clear, then code 7 (not yet defined)
  clearLogBuffer();
  r = decode(makeGif(bad));
  EXPECT_TRUE(r.ok);
  EXPECT_NE(logText().find("GIF: invalid LZW code"), std::string::npos) << logText();

  struct Case {
    const char* label;
    Bytes file;
  } cases[] = {
      {"too short", Bytes(good.begin(), good.begin() + 12)},
      {"no signature", Bytes(40, 'x')},
      {"global table cut", Bytes(good.begin(), good.begin() + 20)},
      {"descriptor cut", Bytes(good.begin(), good.begin() + 30)},
      {"trailer before any image", [&] {
         Bytes b(good.begin(), good.begin() + 25);
         b.push_back(0x3B);
         return b;
       }()},
      {"extension running off the end", [&] {
         Bytes b(good.begin(), good.begin() + 25);
         b.insert(b.end(), {0x21, 0xFE, 200, 1, 2});
         return b;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_FALSE(decode(c.file).ok);
  }

  // A canvas of more than 4096 pixels for each byte of the file is refused before it is filled: here 8192
  // x 8192 for a file of less than 100 bytes.
  GifImage wide = g;
  wide.screenWidth = wide.screenHeight = 8192;
  const Bytes huge = makeGif(wide);
  ASSERT_LT(huge.size(), 100u);
  clearLogBuffer();
  EXPECT_FALSE(decode(huge).ok);
  EXPECT_NE(logText().find("GIF: invalid image size 8192x8192"), std::string::npos) << logText();
}

}  // namespace
