// The level files of the second match-3 game: one record per board of a scene, read whole from
// "<folder>/<scene>.m3bin", and the built-in level used when a scene has no readable file.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "core/EArray.h"

namespace NSMatch3 {

constexpr int kGridSide = 20;                     // a record's cell grid is 20 x 20
constexpr int kGridCells = kGridSide * kGridSide;
constexpr int kKindCount = 30;                    // figure kinds, sequence entries and chances per cell

// Cell flags.
enum : uint8_t {
  kCellActive = 1u << 0,
  kCellFrozen = 1u << 2,
  kCellNoFill = 1u << 3,
  kCellNoMatch = 1u << 6,
};

// One cell of a record, as laid out in the file (264 bytes, little-endian).
struct EInfoCell {
  uint8_t flags;
  uint8_t unused1[3];
  int32_t initialKind;  // -1 none
  uint8_t hasSpawner;
  uint8_t unused2[3];
  uint8_t sides[4];  // byte d: the spawner works while the drop side is d
  uint8_t sequenceMode;
  uint8_t loopSequence;
  uint8_t unused3[6];
  int32_t sequence[kKindCount];
  float chances[kKindCount];
};

// A figure kind of a record: the match id copied into its figures, and its colour 0xRRGGBBAA.
struct EInfoKind {
  int32_t matchId;
  uint32_t colour;
};

// One level record (105,856 bytes): board size, the starting drop side, the 20 x 20 cells (row-major) and
// the 30 figure kinds. Copied as a block.
struct EInfoTable {
  int32_t columns;
  int32_t rows;
  float reserved;
  int32_t dropSide;
  EInfoCell cells[kGridCells];
  EInfoKind kinds[kKindCount];

  // The record made without a file: no cells, drop side 2, every cell and kind empty.
  void setDefaults();
  // Columns and rows within 1..20.
  bool hasValidSize() const { return columns >= 1 && columns <= kGridSide && rows >= 1 && rows <= kGridSide; }
  EInfoCell& cell(int column, int row) { return cells[row * kGridSide + column]; }
  const EInfoCell& cell(int column, int row) const { return cells[row * kGridSide + column]; }
};

static_assert(std::endian::native == std::endian::little, "level records are read as they lie in the file");
static_assert(sizeof(EInfoCell) == 264 && offsetof(EInfoCell, sequence) == 24 && offsetof(EInfoCell, chances) == 144);
static_assert(sizeof(EInfoTable) == 105856 && offsetof(EInfoTable, cells) == 16 &&
              offsetof(EInfoTable, kinds) == 105616);

constexpr uint32_t kLevelMagic = 0x4D334900;
constexpr uint32_t kLevelVersion = 1;
constexpr uint32_t kLevelHeaderSize = 48;
constexpr uint32_t kLevelRecordSize = sizeof(EInfoTable);

// A level file in memory: its header fields and a copy of each record, in file order (owned).
class EInfoHeader {
 public:
  EInfoHeader() { records.setGrowBy(10); }
  ~EInfoHeader() { records.deleteAll(); }
  EInfoHeader(const EInfoHeader&) = delete;
  EInfoHeader& operator=(const EInfoHeader&) = delete;

  uint32_t magic = kLevelMagic;
  uint32_t version = kLevelVersion;
  uint32_t fileSize = 0;
  uint8_t reserved[20] = {};
  int32_t recordCount = 0;
  uint8_t reserved2[12] = {};
  EArray<EInfoTable*, 0> records;
};

// Reads "<folder>/<name>.m3bin"; null when the file is missing (`*missing` set, nothing logged: the caller
// knows whether a level is needed) or refused (logged with the file's name). A record whose columns or rows are
// outside 1..20 is replaced by the built-in level (logged).
EInfoHeader* readLevelFile(const char* folder, const char* name, bool* missing = nullptr);
// The same checks on a file's bytes; `path` names the file in the log.
EInfoHeader* parseLevelFile(const uint8_t* data, uint64_t size, const char* path);
// The built-in level: 9 x 9 cells, spawners on the borders, kinds 0 to 4 (one shared record).
const EInfoTable* defaultLevel();

}  // namespace NSMatch3
