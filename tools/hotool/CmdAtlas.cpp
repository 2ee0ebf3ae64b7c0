// hotool atlas DATA_DIR NAME: the atlas entry of an image as the application finds it.
#include <cstdio>
#include <string>

#include "HotoolCommand.h"
#include "core/HoApplication.h"
#include "core/HoAtlasTexture.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"

namespace {

// Exits with 2 on a wrong argument count, 1 when the folder is unreadable or no entry matches, and
// 0 when one is printed.
int runAtlas(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: hotool atlas DATA_DIR NAME\n");
    return 2;
  }
  if (!hotool::dataFolderReadable("atlas", args[0])) return 1;
  setDataPath(args[0].c_str());
  initDirectArchive();
  int status = 1;
  {
    HoApplication application(nullptr);
    application.loadAtlases();
    if (const HoAtlasTextureInfo* entry = application.findAtlasImage(args[1].c_str())) {
      // Prints the atlas name, page, rectangle and four edge values on one key=value line.
      std::printf("atlas=%s page=%d x=%d y=%d w=%d h=%d left=%d top=%d right=%d bottom=%d\n", entry->atlas->name,
                  entry->page, entry->x, entry->y, entry->w, entry->h, entry->left, entry->top, entry->right,
                  entry->bottom);
      status = 0;
    } else {
      std::printf("none\n");
    }
  }
  shutdownArchives();
  return status;
}

}  // namespace

// Registers the command under the name "atlas".
HOTOOL_COMMAND("atlas", "atlas DATA_DIR NAME", runAtlas);
