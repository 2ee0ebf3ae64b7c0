// The application's glyph sets, localization, text conversions, fonts, text-drawing helpers and
// transform stack.
#include <pugixml.hpp>

#include <cstdio>
#include <cstring>

#include "core/EFileBuffer.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoConfiguration.h"
#include "core/HoDisplayState.h"
#include "core/HoFont.h"
#include "core/HoGame.h"
#include "core/HoResourceManager.h"
#include "core/HoStringTable.h"
#include "platform/KInput.h"
#include "platform/KSystem.h"
#include "platform/KTextEncoding.h"
#include "platform/KTrueText.h"
#include "platform/KWindow.h"

namespace {

// Each conversion buffer holds 65536 bytes, so a text longer than a buffer's room is cut at the
// last whole character that fits. Buffers 0 to 2 serve convertUtf8, and the last one is kept for
// convertUtf8Prefix, so a prefix never overwrites a full conversion.
constexpr int kConvertBufferSize = 65536;
// Used as the character limit meaning "the whole text"; the buffer size stops a conversion long
// before this count.
constexpr int kMaxConvertedChars = 1000000;
constexpr int kConvertBufferCount = 4;
alignas(4) char g_convertBuffers[kConvertBufferCount][kConvertBufferSize];

// The fallback glyph set when Localization.cfg lists no "characters" entries.
const char kPrintableAscii[] =
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";

// Bytes per output unit: kinds 2 to 4 write 2-byte units, kind 5 writes 4-byte units, and every
// other kind writes single bytes.
int unitWidth(int kind) { return kind >= 2 && kind <= 4 ? 2 : kind == 5 ? 4 : 1; }
// The most units one character can take in a kind. The loop checks this before each character, so
// a wide character is never split at the end of the buffer.
int maxUnitsPerChar(int kind) { return kind == 1 ? 4 : kind >= 2 && kind <= 4 ? 2 : 1; }

// Converts at most `count` UTF-8 characters into a buffer, stopping where the next character and the
// terminator would no longer fit.
const char* convertInto(char* buffer, const char* text, int count, int kind) {
  const int width = unitWidth(kind);
  // For example, kind 2 has 32768 units of room. The loop stops once out is above 32765, leaving
  // room for two units and the terminator.
  const int capacityUnits = kConvertBufferSize / width;
  int in = 0, out = 0;
  for (int n = 0; n < count; n++) {
    if (out + maxUnitsPerChar(kind) + 1 > capacityUnits) break;
    uint32_t code = decodeChar(K_ENCODING_UTF8, text, &in, true);
    // A zero code is the text's terminator, so the conversion ends there even when the count is
    // not used up.
    if (!code) break;
    encodeChar(buffer, &out, code, kind);
  }
  // The terminator is a whole unit of zeros (2 or 4 bytes for wide kinds), written at out times
  // the width in bytes.
  std::memset(buffer + static_cast<size_t>(out) * width, 0, static_cast<size_t>(width));
  return buffer;
}

// Drawing and transforms go to the game's window when it has one, else to the input's window; both
// can be null.
KWindow* windowOf(HoGame* game) {
  if (game && game->window) return game->window;
  return g_input.window;
}

// A null colour, or an alpha at or below 0, means that layer is skipped.
bool drawsColour(const float* colour) { return colour && colour[3] > 0; }

void setColour(KTextFace* face, const float* colour) { face->setTextColourB(colour[0], colour[1], colour[2], colour[3]); }

}  // namespace

const char* convertUtf8(const char* text, int encodingKind, int buffer) {
  if (!text) return nullptr;
  // UTF-8 needs no conversion, so the caller gets its own pointer back, not a copy.
  if (encodingKind == K_ENCODING_UTF8) return text;
  // An out-of-range buffer falls back to the localization buffer. The last buffer is never used
  // here.
  if (buffer < 0 || buffer >= kConvertBufferCount - 1) buffer = 0;
  return convertInto(g_convertBuffers[buffer], text, kMaxConvertedChars, encodingKind);
}

const char* convertUtf8Prefix(const char* text, int count, int encodingKind) {
  if (!text) return nullptr;
  // Only a full-length UTF-8 request returns the text itself; any other count copies and cuts
  // UTF-8 too. A negative count gives an empty string.
  if (encodingKind == K_ENCODING_UTF8 && count == kMaxConvertedChars) return text;
  return convertInto(g_convertBuffers[kConvertBufferCount - 1], text, count > 0 ? count : 0, encodingKind);
}

void HoApplication::loadGlyphSets() {
  HoConfiguration* sets = resourceManager->getConfiguration("data/texts/Localization.cfg", true);
  glyphSets.freeStorage();
  // Reads characters1, characters2 and so on, stopping at the first missing number, so a gap hides
  // every later set.
  for (int n = 1;; n++) {
    char key[30];
    std::snprintf(key, sizeof key, "characters%d", n);
    const HoConfigurationValue* value = sets->find(key);
    if (!value) break;
    glyphSets.add(value->getText());
    logMessage("Number of characters #%d: %d", n, countChars(value->getText(), K_ENCODING_UTF8));
  }
  if (glyphSets.count == 0) glyphSets.add(kPrintableAscii);
  // The null entry ends the list, and the count passed on includes it.
  glyphSets.add(nullptr);
  collectGlyphSet(glyphSets.count, glyphSets.data);
}

void HoApplication::loadLocalization() {
  // Earlier localization text, entries and pool are all dropped first, so a reload starts empty.
  delete[] localizationText;
  localizationText = nullptr;
  localization.freeStorage();
  localization.setGrowBy(100);
  localizationPool.reset();
  EFileBuffer file;
  bool found = false;
  // The four files are tried in this order and the first one that loads is used; if none loads,
  // localization stays empty.
  for (const char* candidate : {"data/texts/Localization.xml", "Localization.xml", "data/texts/Localization.loc",
                                "Localization.loc"})
    if ((found = file.load(candidate))) break;
  if (!found) return;
  localizationText = file.data;
  const uint32_t size = file.size;
  // Ownership of the file bytes moves to localizationText, which the next reload frees with
  // delete[]; the parser reads them in place.
  file.data = nullptr;
  pugi::xml_document document;
  if (!document.load_buffer(localizationText, size, pugi::parse_default, pugi::encoding_auto)) return;
  HoStringTable* strings = HoStringTable::active();
  // Empty keys and keys starting with ';' are skipped. Keys and values are interned, and a missing
  // value becomes "".
  auto addEntry = [&](const char* key, const char* value) {
    if (!key || !*key || key[0] == ';') return;
    HoCore::HoLocalizationEntry* entry = localizationPool.allocate();
    entry->key = strings->intern(key);
    entry->value = strings->intern(value ? value : "");
    localization.add(entry);
  };
  // Spreadsheet-XML form: in each Row, the first Cell's Data is the key and the next Cell's Data
  // is the value. When this table exists, the LOCALIZATION form is not read.
  pugi::xml_node table = document.child("Workbook").child("Worksheet").child("Table");
  if (table) {
    for (pugi::xml_node row : table.children("Row")) {
      pugi::xml_node cell = row.child("Cell");
      pugi::xml_node keyData = cell.child("Data");
      if (!keyData) continue;
      const char* key = keyData.text().get();
      if (!*key || key[0] == ';') continue;
      addEntry(key, cell.next_sibling("Cell").child("Data").text().get());
    }
    return;
  }
  // Other form: each TEXT element gives its TEXT_KEY and TEXT_VALUE.
  for (pugi::xml_node text : document.child("LOCALIZATION").children("TEXT")) {
    pugi::xml_node keyNode = text.child("TEXT_KEY");
    if (!keyNode) continue;
    addEntry(keyNode.text().get(), text.child("TEXT_VALUE").text().get());
  }
}

const char* HoApplication::getLocalizedText(const char* key, int encodingKind) {
  if (!key) return nullptr;
  // lookup, not intern, so an unknown key adds nothing to the table. Entries are found by interned
  // pointer, so a key never interned has no entry.
  const char* interned = HoStringTable::active()->lookup(key);
  if (!interned) return nullptr;
  const HoCore::HoLocalizationEntry* entry = localization.find(interned);
  // The result sits in the shared localization buffer (except for UTF-8), so the next conversion
  // there overwrites it.
  return entry ? convertUtf8(entry->value, encodingKind, HO_CONVERT_LOCALIZATION) : nullptr;
}

void HoApplication::generateFonts() {
  HoFontGenerator* generator = new HoFontGenerator(this);
  generator->run();
  delete generator;
}

namespace {
// Index 0 means font 1; null for an index without a font.
HoFont* resolveFont(const EArray<HoFont*, 0>& fonts, int index) {
  // Font numbers start at 1 and 0 is taken as 1, so slot 0 of fonts is never returned.
  if (index == 0) index = 1;
  if (index < 0 || index >= fonts.count) return nullptr;
  return fonts.data[index];
}
}  // namespace

HoFont* HoApplication::findFont(int fontIndex) { return resolveFont(fonts, fontIndex); }

KTextFace* HoApplication::getFont(int fontIndex) {
  HoFont* font = resolveFont(fonts, fontIndex);
  return font ? font->face : nullptr;
}

void HoApplication::useFont(int fontIndex, bool acquire) {
  HoFont* font = resolveFont(fonts, fontIndex);
  if (!font) return;
  if (acquire) resourceManager->acquire(font);
  else resourceManager->release(font);
}

float HoApplication::mapFontX(float x) {
  HoApplication* app = instance();
  const float width = app && app->game ? app->game->info.wideScreenWidth : wideScreenWidth;
  const float c = width * 0.5f;
  // Scales the point about the screen centre by fontScale. With fontScale 2 and a width of 1024, x
  // 612 becomes 512 + 100 × 2 = 712. The 1/fontScale transform of pushFontScale about the same
  // centre brings it back to 612, so positions hold while glyphs shrink.
  return c + (x - c) * fontScale;
}

float HoApplication::mapFontY(float y) {
  HoApplication* app = instance();
  const float height = app && app->game ? app->game->info.screenHeight : screenHeight;
  const float c = height * 0.5f;
  return c + (y - c) * fontScale;
}

void HoApplication::pushFontScale() {
  // Three pushes: move to the centre, scale by 1/fontScale, move back. popFontScale pops exactly
  // three, so the two calls must be paired.
  const float cx = halfScreenWidth + screenOffsetX, cy = halfScreenHeight;
  pushTranslation(cx, cy);
  pushScale(1.0f / fontScale, 1.0f / fontScale);
  pushTranslation(-cx, -cy);
  KWindow* window = windowOf(game);
  // The game's clip rectangle is applied again after the transform changes while clipping is
  // active.
  if (window && game && game->clipActive)
    window->setClipRegion(true, game->clipRect[0], game->clipRect[1], game->clipRect[2], game->clipRect[3]);
}

void HoApplication::popFontScale() {
  for (int i = 0; i < 3; i++) popTransform();
  KWindow* window = windowOf(game);
  if (window && game && game->clipActive)
    window->setClipRegion(true, game->clipRect[0], game->clipRect[1], game->clipRect[2], game->clipRect[3]);
}

void HoApplication::drawTextOutlined(KTextFace* face, const char* text, int alignment, float x, float y,
                                     const float* outline, const float* colour) {
  if (!face || !text) return;
  // Every helper below follows the same pattern: map the coordinates, push the scale, draw, then
  // pop only when fontScale is not 1.
  const bool scaled = fontScale != 1.0f;
  if (scaled) {
    x = mapFontX(x);
    y = mapFontY(y);
    pushFontScale();
  }
  auto draw = [&](float px, float py) {
    // Alignment 2 centres on px by passing it as both the left and the right bound; any other
    // alignment draws left-aligned.
    if (alignment == 2) face->drawTextCentred(text, roundToInt(px), roundToInt(px), roundToInt(py), 0);
    else face->drawTextLeft(text, roundToInt(px), roundToInt(py), 0, -1);
  };
  if (drawsColour(outline)) {
    setColour(face, outline);
    // The outline is four copies at the diagonal offsets of one pixel, drawn under the fill.
    for (int dy = -1; dy <= 1; dy += 2)
      for (int dx = -1; dx <= 1; dx += 2) draw(x + static_cast<float>(dx), y + static_cast<float>(dy));
  }
  if (drawsColour(colour)) {
    setColour(face, colour);
    draw(x, y);
  }
  if (scaled) popFontScale();
}

void HoApplication::drawText(KTextFace* face, const char* text, float x, float y, const float* colour) {
  if (!face || !text || !drawsColour(colour)) return;
  const bool scaled = fontScale != 1.0f;
  if (scaled) {
    x = mapFontX(x);
    y = mapFontY(y);
    pushFontScale();
  }
  setColour(face, colour);
  face->drawTextLeft(text, roundToInt(x), roundToInt(y), 0, -1);
  if (scaled) popFontScale();
}

void HoApplication::drawTextBoxOutlined(KTextFace* face, const char* text, float left, float right, float top,
                                        const float* outline, const float* colour, int thickness, int alignment,
                                        float extra) {
  if (!face || !text) return;
  const bool scaled = fontScale != 1.0f;
  if (scaled) {
    left = mapFontX(left);
    right = mapFontX(right);
    top = mapFontY(top);
    pushFontScale();
  }
  // A thickness below 1 becomes 1. The outline draws (2t+1)² copies, for example 25 for thickness
  // 2, centre included, before the fill goes on top.
  if (thickness < 1) thickness = 1;
  if (drawsColour(outline)) {
    setColour(face, outline);
    for (int j = -thickness; j <= thickness; j++)
      for (int i = -thickness; i <= thickness; i++)
        face->drawBlock(text, -1, left + static_cast<float>(i), right + static_cast<float>(i),
                        top + static_cast<float>(j), alignment, extra, -1);
  }
  if (drawsColour(colour)) {
    setColour(face, colour);
    face->drawBlock(text, -1, left, right, top, alignment, extra, -1);
  }
  if (scaled) popFontScale();
}

void HoApplication::drawTextBoxCentred(KTextFace* face, const char* text, float left, float right, float centreY,
                                       const float* outline, const float* colour, int thickness, float extra) {
  if (!face || !text) return;
  // The height is measured on rounded, unmapped bounds. The top becomes centreY minus half of it,
  // for example 300 − 40/2 = 280.
  const int height =
      face->measureBlockLines(text, -1, roundToInt(left), roundToInt(right), 0, K_ALIGN_CENTRE, extra, -1);
  drawTextBoxOutlined(face, text, left, right, centreY - static_cast<float>(height) * 0.5f, outline, colour,
                      thickness, K_ALIGN_CENTRE, extra);
}

void HoApplication::drawTextAlongLine(KTextFace* face, const char* text, const float* corners, const float* colour,
                                      float extra, bool fixedWidth, bool centre, bool wrap) {
  if (!face || !text || !corners || !drawsColour(colour)) return;
  float c[8];
  // Corners are mapped in a local copy, so the caller's array is never changed.
  std::memcpy(c, corners, sizeof c);
  const bool scaled = fontScale != 1.0f;
  if (scaled) {
    for (int i = 0; i < 4; i++) {
      c[2 * i] = mapFontX(c[2 * i]);
      c[2 * i + 1] = mapFontY(c[2 * i + 1]);
    }
    pushFontScale();
  }
  setColour(face, colour);
  face->drawTextInQuad(text, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], extra, -1, fixedWidth, centre, wrap);
  if (scaled) popFontScale();
}

void HoApplication::drawTextWithCaret(KTextFace* face, const char* text, const float* box, float inset,
                                      float offsetY, float spacing, int caretIndex, KTextCallback caretCallback,
                                      void* textInput) {
  // There is no colour check here: the face's current colour and the caret callback decide what
  // shows.
  if (!face || !text || !box) return;
  float b[4] = {box[0], box[1], box[2], box[3]};
  const bool scaled = fontScale != 1.0f;
  if (scaled) {
    b[0] = mapFontX(b[0]);
    b[2] = mapFontX(b[2]);
    b[1] = mapFontY(b[1]);
    b[3] = mapFontY(b[3]);
    pushFontScale();
  }
  face->drawTextWithCallbackF(text, b[0], b[1], b[2], b[3], inset, offsetY, spacing, caretIndex, caretCallback,
                              textInput, -1);
  if (scaled) popFontScale();
}

void HoApplication::pushRotation(float degrees) {
  KWindow* window = windowOf(game);
  // Each push records whether a window transform was really pushed (1) or not (0), so popTransform
  // stays matched even when no window exists.
  transformStack.add(window ? 1 : 0);
  if (window) window->pushRotation(degrees, 0, 0, 1);
}

void HoApplication::pushTranslation(float x, float y) {
  KWindow* window = windowOf(game);
  transformStack.add(window ? 1 : 0);
  if (window) window->pushTranslation(x, y, 0);
}

void HoApplication::pushScale(float x, float y) {
  KWindow* window = windowOf(game);
  transformStack.add(window ? 1 : 0);
  if (window) window->pushScale(x, y, 1);
}

void HoApplication::popTransform() {
  // An empty stack pops nothing. A recorded 0 pops nothing from the window, so pushes made without
  // a window never pop window transforms.
  const int pushed = transformStack.count > 0 ? transformStack.removeAt(transformStack.count - 1) : 0;
  KWindow* window = windowOf(game);
  for (int i = 0; i < pushed && window; i++) window->popTransform();
}
