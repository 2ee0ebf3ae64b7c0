/*
 * Parses ";###" level records from a text buffer into a table of 100 slots, each record a grid of
 * cells that starts empty and is then filled by its x|y|v entries. readBubbleLevelLines finds each
 * marker and hands the rest of its line to readRecord through a LineCursor. readRecord checks the
 * slot and size before allocating an HoBubbleLevel, fills it, and then replaces whatever the slot
 * held. loadBubbleLevels reads a file into an EFileBuffer and runs the same scan. The table owns
 * its records and deletes them in clear.
 */
#include "minigames/bubble/HoBubbleLevels.h"

#include <cstring>

#include "core/EFileBuffer.h"
#include "platform/KSystem.h"

HoBubbleLevel::HoBubbleLevel(int32_t w, int32_t h)
    : width(w), height(h), firstRow(h), lastRow(0), size(w * h), cells(size > 0 ? new uint8_t[size] : nullptr) {
  // 255 fits in a byte, so memset can set every cell to kEmpty.
  if (cells) std::memset(cells, kEmpty, static_cast<size_t>(size));
}

HoBubbleLevel::~HoBubbleLevel() { delete[] cells; }

void HoBubbleLevelTable::clear() {
  // Each slot is nulled after its delete, so a clear followed by the destructor's clear never
  // deletes a record twice.
  for (HoBubbleLevel*& slot : slots) {
    delete slot;
    slot = nullptr;
  }
}

namespace {

// Numbers past this are out of every range the records use.
constexpr int64_t kNumberCap = 1000000000;

enum class Read { Number, EndOfLine, Malformed };

struct LineCursor {
  const char* at;
  const char* end;

  // Either '\n' or '\r' ends a line, so records in LF and CRLF text both stop at the line end.
  bool atLineEnd() const { return at >= end || *at == '\n' || *at == '\r'; }

  // A run of digits ended by '|'; values over the cap stay at the cap.
  Read number(int64_t* out) {
    if (atLineEnd()) return Read::EndOfLine;
    int64_t value = 0;
    const char* start = at;
    while (at < end && *at >= '0' && *at <= '9') {
      // Once the value reaches the cap, further digits are skipped but still consumed, so int64
      // never overflows. For "12345678901|", accumulation stops at 1234567890, the last 1 is
      // skipped, and the stored value is the cap.
      if (value < kNumberCap) value = value * 10 + (*at - '0');
      at++;
    }
    // An empty run, such as a bare "|" or a letter, or digits not followed by '|' before the
    // buffer ends, is Malformed. A value like "5" directly followed by a newline is also
    // Malformed, not EndOfLine.
    if (at == start || at >= end || *at != '|') return Read::Malformed;
    at++;
    *out = value < kNumberCap ? value : kNumberCap;
    return Read::Number;
  }
};

const char* findMarker(const char* from, const char* end) {
  static const char kMarker[] = ";###";
  // The bound p + 4 <= end keeps memcmp inside the buffer. The marker is matched anywhere in a
  // line, not only at its start.
  for (const char* p = from; p + 4 <= end; p++)
    if (std::memcmp(p, kMarker, 4) == 0) return p;
  return nullptr;
}

const char* nextLine(const char* from, const char* end) {
  while (from < end && *from != '\n' && *from != '\r') from++;
  return from;
}

// One record from the rest of a marker's line; true when it was stored.
bool readRecord(LineCursor& line, const char* path, HoBubbleLevelTable* table) {
  int64_t header[3];
  for (int64_t& value : header) {
    const Read read = line.number(&value);
    // Both EndOfLine and Malformed reject the record here, before anything is allocated.
    if (read != Read::Number) {
      logWarning("Warning: %s: bubble level line without its slot, width and height, ignored", path);
      return false;
    }
  }
  const int64_t slot = header[0], width = header[1], height = header[2];
  if (slot < 0 || slot >= HoBubbleLevelTable::kSlots) {
    logWarning("Warning: %s: bubble level slot %lld outside 0-99, ignored", path, static_cast<long long>(slot));
    return false;
  }
  // The || short-circuits, so the product is only computed when both sides are at most 1024 and
  // cannot overflow. For example, 256 x 256 = 65536 passes, while 300 x 300 = 90000 is rejected.
  if (width > HoBubbleLevelTable::kMaxSide || height > HoBubbleLevelTable::kMaxSide ||
      width * height > HoBubbleLevelTable::kMaxCells) {
    logWarning("Warning: %s: bubble level %lld of %lld x %lld cells is larger than %d cells, ignored", path,
               static_cast<long long>(slot), static_cast<long long>(width), static_cast<long long>(height),
               static_cast<int>(HoBubbleLevelTable::kMaxCells));
    return false;
  }
  // With a side of 0, cells is null, but every entry then fails the x >= width or y >= height
  // test, so cells is never written.
  HoBubbleLevel* level = new HoBubbleLevel(static_cast<int32_t>(width), static_cast<int32_t>(height));
  int outside = 0;
  bool malformed = false;
  for (;;) {
    int64_t entry[3];
    Read read = Read::Number;
    // An entry cut short by the line end, such as "3|4|" and then a newline, ends the loop without
    // any warning and is dropped.
    for (int i = 0; i < 3 && read == Read::Number; i++) read = line.number(&entry[i]);
    if (read == Read::EndOfLine) break;
    if (read == Read::Malformed) {
      malformed = true;
      break;
    }
    const int64_t x = entry[0], y = entry[1];
    // Numbers are digit runs, so x and y are never negative and only the upper bounds need
    // checking.
    if (x >= width || y >= height) {
      outside++;
      continue;
    }
    // Only the low byte is kept, so v = 300 stores 44 and v = 255 leaves the cell empty.
    level->cells[y * width + x] = static_cast<uint8_t>(entry[2] & 0xFF);
    if (y < level->firstRow) level->firstRow = static_cast<int32_t>(y);
    if (y > level->lastRow) level->lastRow = static_cast<int32_t>(y);
  }
  if (malformed)
    logWarning("Warning: %s: bubble level %lld: a malformed number ends its line", path, static_cast<long long>(slot));
  if (outside > 0)
    logWarning("Warning: %s: bubble level %lld: %d entries outside its %lld x %lld cells ignored", path,
               static_cast<long long>(slot), outside, static_cast<long long>(width), static_cast<long long>(height));
  // Deleting null is a no-op, so a first record for a slot needs no special case, and a later
  // record replaces an earlier one.
  delete table->slots[slot];
  table->slots[slot] = level;
  return true;
}

}  // namespace

int readBubbleLevelLines(const char* text, size_t size, const char* path, HoBubbleLevelTable* table) {
  if (!text || !table) return 0;
  const char* end = text + size;
  int stored = 0;
  // After each record, the search resumes at the end of that marker's line.
  for (const char* marker = findMarker(text, end); marker; marker = findMarker(nextLine(marker + 4, end), end)) {
    LineCursor line{marker + 4, end};
    if (readRecord(line, path ? path : "", table)) stored++;
  }
  return stored;
}

bool loadBubbleLevels(const char* path, HoBubbleLevelTable* table) {
  EFileBuffer file;
  if (!path || !file.load(path)) return false;
  // The stored count is discarded, so a readable file with no records still returns true.
  readBubbleLevelLines(file.data, file.size, path, table);
  return true;
}
