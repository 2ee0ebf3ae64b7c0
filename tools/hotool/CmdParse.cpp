// hotool parse int|float TEXT...: the engine's number parsing of each text, on one line.
#include <cstdio>
#include <string>

#include "HotoolCommand.h"
#include "core/TextNumbers.h"

namespace {

int runParse(const std::vector<std::string>& args) {
  if (args.size() < 2 || (args[0] != "int" && args[0] != "float")) {
    std::fprintf(stderr, "usage: hotool parse int|float TEXT...\n");
    return 2;
  }
  const bool asInt = args[0] == "int";
  for (size_t i = 1; i < args.size(); i++) {
    if (i > 1) std::fputc(' ', stdout);
    if (asInt)
      std::printf("%d", parseInt(args[i].c_str()));
    else
      std::printf("%g", static_cast<double>(parseFloat(args[i].c_str())));
  }
  std::fputc('\n', stdout);
  return 0;
}

}  // namespace

HOTOOL_COMMAND("parse", "parse int|float TEXT...", runParse);
