// The application object: configuration-driven set-up, the missing-content stop, content names and error
// reports, the localization workbook and its fallbacks, text conversions, outlined, boxed and scaled text,
// and the transform stack.
#include "core/HoApplication.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/HoConfiguration.h"
#include "core/HoDisplayState.h"
#include "core/HoResourceManager.h"
#include "core/HoStringTable.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"
#include "platform/KTextEncoding.h"
#include "platform/KTrueText.h"
#include "support/DataFolderTest.h"
#include "support/LogText.h"

namespace {

// A face that records what it is asked to draw.
struct RecordingFace : KTrueText {
  // One draw call as the face saw it, with the colour in force at that moment.
  struct Call {
    std::string what;
    float x, y, right;
    int alignment;
    float colour[4];
  };
  std::vector<Call> calls;
  // The last colour set, copied into each Call so a test can tell the outline passes from the text
  // pass.
  float colour[4] = {};
  int blockHeight = 40;

  void setTextColourB(float r, float g, float b, float a) override {
    colour[0] = r, colour[1] = g, colour[2] = b, colour[3] = a;
  }
  void record(const char* what, float x, float y, float right, int alignment) {
    calls.push_back(Call{what, x, y, right, alignment, {colour[0], colour[1], colour[2], colour[3]}});
  }
  // Positions arrive as ints, so the records show the rounding the application did.
  void drawTextLeft(const void*, int x, int y, float, int) override { record("left", float(x), float(y), 0, 0); }
  void drawTextCentred(const void*, int left, int right, int y, float) override {
    // Records alignment 2 and keeps the right edge, so tests can check the span of a centred draw.
    record("centred", float(left), float(y), float(right), 2);
  }
  void drawBlock(const void*, int, float left, float right, float top, int alignment, float, float) override {
    record("block", left, top, right, alignment);
  }
  // A fixed height of 40, which the centring check below halves to 20.
  int measureBlockLines(const void*, int, int, int, int, int, float, float) override { return blockHeight; }
};

const float kOutline[4] = {0, 0, 0, 1};
const float kWhite[4] = {1, 1, 1, 1};
const float kHidden[4] = {1, 1, 1, 0};

class HoApplicationTest : public DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    // fontScale is global and one test changes it, so it is set before and after each test.
    fontScale = 1.0f;
  }
  void TearDown() override {
    // The application ends before the data folder is torn down.
    application.reset();
    DataFolderTest::TearDown();
    fontScale = 1.0f;
  }
  HoApplication* start() {
    application = std::make_unique<HoApplication>(nullptr);
    return application.get();
  }

  std::unique_ptr<HoApplication> application;
};

TEST_F(HoApplicationTest, ConstructionReadsTheGameConfiguration) {
  // Colour entries are bytes scaled to 0 to 1: 51 becomes 0.2.
  writeFile("data/game.cfg", "ho.color.normal_r=0\nho.color.hidden_b=51\nios.zqj.ads.position=3\n"
                             "localization.charset=1\n");
  HoApplication* app = start();
  EXPECT_EQ(HoApplication::instance(), app);
  EXPECT_EQ(HoResourceManager::current(), app->resourceManager);
  EXPECT_EQ(HoApplication::gameConfiguration(), app->gameConfig);
  // Each configuration is held once, by the application alone.
  EXPECT_EQ(app->gameConfig->useCount, 1);
  EXPECT_EQ(app->linksConfig->useCount, 1);
  EXPECT_STREQ(app->language, "English");
  EXPECT_FLOAT_EQ(app->hoColours[0], 0.0f);
  // A channel the file does not set stays at 1.
  EXPECT_FLOAT_EQ(app->hoColours[1], 1.0f);
  EXPECT_FLOAT_EQ(app->hoColours[8], 0.2f);  // hidden blue
  EXPECT_FLOAT_EQ(app->hoColours[11], 1.0f);
  EXPECT_EQ(app->adsPosition, 3);
  EXPECT_EQ(textCharacterSet(), 1);
  application.reset();
  // Destroying the application clears the instance.
  EXPECT_EQ(HoApplication::instance(), nullptr);
  writeFile("data/game.cfg", "");
  // Started again on an empty file, the ads position is -1 and the character set is back to 0.
  EXPECT_EQ(start()->adsPosition, -1);
  EXPECT_EQ(textCharacterSet(), 0);
}

TEST_F(HoApplicationTest, AnEmptyContentListStopsTheGame) {
  // The renderer type is global; it is set for initialize and put back right after.
  g_rendererType = 2;
  writeFile("data/content.cfg", "; nothing here\n");
  HoApplication* app = start();
  // Filling the start scene name lets the test see the failed start clear it.
  std::strcpy(HoApplication::startSceneName(), "room");
  // Cleared so the log read below holds only this start's messages.
  clearLogBuffer();
  app->initialize();
  g_rendererType = 3;
  EXPECT_EQ(app->quit, 1);
  EXPECT_NE(app->videoManager, nullptr);  // made first, before the content list is read
  EXPECT_EQ(HoApplication::startSceneName()[0], 0);
  EXPECT_EQ(app->currentContent, nullptr);
  char log[8192];
  logBufferText(log, sizeof log);
  EXPECT_NE(std::strstr(log, "Loading error: No content to load"), nullptr);
  EXPECT_STREQ(startFailure(), "No content to load");  // the game exits with a failure status
  // The failure outlives the application, so it is cleared for the tests that follow.
  clearStartFailure();
  ASSERT_NE(app->contentConfiguration, nullptr);
  EXPECT_EQ(app->texturesConfiguration->useCount, 1);
  // A frame after the stopped start must return without content to drive.
  app->frame();  // nothing to drive
}

// A content list that cannot start a game (no "main", "main" without a folder, "main" naming a folder that is
// not there) stops it before any content is made, with a loading error naming data/content.cfg; a folder
// given by its scene list alone is there.
TEST_F(HoApplicationTest, AContentListThatCannotStartTheGameStopsIt) {
  struct Case {
    const char* list;
    const char* failure;  // null: the list can start the game
  } cases[] = {
      {"hollow=rooms\n", "data/content.cfg names no content \"main\", the content the game starts with"},
      {"main=\nhollow=rooms\n", "data/content.cfg: the content \"main\" names no folder"},
      {"main=mian\n", "data/content.cfg: the folder data/mian of the content \"main\" does not exist"},
      {"main=rooms\n", nullptr},
      {"main=listed\n", nullptr},
  };
  // "rooms" has a file but no scene list and "listed" has only its scene list; both count as
  // existing folders.
  writeFile("data/rooms/readme.txt", "a folder without a scene list");
  writeFile("data/listed/scenes.cfg", "");
  g_rendererType = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    // Each case starts a fresh application on its own content list.
    application.reset();
    writeFile("data/content.cfg", c.list);
    HoApplication* app = start();
    // Collects the messages of this case's initialize.
    HeardLog heard;
    app->initialize();
    EXPECT_EQ(app->quit, 1);  // this build makes no contents: a list that can start stops there
    EXPECT_EQ(app->currentContent, nullptr);
    if (!c.failure) {
      EXPECT_EQ(startFailure(), nullptr);
      EXPECT_EQ(app->mainContentProblem(), "");
      continue;
    }
    EXPECT_EQ(app->mainContentProblem(), c.failure);
    EXPECT_STREQ(startFailure(), c.failure);
    EXPECT_TRUE(heard.has(LogLevel::Error, std::string("Loading error: ") + c.failure)) << heard.at(LogLevel::Error);
    clearStartFailure();
  }
  g_rendererType = 3;
}

TEST_F(HoApplicationTest, LocalizationWorkbook) {
  // Rows: a key starting with ';' is skipped, a repeated key is stored twice, a key with no value
  // stores empty text and a row with no key is dropped.
  writeFile("data/texts/Localization.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<Workbook><Worksheet><Table>"
            "<Row><Cell><Data>greeting</Data></Cell><Cell><Data>Hello</Data></Cell></Row>"
            "<Row><Cell><Data>;comment</Data></Cell><Cell><Data>never</Data></Cell></Row>"
            "<Row><Cell><Data>greeting</Data></Cell><Cell><Data>Second</Data></Cell></Row>"
            "<Row><Cell><Data>accent</Data></Cell><Cell><Data>caf\xC3\xA9</Data></Cell></Row>"
            "<Row><Cell><Data>lonely</Data></Cell></Row>"
            "<Row><Cell/><Cell><Data>nokey</Data></Cell></Row>"
            "</Table></Worksheet></Workbook>");
  HoApplication* app = start();
  app->loadLocalization();
  EXPECT_EQ(app->localization.count, 4);  // greeting twice, accent, lonely
  EXPECT_STREQ(app->getLocalizedText("greeting", 1), "Hello");  // the first of a repeated key
  EXPECT_EQ(app->getLocalizedText(";comment", 1), nullptr);
  EXPECT_STREQ(app->getLocalizedText("lonely", 1), "");
  EXPECT_EQ(app->getLocalizedText("never_interned_key_x", 1), nullptr);
  EXPECT_EQ(app->getLocalizedText(nullptr, 1), nullptr);
  // Asked with 2, the text comes back in 16-bit units.
  const char16_t* wide = reinterpret_cast<const char16_t*>(app->getLocalizedText("accent", 2));
  ASSERT_NE(wide, nullptr);
  // c, a, f fill units 0 to 2, so the accented letter is unit 3 and the terminator unit 4.
  EXPECT_EQ(wide[3], u'\u00e9');
  EXPECT_EQ(wide[4], 0);
  // Loading again replaces every entry.
  writeFile("data/texts/Localization.xml", "<broken");
  // A file that does not parse leaves no entries: the earlier ones are not kept.
  app->loadLocalization();
  EXPECT_EQ(app->localization.count, 0);
  EXPECT_EQ(app->getLocalizedText("greeting", 1), nullptr);
}

TEST_F(HoApplicationTest, LocalizationFallsBackThroughItsFileNames) {
  // The same checks in the format with TEXT, TEXT_KEY and TEXT_VALUE elements.
  const std::string list =
      "<LOCALIZATION><TEXT><TEXT_KEY>menu</TEXT_KEY><TEXT_VALUE>Menu</TEXT_VALUE></TEXT>"
      "<TEXT><TEXT_KEY>;x</TEXT_KEY><TEXT_VALUE>no</TEXT_VALUE></TEXT>"
      "<TEXT><TEXT_KEY>empty</TEXT_KEY></TEXT></LOCALIZATION>";
  HoApplication* app = start();
  app->loadLocalization();
  // With no localization file the table is empty.
  EXPECT_EQ(app->localization.count, 0);  // no file at all
  // Each later file wins over those written before: the root .loc, then
  // data/texts/Localization.loc, then the root Localization.xml.
  writeFile("Localization.loc", list);
  app->loadLocalization();
  EXPECT_STREQ(app->getLocalizedText("menu", 1), "Menu");
  EXPECT_STREQ(app->getLocalizedText("empty", 1), "");
  // The ';x' entry is dropped and "empty" is kept as empty text.
  EXPECT_EQ(app->localization.count, 2);
  writeFile("data/texts/Localization.loc",
            "<LOCALIZATION><TEXT><TEXT_KEY>menu</TEXT_KEY><TEXT_VALUE>Texts</TEXT_VALUE></TEXT></LOCALIZATION>");
  app->loadLocalization();
  EXPECT_STREQ(app->getLocalizedText("menu", 1), "Texts");
  writeFile("Localization.xml",
            "<LOCALIZATION><TEXT><TEXT_KEY>menu</TEXT_KEY><TEXT_VALUE>Root</TEXT_VALUE></TEXT></LOCALIZATION>");
  app->loadLocalization();
  EXPECT_STREQ(app->getLocalizedText("menu", 1), "Root");
}

TEST_F(HoApplicationTest, ConversionsStopAtTheEndOfTheirBuffer) {
  const char* text = "a\xC3\xA9\xE2\x82\xAC";  // a, e acute, euro sign
  // Mode 1 returns the same pointer, with no copy.
  EXPECT_EQ(convertUtf8(text, 1), text);
  const char16_t* wide = reinterpret_cast<const char16_t*>(convertUtf8(text, 2));
  EXPECT_EQ(wide[0], u'a');
  EXPECT_EQ(wide[1], u'\u00e9');
  EXPECT_EQ(wide[2], u'\u20ac');
  EXPECT_EQ(wide[3], 0);
  const char* ansi = convertUtf8(text, 0);
  EXPECT_EQ(static_cast<unsigned char>(ansi[1]), 0xE9);
  // Three characters give three bytes, then the terminator.
  EXPECT_EQ(ansi[3], 0);
  EXPECT_EQ(convertUtf8(nullptr, 2), nullptr);

  // Only the first 2 characters are converted.
  const char16_t* prefix = reinterpret_cast<const char16_t*>(convertUtf8Prefix(text, 2, 2));
  EXPECT_EQ(prefix[1], u'\u00e9');
  EXPECT_EQ(prefix[2], 0);
  // A zero-character prefix is empty text.
  EXPECT_EQ(convertUtf8Prefix(text, 0, 1)[0], 0);
  // A prefix longer than the text, in mode 1, returns the text itself.
  EXPECT_EQ(convertUtf8Prefix(text, 1000000, 1), text);
  EXPECT_STREQ(convertUtf8Prefix(text, 1, 1), "a");

  // 40000 characters are more than a 65536-byte buffer holds as UTF-32.
  std::string longText;
  for (int i = 0; i < 40000; i++) longText += "\xC3\xA9";
  // Mode 5 gives 32-bit units.
  const char32_t* wideLong = reinterpret_cast<const char32_t*>(convertUtf8(longText.c_str(), 5));
  int count = 0;
  while (wideLong[count]) {
    ASSERT_EQ(wideLong[count], U'\u00e9');
    count++;
  }
  // 65536 / 4 = 16384 units; one holds the terminator, so 16383 of the 40000 characters fit.
  EXPECT_EQ(count, 65536 / 4 - 1);  // the last unit holds the terminator
  // At two bytes a unit the buffer holds 32768 units, and the result stops at 32766.
  const char* utf16 = convertUtf8(longText.c_str(), 2, HO_CONVERT_COUNTERS);
  EXPECT_EQ(textUnits(utf16, 2), 65536 / 2 - 2);  // room for a surrogate pair is kept
}

TEST_F(HoApplicationTest, OutlinedAndBoxedText) {
  HoApplication* app = start();
  RecordingFace face;
  // The position rounds to 100, 51; four outline passes at diagonal offsets of 1 in the outline
  // colour, then the text in its own colour.
  app->drawTextOutlined(&face, "Hi", 0, 100.4f, 50.6f, kOutline, kWhite);
  ASSERT_EQ(face.calls.size(), 5u);
  const float offsets[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(face.calls[i].what, "left");
    EXPECT_FLOAT_EQ(face.calls[i].x, 100 + offsets[i][0]);
    EXPECT_FLOAT_EQ(face.calls[i].y, 51 + offsets[i][1]);
    EXPECT_FLOAT_EQ(face.calls[i].colour[0], 0);
  }
  EXPECT_FLOAT_EQ(face.calls[4].x, 100);
  EXPECT_FLOAT_EQ(face.calls[4].y, 51);
  EXPECT_FLOAT_EQ(face.calls[4].colour[0], 1);

  face.calls.clear();
  // Alignment 2 draws centred, with left and right both 300.
  app->drawTextOutlined(&face, "Hi", 2, 300, 40, kHidden, kWhite);  // no outline pass at alpha 0
  ASSERT_EQ(face.calls.size(), 1u);
  EXPECT_EQ(face.calls[0].what, "centred");
  EXPECT_FLOAT_EQ(face.calls[0].x, 300);
  EXPECT_FLOAT_EQ(face.calls[0].right, 300);

  face.calls.clear();
  // Thickness 2 gives offsets -2 to 2 on both axes, 25 passes with 0, 0 among them: the first at
  // 8, 28 with right 208, the last at 12, 32, then the block at 10, 30.
  app->drawTextBoxOutlined(&face, "A box", 10, 210, 30, kOutline, kWhite, 2, 0);
  ASSERT_EQ(face.calls.size(), 26u);  // 5 x 5 outline offsets, then the block
  EXPECT_FLOAT_EQ(face.calls[0].x, 8);
  EXPECT_FLOAT_EQ(face.calls[0].y, 28);
  EXPECT_FLOAT_EQ(face.calls[0].right, 208);
  EXPECT_FLOAT_EQ(face.calls[24].x, 12);
  EXPECT_FLOAT_EQ(face.calls[24].y, 32);
  EXPECT_FLOAT_EQ(face.calls[25].x, 10);
  EXPECT_FLOAT_EQ(face.calls[25].y, 30);
  EXPECT_FLOAT_EQ(face.calls[25].colour[0], 1);

  face.calls.clear();
  // Thickness 0 acts as 1, giving 3 x 3 = 9 outline passes; the hidden text colour adds no block.
  app->drawTextBoxOutlined(&face, "thin", 0, 100, 0, kOutline, kHidden, 0, 0);  // thickness at least 1
  EXPECT_EQ(face.calls.size(), 9u);

  face.calls.clear();
  // Centring subtracts half of the measured 40 from y.
  app->drawTextBoxCentred(&face, "Centred", 0, 400, 300, kHidden, kWhite, 1);
  ASSERT_EQ(face.calls.size(), 1u);
  EXPECT_FLOAT_EQ(face.calls[0].y, 300 - 20);
  EXPECT_EQ(face.calls[0].alignment, 2);

  app->drawText(nullptr, "x", 0, 0, kWhite);  // no face: nothing
  face.calls.clear();
  app->drawText(&face, "x", 5, 6, kHidden);
  // Text colour with alpha 0 draws nothing.
  EXPECT_TRUE(face.calls.empty());
}

TEST_F(HoApplicationTest, HalfSizeFontsKeepTheirAnchor) {
  HoApplication* app = start();
  RecordingFace face;
  fontScale = 0.5f;
  wideScreenWidth = 2560;
  screenHeight = 1536;
  // At scale 0.5 points move halfway toward 1280, 768, half the wide width and the height: 1680,
  // 968 becomes 1280 + 400 × 0.5, 768 + 200 × 0.5 = 1480, 868.
  app->drawText(&face, "x", 1280, 768, kWhite);
  app->drawText(&face, "x", 1680, 968, kWhite);
  ASSERT_EQ(face.calls.size(), 2u);
  EXPECT_FLOAT_EQ(face.calls[0].x, 1280);
  EXPECT_FLOAT_EQ(face.calls[0].y, 768);
  EXPECT_FLOAT_EQ(face.calls[1].x, 1480);
  EXPECT_FLOAT_EQ(face.calls[1].y, 868);
  EXPECT_EQ(app->transformStack.count, 0);  // pushed and popped
}

TEST_F(HoApplicationTest, PoppingAnEmptyTransformStackPopsNothing) {
  HoApplication* app = start();
  // A pop on an empty stack is ignored.
  app->popTransform();
  EXPECT_EQ(app->transformStack.count, 0);
  app->pushRotation(30);
  app->pushScale(2, 2);
  EXPECT_EQ(app->transformStack.count, 2);
  app->popTransform();
  app->popTransform();
  // The third pop finds the stack empty and is ignored.
  app->popTransform();
  EXPECT_EQ(app->transformStack.count, 0);
}

TEST_F(HoApplicationTest, GlyphSetsFromTheLocalizationConfiguration) {
  HoApplication* app = start();
  clearLogBuffer();
  // With no Localization.cfg the application falls back to the 95 printable ASCII characters,
  // followed by a null end entry, and the text encoding is UTF-8.
  app->loadGlyphSets();
  ASSERT_EQ(app->glyphSets.count, 2);  // printable ASCII, then the end entry
  EXPECT_EQ(std::strlen(app->glyphSets.data[0]), 95u);
  EXPECT_EQ(app->glyphSets.data[1], nullptr);
  EXPECT_EQ(textEncodingInUse(), K_ENCODING_UTF8);
  application.reset();
  // characters1 and characters2 are read; characters4 is not, since 3 is missing: two sets and the
  // end entry make 3.
  writeFile("data/texts/Localization.cfg", "characters1=abc\ncharacters2=\xC3\xA9\xC3\xA8\ncharacters4=zz\n");
  app = start();
  app->loadGlyphSets();
  ASSERT_EQ(app->glyphSets.count, 3);
  EXPECT_STREQ(app->glyphSets.data[0], "abc");
  char log[8192];
  logBufferText(log, sizeof log);
  // The log counts characters, not bytes: the two accented letters are four bytes.
  EXPECT_NE(std::strstr(log, "Number of characters #2: 2"), nullptr);
}

}  // namespace
