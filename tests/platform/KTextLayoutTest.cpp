/*
 * Checks block layout on a RecordingFace, whose drawn list gets one entry per line with its text,
 * position, cursor and spacing, alongside the measuring, hit-testing and cursor-locating calls.
 * The expected values treat every glyph, blank included, as 10 units wide and every line as 20
 * units high unless a line step is given. The fixture selects UTF-8 and character set 0 before
 * each test and sets character set 0 again after it, because the character set decides where lines
 * may break.
 */
#include "platform/KTextLayout.h"

#include <gtest/gtest.h>

#include "TextTestFonts.h"

namespace {

using texttest::RecordingFace;

class KTextLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setTextEncodingInUse(K_ENCODING_UTF8);
    setTextCharacterSet(0);
    // The face gets glyphs for the lowercase letters and é only, which is all the test texts use
    // besides blanks and control bytes.
    ASSERT_TRUE(texttest::loadFace(face, texttest::evenGlyphs("abcdefghijklmnopqrstuvwxyz\xE9")));
  }
  void TearDown() override { setTextCharacterSet(0); }
  RecordingFace face;
};

TEST_F(KTextLayoutTest, WrapsAtTheLastBlankThatFits) {
  // "abc def ghi" is 110 wide, so a 100-wide block breaks after "def". Lines start at top 5 and
  // step down by 20.
  face.drawBlock("abc def ghi", -1, 0, 100, 5, K_ALIGN_LEFT, 0, -1);
  ASSERT_EQ(face.drawn.size(), 2u);
  EXPECT_EQ(face.drawn[0].text, U"abc def");
  EXPECT_EQ(face.drawn[0].x, 0);
  EXPECT_EQ(face.drawn[0].y, 5);
  EXPECT_EQ(face.drawn[1].text, U"ghi");
  EXPECT_EQ(face.drawn[1].y, 25);
}

TEST_F(KTextLayoutTest, AlignsRightAndCentre) {
  face.drawBlock("abc def ghi", -1, 0, 100, 0, K_ALIGN_RIGHT, 0, -1);
  ASSERT_EQ(face.drawn.size(), 2u);
  EXPECT_EQ(face.drawn[0].x, 30);  // right - 70
  EXPECT_EQ(face.drawn[1].x, 70);
  face.drawn.clear();
  face.drawBlock("abc def ghi", -1, 10, 110, 0, K_ALIGN_CENTRE, 0, -1);
  ASSERT_EQ(face.drawn.size(), 2u);
  EXPECT_EQ(face.drawn[0].x, 25);  // 10 + (100 - 70) / 2
  EXPECT_EQ(face.drawn[1].x, 45);
  // measureBlockWidth reports the widest line, 70, whatever the centre offset.
  EXPECT_EQ(face.measureBlockWidth("abc def ghi", -1, 10, 110, 0, K_ALIGN_CENTRE, 0, -1), 70);
}

TEST_F(KTextLayoutTest, JustifiesSpacesExceptOnTheLastLine) {
  face.setSpaceExtra(7);
  // Two spaces share 100 − 80 = 20 extra units, 10 each, in place of the 7 set before; the last
  // line is not stretched.
  face.drawBlock("ab cd ef ghij", -1, 0, 100, 0, K_ALIGN_JUSTIFY, 0, -1);
  ASSERT_EQ(face.drawn.size(), 2u);
  EXPECT_EQ(face.drawn[0].text, U"ab cd ef");  // 80 wide, two spaces
  EXPECT_EQ(face.drawn[0].spaceExtra, 10);
  EXPECT_EQ(face.drawn[0].extra, 0);
  EXPECT_EQ(face.drawn[1].text, U"ghij");
  EXPECT_EQ(face.drawn[1].spaceExtra, 0);
  EXPECT_EQ(face.spaceExtra(), 0) << "every block operation leaves the space extra at 0";
}

TEST_F(KTextLayoutTest, JustifiesByCharacterWhenBreakingAnywhere) {
  // Nine characters, 90 units, fit in 95, while "j" would make 100.
  face.drawBlock("abcdefghijkl", -1, 0, 95, 0, K_ALIGN_JUSTIFY_ANYWHERE, 0, -1);
  ASSERT_EQ(face.drawn.size(), 2u);
  EXPECT_EQ(face.drawn[0].text, U"abcdefghi");
  EXPECT_FLOAT_EQ(face.drawn[0].extra, 5.0f / 8);  // (95 - 90) over 8 gaps
  EXPECT_EQ(face.drawn[1].text, U"jkl");
  EXPECT_EQ(face.drawn[1].extra, 0);
}

TEST_F(KTextLayoutTest, KeepsBlanksWithAlignmentFive) {
  // Plain break-anywhere justification drops the blank at the break; alignment five keeps it at
  // the end of the first line, which is still 50 wide.
  face.drawBlock("abcd efgh", -1, 0, 50, 0, K_ALIGN_JUSTIFY_ANYWHERE, 0, -1);
  ASSERT_EQ(face.drawn.size(), 2u);
  EXPECT_EQ(face.drawn[0].text, U"abcd");
  EXPECT_EQ(face.drawn[1].text, U"efgh");
  face.drawn.clear();
  face.drawBlock("abcd efgh", -1, 0, 50, 0, K_ALIGN_JUSTIFY_ANYWHERE_KEEP_BLANKS, 0, -1);
  ASSERT_EQ(face.drawn.size(), 2u);
  EXPECT_EQ(face.drawn[0].text, U"abcd ");
  EXPECT_EQ(face.drawn[1].text, U"efgh");
}

TEST_F(KTextLayoutTest, CharacterSetOneBreaksAnywhere) {
  setTextCharacterSet(1);
  // Under character set 1 a break may fall between any two letters, so five letters fill 50.
  face.drawBlock("abcdefgh", -1, 0, 50, 0, K_ALIGN_LEFT, 0, -1);
  ASSERT_EQ(face.drawn.size(), 2u);
  EXPECT_EQ(face.drawn[0].text, U"abcde");
  EXPECT_EQ(face.drawn[1].text, U"fgh");
  setTextCharacterSet(0);
  face.drawn.clear();
  face.drawBlock("abcdefgh", -1, 0, 50, 0, K_ALIGN_LEFT, 0, -1);
  ASSERT_EQ(face.drawn.size(), 1u) << "a word without a break candidate stays whole";
}

TEST_F(KTextLayoutTest, CharacterLimit) {
  struct Case {
    int limit;
    std::vector<std::u32string> lines;
  } cases[] = {
      {5, {U"abc d"}},
      {0, {}},
      {-1, {U"abc def"}},
      {100, {U"abc def"}},
  };
  for (const Case& c : cases) {
    face.drawn.clear();
    // A positive limit cuts the text after that many characters, 0 draws nothing, and a negative
    // or oversized limit draws everything.
    face.drawBlock("abc def", c.limit, 0, 200, 0, K_ALIGN_LEFT, 0, -1);
    std::vector<std::u32string> lines;
    for (const auto& d : face.drawn) lines.push_back(d.text);
    EXPECT_EQ(lines, c.lines) << "limit " << c.limit;
  }
  // A positive limit shrinks by each paragraph's stored characters.
  face.drawn.clear();
  // "abc" uses 3 of the 5, leaving 2 for "de" and none for "hi"; the line feeds do not count.
  face.drawBlock("abc\ndefg\nhi", 5, 0, 200, 0, K_ALIGN_LEFT, 0, -1);
  ASSERT_EQ(face.drawn.size(), 2u);
  EXPECT_EQ(face.drawn[0].text, U"abc");
  EXPECT_EQ(face.drawn[1].text, U"de");
}

TEST_F(KTextLayoutTest, ParagraphsAndControlCharacters) {
  // The control byte 0x01 and the UTF-8 byte-order mark are dropped, and the empty paragraph
  // between the line feeds still takes a line. With a line step of 30 the third line sits at 60.
  face.drawBlock("a\x01" "b\n\nc\xEF\xBB\xBF" "d", -1, 0, 200, 0, K_ALIGN_LEFT, 0, 30);
  ASSERT_EQ(face.drawn.size(), 3u);
  EXPECT_EQ(face.drawn[0].text, U"ab");
  EXPECT_EQ(face.drawn[1].text, U"");
  EXPECT_EQ(face.drawn[2].text, U"cd");
  EXPECT_EQ(face.drawn[2].y, 60);
}

TEST_F(KTextLayoutTest, MeasuresHeightWithLineSpacing) {
  face.setLineSpacing(5);
  // Two lines of 20 with 5 spacing each give 50, less the spacing after the last line, which
  // leaves 45; a line step of 12.5 gives 12 for one line.
  EXPECT_EQ(face.measureBlockLines("abc def ghi", -1, 0, 100, 3, K_ALIGN_LEFT, 0, -1), 45);  // 2 x 25 - 5
  EXPECT_EQ(face.measureBlockLines("abc", -1, 0, 100, 3, K_ALIGN_LEFT, 0, 12.5f), 12);
  // Width: the widest line for every alignment in the width measure.
  EXPECT_EQ(face.measureBlockWidth("abc def ghi", -1, 0, 100, 0, K_ALIGN_LEFT, 0, -1), 70);
  // 1.5 extra per character adds 6 × 1.5 = 9 to the 60 of "abc de", which makes 69.
  EXPECT_EQ(face.measureBlockWidth("abc de", -1, 0, 100, 0, K_ALIGN_LEFT, 1.5f, -1), 69);
}

TEST_F(KTextLayoutTest, AWordWiderThanTheBlockStaysOnItsLine) {
  // A 120-wide word that cannot fit in 50 is kept whole; right-aligned, it starts at 50 − 120 =
  // −70, left of the block.
  face.drawBlock("abcdefghijkl mn", -1, 0, 50, 0, K_ALIGN_RIGHT, 0, -1);
  ASSERT_EQ(face.drawn.size(), 2u);
  EXPECT_EQ(face.drawn[0].text, U"abcdefghijkl");
  EXPECT_EQ(face.drawn[0].x, 50 - 120);
  EXPECT_EQ(face.drawn[1].text, U"mn");
}

TEST_F(KTextLayoutTest, HitTestCountsEarlierParagraphs) {
  KTextBlockHit hit;
  // Indexes count characters across the whole text, the line feed included: a is 0, b 1, the line
  // feed 2, c 3, d 4, e 6 and g 9.
  hit.text = "ab\ncd ef gh";
  hit.left = 100;
  hit.right = 160;
  hit.top = 50;
  hit.bottom = 500;
  struct Case {
    float x, y;
    int index;
  } cases[] = {
      {105, 0, 0},    // a
      {115, 19, 1},   // b
      {150, 5, 2},    // right of the first line: its end (the line feed's place)
      {95, 5, 0},     // left of the line clamps to its start
      {112, 25, 4},   // d
      {135, 25, 6},   // e; the second paragraph wraps as "cd ef" and "gh"
      {105, 45, 9},   // g
      {105, 65, -1},  // below the text
  };
  for (const Case& c : cases) {
    hit.pointX = c.x;
    hit.pointY = c.y;
    EXPECT_EQ(face.hitTestBlock(hit), c.index) << c.x << "," << c.y;
  }
  // Hit testing also leaves the face's space extra at 0.
  EXPECT_EQ(face.spaceExtra(), 0);
}

TEST_F(KTextLayoutTest, LocatesTheCursorInItsLine) {
  int left = -1, top = -1, right = -1, bottom = -1;
  KTextBlockLocate locate;
  locate.text = "abc def ghi";
  locate.left = 10;
  locate.right = 110;
  locate.top = 40.7f;
  locate.bottom = 400;
  locate.alignment = K_ALIGN_RIGHT;
  locate.outLeft = &left;
  locate.outTop = &top;
  locate.outRight = &right;
  locate.outBottom = &bottom;
  locate.cursorIndex = 9;  // 'h' on the second line, which starts at 110 - 30
  ASSERT_TRUE(face.locateInBlock(locate));
  // 'g' starts the second line at 80, so the box of 'h' runs from 90 to 100, and that line spans
  // 20 to 40.
  EXPECT_EQ(left, 90);
  EXPECT_EQ(right, 100);
  EXPECT_EQ(top, 20);
  EXPECT_EQ(bottom, 40);
  locate.cursorIndex = 11;  // after the last character
  ASSERT_TRUE(face.locateInBlock(locate));
  EXPECT_EQ(left, 110);
  // Index 12 is past the end of the 11-character text, so no box is reported.
  locate.cursorIndex = 12;
  EXPECT_FALSE(face.locateInBlock(locate));
}

TEST_F(KTextLayoutTest, ClippedDrawingPassesTheCursorToItsLine) {
  KTextBlockDraw draw;
  draw.text = "abc def ghi";
  draw.left = 0;
  draw.right = 100;
  draw.top = 0;
  draw.bottom = 30;  // the second line starts at 20 and is still inside
  draw.cursorIndex = 9;
  draw.yOffset = 0;
  face.drawBlockWithParams(draw);
  ASSERT_EQ(face.drawn.size(), 2u);
  EXPECT_EQ(face.drawn[0].cursor, -1);
  // Cursor index 9 is passed as 1, its offset in "ghi", which starts at character 8; the first
  // line gets -1.
  EXPECT_EQ(face.drawn[1].cursor, 1);
  EXPECT_EQ(face.drawn[1].y, 20);
  face.drawn.clear();
  draw.yOffset = -25;  // the first line scrolled out above
  face.drawBlockWithParams(draw);
  // Moved up 25, the first line lies above the top edge and is skipped, while "ghi" at −5 still
  // overlaps the block.
  ASSERT_EQ(face.drawn.size(), 1u);
  EXPECT_EQ(face.drawn[0].text, U"ghi");
}

TEST(KTextLayoutEmptyFace, DrawsNothingAndMeasuresZero) {
  // With no glyphs loaded nothing is drawn, both measures are 0 and a hit test finds no character.
  RecordingFace face;
  face.drawBlock("abc", -1, 0, 100, 0, K_ALIGN_LEFT, 0, -1);
  EXPECT_TRUE(face.drawn.empty());
  EXPECT_EQ(face.measureBlockLines("abc", -1, 0, 100, 0, K_ALIGN_LEFT, 0, -1), 0);
  EXPECT_EQ(face.measureBlockWidth("abc", -1, 0, 100, 0, K_ALIGN_LEFT, 0, -1), 0);
  KTextBlockHit hit;
  hit.text = "abc";
  hit.right = 100;
  EXPECT_EQ(face.hitTestBlock(hit), -1);
}

TEST_F(KTextLayoutTest, LongParagraphsAreCutAtTheLineBuffer) {
  std::string text(5000, 'a');
  // 40940 is 4094 glyphs of 10, so the 5000-character paragraph is cut to 4094 characters.
  EXPECT_EQ(face.measureBlockWidth(text.c_str(), -1, 0, 100000, 0, K_ALIGN_LEFT, 0, -1), 40940);
}

}  // namespace
