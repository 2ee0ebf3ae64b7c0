/*
 * Tests the key=value files of HoConfiguration: how load splits each line at its first '=', what
 * text, number and integer each value gets, how duplicates, comments, bare lines and files that
 * are not text are handled, and how reload, unload, addValue and save behave. Each test writes its
 * bytes through useFile, which points cfg.path at a file under the build folder that TearDown
 * deletes. SetUp makes the fixture's string table active before any key is interned, and TearDown
 * clears it only after the archives shut down.
 */
#include "core/HoConfiguration.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "core/HoBuiltinNames.h"
#include "core/HoStringTable.h"
#include "platform/KResourceArchive.h"
#include "support/LogText.h"

namespace {

class HoConfigurationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Keys are interned in the active table, so it must be set before any load;
    // UnknownKeyIsNotInterned counts its entries.
    HoStringTable::setActive(&strings);
    initDirectArchive();
  }
  void TearDown() override {
    for (const std::string& file : files) std::remove(file.c_str());
    shutdownArchives();
    HoStringTable::setActive(nullptr);
  }

  // Writes a fixture and points the configuration at it.
  void useFile(HoConfiguration& cfg, const std::string& bytes) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test name and the running count keep several fixtures of one test in separate files.
    files.push_back(std::string(HO_BINARY_DIR) + "/tests/cfg_" + info->name() + std::to_string(files.size()) + ".cfg");
    std::ofstream(files.back(), std::ios::binary) << bytes;
    cfg.path = files.back().c_str();
  }

  static std::string readBack(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  HoStringTable strings;
  std::vector<std::string> files;
};

TEST_F(HoConfigurationTest, LinesSplitAtTheFirstEqualsSign) {
  HoConfiguration cfg;
  EXPECT_EQ(cfg.kind, 5);
  const std::string longText(40, 'L');
  useFile(cfg, "hud.tooltip.font=3\r\n;x=9\n\r\n-2.5\rlong=" + longText + "\nx=1\nx=2\na = 1\ncount=12ab\nurl=a=b");
  cfg.load(nullptr);
  // Eight values: the comment line and the blank line give none, both x lines are kept, and the
  // line without '=' becomes a value with the empty key.
  ASSERT_EQ(cfg.values.count, 8);

  const HoConfigurationValue* font = cfg.find("hud.tooltip.font");
  ASSERT_NE(font, nullptr);
  EXPECT_STREQ(font->getText(), "3");
  EXPECT_FLOAT_EQ(font->number, 3.0f);
  EXPECT_EQ(font->integer, 3);

  const HoConfigurationValue* bare = cfg.find("");
  ASSERT_NE(bare, nullptr);
  EXPECT_STREQ(bare->key, "");
  EXPECT_STREQ(bare->getText(), "-2.5");
  EXPECT_FLOAT_EQ(bare->number, -2.5f);
  EXPECT_EQ(bare->integer, -185);

  const HoConfigurationValue* longValue = cfg.find("long");
  ASSERT_NE(longValue, nullptr);
  EXPECT_EQ(cfg.getText("long", nullptr), longText);
  // Text of 40 characters does not fit inline, so it is held in longText and inlineText stays
  // empty; getText returns it either way, while number and integer stay 0.
  EXPECT_STREQ(longValue->inlineText, "");
  EXPECT_EQ(longValue->number, 0.0f);
  EXPECT_EQ(longValue->integer, 0);

  // The first of two lines wins; the comment line made no value.
  ASSERT_NE(cfg.find("x"), nullptr);
  EXPECT_STREQ(cfg.find("x")->getText(), "1");

  // Nothing is trimmed: the key is "a " and the text " 1", whose leading space ends the number.
  EXPECT_EQ(cfg.find("a"), nullptr);
  const HoConfigurationValue* spaced = cfg.find("a ");
  ASSERT_NE(spaced, nullptr);
  EXPECT_STREQ(spaced->getText(), " 1");
  EXPECT_EQ(spaced->integer, 0);

  EXPECT_EQ(cfg.find("count")->integer, 1740);
  EXPECT_FLOAT_EQ(cfg.find("count")->number, 1740.0f);
  EXPECT_STREQ(cfg.getText("url", "none"), "a=b");
  EXPECT_STREQ(cfg.getText("absent_key", "none"), "none");
}

TEST_F(HoConfigurationTest, KeysEqualToBuiltInNamesStayFindable) {
  HoConfiguration cfg;
  useFile(cfg, "x=4\ntext=hello\n");
  cfg.load(nullptr);
  ASSERT_NE(cfg.find("x"), nullptr);
  // Keys are interned, so a key spelled like a built-in name is the same pointer as that name.
  EXPECT_EQ(cfg.find("x")->key, HoBuiltinNames::x);
  EXPECT_EQ(cfg.find("x")->integer, 4);
  EXPECT_STREQ(cfg.getText("text", ""), "hello");
}

TEST_F(HoConfigurationTest, UnknownKeyIsNotInterned) {
  HoConfiguration cfg;
  useFile(cfg, "known=1\n");
  cfg.load(nullptr);
  const int entries = strings.entryCount();
  EXPECT_EQ(cfg.find("never_seen_anywhere"), nullptr);
  EXPECT_EQ(cfg.find(nullptr), nullptr);
  // find only looks keys up: an unknown key or null returns null without adding an entry to the
  // table.
  EXPECT_EQ(strings.entryCount(), entries);
  EXPECT_EQ(strings.lookup("never_seen_anywhere"), nullptr);
}

TEST_F(HoConfigurationTest, MissingFileLeavesItEmpty) {
  HoConfiguration cfg;
  const std::string absent = std::string(HO_BINARY_DIR) + "/tests/cfg_absent.cfg";
  cfg.path = absent.c_str();
  // A missing file is not an error here; the configuration just stays empty and lookups fall back.
  cfg.load(nullptr);
  EXPECT_EQ(cfg.values.count, 0);
  EXPECT_EQ(cfg.find(""), nullptr);
  EXPECT_STREQ(cfg.getText("x", "fallback"), "fallback");
}

// A file that is not text (zeroed, or every byte changed) is not read: the configuration stays empty and the
// log names the file as an error.
TEST_F(HoConfigurationTest, AFileThatIsNotTextIsLoggedAndLeftOut) {
  for (const std::string& bytes : {std::string(12, '\0'), std::string("\x9C\x90\x96\x91\xF5\x9E\x92\x8A", 8)}) {
    HoConfiguration cfg;
    useFile(cfg, bytes);
    HeardLog heard;
    cfg.load(nullptr);
    EXPECT_EQ(cfg.values.count, 0);
    EXPECT_TRUE(heard.has(LogLevel::Error, "ERROR: " + files.back() + " is not a text file (byte 0), it is not read"))
        << heard.at(LogLevel::Error);
  }
}

TEST_F(HoConfigurationTest, ReloadReplacesAndUnloadEmpties) {
  HoConfiguration cfg;
  useFile(cfg, "a=1\nb=2\n");
  cfg.load(nullptr);
  EXPECT_EQ(cfg.values.count, 2);
  // Loading again replaces the values rather than appending, so the count stays 2.
  cfg.load(nullptr);
  EXPECT_EQ(cfg.values.count, 2);
  cfg.unload(nullptr);
  EXPECT_EQ(cfg.values.count, 0);
  // unload also frees the value pool's buffers, and a later load refills it from the file.
  EXPECT_EQ(cfg.valuePool.buffers.count, 0);
  EXPECT_EQ(cfg.find("a"), nullptr);
  cfg.load(nullptr);
  ASSERT_NE(cfg.find("b"), nullptr);
  EXPECT_EQ(cfg.find("b")->integer, 2);
}

TEST_F(HoConfigurationTest, AddedValuesAndMarkersAreSavedWhole) {
  HoConfiguration cfg;
  useFile(cfg, "first=1\n-2.5\n");
  cfg.load(nullptr);
  HoConfigurationValue* added = cfg.addValue("data/strategy_guide/screens/shot.jpg");
  ASSERT_NE(added, nullptr);
  EXPECT_STREQ(added->getText(), "");
  EXPECT_EQ(added->integer, 0);
  // setFileMarker sets the text to "file", the same value textures.cfg uses to force a file
  // texture.
  added->setFileMarker();
  EXPECT_STREQ(added->getText(), "file");
  EXPECT_EQ(cfg.find("data/strategy_guide/screens/shot.jpg"), added);
  const std::string longText(300, 'v');
  cfg.addValue("long")->setText(longText.c_str());
  // A value with a null key is saved as a bare line of text, just as the loaded -2.5 line is.
  HoConfigurationValue* keyless = cfg.addValue(nullptr);
  EXPECT_EQ(keyless->key, nullptr);
  keyless->setText("tail");
  cfg.save();
  // Values are saved in order, loaded ones first and then added ones, each line ending in CRLF;
  // the 300-character text is written whole.
  EXPECT_EQ(readBack(files.back()),
            "first=1\r\n-2.5\r\ndata/strategy_guide/screens/shot.jpg=file\r\nlong=" + longText + "\r\ntail\r\n");

  // What was saved reads back the same.
  cfg.load(nullptr);
  ASSERT_EQ(cfg.values.count, 5);
  EXPECT_EQ(cfg.getText("long", ""), longText);
  EXPECT_STREQ(cfg.getText("data/strategy_guide/screens/shot.jpg", ""), "file");
}

TEST_F(HoConfigurationTest, ValueTextOfThirtyOneCharactersStaysInline) {
  HoConfiguration cfg;
  const std::string inlineText = "1" + std::string(30, '0');
  const std::string longText = inlineText + "0";
  useFile(cfg, "inline=" + inlineText + "\nlong=" + longText + "\n");
  cfg.load(nullptr);
  // 31 characters still fit inline; one more moves the text into longText.
  EXPECT_EQ(cfg.find("inline")->longText, nullptr);
  EXPECT_EQ(std::string(cfg.find("inline")->inlineText), inlineText);
  EXPECT_NE(cfg.find("long")->longText, nullptr);
  // As with the 40-character value above, text held in longText gives an integer of 0.
  EXPECT_EQ(cfg.find("long")->integer, 0);
}

}  // namespace
