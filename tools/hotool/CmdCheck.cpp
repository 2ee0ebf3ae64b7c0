// hotool check GAME_DIR: loads the game's contents as the game does, without a window, and prints every
// problem found as "FILE[:LINE]: message"; exit status 1 when one of them is an error.
//
// What the engine itself reports while loading (scene lists, scene files, scripts, generated tasks and their
// bodies, includes, inventory lists, fonts, localization) is heard from the log with its level; what only shows when the
// game draws (pictures, elements that can never show) and script words that name no element are checked here.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "HotoolCommand.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneStandalone.h"
#include "app/HoProgram.h"
#include "core/EContent.h"
#include "core/EFileBuffer.h"
#include "core/HoAngleTables.h"
#include "core/HoApplication.h"
#include "core/HoScriptVariable.h"
#include "platform/KMessageBoxes.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"
#include "script/HoScriptBlock.h"
#include "script/HoScriptCommand.h"
#include "script/HoScriptCommandsSupportScene.h"
#include "script/HoScriptContext.h"

namespace {

struct Problem {
  std::string file;
  int line = 0;
  std::string message;
  bool error = false;
};

struct Findings {
  std::vector<Problem> problems;
  std::set<std::string> seen;

  void add(const std::string& file, int line, const std::string& message, bool error) {
    const std::string key = file + ":" + std::to_string(line) + ":" + message;
    if (!seen.insert(key).second) return;
    problems.push_back(Problem{file, line, message, error});
  }
};

bool fileExists(const std::string& path) {
  KResourceInfo info;
  return !path.empty() && queryResource(path.c_str(), &info) && !info.isFolder;
}

bool endsWith(const std::string& text, const char* tail) {
  const size_t n = std::strlen(tail);
  return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

bool looksLikeFile(const std::string& word) {
  static const char* const kTails[] = {".script", ".scene", ".sceneb", ".cfg", ".xml", ".png", ".jpg", ".jpeg",
                                       ".ogg", ".wav", ".ogv", ".ktext", ".anim", ".m3bin", ".tga", ".bmp"};
  if (word.rfind("data/", 0) == 0) return true;
  for (const char* tail : kTails)
    if (endsWith(word, tail)) return true;
  return false;
}

// The number after ", line " at `at`, 0 when the text does not go on so there.
int lineAt(const std::string& text, size_t at) {
  return text.compare(at, 7, ", line ") == 0 ? std::atoi(text.c_str() + at + 7) : 0;
}

// The file a log text names, with its line where the text gives it: a script report ends with its file in
// parentheses ("Error in script room, line 13: ... (data/.../room.script)"); other texts name the file as a
// word, followed by ", line N" when the reader knew the line.
std::string fileNamed(const std::string& text, int* line) {
  *line = 0;
  if (!text.empty() && text.back() == ')') {
    const size_t open = text.rfind('(');
    const std::string inside = open == std::string::npos ? "" : text.substr(open + 1, text.size() - open - 2);
    if (looksLikeFile(inside) && inside.find(' ') == std::string::npos) {
      const size_t at = text.find(", line ");
      *line = at == std::string::npos ? 0 : std::atoi(text.c_str() + at + 7);
      return inside;
    }
  }
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(start, end - start);
    size_t wordEnd = end;
    while (!word.empty() && std::strchr("(\"'", word.front())) word.erase(0, 1);
    while (!word.empty() && std::strchr(")\"',:;.", word.back())) {
      word.pop_back();
      wordEnd--;
    }
    if (looksLikeFile(word)) {
      *line = lineAt(text, wordEnd);
      return word;
    }
    start = end + 1;
  }
  return "";
}

// The problems the engine logs while the check runs, each with its level.
struct LoggedProblem {
  LogLevel level;
  std::string text;
};

void hearProblem(LogLevel level, const char* text, void* user) {
  if (level == LogLevel::Information || !text) return;
  static_cast<std::vector<LoggedProblem>*>(user)->push_back(LoggedProblem{level, text});
}

// The problem lines the engine logged, each under the file it names (or `fallback`).
void addLogged(const std::vector<LoggedProblem>& logged, const std::string& fallback, Findings* findings) {
  for (const LoggedProblem& problem : logged) {
    int lineNumber = 0;
    const std::string file = fileNamed(problem.text, &lineNumber);
    findings->add(file.empty() ? fallback : file, lineNumber, problem.text, problem.level == LogLevel::Error);
  }
}

// Script words "$name" in element places that name no element of the scene and were never given a value.
void checkElementWords(HoScene* scene, HoScriptBlock* block, Findings* findings, int depth) {
  if (!block || depth > 100) return;
  for (int i = 0; i < block->commands.count; i++) {
    HoScriptCommand* command = block->commands[i];
    if (!command || !command->description) continue;
    for (int p = 0; p < command->parameterCount(); p++) {
      EValue& word = command->parameters[p];
      if (HoScriptBlock* inner = word.kind == EValueKind::Block ? word.asBlock() : nullptr) {
        checkElementWords(scene, inner, findings, depth + 1);
        continue;
      }
      if (command->letter(p) != 'e' || word.kind != EValueKind::Variable) continue;
      const HoScriptVariable* variable = word.asVariable();
      if (!variable || !variable->name || variable->name[0] != '$' || variable->name[1] == '$') continue;
      if (std::strchr(variable->name, ':')) continue;
      if (variable->value && !variable->value->isNone()) continue;
      if (scene->findElement(HoApplication::intern(variable->name + 1))) continue;
      // Worded as the game logs it when the command runs, so that one report stands for both.
      const std::string file = commandFilePath(scene->scriptContext, command);
      findings->add(file, command->line,
                    std::string("Warning: script ") + (command->displayName ? command->displayName : "<console>") +
                        ", line " + std::to_string(command->line) + ": " + command->description->name + " " +
                        variable->name + " names no element of scene " + (scene->fullName ? scene->fullName : "") +
                        " (" + file + ")",
                    false);
    }
  }
}

void checkScene(HoScene* scene, Findings* findings) {
  // The shared pictures and the pointer sheets are stores of pictures, never drawn as elements.
  const bool pictureStore = scene->fullName && (std::strcmp(scene->fullName, "images") == 0 ||
                                                std::strcmp(scene->fullName, "pointers") == 0);
  const std::string sceneFile =
      std::string(scene->folder ? scene->folder : "") + "/" + (scene->fileName ? scene->fileName : "") + ".scene";
  for (int i = 0; i < scene->elements.count; i++) {
    ESceneElement* e = scene->elements.data[i];
    if (!e || !e->name) continue;
    const HoRenderable* picture = e->renderable;
    const bool hasPicture = picture && picture->name && *picture->name;
    if (hasPicture && !fileExists(picture->name))
      findings->add(sceneFile, 0,
                    std::string("ERROR: picture ") + picture->name + " of element " + e->name + " cannot be found",
                    true);
    const bool noScale = e->sx.kind == EValueKind::Number && e->sx.number == 0 && e->sy.kind == EValueKind::Number &&
                         e->sy.number == 0;
    if (pictureStore) continue;
    if (hasPicture && noScale)
      findings->add(sceneFile, 0,
                    std::string("Warning: element ") + e->name +
                        " has scale 0 on both axes and never shows (give it R and S records)",
                    false);
    else if (hasPicture && e->baseWidth == 0 && e->baseHeight == 0)
      findings->add(sceneFile, 0,
                    std::string("Warning: element ") + e->name + " has no base size (W and H records) and never shows",
                    false);
  }
  if (scene->scriptContext) checkElementWords(scene, scene->scriptContext->topLevelBlock, findings, 0);
}

// The entries of data/content.cfg, as the game reads them.
int contentCount() {
  EFileBuffer file;
  if (!file.load("data/content.cfg")) return 0;
  int count = 0;
  const std::string text(file.data, file.size);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const size_t first = text.find_first_not_of(" \t\r", start);
    if (first < end && text[first] != ';') count++;
    start = end + 1;
  }
  return count;
}

int runCheck(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: hotool check GAME_DIR\n");
    return 2;
  }
  std::error_code code;
  const std::filesystem::path folder = std::filesystem::absolute(args[0], code);
  if (code || !std::filesystem::is_directory(folder, code)) {
    std::fprintf(stderr, "hotool check: cannot read %s\n", args[0].c_str());
    return 1;
  }
  // The game's folder is the current folder of the game: the same here, so that every path reads as there.
  std::filesystem::current_path(folder, code);
  if (code) {
    std::fprintf(stderr, "hotool check: cannot enter %s\n", args[0].c_str());
    return 1;
  }
  setDataPath(folder.string().c_str());
  initDirectArchive();
  setMessageBoxesOff(true);
  // Every problem the engine logs is heard with its level.
  std::vector<LoggedProblem> logged;
  setLogListener(&hearProblem, &logged);

  Findings findings;
  if (!fileExists("game.xml")) findings.add("game.xml", 0, "Warning: no game.xml, the game's defaults apply", false);
  if (contentCount() == 0) {
    findings.add("data/content.cfg", 0, "Loading error: No content to load", true);
  } else {
    installProgramServices();
    buildSineTables();
    g_rendererType = 2;  // no pictures are decoded: their files are checked instead
    HoApplication application(nullptr);
    application.initialize();
    auto checkContent = [&findings](EContent* content) {
      // Scenes that the game loads on first use are loaded now, each with its script.
      // A scene whose file is missing is reported with the scene list; its script would only name
      // elements it lacks.
      std::vector<HoScene*> present;
      for (int i = 0; i < content->scenes.count; i++) {
        HoScene* scene = content->scenes.data[i];
        std::string problem;
        if (scene && (scene->fullName == std::string("game") || checkSceneFile(scene->folder, scene->fileName, &problem)))
          present.push_back(scene);
      }
      for (HoScene* scene : present)
        if (!scene->ownerScene && !scene->linked) scene->ensureLoaded();
      for (HoScene* scene : present) checkScene(scene, &findings);
    };
    if (EContent* content = application.currentContent) {
      checkContent(content);
      if (application.contentThread) application.contentThread->join();
      // The other contents of the list, each built as a content change builds it.
      for (int i = 0; i < application.contents.count && !startFailure(); i++) {
        const EContentInfo* entry = application.contents.data[i];
        if (entry->name == content->name) continue;
        EContent* other = HoApplication::contentMaker(&application, entry->path, entry->name);
        if (!other) continue;
        checkContent(other);
        delete other;
      }
    }
    if (const char* failure = startFailure()) {
      const std::string text = std::string("Loading error: ") + failure;
      int lineNumber = 0;
      const std::string file = fileNamed(text, &lineNumber);
      findings.add(file.empty() ? "data/game.cfg" : file, lineNumber, text, true);
    }
  }
  setLogListener(nullptr, nullptr);
  addLogged(logged, "data/content.cfg", &findings);
  shutdownArchives();

  bool failed = false;
  for (const Problem& problem : findings.problems) {
    if (problem.line > 0)
      std::printf("%s:%d: %s\n", problem.file.c_str(), problem.line, problem.message.c_str());
    else
      std::printf("%s: %s\n", problem.file.c_str(), problem.message.c_str());
    failed = failed || problem.error;
  }
  return failed ? 1 : 0;
}

}  // namespace

HOTOOL_COMMAND("check", "check GAME_DIR", runCheck);
