// The bubble shooter's level records, written into its scene's own script file as comment lines:
// ";###" then the numbers N|W|H| (slot 0-99, width, height) and any number of entries x|y|v| (column,
// row, template index), each number a run of decimal digits ended by '|', up to the end of the line.
#pragma once

#include <cstddef>
#include <cstdint>

struct HoBubbleLevel {
  HoBubbleLevel(int32_t w, int32_t h);
  ~HoBubbleLevel();
  HoBubbleLevel(const HoBubbleLevel&) = delete;
  HoBubbleLevel& operator=(const HoBubbleLevel&) = delete;

  // The cell (x, y), 255 (empty) outside the record.
  uint8_t cell(int32_t x, int32_t y) const {
    return x >= 0 && y >= 0 && x < width && y < height ? cells[y * width + x] : kEmpty;
  }

  static constexpr uint8_t kEmpty = 255;
  int32_t width, height;
  int32_t firstRow, lastRow;  // the smallest and largest row of an entry (height and 0 without entries)
  int32_t size;               // width x height
  uint8_t* cells;             // row-major; kEmpty or a template index
};

struct HoBubbleLevelTable {
  static constexpr int kSlots = 100;
  // A record's sides and cells are bounded before anything is allocated for it.
  static constexpr int32_t kMaxSide = 1024;
  static constexpr int32_t kMaxCells = 65536;

  HoBubbleLevelTable() = default;
  ~HoBubbleLevelTable() { clear(); }
  HoBubbleLevelTable(const HoBubbleLevelTable&) = delete;
  HoBubbleLevelTable& operator=(const HoBubbleLevelTable&) = delete;

  void clear();
  // The record of the slot, null when the slot is outside 0-99 or empty.
  HoBubbleLevel* at(int slot) const { return slot >= 0 && slot < kSlots ? slots[slot] : nullptr; }

  HoBubbleLevel* slots[kSlots] = {};
};

// Reads every level line of the text (`size` bytes, no terminator needed) into the table; a later record
// of a slot replaces the earlier one. Slots outside 0-99, entries outside the record's cells, records
// over the bounds and malformed numbers are left out, each with a log line naming `path`. The number of
// records stored.
int readBubbleLevelLines(const char* text, size_t size, const char* path, HoBubbleLevelTable* table);

// Reads the level lines of the file at the data path; false (table unchanged) when it cannot be read.
bool loadBubbleLevels(const char* path, HoBubbleLevelTable* table);
