// hotool: the command-line toolkit for game authors and tests. It is built twice: `hotool` holds the
// commands that need no window, sound or movie and starts without loading those libraries; any other
// command it hands to `hotool-engine` beside it, which holds them all.
#include "HotoolCommand.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "host/system/HostSystem.h"

namespace hotool {
namespace {

struct Command {
  const char* usage;
  CommandFunction function;
};

std::map<std::string, Command>& registry() {
  static std::map<std::string, Command> commands;
  return commands;
}

}  // namespace

CommandRegistration::CommandRegistration(const char* name, const char* usage, CommandFunction function) {
  registry()[name] = Command{usage, function};
}

}  // namespace hotool

int main(int argc, char** argv) {
  auto& commands = hotool::registry();
#ifdef HOTOOL_LIGHT
  if (argc < 2 || commands.find(argv[1]) == commands.end()) {
    hostExecSibling("hotool-engine", argv);
    fprintf(stderr, "hotool: cannot start hotool-engine beside this program\n");
    return 2;
  }
#endif
  if (argc < 2 || !strcmp(argv[1], "--help") || !strcmp(argv[1], "help")) {
    fprintf(stderr, "usage: hotool COMMAND ARGS...\n");
    for (const auto& [name, command] : commands) fprintf(stderr, "  %s\n", command.usage);
    return argc < 2 ? 2 : 0;
  }
  auto it = commands.find(argv[1]);
  if (it == commands.end()) {
    fprintf(stderr, "hotool: unknown command '%s'\n", argv[1]);
    return 2;
  }
  std::vector<std::string> args(argv + 2, argv + argc);
  // "--help" anywhere after the command: its usage, nothing else.
  for (const std::string& arg : args)
    if (arg == "--help") {
      printf("usage: hotool %s\n", it->second.usage);
      return 0;
    }
  return it->second.function(args);
}
