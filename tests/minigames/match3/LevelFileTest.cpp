// The level files of the second match-3 game: what the reader accepts and refuses, where a record's cells
// lie, and the built-in level.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "minigames/match3/EInfoTable.h"
#include "support/DataFolderTest.h"
#include "support/LogText.h"
#include "Match3TestSupport.h"

using namespace NSMatch3;

namespace {

// Level files are written under a data folder. Clearing the log in SetUp means every log check
// sees only the current test's messages.
class Match3LevelFileTest : public DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    clearLogBuffer();
  }
  // The file written at data/levels/board.m3bin and read back.
  EInfoHeader* readBytes(const std::string& bytes) {
    writeFile("data/levels/board.m3bin", bytes);
    return readLevelFile("data/levels", "board");
  }
  // Writes the word little-endian: byte i holds bits 8i..8i+7, so 0x0102 is written as 02 01 00
  // 00.
  static void putWord(std::string& bytes, size_t at, uint32_t word) {
    for (int i = 0; i < 4; i++) bytes[at + i] = static_cast<char>((word >> (8 * i)) & 255);
  }
};

TEST_F(Match3LevelFileTest, RefusesEveryHeaderThatDoesNotDescribeTheFile) {
  const auto level = m3::record(6, 7);
  // Header words sit at offset 0 (magic), 4 (version), 8 (file size) and 32 (record count), and
  // the header is 48 bytes long.
  const std::string good = m3::levelFile({level.get(), level.get()});
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::vector<Case> cases;
  // The file size must match the size field: one extra byte is refused while the field still names
  // the old length.
  cases.push_back({"one byte more than the size field", good + '\0'});
  cases.push_back({"one byte less than the size field", good.substr(0, good.size() - 1)});
  {
    std::string longer = good + '\0';
    putWord(longer, 8, static_cast<uint32_t>(longer.size()));
    cases.push_back({"a size field that follows the extra byte is still fine", longer});
  }
  {
    std::string bytes = good;
    putWord(bytes, 4, 2);
    cases.push_back({"version 2", bytes});
  }
  {
    std::string bytes = good;
    putWord(bytes, 0, 0x4D334901);
    cases.push_back({"a wrong magic", bytes});
  }
  {
    std::string bytes = good;
    putWord(bytes, 32, 3);
    cases.push_back({"three records promised, two held", bytes});
  }
  {
    std::string bytes = good;
    // 0xFFFFFFFF read as a signed count is negative.
    putWord(bytes, 32, 0xFFFFFFFFu);
    cases.push_back({"a negative record count", bytes});
  }
  {
    // 2^25 records of 105,856 (= 2^7 x 827) bytes make 827 x 2^32 bytes: 0 in 32 bits.
    std::string bytes = good;
    // Without a wrap check, this product would read as 0 bytes of records and pass the length
    // test.
    putWord(bytes, 32, 1u << 25);
    cases.push_back({"a count whose 32-bit product wraps around", bytes});
  }
  // 47 bytes is one short of the 48-byte header.
  cases.push_back({"a file shorter than its header", good.substr(0, 47)});

  for (const Case& c : cases) {
    clearLogBuffer();
    std::unique_ptr<EInfoHeader> header(readBytes(c.bytes));
    // The case is picked by its description. It is the only one that must load.
    if (std::string(c.what).find("still fine") != std::string::npos) {
      // One byte past the records is allowed: the length must be at least what the records need.
      ASSERT_NE(header, nullptr) << c.what;
      EXPECT_EQ(header->records.count, 2) << c.what;
      continue;
    }
    EXPECT_EQ(header, nullptr) << c.what;
    // Every refused file is logged with its path.
    EXPECT_NE(logText().find("data/levels/board.m3bin"), std::string::npos) << c.what << ": " << logText();
  }
  std::unique_ptr<EInfoHeader> header(readBytes(good));
  ASSERT_NE(header, nullptr);
  // The unmodified file reads back with both 6 x 7 records.
  EXPECT_EQ(header->records.count, 2);
  EXPECT_EQ(header->records.data[1]->columns, 6);
  EXPECT_EQ(header->records.data[1]->rows, 7);
}

TEST_F(Match3LevelFileTest, MissingFileIsToldToTheCallerAndZeroRecordsPass) {
  bool missing = false;
  EXPECT_EQ(readLevelFile("data/levels", "nowhere", &missing), nullptr);
  EXPECT_TRUE(missing);
  // A missing file sets the caller's flag and logs nothing.
  EXPECT_EQ(logText().find("nowhere"), std::string::npos);
  std::unique_ptr<EInfoHeader> header(readBytes(m3::levelFile({})));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->records.count, 0);
  EXPECT_EQ(header->magic, kLevelMagic);
  // With zero records, the file is just the 48-byte header.
  EXPECT_EQ(header->fileSize, 48u);
}

TEST_F(Match3LevelFileTest, ReservedHeaderBytesChangeNothing) {
  const auto level = m3::grid({"012", "210"});
  std::string bytes = m3::levelFile({level.get()});
  // Bytes 12..31 and 36..47 are filled with distinct values. The record still matches, and the
  // bytes survive in the reserved fields: file byte 12 becomes reserved[0] and file byte 47
  // becomes reserved2[11].
  for (size_t i = 12; i < 32; i++) bytes[i] = static_cast<char>(0xA0 + i);
  for (size_t i = 36; i < 48; i++) bytes[i] = static_cast<char>(0x50 + i);
  std::unique_ptr<EInfoHeader> header(readBytes(bytes));
  ASSERT_NE(header, nullptr);
  ASSERT_EQ(header->records.count, 1);
  EXPECT_EQ(std::memcmp(header->records.data[0], level.get(), sizeof(EInfoTable)), 0);
  EXPECT_EQ(header->reserved[0], 0xA0 + 12);
  EXPECT_EQ(header->reserved2[11], 0x50 + 47);
}

TEST_F(Match3LevelFileTest, CellThreeTwoOfRecordZeroStartsAtOffset11416) {
  const auto level = m3::record(5, 5);
  std::string bytes = m3::levelFile({level.get()});
  // 48 + 16 + (2 x 20 + 3) x 264 = 11,416: flags, initial kind, spawner flag, sides, sequence and chances.
  const size_t at = 11416;
  bytes[at] = static_cast<char>(kCellActive | kCellNoMatch);
  putWord(bytes, at + 4, 7);
  bytes[at + 8] = 1;
  bytes[at + 12 + 3] = 1;
  bytes[at + 16] = 1;
  // sequence[29] lies at 24 + 4 x 29 = 140 within the cell.
  putWord(bytes, at + 24 + 4 * 29, 4);
  const float chance = 12.5f;
  uint32_t chanceWord;
  // The float's bits are copied into a word so that putWord writes the float's bytes.
  std::memcpy(&chanceWord, &chance, 4);
  putWord(bytes, at + 144 + 4 * 2, chanceWord);
  std::unique_ptr<EInfoHeader> header(readBytes(bytes));
  ASSERT_NE(header, nullptr);
  const EInfoCell& cell = header->records.data[0]->cell(3, 2);
  EXPECT_EQ(cell.flags, kCellActive | kCellNoMatch);
  EXPECT_EQ(cell.initialKind, 7);
  EXPECT_EQ(cell.hasSpawner, 1);
  EXPECT_EQ(cell.sides[3], 1);
  EXPECT_EQ(cell.sequenceMode, 1);
  EXPECT_EQ(cell.sequence[29], 4);
  EXPECT_FLOAT_EQ(cell.chances[2], 12.5f);
  // (2, 3) is a different cell from (3, 2) and keeps its default initial kind of -1.
  EXPECT_EQ(header->records.data[0]->cell(2, 3).initialKind, -1) << "the grid is row-major";
}

TEST_F(Match3LevelFileTest, RecordsOutsideTwentyByTwentyBecomeTheBuiltInLevel) {
  // Each size is 0 wide or tall, above 20, or negative. The bad record is replaced by the built-in
  // level, the good 20 x 20 record is kept, and the log names record 0.
  for (const auto& size : std::vector<std::pair<int, int>>{{0, 5}, {5, 0}, {21, 5}, {5, 21}, {-3, 4}}) {
    clearLogBuffer();
    auto bad = m3::record(5, 5);
    bad->columns = size.first;
    bad->rows = size.second;
    const auto good = m3::record(20, 20);
    std::unique_ptr<EInfoHeader> header(readBytes(m3::levelFile({bad.get(), good.get()})));
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(header->records.count, 2);
    EXPECT_EQ(std::memcmp(header->records.data[0], defaultLevel(), sizeof(EInfoTable)), 0)
        << size.first << " x " << size.second;
    EXPECT_EQ(header->records.data[1]->columns, 20);
    EXPECT_NE(logText().find("data/levels/board.m3bin: record 0"), std::string::npos) << logText();
  }
}

TEST_F(Match3LevelFileTest, BuiltInLevel) {
  const EInfoTable* level = defaultLevel();
  EXPECT_EQ(level, defaultLevel()) << "one shared record";
  EXPECT_EQ(level->columns, 9);
  EXPECT_EQ(level->rows, 9);
  EXPECT_FLOAT_EQ(level->reserved, 3.0f);
  EXPECT_EQ(level->dropSide, 2);
  for (const EInfoCell& cell : level->cells) {
    EXPECT_EQ(cell.flags, kCellActive);
    EXPECT_EQ(cell.initialKind, -1);
  }
  for (int r = 0; r < 9; r++)
    for (int c = 0; c < 9; c++) {
      const EInfoCell& cell = level->cell(c, r);
      // The sides, by index, mark the bottom row, the left column, the top row and the right
      // column.
      const uint8_t expected[4] = {r == 8, c == 0, r == 0, c == 8};
      const bool border = r == 0 || r == 8 || c == 0 || c == 8;
      EXPECT_EQ(cell.hasSpawner, border ? 1 : 0) << c << "," << r;
      for (int d = 0; d < 4; d++) EXPECT_EQ(cell.sides[d], expected[d]) << c << "," << r << " side " << d;
      EXPECT_EQ(cell.sequenceMode, 0);
      // Border cells spawn the first five kinds with chance 100 each, and interior cells spawn
      // nothing.
      for (int k = 0; k < 30; k++) EXPECT_FLOAT_EQ(cell.chances[k], border && k < 5 ? 100.0f : 0.0f);
    }
  EXPECT_EQ(level->cell(0, 0).sides[1] + level->cell(0, 0).sides[2], 2) << "a corner works for two sides";
  const uint32_t colours[5] = {0xFF00FFFFu, 0x00FF00FFu, 0x0000FFFFu, 0xFFFF00FFu, 0xFFFFFFFFu};
  for (int k = 0; k < 30; k++) {
    EXPECT_EQ(level->kinds[k].matchId, k);
    // Kinds 0..4 have the listed colours, and the rest 0xFFFFFFFF.
    EXPECT_EQ(level->kinds[k].colour, k < 5 ? colours[k] : 0xFFFFFFFFu);
  }
}

TEST_F(Match3LevelFileTest, DefaultRecord) {
  EInfoTable level;
  // Filling the record with 0x5A first makes sure every checked field was set by setDefaults.
  std::memset(static_cast<void*>(&level), 0x5A, sizeof level);
  level.setDefaults();
  EXPECT_EQ(level.columns, 0);
  EXPECT_EQ(level.rows, 0);
  EXPECT_EQ(level.reserved, 0.0f);
  EXPECT_EQ(level.dropSide, 2);
  for (const EInfoCell& cell : level.cells) {
    EXPECT_EQ(cell.flags, 0);
    EXPECT_EQ(cell.initialKind, -1);
    EXPECT_EQ(cell.hasSpawner, 0);
    for (int k = 0; k < 30; k++) {
      EXPECT_EQ(cell.sequence[k], -1);
      EXPECT_EQ(cell.chances[k], 0.0f);
    }
  }
  for (const EInfoKind& kind : level.kinds) {
    EXPECT_EQ(kind.matchId, -1);
    EXPECT_EQ(kind.colour, 0xFFFFFFFFu);
  }
}

}  // namespace
