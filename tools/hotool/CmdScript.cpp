// hotool script table | compile FILE... [--dump] | run FILE [--ticks N]: the main command table,
// compiling script files as the script of an empty scene, and running one on its own.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "HotoolCommand.h"
#include "commands/HoScriptCommands.h"
#include "core/EFileBuffer.h"
#include "core/HoBuiltinNames.h"
#include "core/HoGameInfo.h"
#include "core/HoStringTable.h"
#include "platform/KGame.h"
#include "platform/KResourceArchive.h"
#include "script/HoScriptCommandDescription.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptObjectSaveManager.h"
#include "script/HoScriptStandalone.h"

namespace {

void printError(const char* text, void*) { std::printf("%s\n", text); }

// The error hook of a run: what "print" and "dump" hand over goes to standard output, every report to
// standard error.
void runOutput(const char* text, void* user) {
  HoScriptContext* context = static_cast<HoScriptContext*>(user);
  HoScriptCommand* current = context->currentCommand;
  const char* name = current ? current->description->name : nullptr;
  const bool printed = !context->state()->reporting && (name == HoBuiltinNames::print || name == HoBuiltinNames::dump);
  std::fprintf(printed ? stdout : stderr, "%s\n", text);
  std::fflush(printed ? stdout : stderr);
}

// The game object of a run, for its state folder, where script-object stores go: the game's of the
// current folder's game.xml, else "hotool", under the company's folder as the game makes it.
class ToolGame : public KGame {
 public:
  ToolGame() {
    HoGameInfo info;
    safeName = readGameDescription(&info, nullptr) ? info.safeGameName : "hotool";
    createStatePath();
  }
  const char* getGameName() override { return safeName.c_str(); }
  const char* getSafeGameName() override { return safeName.c_str(); }
  const char* getCompanyName() override { return HoGameInfo::kCompanyName; }
  const char* getGameVersion() override { return ""; }
  void run() override {}

 private:
  std::string safeName;
};

// Compiles the file into a context of its own, runs its init blocks, then `ticks` logic ticks; the stores
// it queued are written before it returns.
int runScript(const std::string& file, long ticks) {
  initDirectArchive();
  ToolGame game;
  int status = 0;
  {
    EFileBuffer probe;
    if (!probe.load(file.c_str())) {
      std::fprintf(stderr, "hotool script run: cannot read %s\n", file.c_str());
      shutdownArchives();
      return 1;
    }
  }
  {
    HoScriptContext context(nullptr, nullptr);
    context.state()->errorCallback = runOutput;
    context.state()->errorUserData = &context;
    context.loadScriptFile(file.c_str(), context.topLevelBlock, file.c_str());
    context.compileScripts();
    if (context.state()->errorFlag) {
      status = 1;
    } else {
      context.runInitBlocks();
      for (long tick = 0; tick < ticks; tick++) runStandaloneTick(&context);
      HoScriptObjectSaveManager::drainQueue();
    }
  }
  shutdownArchives();
  return status;
}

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
  if (args.size() >= 2 && args[0] == "run") {
    long ticks = 0;
    bool valid = args.size() == 2;
    if (args.size() == 4 && args[2] == "--ticks") {
      char* end = nullptr;
      ticks = std::strtol(args[3].c_str(), &end, 10);
      valid = !args[3].empty() && *end == '\0' && ticks >= 0;
    }
    if (valid) return runScript(args[1], ticks);
  }
  std::fprintf(stderr,
               "usage: hotool script table | hotool script compile FILE... [--dump] | hotool script run FILE "
               "[--ticks N]\n");
  return 2;
}

}  // namespace

HOTOOL_COMMAND("script", "script table | script compile FILE... [--dump] | script run FILE [--ticks N]",
               scriptCommand);
