/*
 * Tests KTrueText: reading ktext glyph tables, looking up codes, measuring, hit testing and
 * drawing, all without real images. Glyph tables come from texttest helpers that write ktext lines
 * in the order code, x1, y1, x2, y2, advance, font height, page, offsetX, offsetY. SetUp installs
 * a RecordingBatch as the shared batch, so the sprites, flushes and quad corners a draw produces
 * can be checked, and TearDown removes it. PagedFace lets a test attach fake pages by index, so
 * glyphs that lack a page can be tried as well.
 */
#include "platform/KTrueText.h"

#include <gtest/gtest.h>

#include <cstring>

#include "TextTestFonts.h"

namespace {

using texttest::GlyphLine;
using texttest::ktextText;

// Starts both counts at -1 and copies them out even on failure, so a caller can tell whether the
// parser wrote them.
bool parse(KTrueText& face, const std::string& text, int* pages = nullptr, int* glyphs = nullptr) {
  int p = -1, g = -1;
  bool ok = face.parseGlyphTable(text.data(), text.size(), &p, &g);
  if (pages) *pages = p;
  if (glyphs) *glyphs = g;
  return ok;
}

class KTrueTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setTextEncodingInUse(K_ENCODING_UTF8);
    // TearDown sets this back to null, so no later draw reaches the batch once this fixture is
    // destroyed.
    KTrueText::setSharedBatch(&batch);
  }
  void TearDown() override { KTrueText::setSharedBatch(nullptr); }
  texttest::RecordingBatch batch;
};

TEST_F(KTrueTextTest, ReadsTheGlyphLines) {
  KTrueText face;
  // CR LF line ends, blank lines between glyph lines, values that wrap as 16-bit numbers.
  std::string text =
      "%ktext 2 2 3 made by hand\r\n\r\n"
      "65 1 2 11 22 12 30 0 -1 4\r\n\r\n\r\n"
      "66 70000 -3 40 50 -70000 31 1 100000 -100000\n"
      "67 9 9 9 9 9 32 0 0 0";
  int pages = 0, glyphs = 0;
  ASSERT_TRUE(parse(face, text, &pages, &glyphs));
  EXPECT_EQ(pages, 2);
  EXPECT_EQ(glyphs, 3);
  ASSERT_EQ(face.glyphCount(), 3);
  const KGlyph* g = face.glyphs();
  EXPECT_EQ(g[0].code, 65);
  EXPECT_EQ(g[0].x1, 1);
  EXPECT_EQ(g[0].y2, 22);
  EXPECT_EQ(g[0].advance, 12);
  EXPECT_EQ(g[0].offsetX, -1);
  EXPECT_EQ(g[0].offsetY, 4);
  // Rectangles and advances are stored as 16-bit numbers: 70000 wraps to 4464 and -70000 to -4464.
  // The offsets keep their full value.
  EXPECT_EQ(g[1].x1, float(int16_t(70000)));
  EXPECT_EQ(g[1].advance, float(int16_t(-70000)));
  EXPECT_EQ(g[1].page, 1);
  EXPECT_EQ(g[1].offsetX, 100000);
  EXPECT_EQ(g[1].offsetY, -100000);
  EXPECT_EQ(g[2].code, 67);
  EXPECT_EQ(g[3].code, 0) << "the closing record";
  EXPECT_EQ(face.lineHeight(), 32) << "the font height of the last glyph line";
}

TEST_F(KTrueTextTest, RefusesBadHeaders) {
  const std::string lines = "65 0 0 9 9 10 20 0 0 0\n";
  struct Case {
    std::string text;
    const char* why;
  } cases[] = {
      {"%ktext 1 1 1\n" + lines, "version 1"},
      {"%ktext 3 1 1\n" + lines, "version 3"},
      {"%KTEXT 2 1 1\n" + lines, "magic"},
      {"%ktext2 1 1\n" + lines, "magic without its space"},
      {"%ktext ", "nothing after the magic"},
      {"%ktext x\n" + lines, "no numbers"},
      {"%ktext 2 17 1\n" + lines, "more than 16 pages"},
      {"%ktext 2 -1 1\n" + lines, "negative pages"},
      {"%ktext 2 1 -5\n" + lines, "negative glyph count"},
      {"%ktext 2 1 4000000000\n" + lines, "a glyph count the file cannot hold"},
      {"%ktext 2 1 100\n" + lines, "a glyph count the file cannot hold"},
  };
  // Each malformed header must leave the face without glyphs, so a lookup returns -1 rather than a
  // fallback index.
  for (const Case& c : cases) {
    KTrueText face;
    EXPECT_FALSE(parse(face, c.text)) << c.why;
    EXPECT_EQ(face.glyphIndex('A'), -1) << c.why;
  }
  KTrueText face;
  // 16 pages is accepted; 17 is refused above.
  EXPECT_TRUE(parse(face, "%ktext 2 16 1\n" + lines));
}

TEST_F(KTrueTextTest, MissingGlyphLinesStayZero) {
  KTrueText face;
  // Three glyphs claimed, one present: the reader stops at the end of the buffer.
  std::string text = "%ktext 2 1 3\n65 0 0 9 9 10 20 0 0 0\n66 1 1";
  // Glyphs that are declared but have no line still get zeroed records, and a cut-off line keeps
  // the fields read so far.
  ASSERT_TRUE(parse(face, text));
  ASSERT_EQ(face.glyphCount(), 3);
  EXPECT_EQ(face.glyphs()[1].code, 66);
  EXPECT_EQ(face.glyphs()[1].x2, 0);
  EXPECT_EQ(face.glyphs()[2].code, 0);
  EXPECT_EQ(face.glyphs()[2].advance, 0);
  EXPECT_EQ(face.problem, "it promises 3 glyphs and holds 2");  // the damage is told
  // The reader never looks past the given size, even without a terminator.
  std::string cut = "%ktext 2 1 1\n65 1 2 3 4 59 6 0 7 7";
  KTrueText cutFace;
  // The size ends just after the 5 of 59, so the advance reads as 5 and every field after it stays
  // 0.
  ASSERT_TRUE(cutFace.parseGlyphTable(cut.data(), cut.find("59") + 1, nullptr, nullptr));
  EXPECT_EQ(cutFace.glyphs()[0].x1, 1);
  EXPECT_EQ(cutFace.glyphs()[0].advance, 5);
  EXPECT_EQ(cutFace.glyphs()[0].offsetX, 0);
}

TEST_F(KTrueTextTest, GlyphsOutsideTheirPageAreClamped) {
  texttest::PagedFace face;
  std::vector<GlyphLine> lines = {
      {65, 10, 10, 19, 19, 10, 20, 0, 0, 0},     // inside
      {66, -5, -7, 300, 400, 10, 20, 0, 0, 0},   // reaches outside
      {67, 500, 500, 600, 600, 10, 20, 0, 0, 0},  // wholly outside
      {68, 0, 0, 9, 9, 10, 20, 5, 0, 0},          // a page the font does not have
      {69, 0, 0, 9, 9, 10, 20, -1, 0, 0},
  };
  ASSERT_TRUE(texttest::loadFace(face, lines, 2));
  // Page 0 is 64 x 32. Rectangles are cut to columns 0..63 and rows 0..31, a glyph wholly outside
  // becomes empty, and glyphs whose page lies outside the two pages given to loadFace end up with
  // page -1.
  face.clampGlyphsToPage(0, 64, 32);
  const KGlyph* g = face.glyphs();
  EXPECT_EQ(g[0].x1, 10);
  EXPECT_EQ(g[0].x2, 19);
  EXPECT_EQ(g[1].x1, 0);
  EXPECT_EQ(g[1].y1, 0);
  EXPECT_EQ(g[1].x2, 63);
  EXPECT_EQ(g[1].y2, 31);
  EXPECT_EQ(g[2].x2 + 1 - g[2].x1, 0) << "nothing of it is drawn";
  EXPECT_EQ(g[2].y2 + 1 - g[2].y1, 0);
  EXPECT_LE(g[2].x1, 64);
  EXPECT_EQ(g[3].page, -1);
  EXPECT_EQ(g[4].page, -1);

  // Glyphs without a page are not drawn but still advance.
  face.addPage(0, 64, 32);
  // 'D' has page -1, so it is not drawn but still advances 10: A draws at 10 and B at 20. B's
  // source edges 64 and 32 are its clamped inclusive edges plus one.
  face.drawTextLeft("DAB", 0, 0, 0, -1);
  ASSERT_EQ(batch.sprites.size(), 2u);
  EXPECT_EQ(batch.sprites[0].x, 10);
  EXPECT_EQ(batch.sprites[1].x, 20);
  EXPECT_EQ(batch.sprites[1].sx2, 64);
  EXPECT_EQ(batch.sprites[1].sy2, 32);
}

TEST_F(KTrueTextTest, LookupFallsBackToTheFirstGlyph) {
  KTrueText face;
  EXPECT_EQ(face.glyphIndex('a'), -1) << "an empty face has no glyphs";
  EXPECT_EQ(face.measureText("abc", 0, 1, -1), 0);
  std::vector<GlyphLine> lines = {
      {'?', 0, 0, 9, 9, 5, 20, 0, 0, 0},
      {'a', 0, 0, 9, 9, 7, 20, 0, 0, 0},
      {0xE9, 0, 0, 9, 9, 8, 20, 0, 0, 0},
      {0x4E00, 0, 0, 9, 9, 20, 20, 0, 0, 0},
      {0x4E01, 0, 0, 9, 9, 21, 20, 0, 0, 0},
      {0x1F600, 0, 0, 9, 9, 22, 20, 0, 0, 0},
  };
  ASSERT_TRUE(texttest::loadFace(face, lines));
  EXPECT_EQ(face.glyphIndex('a'), 1);
  EXPECT_EQ(face.glyphIndex(0x4E01), 4);
  EXPECT_EQ(face.glyphIndex(0x1F600), 5);
  // A code with no glyph falls back to index 0, the first glyph of the file, which here is '?'.
  EXPECT_EQ(face.glyphIndex('b'), 0);
  EXPECT_EQ(face.glyphIndex(0x4E02), 0);
  // U+FEFF returns -1 instead of the fallback. hasGlyph is false for it for the same reason.
  EXPECT_EQ(face.glyphIndex(0xFEFF), -1);
  EXPECT_TRUE(face.hasGlyphKey(0x4E00));
  EXPECT_FALSE(face.hasGlyphKey('b'));
  EXPECT_TRUE(face.hasGlyph(0xE9));
  EXPECT_FALSE(face.hasGlyph('b'));
  EXPECT_FALSE(face.hasGlyph(0xFEFF));
  // charAdvance adds the extra to the glyph's advance: 7 + 0.5. Code 0 and U+FEFF advance nothing.
  EXPECT_EQ(face.charAdvance('a', 0.5f), 7.5f);
  EXPECT_EQ(face.charAdvance(0, 0.5f), 0);
  EXPECT_EQ(face.charAdvance(0xFEFF, 0.5f), 0);

  // U+FEFF is neither counted nor advanced over; a missing character uses the first glyph.
  EXPECT_EQ(face.measureText("a\xEF\xBB\xBF\xC3\xA9" "b", 0, 1, -1), 7 + 8 + 5);
  // Each character adds its advance plus the extra of 1, and the sum is scaled by 2: ((7 + 1) +
  // (20 + 1)) * 2.
  EXPECT_EQ(face.measureText("a\xE4\xB8\x80", 1, 2, -1), (8 + 21) * 2);
  const uint32_t wide[] = {'a', 0x1F600, 0};
  // With K_ENCODING_UTF32 the text is read as 32-bit units up to a 0 unit, and -1 elsewhere means
  // the encoding in use.
  EXPECT_EQ(face.measureText(wide, 0, 1, K_ENCODING_UTF32), 7 + 22);
  // measureChars stops after the given number of characters: two 'a' with an extra of 1 give 2 *
  // (7 + 1) = 16.
  EXPECT_EQ(face.measureChars("aaaa", 2, 1, 1), 16);
  EXPECT_EQ(face.measureChars("a\xEF\xBB\xBF" "aa", 2, 0, 1), 7) << "U+FEFF counts but adds nothing";
  // Under ANSI each byte is one character, so byte 0xE9 finds the glyph with code 0xE9.
  setTextEncodingInUse(K_ENCODING_ANSI);
  EXPECT_EQ(face.measureText("a\xE9", 0, 1, -1), 7 + 8);
}

TEST_F(KTrueTextTest, UnsortedBlocksShareTheirFirstTable) {
  KTrueText face;
  std::vector<GlyphLine> lines = {
      {'a', 0, 0, 9, 9, 7, 20, 0, 0, 0},
      {0x4E00, 0, 0, 9, 9, 20, 20, 0, 0, 0},
      {'b', 0, 0, 9, 9, 8, 20, 0, 0, 0},
  };
  ASSERT_TRUE(texttest::loadFace(face, lines));
  EXPECT_EQ(face.glyphIndex(0x4E00), 1);
  // Lookup tables are made per block of codes. 'b' comes after a code from another block, yet it
  // reuses the table already made for its block, so only two tables exist.
  EXPECT_EQ(face.glyphIndex('b'), 2) << "block 0 seen again fills its first table";
  EXPECT_EQ(face.glyphTableCount(), 2);
}

// Glyph codes that alternate between two blocks make two tables, not one per line (a file of 1 MB took
// 2.4 GB); codes above U+10FFFF, negative ones included, get no entry.
TEST_F(KTrueTextTest, AlternatingBlocksAndCodesBeyondUnicode) {
  KTrueText face;
  std::vector<GlyphLine> lines = {{'?', 0, 0, 9, 9, 5, 20, 0, 0, 0}};
  // Even i give codes below 0x800 and odd i give 0x800 + i, so each line switches block. The glyph
  // index is i + 1 because '?' comes first: i = 1999 gives 2000.
  for (int i = 0; i < 2000; i++) lines.push_back({i % 2 ? 0x800 + i : i, 0, 0, 9, 9, 7, 20, 0, 0, 0});
  lines.push_back({0x110000, 0, 0, 9, 9, 9, 20, 0, 0, 0});
  lines.push_back({-5, 0, 0, 9, 9, 9, 20, 0, 0, 0});
  ASSERT_TRUE(texttest::loadFace(face, lines));
  EXPECT_EQ(face.glyphTableCount(), 2);
  EXPECT_EQ(face.glyphIndex(0x800 + 1999), 2000);
  EXPECT_EQ(face.glyphIndex(1998), 1999);
  EXPECT_EQ(face.glyphIndex(0x110000), 0);  // the missing glyph
  EXPECT_EQ(face.glyphIndex(0), 1);       // not overwritten by 0x110000, whose low bits are 0
  EXPECT_EQ(face.glyphIndex(0xFFFFFFFB), 0);
  EXPECT_EQ(face.glyphIndex(0x7FB), 0);   // not written by -5, whose low bits are 0x7FB
}

TEST_F(KTrueTextTest, DrawsLeftAndRightWithTheirRounding) {
  texttest::PagedFace face;
  std::vector<GlyphLine> lines = {
      {'a', 0, 0, 9, 19, 7, 20, 0, 0, 0},
      {'b', 10, 0, 19, 19, 7, 20, 0, 2, 3},
  };
  // Advances of 7 with an extra of 0.5 step the pen by 7.5.
  ASSERT_TRUE(texttest::loadFace(face, lines));
  face.addPage(0);
  // The pen starts at 10. After 'a' it stands at 10 + 7 + 0.5 = 17.5, and 'b' adds its offsets of
  // 2 and 3.
  face.drawTextLeft("ab", 10, 5, 0.5f, -1);
  ASSERT_EQ(batch.sprites.size(), 2u);
  EXPECT_EQ(batch.sprites[0].x, 10);
  EXPECT_EQ(batch.sprites[0].y, 5);
  EXPECT_EQ(batch.sprites[1].x, 18 + 2) << "17.5 rounds up to 18, then the offset";
  EXPECT_EQ(batch.sprites[1].y, 5 + 3);
  // The sprite source is the glyph rectangle with exclusive right and bottom edges: x 10..19 gives
  // sx1 10 and sx2 20.
  EXPECT_EQ(batch.sprites[1].sx1, 10);
  EXPECT_EQ(batch.sprites[1].sx2, 20);
  EXPECT_EQ(batch.sprites[1].sy2, 20);
  // Both glyphs sit on one page, so they go out in a single flush.
  EXPECT_EQ(batch.flushes, 1);

  batch.sprites.clear();
  // The text is laid out backwards from 20: 'b' at 20 - 7.5 = 12.5, then 'a' at 12.5 - 7.5 = 5.
  face.drawTextRight("ab", 20, 0, 0.5f);
  ASSERT_EQ(batch.sprites.size(), 2u);
  EXPECT_EQ(batch.sprites[0].x, 12 + 2) << "the last glyph first, at 12.5 rounded down";
  EXPECT_EQ(batch.sprites[1].x, 5) << "then 5";

  batch.sprites.clear();
  // The float variant takes a scale of 2 and keeps fractional positions: 'b' lands at 10 + (7 +
  // 0.5) * 2 = 25, plus its offset of 2.
  face.drawTextLeftF("ab", 10, 0, 0.5f, 2, -1);
  ASSERT_EQ(batch.sprites.size(), 2u);
  EXPECT_EQ(batch.sprites[1].x, 10 + 15 + 2) << "unrounded, the pen moves by the scaled advance";

  batch.sprites.clear();
  face.drawTextCentred("ab", 0, 100, 0, 0);
  ASSERT_EQ(batch.sprites.size(), 2u);
  EXPECT_EQ(batch.sprites[0].x, 43);  // (100 - 14) / 2
}

TEST_F(KTrueTextTest, SwitchesPagesAndColours) {
  texttest::PagedFace face;
  std::vector<GlyphLine> lines = {
      {'a', 0, 0, 9, 19, 10, 20, 0, 0, 0},
      {'b', 0, 0, 9, 19, 10, 20, 1, 0, 0},
  };
  ASSERT_TRUE(texttest::loadFace(face, lines, 2));
  texttest::FakePage* page0 = face.addPage(0);
  texttest::FakePage* page1 = face.addPage(1);
  // Colour and blending are passed to the attached pages, as the checks on page1's colour and
  // page0's blend mode show.
  face.setTextColour(0.5f, 0.25f, 1, 0.75f);
  face.setPageBlending(3);
  EXPECT_EQ(page1->colour[1], 0.25f);
  EXPECT_EQ(page0->blendMode, 3);
  face.setTextOpacity(0.5f);
  // The pages run 0, 0, 1, 0, 0, with the space drawn as the missing glyph. Each change of page
  // flushes, and so does the end, which gives three flushes.
  face.drawTextLeft("aab a", 0, 0, 0, -1);
  ASSERT_EQ(batch.sprites.size(), 5u);
  EXPECT_EQ(batch.sprites[0].graphic, page0);
  EXPECT_EQ(batch.sprites[1].graphic, page0);
  EXPECT_EQ(batch.sprites[2].graphic, page1);
  EXPECT_EQ(batch.sprites[3].graphic, page0);
  EXPECT_EQ(batch.sprites[3].x, 30) << "the space draws the missing glyph (the first of the file)";
  EXPECT_EQ(batch.sprites[4].x, 40);
  EXPECT_EQ(batch.sprites[4].opacity, 0.5f);
  EXPECT_EQ(batch.flushes, 3);
}

TEST_F(KTrueTextTest, SpaceExtraMovesThePenAfterSpaces) {
  texttest::PagedFace face;
  ASSERT_TRUE(texttest::loadFace(face, texttest::evenGlyphs("ab")));
  face.addPage(0);
  // The space extra moves the pen only after a space, so the sprites before the space keep their
  // places.
  face.setSpaceExtra(5);
  face.drawTextLeft("a b", 0, 0, 0, -1);
  ASSERT_EQ(batch.sprites.size(), 3u);
  EXPECT_EQ(batch.sprites[2].x, 25 + 1);
  EXPECT_EQ(face.measureText("a b", 0, 1, -1), 30) << "measuring leaves the space extra out";
}

TEST_F(KTrueTextTest, LocatesCharacters) {
  KTrueText face;
  ASSERT_TRUE(texttest::loadFace(face, texttest::evenGlyphs("abc", 10)));
  int left = -1, right = -1;
  // Index 3, one past the last character, is accepted and gives the span of a space there. Index 4
  // fails and sets both edges to the start position 5.
  EXPECT_TRUE(face.locateChar("abc", 5, 0, 3, 0.5f, 1, &left, &right, -1));
  EXPECT_EQ(left, 19);  // 8 + 10.5 rounded up
  EXPECT_EQ(right, 29);
  EXPECT_TRUE(face.locateChar("abc", 5, 0, 3, 0, 3, &left, &right, -1)) << "the end of the text";
  EXPECT_EQ(left, 38);
  EXPECT_EQ(right, 48) << "the space's advance";
  EXPECT_FALSE(face.locateChar("abc", 5, 0, 3, 0, 4, &left, &right, -1));
  EXPECT_EQ(left, 5);
  EXPECT_EQ(right, 5);
  float fl = 0, fr = 0;
  EXPECT_TRUE(face.locateCharF("abc", 5, 0, 3, 0.5f, 1, &fl, &fr, -1));
  EXPECT_EQ(fl, 18.5f);
  EXPECT_EQ(fr, 28.5f);

  // Without a space the missing glyph (the first of the file) gives the width at the end.
  KTrueText noSpace;
  std::vector<GlyphLine> lines = {{'x', 0, 0, 9, 9, 4, 20, 0, 0, 0}, {'a', 0, 0, 9, 9, 10, 20, 0, 0, 0}};
  ASSERT_TRUE(texttest::loadFace(noSpace, lines));
  EXPECT_TRUE(noSpace.locateChar("aa", 0, 0, 0, 0, 2, &left, &right, -1));
  EXPECT_EQ(left, 20);
  EXPECT_EQ(right, 24);
}

TEST_F(KTrueTextTest, FindsTheCharacterAtX) {
  KTrueText face;
  ASSERT_TRUE(texttest::loadFace(face, texttest::evenGlyphs("abc", 10)));
  struct Case {
    int target;
    bool clamp;
    int index;
  } cases[] = {
      {0, true, 0},    {0, false, -1},  {10, false, 0}, {19, false, 0}, {20, false, 1},
      {39, false, 2},  {40, false, 3},  {49, false, 3}, {50, false, -1}, {50, true, 3},
      {500, true, 3},
  };
  // Hit spans are 10 wide from x 10: a covers 10..19, b 20..29, c 30..39, and the end position
  // 40..49. Outside these the result is -1, or with clamp the nearest end, 0 or 3.
  for (const Case& c : cases)
    EXPECT_EQ(face.charIndexAtX("abc", 4, 0, 6, 0, c.target, c.clamp, -1), c.index)
        << c.target << (c.clamp ? " clamped" : "");
  // A positive extra and space extra widen the hit spans; the pen moves as usual.
  face.setSpaceExtra(4);
  EXPECT_EQ(face.charIndexAtXF("a b", 0, 0, 0, 2, 25.5f, false, -1), 1);
  EXPECT_EQ(face.charIndexAtXF("a b", 0, 0, 0, 2, 28.5f, false, -1), 2);
  face.setSpaceExtra(0);
}

TEST_F(KTrueTextTest, DrawsWithTheCursorCallback) {
  texttest::PagedFace face;
  ASSERT_TRUE(texttest::loadFace(face, texttest::evenGlyphs("abc", 10)));
  face.addPage(0);
  struct Call {
    int phase;
    float x1, y1, x2, y2;
  };
  std::vector<Call> calls;
  auto callback = [](KTextFace*, void* value, int phase, float x1, float y1, float x2, float y2) {
    static_cast<std::vector<Call>*>(value)->push_back({phase, x1, y1, x2, y2});
  };
  // Clip 15..36: 'a' (at 11) is cut on the left, 'c' (at 31) on the right.
  face.drawTextWithCallback("abc", 15, 100, 36, 200, -5, 0, 0, 3, callback, &calls, -1);
  ASSERT_EQ(batch.sprites.size(), 3u);
  EXPECT_EQ(batch.sprites[0].x, 15);
  // 'a' starts at 11, so 4 of its columns fall left of the clip at 15. The sprite starts at the
  // clip, and its source starts 4 columns into the glyph.
  EXPECT_EQ(batch.sprites[0].sx1, 12 + 4) << "the source moves right by the cut";
  EXPECT_EQ(batch.sprites[2].x, 31);
  EXPECT_EQ(batch.sprites[2].sx2 - batch.sprites[2].sx1, 5) << "cut at the right clip";
  ASSERT_EQ(calls.size(), 0u) << "the cursor after the text lies past the right clip";

  calls.clear();
  batch.sprites.clear();
  face.drawTextWithCallback("abc", 0, 100, 200, 110, 0, 0, 0, 3, callback, &calls, -1);
  // The cursor at index 3 triggers three calls, in the phase order 0, 1, 2. The first call's box
  // is the end span 30..40, cut at the bottom of the clip.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].phase, 0);
  EXPECT_EQ(calls[1].phase, 1);
  EXPECT_EQ(calls[2].phase, 2);
  EXPECT_EQ(calls[0].x1, 30);
  EXPECT_EQ(calls[0].x2, 40);
  EXPECT_EQ(calls[0].y1, 100);
  EXPECT_EQ(calls[0].y2, 110) << "cut at the bottom clip";
  ASSERT_EQ(batch.sprites.size(), 3u);
  EXPECT_EQ(batch.sprites[0].sy2 - batch.sprites[0].sy1, 8) << "2 below the top, cut at 110";
}

TEST_F(KTrueTextTest, DrawsIntoAQuad) {
  texttest::PagedFace face;
  std::vector<GlyphLine> lines = {{'a', 0, 0, 9, 19, 10, 20, 0, 0, 0}};
  ASSERT_TRUE(texttest::loadFace(face, lines));
  face.addPage(0);
  // An axis-aligned 100 x 40 rectangle: the text runs along the middle line.
  face.drawTextInQuad("aa", 0, 0, 100, 0, 100, 40, 0, 40, 0, -1, false, false, false);
  ASSERT_EQ(batch.corners.size(), 2u);
  const std::vector<float>& q = batch.corners[1];
  EXPECT_FLOAT_EQ(q[8], 10);   // top-left x
  EXPECT_FLOAT_EQ(q[9], 10);   // middle 20 less half the font height
  EXPECT_FLOAT_EQ(q[10], 20);  // top-right x
  EXPECT_FLOAT_EQ(q[13], 30);  // bottom-right y
  // Wrapping at a line feed starts the next line one font height lower at the left edge.
  batch.corners.clear();
  // The last flag turns on wrapping at line feeds.
  face.drawTextInQuad("a\na", 0, 0, 100, 0, 100, 40, 0, 40, 0, -1, false, false, true);
  ASSERT_EQ(batch.corners.size(), 3u);
  EXPECT_FLOAT_EQ(batch.corners[2][8], 0);
  EXPECT_FLOAT_EQ(batch.corners[2][9], 20);
}

TEST(KTrueTextNames, NextPageImageName) {
  struct Case {
    const char* name;
    const char* next;
  } cases[] = {
      {"data/texts/font_1_0.png", "data/texts/font_1_1.png"},
      {"font_9.png", "font_10.png"},
      {"font_099.jpg", "font_100.jpg"},
      {"font_007.png", "font_8.png"},
      {"page.png", "page2.png"},
      {"font_1_0", "font_1_1"},
      {"a.b.c9.png", "a.b.c10.png"},
  };
  // The last run of digits before the extension is read as a number, incremented and written back
  // without padding, so 007 becomes 8 and 099 becomes 100. A name without digits gets 2 before its
  // extension.
  for (const Case& c : cases) {
    char name[260];
    snprintf(name, sizeof name, "%s", c.name);
    EXPECT_TRUE(nextPageImageName(name));
    EXPECT_STREQ(name, c.next);
  }
  char longName[260];
  memset(longName, 'x', 259);
  longName[259] = 0;
  memcpy(longName + 250, "9.png", 5);
  // On failure the name must stay untouched: same length and same digits.
  EXPECT_FALSE(nextPageImageName(longName)) << "260 characters do not fit";
  EXPECT_EQ(strlen(longName), 259u);
  EXPECT_EQ(memcmp(longName + 250, "9.png", 5), 0);
}

}  // namespace
