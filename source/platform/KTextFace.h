// Text face interface: measuring, drawing and locating text drawn from a bitmap font.
// Texts are zero-terminated in one of the encodings of KTextEncoding.h; an encoding of -1
// means the process-wide encoding. "extra" is added to every character's advance.
#pragma once

#include <cstdint>

// Declared ahead so the callback type can name it before the class body.
class KTextFace;

// Cursor hook of the clipped drawing operations: phase 0 before the cursor character,
// 1 after it, 2 after the whole text; the rectangle is the cursor character's.
using KTextCallback = void (*)(KTextFace* face, void* value, int phase, float x1, float y1, float x2, float y2);

// Alignment codes of the block operations.
enum {
  K_ALIGN_LEFT = 0,
  K_ALIGN_RIGHT = 1,
  K_ALIGN_CENTRE = 2,
  // In KTextLayout.cpp, justification stretches every line except a paragraph's last, the anywhere
  // codes allow breaks between any two characters, and KEEP_BLANKS keeps blanks at line ends and
  // starts.
  K_ALIGN_JUSTIFY = 3,
  K_ALIGN_JUSTIFY_ANYWHERE = 4,
  K_ALIGN_JUSTIFY_ANYWHERE_KEEP_BLANKS = 5,
  K_ALIGN_CENTRE_ANYWHERE = 6,
};

// The fields every block record starts with.
struct KTextBlockArea {
  // Zero-terminated text in the process-wide encoding, as the layout decodes it with
  // textEncodingInUse.
  const void* text = nullptr;
  int limit = -1;  // characters to draw; negative draws all
  float left = 0, top = 0, right = 0, bottom = 0;
  int alignment = K_ALIGN_LEFT;
  float xOffset = 0, yOffset = 0;
  float extra = 0;
};

// cursorIndex -1 matches the index the layout passes when a line has no cursor.
struct KTextBlockDraw : KTextBlockArea {
  int cursorIndex = -1;
  KTextCallback callback = nullptr;
  void* callbackValue = nullptr;
  float lineHeight = -1;  // negative: the face's font height
};

// cursorIndex defaults to the first character; the four out-pointers default to null.
struct KTextBlockLocate : KTextBlockArea {
  int cursorIndex = 0;
  int* outLeft = nullptr;
  int* outTop = nullptr;
  int* outRight = nullptr;
  int* outBottom = nullptr;
  float lineHeight = -1;
};

struct KTextBlockHit : KTextBlockArea {
  float pointX = 0, pointY = 0;  // y relative to the block's top
  float lineHeight = -1;
};

// Every member is pure virtual, so a concrete face implements all of them; the virtual destructor
// lets a face be deleted through this type.
class KTextFace {
 public:
  virtual ~KTextFace() {}
  virtual int encodingInUse() = 0;
  virtual bool hasGlyphKey(uint32_t code) = 0;
  virtual int lineHeight() = 0;
  // measureText reads a zero-terminated text, while measureChars takes an explicit count and no
  // encoding.
  virtual float measureText(const void* text, float extra, float scale, int encoding) = 0;
  virtual float measureChars(const void* text, int count, float extra, float scale) = 0;
  virtual float charAdvance(uint32_t code, float extra) = 0;
  virtual float charLeftOffset(uint32_t code) = 0;
  virtual void setTextColour(float red, float green, float blue, float alpha) = 0;
  virtual void setTextColourB(float red, float green, float blue, float alpha) = 0;
  virtual void setTextOpacity(float opacity) = 0;
  virtual void setPageBlending(int mode) = 0;
  // Corners: top-left, top-right, bottom-right, bottom-left.
  virtual void drawTextInQuad(const void* text, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                              float y4, float extra, int encoding, bool fixedWidth, bool centre, bool wrap) = 0;
  // The integer-coordinate operations are mirrored by the F variants below with float coordinates.
  virtual void drawNumberLeft(long number, int x, int y, float extra) = 0;
  virtual void drawTextLeft(const void* text, int x, int y, float extra, int encoding) = 0;
  virtual void drawNumberRight(long number, int x, int y, float extra) = 0;
  virtual void drawTextRight(const void* text, int x, int y, float extra) = 0;
  virtual void drawNumberCentred(long number, int left, int right, int y, float extra) = 0;
  virtual void drawTextCentred(const void* text, int left, int right, int y, float extra) = 0;
  // The layout passes the line's shift from the clip's left as scrollX and its top relative to the
  // clip as offsetY, plus the cursor index within the line or -1.
  virtual void drawTextWithCallback(const void* text, int clipLeft, int clipTop, int clipRight, int clipBottom,
                                    int scrollX, int offsetY, float extra, int cursorIndex, KTextCallback callback,
                                    void* callbackValue, int encoding) = 0;
  virtual bool locateChar(const void* text, int x, int right, int offset, float extra, int index, int* outLeft,
                          int* outRight, int encoding) = 0;
  // The layout calls it with clamp set and treats a negative result as no character.
  virtual int charIndexAtX(const void* text, int x, int right, int offset, float extra, int targetX, bool clamp,
                           int encoding) = 0;
  virtual void drawNumberLeftF(long number, float x, float y, float extra, float scale) = 0;
  virtual void drawTextLeftF(const void* text, float x, float y, float extra, float scale, int encoding) = 0;
  virtual void drawNumberRightF(long number, float x, float y, float extra) = 0;
  virtual void drawTextRightF(const void* text, float x, float y, float extra) = 0;
  virtual void drawNumberCentredF(long number, float left, float right, float y, float extra) = 0;
  virtual void drawTextCentredF(const void* text, float left, float right, float y, float extra) = 0;
  virtual void drawTextWithCallbackF(const void* text, float clipLeft, float clipTop, float clipRight,
                                     float clipBottom, float scrollX, float offsetY, float extra, int cursorIndex,
                                     KTextCallback callback, void* callbackValue, int encoding) = 0;
  virtual bool locateCharF(const void* text, float x, float right, float offset, float extra, int index,
                           float* outLeft, float* outRight, int encoding) = 0;
  virtual int charIndexAtXF(const void* text, float x, float right, float offset, float extra, float targetX,
                            bool clamp, int encoding) = 0;
  // hasGlyph and hasGlyphKey both take a code point; how they differ is left to each face.
  virtual bool hasGlyph(uint32_t code) = 0;
  virtual float lineSpacing() = 0;
  virtual void setLineSpacing(float spacing) = 0;
  // The layout sets this per line to spread a justified line's leftover width over its spaces and
  // sets it back to 0 before returning.
  virtual void setSpaceExtra(float spaceExtra) = 0;
  // Block layout: wrapping, alignment and justification inside left..right.
  virtual void drawBlock(const void* text, int limit, float left, float right, float top, int alignment, float extra,
                         float lineHeight) = 0;
  virtual int measureBlockWidth(const void* text, int limit, int left, int right, int top, int alignment, float extra,
                                float lineHeight) = 0;
  virtual int measureBlockLines(const void* text, int limit, int left, int right, int top, int alignment, float extra,
                                float lineHeight) = 0;
  // The record forms carry the same area fields plus cursor, output or point fields.
  virtual void drawBlockWithParams(const KTextBlockDraw& params) = 0;
  virtual bool locateInBlock(const KTextBlockLocate& params) = 0;
  virtual int hitTestBlock(const KTextBlockHit& params) = 0;
};
