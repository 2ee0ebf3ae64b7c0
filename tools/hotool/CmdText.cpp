// hotool text measure KTEXT TEXT: the width of a UTF-8 text in a bitmap font, as "width=X".
#include <cstdio>
#include <string>

#include "HotoolCommand.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"
#include "platform/KTextEncoding.h"
#include "platform/KTrueText.h"

namespace {

constexpr const char* kUsage = "text measure KTEXT TEXT";

int runMeasure(const std::vector<std::string>& args) {
  if (args.size() != 3) {
    fprintf(stderr, "usage: hotool %s\n", kUsage);
    return 2;
  }
  initDirectArchive();
  setTextEncodingInUse(K_ENCODING_UTF8);
  g_rendererType = -1;  // measuring needs no graphics
  int result = 0;
  {
    KTrueText face;
    int pages = 0, glyphs = 0;
    if (face.readGlyphTable(args[1].c_str(), &pages, &glyphs)) {
      printf("width=%g\n", double(face.measureText(args[2].c_str(), 0, 1, -1)));
    } else {
      fprintf(stderr, "hotool text: cannot read the glyph table '%s'\n", args[1].c_str());
      result = 1;
    }
  }
  KTrueText::deleteSharedBatch();
  shutdownArchives();
  return result;
}

int runText(const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "measure") return runMeasure(args);
  fprintf(stderr, "usage: hotool %s\n", kUsage);
  return 2;
}

}  // namespace

HOTOOL_COMMAND("text", kUsage, runText);
