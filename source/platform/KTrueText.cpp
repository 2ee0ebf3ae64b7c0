/*
 * Loads a bitmap font and draws text with it. A version-2 "%ktext" glyph table gives each glyph's
 * source rectangle on one of up to K_TEXT_MAX_PAGES page pictures, its advance and its offsets,
 * and a per-block lookup maps code points to glyphs. Every drawing path walks the decoded
 * characters with a pen and queues quads in one batch shared by all faces. PageRun begins the
 * batch with a page's graphic and flushes queued quads whenever the page changes. PenWalk serves
 * cursor placement and hit-testing on one line. The block calls fill a KTextLayoutJob and hand it
 * to layoutTextBlock. loadFont or parseGlyphTable must succeed before anything is drawn.
 */
#include "platform/KTrueText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/KBatch.h"
#include "platform/KGraphic.h"
#include "platform/KPixelImage.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"
#include "platform/KTextEncoding.h"
#include "platform/KTextLayout.h"

namespace {

// One batch shared by every face. The first constructor that finds it null creates it.
// setSharedBatch only swaps the pointer, and only deleteSharedBatch deletes it.
KBatch* g_sharedBatch = nullptr;

// 2048 code points per block, matching the 11-bit shift and the 0x7FF mask used by
// buildGlyphLookup and glyphIndex.
constexpr int kBlockEntries = 2048;
// Only the first 255 bytes of a glyph line are parsed; numbers past that are ignored.
constexpr int kMaxLineRead = 255;
constexpr int kPathSize = 260;

// Rounds to nearest with halves going up: 2.5 gives 3, -2.5 gives -2.
inline float roundHalfUp(float v) { return std::floor(v + 0.5f); }

inline bool isLineEnd(char c) { return c == '\r' || c == '\n'; }
// The same six characters that isspace accepts in the C locale.
inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// One "%ld" conversion within [*p, end): white space, an optional sign, decimal digits.
bool readLong(const char** p, const char* end, long* out) {
  const char* s = *p;
  while (s < end && isSpace(*s)) s++;
  bool negative = false;
  if (s < end && (*s == '-' || *s == '+')) negative = *s++ == '-';
  // On failure *p is left untouched, e.g. for "-x" or an empty range.
  if (s >= end || *s < '0' || *s > '9') return false;
  long value = 0;
  // Past 10^11 the value stops growing, but the digits are still consumed, so the next conversion
  // starts after the whole number. For example, "123" builds 1, then 12, then 123.
  for (; s < end && *s >= '0' && *s <= '9'; s++) value = value > 100000000000L ? value : value * 10 + (*s - '0');
  *out = negative ? -value : value;
  *p = s;
  return true;
}

}  // namespace

// Page switching of the shared batch while a line is drawn.
struct KTrueText::PageRun {
  // The face whose pages and colour are used.
  KTrueText* face;
  // Null turns every use() into false, so nothing is drawn.
  KBatch* batch;
  // Whether use() reapplies the face colour on each page switch. Only drawTextInQuad sets this.
  bool setColour;
  // The page the batch was last begun with; -1 until the first glyph.
  int current = -1;

  // The graphic a glyph draws with, begun in the batch; null when it cannot be drawn.
  bool use(int pageIndex) {
    if (!batch) return false;
    // When page() gives no graphic the glyph is skipped. Callers still advance their pen.
    KGraphic* graphic = face->page(pageIndex);
    if (!graphic) return false;
    if (pageIndex != current) {
      // Quads of the previous page are flushed before switching, because a batch is begun with one
      // graphic at a time.
      if (current >= 0) batch->flushQuads();
      if (setColour) graphic->setDrawColour(face->colour_[0], face->colour_[1], face->colour_[2], face->colour_[3]);
      batch->beginWith(graphic);
      current = pageIndex;
    }
    return true;
  }
  // Sends the quads queued so far. Used just before a cursor callback runs.
  void flush() {
    if (batch && current >= 0) batch->flushQuads();
  }
  // Begins the current page again after a flush. Because current does not change, later glyphs of
  // the same page need no use() switch.
  void resume() {
    if (batch && current >= 0) batch->beginWith(face->page(current));
  }
  void finish() { flush(); }
};

// Creates the shared batch only when none exists, with room reserved for 200 quads.
KTrueText::KTrueText() {
  if (!g_sharedBatch) {
    g_sharedBatch = createBatch();
    if (g_sharedBatch) g_sharedBatch->reserveQuads(200);
  }
}

// Deletes this face's page graphics. The shared batch is left alone.
KTrueText::~KTrueText() {
  for (int i = K_TEXT_MAX_PAGES - 1; i >= 0; i--) {
    delete pages_[i];
    pages_[i] = nullptr;
  }
}

KBatch* KTrueText::sharedBatch() { return g_sharedBatch; }

void KTrueText::setSharedBatch(KBatch* batch) { g_sharedBatch = batch; }

void KTrueText::deleteSharedBatch() {
  delete g_sharedBatch;
  g_sharedBatch = nullptr;
}

// ---- Glyph table ----

void KTrueText::dropGlyphTable() {
  glyphs_.clear();
  blockNumbers_.clear();
  blockTables_.clear();
  // After any table is parsed, codes without an entry map to glyph 0, the first line of the table.
  missingGlyph_ = 0;
}

// The buffer filled by readWholeResource is released here with delete[] once parsing ends,
// whatever the result.
bool KTrueText::readGlyphTable(const char* path, int* pageCount, int* glyphCount) {
  dropGlyphTable();
  char* data = nullptr;
  uint32_t size = 0;
  if (!readWholeResource(path, &data, &size)) {
    problem = "there is no such file";
    return false;
  }
  bool ok = parseGlyphTable(data, size, pageCount, glyphCount);
  delete[] data;
  return ok;
}

// Refusals leave the table empty and put the reason in problem. A short table is still accepted.
bool KTrueText::parseGlyphTable(const char* data, size_t size, int* pageCount, int* glyphCount) {
  dropGlyphTable();
  problem.clear();
  auto refuse = [this](const std::string& why) {
    problem = why;
    return false;
  };
  // The header needs at least one byte after "%ktext ".
  if (!data || size <= 7 || memcmp(data, "%ktext ", 7) != 0) return refuse("it does not begin with \"%ktext \"");
  const char* end = data + size;
  const char* p = data + 7;
  long version = 0, pages = 0, count = 0;
  if (!readLong(&p, end, &version) || !readLong(&p, end, &pages) || !readLong(&p, end, &count))
    return refuse("its first line is not \"%ktext VERSION PAGES GLYPHS\"");
  // Only version 2 is understood.
  if (version != 2) return refuse("it is of version " + std::to_string(version) + ", not 2");
  // A font has at most 16 pages; the glyph count must fit the file (each line takes more than a byte).
  if (pages < 0 || pages > K_TEXT_MAX_PAGES)
    return refuse("it has " + std::to_string(pages) + " pages (at most " + std::to_string(K_TEXT_MAX_PAGES) + ")");
  while (p < end && !isLineEnd(*p)) p++;
  while (p < end && isLineEnd(*p)) p++;
  // Every glyph line needs at least one byte, so this bounds the allocation below. With 10 bytes
  // left, a count of 50 is refused.
  if (count < 0 || count > end - p)
    return refuse("it promises " + std::to_string(count) + " glyphs, more than its " +
                  std::to_string(end - p) + " bytes can hold");

  // One entry more than count, all default-initialised, so short tables leave their unread glyphs
  // empty.
  glyphs_.assign(size_t(count) + 1, KGlyph{});
  int fontHeight = 0;
  long read = 0;
  // read counts the lines actually parsed. The loop may stop early at the end of the data.
  for (long g = 0; g < count && p < end; g++, read++) {
    const char* lineEnd = p;
    while (lineEnd < end && !isLineEnd(*lineEnd)) lineEnd++;
    const char* readEnd = std::min(lineEnd, p + kMaxLineRead);
    // Zeroed so that numbers missing from a short line read as 0.
    long v[10] = {};
    const char* q = p;
    // Takes up to ten numbers and stops at the first thing that is not one.
    for (int k = 0; k < 10 && readLong(&q, readEnd, &v[k]); k++) {
    }
    KGlyph& glyph = glyphs_[size_t(g)];
    glyph.code = int32_t(v[0]);
    // The int16_t casts keep only 16 bits, so 70000 becomes 4464.
    glyph.x1 = float(int16_t(v[1]));
    glyph.y1 = float(int16_t(v[2]));
    glyph.x2 = float(int16_t(v[3]));
    glyph.y2 = float(int16_t(v[4]));
    glyph.advance = float(int16_t(v[5]));
    // Every line carries the font height; the last parsed line's value is kept.
    fontHeight = int32_t(v[6]);
    // A page outside [0, pages) becomes -1.
    glyph.page = v[7] >= 0 && v[7] < pages ? int32_t(v[7]) : -1;
    glyph.offsetX = float(int32_t(v[8]));
    glyph.offsetY = float(int32_t(v[9]));
    // Runs of line ends, blank lines included, are skipped, so a blank line never counts as a
    // glyph.
    p = lineEnd;
    while (p < end && isLineEnd(*p)) p++;
  }
  // A table cut short keeps the glyphs it holds; the rest stay empty, and the damage is told.
  if (read < count) problem = "it promises " + std::to_string(count) + " glyphs and holds " + std::to_string(read);
  fontHeight_ = fontHeight;
  buildGlyphLookup();
  if (pageCount) *pageCount = int(pages);
  if (glyphCount) *glyphCount = int(count);
  // True even for a cut-short table; problem then holds the mismatch.
  return true;
}

// One table of 2048 entries per block of code points, in the order the blocks first appear; a block seen
// again fills its first table (so glyph codes that alternate between blocks cannot make a table per line).
// Codes above U+10FFFF, negative ones included, get no entry.
void KTrueText::buildGlyphLookup() {
  blockNumbers_.clear();
  blockTables_.clear();
  constexpr uint32_t kLastCode = 0x10FFFF;
  // One slot per 2048-code block up to U+10FFFF: 0x10FFFF >> 11 is 543, so this stack array holds
  // 544 ints.
  int tableOfBlock[(kLastCode >> 11) + 1];
  std::fill(std::begin(tableOfBlock), std::end(tableOfBlock), -1);
  const int count = glyphCount();
  for (int i = 0; i < count; i++) {
    const uint32_t code = uint32_t(glyphs_[i].code);
    // The unsigned cast turns negative codes into huge values, which are skipped here.
    if (code > kLastCode) continue;
    const uint32_t block = code >> 11;
    if (tableOfBlock[block] < 0) {
      tableOfBlock[block] = int(blockNumbers_.size());
      blockNumbers_.push_back(int32_t(block));
      // Each new block appends 2048 zero entries.
      blockTables_.resize(blockNumbers_.size() * kBlockEntries, 0);
    }
    // Stores index + 1 so that 0 means no entry. A code listed twice keeps its later line. Code
    // 0x41 lands in block 0, slot 0x41.
    blockTables_[size_t(tableOfBlock[block]) * kBlockEntries + (code & 0x7FF)] = i + 1;
  }
}

int KTrueText::glyphIndex(uint32_t code) const {
  // U+FEFF never has a glyph, so callers skip it without moving the pen.
  if (glyphs_.empty() || code == 0xFEFF) return -1;
  const int32_t block = int32_t(code >> 11);
  // A linear scan over the blocks in the order they first appeared.
  for (size_t b = 0; b < blockNumbers_.size(); b++) {
    if (blockNumbers_[b] != block) continue;
    int32_t entry = blockTables_[b * kBlockEntries + (code & 0x7FF)];
    // A code in a known block but without its own entry, or in an unknown block (below), gets
    // missingGlyph_. Codes above U+10FFFF always fall through to that path.
    return entry ? entry - 1 : missingGlyph_;
  }
  return missingGlyph_;
}

// Keeps source rectangles inside the page picture. x2 = x1 - 1 means zero width, since drawing
// uses x2 + 1. On a 64-wide page, x1 = 60 and x2 = 70 become x2 = 63. The max() calls keep each
// clamp's low bound at or below its high bound.
void KTrueText::clampGlyphsToPage(int page, float width, float height) {
  for (KGlyph& g : glyphs_) {
    if (g.page != page) continue;
    g.x1 = std::clamp(g.x1, 0.0f, std::max(0.0f, width));
    g.y1 = std::clamp(g.y1, 0.0f, std::max(0.0f, height));
    g.x2 = std::clamp(g.x2, g.x1 - 1, std::max(g.x1 - 1, width - 1));
    g.y2 = std::clamp(g.y2, g.y1 - 1, std::max(g.y1 - 1, height - 1));
  }
}

// Adds one to the digits just before the last dot (or the end). "font9.png" becomes "font10.png",
// "page01.png" becomes "page2.png" because leading zeros are dropped, and "font.png" becomes
// "font2.png". Returns false and leaves the name unchanged when the result would not fit in 260
// bytes.
bool nextPageImageName(char* name) {
  // Names longer than 259 characters are cut there first.
  const size_t length = strnlen(name, kPathSize - 1);
  name[length] = 0;
  const char* dot = strrchr(name, '.');
  const size_t end = dot ? size_t(dot - name) : length;
  size_t start = end;
  while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') start--;

  // Decimal text of the number there plus one (1 when there are no digits).
  char number[kPathSize + 2];
  size_t first = start;
  while (first < end && name[first] == '0') first++;
  size_t digits = end - first;
  if (start == end) {
    strcpy(number, "2");
  } else {
    memcpy(number + 1, name + first, digits);
    // A spare leading '0' takes the carry: "99" gives "099", then "100".
    number[0] = '0';
    number[digits + 1] = 0;
    size_t i = digits;
    while (number[i] == '9') number[i--] = '0';
    number[i]++;
    // With no carry, the spare '0' is removed again.
    if (number[0] == '0') memmove(number, number + 1, digits + 1);
  }
  const size_t numberLength = strlen(number);
  const size_t newLength = start + numberLength + (length - end);
  if (newLength >= kPathSize) return false;
  // Moves the tail, terminator included, to make room for a number of different length.
  memmove(name + start + numberLength, name + end, length - end + 1);
  memcpy(name + start, number, numberLength);
  return true;
}

// The page image name given names page 0. Each later page's name is derived from the one before
// it.
bool KTrueText::loadFont(const char* descriptionPath, const char* pageImageName) {
  char path[kPathSize];
  int pages = 0, count = 0;
  if (!readGlyphTable(makeDataPath(descriptionPath, path), &pages, &count)) return false;
  char name[kPathSize];
  snprintf(name, sizeof name, "%s", pageImageName ? pageImageName : "");
  pagePaths.clear();
  for (int i = 0; i < pages; i++) {
    if (i > 0) nextPageImageName(name);
    pagePaths.push_back(name);
    // Cleared so that a message added afterwards belongs to this page.
    clearPictureProblem();
    if (!loadPage(makeDataPath(name, path), i)) {
      // A graphic that was created but could not read its picture fails the load. When
      // createGraphic gives nothing, only the table is kept.
      if (!pages_[i]) continue;  // no graphics in this program: the table alone is read
      problem = std::string("its page picture ") + name + " cannot be read";
      if (*pictureProblem()) problem += std::string(": ") + pictureProblem();
      return false;
    }
    // Clamping uses the real picture size, so glyphs of a smaller picture cannot sample past its
    // edge.
    clampGlyphsToPage(i, pages_[i]->imageWidth(), pages_[i]->imageHeight());
  }
  return true;
}

// Replaces any earlier graphic at this index. Colour and blend mode are applied even when the
// picture failed to load.
bool KTrueText::loadPage(const char* path, int index) {
  if (index < 0 || index >= K_TEXT_MAX_PAGES) return false;
  delete pages_[index];
  pages_[index] = createGraphic();
  KGraphic* graphic = pages_[index];
  if (!graphic) return false;
  graphic->setSmoothing(true);
  bool ok = graphic->loadImageFile(path, 0);
  graphic->setDrawColour(colour_[0], colour_[1], colour_[2], colour_[3]);
  graphic->setBlendMode(pageBlendMode_);
  return ok;
}

// ---- Settings and queries ----

int KTrueText::encodingInUse() { return textEncodingInUse(); }

// A linear scan over the raw table codes. It does not use the lookup, so it ignores block handling
// and the U+FEFF rule.
bool KTrueText::hasGlyphKey(uint32_t code) {
  const int count = glyphCount();
  for (int i = 0; i < count; i++)
    if (uint32_t(glyphs_[i].code) == code) return true;
  return false;
}

bool KTrueText::hasGlyph(uint32_t code) {
  // The table's own entry, not the missing-glyph stand-in.
  int index = glyphIndex(code);
  // The code comparison rejects the glyph-0 result that glyphIndex gives for unknown codes.
  return index >= 0 && uint32_t(glyphs_[index].code) == code;
}

int KTrueText::lineHeight() { return fontHeight_; }
float KTrueText::lineSpacing() { return lineSpacing_; }
void KTrueText::setLineSpacing(float spacing) { lineSpacing_ = spacing; }
void KTrueText::setSpaceExtra(float spaceExtra) { spaceExtra_ = spaceExtra; }
float KTrueText::charLeftOffset(uint32_t) { return 0; }

// extra is added only when a glyph is found. Unknown codes still measure as glyph 0 once a table
// is loaded.
float KTrueText::charAdvance(uint32_t code, float extra) {
  if (code == 0) return 0;
  int index = glyphIndex(code);
  return index < 0 ? 0 : glyphs_[index].advance + extra;
}

// Stored so that pages loaded later pick it up in loadPage, and applied now to every page already
// loaded.
void KTrueText::setTextColour(float red, float green, float blue, float alpha) {
  colour_[0] = red;
  colour_[1] = green;
  colour_[2] = blue;
  colour_[3] = alpha;
  for (KGraphic* graphic : pages_)
    if (graphic) graphic->setDrawColour(red, green, blue, alpha);
}

void KTrueText::setTextColourB(float red, float green, float blue, float alpha) {
  setTextColour(red, green, blue, alpha);
}

// Passed as the alpha of every sprite queued by the line and clipped drawing paths.
void KTrueText::setTextOpacity(float opacity) { opacity_ = opacity; }

void KTrueText::setPageBlending(int mode) {
  pageBlendMode_ = mode;
  for (KGraphic* graphic : pages_)
    if (graphic) graphic->setBlendMode(mode);
}

// ---- Measuring and locating ----

float KTrueText::measure(const void* text, int count, float extra, float scale, int encoding) {
  if (!text) return 0;
  float width = 0;
  int position = 0;
  // A negative count reads up to the terminator.
  for (int n = 0; count < 0 || n < count; n++) {
    uint32_t c = decodeChar(encoding, text, &position, true);
    if (c == 0) break;
    int index = glyphIndex(c);
    // spaceExtra_ is not added here, unlike drawLine. With advances 10, 5 and 10 for "a b", extra
    // 1 and scale 2, the result is (11 + 6 + 11) * 2 = 56.
    if (index >= 0) width += glyphs_[index].advance + extra;
  }
  return width * scale;
}

float KTrueText::measureText(const void* text, float extra, float scale, int encoding) {
  return measure(text, -1, extra, scale, resolveTextEncoding(encoding));
}

float KTrueText::measureChars(const void* text, int count, float extra, float scale) {
  // A negative count becomes 0, which measures nothing instead of reading to the terminator.
  return measure(text, std::max(count, 0), extra, scale, textEncodingInUse());
}

// The characters of a text one by one with the pen that reaches them.
struct KTrueText::PenWalk {
  const KTrueText& face;
  const void* text;
  int encoding;
  // Left edge of the current character; step() moves it to the next one.
  float pen;
  float extra;
  int position = 0;
  int count = 0;  // characters walked, those without a glyph included
  uint32_t code = 0;
  const KGlyph* glyph = nullptr;  // null for a character without a glyph

  bool next() {
    code = text ? decodeChar(encoding, text, &position, true) : 0;
    if (code == 0) return false;
    int index = face.glyphIndex(code);
    glyph = index < 0 ? nullptr : &face.glyphs_[size_t(index)];
    return true;
  }
  void step() {
    // Characters without a glyph are counted but do not move the pen.
    if (glyph) pen += glyph->advance + extra + (code == ' ' ? face.spaceExtra_ : 0);
    count++;
  }
  // The space glyph drawn after the end of the text, or null.
  const KGlyph* spaceGlyph() const {
    // Used when the index equals the text's length, so a cursor after the last character gets the
    // width of a space.
    int index = face.glyphIndex(' ');
    return index < 0 ? nullptr : &face.glyphs_[size_t(index)];
  }
};

// Returns the pen at the index-th character as its left edge, and that plus the glyph's advance
// (without extra) as its right. With advances of 8, x = 10, offset 2 and index 1, left is 20 and
// right 28. A character without a glyph is never matched, and on failure both outputs are x
// without the offset.
bool KTrueText::locate(const void* text, float x, float offset, float extra, int index, float* outLeft,
                       float* outRight, int encoding, bool roundX) {
  PenWalk walk{*this, text, resolveTextEncoding(encoding), x + offset, extra};
  const KGlyph* found = nullptr;
  for (; walk.next(); walk.step())
    if (walk.count == index && walk.glyph) {
      found = walk.glyph;
      break;
    }
  if (!found && index == walk.count) found = walk.spaceGlyph();
  if (!found) {
    *outLeft = x;
    *outRight = x;
    return false;
  }
  *outLeft = roundX ? roundHalfUp(walk.pen) : walk.pen;
  *outRight = *outLeft + found->advance;
  return true;
}

// The unnamed y arguments are ignored. Rounded float edges are cut to int.
bool KTrueText::locateChar(const void* text, int x, int, int offset, float extra, int index, int* outLeft,
                           int* outRight, int encoding) {
  float left = 0, right = 0;
  bool found = locate(text, float(x), float(offset), extra, index, &left, &right, encoding, true);
  if (outLeft) *outLeft = int(left);
  if (outRight) *outRight = int(right);
  return found;
}

// Same as locateChar with no rounding.
bool KTrueText::locateCharF(const void* text, float x, float, float offset, float extra, int index, float* outLeft,
                            float* outRight, int encoding) {
  float left = 0, right = 0;
  bool found = locate(text, x, offset, extra, index, &left, &right, encoding, false);
  if (outLeft) *outLeft = left;
  if (outRight) *outRight = right;
  return found;
}

// Maps a point to the character whose span holds it. Negative extra and space extra are left out
// of the span, so spans may overlap and the first one wins. Past the text, the width of a space
// maps to the text's length. Further points give that length when clamp is set, otherwise -1. For
// "ab" with advances of 8 from x = 0, 9 gives 1 and 40 gives 2 or -1.
int KTrueText::indexAtX(const void* text, float x, float offset, float extra, float targetX, bool clamp,
                        int encoding) {
  PenWalk walk{*this, text, resolveTextEncoding(encoding), x + offset, extra};
  if (clamp && targetX < walk.pen) return 0;
  for (; walk.next(); walk.step()) {
    if (!walk.glyph) continue;
    float span = walk.glyph->advance + std::max(extra, 0.0f);
    if (walk.code == ' ') span += std::max(spaceExtra_, 0.0f);
    if (targetX >= walk.pen && targetX < walk.pen + span) return walk.count;
  }
  const KGlyph* space = walk.spaceGlyph();
  if (space && targetX >= walk.pen && targetX < walk.pen + space->advance) return walk.count;
  return clamp ? walk.count : -1;
}

int KTrueText::charIndexAtX(const void* text, int x, int, int offset, float extra, int targetX, bool clamp,
                            int encoding) {
  return indexAtX(text, float(x), float(offset), extra, float(targetX), clamp, encoding);
}

int KTrueText::charIndexAtXF(const void* text, float x, float, float offset, float extra, float targetX, bool clamp,
                             int encoding) {
  return indexAtX(text, x, offset, extra, targetX, clamp, encoding);
}

// ---- Line drawing ----

void KTrueText::drawLine(const void* text, float x, float y, float extra, float scale, int encoding, bool roundX) {
  // Nothing is drawn without text or without loaded glyphs.
  if (!text || isEmpty()) return;
  const int enc = resolveTextEncoding(encoding);
  PageRun run{this, g_sharedBatch, false};
  float pen = x;
  int position = 0;
  while (uint32_t c = decodeChar(enc, text, &position, true)) {
    int index = glyphIndex(c);
    if (index < 0) continue;
    const KGlyph& g = glyphs_[index];
    if (run.use(g.page)) {
      float gx = roundX ? roundHalfUp(pen) : pen;
      // Only the position is rounded; the pen keeps its fraction, so rounding errors do not add up
      // along the line.
      run.batch->addSpriteScaled(g.x1, g.y1, g.x2 + 1, g.y2 + 1, gx + g.offsetX, y + g.offsetY, 1, opacity_, 0, 0);
    }
    // Scale moves only the pen; the sprite itself is queued at 1.
    pen += (g.advance + extra) * scale;
    if (c == ' ') pen += spaceExtra_ * scale;
  }
  run.finish();
}

void KTrueText::drawLineRight(const void* text, float x, float y, float extra) {
  if (!text || isEmpty()) return;
  const int enc = textEncodingInUse();
  int position = 0;
  // The first pass only moves position to the terminator.
  while (decodeChar(enc, text, &position, true)) {
  }
  PageRun run{this, g_sharedBatch, false};
  float pen = x;
  // Decoding starts from the terminator with the last argument false. Each advance plus extra is
  // subtracted before the glyph is drawn at the floored pen, so the text ends at x. Space extra
  // and scale are not used.
  while (uint32_t c = decodeChar(enc, text, &position, false)) {
    int index = glyphIndex(c);
    if (index < 0) continue;
    const KGlyph& g = glyphs_[index];
    pen -= g.advance + extra;
    if (run.use(g.page))
      run.batch->addSpriteScaled(g.x1, g.y1, g.x2 + 1, g.y2 + 1, std::floor(pen) + g.offsetX, y + g.offsetY, 1,
                                 opacity_, 0, 0);
  }
  run.finish();
}

void KTrueText::drawTextLeft(const void* text, int x, int y, float extra, int encoding) {
  drawLine(text, float(x), float(y), extra, 1, encoding, true);
}

void KTrueText::drawTextLeftF(const void* text, float x, float y, float extra, float scale, int encoding) {
  drawLine(text, x, y, extra, scale, encoding, false);
}

void KTrueText::drawTextRight(const void* text, int x, int y, float extra) {
  drawLineRight(text, float(x), float(y), extra);
}

void KTrueText::drawTextRightF(const void* text, float x, float y, float extra) { drawLineRight(text, x, y, extra); }

void KTrueText::drawTextCentred(const void* text, int left, int right, int y, float extra) {
  // Integer halving: left 0, right 101 and width 40 give x = 30.
  int width = int(measureText(text, extra, 1, -1));
  drawTextLeft(text, left + (right - width - left) / 2, y, extra, -1);
}

void KTrueText::drawTextCentredF(const void* text, float left, float right, float y, float extra) {
  float width = measureText(text, extra, 1, -1);
  drawTextLeftF(text, left + (right - left - width) * 0.5f, y, extra, 1, -1);
}

namespace {
// snprintf cuts numbers longer than 15 characters.
struct NumberText {
  char text[16];
  explicit NumberText(long number) { snprintf(text, sizeof text, "%ld", number); }
};
}  // namespace

void KTrueText::drawNumberLeft(long number, int x, int y, float extra) {
  drawTextLeft(NumberText(number).text, x, y, extra, -1);
}
void KTrueText::drawNumberRight(long number, int x, int y, float extra) {
  drawTextRight(NumberText(number).text, x, y, extra);
}
void KTrueText::drawNumberCentred(long number, int left, int right, int y, float extra) {
  drawTextCentred(NumberText(number).text, left, right, y, extra);
}
void KTrueText::drawNumberLeftF(long number, float x, float y, float extra, float scale) {
  drawTextLeftF(NumberText(number).text, x, y, extra, scale, -1);
}
void KTrueText::drawNumberRightF(long number, float x, float y, float extra) {
  drawTextRightF(NumberText(number).text, x, y, extra);
}
void KTrueText::drawNumberCentredF(long number, float left, float right, float y, float extra) {
  drawTextCentredF(NumberText(number).text, left, right, y, extra);
}

void KTrueText::drawWithCallback(const void* text, float clipLeft, float clipTop, float clipRight, float clipBottom,
                                 float scrollX, float offsetY, float extra, int cursorIndex, KTextCallback callback,
                                 void* callbackValue, int encoding, bool roundX) {
  if (!text || isEmpty()) return;
  const int enc = resolveTextEncoding(encoding);
  // An inverted clip collapses to zero width or height, so nothing passes it.
  if (clipRight < clipLeft) clipRight = clipLeft;
  if (clipBottom < clipTop) clipBottom = clipTop;
  PageRun run{this, g_sharedBatch, false};
  // A negative scrollX shifts the text left past clipLeft; those glyphs are cut or skipped below.
  float pen = clipLeft + scrollX;
  float cursor[4] = {};
  bool cursorMet = false;
  int position = 0;
  // The loop takes one extra step at the terminator, placed like a space glyph but never drawn, so
  // a cursor can sit after the last character.
  for (int index = 0;; index++) {
    uint32_t c = decodeChar(enc, text, &position, true);
    const bool terminator = c == 0;
    // Without a space glyph the terminator step ends the loop, and no end cursor is reported.
    int gi = glyphIndex(terminator ? ' ' : c);
    if (gi < 0) {
      if (terminator) break;
      continue;
    }
    const KGlyph& g = glyphs_[gi];
    float gx = pen + g.offsetX;
    if (roundX) gx = roundHalfUp(gx);
    // Stops at the first glyph starting at or past clipRight, so a cursor beyond it is never met.
    if (gx >= clipRight) break;

    // Vertical clipping.
    float top = clipTop + offsetY + g.offsetY;
    float height = g.y2 + 1 - g.y1;
    float sourceY = g.y1;
    // The bottom is cut first, then the top. A glyph outside the clip ends with height <= 0 and is
    // not drawn.
    if (top + height > clipBottom) height = clipBottom - top;
    if (top < clipTop) {
      float d = clipTop - top;
      sourceY += d;
      height -= d;
      top = clipTop;
    }
    // Horizontal clipping.
    float width = g.x2 + 1 - g.x1;
    float advance = g.advance;
    float sourceX = g.x1;
    float leftCut = 0;
    // Decided before any cutting: a glyph whose advance ends left of clipLeft is not drawn, but it
    // can still carry the cursor.
    const bool leftOfClip = gx + g.advance < clipLeft;
    if (gx + width > clipRight) width = clipRight - gx;
    if (gx + advance > clipRight) advance = clipRight - gx;
    // Taken after the right cuts and before the left cut. With gx 95, clipLeft 100, advance 10 and
    // width 8, the cursor spans 100 to 105.
    const float cutExtent = std::max(advance, width);
    if (gx < clipLeft) {
      leftCut = clipLeft - gx;
      sourceX += leftCut;
      width -= leftCut;
      gx = clipLeft;
    }

    const bool isCursor = index == cursorIndex && callback;
    if (isCursor) {
      cursor[0] = gx;
      // The cursor box is the line's font height from clipTop + offsetY, kept inside the clip.
      cursor[1] = std::max(clipTop, clipTop + offsetY);
      cursor[2] = gx + cutExtent - leftCut;
      cursor[3] = std::min(clipBottom, clipTop + offsetY + float(fontHeight_));
      cursorMet = true;
      // Quads queued before the cursor are sent before phase 0. The glyph is drawn between phases
      // 0 and 1, and phase 2 comes after the whole line is finished.
      run.flush();
      callback(this, callbackValue, 0, cursor[0], cursor[1], cursor[2], cursor[3]);
      if (!terminator) run.resume();
    }
    if (!terminator && !leftOfClip && width > 0 && height > 0 && run.use(g.page))
      run.batch->addSpriteScaled(sourceX, sourceY, sourceX + width, sourceY + height, gx, top, 1, opacity_, 0, 0);
    if (isCursor) {
      run.flush();
      callback(this, callbackValue, 1, cursor[0], cursor[1], cursor[2], cursor[3]);
      if (!terminator) run.resume();
    }
    if (terminator) break;
    // The pen moves by the full advance, not the clipped one.
    pen += g.advance + extra;
    if (c == ' ') pen += spaceExtra_;
  }
  run.finish();
  if (callback && cursorMet) callback(this, callbackValue, 2, cursor[0], cursor[1], cursor[2], cursor[3]);
}

void KTrueText::drawTextWithCallback(const void* text, int clipLeft, int clipTop, int clipRight, int clipBottom,
                                     int scrollX, int offsetY, float extra, int cursorIndex, KTextCallback callback,
                                     void* callbackValue, int encoding) {
  drawWithCallback(text, float(clipLeft), float(clipTop), float(clipRight), float(clipBottom), float(scrollX),
                   float(offsetY), extra, cursorIndex, callback, callbackValue, encoding, true);
}

void KTrueText::drawTextWithCallbackF(const void* text, float clipLeft, float clipTop, float clipRight,
                                      float clipBottom, float scrollX, float offsetY, float extra, int cursorIndex,
                                      KTextCallback callback, void* callbackValue, int encoding) {
  drawWithCallback(text, clipLeft, clipTop, clipRight, clipBottom, scrollX, offsetY, extra, cursorIndex, callback,
                   callbackValue, encoding, false);
}

// Lays text across the quad p1 (top-left), p2, p3, p4 (bottom-left). A pen position u = pen / w,
// measured along the mid-line, is mapped onto the top and bottom edges by their own lengths, so
// glyphs stretch with the quad.
void KTrueText::drawTextInQuad(const void* text, float x1, float y1, float x2, float y2, float x3, float y3,
                               float x4, float y4, float extra, int encoding, bool fixedWidth, bool centre,
                               bool wrap) {
  if (!text || isEmpty()) return;
  const int enc = resolveTextEncoding(encoding);
  struct V {
    float x, y;
  };
  auto sub = [](V a, V b) { return V{a.x - b.x, a.y - b.y}; };
  auto add = [](V a, V b) { return V{a.x + b.x, a.y + b.y}; };
  auto mul = [](V a, float s) { return V{a.x * s, a.y * s}; };
  auto length = [](V a) { return std::sqrt(a.x * a.x + a.y * a.y); };
  auto unit = [&](V a) {
    float l = length(a);
    return l > 0 ? mul(a, 1 / l) : V{0, 0};
  };
  const V p1{x1, y1}, p2{x2, y2}, p3{x3, y3}, p4{x4, y4};
  const float topLength = length(sub(p2, p1));
  const V t = unit(sub(p2, p1));
  const float bottomLength = length(sub(p3, p4));
  const V b = unit(sub(p3, p4));
  const V d = unit(sub(p4, p1));
  const V midLeft = mul(add(p1, p4), 0.5f);
  const V midRight = mul(add(p2, p3), 0.5f);
  const float w = length(sub(midRight, midLeft));
  // A quad with zero mid-line width draws nothing.
  if (w <= 0) return;
  const float fontHeight = float(fontHeight_);

  float pen = 0;
  if (centre) {
    // In fixed width, each character takes fontHeight along the line, and extra is left out of the
    // centring width.
    float textWidth = fixedWidth ? float(countChars(text, enc)) * fontHeight : measureText(text, extra, 1, enc);
    pen = (w - textWidth) / 2;
  }

  // Line breaks: the character index each wrapped line starts at.
  constexpr int kMaxBreaks = 98;
  int breaks[kMaxBreaks];
  int breakCount = 0;
  if (wrap) {
    const bool anywhere = textBreaksAnywhere();
    float width = 0, widthAtCandidate = 0;
    int candidate = -1;
    int position = 0;
    // candidate is the last break opportunity. A line breaks after it once the width passes w, or
    // at a newline. With w = 50 and advances of 10, "aa bb cc" breaks at index 6 into "aa bb " and
    // "cc". With no candidate yet, the line just overflows.
    for (int k = 0; breakCount < kMaxBreaks; k++) {
      uint32_t c = decodeChar(enc, text, &position, true);
      if (c == 0) break;
      width += charAdvance(c, extra);
      if (anywhere || c == ' ' || c == '\t' || c == '\n') {
        candidate = k;
        widthAtCandidate = width;
      }
      if ((width > w || c == '\n') && candidate >= 0) {
        breaks[breakCount++] = candidate + 1;
        width -= widthAtCandidate;
        candidate = -1;
      }
    }
  }

  PageRun run{this, g_sharedBatch, true};
  float lineOffset = 0;
  int nextBreak = 0;
  bool first = true;
  int position = 0;
  for (int k = 0;; k++) {
    uint32_t c = decodeChar(enc, text, &position, true);
    if (c == 0) break;
    // A break resets the pen and moves down by fontHeight.
    if (nextBreak < breakCount && k == breaks[nextBreak]) {
      nextBreak++;
      pen = 0;
      lineOffset += fontHeight;
    }
    int gi = glyphIndex(c);
    if (gi < 0) continue;
    const KGlyph& g = glyphs_[gi];
    const float gw = g.x2 + 1 - g.x1;
    const float gh = g.y2 + 1 - g.y1;
    const float source[8] = {g.x1, g.y1, g.x2 + 1, g.y1, g.x2 + 1, g.y2 + 1, g.x1, g.y2 + 1};
    V corners[4];
    if (!fixedWidth) {
      // offsetX is added to the pen itself, except for the very first glyph, so offsets build up
      // along the line.
      if (!first) pen += g.offsetX;
      // With wrap, lines start at p1; otherwise the single line is centred on the mid-left point.
      const V origin = wrap ? p1 : sub(midLeft, mul(d, fontHeight / 2));
      const V base = add(origin, mul(d, lineOffset + g.offsetY));
      const float u0 = pen / w, u1 = (pen + gw) / w;
      corners[0] = add(base, mul(t, u0 * topLength));
      corners[1] = add(base, mul(t, u1 * topLength));
      corners[2] = add(add(base, mul(d, gh)), mul(b, u1 * bottomLength));
      corners[3] = add(add(base, mul(d, gh)), mul(b, u0 * bottomLength));
      pen += g.advance + extra;
    } else {
      // The glyph is turned, its width running along d and its height along the top and bottom
      // edges, and each step is fontHeight + extra.
      const V origin = wrap ? p1 : sub(midLeft, mul(d, gw / 2));
      const V base = sub(origin, mul(d, g.offsetX));
      const float u0 = pen / w, u1 = (pen + gh) / w;
      corners[0] = add(add(base, mul(d, gw)), mul(b, u0 * bottomLength));
      corners[1] = add(base, mul(t, u0 * topLength));
      corners[2] = add(base, mul(t, u1 * topLength));
      corners[3] = add(add(base, mul(d, gw)), mul(b, u1 * bottomLength));
      pen += fontHeight + extra;
    }
    if (c == ' ') pen += spaceExtra_;
    first = false;
    if (run.use(g.page)) {
      float points[16];
      // Eight source coordinates followed by the eight quad corners, matched top-left, top-right,
      // bottom-right, bottom-left.
      memcpy(points, source, sizeof source);
      for (int i = 0; i < 4; i++) {
        points[8 + i * 2] = corners[i].x;
        points[9 + i * 2] = corners[i].y;
      }
      run.batch->addSpriteToCorners(points);
    }
  }
  run.finish();
}

// ---- Blocks ----

float KTrueText::runBlock(KTextLayoutJob& job, float lineHeight) {
  // A negative line height means the font's own height.
  job.lineHeight = lineHeight < 0 ? float(fontHeight_) : lineHeight;
  job.lineSpacing = lineSpacing_;
  return layoutTextBlock(this, job);
}

namespace {

KTextLayoutJob blockJob(const void* text, int limit, float left, float right, float top, int alignment, float extra,
                        int mode) {
  KTextLayoutJob job;
  job.text = text;
  job.limit = limit;
  job.left = left;
  job.right = right;
  job.top = top;
  // The single-call block functions give bottom = top, with no lower bound.
  job.bottom = top;
  job.alignment = alignment;
  job.extra = extra;
  job.mode = mode;
  return job;
}

KTextLayoutJob blockJob(const KTextBlockArea& area, int mode) {
  KTextLayoutJob job = blockJob(area.text, area.limit, area.left, area.right, area.top, area.alignment, area.extra,
                                mode);
  job.bottom = area.bottom;
  job.xOffset = area.xOffset;
  job.yOffset = area.yOffset;
  return job;
}

}  // namespace

void KTrueText::drawBlock(const void* text, int limit, float left, float right, float top, int alignment, float extra,
                          float lineHeight) {
  if (!text || isEmpty()) return;
  KTextLayoutJob job = blockJob(text, limit, left, right, top, alignment, extra, K_LAYOUT_DRAW);
  runBlock(job, lineHeight);
}

int KTrueText::measureBlockWidth(const void* text, int limit, int left, int right, int top, int alignment,
                                 float extra, float lineHeight) {
  if (!text || isEmpty()) return 0;
  KTextLayoutJob job =
      blockJob(text, limit, float(left), float(right), float(top), alignment, extra, K_LAYOUT_MEASURE_WIDTH);
  return int(runBlock(job, lineHeight));
}

int KTrueText::measureBlockLines(const void* text, int limit, int left, int right, int top, int alignment,
                                 float extra, float lineHeight) {
  if (!text || isEmpty()) return 0;
  KTextLayoutJob job =
      blockJob(text, limit, float(left), float(right), float(top), alignment, extra, K_LAYOUT_MEASURE_HEIGHT);
  // The bottom of the last line minus top gives the block's height in pixels, not a count of
  // lines.
  return int(runBlock(job, lineHeight)) - top;
}

void KTrueText::drawBlockWithParams(const KTextBlockDraw& params) {
  if (!params.text || isEmpty()) return;
  KTextLayoutJob job = blockJob(params, K_LAYOUT_DRAW_CLIPPED);
  job.index = params.cursorIndex;
  job.callback = params.callback;
  job.callbackValue = params.callbackValue;
  runBlock(job, params.lineHeight);
}

bool KTrueText::locateInBlock(const KTextBlockLocate& params) {
  if (!params.text || isEmpty()) return false;
  KTextLayoutJob job = blockJob(params, K_LAYOUT_LOCATE);
  job.index = params.cursorIndex;
  runBlock(job, params.lineHeight);
  if (!job.found) return false;
  // Outputs are cut to int only when the cursor index was found.
  if (params.outLeft) *params.outLeft = int(job.x);
  if (params.outTop) *params.outTop = int(job.y);
  if (params.outRight) *params.outRight = int(job.rightX);
  if (params.outBottom) *params.outBottom = int(job.bottomY);
  return true;
}

int KTrueText::hitTestBlock(const KTextBlockHit& params) {
  if (!params.text || isEmpty()) return -1;
  KTextLayoutJob job = blockJob(params, K_LAYOUT_HIT_TEST);
  job.x = params.pointX;
  job.y = params.pointY;
  runBlock(job, params.lineHeight);
  // The layout leaves the character index here, or -1 when the point hits none.
  return job.index;
}
