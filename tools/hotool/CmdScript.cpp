// hotool script table | compile FILE... [--dump]: the main command table, and compiling script files as
// the script of an empty scene.
#include <cstdio>
#include <string>
#include <vector>

#include "HotoolCommand.h"
#include "core/HoStringTable.h"
#include "platform/KResourceArchive.h"
#include "script/HoScriptCommandDescription.h"
#include "script/HoScriptContext.h"

namespace {

void printError(const char* text, void*) { std::printf("%s\n", text); }

void dumpBlock(HoScriptContext* context, HoScriptBlock* block, int level) {
  for (int i = 0; i < block->commands.count; i++) {
    HoScriptCommand* command = block->commands[i];
    std::string line(static_cast<size_t>(level) * 2, ' ');
    line += command->description->name;
    int last = command->parameterCount() - 1;
    while (last >= 0 && command->parameters[last].isNone()) last--;
    for (int p = 0; p <= last; p++) {
      line += ' ';
      if (command->parameters[p].kind == EValueKind::Block)
        line += "{}";
      else
        context->valueToText(&command->parameters[p], line);
    }
    std::printf("%s\n", line.c_str());
    for (int p = 0; p <= last; p++)
      if (HoScriptBlock* inner = command->parameters[p].asBlock()) dumpBlock(context, inner, level + 1);
  }
}

int scriptCommand(const std::vector<std::string>& args) {
  HoStringTable names;
  HoStringTable::setActive(&names);
  names.registerNames();
  registerMainCommandTable();

  if (args.size() == 1 && args[0] == "table") {
    for (HoScriptCommandDescription* row = g_mainCommandTable; row->name[0] != '\0'; row++)
      std::printf("%d %s %s\n", row->kind, row->name, row->signature[0] ? row->signature : "-");
    return 0;
  }
  if (args.size() >= 2 && args[0] == "compile") {
    bool dump = false;
    std::vector<std::string> files;
    for (size_t i = 1; i < args.size(); i++) {
      if (args[i] == "--dump")
        dump = true;
      else
        files.push_back(args[i]);
    }
    if (files.empty()) {
      std::fprintf(stderr, "usage: hotool script compile FILE... [--dump]\n");
      return 2;
    }
    initDirectArchive();
    HoScriptContext context(nullptr, nullptr);
    context.state()->errorCallback = printError;
    for (const std::string& file : files) context.loadScriptFile(file.c_str(), context.topLevelBlock, file.c_str());
    context.compileScripts();
    if (dump) dumpBlock(&context, context.topLevelBlock, 0);
    bool failed = context.state()->errorFlag;
    shutdownArchives();
    return failed ? 1 : 0;
  }
  std::fprintf(stderr, "usage: hotool script table | hotool script compile FILE... [--dump]\n");
  return 2;
}

}  // namespace

HOTOOL_COMMAND("script", "script table | script compile FILE... [--dump]", scriptCommand);
