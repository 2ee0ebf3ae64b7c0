// hotool script table | compile FILE... [--dump] | run FILE [--ticks N]: the command tables with what
// each row does, compiling script files as the script of an empty scene, and running one on its own.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "HotoolCommand.h"
#include "app/HoProgram.h"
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

// A task-body file ("task_<kind>.script"): what the engine includes into the tasks it makes for elements.
bool isTaskBody(const std::string& file) {
  const size_t slash = file.rfind('/');
  const std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
  return base.rfind("task_", 0) == 0 && base.size() > 12 && base.compare(base.size() - 7, 7, ".script") == 0;
}

// Compiles a task body as a made task holds it: inside "task E $E { ... }".
void compileTaskBody(HoScriptContext* context, const std::string& file) {
  context->compileText("task body_of_file $body_of_file { }", context->topLevelBlock, "task body", false);
  HoScriptBlock* top = context->topLevelBlock;
  HoScriptCommand* task = top->commands.count > 0 ? top->commands[top->commands.count - 1] : nullptr;
  HoScriptBlock* body = nullptr;
  for (int p = 0; task && p < task->parameterCount() && !body; p++) body = task->parameters[p].asBlock();
  if (body) context->loadScriptFile(file.c_str(), body, file.c_str());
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

const char* kindName(int kind) {
  switch (kind) {
    case kCommandPlain: return "command";
    case kCommandInclude: return "include";
    case kCommandInit: return "init block";
    case kCommandFunction: return "function declaration";
    case kCommandTask: return "task declaration";
    case kCommandSignalHandler: return "signal handler";
    case kCommandElementEvent: return "element event";
    default: return "?";
  }
}

// A text in a cell of a Markdown table: a '|' would end the cell.
std::string markdownCell(const char* text) {
  std::string cell;
  for (const char* c = text ? text : ""; *c; c++) {
    if (*c == '|') cell += '\\';
    cell += *c;
  }
  return cell;
}

// The command reference of the authors' guide, from every registered command table.
void printMarkdownTable() {
  std::printf(
      "# Script command reference\n\n"
      "Generated by `hotool script table --markdown` from the engine's command tables; do not edit by hand.\n\n"
      "Each command is a word followed by its parameters on the same line. The parameter letters say how a\n"
      "word without a sigil is read; a word with a sigil (`$`, `#`, `%%`, `&`, `@`, `!`, `*`, `^`, `~`) or an\n"
      "explicit letter (`e'name`) is read by that instead, and a number is always a number.\n\n"
      "| letter | a word there is read as |\n|---|---|\n"
      "| `*` | any value: a number, or text unless a sigil says otherwise |\n"
      "| `x` | text |\n"
      "| `X` | the word as written (operators, names of formal parameters) |\n"
      "| `v` | a variable |\n"
      "| `e` | an element of the scene (`scene:name` for another scene's) |\n"
      "| `g` | a group of the scene |\n"
      "| `c` | a scene |\n"
      "| `i` | an inventory item |\n"
      "| `f` | a function |\n"
      "| `t` | a task |\n"
      "| `a` | a signal |\n"
      "| `s` | a sound of `data/sounds/` (of `data/voice/` when the name holds `!`) |\n"
      "| `m` | a music file of `data/music/` |\n"
      "| `b` | a block `{ ... }` run in the current frame |\n"
      "| `B` | a block `{ ... }` with locals of its own |\n\n"
      "| kind | meaning |\n|---|---|\n"
      "| command | runs where it stands |\n"
      "| include | read while the script is compiled; pastes another script file in its place |\n"
      "| init block | runs once when the scene's script starts |\n"
      "| function declaration | declares a function |\n"
      "| task declaration | declares a task or an action bound to an element |\n"
      "| signal handler | runs its block when a signal is raised |\n"
      "| element event | allowed only in the body of a task or an action |\n\n"
      "In the sentences, capital words stand for the parameters in their order and V for a variable that\n"
      "receives a result. \"The game waits for it\" means that the pointer shows the game busy and the player's\n"
      "clicks are held back until the work is done; the `_fx` forms of the same commands do not hold the game.\n"
      "The effect commands end with DONE, the effect's completion: a block `{ ... }` that runs when the effect\n"
      "ends, or a function (`&name`) called then with the element and the effect's id in its first two formal\n"
      "parameters, or two functions (or a function and a block), the first called on every tick of the effect.\n"
      "Such a command sets `#effect_id` to the new effect's id and `#effect_element` to its element, and ends\n"
      "an effect of the same kind running on that element.\n\n"
      "| command | kind | parameters | what it does |\n|---|---|---|---|\n");
  for (int table = 0;; table++) {
    const HoScriptCommandDescription* rows = commandTableAt(table);
    if (!rows) break;
    for (const HoScriptCommandDescription* row = rows; row->name[0] != '\0'; row++)
      std::printf("| `%s` | %s | %s%s%s | %s |\n", row->name, kindName(row->kind), row->signature[0] ? "`" : "",
                  row->signature[0] ? row->signature : "-", row->signature[0] ? "`" : "",
                  markdownCell(row->summary).c_str());
  }
}

int scriptCommand(const std::vector<std::string>& args) {
  HoStringTable names;
  HoStringTable::setActive(&names);
  names.registerNames();
  // Every command table the game has (the main one and the mini-games').
  installProgramServices();

  if (args.size() == 2 && args[0] == "table" && args[1] == "--markdown") {
    printMarkdownTable();
    return 0;
  }
  if (args.size() == 1 && args[0] == "table") {
    // One row a line: kind, word, signature, then a tab and what the row does; the main table first.
    for (int table = 0; const HoScriptCommandDescription* rows = commandTableAt(table); table++)
      for (const HoScriptCommandDescription* row = rows; row->name[0] != '\0'; row++)
        std::printf("%d %s %s\t%s\n", row->kind, row->name, row->signature[0] ? row->signature : "-",
                    row->summary ? row->summary : "");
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
    for (const std::string& file : files) {
      EFileBuffer probe;
      if (!probe.load(file.c_str())) {
        std::fprintf(stderr, "hotool script compile: cannot read %s\n", file.c_str());
        shutdownArchives();
        return 1;
      }
    }
    HoScriptContext context(nullptr, nullptr);
    context.state()->errorCallback = printError;
    for (const std::string& file : files) {
      if (isTaskBody(file))
        compileTaskBody(&context, file);
      else
        context.loadScriptFile(file.c_str(), context.topLevelBlock, file.c_str());
    }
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
