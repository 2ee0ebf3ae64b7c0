// hotool check GAME_DIR: loads the game's contents as the game does, without a window, and prints every
// problem found as "FILE[:LINE]: message"; exit status 1 when one of them is an error.
//
// What the engine itself reports while loading (scene lists, scene files, scripts, generated tasks and their
// bodies, includes, inventory lists, fonts, localization) is heard from the log with its level; what only shows
// when the game draws or plays (pictures, fonts, sounds, elements that can never show, links to scenes that are
// not there) and script words that name nothing are checked here.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "HotoolCommand.h"
#include "HotoolGame.h"
#include "SceneObjects/EInventoryItem.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneStandalone.h"
#include "core/EContent.h"
#include "core/EFileBuffer.h"
#include "core/HoApplication.h"
#include "core/HoConfiguration.h"
#include "core/HoFont.h"
#include "core/HoResourceManager.h"
#include "core/HoSound.h"
#include "core/HoScriptVariable.h"
#include "platform/KGraphic.h"
#include "platform/KPixelImage.h"
#include "platform/KResourceArchive.h"
#include "platform/KSound.h"
#include "platform/KSystem.h"
#include "platform/KTrueText.h"
#include "script/HoScriptBlock.h"
#include "script/HoScriptBudget.h"
#include "script/HoScriptCommand.h"
#include "script/HoScriptCommandDescription.h"
#include "script/HoScriptCommandsSupportScene.h"
#include "script/HoScriptContext.h"

namespace {

// The steps (loop turns and calls) an init block may take before it counts as never ending.
constexpr int64_t kInitBlockSteps = 10000000;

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

// The text of a data file ("" when it cannot be read).
std::string dataText(const std::string& path) {
  EFileBuffer file;
  return file.load(path.c_str()) ? std::string(file.data, file.size) : std::string();
}

// The lines of a text, without their line ends.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The line (from 1) of the first entry "key=..." of a configuration file, 0 when there is none.
int keyLine(const std::string& path, const std::string& key) {
  const std::vector<std::string> lines = linesOf(dataText(path));
  for (size_t i = 0; i < lines.size(); i++) {
    const std::string line = trimmed(lines[i]);
    const size_t equals = line.find('=');
    if (!line.empty() && line[0] != ';' && trimmed(line.substr(0, equals)) == key) return static_cast<int>(i + 1);
  }
  return 0;
}

// The line of the first line of a list file that is `entry`, 0 when there is none.
int entryLine(const std::string& path, const std::string& entry) {
  const std::vector<std::string> lines = linesOf(dataText(path));
  for (size_t i = 0; i < lines.size(); i++)
    if (trimmed(lines[i]) == entry) return static_cast<int>(i + 1);
  return 0;
}

// The lines of the "O" records of a scene file, by element name (in file order for a repeated name); a
// compiled scene file has none.
std::map<std::string, std::vector<int>> elementLines(const std::string& sceneFile) {
  std::map<std::string, std::vector<int>> lines;
  const std::vector<std::string> text = linesOf(dataText(sceneFile));
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i].size() < 3 || text[i][0] != 'O' || text[i][1] != ' ') continue;
    std::string name = trimmed(text[i].substr(2));
    name = name.substr(0, name.find(':'));
    lines[name].push_back(static_cast<int>(i + 1));
  }
  return lines;
}

int lineOf(const std::map<std::string, std::vector<int>>& lines, const char* name, size_t occurrence = 0) {
  const auto found = lines.find(name ? name : "");
  return found != lines.end() && occurrence < found->second.size() ? found->second[occurrence] : 0;
}

// Pictures are read once each with the engine's codecs; a reason when one cannot be drawn.
class PictureCheck {
 public:
  // "" when the picture can be drawn anywhere, else why not; `error` false for a picture that only some
  // displays refuse.
  std::string problem(const std::string& path, bool* error) {
    auto found = m_seen.find(path);
    if (found == m_seen.end()) found = m_seen.emplace(path, examine(path)).first;
    *error = found->second.error;
    return found->second.text;
  }

 private:
  struct Verdict {
    std::string text;
    bool error = false;
  };

  static Verdict examine(const std::string& path) {
    char* data = nullptr;
    uint32_t size = 0;
    if (!readWholeResource(path.c_str(), &data, &size)) return {"there is no such file", true};
    // The codecs' own lines about this picture are the reason given here.
    setLogListener(nullptr, nullptr);
    clearPictureProblem();
    KPixelImage image;
    const bool decoded = image.decode(imageTypeOfPath(path.c_str()), reinterpret_cast<unsigned char*>(data), size);
    delete[] data;
    restoreListener();
    if (!decoded) return {*pictureProblem() ? pictureProblem() : "it is not a picture the engine reads", true};
    if (image.width > kAssuredTextureSide || image.height > kAssuredTextureSide)
      return {std::to_string(image.width) + " x " + std::to_string(image.height) +
                  " pixels: some displays take no texture larger than " + std::to_string(kAssuredTextureSide) +
                  " pixels a side",
              false};
    return {};
  }

  std::map<std::string, Verdict> m_seen;

 public:
  static void (*restoreListener)();
};

void (*PictureCheck::restoreListener)() = nullptr;

// The first command of a block that draws text with a font ("script S, line L: COMMAND"), "" when none.
std::string textCommand(HoScriptBlock* block, int depth) {
  if (!block || depth > 100) return "";
  for (int i = 0; i < block->commands.count; i++) {
    HoScriptCommand* command = block->commands[i];
    if (!command || !command->description) continue;
    const char* name = command->description->name;
    if (std::strcmp(name, "set_tooltip") == 0 || std::strcmp(name, "msg") == 0 || std::strcmp(name, "set_text") == 0)
      return std::string("script ") + (command->displayName ? command->displayName : "<console>") + ", line " +
             std::to_string(command->line) + ": " + name;
    for (int p = 0; p < command->parameterCount(); p++)
      if (command->parameters[p].kind == EValueKind::Block) {
        const std::string found = textCommand(command->parameters[p].asBlock(), depth + 1);
        if (!found.empty()) return found;
      }
  }
  return "";
}

// Script words "$name" in element places that name no element of the scene and were never given a value,
// and functions called that no script defines or with more arguments than they take.
void checkCommands(HoScene* scene, HoScriptBlock* block, Findings* findings, int depth) {
  if (!block || depth > 100) return;
  for (int i = 0; i < block->commands.count; i++) {
    HoScriptCommand* command = block->commands[i];
    if (!command || !command->description) continue;
    const std::string script = command->displayName ? command->displayName : "<console>";
    const std::string where = "script " + script + ", line " + std::to_string(command->line) + ": ";
    for (int p = 0; p < command->parameterCount(); p++) {
      EValue& word = command->parameters[p];
      if (HoScriptBlock* inner = word.kind == EValueKind::Block ? word.asBlock() : nullptr) {
        checkCommands(scene, inner, findings, depth + 1);
        continue;
      }
      if (command->letter(p) == 'f' && word.kind == EValueKind::Function &&
          command->description->kind != kCommandFunction) {
        HoScriptFunction* function = word.asFunction();
        if (!function || function->nativeBody) continue;
        const std::string file = commandFilePath(scene->scriptContext, command);
        const std::string name = function->name ? function->name : "";
        if (!function->definingCommand) {
          findings->add(file, command->line,
                        "Warning: " + where + command->description->name + " calls the function " + name +
                            ", which no script defines: the call does nothing",
                        false);
          continue;
        }
        if (std::strcmp(command->description->name, "call") != 0 || p != 0) continue;
        int given = 8;
        while (given > 0 && command->parameters[given].isNone()) given--;
        int takes = 0;
        while (takes < 8 && function->definingCommand->parameters[1 + takes].asVariable()) takes++;
        if (given > takes)
          findings->add(file, command->line,
                        "Warning: " + where + "call gives the function " + name + " " + std::to_string(given) +
                            " arguments; it takes " + std::to_string(takes) + " (line " +
                            std::to_string(function->definingCommand->line) + " of " +
                            commandFilePath(function->owner ? function->owner : scene->scriptContext,
                                            function->definingCommand) +
                            "), the rest are dropped",
                        false);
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
                    "Warning: " + where + command->description->name + " " + variable->name +
                        " names no element of scene " + (scene->fullName ? scene->fullName : "") + " (" + file + ")",
                    false);
    }
  }
}

// A scene or item word of the global script, which every content compiles: named only when no content has
// what it names.
struct GlobalWord {
  std::string file;
  int line;
  std::string message;
  std::string name;
};

// The name a scene or item word gives: "c'room" and "^coin" without their marks.
std::string wordName(const char* word) {
  if (word[0] && word[1] == '\'') return word + 2;
  return word[0] == '^' ? word + 1 : word;
}

// Scene and inventory-item words of the scene's script that name nothing. The words of the tasks the engine
// makes are left to the report on their element.
void checkUnresolvedWords(HoScene* scene, Findings* findings, std::vector<GlobalWord>* globalWords) {
  HoScriptContext* context = scene->scriptContext;
  if (!context) return;
  const bool global = scene->fullName && std::strcmp(scene->fullName, "game") == 0;
  for (const HoScriptContext::UnresolvedWord& unresolved : context->unresolvedWords) {
    HoScriptCommand* command = unresolved.command;
    if (command->displayName && std::strncmp(command->displayName, "inline ", 7) == 0) continue;
    const EValue& value = command->parameters[unresolved.parameter];
    const std::string file = commandFilePath(context, command);
    const std::string where = std::string("Warning: script ") +
                              (command->displayName ? command->displayName : "<console>") + ", line " +
                              std::to_string(command->line) + ": " + command->description->name + " ";
    const std::string message =
        value.kind == EValueKind::Scene
            ? where + "names the scene " + unresolved.word +
                  ", which no scene list of the content has: it names no scene"
            : where + "names the inventory item " + unresolved.word +
                  ", which no inventory list of the content has: it names no item";
    if (global)
      globalWords->push_back({file, command->line, message, wordName(unresolved.word)});
    else
      findings->add(file, command->line, message, false);
  }
}

struct CheckContext {
  Findings* findings = nullptr;
  std::vector<GlobalWord> globalWords;
  std::set<std::string> names;  // every scene and inventory item of every content
  std::string textUser;       // an element or command that draws text, for a game without a font list
  std::string templateScene;  // a scene with the elements of a class only a template gives
  PictureCheck* pictures = nullptr;
  HoApplication* application = nullptr;
  EContent* content = nullptr;
  std::string sceneList;  // the content's scenes.cfg
};

void checkPicture(CheckContext& check, const std::string& file, int line, const std::string& picture,
                  const std::string& user) {
  bool error = false;
  const std::string problem = check.pictures->problem(picture, &error);
  if (problem.empty()) return;
  if (error)
    check.findings->add(file, line, "ERROR: picture " + picture + " of " + user + " cannot be read: " + problem, true);
  else
    check.findings->add(file, line, "Warning: picture " + picture + " of " + user + ": " + problem, false);
}

void checkScene(CheckContext& check, HoScene* scene) {
  Findings* findings = check.findings;
  // The shared pictures and the pointer sheets are stores of pictures, never drawn as elements.
  const bool pictureStore = scene->fullName && (std::strcmp(scene->fullName, "images") == 0 ||
                                                std::strcmp(scene->fullName, "pointers") == 0);
  const std::string sceneName = scene->fullName ? scene->fullName : "";
  const std::string listed =
      std::string(scene->folder ? scene->folder : "") + "/" + (scene->fileName ? scene->fileName : "");
  const std::string sceneFile = listed + ".scene";
  const std::map<std::string, std::vector<int>> lines = elementLines(sceneFile);
  std::map<std::string, int> seen;
  std::set<int> missingFonts;
  bool hasObject = false;
  for (int i = 0; i < scene->elements.count; i++) {
    ESceneElement* e = scene->elements.data[i];
    if (!e || !e->name) continue;
    const int count = seen[e->name]++;
    const int line = lineOf(lines, e->name, static_cast<size_t>(count));
    if (count == 1)
      findings->add(sceneFile, line,
                    std::string("Warning: scene ") + sceneName + " has two elements named " + e->name +
                        " (the first at line " + std::to_string(lineOf(lines, e->name)) +
                        "): scripts and saves reach only the first",
                    false);
    if (std::strncmp(e->name, "ho_", 3) == 0) hasObject = true;
    if (check.textUser.empty() && (e->fontIndex > 0 || !e->textKey.isNone()))
      check.textUser = std::string("element ") + e->name + " of scene " + sceneName;
    // Elements of the classes only a template names: credits, strategy guide, match-3.
    for (const char* own : {"e_credits_target", "sg_toc_title", "selected_figure"})
      if (check.templateScene.empty() && std::strcmp(e->name, own) == 0)
        check.templateScene = "scene " + sceneName + " has the element " + own;
    const HoRenderable* picture = e->renderable;
    const bool hasPicture = picture && picture->name && *picture->name;
    if (hasPicture && !fileExists(picture->name))
      findings->add(sceneFile, line,
                    std::string("ERROR: picture ") + picture->name + " of element " + e->name + " cannot be found",
                    true);
    else if (hasPicture && !std::strchr(picture->name, ':') && imageTypeOfPath(picture->name) >= 0)
      checkPicture(check, sceneFile, line, picture->name, std::string("element ") + e->name);
    // One report a scene for each font number no font has (elements the scene copies from one share it).
    const int font = e->fontIndex == 0 ? 1 : e->fontIndex;
    if ((e->fontIndex > 0 || !e->textKey.isNone()) && !check.application->findFont(e->fontIndex) &&
        missingFonts.insert(font).second)
      findings->add(sceneFile, line,
                    std::string("Warning: element ") + e->name + " of scene " + sceneName + " uses font " +
                        std::to_string(font) + ", which data/texts/fonts.cfg " +
                        "does not give: its text is not drawn",
                    false);
    const bool noScale = e->sx.kind == EValueKind::Number && e->sx.number == 0 && e->sy.kind == EValueKind::Number &&
                         e->sy.number == 0;
    if (pictureStore) continue;
    if (hasPicture && noScale)
      findings->add(sceneFile, line,
                    std::string("Warning: element ") + e->name +
                        " has scale 0 on both axes and never shows (give it R and S records)",
                    false);
    else if (hasPicture && e->baseWidth == 0 && e->baseHeight == 0)
      findings->add(sceneFile, line,
                    std::string("Warning: element ") + e->name + " has no base size (W and H records) and never shows",
                    false);
  }
  for (const HoScene::MissingSceneLink& link : scene->missingSceneLinks) {
    const char* name = link.element->name;
    const std::string kind = std::strncmp(name, "portal_", 7) == 0 ? "a portal"
                             : std::strncmp(name, "zz_", 3) == 0   ? "a close-up (zoom zone) element"
                             : std::strncmp(name, "mg_", 3) == 0   ? "the way to a mini-game"
                                                                   : "the way to a scene";
    // A hidden-object or dialogue resource outside the gameplay scenes (the HUD's strike line "ho_strikeout")
    // is no way anywhere; in a hidden-object scene of its own (one that no room owns) the ho_ elements are its
    // objects to find.
    if (kind == "the way to a scene" &&
        (!(scene->kindFlags & kSceneGameplay) ||
         (scene->kindFlags & (kSceneHiddenObject | kSceneInteractiveHiddenObject))))
      continue;
    findings->add(sceneFile, lineOf(lines, name),
                  std::string("Warning: element ") + name + " of scene " + sceneName + " is " + kind +
                      " for the scene " + link.sceneName + ", which no scene list of the content has: it leads nowhere",
                  false);
  }
  if ((scene->kindFlags & kSceneHiddenObject) && !hasObject && scene->elements.count > 0) {
    const int listLine = entryLine(check.sceneList, listed);
    findings->add(listLine > 0 ? check.sceneList : sceneFile, listLine,
                  "Warning: the hidden-object scene " + sceneName + " (" + sceneFile +
                      ") has no object to find: none of its elements is named ho_...",
                  false);
  }
  if (scene->scriptContext && check.templateScene.empty() &&
      scene->scriptContext->findVariable(HoApplication::intern("#e_cols_count")))
    check.templateScene = "scene " + sceneName + " sets #e_cols_count, a mahjong board's";
  if (scene->scriptContext) {
    if (check.textUser.empty()) check.textUser = textCommand(scene->scriptContext->topLevelBlock, 0);
    checkCommands(scene, scene->scriptContext->topLevelBlock, findings, 0);
    checkUnresolvedWords(scene, findings, &check.globalWords);
  }
}

// The fonts of the font list: each one's glyph table and page pictures; the font numbers game.cfg gives.
void checkFonts(CheckContext& check) {
  HoApplication* application = check.application;
  std::set<const HoFont*> done;
  for (int i = 0; i < application->fonts.count; i++) {
    const HoFont* font = application->fonts.data[i];
    if (!font || !font->path || !done.insert(font).second) continue;
    KTrueText face;
    if (!face.loadFont(font->path, font->pageImagePath)) {
      check.findings->add(font->path, 0, std::string("ERROR: font ") + font->path + " cannot be read: " + face.problem,
                          true);
      continue;
    }
    if (!face.problem.empty())
      check.findings->add(font->path, 0,
                          std::string("ERROR: font ") + font->path + " is damaged: " + face.problem +
                              "; the glyphs it lacks draw nothing",
                          true);
    for (const std::string& page : face.pagePaths)
      checkPicture(check, font->path, 0, page, std::string("font ") + font->path);
  }
  for (const char* key : {"hud.inventory.font", "hud.tooltip.font", "hud.ho.inventory_font",
                          "hud.ho_riddle.inventory_font"}) {
    const HoConfigurationValue* value = application->gameConfig ? application->gameConfig->find(key) : nullptr;
    if (!value || application->findFont(value->integer)) continue;
    check.findings->add("data/game.cfg", keyLine("data/game.cfg", key),
                        std::string("Warning: ") + key + " names font " + std::to_string(value->integer) +
                            ", which data/texts/fonts.cfg does not give: those texts are not drawn",
                        false);
  }
}

// The sounds the scenes and scripts named, each opened as the game opens it.
void checkSounds(CheckContext& check) {
  HoResourceManager* resources = check.application->resourceManager;
  std::set<std::string> done;
  for (HoResource* resource = resources->firstResource(); resource; resource = resource->creationNext) {
    if (resource->kind != HO_RESOURCE_SOUND || !resource->path) continue;
    const HoSound* sound = static_cast<const HoSound*>(resource);
    if (sound->variants.count > 0 || !done.insert(resource->path).second || !fileExists(resource->path)) continue;
    std::string reason;
    if (!KSound::probeFile(resource->path, &reason))
      check.findings->add(resource->path, 0, std::string("Error loading sound ") + resource->path + ": " + reason,
                          true);
  }
}

// The entries of data/content.cfg: the game reports those that cannot start it; here the folders of the
// other contents.
void checkContentFolders(CheckContext& check) {
  HoApplication* application = check.application;
  for (int i = 0; i < application->contents.count; i++) {
    const EContentInfo* entry = application->contents.data[i];
    if (!entry->name || std::strcmp(entry->name, "main") == 0) continue;
    if (HoApplication::contentFolderExists(entry->path)) continue;
    check.findings->add("data/content.cfg", keyLine("data/content.cfg", entry->name),
                        std::string("Warning: the folder data/") + (entry->path ? entry->path : "") +
                            " of the content \"" + entry->name + "\" does not exist: changing to it shows nothing",
                        false);
  }
}

// A report on a configuration file without its line, which quotes a key of the file: the key's line.
void findKeyLines(Findings* findings) {
  for (Problem& problem : findings->problems) {
    if (problem.line > 0 || !endsWith(problem.file, ".cfg")) continue;
    size_t open = problem.message.find('"');
    while (open != std::string::npos && problem.line == 0) {
      const size_t close = problem.message.find('"', open + 1);
      if (close == std::string::npos) break;
      problem.line = keyLine(problem.file, problem.message.substr(open + 1, close - open - 1));
      open = problem.message.find('"', close + 1);
    }
  }
}

// The entries of data/content.cfg, as the game reads them.
int contentCount() {
  int count = 0;
  for (const std::string& line : linesOf(dataText("data/content.cfg"))) {
    const std::string entry = trimmed(line);
    if (!entry.empty() && entry[0] != ';') count++;
  }
  return count;
}

std::vector<LoggedProblem>* g_logged = nullptr;

void listenAgain() { setLogListener(&hearProblem, g_logged); }

int runCheck(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: hotool check GAME_DIR\n");
    return 2;
  }
  std::string reason;
  if (!enterGameFolder(args[0], &reason)) {
    std::fprintf(stderr, "hotool check: %s\n", reason.c_str());
    return 1;
  }
  // Every problem the engine logs is heard with its level.
  std::vector<LoggedProblem> logged;
  g_logged = &logged;
  PictureCheck::restoreListener = &listenAgain;
  listenAgain();

  Findings findings;
  PictureCheck pictures;
  if (!fileExists("game.xml")) findings.add("game.xml", 0, "Warning: no game.xml, the game's defaults apply", false);
  if (contentCount() == 0) {
    findings.add("data/content.cfg", 0, "Loading error: No content to load", true);
  } else {
    prepareHeadlessGame();  // pictures are not drawn: their files are read by the codecs instead
    // The game keeps no limit on a script; here each init block has one, so that a script that never ends
    // is reported where it loops instead of hanging the check.
    HoScriptBudgetScope budget(kInitBlockSteps, true);
    HoApplication application(nullptr);
    application.initialize();
    CheckContext check;
    check.findings = &findings;
    check.pictures = &pictures;
    check.application = &application;
    checkFonts(check);
    checkContentFolders(check);
    auto checkContent = [&check](EContent* content) {
      check.content = content;
      check.sceneList = std::string("data/") + (content->folder ? content->folder : "") + "/scenes.cfg";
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
      for (HoScene* scene : present) checkScene(check, scene);
      for (int i = 0; i < content->scenes.count; i++)
        if (HoScene* scene = content->scenes.data[i]; scene && scene->fullName) check.names.insert(scene->fullName);
      for (int i = 0; i < content->inventoryItems.count; i++)
        if (content->inventoryItems.data[i] && content->inventoryItems.data[i]->name)
          check.names.insert(content->inventoryItems.data[i]->name);
    };
    if (EContent* content = application.currentContent) {
      checkContent(content);
      if (application.contentThread) application.contentThread->join();
      // The other contents of the list, each built as a content change builds it.
      for (int i = 0; i < application.contents.count && !startFailure(); i++) {
        const EContentInfo* entry = application.contents.data[i];
        if (entry->name == content->name || !HoApplication::contentFolderExists(entry->path)) continue;
        EContent* other = HoApplication::contentMaker(&application, entry->path, entry->name);
        if (!other) continue;
        checkContent(other);
        delete other;
      }
    }
    // Lists a game may do without, missing where the game needs them.
    if (!fileExists("data/templates.cfg") && !check.templateScene.empty())
      findings.add("data/templates.cfg", 0,
                   "Warning: there is no data/templates.cfg, and " + check.templateScene +
                       ": the scene's class comes from its name",
                   false);
    if (!fileExists("data/texts/fonts.cfg") && !check.textUser.empty())
      findings.add("data/texts/fonts.cfg", 0,
                   "Warning: there is no font list data/texts/fonts.cfg, and the game draws text (" + check.textUser +
                       "): no font draws it",
                   false);
    for (const GlobalWord& word : check.globalWords)
      if (!check.names.count(word.name)) findings.add(word.file, word.line, word.message, false);
    checkSounds(check);
    for (const HoScriptBudget::Stop& stop : g_scriptBudget.stops)
      findings.add(stop.file, stop.line, "the script does not finish", true);
    if (const char* failure = startFailure()) {
      const std::string text = std::string("Loading error: ") + failure;
      int lineNumber = 0;
      const std::string file = fileNamed(text, &lineNumber);
      findings.add(file.empty() ? "data/game.cfg" : file, lineNumber, text, true);
    }
  }
  setLogListener(nullptr, nullptr);
  addLogged(logged, "data/content.cfg", &findings);
  findKeyLines(&findings);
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
