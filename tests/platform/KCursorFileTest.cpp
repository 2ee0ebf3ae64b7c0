// Cursor files: icon containers written here byte by byte with BMP and PNG pictures, read back into pixels
// and hotspots; damaged files refused.
#include "platform/KCursorFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/CursorFiles.h"
#include "support/DataFolderTest.h"

namespace {

using namespace cursor_files;

// Copies the support encoder's output into file bytes. An empty result fails the test here, so a
// broken encoder shows up as that and not as a refused cursor.
Bytes png(int width, int height, const std::function<uint32_t(int, int)>& colour) {
  const std::string bytes = encodedImage(width, height, colour);
  EXPECT_FALSE(bytes.empty());
  return Bytes(bytes.begin(), bytes.end());
}

// Alpha is 0x80, red comes from x and green from y, and blue is fixed. Red stays below 256 for x
// up to 6 and green for y up to 4, which covers each picture drawn with it here.
uint32_t gradient(int x, int y) { return 0x80000000u | static_cast<uint32_t>(x * 40) << 16 | static_cast<uint32_t>(y * 60) << 8 | 0x11; }

// A thin wrapper so each test passes a byte vector. The reason string is optional.
bool read(const Bytes& file, HostCursorImage* image, std::string* reason = nullptr) {
  return readCursorFile(file.data(), file.size(), image, reason);
}

TEST(KCursorFile, A32BitBitmapKeepsItsAlphaAndTheEntryHotspot) {
  // The entry is width, height, hotspot x, hotspot y, then the picture. The mask callback marks
  // every pixel, yet the pixels below keep the gradient and its alpha, so a 32-bit picture's own
  // alpha wins over its mask.
  const Bytes file = cursorFile({{4, 3, 1, 2, dib(4, 3, 32, gradient, [](int, int) { return true; })}});
  HostCursorImage image;
  ASSERT_TRUE(read(file, &image));
  EXPECT_EQ(image.width, 4);
  EXPECT_EQ(image.height, 3);
  EXPECT_EQ(image.hotX, 1);
  EXPECT_EQ(image.hotY, 2);
  ASSERT_EQ(image.pixels.size(), 12u);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 4; x++) EXPECT_EQ(image.pixels[y * 4 + x], gradient(x, y)) << x << "," << y;
}

// A 24-bit picture has no alpha. Unmasked pixels come back opaque, with alpha 0xFF over the
// colour, and the one masked pixel, (2, 0), comes back as 0.
TEST(KCursorFile, A24BitBitmapIsCutOutByItsMask) {
  auto colour = [](int x, int y) { return static_cast<uint32_t>(0x203040 + x * 0x10000 + y); };
  auto masked = [](int x, int y) { return x == 2 && y == 0; };
  HostCursorImage image;
  ASSERT_TRUE(read(cursorFile({{3, 2, 0, 0, dib(3, 2, 24, colour, masked)}}), &image));
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 3; x++)
      EXPECT_EQ(image.pixels[y * 3 + x], masked(x, y) ? 0u : 0xFF000000u | colour(x, y)) << x << "," << y;
}

TEST(KCursorFile, TheLargestPictureIsTakenAndPngPicturesDecode) {
  const Bytes small = dib(2, 2, 32, [](int, int) { return 0xFF0000FFu; }, [](int, int) { return false; });
  const Bytes large = png(5, 4, gradient);
  HostCursorImage image;
  // The larger entry comes second, so the choice goes by size and not by position. The hotspot (4,
  // 3) comes from the entry that was chosen.
  ASSERT_TRUE(read(cursorFile({{2, 2, 0, 0, small}, {5, 4, 4, 3, large}}), &image));
  EXPECT_EQ(image.width, 5);
  EXPECT_EQ(image.height, 4);
  EXPECT_EQ(image.hotX, 4);
  EXPECT_EQ(image.hotY, 3);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 5; x++) EXPECT_EQ(image.pixels[y * 5 + x], gradient(x, y)) << x << "," << y;
  // A damaged large picture leaves the small one.
  Bytes broken = large;
  // Forty bytes leave the PNG unreadable, so the 2 x 2 entry is used instead and its hotspot (1,
  // 1) comes with it.
  broken.resize(40);
  ASSERT_TRUE(read(cursorFile({{2, 2, 1, 1, small}, {5, 4, 0, 0, broken}}), &image));
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.hotX, 1);
}

TEST(KCursorFile, DamagedFilesAreRefused) {
  // The header is 6 bytes and the single directory entry is 16, so entry fields sit at 6 + n and
  // the bitmap header starts at 22. The cases below patch those fields in copies of this file.
  const Bytes good = cursorFile({{4, 3, 1, 2, dib(4, 3, 32, gradient, [](int, int) { return false; })}});
  HostCursorImage probe;
  ASSERT_TRUE(read(good, &probe));
  struct Case {
    const char* name;
    std::function<Bytes()> make;
  } cases[] = {
      {"empty", [] { return Bytes(); }},
      {"header cut", [&] { return Bytes(good.begin(), good.begin() + 5); }},
      {"directory cut", [&] { return Bytes(good.begin(), good.begin() + 20); }},
      {"rows cut", [&] { return Bytes(good.begin(), good.end() - 1); }},
      {"not a cursor", [&] {
         Bytes b = good;
         // Byte 2 holds the file type, set here to a value that is not a cursor.
         b[2] = 7;
         return b;
       }},
      {"no images", [&] {
         Bytes b = good;
         // Byte 4 is the low byte of the entry count, so the count becomes zero.
         b[4] = 0;
         return b;
       }},
      {"more entries than the file holds", [&] {
         Bytes b = good;
         // A count of 65535 needs far more directory bytes than the file has.
         b[4] = 0xFF, b[5] = 0xFF;
         return b;
       }},
      {"offset past the end", [&] {
         Bytes b = good;
         // Offset 12 of the entry is where its picture starts.
         set32(b, 6 + 12, 0xFFFFFFF0u);
         return b;
       }},
      {"length past the end", [&] {
         Bytes b = good;
         // Offset 8 of the entry is the picture's length.
         set32(b, 6 + 8, 0xFFFFFFFFu);
         return b;
       }},
      {"absurd bitmap width", [&] {
         Bytes b = good;
         // Offset 4 of the bitmap header is its width.
         set32(b, 22 + 4, 100000);
         return b;
       }},
      {"negative bitmap width", [&] {
         Bytes b = good;
         // Read as a signed width, this is -4.
         set32(b, 22 + 4, 0xFFFFFFFCu);
         return b;
       }},
      {"absurd bitmap height", [&] {
         Bytes b = good;
         // Offset 8 is the height. This value sets only the sign bit.
         set32(b, 22 + 8, 0x80000000u);
         return b;
       }},
      {"bitmap header size past the end", [&] {
         Bytes b = good;
         // Offset 0 is the bitmap header's own size.
         set32(b, 22, 0x7FFFFFFF);
         return b;
       }},
      {"colour table past 256 entries", [&] {
         Bytes b = good;
         // A bit count of 8 makes the picture palette-based, and the colours-used field at offset
         // 32 then asks for 70000 entries.
         b[22 + 14] = 8;
         set32(b, 22 + 32, 70000);
         return b;
       }},
      {"hotspot outside", [&] {
         Bytes b = good;
         // A hotspot x of 4 in a picture 4 wide is one past the last column.
         b[6 + 4] = 4;
         return b;
       }},
      {"absurd PNG size", [] {
         Bytes p = png(2, 2, gradient);
         p[16] = 0x7F;  // width 0x7F000002
         return cursorFile({{2, 2, 0, 0, p}});
       }},
  };
  for (const Case& c : cases) {
    HostCursorImage image;
    // This sentinel width shows whether a refused read wrote into the image.
    image.width = -5;
    std::string reason;
    const Bytes file = c.make();
    EXPECT_FALSE(read(file, &image, &reason)) << c.name;
    // Every refusal must also give its reason.
    EXPECT_FALSE(reason.empty()) << c.name;
    EXPECT_EQ(image.width, -5) << c.name << ": the image is left alone";
  }
}

}  // namespace
