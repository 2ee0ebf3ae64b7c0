// Content and system commands: ending and restarting the game, web links, switching, generating, pushing and
// popping content packs, screenshots, the collector's-edition extras copied into the player's documents
// folder, and unique handle values.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "SceneObjects/HoScene.h"
#include "commands/HoScriptCommands.h"
#include "core/HoApplication.h"
#include "core/HoConfiguration.h"
#include "core/HoGame.h"
#include "core/HoSound.h"
#include "core/HoStringTable.h"
#include "game/HoContent.h"
#include "host/files/HostFileReplace.h"
#include "host/system/HostSystem.h"
#include "platform/KSound.h"
#include "platform/KSystem.h"
#include "script/HoScriptCommandsSupportScene.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptFunction.h"
#include "script/HoScriptSignal.h"

namespace {

// Uses of "hash" so far in the process.
int g_hashCounter = 0;

// Wallpaper sizes indexed by the resolution parameter; wallpaperFileName accepts only 1 to 6, so
// the empty slot 0 is never formatted, and 2, for example, gives "1024x768".
const char* const kWallpaperResolutions[7] = {nullptr,    "800x600",  "1024x768", "1280x800",
                                              "1280x960", "1366x768", "1920x1080"};

HoContent* contentOf(HoScriptContext* context) { return HoContent::of(context->owner); }

// Falls back to the empty text when there is no game or it has no safe name, so callers can append
// the result to paths without a null check.
const char* safeGameName() {
  HoGame* game = hoGame();
  const char* name = game ? game->getSafeGameName() : nullptr;
  return name ? name : "";
}

// The integer part of a number parameter; 0 for anything else (or a number out of range).
int integerParameter(HoScriptContext* context, HoScriptCommand* command, int p) {
  const EValue* value = readParameter(context, command, p);
  // Anything that is not a finite number, such as text, infinity or NaN, yields 0 before any
  // conversion happens.
  if (!value || value->kind != EValueKind::Number || !std::isfinite(value->number)) return 0;
  const float whole = std::trunc(value->number);
  // The bound stays below the int limit of about 2.147e9, so the cast is defined: 3.7 gives 3,
  // -2.5 gives -2, and 3e9 gives 0.
  return std::fabs(whole) < 2.0e9f ? static_cast<int>(whole) : 0;
}

// Calls the running context's function of that name (made empty when missing) with the text.
void callWithText(HoScriptContext* context, const char* functionName, const std::string& text) {
  HoScriptFunction* function = context->getFunction(HoApplication::intern(functionName));
  const EValue argument = EValue::makeText(HoApplication::intern(text.c_str()));
  // The function runs with the text as its single argument, which the commands below use to pass a
  // saved file or folder path.
  function->callWithArgument(&argument);
}

}  // namespace

// Refuses null, empty, any forward or back slash and any "..", even inside a name such as "a..b",
// so a name joined to a folder can only name an entry of that folder.
bool isSafeFileName(const char* name) {
  if (!name || !*name) return false;
  return !std::strchr(name, '/') && !std::strchr(name, '\\') && !std::strstr(name, "..");
}

// The documents folder, a slash, then the safe game name with "CE" appended; a game named "Quest"
// gives ".../QuestCE". The commands below check that "QuestCE" part with isSafeFileName before
// using the path.
std::string collectorsEditionFolder() {
  const char* documents = documentsFolder();
  return std::string(documents ? documents : "") + "/" + safeGameName() + "CE";
}

std::string screenshotFileName(const char* folder, bool named, const char* contentName, const char* sceneName,
                               int milliseconds) {
  // snprintf cuts any longer path to 1023 bytes plus the terminator.
  char path[1024];
  // A named shot uses content, scene and time, e.g. "folder/main_intro_1234.png" for content
  // "main", scene "intro" at 1234 ms; an unnamed one uses the time alone, as
  // "folder/screenshoot_1234.png".
  if (named)
    std::snprintf(path, sizeof path, "%s/%s_%s_%d.png", folder, contentName ? contentName : "",
                  sceneName ? sceneName : "", milliseconds);
  else
    std::snprintf(path, sizeof path, "%s/screenshoot_%d.png", folder, milliseconds);
  return path;
}

std::string wallpaperFileName(const char* prefix, int number, int resolution) {
  // A zero number or a resolution outside 1..6 returns the empty text, which cmdSaveWallpapers
  // takes as nothing to save.
  if (number == 0 || resolution < 1 || resolution > 6) return std::string();
  char name[512];
  // The "0" is fixed text before the number: prefix "ce", number 3 and resolution 2 give
  // "ce_wallpaper03_1024x768.jpg", while number 12 gives "ce_wallpaper012_...".
  std::snprintf(name, sizeof name, "%s_wallpaper0%d_%s.jpg", prefix ? prefix : "", number,
                kWallpaperResolutions[resolution]);
  return name;
}

// ---- the game and the application ---------------------------------------------------------------------------

void cmdQuit(HoScriptContext*, HoScriptCommand*) {
  HoApplication* application = HoApplication::instance();
  if (!application) return;
  // Quits with restart cleared, and empties the start scene name that cmdRestart fills.
  application->quit = 1;
  application->restart = 0;
  HoApplication::startSceneName()[0] = 0;
}

void cmdRestart(HoScriptContext* context, HoScriptCommand* command) {
  HoApplication* application = HoApplication::instance();
  if (!application) return;
  application->quit = 1;
  application->restart = 1;
  const EValue* value = readParameter(context, command, 0);
  HoScene* scene = value ? value->asScene() : nullptr;
  // The start scene name is a 260-byte buffer; it receives the scene's full name cut to 259 bytes,
  // or the empty text when parameter 0 is not a scene or has no name.
  std::snprintf(HoApplication::startSceneName(), 260, "%s", scene && scene->fullName ? scene->fullName : "");
}

void cmdSurvey(HoScriptContext*, HoScriptCommand*) {
  if (HoApplication* application = HoApplication::instance()) application->openSurveyLink();
}

void cmdOpenLink(HoScriptContext* context, HoScriptCommand* command) {
  HoApplication* application = HoApplication::instance();
  const char* key = textParameter(context, command, 0);
  // Nothing happens without an application or a text key; a missing links configuration is then
  // treated like a missing key.
  if (!application || !key) return;
  const char* link = application->linksConfig ? application->linksConfig->getText(key, nullptr) : nullptr;
  if (!link) {
    // The game's default page in its place.
    const char* page = HoApplication::defaultLinkPage();
    char text[800];
    std::snprintf(text, sizeof text, "There are no link  with \"%s\" key! Default page is %s!", key, page);
    application->reportError(text);
    // The second argument names where the address came from, here the game configuration entry, as
    // the links.cfg label below does for a found key.
    application->openWebLink(page, "game.cfg: links.default_page");
    return;
  }
  const std::string what = std::string("links.cfg: link \"") + key + "\"";
  application->openWebLink(link, what.c_str());
}

// ---- content packs ----------------------------------------------------------------------------------------------

void cmdChangeContent(HoScriptContext* context, HoScriptCommand* command) {
  HoApplication* application = HoApplication::instance();
  const char* text = textParameter(context, command, 0);
  if (!application || !text) return;
  // Content names are interned, so the comparison with the current content's name is a pointer
  // comparison.
  const char* name = HoApplication::intern(text);
  EContent* current = application->currentContent;
  if (current && name == current->name) {
    // Asking for the content already running starts no change; content_loaded is raised directly
    // and a warning is reported instead.
    context->getSignal(HoApplication::intern("content_loaded"))->raised = 1;
    context->reportError("Warning: You are changing to content you already are in.", nullptr, 0);
    return;
  }
  // Both the listed packs and those made by cmdGenerateContent are valid targets.
  if (application->contents.find(name) || application->generatedContents.find(name)) {
    application->startContentChange(name);
    return;
  }
  context->reportErrorf(nullptr, 0, "The requested content \"%s\" does not exist!", name);
}

void cmdGenerateContent(HoScriptContext* context, HoScriptCommand* command) {
  HoApplication* application = HoApplication::instance();
  const char* newText = textParameter(context, command, 0);
  const char* sourceText = textParameter(context, command, 1);
  const EValue* list = readParameter(context, command, 2);
  if (!application || !newText || !sourceText || !list) return;
  const char* name = HoApplication::intern(newText);
  const char* sourceName = HoApplication::intern(sourceText);
  // Only contents is searched, so a name found only among generated packs is reported as a missing
  // source.
  const EContentInfo* source = application->contents.find(sourceName);
  if (!source) {
    context->reportErrorf(nullptr, 0, "The requested original content \"%s\" does not exist!", sourceName);
    return;
  }
  // Generating under an existing generated name refills that record in place instead of adding a
  // second one.
  EGeneratedContentInfo* record = application->generatedContents.find(name);
  const bool reused = record != nullptr;
  if (!record) record = new EGeneratedContentInfo();
  record->name = name;
  // The new pack shares the source's path and records the source name; only its scene list is its
  // own.
  record->path = source->path;
  record->sourceName = sourceName;
  // The old scene list is emptied first, so a refill replaces it rather than extending it.
  record->sceneNames.count = 0;
  if (const EValueArray* items = list->getArray()) {
    for (int i = 0; i < items->count; i++) {
      const EValue* item = items->data[i];
      // Items that are not text are skipped silently, so ["a", 5, "b"] lists two scenes.
      const char* sceneName = item ? item->asText() : nullptr;
      if (sceneName) record->sceneNames.add(HoApplication::intern(sceneName));
    }
  }
  if (record->sceneNames.count > 0) {
    // A new record enters the list only once it has at least one scene.
    if (!reused) application->generatedContents.add(record);
    return;
  }
  context->reportError("Minimum one scene must exist!", nullptr, 0);
  // With no scene, a reused record is taken out of the list before it is deleted, so the list
  // keeps no pointer to the freed record.
  if (reused) application->generatedContents.removeValue(record);
  delete record;
}

void cmdPushContent(HoScriptContext* context, HoScriptCommand* command) {
  HoApplication* application = HoApplication::instance();
  if (!application) return;
  // Only one pack can be pushed at a time; a second push is reported and ignored.
  if (application->pushedContent) {
    context->reportError("Pushed content exist!", nullptr, 0);
    return;
  }
  if (EContent* current = application->currentContent) {
    // The current pack's music is halted before the push, with the halt matching how it plays: as
    // a stream or as a sample.
    if (HoSound* music = current->currentMusic; music && music->platformSound) {
      if (music->platformSound->isStream)
        music->platformSound->haltStream();
      else
        music->platformSound->haltSample();
    }
  }
  const char* text = textParameter(context, command, 0);
  if (!text) context->reportError("Content name is empty", nullptr, 0);
  const char* name = HoApplication::intern(text ? text : "");
  // The push happens only for a name the application knows; otherwise nothing more is done.
  if (application->contentExists(name)) application->pushContent(name);
}

void cmdPopContent(HoScriptContext* context, HoScriptCommand*) {
  HoApplication* application = HoApplication::instance();
  EContent* pushed = application ? application->pushedContent : nullptr;
  if (!pushed) {
    context->reportError("Pushed content is not exist!", nullptr, 0);
    return;
  }
  // Starts a content change to the name held by pushedContent, through the same call
  // cmdChangeContent uses.
  application->startContentChange(pushed->name);
}

// ---- files for the player -----------------------------------------------------------------------------------------

void cmdScreenshoot(HoScriptContext* context, HoScriptCommand* command) {
  HoContent* content = contentOf(context);
  if (!content) return;
  const EValue* flag = readParameter(context, command, 0);
  // Parameter 0 asks for a named file only when it is a nonzero number; any other value, or none,
  // gives the timed name.
  const bool named = flag && flag->kind == EValueKind::Number && flag->number != 0;
  const std::string folder = collectorsEditionFolder();
  HoScene* active = content->getActiveScene();
  const char* sceneName = active && active->fullName ? active->fullName : "";
  // Each name that becomes part of the path is checked before the folder is created: the "CE"
  // folder name always, and the content and scene names only for named shots, which are the only
  // ones using them.
  if (!isSafeFileName((std::string(safeGameName()) + "CE").c_str()) ||
      (named && (!isSafeFileName(content->name) || !isSafeFileName(sceneName)))) {
    logWarning("Warning: screenshot refused: unsafe file name from the game data");
    return;
  }
  hostCreateFolder(folder.c_str());
  // The capture reads the back buffer once the next frame is drawn: a tick and a frame drawn from inside
  // the script passes would walk the lists those passes are walking.
  content->requestScreenshot(
      screenshotFileName(folder.c_str(), named, content->name, sceneName, elapsedMs()).c_str());
}

void cmdSaveWallpapers(HoScriptContext* context, HoScriptCommand* command) {
  const char* prefix = textParameter(context, command, 0);
  // Parameters are the prefix text, the wallpaper number and the resolution index, the last two
  // cut to whole numbers by integerParameter.
  const std::string name =
      wallpaperFileName(prefix, integerParameter(context, command, 1), integerParameter(context, command, 2));
  if (name.empty()) return;
  // The composed file name is checked as well as the folder, so a prefix holding a slash or ".."
  // is refused.
  if (!isSafeFileName(name.c_str()) || !isSafeFileName((std::string(safeGameName()) + "CE").c_str())) {
    logWarning("Warning: wallpaper \"%s\" refused: unsafe file name", name.c_str());
    return;
  }
  const std::string folder = collectorsEditionFolder();
  hostCreateFolder(folder.c_str());
  // The wallpaper is copied under the same name from the game data's CE/wallpapers folder into the
  // player's CE folder.
  const std::string source = makeDataPath(("CE/wallpapers/" + name).c_str());
  const std::string target = folder + "/" + name;
  // on_wallpaper_saved hears of the copy, with the target path, only when hostCopyFile reports
  // success.
  if (hostCopyFile(source.c_str(), target.c_str())) callWithText(context, "on_wallpaper_saved", target);
}

namespace {

// Carries the source and target folders through listFolder's untyped user pointer to
// copySoundtrackEntry.
struct SoundtrackCopy {
  std::string from, to;
};

bool copySoundtrackEntry(const char* name, bool isFolder, void* user) {
  auto* copy = static_cast<SoundtrackCopy*>(user);
  // Subfolders are neither entered nor copied; only plain files of the soundtrack folder are.
  if (isFolder) return true;
  if (!isSafeFileName(name)) {
    logWarning("Warning: soundtrack file \"%s\" skipped: unsafe file name", name ? name : "");
    return true;
  }
  // A failed copy is neither reported nor does it change the return value.
  hostCopyFile((copy->from + "/" + name).c_str(), (copy->to + "/" + name).c_str());
  // Returns true for every entry, folders and skipped names included.
  return true;
}

}  // namespace

void cmdSaveSoundtrack(HoScriptContext* context, HoScriptCommand*) {
  // Only the folder name is checked here; file names are checked one by one in
  // copySoundtrackEntry.
  if (!isSafeFileName((std::string(safeGameName()) + "CE").c_str())) {
    logWarning("Warning: soundtrack refused: unsafe folder name");
    return;
  }
  const std::string folder = collectorsEditionFolder();
  hostCreateFolder(folder.c_str());
  SoundtrackCopy copy{makeDataPath("CE/soundtrack"), folder + "/soundtrack"};
  // The soundtrack subfolder is made after its parent, so both levels exist before any copy.
  hostCreateFolder(copy.to.c_str());
  listFolder(copySoundtrackEntry, copy.from.c_str(), &copy);
  // on_soundtrack_saved is called with the target folder whatever the individual copies did.
  callWithText(context, "on_soundtrack_saved", copy.to);
}

// ---- handles ------------------------------------------------------------------------------------------------------

void cmdHash(HoScriptContext* context, HoScriptCommand* command) {
  // When parameter 0 cannot be written, nothing is stored and the counter is left unchanged.
  EValue* out = writeParameter(context, command, 0);
  if (!out) return;
  char name[32];
  // Each call asks for a function under a new name, "__hash__0", then "__hash__1" and so on,
  // because the counter is shared by every context in the process.
  std::snprintf(name, sizeof name, "__hash__%d", g_hashCounter);
  // The handle given to the script is that function, stored as a function value.
  out->setPointer(EValueKind::Function, context->getFunction(HoApplication::intern(name)));
  g_hashCounter++;
}
