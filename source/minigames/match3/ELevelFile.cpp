// Reading the level files of the second match-3 game, and the built-in level.
#include <cstdio>
#include <cstring>
#include <new>

#include "core/EFileBuffer.h"
#include "minigames/match3/EInfoTable.h"
#include "platform/KSystem.h"

namespace NSMatch3 {

namespace {

// Assembles a 32-bit value from four bytes, least significant first, so the result does not depend
// on the host's byte order; the bytes 01 02 03 04 give 0x04030201. The caller must make sure four
// bytes can be read.
uint32_t readWord(const uint8_t* data) {
  return static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 | static_cast<uint32_t>(data[2]) << 16 |
         static_cast<uint32_t>(data[3]) << 24;
}

// Builds the 9 by 9 level used when no file or record can be used: every cell is active, the
// border cells spawn any of the first five kinds with equal weight, and each kind's matchId equals
// its index.
EInfoTable makeDefaultLevel() {
  EInfoTable level;
  level.setDefaults();
  level.columns = 9;
  level.rows = 9;
  level.reserved = 3.0f;
  for (EInfoCell& cell : level.cells) cell.flags = kCellActive;
  // Each border spawns towards the board's inside: row 0 while figures drop down, row 8 while they drop up,
  // column 0 while they drop right, column 8 while they drop left.
  for (int row = 0; row < 9; row++)
    for (int column = 0; column < 9; column++) {
      EInfoCell& cell = level.cell(column, row);
      if (row == 0) cell.sides[2] = 1;
      if (row == 8) cell.sides[0] = 1;
      if (column == 0) cell.sides[1] = 1;
      if (column == 8) cell.sides[3] = 1;
      // Only border cells go on to the spawner set-up. A corner such as (0, 0) gets two side
      // flags, and interior cells keep the defaults from setDefaults.
      if (!(cell.sides[0] | cell.sides[1] | cell.sides[2] | cell.sides[3])) continue;
      cell.hasSpawner = 1;
      // These are equal weights. ESpawner::set scales them so they sum to 100, which gives 20 each
      // here.
      for (int kind = 0; kind < 5; kind++) cell.chances[kind] = 100.0f;
    }
  static const uint32_t kColours[5] = {0xFF00FFFFu, 0x00FF00FFu, 0x0000FFFFu, 0xFFFF00FFu, 0xFFFFFFFFu};
  for (int kind = 0; kind < kKindCount; kind++) {
    level.kinds[kind].matchId = kind;
    // Kinds from 5 upward keep the white colour that setDefaults gives them.
    if (kind < 5) level.kinds[kind].colour = kColours[kind];
  }
  return level;
}

}  // namespace

void EInfoTable::setDefaults() {
  // Every field not set below starts at zero, including the counts, the flags and the side flags
  // of all cells.
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  // Side 2 is also the side that ETable falls back to.
  dropSide = 2;
  for (EInfoCell& cell : cells) {
    // -1 means no initial figure, and in the sequence it marks an empty slot.
    cell.initialKind = -1;
    for (int32_t& kind : cell.sequence) kind = -1;
  }
  for (EInfoKind& kind : kinds) {
    kind.matchId = -1;
    kind.colour = 0xFFFFFFFFu;
  }
}

const EInfoTable* defaultLevel() {
  // Built on the first call. Every caller gets the same table, and boards or headers that need it
  // take copies.
  static const EInfoTable* const level = new EInfoTable(makeDefaultLevel());  // kept for the whole run
  return level;
}

// Returns a new header that owns one EInfoTable per record, or null when the data is shorter than
// the header, has the wrong magic or version, disagrees with its own size word or counts more
// records than it holds. The caller owns the result. A record with a bad size is replaced by the
// built-in level instead of failing the whole file.
EInfoHeader* parseLevelFile(const uint8_t* data, uint64_t size, const char* path) {
  if (!path) path = "";
  if (!data || size < kLevelHeaderSize) {
    logError("ERROR: level file %s is shorter than its header, the built-in level is used", path);
    return nullptr;
  }
  // The header words sit at offsets 0, 4, 8 and 32; the bytes between them are copied raw below.
  const uint32_t magic = readWord(data), version = readWord(data + 4), fileSize = readWord(data + 8);
  const int32_t count = static_cast<int32_t>(readWord(data + 32));
  if (magic != kLevelMagic || version != kLevelVersion) {
    logError("ERROR: level file %s is not a version 1 level file, the built-in level is used", path);
    return nullptr;
  }
  if (fileSize != size) {
    logError("ERROR: level file %s holds %llu bytes, its header says %u; the built-in level is used", path,
               static_cast<unsigned long long>(size), fileSize);
    return nullptr;
  }
  // The count comes from the file: negative, or more records than the bytes after the header hold, is refused.
  if (count < 0 || static_cast<uint64_t>(count) > (size - kLevelHeaderSize) / kLevelRecordSize) {
    logError("ERROR: level file %s promises %d records that it does not hold, the built-in level is used", path,
               count);
    return nullptr;
  }
  EInfoHeader* header = new EInfoHeader();
  header->magic = magic;
  header->version = version;
  header->fileSize = fileSize;
  std::memcpy(header->reserved, data + 12, sizeof header->reserved);
  header->recordCount = count;
  std::memcpy(header->reserved2, data + 36, sizeof header->reserved2);
  for (int32_t i = 0; i < count; i++) {
    EInfoTable* record = new EInfoTable;
    // Each record is copied byte for byte into the table, so the file's record layout has to match
    // EInfoTable's layout in memory.
    std::memcpy(static_cast<void*>(record), data + kLevelHeaderSize + static_cast<uint64_t>(i) * kLevelRecordSize,
                kLevelRecordSize);
    if (!record->hasValidSize()) {
      // Columns above 20 would read past the grid, none would divide by zero.
      logError("ERROR: level file %s: record %d has %d columns and %d rows (1 to 20 each), the built-in level "
                 "is used for it", path, i, record->columns, record->rows);
      *record = *defaultLevel();
    }
    header->records.add(record);
  }
  return header;
}

// Builds "folder/name.m3bin", where a null folder or name counts as empty. *missing is set only
// when loading fails, so the caller can tell an absent file from a bad one. A path of 260
// characters or more gives null and leaves missing false.
EInfoHeader* readLevelFile(const char* folder, const char* name, bool* missing) {
  if (missing) *missing = false;
  char path[260];
  const int length = std::snprintf(path, sizeof path, "%s/%s.m3bin", folder ? folder : "", name ? name : "");
  if (length <= 0 || length >= static_cast<int>(sizeof path)) return nullptr;
  EFileBuffer file;
  if (!file.load(path)) {
    if (missing) *missing = true;
    return nullptr;
  }
  // The buffer is freed when file goes out of scope, so parseLevelFile has to copy everything it
  // keeps.
  return parseLevelFile(reinterpret_cast<const uint8_t*>(file.data), file.size, path);
}

}  // namespace NSMatch3
