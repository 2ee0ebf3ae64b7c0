// hotool: the command-line toolkit for game authors and tests.
#include "HotoolCommand.h"

#include <cstdio>
#include <cstring>
#include <map>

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
  return it->second.function(args);
}
