/*
 * Runs the application object: the constructor reads game and link configurations, initialize
 * loads fonts, localization, atlases and the main content, and frame swaps contents, renders and
 * polls input under the application lock. A content change is built on a worker thread by
 * contentChangeThread, which publishes the finished content through the atomic loadedContent;
 * frame swaps it in once the current content reaches its switching state. A pushed content is kept
 * alive and, when asked for again, is handed back instead of being built anew. The destructor
 * joins the worker before freeing contents, resources, sound and the heap notification center.
 */
#include "core/HoApplication.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "core/EContent.h"
#include "core/ENotificationCenter.h"
#include "core/HoAtlasTexture.h"
#include "core/HoConfiguration.h"
#include "core/HoFont.h"
#include "core/HoGame.h"
#include "core/HoResourceManager.h"
#include "core/HoScriptVariable.h"
#include "core/HoSound.h"
#include "core/HoStringTable.h"
#include "host/video/HostVideo.h"
#include "host/window/HostWindow.h"
#include "platform/KBatch.h"
#include "platform/KInput.h"
#include "platform/KResourceArchive.h"
#include "platform/KSound.h"
#include "platform/KSystem.h"
#include "platform/KTextEncoding.h"
#include "platform/KWindow.h"

namespace {

// Written with release and read with acquire, so the content worker thread sees a fully built
// application through instance().
std::atomic<HoApplication*> g_application{nullptr};
// Threads each clip's decoder may use beside its worker.
constexpr int kVideoDecoderThreads = 2;
// The scene asked for at start; empty means none, and every failed start in initialize empties it.
char g_startSceneName[260];

// The fallback covers both a missing configuration and a missing key.
int configurationInteger(HoConfiguration* configuration, const char* key, int fallback) {
  const HoConfigurationValue* value = configuration ? configuration->find(key) : nullptr;
  return value ? value->integer : fallback;
}

KWindow* gameWindow(HoGame* game) { return game ? game->window : nullptr; }

}  // namespace

HoApplication::HoApplication(HoGame* owner) : game(owner) {
  static std::atomic<uint32_t> serials{0};
  // A shared atomic counter, so each application made gets its own serial, starting at 1.
  serial = ++serials;
  // Built-in names first, so that keys interned by the configurations below never shadow them.
  HoStringTable::active()->registerNames();
  contents.setGrowBy(10);
  generatedContents.setGrowBy(10);
  // From here on instance() returns this object, before the resource manager and configurations
  // below exist.
  g_application.store(this, std::memory_order_release);
  resourceManager = new HoResourceManager(this);
  gameConfig = resourceManager->getConfiguration("data/game.cfg", true);
  linksConfig = resourceManager->getConfiguration("links.cfg", true);
  // English is the language until something else sets it.
  std::snprintf(language, sizeof language, "%s", "English");
  setTextCharacterSet(configurationInteger(gameConfig, "localization.charset", 0));
  static const char* const kColourNames[4] = {"normal", "complex", "hidden", "subzone"};
  static const char kChannels[3] = {'r', 'g', 'b'};
  // For c = 2 and k = 1 the key is "ho.color.hidden_g", stored at hoColours[7]; a missing key
  // gives 255 and so 1.0.
  for (int c = 0; c < 4; c++)
    for (int k = 0; k < 3; k++) {
      char key[64];
      std::snprintf(key, sizeof key, "ho.color.%s_%c", kColourNames[c], kChannels[k]);
      hoColours[c * 3 + k] = static_cast<float>(configurationInteger(gameConfig, key, 255)) * (1.0f / 255.0f);
    }
  applicationLock = new HostLock();
  // -1 when game.cfg has no such key.
  adsPosition = configurationInteger(gameConfig, "ios.zqj.ads.position", -1);
}

HoApplication::~HoApplication() {
  // The worker may still be building a content that uses the objects freed below, so it is joined
  // first.
  if (contentThread) {
    contentThread->join();
    delete contentThread;
    contentThread = nullptr;
  }
  delete applicationLock;
  applicationLock = nullptr;
  delete[] localizationText;
  localizationText = nullptr;
  ready = 0;
  closing = 1;
  contents.deleteAll();
  // A content built but never swapped in goes too.
  EContent* waiting = loadedContent.exchange(nullptr, std::memory_order_acquire);
  if (waiting && waiting != currentContent && waiting != pushedContent) delete waiting;
  // A pushed content equal to the current one is deleted just below, as the current content.
  if (pushedContent && pushedContent != currentContent) delete pushedContent;
  pushedContent = nullptr;
  delete currentContent;
  currentContent = nullptr;
  generatedContents.deleteAll();
  fonts.freeStorage();
  delete resourceManager;
  resourceManager = nullptr;
  delete batch;
  batch = nullptr;
  deleteAtlases();
  delete videoManager;
  videoManager = nullptr;
  shutdownSound();
  if (game) game->freeBuffers();
  // Deletes the heap center, so listeners registered there go with it; gameCenter is not affected.
  ENotificationCenter::destroyInstance();
  // instance() returns null from here on.
  g_application.store(nullptr, std::memory_order_release);
  glyphSets.freeStorage();
  localization.freeStorage();
  localizationPool.reset();
  transformStack.freeStorage();
}

HoApplication* HoApplication::instance() { return g_application.load(std::memory_order_acquire); }

const char* HoApplication::intern(const char* text) { return HoStringTable::active()->intern(text); }

HoConfiguration* HoApplication::gameConfiguration() {
  HoApplication* app = instance();
  return app ? app->gameConfig : nullptr;
}

char* HoApplication::startSceneName() { return g_startSceneName; }

void HoApplication::initialize() {
  // A failure left from an earlier attempt would otherwise stop this start at the startFailure
  // check below.
  clearStartFailure();
  // Made only once, so a repeated initialize keeps the existing video manager.
  if (!videoManager) videoManager = new HostVideoManager(kVideoDecoderThreads);
  HoStringTable::active()->registerNames();
  loadGlyphSets();
  readAtlasSettings();
  generateFonts();
  // Each listed HUD font is made ready; a missing key gives font 0.
  for (const char* key : {"hud.inventory.font", "hud.tooltip.font", "hud.ho.inventory_font",
                          "hud.ho_riddle.inventory_font"})
    useFont(configurationInteger(gameConfig, key, 0), true);
  loadLocalization();
  createBatch();
  texturesConfiguration = resourceManager->getConfiguration("data/textures.cfg", true);
  hoverConfiguration = resourceManager->getConfiguration("data/hover.cfg", true);
  systemScenesConfiguration = resourceManager->getConfiguration("data/systemScenes.cfg", true);
  missingSoundsConfiguration = resourceManager->getConfiguration("data/missing_sounds.cfg", true);
  contentConfiguration = resourceManager->getConfiguration("data/content.cfg", true);
  // Each content.cfg entry becomes a content record named by its key, with its text interned as
  // the folder path.
  for (int i = 0; i < contentConfiguration->values.count; i++) {
    const HoConfigurationValue* value = contentConfiguration->values.data[i];
    contents.add(new EContentInfo{value->key, intern(value->getText())});
  }
  if (contents.count == 0) {
    // The pointer is shown and full screen left briefly so the failure report can be seen and
    // answered, then the pointer is hidden again.
    const bool hidden = g_input.pointerHidden;
    if (hidden) revealPointer();
    if (KWindow* window = gameWindow(game)) window->leaveFullScreenBriefly();
    reportStartFailure("No content to load");
    if (hidden) concealPointer();
    // Each failure path sets quit and empties the start scene name before returning.
    quit = 1;
    g_startSceneName[0] = 0;
    return;
  }
  // An empty text means the main content is listed and its folder exists.
  if (const std::string problem = mainContentProblem(); !problem.empty()) {
    reportStartFailure(problem.c_str());
    quit = 1;
    g_startSceneName[0] = 0;
    return;
  }
  if (!contentsCanBeMade()) {
    // A program that plays contents sets their maker at start-up.
    logError("Loading error: contents cannot be loaded by this build");
    quit = 1;
    g_startSceneName[0] = 0;
    return;
  }
  // Atlases load only when the atlas settings read above turned them on.
  if (atlasesOn) loadAtlases();
  createMainContent();
  // createMainContent reports a start scene missing from the scene list, so that also stops the
  // start.
  if (startFailure()) {
    quit = 1;
    g_startSceneName[0] = 0;
    return;
  }
  // Frame timing and the game's tick accumulator start again, so the time spent loading is not
  // counted as elapsed game time.
  if (KWindow* window = gameWindow(game)) window->resetFrameTiming();
  if (game) game->tickAccumulator = 0;
}

bool HoApplication::contentsCanBeMade() { return contentMaker != nullptr; }

// For path "chapter1", a folder data/chapter1 is accepted; otherwise a file
// data/chapter1/scenes.cfg is.
bool HoApplication::contentFolderExists(const char* path) {
  if (!path || !*path) return false;
  const std::string folder = std::string("data/") + path;
  KResourceInfo info;
  char fullPath[260];
  if (queryResource(makeDataPath(folder.c_str(), fullPath), &info) && info.isFolder) return true;
  return queryResource(makeDataPath((folder + "/scenes.cfg").c_str(), fullPath), &info) && !info.isFolder;
}

std::string HoApplication::mainContentProblem() {
  // Names are compared as interned pointers, so "main" must be interned to find the entry.
  const EContentInfo* entry = contents.find(intern("main"));
  if (!entry) return "data/content.cfg names no content \"main\", the content the game starts with";
  if (!entry->path || !*entry->path) return "data/content.cfg: the content \"main\" names no folder";
  if (!contentFolderExists(entry->path))
    return std::string("data/content.cfg: the folder data/") + entry->path + " of the content \"main\" does not exist";
  return std::string();
}

void HoApplication::createMainContent() {
  const EContentInfo* entry = contents.find(intern("main"));
  if (!entry) return;
  // initialize has checked contentsCanBeMade before getting here, so contentMaker is set.
  EContent* content = contentMaker(this, entry->path, entry->name);
  // lookup, not intern: a start name that no scene ever registered gives null and the content
  // starts on no chosen scene.
  const char* start = g_startSceneName[0] ? HoStringTable::active()->lookup(g_startSceneName) : nullptr;
  // The scene the content starts on: the one asked for, else the "startup" of game.cfg. One that the
  // scene list lacks would leave the screen black.
  const char* wanted = g_startSceneName[0] ? g_startSceneName : (gameConfig ? gameConfig->getText("startup", "") : "");
  // Checked only while no failure is reported, so the first reason reported is the one kept.
  if (!startFailure() && !content->findScene(HoStringTable::active()->lookup(wanted))) {
    char reason[512];
    std::snprintf(reason, sizeof reason, "the start scene \"%.100s\" is not in the scene list data/%.200s/scenes.cfg",
                  wanted ? wanted : "", entry->path ? entry->path : "");
    reportStartFailure(reason);
  }
  content->gotoScene(start ? content->findScene(start) : nullptr, nullptr);
  // forcedTicks starts at 1 for the new main content.
  content->forcedTicks = 1;
  currentContent = content;
}

void HoApplication::frame() {
  if (!currentContent) return;
  // With fixed frame times (automated runs) a content being built is waited for here, before the lock that
  // its end takes, so that it arrives on the same frame on every machine.
  if (contentThread && contentThread->isRunning() && hostAutomation().fixedFrameMs > 0) contentThread->join();
  HostLockGuard guard(*applicationLock);
  // A content waiting in loadedContent is swapped in only when the current content has reached
  // kSwitching; the new one takes over that state to finish the transition.
  if (loadedContent.load(std::memory_order_acquire) && currentContent->transitionState == EContent::kSwitching) {
    EContent* next = loadedContent.exchange(nullptr, std::memory_order_acquire);
    next->transitionState = EContent::kSwitching;
    // A pushed content is kept for the return to it; any other outgoing content is deleted here.
    if (currentContent != pushedContent) delete currentContent;
    currentContent = next;
    if (next->name == intern("se")) ENotificationCenter::instance()->postNotificationName("data_se_content_loaded");
  }
  // While the worker builds a content, the current one shows the percentage it reports.
  if (loading.load(std::memory_order_acquire))
    currentContent->showLoadingPercentage(loadingPercentage.load(std::memory_order_acquire));
  if (active) {
    currentContent->render();
    // active is checked again because rendering may turn it off, in which case input and update
    // are skipped this frame.
    if (active) {
      pollKeyboard();
      currentContent->update();
    }
  }
}

// Busy while the worker runs or while a built content waits in loadedContent to be swapped in.
static bool contentChangeBusy(HoApplication* app) {
  return (app->contentThread && app->contentThread->isRunning()) ||
         app->loadedContent.load(std::memory_order_acquire) != nullptr;
}

void HoApplication::startContentChange(const char* contentName) {
  // One build at a time: a request while a content is being built or waits to be swapped in is refused.
  if (contentChangeBusy(this)) {
    logWarning("Warning: content change to \"%s\" refused while another content is loading", contentName);
    return;
  }
  // With scenes.transition.on_content_change set to 1, the current content starts its
  // content-change transition at full alpha.
  if (currentContent && configurationInteger(gameConfig, "scenes.transition.on_content_change", 0) == 1) {
    currentContent->transitionState = EContent::kContentChange;
    currentContent->transitionAlpha = 1.0f;
  }
  if (!contentThread) contentThread = new KThreadRunner();
  // The worker gets the interned name, which stays valid for as long as the string table holds it.
  contentThread->start(&HoApplication::contentChangeThread, const_cast<char*>(intern(contentName)));
}

// Runs on the worker thread, with user holding the interned content name.
void HoApplication::contentChangeThread(void* user, int) {
  HoApplication* app = instance();
  if (!app) return;
  // Interning the interned name again gives the same pointer, so the pointer comparisons below
  // work.
  const char* contentName = intern(static_cast<const char*>(user));
  const EContentInfo* entry = app->contents.find(contentName);
  // Generated contents are searched only when content.cfg lists no content of that name.
  if (!entry) entry = app->generatedContents.find(contentName);
  if (!entry) {
    char text[400];
    std::snprintf(text, sizeof text, "ERROR: The requested content \"%s\" does not exist!", contentName);
    app->reportError(text);
    return;
  }
  if (!app->currentContent) return;
  // Asking for the content already running only raises content_loaded; nothing is built.
  if (contentName == app->currentContent->name) {
    app->postContentLoaded();
    return;
  }
  // Returning to the pushed content reuses it: its profiles and music are restored, and it is
  // published through loadedContent so frame swaps it in. pushedContent is cleared first, so frame
  // deletes the content being left.
  if (app->pushedContent && contentName == app->pushedContent->name) {
    EContent* pushed = app->pushedContent;
    app->postContentLoaded();
    pushed->loadProfilesList();
    if (pushed->currentMusic) pushed->currentMusic->play(app, pushed->currentMusic->baseVolume(), false, false);
    HostLockGuard guard(*app->applicationLock);
    app->pushedContent = nullptr;
    app->forcedFullscreenFunction = pushed->forcedFullscreenFunction;
    app->loadedContent.store(pushed, std::memory_order_release);
    return;
  }
  if (!contentsCanBeMade()) return;
  // The new content reads the profile list and the saves that the current one may still have queued.
  app->currentContent->finishQueuedSaves();
  // The loading flag stays set for the whole build, so frame shows the loading percentage
  // meanwhile.
  app->loading.store(1, std::memory_order_release);
  EContent* content = contentMaker(app, entry->path, entry->name);
  // content_loaded is raised in the old content's active scene before the new content is
  // published.
  app->postContentLoaded();
  app->loadedContent.store(content, std::memory_order_release);
  app->loading.store(0, std::memory_order_release);
}

void HoApplication::postContentLoaded() {
  // The main thread runs the same script: raised under the application lock.
  HostLockGuard guard(*applicationLock);
  if (currentContent) currentContent->raiseInActiveScene("content_loaded");
}

void HoApplication::pushContent(const char* contentName) {
  const char* key = intern(contentName);
  // Refused without changing pushedContent when the content is unknown or another change is under
  // way.
  if (!contentExists(key) || contentChangeBusy(this)) return;
  // The current content is remembered so the swap keeps it alive for a later return.
  pushedContent = currentContent;
  startContentChange(key);
}

// An unknown name is reported as an error before false is returned.
bool HoApplication::contentExists(const char* contentName) {
  const char* key = intern(contentName);
  if (contents.find(key) || generatedContents.find(key)) return true;
  char text[400];
  std::snprintf(text, sizeof text, "ERROR: The requested content \"%s\" does not exist!", key ? key : "");
  reportError(text);
  return false;
}

EGeneratedContentInfo* HoApplication::addGeneratedContent(const char* contentName, const char* contentPath) {
  auto* record = new EGeneratedContentInfo();
  record->name = intern(contentName);
  record->path = intern(contentPath);
  // Appended last: find returns the first record of a name, so a name already in use keeps its
  // earlier record.
  generatedContents.add(record);
  return record;
}

void HoApplication::pollKeyboard() {
  // keysDown follows the live state each frame; keysPressed and keysPrevious are set to 1 only on
  // a press seen while keysPrevious is 0.
  for (int i = 0; i < KEY_COUNT; i++) {
    const int32_t virtualKey = keyTable[i];
    // Num lock and scroll lock report their key state: the host keeps no toggle state.
    const bool down = virtualKey >= 0 && virtualKeyHeld(static_cast<uint32_t>(virtualKey));
    keysDown[i] = down ? 1 : 0;
    if (down && !keysPrevious[i]) keysPrevious[i] = keysPressed[i] = 1;
  }
  HostWindow* host = g_input.window ? static_cast<HostWindow*>(g_input.window->windowHandle()) : nullptr;
  bool primary, secondary = false;
  // The primary button comes from touch emulation when it is on, else the Return key outside mouse
  // mode, else mouse button 1.
  if (g_input.touchEmulation) {
    primary = g_input.emulatedButton;
  } else if (!g_input.mouseMode) {
    primary = virtualKeyHeld(HW_VK_RETURN);
  } else {
    primary = host && host->mouseButtonDown(1);
  }
  // Under touch emulation there is no secondary button.
  if (!g_input.touchEmulation) secondary = host && host->mouseButtonDown(2);
  // A latched button counts as down even when the physical one is up.
  buttonsDown[0] = (primary || g_input.latchedLeft) ? 1 : 0;
  buttonsDown[1] = (secondary || g_input.latchedRight) ? 1 : 0;
  // The wheel delta is taken once and reset, so each movement is reported on one frame only.
  wheel = g_input.touchEmulation ? 0 : static_cast<int16_t>(g_input.wheelDelta);
  g_input.wheelDelta = 0;
  for (int b = 0; b < 2; b++)
    if (buttonsDown[b] && !buttonsPrevious[b]) buttonsPrevious[b] = buttonsPressed[b] = 1;
}

void HoApplication::applyDisplaySettings() {
  KWindow* window = gameWindow(game);
  // Without a game or window only the volumes are applied.
  if (!game || !window) {
    if (resourceManager) resourceManager->applyVolumes();
    return;
  }
  const uint32_t returnKey = static_cast<uint32_t>(keyTable[KEY_RETURN]);
  // Alt+Return flips the full-screen option once: the wait for Return's release stops a held key
  // from flipping it every frame, and pumping messages keeps the window responsive until release
  // or a quit.
  if (virtualKeyHeld(static_cast<uint32_t>(keyTable[KEY_ALT])) && virtualKeyHeld(returnKey)) {
    while (virtualKeyHeld(returnKey) && !window->quitRequested()) {
      std::this_thread::yield();
      window->pumpMessages();
    }
    game->options[HO_OPTION_FULLSCREEN].setNumber(game->optionInteger(HO_OPTION_FULLSCREEN) == 0 ? 1.0f : 0.0f);
  }
  game->checkFullscreenMode();
  const uint8_t wanted = game->optionInteger(HO_OPTION_FULLSCREEN) != 0 ? 1 : 0;
  if (wanted != windowFullScreen) {
    // When the switch fails, the option is set back to the mode that is still in effect.
    if (window->toggleFullScreen(wanted != 0, 0)) windowFullScreen = wanted;
    else game->options[HO_OPTION_FULLSCREEN].setNumber(wanted ? 0.0f : 1.0f);
  }
  resourceManager->applyVolumes();
}

void HoApplication::reportError(const char* text) {
  // A negative errorLevel silences both the hook and the log.
  if (errorLevel < 0) return;
  if (errorCallback) errorCallback(text, errorContext);
  // Logged with or without a hook, so that what the engine finds wrong in game data reaches the author.
  logError("%s", text);
}

void HoApplication::openSurveyLink() {
  const char* link = linksConfig ? linksConfig->getText("survey_link", nullptr) : nullptr;
  if (link) openWebLink(link, "links.cfg: survey link");
}

void HoApplication::openWebLink(const char* link, const char* what) {
  char target[260];
  // The link is copied into a 260-byte buffer, so a longer one is cut before the check.
  std::snprintf(target, sizeof target, "%s", link ? link : "");
  // Data text never reaches anything but a web address.
  if (std::strncmp(target, "http://", 7) != 0 && std::strncmp(target, "https://", 8) != 0) {
    logWarning("Warning: %s refused (not a web address)", what ? what : "link");
    return;
  }
  shellOpen(target);
}

const char* HoApplication::defaultLinkPage() {
  const HoConfiguration* configuration = gameConfiguration();
  // kDefaultLinkPage answers both when no configuration exists and when it has no
  // links.default_page.
  return configuration ? configuration->getText("links.default_page", kDefaultLinkPage) : kDefaultLinkPage;
}
