// hotool loc DATA_DIR KEY: the localized text of a key from the data's localization workbook.
#include <cstdio>
#include <string>

#include "HotoolCommand.h"
#include "core/HoApplication.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"

namespace {

int runLoc(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: hotool loc DATA_DIR KEY\n");
    return 2;
  }
  if (!hotool::dataFolderReadable("loc", args[0])) return 1;
  setDataPath(args[0].c_str());
  initDirectArchive();
  int status = 1;
  {
    HoApplication application(nullptr);
    application.loadLocalization();
    if (const char* text = application.getLocalizedText(args[1].c_str(), 1)) {
      std::printf("%s\n", text);
      status = 0;
    }
  }
  shutdownArchives();
  return status;
}

}  // namespace

HOTOOL_COMMAND("loc", "loc DATA_DIR KEY", runLoc);
