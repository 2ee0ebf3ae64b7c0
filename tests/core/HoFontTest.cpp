// Fonts: the rows of fonts.cfg, the font list by index, font files and page images, line spacing.
#include "core/HoFont.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/HoApplication.h"
#include "core/HoResourceManager.h"
#include "core/HoStringTable.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"
#include "platform/KTrueText.h"
#include "support/DataFolderTest.h"
#include "support/LogText.h"

namespace {

class HoFontTest : public DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    g_rendererType = 2;  // no graphics: faces load their glyph tables only
  }
  void TearDown() override {
    application.reset();
    DataFolderTest::TearDown();
    g_rendererType = 3;
  }
  HoApplication* start(const std::string& fontList, const std::string& gameCfg = "") {
    writeFile("data/texts/fonts.cfg", fontList);
    writeFile("data/game.cfg", gameCfg);
    application = std::make_unique<HoApplication>(nullptr);
    application->readAtlasSettings();
    application->generateFonts();
    return application.get();
  }

  std::unique_ptr<HoApplication> application;
};

TEST_F(HoFontTest, FontListRows) {
  struct Row {
    int index;
    const char* name;
    int number;
    int spacing;
    int aliasOf;
  };
  struct Case {
    const char* list;
    std::vector<Row> rows;
  } cases[] = {
      {"Arial Title=24/4 =1", {{1, "Arial", 10, 0, -1}, {2, "Title", 24, 4, -1}, {3, "Arial", 10, 0, 1}}},
      {"Title/4=24", {{1, "Title", 24, 5324, -1}}},  // '=' and 24 read as further digits of the spacing
      {";old Body\r\n", {{1, "Body", 10, 0, -1}}},
      {"=x Body =9 Last", {{1, "Body", 10, 0, -1}, {3, "Last", 10, 0, -1}}},  // =9 takes index 2, copies nothing
      {"Big=x1 Small=7", {{1, "Big", 10, 0, -1}, {2, "Small", 7, 0, -1}}},
      {"A =1 =2", {{1, "A", 10, 0, -1}, {2, "A", 10, 0, 1}, {3, "A", 10, 0, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    writeFile("data/texts/fonts.cfg", c.list);
    HoFontGenerator generator(nullptr);
    ASSERT_TRUE(generator.readFontList("data/texts/fonts.cfg"));
    ASSERT_EQ(generator.fonts.count, static_cast<int>(c.rows.size()));
    for (size_t i = 0; i < c.rows.size(); i++) {
      const HoFontGenerator::FontData* got = generator.fonts.data[i];
      EXPECT_EQ(got->index, c.rows[i].index) << i;
      EXPECT_STREQ(got->name, c.rows[i].name) << i;
      EXPECT_EQ(got->number, c.rows[i].number) << i;
      EXPECT_EQ(got->lineSpacing, c.rows[i].spacing) << i;
      EXPECT_EQ(got->aliasOf, c.rows[i].aliasOf) << i;
    }
  }
  HoFontGenerator generator(nullptr);
  EXPECT_FALSE(generator.readFontList("data/texts/none.cfg"));
  EXPECT_EQ(isDigitsOnly("042"), 42);
  EXPECT_EQ(isDigitsOnly(""), -1);
  EXPECT_EQ(isDigitsOnly("4a"), -1);
}

TEST_F(HoFontTest, GeneratorFillsTheFontListByIndex) {
  HoApplication* app = start("Arial Title=24/4 =1", "textures.atlas_format=png\n");
  ASSERT_EQ(app->fonts.count, 4);
  EXPECT_EQ(app->fonts.data[0], nullptr);
  HoFont* arial = app->fonts.data[1];
  HoFont* title = app->fonts.data[2];
  ASSERT_NE(arial, nullptr);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(app->fonts.data[3], arial);  // the alias shares the font resource
  EXPECT_STREQ(arial->path, "data/texts/font_1.ktext");
  EXPECT_STREQ(arial->pageImagePath, "data/texts/font_1_0.png");
  EXPECT_STREQ(title->path, "data/texts/font_2.ktext");
  EXPECT_EQ(title->number, 24);
  EXPECT_EQ(title->lineSpacing, 4);
  EXPECT_STREQ(title->fontName, "Title");
  EXPECT_EQ(arial->face, nullptr);  // not loaded until used

  struct Format {
    const char* cfg;
    const char* image;
  } formats[] = {{"", "data/texts/font_1_0.dds"}, {"textures.atlas_format=tga\n", "data/texts/font_1_0.tga"},
                 {"textures.atlas_format=pvrt\n", "data/texts/font_1_0.tga"}};
  for (const Format& f : formats) {
    application.reset();
    EXPECT_STREQ(start("Arial", f.cfg)->fonts.data[1]->pageImagePath, f.image) << f.cfg;
  }
}

TEST_F(HoFontTest, UseFontLoadsTheFaceWithItsLineSpacing) {
  std::ifstream tiny(std::string(HO_SOURCE_DIR) + "/tests/data/text/tiny.ktext", std::ios::binary);
  writeFile("data/texts/font_1.ktext", std::string(std::istreambuf_iterator<char>(tiny), {}));
  HoApplication* app = start("Arial Title=24/4");
  writeFile("data/texts/font_2.ktext", "");
  EXPECT_EQ(app->getFont(1), nullptr);
  app->useFont(0, true);  // index 0 means font 1
  KTextFace* face = app->getFont(1);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(app->getFont(0), face);
  EXPECT_EQ(app->fonts.data[1]->useCount, 1);
  EXPECT_TRUE(static_cast<KTrueText*>(face)->hasGlyph('A'));
  app->useFont(2, true);
  ASSERT_NE(app->getFont(2), nullptr);
  EXPECT_FLOAT_EQ(app->getFont(2)->lineSpacing(), 4);
  // Indexes without a font give nothing.
  EXPECT_EQ(app->getFont(3), nullptr);
  EXPECT_EQ(app->getFont(-1), nullptr);
  app->useFont(7, true);
  app->useFont(1, false);
  EXPECT_EQ(app->getFont(1), nullptr);
  EXPECT_EQ(app->fonts.data[1]->useCount, 0);
}

TEST_F(HoFontTest, NoFontListMeansNoFonts) {
  HeardLog heard;
  application = std::make_unique<HoApplication>(nullptr);
  application->generateFonts();
  EXPECT_EQ(application->fonts.count, 0);
  EXPECT_EQ(application->getFont(0), nullptr);
  // A game may draw no text: said as information (hotool check warns when the game draws text).
  EXPECT_TRUE(heard.has(LogLevel::Information, "Game: there is no font list data/texts/fonts.cfg"))
      << heard.at(LogLevel::Information);
  EXPECT_EQ(heard.at(LogLevel::Warning) + heard.at(LogLevel::Error), "");
}

// A font list the game cannot use is logged with its file: one that is not text (zeroed or every byte
// changed) is not read, one that names no font gives none.
TEST_F(HoFontTest, AFontListThatGivesNoFontIsLogged) {
  struct Case {
    const char* what;
    std::string list;
    LogLevel level;
    const char* line;
  } cases[] = {
      {"zeroed", std::string(16, '\0'), LogLevel::Error,
       "ERROR: font list data/texts/fonts.cfg is not a text file (byte 0), it is not read"},
      {"inverted", std::string("\xAB\x8D\x9A\x8B\xF5\xF2", 6), LogLevel::Error,
       "ERROR: font list data/texts/fonts.cfg is not a text file (byte 0), it is not read"},
      {"a comment alone", ";Body=12\n", LogLevel::Warning, "Warning: font list data/texts/fonts.cfg names no font"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    application.reset();
    HeardLog heard;
    EXPECT_EQ(start(c.list)->fonts.count, 0);
    EXPECT_TRUE(heard.has(c.level, c.line)) << heard.at(c.level);
  }
  // A list in UTF-8 with names beyond ASCII is text.
  application.reset();
  HeardLog heard;
  EXPECT_EQ(start("Caf\xC3\xA9 \xC5\xBDluta\n")->fonts.count, 3);
  EXPECT_FALSE(heard.has(LogLevel::Error, "is not a text file")) << heard.at(LogLevel::Error);
  EXPECT_FALSE(heard.has(LogLevel::Warning, "names no font")) << heard.at(LogLevel::Warning);
}

// A font whose glyph table is damaged or missing draws nothing: its loading logs the file and the reason.
TEST_F(HoFontTest, ADamagedFontIsLoggedWithItsFileAndReason) {
  std::ifstream tiny(std::string(HO_SOURCE_DIR) + "/tests/data/text/tiny.ktext", std::ios::binary);
  const std::string table(std::istreambuf_iterator<char>(tiny), {});
  ASSERT_EQ(table.substr(0, 13), "%ktext 2 1 4 ");  // 4 glyphs on one page, a line each after the header
  struct Case {
    const char* what;
    std::string bytes;  // empty: no file
    const char* reason;
  } cases[] = {
      // The header's 32 bytes, then one whole glyph line of 22 and the first 12 bytes of the next: the font
      // keeps those two glyphs.
      {"halved", table.substr(0, table.size() / 2), "it promises 4 glyphs and holds 2"},
      {"zeroed", std::string(table.size(), '\0'), "it does not begin with \"%ktext \""},
      {"of another version", "%ktext 3 1 0\n", "it is of version 3, not 2"},
      {"of too many pages", "%ktext 2 17 0\n", "it has 17 pages (at most 16)"},
      {"deleted", "", "there is no such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    application.reset();
    std::filesystem::remove(folder.path() / "data/texts/font_1.ktext");
    if (!c.bytes.empty()) writeFile("data/texts/font_1.ktext", c.bytes);
    HeardLog heard;
    HoApplication* app = start("Arial");  // a missing table is said when the list is read
    app->useFont(1, true);                // a damaged one when the font is loaded
    const std::string line = std::string("ERROR: font data/texts/font_1.ktext ") +
                             (std::strcmp(c.what, "halved") == 0
                                  ? std::string("is damaged: ") + c.reason + "; the glyphs it lacks draw nothing"
                                  : std::string("cannot be read: ") + c.reason);
    EXPECT_TRUE(heard.has(LogLevel::Error, line)) << heard.at(LogLevel::Error);
    app->useFont(1, false);
  }
  application.reset();
  writeFile("data/texts/font_1.ktext", table);
  HoApplication* app = start("Arial");
  HeardLog heard;
  app->useFont(1, true);
  EXPECT_EQ(heard.at(LogLevel::Error), "");
  app->useFont(1, false);
}

}  // namespace
