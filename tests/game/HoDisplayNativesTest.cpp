// The global script's display and settings natives, called from the script of a loaded content while the
// game's window is open on a test desktop: the full screen forced on a desktop too small for a window, the
// aspect correction shown at once in full screen, the HD data set switched, the system pointer shown or
// hidden, and the options file written.
//
// The game is 1024 x 768 (no wide layout) and has an HD data set; data_sd.pak and data_hd.pak are small tar
// archives, so that the one mounted can be seen.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/EArchiveResourceLoader.h"
#include "core/HoDisplayState.h"
#include "host/window/HostWindow.h"
#include "platform/KInput.h"
#include "platform/KWindowD3D9.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptFunction.h"
#include "support/GameFolderTest.h"
#include "support/ScopedEnv.h"
#include "support/TarArchive.h"

namespace {

class DisplayNatives : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    writeFile("game.xml",
              "<?xml version=\"1.0\"?>\n<Game><ScreenWidth>1024</ScreenWidth><ScreenHeight>768</ScreenHeight>"
              "<WideScreen>0</WideScreen><WideScreenWidth>1024</WideScreenWidth><HDResolution>1</HDResolution>"
              "</Game>\n");
    for (const char* pak : {"data_sd.pak", "data_hd.pak"}) {
      std::string tar;
      appendTarEntry(tar, std::string(pak) + ".txt", "x");
      tar.append(1024, '\0');
      writeFile(pak, tar);
    }
    writeFile("x/y/common/hud/hud.scene", "");
    writeFile("a/b/data/scenes/room/room.scene", "O lamp\nW 40\nH 40\n");
    writeFile("data/ch1/scenes.cfg", "x/y/common/hud/hud\na/b/data/scenes/room/room\n");
    writeFile("data/game.cfg", "startup=room\n");
    writeFile("data/game.script",
              "init {\n  set ##forced 0\n}\n"
              "fun on_forced_fullscreen_mode {\n  add ##forced 1\n}\n"
              "fun fullscreen_check {\n  call check_fullscreen_mode\n}\n"
              "fun aspect {\n  call update_aspect_ratio\n}\n"
              "fun hd {\n  call update_hd_graphics\n}\n"
              "fun cursor {\n  call update_hardware_cursor\n}\n"
              "fun save_options {\n  call save_settings\n}\n");
    freshGame();
  }
  // A new game object: it reads the description when it is made, and its shutdown ends the archives.
  void freshGame() {
    delete game;
    game = new HoGame();
    std::snprintf(game->statePath, sizeof game->statePath, "%s", statePath().string().c_str());
  }
  void TearDown() override {
    close();
    hostSetTestDisplay(nullptr);
    GameFolderTest::TearDown();
  }
  // The content, the application (which does not own the test's content) and the window gone; a new game.
  void close() {
    if (application) application->currentContent = nullptr;
    content.reset();
    application.reset();
    if (game) game->shutdown();
    freshGame();
  }

  // The window opened on a desktop of that size with these options, then the content loaded.
  void open(int desktopWidth, int desktopHeight, const std::string& options) {
    HostDisplayInfo desktop;
    desktop.width = desktopWidth;
    desktop.height = desktopHeight;
    desktop.refreshRate = 60;
    hostSetTestDisplay(&desktop);
    std::ofstream(statePath() / "options.cfg", std::ios::binary) << options;
    game->readOptions();
    ASSERT_NE(game->window, nullptr);
    loadContent();
    application->currentContent = content.get();
  }
  KWindowD3D9* window() { return static_cast<KWindowD3D9*>(game->window); }
  void call(const char* function) {
    content->scriptState.globalContext->getFunction(HoApplication::intern(function))->call(true, nullptr);
  }
  float global(const char* name) {
    return numberOf(*content->scriptState.globalContext->getVariable(HoApplication::intern(name))->value);
  }
  std::string optionsFile() {
    std::ifstream in(statePath() / "options.cfg", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  ScopedEnv video{"SDL_VIDEODRIVER", "offscreen", false};
};

// A window of 800 x 600 with its frame does not fit a desktop of 800 x 600: the game is forced into full
// screen, the script hears of it, and the application's display step then takes the window there.
TEST_F(DisplayNatives, CheckFullscreenModeForcesFullScreenWhenNoWindowFits) {
  struct Case {
    const char* name;
    int desktopWidth, desktopHeight;
    int fullscreenBefore;
    int fullscreenAfter;
    float forced;
  } cases[] = {
      {"a desktop too small for a window", 800, 600, 0, 1, 1},
      {"a desktop a window fits", 1600, 1200, 0, 0, 0},
      {"already full screen", 800, 600, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.desktopWidth, c.desktopHeight, "fullscreen=" + std::to_string(c.fullscreenBefore) + "\n");
    const int windowBefore = window()->fullScreen;
    call("fullscreen_check");
    EXPECT_EQ(game->optionInteger(HO_OPTION_FULLSCREEN), c.fullscreenAfter);
    EXPECT_EQ(global("##forced"), c.forced);
    EXPECT_EQ(window()->fullScreen, windowBefore) << "the option is set; the window follows at the display step";
    application->applyDisplaySettings();
    EXPECT_EQ(window()->fullScreen, c.fullscreenAfter);
    close();
  }
}

// The application keeps the forced-full-screen function of the content in play: the one that loaded last,
// the pushed one again when it is popped, and none of a content that is gone.
TEST_F(DisplayNatives, TheForcedFullScreenFunctionIsTheOneOfTheContentInPlay) {
  open(800, 600, "fullscreen=0\n");
  ASSERT_NE(content->forcedFullscreenFunction, nullptr);
  EXPECT_EQ(application->forcedFullscreenFunction, content->forcedFullscreenFunction);

  // A second content (of the same folder) loads while the first one is pushed, then the first is popped.
  auto other = std::make_unique<HoContent>(application.get(), "ch1", "bonus");
  other->load();
  ASSERT_NE(other->forcedFullscreenFunction, nullptr);
  ASSERT_NE(other->forcedFullscreenFunction, content->forcedFullscreenFunction) << "each content has its global script";
  EXPECT_EQ(application->forcedFullscreenFunction, other->forcedFullscreenFunction);
  application->contents.add(new EContentInfo{HoApplication::intern("ch1"), HoApplication::intern("ch1")});
  application->currentContent = other.get();
  application->pushedContent = content.get();
  HoApplication::contentChangeThread(const_cast<char*>(HoApplication::intern(content->name)), 0);
  ASSERT_EQ(application->loadedContent.exchange(nullptr), content.get());
  EXPECT_EQ(application->pushedContent, nullptr);
  EXPECT_EQ(application->forcedFullscreenFunction, content->forcedFullscreenFunction);

  // The second content goes; the forced full screen reaches the first one's script.
  application->currentContent = content.get();
  other.reset();
  EXPECT_EQ(application->forcedFullscreenFunction, content->forcedFullscreenFunction);
  call("fullscreen_check");
  EXPECT_EQ(game->optionInteger(HO_OPTION_FULLSCREEN), 1);
  EXPECT_EQ(global("##forced"), 1.0f);

  // Without a content the application keeps no function, and a forced full screen calls none.
  application->currentContent = nullptr;
  content.reset();
  EXPECT_EQ(application->forcedFullscreenFunction, nullptr);
  game->options[HO_OPTION_FULLSCREEN].setNumber(0);
  EXPECT_TRUE(game->checkFullscreenMode());
  EXPECT_EQ(game->optionInteger(HO_OPTION_FULLSCREEN), 1);
}

// In full screen on a 16:9 desktop the 4:3 game fills the screen, stretched, until the aspect option is on:
// then it is shown at once with bars at the sides (1440 x 1080 from x 240). A window keeps its size.
TEST_F(DisplayNatives, UpdateAspectRatioShowsTheChangeAtOnceInFullScreen) {
  open(1920, 1080, "fullscreen=1\nfixed_aspect_ratio=0\n");
  ASSERT_EQ(window()->fullScreen, 1);
  EXPECT_EQ(window()->viewX, 0);
  EXPECT_EQ(window()->viewWidth(), 1920);
  game->options[HO_OPTION_FIXED_ASPECT_RATIO].setNumber(1);
  call("aspect");
  EXPECT_EQ(window()->aspectCorrection, 1);
  EXPECT_EQ(window()->fullScreen, 1);
  EXPECT_EQ(window()->viewX, 240);
  EXPECT_EQ(window()->viewWidth(), 1440);
  EXPECT_EQ(window()->viewHeight(), 1080);
  game->options[HO_OPTION_FIXED_ASPECT_RATIO].setNumber(0);
  call("aspect");
  EXPECT_EQ(window()->aspectCorrection, 0);
  EXPECT_EQ(window()->viewX, 0);
  EXPECT_EQ(window()->viewWidth(), 1920);
  close();

  open(1920, 1080, "fullscreen=0\nfixed_aspect_ratio=0\n");
  const int windowedWidth = window()->viewWidth();
  game->options[HO_OPTION_FIXED_ASPECT_RATIO].setNumber(1);
  call("aspect");
  EXPECT_EQ(window()->aspectCorrection, 1);
  EXPECT_EQ(window()->fullScreen, 0);
  EXPECT_EQ(window()->viewWidth(), windowedWidth);
}

// The HD option taken over: the HD data set mounted (after data.pak) and text at full size; back to SD.
TEST_F(DisplayNatives, UpdateHdGraphicsSwitchesTheDataSet) {
  open(1600, 1200, "fullscreen=0\nhd_graphics=0\n");
  auto lastMounted = [] {
    const std::vector<std::string>& names = EArchiveResourceLoader::instance()->names();
    return names.empty() ? std::string() : std::filesystem::path(names.back()).filename().string();
  };
  ASSERT_FALSE(game->hdActive);
  EXPECT_EQ(lastMounted(), "data_sd.pak");
  EXPECT_EQ(fontScale, 0.5f);
  call("hd");
  EXPECT_FALSE(game->hdActive) << "the option still says SD";
  game->options[HO_OPTION_HD_GRAPHICS].setNumber(1);
  call("hd");
  EXPECT_TRUE(game->hdActive);
  EXPECT_EQ(lastMounted(), "data_hd.pak");
  EXPECT_EQ(fontScale, 1.0f);
  game->options[HO_OPTION_HD_GRAPHICS].setNumber(0);
  call("hd");
  EXPECT_FALSE(game->hdActive);
  EXPECT_EQ(lastMounted(), "data_sd.pak");
  EXPECT_EQ(fontScale, 0.5f);
}

// The hardware_cursor option decides whether the system pointer shows over the window.
TEST_F(DisplayNatives, UpdateHardwareCursorShowsOrHidesTheSystemPointer) {
  open(1600, 1200, "fullscreen=0\nhardware_cursor=0\n");
  ASSERT_TRUE(g_input.pointerHidden);
  ASSERT_LT(hostPointerShowCount(), 0);
  game->options[HO_OPTION_HARDWARE_CURSOR].setNumber(1);
  call("cursor");
  EXPECT_FALSE(g_input.pointerHidden);
  EXPECT_GE(hostPointerShowCount(), 0);
  game->options[HO_OPTION_HARDWARE_CURSOR].setNumber(0);
  call("cursor");
  EXPECT_TRUE(g_input.pointerHidden);
  EXPECT_LT(hostPointerShowCount(), 0);
}

// The options as they stand now reach the options file, which a new game reads back.
TEST_F(DisplayNatives, SaveSettingsWritesTheOptionsFile) {
  open(1600, 1200, "fullscreen=0\nhardware_cursor=0\nmusic=0.5\n");
  game->options[HO_OPTION_HARDWARE_CURSOR].setNumber(1);
  game->options[HO_OPTION_SFX].setNumber(0.25f);
  game->options[HO_OPTION_FIXED_ASPECT_RATIO].setNumber(1);
  game->options[HO_OPTION_HD_GRAPHICS].setNumber(0);
  call("save_options");
  EXPECT_EQ(optionsFile(),
            "fullscreen=0\nhardware_cursor=1\nmusic=0.500\nsfx=0.250\nvoice=0.750\nfixed_aspect_ratio=1\n"
            "hd_graphics=0\n");
}

}  // namespace
