/*
 * Checks KPixelImage and its free helpers. imageTypeOfPath maps a path to a type code. decode
 * turns a byte buffer of a given type into pixels, or fails with pixels still null. encode turns
 * pixels into file bytes of a type, and rescale resizes in place. BID and DDS inputs are built
 * byte by byte with put32, while setPixels installs known words so encoder output can be decoded
 * again and compared. Failure reasons flow through pictureProblem, which keeps the first note
 * until clearPictureProblem, and through the log buffer read with logText.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/KPixelImage.h"
#include "platform/KSystem.h"
#include "support/LogText.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Stores v little-endian at offset at, low byte first, so 0x01020304 becomes 04 03 02 01. The
// buffer must already hold four bytes there.
void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = (unsigned char)(v >> (8 * i));
}

// Frees any earlier pixels before installing a new[] copy of words. words must hold width x height
// entries, since pixelsOf reads that many.
void setPixels(KPixelImage& image, int width, int height, const std::vector<uint32_t>& words, bool alpha) {
  image.freePixels();
  image.width = width;
  image.height = height;
  image.hasAlpha = alpha;
  image.pixels = new uint32_t[words.size()];
  memcpy(image.pixels, words.data(), words.size() * 4);
}

// The size_t cast makes width x height multiply without int overflow.
std::vector<uint32_t> pixelsOf(const KPixelImage& image) {
  return std::vector<uint32_t>(image.pixels, image.pixels + (size_t)image.width * image.height);
}

TEST(ImageTypeTest, ExtensionsIgnoringCase) {
  // Only the last component's final extension counts, in any letter case. 'dir.png/file' and
  // 'a.png.txt' give -1, '.jpeg' is not read as JPEG, and '.png' alone counts as PNG.
  struct Case {
    const char* path;
    int type;
  } cases[] = {{"a.bmp", 0},     {"dir/b.JPG", 1}, {"c.tga", 2},     {"pics/d.PNG", 3}, {"e.gif", 4},
               {"f.dds", 5},     {"g.pvr", 6},     {"h.BiD", 7},     {"x.jpeg", -1},    {"noext", -1},
               {"dir.png/file", -1}, {"a.png.txt", -1}, {"", -1},   {".png", 3}};
  for (const Case& c : cases) EXPECT_EQ(imageTypeOfPath(c.path), c.type) << c.path;
  EXPECT_EQ(imageTypeOfPath(nullptr), -1);
  // Only the first 260 characters count.
  EXPECT_EQ(imageTypeOfPath((std::string(256, 'a') + ".png").c_str()), 3);
  // With 257 letters, the first 260 characters end in '.pn', so no type is found.
  EXPECT_EQ(imageTypeOfPath((std::string(257, 'a') + ".png").c_str()), -1);
}

TEST(PixelImageTest, DecodeRejectsUnknownTypesAndKeepsFieldsOnFailure) {
  KPixelImage image;
  unsigned char junk[64] = {};
  // Codes outside 0-7 are refused, and 64 zero bytes satisfy none of the eight codecs. After each
  // refusal the image keeps null pixels, width 0, format 1 and highQuality 1.
  for (int type : {-1, 8, 100}) EXPECT_FALSE(image.decode(type, junk, sizeof junk));
  for (int type = 0; type < 8; type++) {
    EXPECT_FALSE(image.decode(type, junk, sizeof junk)) << type;
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.format, 1);
    EXPECT_EQ(image.highQuality, 1);
  }
}

// A decode that fails notes why: the size rule names the picture's size, a type the engine does not read and
// a file its codec refuses are named too. The first reason stays until the next clear.
TEST(PixelImageTest, ARefusedPictureNotesItsReason) {
  KPixelImage image;
  std::string wide;
  {
    // HO_SOURCE_DIR comes from the build. The picture is read whole into a string, and the braces
    // close the stream before decoding starts.
    std::ifstream file(std::string(HO_SOURCE_DIR) + "/tests/data/check/wide.png", std::ios::binary);
    wide.assign(std::istreambuf_iterator<char>(file), {});
  }
  ASSERT_FALSE(wide.empty());
  clearPictureProblem();
  EXPECT_FALSE(image.decode(3, reinterpret_cast<const unsigned char*>(wide.data()), wide.size()));
  EXPECT_STREQ(pictureProblem(), "40000 x 1 pixels: a picture has at most 32768 pixels a side and 67108864 in all");
  unsigned char junk[64] = {};
  // A JPEG refusal after the size note leaves the first reason in place.
  EXPECT_FALSE(image.decode(1, junk, sizeof junk));
  EXPECT_STREQ(pictureProblem(), "40000 x 1 pixels: a picture has at most 32768 pixels a side and 67108864 in all");
  clearPictureProblem();
  // After a clear, the PNG codec's own refusal is noted.
  EXPECT_FALSE(image.decode(3, junk, sizeof junk));
  EXPECT_STREQ(pictureProblem(), "not a readable PNG file");
  clearPictureProblem();
  EXPECT_FALSE(image.decode(-1, junk, sizeof junk));
  EXPECT_STREQ(pictureProblem(),
               "not a picture type the engine reads (BMP, JPEG, TGA, PNG, GIF, DDS, PVR, BID)");
  clearPictureProblem();
  EXPECT_STREQ(pictureProblem(), "");
}

// BID: "BID", 4 unread bytes, width, height, quality code, data size, has-alpha, pixel words.
Bytes makeBid(int32_t width, int32_t height, int32_t quality, int32_t dataSize, uint8_t alpha, size_t words) {
  // The fields sit at these offsets: magic 0-2, unread 3-6, width 7, height 11, quality 15, data
  // size 19, alpha byte 23, pixels from 24. Word i is 0x80000000 + i, so each pixel is distinct
  // and its copy can be checked.
  Bytes b(24 + words * 4, 0);
  memcpy(b.data(), "BID", 3);
  put32(b, 7, (uint32_t)width);
  put32(b, 11, (uint32_t)height);
  put32(b, 15, (uint32_t)quality);
  put32(b, 19, (uint32_t)dataSize);
  b[23] = alpha;
  for (size_t i = 0; i < words; i++) put32(b, 24 + i * 4, 0x80000000u + (uint32_t)i);
  return b;
}

TEST(PixelImageTest, BidDecodesItsWordsAndRefusesShortData) {
  KPixelImage image;
  // 2 x 3 pixels need 6 words, 24 bytes, which matches the declared data size. Quality code 4
  // gives highQuality 1, and code 2 below gives 0.
  Bytes good = makeBid(2, 3, 4, 24, 1, 6);
  ASSERT_TRUE(image.decode(7, good.data(), good.size()));
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.height, 3);
  EXPECT_EQ(image.highQuality, 1);
  EXPECT_EQ(image.hasAlpha, 1);
  EXPECT_EQ(pixelsOf(image), (std::vector<uint32_t>{0x80000000, 0x80000001, 0x80000002, 0x80000003, 0x80000004,
                                                    0x80000005}));
  image.freePixels();
  Bytes lowQuality = makeBid(1, 1, 2, 4, 0, 1);
  ASSERT_TRUE(image.decode(7, lowQuality.data(), lowQuality.size()));
  EXPECT_EQ(image.highQuality, 0);
  EXPECT_EQ(image.hasAlpha, 0);
  image.freePixels();

  // Each entry breaks one rule: 400 bytes declared with 24 present, 20 declared where 24 are
  // needed, a negative width, a zero height, 2^20 x 2^20 pixels past the 67108864 total, a header
  // cut at byte 20 before the data size and alpha, and no 'BID' magic.
  struct Case {
    const char* label;
    Bytes data;
  } bad[] = {{"data size beyond the file", makeBid(2, 3, 4, 400, 1, 6)},
             {"data size below the picture", makeBid(2, 3, 4, 20, 1, 6)},
             {"negative width", makeBid(-2, 3, 4, 24, 1, 6)},
             {"zero height", makeBid(2, 0, 4, 24, 1, 6)},
             {"huge picture", makeBid(1 << 20, 1 << 20, 4, 24, 1, 6)},
             {"header cut", Bytes(good.begin(), good.begin() + 20)},
             {"no magic", Bytes(24, 'x')}};
  for (const Case& c : bad) {
    clearLogBuffer();
    EXPECT_FALSE(image.decode(7, c.data.data(), c.data.size())) << c.label;
    // A refusal leaves no pixel array behind.
    EXPECT_EQ(image.pixels, nullptr);
  }
}

Bytes makeDds(const char* code, uint32_t width, uint32_t height, size_t blockBytes, uint32_t flags = 4) {
  // A DDS file is the 'DDS ' magic and a 124-byte header, 128 bytes before the data: height at 12,
  // width at 16, pixel-format flags at 80 and the FourCC code at 84. Flags 4 marks a FourCC
  // format. The data bytes count up modulo 256 so the copied span can be compared.
  Bytes b(128 + blockBytes, 0);
  memcpy(b.data(), "DDS ", 4);
  put32(b, 12, height);
  put32(b, 16, width);
  put32(b, 80, flags);
  memcpy(b.data() + 84, code, 4);
  for (size_t i = 0; i < blockBytes; i++) b[128 + i] = (unsigned char)i;
  return b;
}

TEST(PixelImageTest, DdsKeepsTopLevelBlocks) {
  // DXT1 packs each 4 x 4 block in 8 bytes and DXT5 in 16, with partial blocks rounded up. 256 x
  // 128 is 64 x 32 blocks, or 16384 bytes. 2 x 2 still takes one DXT1 block. 6 x 6 is 2 x 2
  // blocks, 32 bytes in DXT1 and 64 in DXT5. Format 2 is DXT1 and 3 is DXT5.
  struct Case {
    const char* code;
    uint32_t width, height;
    size_t bytes;
    int format;
  } cases[] = {{"DXT1", 256, 128, 16384, 2}, {"DXT5", 8, 8, 64, 3}, {"DXT1", 2, 2, 8, 2}, {"DXT5", 6, 6, 64, 3},
               {"DXT1", 6, 6, 32, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_EQ(dxtBlockBytes(c.format, (int)c.width, (int)c.height), c.bytes);
    KPixelImage image;
    Bytes file = makeDds(c.code, c.width, c.height, c.bytes + 100);  // lower levels follow
    ASSERT_TRUE(image.decode(5, file.data(), file.size()));
    EXPECT_EQ(image.format, c.format);
    EXPECT_EQ(image.hasAlpha, c.format == 3);
    // Only DXT5 reports alpha, and DDS images come back with highQuality 0. Only the top level's
    // bytes are compared.
    EXPECT_EQ(image.highQuality, 0);
    EXPECT_EQ(memcmp(image.pixels, file.data() + 128, c.bytes), 0);
    // One byte short of the top level: refused.
    Bytes cut = makeDds(c.code, c.width, c.height, c.bytes - 1);
    KPixelImage other;
    EXPECT_FALSE(other.decode(5, cut.data(), cut.size()));
  }
  KPixelImage image;
  clearLogBuffer();
  Bytes dxt3 = makeDds("DXT3", 4, 4, 16);
  // DXT3 is refused without writing to the log.
  EXPECT_FALSE(image.decode(5, dxt3.data(), dxt3.size()));
  EXPECT_EQ(logText(), "");
  // Flags 0x40 without the FourCC bit are refused, as are a zero width and a file shorter than the
  // 128-byte header.
  Bytes rgb = makeDds("DXT1", 4, 4, 8, 0x40);
  EXPECT_FALSE(image.decode(5, rgb.data(), rgb.size()));
  Bytes zero = makeDds("DXT1", 0, 4, 8);
  EXPECT_FALSE(image.decode(5, zero.data(), zero.size()));
  Bytes shortHeader(100, 0);
  memcpy(shortHeader.data(), "DDS ", 4);
  EXPECT_FALSE(image.decode(5, shortHeader.data(), shortHeader.size()));
}

TEST(PixelImageTest, EncodeDispatchByType) {
  KPixelImage image;
  setPixels(image, 2, 1, {0xFF112233, 0xFF445566}, false);
  // Types 0 and 7 and the unknown 42 all write BMP. Type 3 writes the PNG signature and 1 the JPEG
  // start marker. Type 2 succeeds with no leading magic checked. 4 (GIF) and 5 (DDS) fail, and 6
  // writes 'PVR\x03'.
  struct Case {
    int type;
    bool ok;
    const char* magic;
  } cases[] = {{0, true, "BM"},      {7, true, "BM"},     {42, true, "BM"},   {3, true, "\x89PNG"},
               {1, true, "\xFF\xD8"}, {2, true, nullptr}, {4, false, nullptr}, {5, false, nullptr},
               {6, true, "PVR\x03"}};
  for (const Case& c : cases) {
    unsigned char* out = nullptr;
    size_t size = 0;
    clearLogBuffer();
    EXPECT_EQ(image.encode(&out, &size, c.type), c.ok) << c.type;
    if (c.ok && c.magic) {
      EXPECT_EQ(memcmp(out, c.magic, strlen(c.magic)), 0) << c.type;
    }
    // On failure out stays null, and delete[] on null does nothing.
    delete[] out;
  }
  unsigned char* out = nullptr;
  size_t size = 0;
  clearLogBuffer();
  EXPECT_FALSE(image.encode(&out, &size, 4));
  // Each refused encoder logs its own message, read back through logText.
  EXPECT_NE(logText().find("GIF: encoding isn't supported"), std::string::npos);
  clearLogBuffer();
  EXPECT_FALSE(image.encode(&out, &size, 5));
  EXPECT_NE(logText().find("DDS: encoding of DDS images is not supported yet"), std::string::npos);
}

// Encoders read words as the producers store them (red in bits 0-7 unless a PNG has alpha); decoders
// give alpha 24-31, red 16-23, green 8-15, blue 0-7.
TEST(PixelImageTest, EncodeThenDecodeRoundTrips) {
  const std::vector<uint32_t> words = {0x80102030, 0xFF405060, 0x00708090, 0x7FA0B0C0, 0xFFD0E0F0, 0x01020304};
  // swapped exchanges bits 0-7 with bits 16-23 and keeps green. Alpha survives only when the image
  // has alpha; otherwise it becomes 0xFF. For example, 0x80102030 gives 0x80302010 with alpha and
  // 0xFF302010 without.
  auto swapped = [](uint32_t v, bool keepAlpha) {
    uint32_t rgb = (v & 0xFF) << 16 | (v & 0xFF00) | ((v >> 16) & 0xFF);
    return (keepAlpha ? v & 0xFF000000u : 0xFF000000u) | rgb;
  };
  struct Case {
    int type;
    bool alpha;
  } cases[] = {{0, false}, {0, true}, {2, false}, {2, true}, {3, false}, {3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + (c.alpha ? " with alpha" : ""));
    KPixelImage image;
    setPixels(image, 3, 2, words, c.alpha);
    unsigned char* out = nullptr;
    size_t size = 0;
    ASSERT_TRUE(image.encode(&out, &size, c.type));
    KPixelImage back;
    ASSERT_TRUE(back.decode(c.type, out, size));
    delete[] out;
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.hasAlpha, c.alpha);
    for (size_t i = 0; i < words.size(); i++) {
      // A PNG with alpha returns the words unchanged; every other case swaps red and blue.
      uint32_t expected = (c.type == 3 && c.alpha) ? words[i] : swapped(words[i], c.alpha);
      EXPECT_EQ(back.pixels[i], expected) << i;
    }
  }
  // JPEG is lossy: a flat picture comes back within a few levels.
  KPixelImage flat;
  setPixels(flat, 16, 16, std::vector<uint32_t>(256, 0xFF204080), false);  // red 0x80, green 0x40, blue 0x20
  unsigned char* out = nullptr;
  size_t size = 0;
  ASSERT_TRUE(flat.encode(&out, &size, 1));
  KPixelImage back;
  ASSERT_TRUE(back.decode(1, out, size));
  delete[] out;
  ASSERT_EQ(back.width, 16);
  for (int i = 0; i < 256; i++) {
    uint32_t v = back.pixels[i];
    // Alpha comes back as 0xFF. Red now sits in bits 16-23, so 0x80 is expected there and 0x20 in
    // the low byte, each within 3 levels.
    EXPECT_EQ(v >> 24, 0xFFu);
    EXPECT_NEAR((int)((v >> 16) & 0xFF), 0x80, 3);
    EXPECT_NEAR((int)((v >> 8) & 0xFF), 0x40, 3);
    EXPECT_NEAR((int)(v & 0xFF), 0x20, 3);
  }
}

TEST(PixelImageTest, RescaleAveragesUnlessTransparent) {
  KPixelImage image;
  std::vector<uint32_t> words(16);
  // Word i has alpha 0xFF, i x 16 in bits 16-23 and i x 8 in bits 0-7, so every pixel differs;
  // word 5 is 0xFF500028.
  for (int i = 0; i < 16; i++) words[i] = 0xFF000000u | (uint32_t)(i * 16) << 16 | (uint32_t)(i * 8);
  setPixels(image, 4, 4, words, true);
  // Rescaling to the same size leaves the words as they were.
  image.rescale(4, 4);
  EXPECT_EQ(pixelsOf(image), words);
  image.rescale(2, 2);
  ASSERT_EQ(image.width, 2);
  ASSERT_EQ(image.height, 2);
  // Averages each of the four bytes on its own with truncating division, so bytes 1, 2, 2, 2 give
  // 7 / 4 = 1.
  auto average = [&](int a, int b, int c, int d) {
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      uint32_t sum = ((words[a] >> shift) & 0xFF) + ((words[b] >> shift) & 0xFF) + ((words[c] >> shift) & 0xFF) +
                     ((words[d] >> shift) & 0xFF);
      result |= (sum / 4) << shift;
    }
    return result;
  };
  // Source positions start at half a pixel and step by 2: output (j, i) samples the old pixels left of and
  // above (2j + 0.5, 2i + 0.5); samples that would leave the picture take the nearest pixel.
  EXPECT_EQ(image.pixels[0], words[0]);
  EXPECT_EQ(image.pixels[1], average(2, 2, 1, 2));
  EXPECT_EQ(image.pixels[2], average(8, 4, 8, 8));
  EXPECT_EQ(image.pixels[3], average(5, 6, 9, 10));

  // Two fully transparent samples: the old pixel at (floor(W / w x j), floor(H / h x i)) is taken instead.
  words[5] &= 0x00FFFFFF;
  words[6] &= 0x00FFFFFF;
  setPixels(image, 4, 4, words, true);
  image.rescale(2, 2);
  // Pixels 5 and 6 are transparent, so output (1, 1) takes the old pixel at (floor(4 / 2 x 1),
  // floor(4 / 2 x 1)) = (2, 2), which is word 10.
  EXPECT_EQ(image.pixels[3], words[10]);
  // One transparent sample is not enough. The four-sample average comes back, with that pixel's
  // alpha of 0 included.
  words[6] |= 0xFF000000;
  setPixels(image, 4, 4, words, true);
  image.rescale(2, 2);
  EXPECT_EQ(image.pixels[3], average(5, 6, 9, 10));

  // Enlarging stays inside the picture: the last output pixel blends the right column's samples.
  setPixels(image, 2, 2, {0xFF000000, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000}, false);
  image.rescale(5, 3);
  ASSERT_EQ(image.width, 5);
  ASSERT_EQ(image.height, 3);
  EXPECT_EQ(image.pixels[0], 0xFF000000u);
  // Index 14 is the last pixel: column 4 of row 2 in a width of 5.
  EXPECT_EQ(image.pixels[14], 0xFFBF003Fu);
  KPixelImage empty;
  // An image with no pixels stays at width 0.
  empty.rescale(3, 3);
  EXPECT_EQ(empty.width, 0);
}

}  // namespace
