// Text atlases: pages and regions with their texture coordinates (upright and turned regions), the page
// hooks, and the refusal of damaged atlases with the line that is wrong.
#include "spine/Atlas.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "spine/TextParsing.h"
#include "SpineTestSupport.h"

namespace {

// The text begins with a blank line, separates the two pages with a blank line, and ends the lines
// of "turned" with CRLF. "dot" has no rotate, orig or offset lines.
const char* const kTwoPages =
    "\n"
    "first.png\n"
    "size: 128, 64\n"
    "format: RGBA8888\n"
    "filter: Linear,Linear\n"
    "repeat: none\n"
    "plain\n"
    "  rotate: false\n"
    "  xy: 16, 8\n"
    "  size: 32, 16\n"
    "  orig: 40, 20\n"
    "  offset: 2, 3\n"
    "  index: -1\n"
    "turned\r\n"
    "  rotate: true\r\n"
    "  xy: 64, 0\r\n"
    "  size: 20, 10\r\n"
    "  orig: 20, 10\r\n"
    "  offset: 0, 0\r\n"
    "  index: 4\r\n"
    "\n"
    "second.png\n"
    "size: 16,16\n"
    "format: RGBA8888\n"
    "filter: Nearest,Nearest\n"
    "repeat: none\n"
    "dot\n"
    "  xy: 0, 0\n"
    "  size: 16, 16\n";

class AtlasTest : public ::testing::Test {
 protected:
  // Clears the in-memory files and the page counters, so each test counts only its own pages.
  void SetUp() override { MemoryFiles::reset(); }
};

TEST_F(AtlasTest, PagesAndRegionsWithTheirTextureCoordinates) {
  MemoryFiles::files()["data/spine/set/set.atlas"] = kTwoPages;
  std::string error;
  std::unique_ptr<skel::Atlas> atlas(skel::Atlas::readFile("data/spine/set/set.atlas", MemoryFiles::hooks(), &error));
  ASSERT_NE(atlas, nullptr) << error;
  ASSERT_EQ(atlas->pages.size(), 2u);
  EXPECT_EQ(atlas->pages[0]->name, "first.png");
  EXPECT_EQ(atlas->pages[0]->width, 128);
  EXPECT_EQ(atlas->pages[0]->height, 64);
  EXPECT_EQ(atlas->pages[1]->name, "second.png");
  // Page paths are joined to the directory of the atlas file, so "first.png" becomes
  // "data/spine/set/first.png".
  EXPECT_EQ(MemoryFiles::createdPages(),
            (std::vector<std::string>{"data/spine/set/first.png", "data/spine/set/second.png"}));
  // Regions of both pages are counted together.
  ASSERT_EQ(atlas->regions.size(), 3u);

  const skel::AtlasRegion* plain = atlas->findRegion("plain");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->page, atlas->pages[0].get());
  EXPECT_FALSE(plain->rotate);
  EXPECT_EQ(plain->originalWidth, 40);
  EXPECT_EQ(plain->offsetY, 3);
  EXPECT_EQ(plain->index, -1);
  // 16/128, 8/64, (16+32)/128, (8+16)/64.
  EXPECT_FLOAT_EQ(plain->u, 0.125f);
  EXPECT_FLOAT_EQ(plain->v, 0.125f);
  EXPECT_FLOAT_EQ(plain->u2, 0.375f);
  EXPECT_FLOAT_EQ(plain->v2, 0.375f);

  // A turned region takes its height across the page: 10 wide, 20 high.
  const skel::AtlasRegion* turned = atlas->findRegion("turned");
  ASSERT_NE(turned, nullptr);
  EXPECT_TRUE(turned->rotate);
  EXPECT_EQ(turned->index, 4);
  // With xy 64,0 and size 20,10 turned, u2 is (64 + 10) / 128 = 74/128 and v2 is (0 + 20) / 64.
  EXPECT_FLOAT_EQ(turned->u, 0.5f);
  EXPECT_FLOAT_EQ(turned->v, 0.0f);
  EXPECT_FLOAT_EQ(turned->u2, 74.0f / 128.0f);
  EXPECT_FLOAT_EQ(turned->v2, 20.0f / 64.0f);

  // Without orig and offset lines the original is the packed size.
  const skel::AtlasRegion* dot = atlas->findRegion("dot");
  ASSERT_NE(dot, nullptr);
  EXPECT_EQ(dot->page, atlas->pages[1].get());
  EXPECT_EQ(dot->originalWidth, 16);
  // The region fills its 16-wide page: 16 / 16 gives u2 of 1.
  EXPECT_FLOAT_EQ(dot->u2, 1.0f);
  EXPECT_EQ(atlas->findRegion("missing"), nullptr);

  // Destroying the atlas hands both pages back through the hooks.
  atlas.reset();
  EXPECT_EQ(MemoryFiles::disposedPages(), 2);
}

TEST_F(AtlasTest, DamagedAtlasesAreRefusedWithTheirLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Missing-size and region errors name the line of the page or region name, while a bad field
  // names the field's own line. "size: 0,16" counts as no size, and 99999999 is refused as a bad
  // number.
  const Case cases[] = {
      {"", "atlas has no page"},
      {"\n\n", "atlas has no page"},
      {"size: 4,4\n", "atlas line 1: an entry before any page name"},
      {"p.png\nformat: RGBA8888\n", "atlas line 1: page 'p.png' has no size"},
      {"p.png\nsize: 0,16\n", "atlas line 1: page 'p.png' has no size"},
      {"p.png\nsize: 16\n", "atlas line 2: size needs 2 numbers"},
      {"p.png\nsize: 16,16\nr\n  xy: 1, x\n  size: 2,2\n", "atlas line 4: bad number in xy"},
      {"p.png\nsize: 16,16\nr\n  xy: 1, 99999999\n", "atlas line 4: bad number in xy"},
      {"p.png\nsize: 16,16\nr\n  size: 2,2\n", "atlas line 3: region 'r' has no position"},
      {"p.png\nsize: 16,16\nr\n  xy: 8,8\n  size: 9,2\n", "atlas line 3: region 'r' lies outside its page"},
      {"p.png\nsize: 16,16\nr\n  xy: -1,0\n  size: 2,2\n", "atlas line 3: region 'r' lies outside its page"},
      // 4 wide and 20 high does not fit upright, but turned it lies 20 across and 4 down.
      {"p.png\nsize: 32,16\nr\n  xy: 0,0\n  size: 4,20\n", "atlas line 3: region 'r' lies outside its page"},
      {"p.png\nsize: 16,16\nr\n  rotate: maybe\n  xy: 0,0\n", "atlas line 4: bad rotate value"},
  };
  for (const Case& c : cases) {
    std::string error;
    std::unique_ptr<skel::Atlas> atlas(
        skel::Atlas::readText(c.text, std::strlen(c.text), "", MemoryFiles::hooks(), &error));
    EXPECT_EQ(atlas, nullptr) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  // The same 4 by 20 region that failed upright fits once it is marked rotated.
  const char* turnedFits = "p.png\nsize: 32,16\nr\n  rotate: true\n  xy: 0,0\n  size: 4,20\n";
  std::string error;
  std::unique_ptr<skel::Atlas> atlas(
      skel::Atlas::readText(turnedFits, std::strlen(turnedFits), "", MemoryFiles::hooks(), &error));
  EXPECT_NE(atlas, nullptr) << error;
  // Pages made before the damage are handed back.
  MemoryFiles::reset();
  const char* late = "p.png\nsize: 8,8\nr\n  xy: 0,0\n  size: 9,9\n";
  EXPECT_EQ(skel::Atlas::readText(late, std::strlen(late), "", MemoryFiles::hooks(), &error), nullptr);
  EXPECT_EQ(MemoryFiles::createdPages().size(), 1u);
  EXPECT_EQ(MemoryFiles::disposedPages(), 1);
}

TEST_F(AtlasTest, AnAtlasFileThatCannotBeReadIsNamed) {
  std::string error;
  EXPECT_EQ(skel::Atlas::readFile("data/none.atlas", MemoryFiles::hooks(), &error), nullptr);
  EXPECT_EQ(error, "Unable to read atlas file: data/none.atlas");
}

// With a limit of 100, surrounding spaces are allowed and 100 passes. 101, fractions, exponents, a
// bare minus and empty text all fail.
TEST(TextParsingTest, WholeNumbers) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  };
  const Case cases[] = {{"12", true, 12},  {" -7 ", true, -7}, {"", false, 0},     {"-", false, 0},
                        {"1.5", false, 0}, {"100", true, 100}, {"101", false, 0}, {"1e2", false, 0}};
  for (const Case& c : cases) {
    int value = 0;
    EXPECT_EQ(skel::parseWholeNumber(c.text, 100, &value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

}  // namespace
