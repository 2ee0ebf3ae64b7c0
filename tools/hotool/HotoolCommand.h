// The toolkit's subcommand registry: each command file registers itself with HOTOOL_COMMAND.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace hotool {

// A command gets its arguments after its own name and returns the exit status.
using CommandFunction = int (*)(const std::vector<std::string>& args);

struct CommandRegistration {
  CommandRegistration(const char* name, const char* usage, CommandFunction function);
};

// A data folder given on the command line must be a folder; otherwise a message, and false (exit 1).
inline bool dataFolderReadable(const char* command, const std::string& folder) {
  std::error_code code;
  if (std::filesystem::is_directory(folder, code)) return true;
  std::fprintf(stderr, "hotool %s: cannot read the folder '%s'\n", command, folder.c_str());
  return false;
}

}  // namespace hotool

#define HOTOOL_CONCAT2(a, b) a##b
#define HOTOOL_CONCAT(a, b) HOTOOL_CONCAT2(a, b)
#define HOTOOL_COMMAND(name, usage, function) \
  static ::hotool::CommandRegistration HOTOOL_CONCAT(hotoolCommand_, __LINE__)(name, usage, function)
