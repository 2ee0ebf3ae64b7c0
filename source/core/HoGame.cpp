/*
 * Runs the game object's lifetime. The constructor activates its intern table, mounts the
 * archives, sets the option defaults and reads game.xml. run refuses to start when another
 * instance is already running, reads the options, opens the window, and then calls frame until it
 * returns false. While the splash exists, each frame advances only the splash; after that it
 * creates and steps the application. A quit request ends the loop through shutdown. Restart
 * deletions and creations of the application share one lock, and platform window events reach
 * pause, resume and text input through the static onWindowEvent.
 */
#include "core/HoGame.h"

#include <cstdio>
#include <thread>

#include "core/EArchiveResourceLoader.h"
#include "core/EContent.h"
#include "core/ENotificationCenter.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoConfiguration.h"
#include "core/HoResourceManager.h"
#include "core/HoSplashSequence.h"
#include "host/system/HostLock.h"
#include "host/window/HostWindow.h"
#include "platform/KResourceArchive.h"
#include "platform/KSound.h"
#include "platform/KSystem.h"
#include "platform/KTrueText.h"
#include "platform/KWindow.h"
#include "platform/KWindowEvent.h"

namespace {

// Default of each player option, in option order.
const float kOptionDefaults[HO_OPTION_COUNT] = {1, 0, 0.75f, 0.75f, 0.75f, 0, 1, 0};

// Bounded copy into a fixed buffer.
const char* copyName(char* out, size_t capacity, const std::string& text) {
  // snprintf cuts a longer text to capacity - 1 characters and always terminates it, so a
  // 200-character game name comes back as its first 149 characters.
  snprintf(out, capacity, "%s", text.c_str());
  return out;
}

// Held while an application is stored or deleted on a restart.
HostLock& applicationCreationLock() {
  // A function-local static, built on first use and shared by the restart delete in
  // stepApplication and the store in createApplication.
  static HostLock lock;
  return lock;
}
// This flag outlives each application, so only the second and later createApplication calls also
// post key 6.
bool g_applicationCreatedBefore = false;

}  // namespace

// The cast yields null when g_game is null or is not a HoGame, so every caller checks the result.
HoGame* hoGame() { return dynamic_cast<HoGame*>(g_game); }

bool HoGameInfo::isRuntimeSoundLoading() {
  HoGame* game = hoGame();
  return game && game->info.runtimeSoundLoading;
}

HoGame::HoGame() {
  // Activated first, so names interned during the rest of construction go into this game's table.
  HoStringTable::setActive(&strings);
  initPlatform();
  // The folder archive goes with every shutdown; a later game object of the same process needs it again.
  initDirectArchive();
  for (int i = 0; i < HO_OPTION_COUNT; i++) options[i].setNumber(kOptionDefaults[i]);
  // This reads game.xml into info, so the copies from info below must come after it.
  createArchiveLoader();
  collectorsEdition = info.collectorsEdition;
  wideScreenActive = info.wideScreen;
  suspended = false;
  hdActive = false;
  clipActive = false;
  // This depends on wideScreenActive and info, so it runs only after both are set.
  updateScreenMetrics();
  atlasesOn = true;
  atlasTextureFormat = 0;
}

HoGame::~HoGame() {
  delete splash;
  splash = nullptr;
  if (HoStringTable::active() == &strings) HoStringTable::setActive(nullptr);
}

const char* HoGame::getGameName() {
  static char name[150];
  return copyName(name, sizeof name, info.gameName);
}

const char* HoGame::getSafeGameName() {
  static char name[100];
  return copyName(name, sizeof name, info.safeGameName);
}

const char* HoGame::getCompanyName() { return HoGameInfo::kCompanyName; }

const char* HoGame::getGameVersion() { return info.gameVersion.c_str(); }

float HoGame::optionNumber(int option) const {
  if (option < 0 || option >= HO_OPTION_COUNT || !options[option].is(EValueKind::Number)) return 0;
  return options[option].number;
}

int HoGame::optionInteger(int option) const { return roundToInt(optionNumber(option)); }

void HoGame::run() {
  // A second instance under the same safe name logs the fact and returns without opening a window.
  if (activateRunningInstance(getSafeGameName())) {
    logMessage("Game: %s is already running", getGameName());
    return;
  }
  readOptions();
  // readOptions leaves window null when it cannot be opened; openFailed tells the caller why run
  // ended.
  if (!window) {
    openFailed = true;
    return;
  }
  ENotificationCenter::gameCenter()->postKey(7, this, nullptr);
  // HO_SKIP_SPLASH: the application starts on the first frame, as it does once a clicked splash has faded.
  if (!hostAutomation().skipSplash) splash = new HoSplashSequence(this);
  while (frame()) {
  }
}

bool HoGame::frame() {
  if (!window) return false;
  // While suspended, nothing is stepped or drawn; only messages are pumped, so KEV_RESUME can
  // still arrive and clear the flag.
  if (!suspended) {
    countLogicTicks();
    stepApplication();
    window->setView(0, 0, 0, 1, false);
    emptyHook();
    std::this_thread::yield();
    window->flipBackBuffer(true);
  } else {
    window->pumpMessages();
  }
  // shutdown always returns true, so a quit request ends the loop after the window has been
  // deleted.
  if (window->quitRequested() && shutdown()) return false;
  if (!window->isForegroundActive()) pause();
  return true;
}

void HoGame::stepApplication() {
  if (splash) {
    updateSplash();
    // The splash is still alive, so the application is not created or stepped on this frame.
    if (splash) return;
  }
  if (!application) createApplication();
  if (application->ready) application->frame();
  if (application->quit) {
    // On a restart the next frame's stepApplication builds a new application; a plain quit asks
    // the window to quit, which frame then turns into shutdown.
    if (application->restart) {
      HostLockGuard guard(applicationCreationLock());
      delete application;
      application = nullptr;
    } else if (window) {
      window->setQuitRequested(true);
    }
  }
}

void HoGame::createApplication() {
  HoApplication* created = new HoApplication(this);
  created->initialize();
  created->ready = 1;
  created->active = 1;
  {
    // The store and the timing reset happen under the restart lock, so the first logic ticks start
    // from zero and do not include initialisation time.
    HostLockGuard guard(applicationCreationLock());
    application = created;
    if (window) window->resetFrameTiming();
    tickAccumulator = 0;
  }
  ENotificationCenter::gameCenter()->postKey(5, this, created);
  if (g_applicationCreatedBefore) ENotificationCenter::gameCenter()->postKey(6, this, created);
  g_applicationCreatedBefore = true;
}

bool HoGame::updateSplash() {
  splash->update();
  // While the splash exists stepApplication has not created an application, so ready holds and the
  // splash ends once its timer reaches 4000.
  bool ready = !application;
  if (splash->timer >= 4000 && ready) {
    delete splash;
    splash = nullptr;
  }
  return ready;
}

void HoGame::pause() {
  // Sounds pause even when no application is ready.
  pauseAllSounds();
  if (!application || !application->ready) return;
  application->active = 0;
  application->resourceManager->pauseVideos();
}

void HoGame::resume() {
  // Nothing happens unless the window is in the foreground, and in that case suspended stays as it
  // was.
  if (!window || !window->isForegroundActive()) return;
  suspended = false;
  resumeAllSounds(false);
  if (!application || !application->ready) return;
  application->active = 1;
  application->resourceManager->resumeVideos();
  if (application->currentContent) application->currentContent->forcedTicks = 1;
  // Resetting the timing keeps the paused time from being counted as logic ticks.
  window->resetFrameTiming();
  tickAccumulator = 0;
}

bool HoGame::onWindowEvent(KWindowEvent* event) {
  HoGame* game = hoGame();
  if (!game || !event) return true;
  switch (event->type) {
    case KEV_BUTTON_DOWN:
    case KEV_KEY_DOWN:
    case KEV_CHAR:
      if (EContent* content = game->application ? game->application->currentContent : nullptr)
        content->sendToFocusedTextInput(event);
      break;
    case KEV_ACTIVATED:
      game->resume();
      break;
    case KEV_DEACTIVATED:
      game->pause();
      break;
    case KEV_SUSPEND:
      // Suspension applies only with the fullscreen option; a windowed game keeps running.
      if (game->isFullscreenOption()) game->suspended = true;
      break;
    case KEV_RESUME:
      game->suspended = false;
      break;
    case 102:
      logWarning("LOW MEMORY");
      break;
    default:
      break;
  }
  return true;
}

bool HoGame::shutdown() {
  if (application) {
    // The script cleanup and the survey link both run while the application is still intact,
    // before it is deleted.
    if (EContent* content = application->currentContent) content->callGlobalFunction("on_cleanup");
    application->closing = 1;
    const HoConfigurationValue* survey = application->gameConfig->find("game.is_survey");
    if (survey && survey->integer > 0) application->openSurveyLink();
    delete application;
    application = nullptr;
  }
  // The splash's graphic belongs to the window's device, so it goes before the window.
  delete splash;
  splash = nullptr;
  // Text batches and archives go before the window, and the loader instance after it; the options
  // are saved last.
  KTrueText::deleteSharedBatch();
  shutdownArchives();
  delete window;
  window = nullptr;
  EArchiveResourceLoader::deleteInstance();
  saveOptions();
  return true;
}
