// The game object: game description, screen metrics, options file, window layout, frame loop and shutdown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/HoGameTestFolders.h"
#include "core/EArchiveResourceLoader.h"
#include "core/HoDisplayState.h"
#include "core/HoGame.h"
#include "core/HoSplashSequence.h"
#include "host/window/HostWindow.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"
#include "platform/KWindow.h"
#include "platform/KWindowEvent.h"

namespace {

// The values a game keeps when game.xml supplies nothing usable: a 2048 x 1536 picture that widens
// to 2560, HD on, no collectors edition, and "VarnoGame" for both names.
void expectDefaults(const HoGameInfo& info) {
  EXPECT_EQ(info.screenWidth, 2048);
  EXPECT_EQ(info.screenHeight, 1536);
  EXPECT_TRUE(info.wideScreen);
  EXPECT_EQ(info.wideScreenWidth, 2560);
  EXPECT_TRUE(info.hdResolution);
  EXPECT_FALSE(info.collectorsEdition);
  EXPECT_EQ(info.gameName, "VarnoGame");
  EXPECT_EQ(info.safeGameName, "VarnoGame");
}

// A missing file prints nothing, a file the XML reader cannot parse prints "Cannot load
// game.xml.", and a parsed file whose root is not Game prints "Invalid XML data.". Every case
// keeps the defaults, and readGameInfo then reports false.
TEST_F(GameFolders, MissingEmptyOrMalformedDescriptionsLeaveTheDefaults) {
  struct Case {
    const char* name;
    const char* text;  // null: no file
    const char* printed;
  };
  const Case cases[] = {
      {"missing", nullptr, ""},
      {"empty", "", "Cannot load game.xml.\r\n"},
      {"cut off", "<Game><ScreenWidth>1024</ScreenWid", "Cannot load game.xml.\r\n"},
      {"binary", "\x01\x02<<>>\xff\xfe", "Cannot load game.xml.\r\n"},
      {"other root", "<Description><ScreenWidth>1024</ScreenWidth></Description>", "Invalid XML data.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without a file, so the missing case cannot see a file left by an earlier
    // case.
    std::filesystem::remove(temp / "data/game.xml");
    if (c.text) writeGameXml(c.text);
    // The capture must start before construction, because the constructor reads the description
    // and prints any failure.
    testing::internal::CaptureStdout();
    HoGame game;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    expectDefaults(game.info);
    EXPECT_STREQ(game.getSafeGameName(), "VarnoGame");
    EXPECT_STREQ(game.getCompanyName(), "Varno");
    // This capture only keeps the second read's message out of the test output; its text is not
    // checked.
    testing::internal::CaptureStdout();
    HoGameInfo info;
    EXPECT_FALSE(game.readGameInfo(&info));
    testing::internal::GetCapturedStdout();
  }
}

// The booleans show the spellings that are accepted: "Yes", "T", "1" and "y" read as true, while
// "no", "false" and "0" read as false. The Unknown element is ignored.
TEST_F(GameFolders, ReadsEveryElementOfTheDescription) {
  writeGameXml(gameXml(
      "<GameName>Lantern</GameName><SafeGameName>LanternSafe</SafeGameName><GameVersion>1.2</GameVersion>"
      "<ScreenWidth>1024</ScreenWidth><ScreenHeight>768</ScreenHeight><WideScreen>no</WideScreen>"
      "<WideScreenWidth>1366</WideScreenWidth><HDResolution>false</HDResolution><iPhone>Yes</iPhone>"
      "<FontScale>0.8</FontScale><ForceEngineFonts>T</ForceEngineFonts><RuntimeSoundLoading>1</RuntimeSoundLoading>"
      "<PortraitMode>0</PortraitMode><CollectorsEdition>y</CollectorsEdition><ShowMousePointer>0</ShowMousePointer>"
      "<Unknown>7</Unknown><screenwidth>5</screenwidth><GameVersion>1.3</GameVersion>"));
  HoGame game;
  const HoGameInfo& info = game.info;
  EXPECT_EQ(info.gameName, "Lantern");
  EXPECT_STREQ(game.getGameName(), "Lantern");
  EXPECT_STREQ(game.getSafeGameName(), "LanternSafe");
  EXPECT_STREQ(game.getGameVersion(), "1.3");  // a repeated element overwrites
  EXPECT_EQ(info.screenWidth, 1024);             // names are case-sensitive
  EXPECT_EQ(info.screenHeight, 768);
  EXPECT_FALSE(info.wideScreen);
  EXPECT_EQ(info.wideScreenWidth, 1366);
  EXPECT_FALSE(info.hdResolution);
  EXPECT_TRUE(info.iPhone);
  EXPECT_FLOAT_EQ(info.fontScale, 0.8f);
  EXPECT_TRUE(info.forceEngineFonts);
  EXPECT_TRUE(info.runtimeSoundLoading);
  // The static accessor reports the runtime-sound-loading flag that this description set.
  EXPECT_TRUE(HoGameInfo::isRuntimeSoundLoading());
  EXPECT_FALSE(info.portraitMode);
  EXPECT_TRUE(info.collectorsEdition);
  // The game keeps its own copy of the collectors-edition flag next to the one in info.
  EXPECT_TRUE(game.collectorsEdition);
  EXPECT_FALSE(game.showMousePointer);
}

// An empty WideScreen reads as false, while an empty ShowMousePointer leaves the pointer shown.
TEST_F(GameFolders, EmptyAndUnreadableValuesTakeTheirFallbacks) {
  writeGameXml(gameXml(
      "<WideScreen></WideScreen><ShowMousePointer/><FontScale>big</FontScale><ScreenWidth>abc</ScreenWidth>"
      "<ScreenHeight>0</ScreenHeight><WideScreenWidth>-5</WideScreenWidth><GameName/>"));
  HoGame game;
  EXPECT_FALSE(game.info.wideScreen);
  EXPECT_TRUE(game.showMousePointer);
  // -1 marks a font scale that could not be read. The HD test below shows that an empty FontScale
  // leaves the global font scale to the HD switch.
  EXPECT_EQ(game.info.fontScale, -1);
  // Sizes that could not frame a picture keep the defaults.
  EXPECT_EQ(game.info.screenWidth, 2048);
  EXPECT_EQ(game.info.screenHeight, 1536);
  EXPECT_EQ(game.info.wideScreenWidth, 2560);
  // Unlike the sizes, an empty name is kept as given.
  EXPECT_EQ(game.info.gameName, "");
}

// The constructor sets the global screen metrics. A wide game takes wideScreenWidth as its width.
// A portrait game swaps the axes, and when it is also wide its height becomes wideScreenWidth:
// 1536 x 2560 rather than 1536 x 2048.
TEST_F(GameFolders, ScreenMetricsOfNarrowWideAndPortraitGames) {
  struct Case {
    const char* name;
    const char* body;
    float width, height, wide;
  };
  const Case cases[] = {
      {"4:3", "<ScreenWidth>1024</ScreenWidth><ScreenHeight>768</ScreenHeight><WideScreen>0</WideScreen>"
              "<WideScreenWidth>1024</WideScreenWidth>",
       1024, 768, 1024},
      {"wide screen", "", 2560, 1536, 2560},
      {"portrait", "<WideScreen>0</WideScreen><PortraitMode>1</PortraitMode>", 1536, 2048, 2560},
      {"portrait wide", "<PortraitMode>1</PortraitMode>", 1536, 2560, 2560},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeGameXml(gameXml(c.body));
    // The sentinel 99 proves that the constructor itself writes both offsets back to 0.
    screenOffsetX = screenOffsetY = 99;
    HoGame game;
    EXPECT_EQ(screenWidth, c.width);
    EXPECT_EQ(screenHeight, c.height);
    EXPECT_EQ(halfScreenWidth, c.width / 2);
    EXPECT_EQ(halfScreenHeight, c.height / 2);
    EXPECT_EQ(wideScreenWidth, c.wide);
    EXPECT_EQ(screenOffsetX, 0);
    EXPECT_EQ(screenOffsetY, 0);
  }
}

// Lines may end in \r\n, \n or \r. A line with no '=' is skipped. Values outside their range are
// pulled to the nearest end: fullscreen 7 becomes 1, music 1.5 becomes 1, voice -0.2 becomes 0,
// and the aspect setting -3 becomes 0.
TEST_F(GameFolders, OptionsAreClampedNeverRefused) {
  HoGame game;
  game.parseOptions(
      "fullscreen=7\r\nhardware_cursor=1\nmusic=1.5\rsfx=0.25\nvoice=-0.2\nfixed_aspect_ratio=-3\n"
      "hd_graphics=0\nno equals sign\nmusic_fade_off=1\n Fullscreen=0\nsfx=0.5");
  // " Fullscreen=0" has a leading space and a capital letter, so it matches no key and the clamped
  // 1 stands.
  EXPECT_EQ(game.optionInteger(HO_OPTION_FULLSCREEN), 1);
  EXPECT_EQ(game.optionInteger(HO_OPTION_HARDWARE_CURSOR), 1);
  EXPECT_EQ(game.optionNumber(HO_OPTION_MUSIC), 1);
  EXPECT_EQ(game.optionNumber(HO_OPTION_SFX), 0.5f);  // the last line of a key wins
  EXPECT_EQ(game.optionNumber(HO_OPTION_VOICE), 0);
  EXPECT_EQ(game.optionInteger(HO_OPTION_FIXED_ASPECT_RATIO), 0);
  EXPECT_EQ(game.optionInteger(HO_OPTION_HD_GRAPHICS), 0);
  EXPECT_EQ(game.optionNumber(HO_OPTION_MUSIC_FADE_OFF), 0);  // not an options-file key
  // Every slot holds a number after parsing, including the slots the file never names.
  for (int i = 0; i < HO_OPTION_COUNT; i++) EXPECT_TRUE(game.options[i].is(EValueKind::Number)) << i;
}

// 0.5 rounds to 1 and 0.49 rounds to 0. -0.5 rounds to -1, which is not zero and so counts as on.
TEST_F(GameFolders, OptionIntegersRoundHalfAwayFromZero) {
  HoGame game;
  game.options[HO_OPTION_HD_GRAPHICS].setNumber(0.5f);
  EXPECT_TRUE(game.isHdOption());
  game.options[HO_OPTION_HD_GRAPHICS].setNumber(0.49f);
  EXPECT_FALSE(game.isHdOption());
  game.options[HO_OPTION_FULLSCREEN].setNumber(-0.5f);
  EXPECT_TRUE(game.isFullscreenOption());
  game.options[HO_OPTION_FULLSCREEN].setText("1");
  EXPECT_FALSE(game.isFullscreenOption());  // only a number counts
}

// The defaults written are fullscreen 1, cursor 0, all three volumes 0.750, aspect 0 and HD 1.
// Volumes are written with three decimals and the other options as integers.
TEST_F(GameFolders, WritesTheSevenLinesThroughATemporaryFile) {
  HoGame game;
  // The state folder must exist before saving; the next test shows that a save without it fails.
  createStatePath();
  ASSERT_TRUE(game.saveOptions());
  // The fixture points XDG_DATA_HOME into the temp folder, so the file lands at share/Varno/<safe
  // name>/options.cfg.
  const std::string path = statePath("VarnoGame") + "/options.cfg";
  EXPECT_EQ(readFile(path),
            "fullscreen=1\nhardware_cursor=0\nmusic=0.750\nsfx=0.750\nvoice=0.750\nfixed_aspect_ratio=0\n"
            "hd_graphics=1\n");
  // The write goes to options.cfg.tmp and is then moved over options.cfg, so no temporary file
  // remains after a good save.
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

  // A script that stores text in a volume makes the next save write 0 for it.
  game.options[HO_OPTION_MUSIC].setText("loud");
  // 0.1234 is written as 0.123, and that rounded value is what a reader gets back.
  game.options[HO_OPTION_SFX].setNumber(0.1234f);
  ASSERT_TRUE(game.saveOptions());
  EXPECT_EQ(readFile(path),
            "fullscreen=1\nhardware_cursor=0\nmusic=0.000\nsfx=0.123\nvoice=0.750\nfixed_aspect_ratio=0\n"
            "hd_graphics=1\n");

  // What is written reads back as the same options.
  HoGame reader;
  reader.parseOptions(readFile(path).c_str());
  EXPECT_FLOAT_EQ(reader.optionNumber(HO_OPTION_SFX), 0.123f);
  EXPECT_EQ(reader.optionNumber(HO_OPTION_MUSIC), 0);
}

TEST_F(GameFolders, AnOptionsFileThatCannotBeWrittenIsSkipped) {
  HoGame game;
  EXPECT_FALSE(game.saveOptions());  // no state folder yet
  // The "%s" format copies the path into the fixed buffer as plain text, cutting it at the buffer
  // size.
  snprintf(game.statePath, sizeof game.statePath, "%s", (temp / "no/such/folder").c_str());
  EXPECT_FALSE(game.saveOptions());
  // A failed save creates none of the missing folders on its path.
  EXPECT_FALSE(std::filesystem::exists(temp / "no"));

  // A folder in the way of the file: the old entry stays and no temporary file is left.
  createStatePath();
  const std::string path = statePath("VarnoGame") + "/options.cfg";
  // A directory at the options path makes the final move fail.
  std::filesystem::create_directories(path + "/inner");
  EXPECT_FALSE(game.saveOptions());
  EXPECT_TRUE(std::filesystem::is_directory(path + "/inner"));
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

// A collectors edition stores its options in a CE subfolder of the folder named by its safe name.
TEST_F(GameFolders, CollectorsEditionKeepsItsOptionsInTheCeFolder) {
  writeGameXml(gameXml("<CollectorsEdition>1</CollectorsEdition><SafeGameName>Ce</SafeGameName>"));
  HoGame game;
  createStatePath();
  char path[260];
  game.optionsPath(path);
  EXPECT_EQ(std::string(path), statePath("Ce") + "/CE/options.cfg");
}

// The static handler acts on the game without being handed it. It accepts both events, but a
// suspend only marks the game suspended while the fullscreen option is 1; a resume always clears
// the mark.
TEST_F(GameFolders, SuspendCountsOnlyInFullScreen) {
  HoGame game;
  KWindowEvent event = {};
  for (int fullscreen : {0, 1}) {
    SCOPED_TRACE(fullscreen);
    game.options[HO_OPTION_FULLSCREEN].setNumber((float)fullscreen);
    event.type = KEV_SUSPEND;
    EXPECT_TRUE(HoGame::onWindowEvent(&event));
    EXPECT_EQ(game.suspended, fullscreen == 1);
    event.type = KEV_RESUME;
    EXPECT_TRUE(HoGame::onWindowEvent(&event));
    EXPECT_FALSE(game.suspended);
  }
}

// Opens the window as a run does; the options file of the test says windowed.
void openWindow(HoGame* game, const std::string& options = "fullscreen=0\n") {
  createStatePath();
  writeFile(std::string(game->statePath) + "/options.cfg", options);
  // This must follow the file write. After it, the tests below find game->window set, so the
  // window is opened here with the options just read.
  game->readOptions();
}

// The desktop's shape picks the layout. 1600/1200 = 1.33 equals the narrow 2048/1536, so the game
// runs at 2048 wide, centred by (2560 - 2048) / 2 = 256. 1920/1200 = 1.6 is nearer the wide
// 2560/1536 = 1.67, so the wide layout stays with offset 0.
TEST_F(GameFolders, WideGameDropsItsLayoutOnlyOnADesktopNearerTheNarrowShape) {
  struct Case {
    const char* name;
    int desktopWidth, desktopHeight;
    bool wide;
    float width, offsetX;
  };
  const Case cases[] = {{"4:3", 1600, 1200, false, 2048, 256}, {"16:10", 1920, 1200, true, 2560, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostDisplayInfo desktop;
    desktop.width = c.desktopWidth;
    desktop.height = c.desktopHeight;
    // TearDown clears this display, so the next test's desktop is not affected.
    hostSetTestDisplay(&desktop);
    HoGame game;
    openWindow(&game);
    ASSERT_NE(game.window, nullptr);
    EXPECT_EQ(game.wideScreenActive, c.wide);
    EXPECT_EQ(screenWidth, c.width);
    EXPECT_EQ(screenHeight, 1536);
    EXPECT_EQ(screenOffsetX, c.offsetX);
    EXPECT_EQ(halfScreenWidth, c.width / 2);
    EXPECT_EQ(game.window->gameWidth(), (int)c.width);
    EXPECT_EQ(game.window->gameHeight(), 1536);
    EXPECT_TRUE(game.shutdown());
  }
}

// With FontScale empty, the font scale follows HD: 1 with HD graphics and 0.5 without. setHdActive
// returns whether anything changed.
TEST_F(GameFolders, HdSwitchSetsTheFontScaleAndRemounts) {
  writeGameXml(gameXml("<WideScreen>0</WideScreen><FontScale></FontScale>"));
  HoGame game;
  openWindow(&game, "fullscreen=0\nhd_graphics=1\n");
  ASSERT_NE(game.window, nullptr);
  EXPECT_TRUE(game.supportsHdTextures());  // the test device takes 16384 x 16384 textures
  EXPECT_TRUE(game.hdActive);
  EXPECT_EQ(fontScale, 1);
  EXPECT_FALSE(game.setHdActive(true));  // nothing changed
  // The option is lowered together with the switch, so the stored option agrees with the active
  // state.
  game.options[HO_OPTION_HD_GRAPHICS].setNumber(0);
  EXPECT_TRUE(game.setHdActive(false));
  EXPECT_FALSE(game.hdActive);
  EXPECT_EQ(fontScale, 0.5f);
  game.shutdown();
}

// A FontScale given in the description replaces the value the HD switch would choose, which here,
// with HD off, would be 0.5.
TEST_F(GameFolders, DescriptionFontScaleWins) {
  writeGameXml(gameXml("<WideScreen>0</WideScreen><FontScale>0.75</FontScale><HDResolution>0</HDResolution>"));
  HoGame game;
  openWindow(&game);
  ASSERT_NE(game.window, nullptr);
  EXPECT_EQ(fontScale, 0.75f);
  game.shutdown();
}

// A game whose frames are counted: logic ticks, and the frame on which the splash ended.
class CountingGame : public HoGame {
 public:
  bool frame() override {
    bool more = HoGame::frame();
    frames++;
    // logicTicks holds the whole ticks run in this frame, so the sum is the total number of ticks.
    ticks += logicTicks;
    frameTimes.push_back(lastFrameTime);
    if (!splash && window && splashEndFrame < 0) splashEndFrame = frames;  // not ended by the shutdown
    return more;
  }
  int frames = 0;
  long ticks = 0;
  std::vector<double> frameTimes;  // as the logic clock took them
  // Stays at -1 if the splash never ended while the window was open.
  int splashEndFrame = -1;
};

// 240 frames of 16 ms total 3840 ms, which is under the splash's 4000 ms, so the splash never
// ends. Ticks are a tenth of the summed frame times, so a tick is 10 ms.
TEST_F(GameFolders, FixedFrameTimeRunsWholeTicksAndTheSplashLastsItsFourSeconds) {
  // A safe name of its own: the single-instance check spans every process of the machine.
  writeGameXml(gameXml("<WideScreen>0</WideScreen><ScreenWidth>320</ScreenWidth><ScreenHeight>240</ScreenHeight>"
                       "<SafeGameName>" + temp.path().filename().string() + "</SafeGameName>"));
  HostAutomation automation;
  automation.fixedFrameMs = 16;
  automation.quitAfterFrames = 240;  // 3.8 s: the splash runs throughout
  hostSetAutomation(automation);
  CountingGame game;
  createStatePath();
  writeFile(std::string(game.statePath) + "/options.cfg", "fullscreen=0\n");
  // run opens the window from the options file, steps frames until the automation quits after 240,
  // then shuts down.
  game.run();
  EXPECT_FALSE(game.openFailed);
  EXPECT_EQ(game.frames, 240);
  // The window's average settles on the fixed frame time once its first frames have left the average.
  for (int i = 20; i < game.frames; i++) ASSERT_EQ(game.frameTimes[i], 16) << i;
  double total = 0;
  for (int i = 0; i < game.frames; i++) total += game.frameTimes[i];
  // Fractions of a tick are carried from frame to frame, never lost or counted twice.
  EXPECT_EQ(game.ticks, (long)(total / 10));
  // If every frame took exactly 16 ms there would be 240 × 16 / 10 = 384 ticks. The bound of 374
  // leaves room for the first frames, whose averaged times may differ.
  EXPECT_GT(game.ticks, 240 * 16 / 10 - 10);
  // No splash image loads, yet the splash holds the frames until 4000 ms of frame time have passed.
  EXPECT_LT(total, 4000);
  EXPECT_EQ(game.splashEndFrame, -1);
  // The splash index has passed every image. The fixture's SetUp rewinds it, so the count starts
  // from zero in each test.
  EXPECT_EQ(HoSplashSequence::imageIndex(), HoSplashSequence::kImageCount);
}

TEST_F(GameFolders, ShutdownReleasesEverythingBeforeWritingTheOptions) {
  writeGameXml(gameXml("<WideScreen>0</WideScreen><ScreenWidth>320</ScreenWidth><ScreenHeight>240</ScreenHeight>"));
  HoGame game;
  openWindow(&game, "fullscreen=0\nmusic=0.5\n");
  ASSERT_NE(game.window, nullptr);
  // A splash is put in by hand, so that shutdown has one to delete.
  game.splash = new HoSplashSequence(&game);
  // With the file removed, its contents after shutdown can only come from the options saved by
  // shutdown itself, which hold music 0.5 as read earlier.
  std::filesystem::remove(std::string(game.statePath) + "/options.cfg");
  EXPECT_TRUE(game.shutdown());
  EXPECT_EQ(game.window, nullptr);
  EXPECT_EQ(game.splash, nullptr);
  EXPECT_EQ(mountedArchives(), nullptr);
  EXPECT_TRUE(EArchiveResourceLoader::instance()->names().empty());  // a fresh loader
  char* data = nullptr;
  uint32_t size = 0;
  EXPECT_FALSE(readWholeResource("game.xml", &data, &size));  // the folder archive is gone too
  EXPECT_EQ(readFile(std::string(game.statePath) + "/options.cfg"),
            "fullscreen=0\nhardware_cursor=0\nmusic=0.500\nsfx=0.750\nvoice=0.750\nfixed_aspect_ratio=0\n"
            "hd_graphics=1\n");
}

}  // namespace
