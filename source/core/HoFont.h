// Fonts: a bitmap font resource (kind 7) holding its text face while acquired, and the generator that
// reads "data/texts/fonts.cfg" once and fills the application's font list by font index.
#pragma once

#include <cstdint>

#include "core/EArray.h"
#include "core/HoResource.h"

class HoApplication;
class KTrueText;

class HoFont : public HoResource {
 public:
  HoFont() { kind = HO_RESOURCE_FONT; }
  ~HoFont() override;

  // Deletes the text face.
  void release(HoResourceManager* manager) override;
  int getLoadMode() override { return 1; }
  // A new face from the glyph table at the path and the page images from the page image path, with the
  // font's extra line spacing.
  void load(HoResourceManager* manager) override;
  void unload(HoResourceManager* manager) override;

  KTrueText* face = nullptr;
  const char* pageImagePath = nullptr;  // interned
  uint16_t number = 10;
  uint16_t lineSpacing = 0;
  const char* fontName = nullptr;  // interned entry name of fonts.cfg
};

// The decimal value of a text made only of digits, else -1 (also for an empty text).
int isDigitsOnly(const char* text);

class HoFontGenerator {
 public:
  struct FontData {
    const char* name;  // interned
    uint16_t number;
    uint16_t lineSpacing;
    int16_t index;    // position in the file, from 1
    int16_t aliasOf;  // index whose files it uses, -1 when none
  };

  explicit HoFontGenerator(HoApplication* owner) : application(owner) {}
  ~HoFontGenerator() { fonts.deleteAll(); }

  // Reads a font list into records; false when the file cannot be read.
  bool readFontList(const char* listPath);
  // Reads "data/texts/fonts.cfg" and fills the application's font list.
  void run();

  HoApplication* application;
  EArray<FontData*, 0> fonts;
};
