// Bitmap-font text face: a .ktext glyph table with up to 16 page images, drawn through
// one process-wide sprite batch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/KTextFace.h"

class KBatch;
class KGraphic;
struct KTextLayoutJob;

// One glyph: source bounds inclusive on its page image.
struct KGlyph {
  int32_t code = 0;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  float advance = 0;
  int32_t page = 0;  // -1 when the file named a page the font does not have
  float offsetX = 0, offsetY = 0;
};

constexpr int K_TEXT_MAX_PAGES = 16;

class KTrueText : public KTextFace {
 public:
  KTrueText();
  ~KTrueText() override;
  KTrueText(const KTrueText&) = delete;
  KTrueText& operator=(const KTrueText&) = delete;

  int encodingInUse() override;
  bool hasGlyphKey(uint32_t code) override;
  int lineHeight() override;
  float measureText(const void* text, float extra, float scale, int encoding) override;
  float measureChars(const void* text, int count, float extra, float scale) override;
  float charAdvance(uint32_t code, float extra) override;
  float charLeftOffset(uint32_t code) override;
  void setTextColour(float red, float green, float blue, float alpha) override;
  void setTextColourB(float red, float green, float blue, float alpha) override;
  void setTextOpacity(float opacity) override;
  void setPageBlending(int mode) override;
  void drawTextInQuad(const void* text, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                      float extra, int encoding, bool fixedWidth, bool centre, bool wrap) override;
  void drawNumberLeft(long number, int x, int y, float extra) override;
  void drawTextLeft(const void* text, int x, int y, float extra, int encoding) override;
  void drawNumberRight(long number, int x, int y, float extra) override;
  void drawTextRight(const void* text, int x, int y, float extra) override;
  void drawNumberCentred(long number, int left, int right, int y, float extra) override;
  void drawTextCentred(const void* text, int left, int right, int y, float extra) override;
  void drawTextWithCallback(const void* text, int clipLeft, int clipTop, int clipRight, int clipBottom, int scrollX,
                            int offsetY, float extra, int cursorIndex, KTextCallback callback, void* callbackValue,
                            int encoding) override;
  bool locateChar(const void* text, int x, int right, int offset, float extra, int index, int* outLeft, int* outRight,
                  int encoding) override;
  int charIndexAtX(const void* text, int x, int right, int offset, float extra, int targetX, bool clamp,
                   int encoding) override;
  void drawNumberLeftF(long number, float x, float y, float extra, float scale) override;
  void drawTextLeftF(const void* text, float x, float y, float extra, float scale, int encoding) override;
  void drawNumberRightF(long number, float x, float y, float extra) override;
  void drawTextRightF(const void* text, float x, float y, float extra) override;
  void drawNumberCentredF(long number, float left, float right, float y, float extra) override;
  void drawTextCentredF(const void* text, float left, float right, float y, float extra) override;
  void drawTextWithCallbackF(const void* text, float clipLeft, float clipTop, float clipRight, float clipBottom,
                             float scrollX, float offsetY, float extra, int cursorIndex, KTextCallback callback,
                             void* callbackValue, int encoding) override;
  bool locateCharF(const void* text, float x, float right, float offset, float extra, int index, float* outLeft,
                   float* outRight, int encoding) override;
  int charIndexAtXF(const void* text, float x, float right, float offset, float extra, float targetX, bool clamp,
                    int encoding) override;
  bool hasGlyph(uint32_t code) override;
  float lineSpacing() override;
  void setLineSpacing(float spacing) override;
  void setSpaceExtra(float spaceExtra) override;
  void drawBlock(const void* text, int limit, float left, float right, float top, int alignment, float extra,
                 float lineHeight) override;
  int measureBlockWidth(const void* text, int limit, int left, int right, int top, int alignment, float extra,
                        float lineHeight) override;
  int measureBlockLines(const void* text, int limit, int left, int right, int top, int alignment, float extra,
                        float lineHeight) override;
  void drawBlockWithParams(const KTextBlockDraw& params) override;
  bool locateInBlock(const KTextBlockLocate& params) override;
  int hitTestBlock(const KTextBlockHit& params) override;

  // Loads the glyph table at the data path of `descriptionPath`, then one page image per page:
  // `pageImageName` for page 0, each later page the next number in the name. A program that makes no
  // graphics (createGraphic gives none) reads the table alone. On failure `problem` says why.
  bool loadFont(const char* descriptionPath, const char* pageImageName);
  // Reads a .ktext file through the resource layer; false when unreadable or malformed.
  bool readGlyphTable(const char* path, int* pageCount, int* glyphCount);
  // Parses .ktext text of `size` bytes and installs the table; the old table is dropped first.
  bool parseGlyphTable(const char* data, size_t size, int* pageCount, int* glyphCount);
  // Loads page image `index` (0-15) from `path`; the graphic stays in place when loading fails.
  bool loadPage(const char* path, int index);
  // Why the last loadFont, readGlyphTable or parseGlyphTable failed; after a success, the damage of a table
  // that holds fewer glyph lines than it promises (its other glyphs are empty); "" otherwise.
  std::string problem;
  // The data paths of the page pictures loadFont named, page 0 first.
  std::vector<std::string> pagePaths;
  // Narrows the source bounds of the glyphs on `page` to an image of width x height.
  void clampGlyphsToPage(int page, float width, float height);

  // The glyph index for a code point (the missing glyph when the table lacks it), -1 without a
  // table and for U+FEFF.
  int glyphIndex(uint32_t code) const;
  // Lookup tables made for the glyph table: one per block of 2048 code points that holds a glyph.
  int glyphTableCount() const { return int(blockNumbers_.size()); }
  const KGlyph* glyphs() const { return glyphs_.empty() ? nullptr : glyphs_.data(); }
  int glyphCount() const { return glyphs_.empty() ? 0 : int(glyphs_.size()) - 1; }
  KGraphic* page(int index) const { return index >= 0 && index < K_TEXT_MAX_PAGES ? pages_[index] : nullptr; }
  float spaceExtra() const { return spaceExtra_; }

  // The batch every face draws through; deleted by the window's device shutdown and the game's shutdown.
  static KBatch* sharedBatch();
  static void deleteSharedBatch();
  // Replaces the shared batch (owned by the caller from then on; null lets the next face create one).
  static void setSharedBatch(KBatch* batch);

 protected:
  KGraphic* pages_[K_TEXT_MAX_PAGES] = {};

 private:
  struct PageRun;
  struct PenWalk;
  void buildGlyphLookup();
  void dropGlyphTable();
  bool isEmpty() const { return glyphs_.empty(); }
  float measure(const void* text, int count, float extra, float scale, int encoding);
  void drawLine(const void* text, float x, float y, float extra, float scale, int encoding, bool roundX);
  void drawLineRight(const void* text, float x, float y, float extra);
  void drawWithCallback(const void* text, float clipLeft, float clipTop, float clipRight, float clipBottom,
                        float scrollX, float offsetY, float extra, int cursorIndex, KTextCallback callback,
                        void* callbackValue, int encoding, bool roundX);
  bool locate(const void* text, float x, float offset, float extra, int index, float* outLeft, float* outRight,
              int encoding, bool roundX);
  int indexAtX(const void* text, float x, float offset, float extra, float targetX, bool clamp, int encoding);
  float runBlock(KTextLayoutJob& job, float lineHeight);

  int fontHeight_ = 0;
  float opacity_ = 1;
  int pageBlendMode_ = 1;
  float colour_[4] = {1, 1, 1, 1};
  float spaceExtra_ = 0;
  float lineSpacing_ = 0;
  std::vector<KGlyph> glyphs_;  // glyph count + 1 records, the last with code point 0
  int missingGlyph_ = 0;
  std::vector<int32_t> blockNumbers_;
  std::vector<int32_t> blockTables_;  // 2048 entries per block: glyph index + 1, or 0
};

// Advances the number before the extension of a page image name (at most 259 characters):
// "font_0.png" -> "font_1.png", "a9.png" -> "a10.png", "page.png" -> "page2.png".
// False, with the name unchanged, when the result would not fit.
bool nextPageImageName(char* name);
