// Fonts baked by "hotool font bake" load into a text face, measure as FreeType advances them
// and hold every glyph where FreeType placed it.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/KPixelImage.h"
#include "platform/KResourceArchive.h"
#include "platform/KTextEncoding.h"
#include "platform/KTrueText.h"

namespace {

// SetUp fails every test here when this font is absent; the tests are not skipped.
const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string hotoolPath() { return std::string(HO_BINARY_DIR) + "/hotool"; }

// Existence is tested by opening the file for reading, so a file that exists but cannot be read
// counts as missing.
bool exists(const std::string& path) {
  FILE* file = fopen(path.c_str(), "rb");
  if (file) fclose(file);
  return file != nullptr;
}

// mkdir -p lets repeated runs reuse the folder. Its exit status is ignored, so a folder that
// cannot be made only shows up later, when a bake fails.
std::string workFolder() {
  std::string folder = std::string(HO_BINARY_DIR) + "/tests/text_bake";
  std::system(("mkdir -p '" + folder + "'").c_str());
  return folder;
}

// Every path is single-quoted for the shell and the tool's output is discarded. The result is the
// raw std::system status, so callers only test it for zero or nonzero. With charsFile empty no
// --chars option is passed, and the tool bakes its default set.
int bake(int pixels, const std::string& prefix, const std::string& charsFile = "") {
  std::string command = "'" + hotoolPath() + "' font bake '" + kFont + "' " + std::to_string(pixels) + " '" + prefix +
                        "'" + (charsFile.empty() ? "" : " --chars '" + charsFile + "'") + " > /dev/null";
  return std::system(command.c_str());
}

class KTrueTextBakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // hotool is built with the tests; the font comes with fonts-dejavu-core (scripts/install-deps.sh).
    ASSERT_TRUE(exists(hotoolPath())) << hotoolPath() << " is missing";
    ASSERT_TRUE(exists(kFont)) << kFont << " is missing";
    // The archive is set up before readWholeResource is used below. UTF-8 is selected because
    // decodeChar and the measuring calls read the samples as UTF-8.
    initDirectArchive();
    setTextEncodingInUse(K_ENCODING_UTF8);
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Face(library, kFont, 0, &face), 0);
  }
  // TearDown still runs when an ASSERT in SetUp fails, so the handles start out null and are
  // released only if they were created.
  void TearDown() override {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

TEST_F(KTrueTextBakeTest, GlyphsSitWhereFreeTypePlacedThem) {
  const std::string prefix = workFolder() + "/dv24";
  ASSERT_EQ(bake(24, prefix), 0);
  KTrueText text;
  int pages = 0, glyphs = 0;
  ASSERT_TRUE(text.readGlyphTable((prefix + ".ktext").c_str(), &pages, &glyphs));
  ASSERT_EQ(pages, 1);
  EXPECT_EQ(glyphs, 95 + 96);

  char* data = nullptr;
  uint32_t size = 0;
  ASSERT_TRUE(readWholeResource((prefix + "_0.png").c_str(), &data, &size));
  KPixelImage page;
  ASSERT_TRUE(page.decode(3, reinterpret_cast<unsigned char*>(data), size));
  delete[] data;
  ASSERT_LE(page.width, 1024);
  // The glyphs are clamped against the real page size, so the rectangles compared below index only
  // inside page.pixels.
  text.clampGlyphsToPage(0, float(page.width), float(page.height));

  ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 24), 0);
  // FreeType metrics are 26.6 fixed point. Adding 32 and shifting by 6 rounds to the nearest
  // pixel: 1440 (22.5 px) becomes (1440 + 32) >> 6 = 23.
  const int ascender = int((face->size->metrics.ascender + 32) >> 6);
  EXPECT_EQ(text.lineHeight(), int((face->size->metrics.height + 32) >> 6));
  for (uint32_t code : {uint32_t('A'), uint32_t('g'), uint32_t('j'), uint32_t('@'), uint32_t(0xE9), uint32_t(0xFF)}) {
    SCOPED_TRACE(code);
    ASSERT_EQ(FT_Load_Char(face, code, FT_LOAD_RENDER), 0);
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    int index = text.glyphIndex(code);
    ASSERT_GE(index, 0);
    const KGlyph& g = text.glyphs()[index];
    ASSERT_EQ(g.code, int32_t(code));
    EXPECT_EQ(g.advance, float((face->glyph->advance.x + 32) >> 6));
    EXPECT_EQ(g.offsetX, float(face->glyph->bitmap_left));
    // offsetY counts down from the top of the line, so it is the rounded ascender minus FreeType's
    // bitmap_top.
    EXPECT_EQ(g.offsetY, float(ascender - face->glyph->bitmap_top));
    // x2 and y2 are inclusive, hence the + 1 when the rectangle is compared with the bitmap size.
    ASSERT_EQ(int(g.x2 + 1 - g.x1), int(bitmap.width));
    ASSERT_EQ(int(g.y2 + 1 - g.y1), int(bitmap.rows));
    int mismatches = 0;
    for (unsigned row = 0; row < bitmap.rows; row++)
      for (unsigned col = 0; col < bitmap.width; col++) {
        // Each page pixel must hold FreeType's coverage as alpha in its top byte, over white RGB.
        uint32_t pixel = page.pixels[size_t(g.y1 + row) * page.width + size_t(g.x1 + col)];
        if (pixel >> 24 != bitmap.buffer[long(row) * bitmap.pitch + col] || (pixel & 0xFFFFFF) != 0xFFFFFF)
          mismatches++;
      }
    EXPECT_EQ(mismatches, 0);
  }

  // The measured width of a text is the sum of its glyph advances.
  const char* sample = "Hello, W\xC3\xB6rld!";
  long sum = 0;
  int position = 0;
  // decodeChar returns 0 at the terminator, which ends the loop, and moves position past the bytes
  // of each character.
  while (uint32_t c = decodeChar(K_ENCODING_UTF8, sample, &position, true)) {
    ASSERT_EQ(FT_Load_Char(face, c, FT_LOAD_DEFAULT), 0);
    sum += (face->glyph->advance.x + 32) >> 6;
  }
  EXPECT_GT(sum, 100);
  // The second argument adds that much per character. The sample has 13 characters, so an extra of
  // 1 adds 13 to the width.
  EXPECT_EQ(text.measureText(sample, 0, 1, -1), float(sum));
  EXPECT_EQ(text.measureText(sample, 1, 1, -1), float(sum + 13));
}

TEST_F(KTrueTextBakeTest, DrawnTextMatchesFreeType) {
  const std::string folder = workFolder();
  ASSERT_EQ(bake(24, folder + "/draw24"), 0);
  const char* sample = "Wave, j\xC3\xB6g! AV";
  const int width = 240, height = 48, x = 7, y = 9;
  const std::string shot = folder + "/draw24_shot.png";
  std::remove(shot.c_str());
  // SDL_VIDEODRIVER=offscreen lets the tool open its window without a display. The screenshot was
  // removed above, so a stale file from an earlier run cannot make the test pass.
  std::string command = "SDL_VIDEODRIVER=offscreen '" + hotoolPath() + "' text draw '" + folder + "/draw24.ktext' '" +
                        sample + "' --size " + std::to_string(width) + "x" + std::to_string(height) + " --at " +
                        std::to_string(x) + " " + std::to_string(y) + " --shot '" + shot + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  char* data = nullptr;
  uint32_t size = 0;
  ASSERT_TRUE(readWholeResource(shot.c_str(), &data, &size));
  KPixelImage image;
  ASSERT_TRUE(image.decode(3, reinterpret_cast<unsigned char*>(data), size));
  delete[] data;
  ASSERT_EQ(image.width, width);
  ASSERT_EQ(image.height, height);

  // White glyphs blended over black, each where FreeType puts it on the pen.
  ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 24), 0);
  const int ascender = int((face->size->metrics.ascender + 32) >> 6);
  // Coverage per pixel from 0 to 1. It builds up with the over operator, so glyphs that overlap,
  // such as the A V pair, combine the way blending does.
  std::vector<float> expected(size_t(width) * height, 0);
  int pen = x;
  int position = 0;
  while (uint32_t c = decodeChar(K_ENCODING_UTF8, sample, &position, true)) {
    ASSERT_EQ(FT_Load_Char(face, c, FT_LOAD_RENDER), 0);
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    for (unsigned row = 0; row < bitmap.rows; row++)
      for (unsigned col = 0; col < bitmap.width; col++) {
        int px = pen + face->glyph->bitmap_left + int(col);
        int py = y + ascender - face->glyph->bitmap_top + int(row);
        if (px < 0 || py < 0 || px >= width || py >= height) continue;
        float a = bitmap.buffer[long(row) * bitmap.pitch + col] / 255.0f;
        float& v = expected[size_t(py) * width + px];
        // This is white drawn over what is already there: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 =
        // 0.75.
        v = a + v * (1 - a);
      }
    // The pen moves by the rounded advance and nothing else, so the drawn text must not apply any
    // kerning either.
    pen += int((face->glyph->advance.x + 32) >> 6);
  }
  int lit = 0, off = 0;
  for (size_t i = 0; i < expected.size(); i++) {
    // The expected value is rounded to 0..255 and compared with the red channel. A tolerance of 12
    // levels absorbs rounding in the blend.
    int want = int(expected[i] * 255 + 0.5f);
    int got = int((image.pixels[i] >> 16) & 0xFF);
    if (want > 128) lit++;
    if (std::abs(want - got) > 12) off++;
  }
  // Without this, a blank screenshot would match wherever the expected image is dark.
  EXPECT_GT(lit, 200);
  EXPECT_EQ(off, 0) << "pixels that differ from FreeType's rendering";
}

TEST_F(KTrueTextBakeTest, LargeFontsSpreadOverPagesAndCharsComeFromAFile) {
  const std::string folder = workFolder();
  const std::string charsPath = folder + "/chars.txt";
  FILE* chars = fopen(charsPath.c_str(), "wb");
  ASSERT_NE(chars, nullptr);
  fputs("ZYX\xE2\x82\xAC \xCE\xA9\nXYZ\xEF\xBB\xBF", chars);  // duplicates, a line feed and U+FEFF are dropped
  fclose(chars);
  ASSERT_EQ(bake(60, folder + "/few", charsPath), 0);
  KTrueText few;
  int pages = 0, glyphs = 0;
  ASSERT_TRUE(few.readGlyphTable((folder + "/few.ktext").c_str(), &pages, &glyphs));
  // The six glyphs left after dropping duplicates, the line feed and U+FEFF.
  EXPECT_EQ(glyphs, 6);
  EXPECT_EQ(few.glyphs()[0].code, ' ') << "ascending, so the space is the missing glyph";
  EXPECT_EQ(few.glyphs()[5].code, 0x20AC);
  // '?' is not in the file, so it measures as the first glyph, the space.
  EXPECT_EQ(few.measureText("?", 0, 1, -1), few.glyphs()[0].advance);

  ASSERT_EQ(bake(200, folder + "/big"), 0);
  KTrueText big;
  ASSERT_TRUE(big.readGlyphTable((folder + "/big.ktext").c_str(), &pages, &glyphs));
  // At 200 pixels the default set needs several pages. The upper bound of 16 is the largest page
  // count the reader accepts.
  EXPECT_GE(pages, 3);
  EXPECT_LE(pages, 16);
  for (int i = 0; i < pages; i++) EXPECT_TRUE(exists(folder + "/big_" + std::to_string(i) + ".png")) << i;
  for (int i = 0; i < glyphs; i++) {
    const KGlyph& g = big.glyphs()[i];
    // Every glyph must name an existing page and stay within 1024 pixels, the page size asserted
    // in the first test.
    EXPECT_TRUE(g.page >= 0 && g.page < pages && g.x1 >= 0 && g.y1 >= 0 && g.x2 < 1024 && g.y2 < 1024) << g.code;
  }

  // Both bakes must make the tool exit nonzero.
  EXPECT_NE(bake(0, folder + "/none"), 0);
  EXPECT_NE(bake(1000, folder + "/huge"), 0) << "glyphs larger than a page";
}

}  // namespace
