// hotool text measure KTEXT TEXT: the width of a UTF-8 text in a bitmap font, as "width=X".
// hotool text draw KTEXT TEXT --size WxH [--at X Y] --shot OUT.png: the text drawn on a black window.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "HotoolCommand.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"
#include "platform/KTextEncoding.h"
#include "platform/KTrueText.h"
#include "platform/KWindowD3D9.h"

namespace {

// The same text is printed by usage() and registered with HOTOOL_COMMAND, so it also appears in
// the toolkit's help list.
constexpr const char* kUsage = "text measure KTEXT TEXT | text draw KTEXT TEXT --size WxH [--at X Y] --shot OUT.png";

int usage() {
  fprintf(stderr, "usage: hotool %s\n", kUsage);
  return 2;
}

// Accepts only a whole decimal string within ±100000. For example, "12px" fails because end stops
// at 'p', and an empty string is rejected explicitly.
bool parseInt(const std::string& text, int* out) {
  char* end = nullptr;
  long value = strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || value < -100000 || value > 100000) return false;
  *out = int(value);
  return true;
}

// The first page image of a glyph table: "name.ktext" -> "name_0.png".
std::string firstPageName(const std::string& tablePath) {
  std::string base = tablePath;
  const std::string extension = ".ktext";
  // The name must be longer than ".ktext", so a bare ".ktext" is not cut down to nothing. A path
  // without that ending keeps its full name, so "font" becomes "font_0.png".
  if (base.size() > extension.size() && base.compare(base.size() - extension.size(), extension.size(), extension) == 0)
    base.resize(base.size() - extension.size());
  return base + "_0.png";
}

// args[0] is "draw", args[1] the glyph table and args[2] the text, so options are read from index
// 3 on; if an option is repeated, the later one wins.
int runDraw(const std::vector<std::string>& args) {
  int width = 0, height = 0, x = 0, y = 0;
  std::string shot;
  for (size_t i = 3; i < args.size(); i++) {
    const bool hasValue = i + 1 < args.size();
    if (args[i] == "--size" && hasValue) {
      char tail = 0;
      // The extra %c catches trailing characters: "640x480px" yields three conversions and is
      // rejected, so exactly two are required.
      if (sscanf(args[++i].c_str(), "%dx%d%c", &width, &height, &tail) != 2 || width <= 0 || height <= 0 ||
          width > 8192 || height > 8192)
        return usage();
    } else if (args[i] == "--at" && i + 2 < args.size()) {
      if (!parseInt(args[i + 1], &x) || !parseInt(args[i + 2], &y)) return usage();
      i += 2;
    } else if (args[i] == "--shot" && hasValue) {
      shot = args[++i];
    } else {
      return usage();
    }
  }
  // width still being 0 means --size was never given; --at is optional and defaults to 0,0.
  if (width <= 0 || shot.empty()) return usage();

  initPlatform();
  setTextEncodingInUse(K_ENCODING_UTF8);
  g_rendererType = 3;
  int result = 0;
  {
    KWindowD3D9 window;
    window.setWindowedSize(width, height);
    if (!window.openGameWindow(width, height, -1, true, "hotool text", 0)) {
      fprintf(stderr, "hotool text: the window could not be opened\n");
      return 1;
    }
    window.setClearColour(0, 0, 0, 1);
    {
      KTrueText face;
      if (!face.loadFont(args[1].c_str(), firstPageName(args[1]).c_str())) {
        fprintf(stderr, "hotool text: cannot load the font '%s'\n", args[1].c_str());
        result = 1;
      } else {
        window.setView(0, 0, 0, 1, true);
        // The text is drawn after the view is set and before the buffers are flipped, and the back
        // buffer is saved only after that flip.
        face.drawTextLeft(args[2].c_str(), x, y, 0, -1);
        window.flipBackBuffer(true);
        if (!window.saveBackBuffer(shot.c_str(), 3, 0, 0)) {
          fprintf(stderr, "hotool text: could not write %s\n", shot.c_str());
          result = 1;
        }
      }
    }
    KTrueText::deleteSharedBatch();
  }
  return result;
}

// Measuring reads only the glyph table through the direct archive and opens no window, so exactly
// three arguments are needed.
int runMeasure(const std::vector<std::string>& args) {
  if (args.size() != 3) return usage();
  initDirectArchive();
  setTextEncodingInUse(K_ENCODING_UTF8);
  g_rendererType = -1;  // measuring needs no graphics
  int result = 0;
  {
    KTrueText face;
    int pages = 0, glyphs = 0;
    if (face.readGlyphTable(args[1].c_str(), &pages, &glyphs)) {
      // %g prints the width without trailing zeros, for example "width=42".
      printf("width=%g\n", double(face.measureText(args[2].c_str(), 0, 1, -1)));
    } else {
      fprintf(stderr, "hotool text: cannot read the glyph table '%s'\n", args[1].c_str());
      result = 1;
    }
  }
  // The face has already left its scope here; the archives are shut down last.
  KTrueText::deleteSharedBatch();
  shutdownArchives();
  return result;
}

// "measure" checks its own argument count, while "draw" needs at least a font and a text before
// its options.
int runText(const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "measure") return runMeasure(args);
  if (args.size() >= 3 && args[0] == "draw") return runDraw(args);
  return usage();
}

}  // namespace

HOTOOL_COMMAND("text", kUsage, runText);
