/*
 * Loads a font's glyph face from its file and page image, and builds the application's font table
 * from data/texts/fonts.cfg. readFontList turns each token into a record with a 1-based index. A
 * token is either a font written as name=number/spacing, or an alias "=N" that repeats entry N
 * under its own index. run then gets one font resource per record, named font_<n>.ktext with page
 * image font_<n>_0.<ext>, where n is the alias target or else the record's own index. It stores
 * that font at the record's index in application->fonts.
 */
#include "core/HoFont.h"

#include <cstdio>
#include <cstring>

#include "core/EBlockTokenizer.h"
#include "core/EFileBuffer.h"
#include "core/HoApplication.h"
#include "core/HoResourceManager.h"
#include "core/HoStringTable.h"
#include "core/TextNumbers.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"
#include "platform/KTrueText.h"

namespace {
constexpr const char* kTextFolder = "data/texts";
}

HoFont::~HoFont() {
  delete face;
  face = nullptr;
}

void HoFont::release(HoResourceManager*) {
  delete face;
  face = nullptr;
}

void HoFont::load(HoResourceManager*) {
  // The old face is deleted first, so a second load does not keep the earlier one.
  delete face;
  face = new KTrueText();
  if (!face->loadFont(path, pageImagePath))
    logError("ERROR: font %s cannot be read: %s", path ? path : "", face->problem.c_str());
  else if (!face->problem.empty())
    logError("ERROR: font %s is damaged: %s; the glyphs it lacks draw nothing", path ? path : "",
             face->problem.c_str());
  // Applied even when the font failed to read.
  face->setLineSpacing(lineSpacing);
}

void HoFont::unload(HoResourceManager*) {
  delete face;
  face = nullptr;
}

// Returns the decimal value of a text made only of digits, and -1 otherwise (also for null or
// empty). For example, "12" gives 12 and "1a" gives -1.
int isDigitsOnly(const char* text) {
  if (!text || !*text) return -1;
  int value = 0;
  for (const char* c = text; *c; c++) {
    if (*c < '0' || *c > '9') return -1;
    value = value * 10 + (*c - '0');
  }
  return value;
}

bool HoFontGenerator::readFontList(const char* listPath) {
  EFileBuffer file;
  if (!file.load(listPath)) {
    logMessage("Game: there is no font list %s: the game has no fonts", listPath);
    return false;
  }
  uint32_t badByte = 0;
  if (!file.isText(&badByte)) {
    logError("ERROR: font list %s is not a text file (byte %u), it is not read", listPath, badByte);
    return false;
  }
  HoStringTable* strings = HoStringTable::active();
  struct Alias {
    int16_t index;
    int16_t target;
  };
  EArray<Alias*, 0> aliases;
  // Every font and alias token takes the next index; skipped tokens take none.
  int16_t index = 1;
  EBlockTokenizer tokens(file.data);
  while (tokens.next()) {
    char* token = tokens.current;
    if (!token || !*token || token[0] == ';') continue;
    if (token[0] == '=') {
      int target = isDigitsOnly(token + 1);
      if (target < 0) continue;
      aliases.add(new Alias{index++, static_cast<int16_t>(target)});
      continue;
    }
    // Defaults are number 10, spacing 0 and alias target -1 for a plain font. For example,
    // "Title=14/2" gives name Title, number 14 and spacing 2.
    FontData* font = new FontData{nullptr, 10, 0, index++, -1};
    char* slash = std::strchr(token, '/');
    char* equals = std::strchr(token, '=');
    if (slash) font->lineSpacing = static_cast<uint16_t>(parseInt(slash + 1));
    if (equals) {
      // The number runs from '=' up to a '/' that follows it.
      char number[32];
      const char* numberEnd = std::strchr(equals + 1, '/');
      if (!numberEnd) numberEnd = equals + std::strlen(equals);
      size_t length = static_cast<size_t>(numberEnd - (equals + 1));
      if (length < sizeof number) {
        std::memcpy(number, equals + 1, length);
        number[length] = 0;
        int value = isDigitsOnly(number);
        // A number containing other characters, or one of 32 or more characters, keeps the default
        // 10.
        if (value >= 0) font->number = static_cast<uint16_t>(value);
      }
    }
    char* end = token + std::strlen(token);
    if (slash && slash < end) end = slash;
    if (equals && equals < end) end = equals;
    // The name ends at the first '/' or '=', and the cut character is put back after interning.
    char saved = *end;
    *end = 0;
    font->name = strings->intern(token);
    *end = saved;
    fonts.add(font);
  }
  for (int a = 0; a < aliases.count; a++) {
    const Alias* alias = aliases.data[a];
    const int existing = fonts.count;
    // Each alias copies the name, number and spacing of every record with its target index. A
    // target that matches nothing adds nothing.
    for (int i = 0; i < existing; i++) {
      const FontData* source = fonts.data[i];
      if (source->index != alias->target) continue;
      fonts.add(new FontData{source->name, source->number, source->lineSpacing, alias->index, alias->target});
    }
  }
  aliases.deleteAll();
  // An empty list is only warned about and still counts as read.
  if (fonts.count == 0) logWarning("Warning: font list %s names no font", listPath);
  return true;
}

void HoFontGenerator::run() {
  if (!application) return;
  fonts.deleteAll();
  char listPath[260];
  std::snprintf(listPath, sizeof listPath, "%s/fonts.cfg", kTextFolder);
  if (!readFontList(listPath)) return;
  const int format = application->atlasTextureFormat;
  // Code 0 gives dds, code 2 gives png, and every other code gives tga.
  const char* extension = format == 0 ? "dds" : format == 2 ? "png" : "tga";
  HoStringTable* strings = HoStringTable::active();
  for (int i = 0; i < fonts.count; i++) {
    const FontData* record = fonts.data[i];
    // An alias uses its target's files: index 2 aliasing 1 loads font_1.ktext and font_1_0.<ext>.
    const int n = record->aliasOf != -1 ? record->aliasOf : record->index;
    char fontPath[260];
    std::snprintf(fontPath, sizeof fontPath, "%s/font_%d.ktext", kTextFolder, n);
    KResourceInfo info;
    char fullPath[260];
    // A listed font without its glyph table never loads: said once here.
    if (record->aliasOf == -1 && !queryResource(makeDataPath(fontPath, fullPath), &info))
      logError("ERROR: font %s cannot be read: there is no such file", fontPath);
    HoFont* font = application->resourceManager->getFont(fontPath);
    font->number = record->number;
    font->lineSpacing = record->lineSpacing;
    font->fontName = record->name;
    char imagePath[260];
    std::snprintf(imagePath, sizeof imagePath, "%s/font_%d_0.%s", kTextFolder, n, extension);
    font->pageImagePath = strings->intern(imagePath);
    application->fonts.setAt(record->index, font);
  }
}
