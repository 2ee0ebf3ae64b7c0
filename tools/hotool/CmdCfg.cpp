// hotool cfg FILE [--find KEY]: a configuration file as the engine reads it.
#include <cstdio>
#include <string>

#include "HotoolCommand.h"
#include "core/EFileBuffer.h"
#include "core/HoConfiguration.h"
#include "core/HoStringTable.h"
#include "platform/KResourceArchive.h"

namespace {

int runCfg(const std::vector<std::string>& args) {
  // Find mode needs exactly three arguments with "--find" second; otherwise only a lone FILE is
  // accepted, and anything else exits with status 2.
  const bool find = args.size() == 3 && args[1] == "--find";
  if (args.size() != 1 && !find) {
    std::fprintf(stderr, "usage: hotool cfg FILE [--find KEY]\n");
    return 2;
  }
  initDirectArchive();
  const char* path = args[0].c_str();
  {
    // The file is first read in its own scope, so an unreadable file exits with status 1 before
    // the configuration is built.
    EFileBuffer probe;
    if (!probe.load(path)) {
      std::fprintf(stderr, "hotool cfg: cannot read '%s'\n", path);
      shutdownArchives();
      return 1;
    }
  }
  HoConfiguration cfg;
  cfg.path = path;
  cfg.load(nullptr);
  if (find) {
    // Keys are compared by pointer below, so a key matches only through this lookup; a null result
    // counts 0.
    const char* key = HoStringTable::active()->lookup(args[2].c_str());
    int count = 0;
    for (int i = 0; i < cfg.values.count; i++)
      if (key && cfg.values.data[i]->key == key) count++;
    std::printf("%d\n", count);
  } else {
    for (int i = 0; i < cfg.values.count; i++) {
      const HoConfigurationValue* value = cfg.values.data[i];
      // One line per value: key|text|number|integer, with an empty key field for a null key.
      std::printf("%s|%s|%g|%d\n", value->key ? value->key : "", value->getText(), static_cast<double>(value->number),
                  value->integer);
    }
  }
  cfg.unload(nullptr);
  shutdownArchives();
  return 0;
}

}  // namespace

HOTOOL_COMMAND("cfg", "cfg FILE [--find KEY]", runCfg);
