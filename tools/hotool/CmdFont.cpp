// hotool font bake TTF PIXELS OUTPREFIX [--chars FILE]: rasterizes a TrueType/OpenType font into
// page images OUTPREFIX_0.png, OUTPREFIX_1.png, ... (white glyphs with alpha) and the glyph table
// OUTPREFIX.ktext that the bitmap-font text face reads.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "HotoolCommand.h"
#include "platform/KPixelImage.h"
#include "platform/KTextEncoding.h"

namespace {

constexpr int kMaxPages = 16;
constexpr int kMaxPageSize = 1024;
// packGlyphs also puts this margin at the left and top page edges.
constexpr int kPadding = 2;  // transparent pixels around every glyph, so smoothing never reaches a neighbour

// One glyph's bitmap and metrics, filled by runFont. page, x and y are then set by packGlyphs;
// alpha holds width x height coverage bytes, row by row.
struct BakedGlyph {
  uint32_t code = 0;
  int width = 0, height = 0;  // cell size on the page (at least 1 x 1)
  int left = 0, top = 0;      // offsets from the pen and from the line top
  int advance = 0;
  std::vector<uint8_t> alpha;
  int page = 0, x = 0, y = 0;
};

// Appends to *out without clearing it first. A read error ends the loop just as the end of the
// file does.
bool readFile(const std::string& path, std::string* out) {
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return false;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) out->append(buffer, n);
  fclose(file);
  return true;
}

// The characters to bake, ascending: from a UTF-8 file, or printable ASCII and Latin-1.
std::vector<uint32_t> characterList(const std::string& charsFile, bool* ok) {
  std::vector<uint32_t> codes;
  *ok = true;
  // The default list holds 95 printable ASCII codes plus 96 codes from 160 to 255, 191 in all.
  if (charsFile.empty()) {
    for (uint32_t c = 32; c < 127; c++) codes.push_back(c);
    for (uint32_t c = 160; c < 256; c++) codes.push_back(c);
    return codes;
  }
  std::string text;
  if (!readFile(charsFile, &text)) {
    fprintf(stderr, "hotool font: cannot read '%s'\n", charsFile.c_str());
    *ok = false;
    return codes;
  }
  int position = 0;
  // The loop ends at the first zero that decodeChar returns. Control codes such as newlines,
  // values above 0x10FFFF and the byte-order mark are dropped.
  while (uint32_t c = decodeChar(K_ENCODING_UTF8, text.c_str(), &position, true))
    if (c >= 32 && c <= 0x10FFFF && c != 0xFEFF) codes.push_back(c);
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  return codes;
}

// Places the glyphs on square pages in shelves, tallest first. False when they do not fit 16 pages.
bool packGlyphs(std::vector<BakedGlyph>& glyphs, int* pageSize, int* pageCount) {
  // The area counts one padding per glyph, since neighbours share it; the widest and tallest
  // checks count padding on both sides.
  long area = 0;
  int widest = 0, tallest = 0;
  for (const BakedGlyph& g : glyphs) {
    area += long(g.width + kPadding) * (g.height + kPadding);
    widest = std::max(widest, g.width + 2 * kPadding);
    tallest = std::max(tallest, g.height + 2 * kPadding);
  }
  if (widest > kMaxPageSize || tallest > kMaxPageSize) return false;
  int size = 64;
  while (size < kMaxPageSize && (long(size) * size < area * 3 / 2 || size < widest || size < tallest)) size *= 2;
  *pageSize = size;

  std::vector<BakedGlyph*> order;
  for (BakedGlyph& g : glyphs) order.push_back(&g);
  // The stable sort keeps code order among glyphs of equal height, so the layout is the same on
  // every run.
  std::stable_sort(order.begin(), order.end(), [](const BakedGlyph* a, const BakedGlyph* b) {
    return a->height > b->height;
  });
  int page = 0, x = kPadding, y = kPadding, shelfHeight = 0;
  for (BakedGlyph* g : order) {
    if (x + g->width + kPadding > size) {
      x = kPadding;
      y += shelfHeight + kPadding;
      shelfHeight = 0;
    }
    // Checked after the shelf wrap, so a glyph that does not fit below the last shelf opens a new
    // page.
    if (y + g->height + kPadding > size) {
      if (++page >= kMaxPages) return false;
      x = kPadding;
      y = kPadding;
      shelfHeight = 0;
    }
    g->page = page;
    g->x = x;
    g->y = y;
    x += g->width + kPadding;
    shelfHeight = std::max(shelfHeight, g->height);
  }
  *pageCount = glyphs.empty() ? 0 : page + 1;
  return true;
}

bool writePage(const std::string& path, const std::vector<BakedGlyph>& glyphs, int page, int size) {
  KPixelImage image;
  image.width = size;
  image.height = size;
  image.hasAlpha = 1;
  image.pixels = new uint32_t[size_t(size) * size];
  // Empty pixels carry the same white colour bits as glyph pixels, with zero in the top byte.
  std::fill(image.pixels, image.pixels + size_t(size) * size, 0x00FFFFFFu);
  for (const BakedGlyph& g : glyphs) {
    if (g.page != page) continue;
    for (int row = 0; row < g.height; row++)
      for (int col = 0; col < g.width; col++)
        image.pixels[size_t(g.y + row) * size + g.x + col] =
            uint32_t(g.alpha[size_t(row) * g.width + col]) << 24 | 0x00FFFFFFu;
  }
  unsigned char* data = nullptr;
  size_t length = 0;
  if (!image.encode(&data, &length, 3)) {
    fprintf(stderr, "hotool font: cannot encode page %d\n", page);
    return false;
  }
  FILE* file = fopen(path.c_str(), "wb");
  bool ok = file && fwrite(data, 1, length, file) == length;
  // A failing fclose also counts as a failed write, since buffered data is flushed there.
  if (file && fclose(file) != 0) ok = false;
  delete[] data;
  if (!ok) fprintf(stderr, "hotool font: cannot write '%s'\n", path.c_str());
  return ok;
}

int runFont(const std::vector<std::string>& args) {
  std::string charsFile;
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); i++) {
    if (args[i] == "--chars" && i + 1 < args.size())
      charsFile = args[++i];
    else
      positional.push_back(args[i]);
  }
  // PIXELS is read only when there are exactly four positional words. "--chars" with no value
  // after it becomes a positional word and so breaks the count.
  int pixels = positional.size() == 4 ? atoi(positional[2].c_str()) : 0;
  if (positional.size() != 4 || positional[0] != "bake" || pixels <= 0 || pixels > 1000) {
    fprintf(stderr, "usage: hotool font bake TTF PIXELS OUTPREFIX [--chars FILE]\n");
    return 2;
  }
  const std::string& fontPath = positional[1];
  const std::string& prefix = positional[3];
  bool ok = true;
  std::vector<uint32_t> codes = characterList(charsFile, &ok);
  if (!ok) return 1;

  FT_Library library;
  if (FT_Init_FreeType(&library)) {
    fprintf(stderr, "hotool font: FreeType did not start\n");
    return 1;
  }
  FT_Face face;
  if (FT_New_Face(library, fontPath.c_str(), 0, &face)) {
    fprintf(stderr, "hotool font: cannot open font '%s'\n", fontPath.c_str());
    FT_Done_FreeType(library);
    return 1;
  }
  if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels))) {
    fprintf(stderr, "hotool font: the font has no size of %d pixels\n", pixels);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return 1;
  }
  // The metrics are 26.6 fixed point: adding 32 and shifting right by 6 rounds to the nearest
  // pixel, so 1000 (15.625) becomes 16.
  const int ascender = int((face->size->metrics.ascender + 32) >> 6);
  const int fontHeight = int((face->size->metrics.height + 32) >> 6);

  std::vector<BakedGlyph> glyphs;
  for (uint32_t code : codes) {
    FT_UInt index = FT_Get_Char_Index(face, code);
    // Characters the font does not map, or cannot render, are left out of the table entirely.
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER)) continue;
    FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // A bitmap in any other pixel mode is skipped unless it is empty, so blank glyphs such as the
    // space are kept.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.width > 0) continue;
    BakedGlyph g;
    g.code = code;
    g.advance = int((slot->advance.x + 32) >> 6);
    g.left = slot->bitmap_left;
    // top is the distance from the line top down to the bitmap: with ascender 16 and bitmap_top
    // 12, top is 4.
    g.top = ascender - slot->bitmap_top;
    // An empty bitmap still gets a fully transparent 1 x 1 cell, so it has a place on a page.
    g.width = std::max(1, int(bitmap.width));
    g.height = std::max(1, int(bitmap.rows));
    g.alpha.assign(size_t(g.width) * g.height, 0);
    for (unsigned row = 0; row < bitmap.rows; row++)
      for (unsigned col = 0; col < bitmap.width; col++)
        g.alpha[size_t(row) * g.width + col] = bitmap.buffer[long(row) * bitmap.pitch + col];
    glyphs.push_back(std::move(g));
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);

  int pageSize = 0, pageCount = 0;
  if (!packGlyphs(glyphs, &pageSize, &pageCount)) {
    fprintf(stderr, "hotool font: the glyphs do not fit %d pages of %dx%d\n", kMaxPages, kMaxPageSize, kMaxPageSize);
    return 1;
  }
  for (int page = 0; page < pageCount; page++)
    if (!writePage(prefix + "_" + std::to_string(page) + ".png", glyphs, page, pageSize)) return 1;

  // The header gives the page count and glyph count. Each following line gives code, left, top,
  // inclusive right and bottom, advance, font height, page, left offset and top offset; a 10 x 12
  // cell at (2, 2) has corners 2 2 11 13.
  std::string table = "%ktext 2 " + std::to_string(pageCount) + " " + std::to_string(glyphs.size()) + "\n";
  for (const BakedGlyph& g : glyphs) {
    char line[160];
    snprintf(line, sizeof line, "%u %d %d %d %d %d %d %d %d %d\n", g.code, g.x, g.y, g.x + g.width - 1,
             g.y + g.height - 1, g.advance, fontHeight, g.page, g.left, g.top);
    table += line;
  }
  const std::string tablePath = prefix + ".ktext";
  FILE* file = fopen(tablePath.c_str(), "wb");
  bool written = file && fwrite(table.data(), 1, table.size(), file) == table.size();
  if (file && fclose(file) != 0) written = false;
  if (!written) {
    fprintf(stderr, "hotool font: cannot write '%s'\n", tablePath.c_str());
    return 1;
  }
  printf("glyphs=%zu pages=%d size=%d height=%d\n", glyphs.size(), pageCount, pageSize, fontHeight);
  return 0;
}

}  // namespace

HOTOOL_COMMAND("font", "font bake TTF PIXELS OUTPREFIX [--chars FILE]", runFont);
