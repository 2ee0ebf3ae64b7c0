// Bitmap font descriptions (.ktext): the glyph table and its lookup.
#include "FuzzData.h"
#include "platform/KTrueText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KTrueText face;
  int pages = 0, glyphs = 0;
  if (!face.parseGlyphTable(reinterpret_cast<const char*>(data), size, &pages, &glyphs)) return 0;
  for (uint32_t code : {0u, 32u, 65u, 0x7FFu, 0x800u, 0xFEFFu, 0x10FFFFu, 0x110000u, 0xFFFFFFFFu})
    face.glyphIndex(code);
  for (int page = 0; page < pages; page++) face.clampGlyphsToPage(page, 64, 64);
  return 0;
}
