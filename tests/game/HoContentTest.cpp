// The content pack: kinds, configuration flags, the scene registry and its kind rules, the load with its
// percentages, script globals, the tick's order of passes and the transitions of the main scene.
#include "game/HoContent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "SceneObjects/HoScene.h"
#include "SceneObjects/SceneTypeResolver.h"
#include "core/HoApplication.h"
#include "core/HoConfiguration.h"
#include "core/HoGame.h"
#include "core/HoResourceManager.h"
#include "core/HoStringTable.h"
#include "game/HoContentTestSupport.h"
#include "platform/KInput.h"
#include "platform/KThreadRunner.h"
#include "script/HoScriptContext.h"
#include "support/DataFolderTest.h"

namespace {

using Trace = std::vector<std::string>;

// Fixture for every content test: make() builds a fresh application and a content bound to it, and
// TearDown destroys the content before the application whose pointer it was built with.
class ContentTest : public DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    // Made before any application, so that the resolver holds no configuration of one.
    SceneTypeResolver::instance();
    // Clearing the recorded lines and both trace switches here keeps a test that fails mid-trace
    // from leaking lines or an enabled trace into the next test.
    g_trace.clear();
    g_traceOn = false;
    g_tracePercentages = false;
  }
  void TearDown() override {
    // The content goes first because it was constructed with application.get() and must not
    // outlive that application.
    content.reset();
    application.reset();
    DataFolderTest::TearDown();
  }
  // The application reads "data/game.cfg" as written so far.
  HoContent* make(const char* folder = "main", const char* name = "main") {
    // Built with a null game pointer; GameContent builds its application with a HoGame instead.
    application = std::make_unique<HoApplication>(nullptr);
    content = std::make_unique<HoContent>(application.get(), folder, name);
    return content.get();
  }
  // findScene is keyed by the interned pointer, so the name goes through intern; a plain text with
  // the same characters finds nothing.
  HoScene* scene(const char* name) { return content->findScene(HoApplication::intern(name)); }
  float property(HoScene* s, const char* name) {
    ENamedValue* value = s->properties.get(HoApplication::intern(name), false);
    // Returns -1 for a missing or non-number property, so an absent flag fails the comparisons
    // against 0 and 1 instead of passing as 0.
    return value && value->value.kind == EValueKind::Number ? value->value.number : -1;
  }

  std::unique_ptr<HoApplication> application;
  std::unique_ptr<HoContent> content;
};

// Only exact names map to kinds 10, 20 and 30: "mainly" (a longer text) and "s" (a prefix of "se")
// give 0, and so does the empty name.
TEST_F(ContentTest, ContentKindsByName) {
  const struct {
    const char* name;
    int kind;
  } cases[] = {{"main", 10}, {"se", 20}, {"ce", 30}, {"other", 0}, {"mainly", 0}, {"s", 0}, {"", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EContentType type(c.name);
    EXPECT_EQ(type.kind, c.kind);
    EXPECT_STREQ(type.name, c.name);
  }
  // The stored name is bounded: the 48-character input keeps its first 31 characters, which fits a
  // 32-byte buffer that still has room for the terminator.
  EContentType longName("a_content_name_longer_than_thirty_two_characters");
  EXPECT_EQ(std::string(longName.name), std::string("a_content_name_longer_than_thir"));
}

// With no game.cfg the flags take their defaults, and the unload helper's configuration is
// obtained under data/<folder>/ without being loaded.
TEST_F(ContentTest, ConfigurationFlags) {
  make();
  EXPECT_EQ(content->lazyLoad, 0);
  EXPECT_EQ(content->singleScene, 0);
  EXPECT_EQ(content->numberOfNeighbors, 1);
  EXPECT_EQ(content->xmlSaves, 0);
  EXPECT_FLOAT_EQ(content->transitionAlpha, 1.0f);
  ASSERT_NE(content->unloadHelper, nullptr);
  EXPECT_STREQ(content->unloadHelper->path, "data/main/unload_helper.cfg");
  EXPECT_EQ(content->unloadHelper->useCount, 0) << "obtained, not loaded";
  content.reset();
  // Flag values are squeezed to 0 or 1: lazy_load=2 reads as 1 and single_scene=-1 reads as 0,
  // while number_of_neighbors is taken as written, 0 included.
  writeFile("data/game.cfg", "lazy_load=2\nsingle_scene=1\nnumber_of_neighbors=3\nserialization.xml=1\n");
  make();
  EXPECT_EQ(content->lazyLoad, 1);
  EXPECT_EQ(content->singleScene, 1);
  EXPECT_EQ(content->numberOfNeighbors, 3);
  EXPECT_EQ(content->xmlSaves, 1);
  content.reset();
  writeFile("data/game.cfg", "lazy_load=0\nsingle_scene=-1\nnumber_of_neighbors=0\n");
  make();
  EXPECT_EQ(content->lazyLoad, 0);
  EXPECT_EQ(content->singleScene, 0);
  EXPECT_EQ(content->numberOfNeighbors, 0);
}

TEST_F(ContentTest, SceneKindsByPathTailAndNamePrefix) {
  make();
  // Created first so that the later cases can name it as their owner.
  HoScene* room = content->createScene("a/b/data/scenes/room1", nullptr, "room1", false);
  struct Case {
    const char* path;
    HoScene* owner;
    const char* name;
    uint32_t kinds;
    const char* fullName;
  };
  const uint32_t game = kSceneGameplay;
  // A kind comes from the path's tail (data/scenes/ gives gameplay, data/cutscenes/ adds
  // cut-scene, common/ gives system), and for gameplay scenes also from the file-name prefix; a
  // sub-scene's full name is its owner's full name, '_' and its own name.
  const Case cases[] = {
      {"a/b/data/scenes/room1", nullptr, "hall", game | kSceneLocation, "hall"},
      {"data/scenes", nullptr, "flat", kSceneLocation, "flat"},  // the tail must start with data/scenes/
      {"a/b/data/cutscenes/intro", nullptr, "intro", game | kSceneCutScene | kSceneLocation, "intro"},
      {"a/b/data/inventory/box", nullptr, "box", kSceneZoomZone | kScenePlus, "box"},
      {"x/y/common/hud", nullptr, "hud", kSceneSystem | kSceneLocation, "hud"},
      // No second '/': the whole path is the tail.
      {"common/hud", nullptr, "flathud", kSceneSystem | kSceneLocation, "flathud"},
      {"a/b/data/scenes/room1/zz_table", room, "zz_table", game | kSceneZoomZone, "room1_zz_table"},
      {"a/b/data/scenes/room1/mg_lock", room, "mg_lock", game | kSceneMiniGame, "room1_mg_lock"},
      {"a/b/data/scenes/room1/ho", room, "ho", game | kSceneHiddenObject, "room1_ho"},
      {"a/b/data/scenes/room1/ho_shelf", room, "ho_shelf", game | kSceneHiddenObject, "room1_ho_shelf"},
      {"a/b/data/scenes/room1/hold", room, "hold", game, "room1_hold"},  // "ho" without '_' is no prefix
      {"a/b/data/scenes/room1/mho_desk", room, "mho_desk", game | kSceneZoomZone | kSceneHiddenObject,
       "room1_mho_desk"},
      {"a/b/data/scenes/room1/iho_bag", room, "iho_bag", game, "room1_iho_bag"},
      {"a/b/data/scenes/room1/kho", room, "kho", game | kSceneKho, "room1_kho"},
      {"a/b/data/scenes/room1/dia_cook", room, "dia_cook", game | kSceneDialogue, "room1_dia_cook"},
      {"a/b/data/other/room1/zz_x", room, "zz_x", 0, "room1_zz_x"},  // names count for gameplay scenes only
  };
  // For each case: kind bits, names, the owner in both its field and its script value, and
  // registration under the full name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HoScene* s = content->createScene(c.path, c.owner, c.name, false);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kindFlags, c.kinds);
    EXPECT_STREQ(s->fullName, c.fullName);
    EXPECT_STREQ(s->fileName, c.name);
    EXPECT_EQ(s->ownerScene, c.owner);
    EXPECT_EQ(s->parentSceneValue.asScene(), c.owner);
    EXPECT_EQ(content->findScene(HoApplication::intern(c.fullName)), s);
    // The is_* properties mirror the kind bits as 1 or 0, so scripts can read a scene's kind.
    EXPECT_EQ(property(s, "is_gameplay"), (c.kinds & kSceneGameplay) ? 1 : 0);
    EXPECT_EQ(property(s, "is_system"), (c.kinds & kSceneSystem) ? 1 : 0);
    EXPECT_EQ(property(s, "is_zoom_zone"), (c.kinds & kSceneZoomZone) ? 1 : 0);
    EXPECT_EQ(property(s, "is_ho"), (c.kinds & kSceneHiddenObject) ? 1 : 0);
    EXPECT_EQ(property(s, "is_cutscene"), (c.kinds & kSceneCutScene) ? 1 : 0);
    EXPECT_EQ(property(s, "is_plus"), (c.kinds & kScenePlus) ? 1 : 0);
    EXPECT_EQ(property(s, "is_iho"), 0) << "the interactive kind is the scene class's own";
  }
  // A named sub-scene becomes a property of its owner; others do not.
  for (const char* sub : {"zz_table", "mg_lock", "ho", "ho_shelf", "mho_desk", "iho_bag", "kho", "dia_cook"}) {
    ENamedValue* link = room->properties.get(HoApplication::intern(sub), false);
    ASSERT_NE(link, nullptr) << sub;
    EXPECT_EQ(link->value.asScene(), scene((std::string("room1_") + sub).c_str())) << sub;
  }
  // "hold" got no prefix kind, so room1 has no property named after it.
  EXPECT_EQ(room->properties.get(HoApplication::intern("hold"), false), nullptr);
  // A null key finds no scene.
  EXPECT_EQ(content->findScene(nullptr), nullptr);
  EXPECT_EQ(content->findScene("room1"), nullptr) << "a text that is not the interned pointer";
}

TEST_F(ContentTest, CustomSystemScenesAndForcedResidence) {
  // With custom system scenes switched on, the system kind comes from the systemScenes.cfg list
  // and not from the common/ path.
  writeFile("data/game.cfg", "scenes.custom_system_scenes=1\n");
  writeFile("data/systemScenes.cfg", "x/y/common/hud\n");
  make();
  // Set after make() but before any createScene, because each scene is checked against the list
  // when it is created.
  application->systemScenesConfiguration = application->resourceManager->getConfiguration("data/systemScenes.cfg", true);
  // Listed: system, and acquired on entry (noAcquireOnEntry 0).
  HoScene* listed = content->createScene("x/y/common/hud", nullptr, "hud", false);
  // Unlisted though under common/: no system kind, and noAcquireOnEntry is set to 1.
  HoScene* unlisted = content->createScene("x/y/common/menu", nullptr, "menu", false);
  // The last argument true forces the system kind whatever the list holds.
  HoScene* forced = content->createScene("data", nullptr, "game", true);
  EXPECT_TRUE(listed->kindFlags & kSceneSystem);
  EXPECT_EQ(listed->noAcquireOnEntry, 0);
  EXPECT_FALSE(unlisted->kindFlags & kSceneSystem);
  EXPECT_EQ(unlisted->noAcquireOnEntry, 1);
  EXPECT_TRUE(forced->kindFlags & kSceneSystem);
}

TEST_F(ContentTest, ScenesConfigOwnersAndSpecialScenes) {
  writeFile("data/game.cfg", "lazy_load=1\n");
  // Each line's last segment is the scene's name and the rest is its folder; a line with no '/'
  // registers nothing.
  writeFile("data/main/scenes.cfg",
            "a/b/data/scenes/room1/room1\n"
            "a/b/data/scenes/room1/room1/zz_table\n"
            "a/b/data/scenes/room1/room1/zz_table/mho_lid\n"
            "no_slash_line\n"
            "a/b/data/scenes/room1/room1/dia_cook\n"
            "a/b/data/scenes/room1/other\n"
            "a/b/data/scenes/room1/room1/zz_late\n"
            "x/y/common/particles/particles\n"
            "x/y/common/hud/hud\n");
  make();
  content->loadScenes();
  std::vector<std::string> names;
  // The registry's order is the global "game" scene first, then the lines in file order.
  for (int i = 0; i < content->scenes.count; i++) names.push_back(content->scenes.data[i]->fullName);
  EXPECT_EQ(names, (std::vector<std::string>{"game", "room1", "room1_zz_table", "room1_zz_table_mho_lid",
                                             "room1_dia_cook", "other", "other_zz_late", "particles", "hud"}));
  EXPECT_EQ(scene("room1_zz_table")->ownerScene, scene("room1"));
  EXPECT_EQ(scene("room1_zz_table_mho_lid")->ownerScene, scene("room1_zz_table"));
  // Prefixes of nested sub-scenes still add up: "mho_" gives zoom zone and hidden object on a
  // gameplay path.
  EXPECT_EQ(scene("room1_zz_table_mho_lid")->kindFlags, kSceneGameplay | kSceneZoomZone | kSceneHiddenObject);
  EXPECT_STREQ(scene("room1_zz_table_mho_lid")->folder, "a/b/data/scenes/room1/room1/zz_table");
  // The owner search walks up from the previous line's scene: past the sub-scene of the same folder.
  EXPECT_EQ(scene("room1_dia_cook")->ownerScene, scene("room1"));
  // Its folder a/b/data/scenes/room1 does not lie inside room1's folder, so it has no owner.
  EXPECT_EQ(scene("other")->ownerScene, nullptr);
  // A sub-scene line after another scene of the same folder attaches to that scene.
  EXPECT_EQ(scene("other_zz_late")->ownerScene, scene("other"));
  // The global scene is created with folder "data" and the system kind; the hud and particles
  // lines fill their slots, while images and pointers stay null because no line names them.
  EXPECT_EQ(content->systemScenes.gameScene, scene("game"));
  EXPECT_TRUE(content->systemScenes.gameScene->kindFlags & kSceneSystem);
  EXPECT_STREQ(content->systemScenes.gameScene->folder, "data");
  EXPECT_EQ(content->hudScene, scene("hud"));
  EXPECT_EQ(content->systemScenes.particlesScene, scene("particles"));
  EXPECT_EQ(content->systemScenes.imagesScene, nullptr);
  EXPECT_EQ(content->pointersScene, nullptr);
  // Lazy loading reaches ordinary scenes; resident ones and "particles" never load lazily.
  EXPECT_EQ(scene("room1")->lazy, 1);
  EXPECT_EQ(content->systemScenes.particlesScene->lazy, 0);
  EXPECT_TRUE(content->systemScenes.particlesScene->kindFlags & kSceneSystem);
  EXPECT_EQ(content->hudScene->lazy, 0);
  // The script state's global context is the game scene's own script context.
  EXPECT_EQ(content->getScriptState()->globalContext, content->systemScenes.gameScene->scriptContext);
}

// Without scenes.cfg only the global scene exists and the HUD slot stays empty.
TEST_F(ContentTest, MissingScenesConfigGivesTheGlobalSceneOnly) {
  make();
  content->loadScenes();
  ASSERT_EQ(content->scenes.count, 1);
  EXPECT_STREQ(content->scenes.data[0]->fullName, "game");
  EXPECT_EQ(content->hudScene, nullptr);
}

// ---- loading ----------------------------------------------------------------------------------------

class ContentLoad : public ContentTest {
 protected:
  // The calls of the load's phases (a scene's initialisation runs its own update).
  Trace phases() {
    // Update and track lines are dropped because initialising a scene runs its update, and those
    // lines would interleave with the phase calls being checked.
    Trace kept;
    for (const std::string& line : g_trace)
      if (line.rfind("update", 0) != 0 && line.rfind("tracks", 0) != 0) kept.push_back(line);
    return kept;
  }
  // Kept as a member so it lives for the whole of each test of this class.
  InstallTraceScenes traceScenes;
};

// Default shares read off the trace: scene load 35, script load 15, scene init 10, script pre-init
// 5, script init 10, lock resources 20, post init 5, which sum to 100.
TEST_F(ContentLoad, PercentagesOfThreeScenes) {
  // With the global script scene, three scenes; no percentage keys.
  writeFile("data/main/scenes.cfg", "a/b/data/scenes/room1/room1\na/b/data/scenes/room2/room2\n");
  make();
  g_traceOn = g_tracePercentages = true;
  content->load();
  g_traceOn = false;
  // Per scene: script share 15/3 before its link, scene share 35/3 after; init shares 10/3; then 5 and 10 for
  // the script phases, 20 for the one resident scene (before it acquires), 5/3 truncated = 1 per set-up.
  const Trace expected = {
      "link game 5.000",      "link room1 21.667",   "link room2 38.333", "init game 50.000",
      "init room1 53.333",    "init room2 56.667",   "acquire game 95.000", "afterLink game 95.000",
      "afterLink room1 95.000", "afterLink room2 95.000", "setUp game 95.000", "setUp room1 96.000",
      "setUp room2 97.000"};
  // Worked: 5 + 35/3 (11.667) + 5 = 21.667 for room1's link, and after room2 another 11.667 gives
  // 50.000 for the first init; 60 + 5 + 10 = 75, plus the resident share 20, gives 95.
  EXPECT_EQ(phases(), expected);
  // The truncated set-up shares reach only 98 (97 + 1), yet the load still ends at 100.
  EXPECT_FLOAT_EQ(application->loadingPercentage.load(), 100.0f);
  EXPECT_EQ(content->loaded.load(), 1);
  EXPECT_EQ(content->residentAcquired, 1);
}

TEST_F(ContentLoad, LazyScenesAddTheirSharesWithoutLoading) {
  // Shares 40, 20, 20, 0, 0, 0, 10 over three scenes: 13.333 and 6.667 per scene for load and
  // script, 6.667 per init, 10/3 truncated to 3 per set-up.
  writeFile("data/game.cfg",
            "lazy_load=1\nload_percentage_scene_load=40\nload_percentage_script_load=20\n"
            "load_percentage_scene_init=20\nload_percentage_script_pre_init=0\nload_percentage_script_init=0\n"
            "load_percentage_lock_resources=0\nload_percentage_scene_post_init=10\n");
  writeFile("data/main/scenes.cfg", "a/b/data/scenes/room1/room1\nx/y/common/hud/hud\n");
  make();
  g_traceOn = g_tracePercentages = true;
  content->load();
  g_traceOn = false;
  // game and hud are resident (never lazy); room1 is lazy: its shares come without a link or an init.
  const Trace expected = {"link game 6.667",  "link hud 46.667",   "init game 60.000",  "init hud 73.333",
                          "acquire game 80.000", "acquire hud 80.000", "afterLink game 80.000",
                          "afterLink hud 80.000", "setUp game 80.000", "setUp room1 83.000", "setUp hud 86.000"};
  EXPECT_EQ(phases(), expected);
  // The lazy scene received its shares but was never linked.
  EXPECT_EQ(content->findScene(HoApplication::intern("room1"))->linked, 0);
}

TEST_F(ContentLoad, TunablesAndLocalizationGlobals) {
  const struct {
    const char* line;
    float multiplier;
  } cases[] = {{"particle_multiplier=2\n", 1.0f}, {"particle_multiplier=-1\n", 0.0f}, {"", 1.0f},
               {"particle_multiplier=0.25\n", 0.25f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Destroyed first because make() replaces the application, which would otherwise die while the
    // old content still points at it.
    content.reset();
    writeFile("data/game.cfg", std::string(c.line) + "disable_mouse=0\ncamera_bounce=1\ncamera_bounce_y_decay=3\n");
    make()->load();
    EXPECT_FLOAT_EQ(content->particles.multiplier(), c.multiplier);
    // mouseDisabled lives in the static programWide block and outlives any single content.
    EXPECT_EQ(HoContent::programWide.mouseDisabled.load(), 0);
    EXPECT_TRUE(content->transition.cameraBounces());
    EXPECT_FLOAT_EQ(content->cameraBounce[1][1], 3.0f);
    EXPECT_FLOAT_EQ(content->cameraBounce[0][1], 1.0f);
  }
  content.reset();
  writeFile("data/game.cfg", "");
  make();
  // An entry keyed "title_01" whose text is "The Hall", added before load() so that load declares
  // its globals.
  application->localization.add(new HoCore::HoLocalizationEntry{HoApplication::intern("title_01"),
                                                                HoApplication::intern("The Hall")});
  content->load();
  HoScriptContext* global = content->systemScenes.gameScene->scriptContext;
  auto variable = [global](const char* name) { return global->variables.find(HoApplication::intern(name)); };
  ASSERT_NE(variable("##txt_title_01"), nullptr);
  // ##txt_ plus the key holds the key itself, while ## plus the key holds the localized text.
  EXPECT_STREQ(variable("##txt_title_01")->value->asText(), "title_01");
  EXPECT_STREQ(variable("##title_01")->value->asText(), "The Hall");
  ASSERT_NE(variable("##title"), nullptr) << "the numbered entry declares its array";
  EXPECT_FALSE(variable("##txt_title_01")->saved);
  EXPECT_FALSE(variable("##title_01")->saved);
  EXPECT_FALSE(variable("##title")->saved);
  // The numeric suffix 01 places the entry at index 1 of the ##title array, which holds the very
  // value of ##title_01.
  EXPECT_EQ(variable("##title")->value->getArray()->data[1], variable("##title_01")->value);
  // The test frees the entry it allocated and empties the list before TearDown destroys the
  // application.
  delete application->localization.data[0];
  application->localization.count = 0;
}

// A content of an application of a game: the option storage and the game's frame values.
class GameContent : public ContentTest {
 protected:
  // The game exists before any application so that makeWithGame can hand it to one.
  void SetUp() override {
    ContentTest::SetUp();
    game = new HoGame();
    setDataPath(folder.str().c_str());
    initDirectArchive();
  }
  // Destroyed in reverse order of dependence: content, then the application built with the game,
  // then the game.
  void TearDown() override {
    content.reset();
    application.reset();
    delete game;
    ContentTest::TearDown();
  }
  HoContent* makeWithGame(const char* name = "main") {
    application = std::make_unique<HoApplication>(game);
    content = std::make_unique<HoContent>(application.get(), "main", name);
    return content.get();
  }
  HoGame* game = nullptr;
};

// is_survey=3 in the configuration reads back as ##e_is_survey 1; the content named "se" gives
// ##e_is_ce 0.
TEST_F(GameContent, SystemAndOptionVariables) {
  writeFile("data/game.cfg", "game.is_survey=3\n");
  makeWithGame("se")->load();
  HoScriptContext* global = content->systemScenes.gameScene->scriptContext;
  auto value = [global](const char* name) { return global->getVariable(HoApplication::intern(name))->value; };
  auto text = [&value](const char* name) { return std::string(value(name)->asText() ? value(name)->asText() : "?"); };
  EXPECT_EQ(text("##content_name"), "se");
  EXPECT_EQ(text("##platform"), "WIN");
  EXPECT_EQ(text("##GAME_TYPE"), "DESKTOP");
  EXPECT_EQ(text("##UDID"), "SY_RNK_YHWM");
  EXPECT_EQ(text("##sessionId"), "PC_session_id");
  EXPECT_EQ(text("##version"), game->getGameVersion());
  EXPECT_EQ(value("##streaming")->number, 0);
  EXPECT_EQ(value("##widescreen")->number, game->info.wideScreen ? 1 : 0);
  EXPECT_EQ(value("##e_is_ce")->number, 0);
  EXPECT_EQ(value("##e_is_survey")->number, 1);
  // System and option globals are all marked as not saved.
  for (const char* name : {"##content_name", "##platform", "##UDID", "##e_is_survey", "##music_volume"})
    EXPECT_FALSE(global->getVariable(HoApplication::intern(name))->saved) << name;
  // Options: reading and writing the variable is reading and writing the option.
  const struct {
    const char* name;
    int option;
  } options[] = {{"##fullscreen_mode", HO_OPTION_FULLSCREEN},   {"##hardware_cursor", HO_OPTION_HARDWARE_CURSOR},
                 {"##music_volume", HO_OPTION_MUSIC},           {"##sound_volume", HO_OPTION_SFX},
                 {"##voice_volume", HO_OPTION_VOICE},           {"##fixed_aspect_ratio", HO_OPTION_FIXED_ASPECT_RATIO},
                 {"##hd_graphic", HO_OPTION_HD_GRAPHICS},       {"##music_fade_off", HO_OPTION_MUSIC_FADE_OFF}};
  // Each option variable's value is the option's own storage in the game, compared by address, so
  // no copy can drift.
  for (const auto& o : options) {
    SCOPED_TRACE(o.name);
    EXPECT_EQ(value(o.name), &game->options[o.option]);
  }
  // Writing through the variable changes the game's option directly.
  value("##music_volume")->setNumber(0.25f);
  EXPECT_FLOAT_EQ(game->optionNumber(HO_OPTION_MUSIC), 0.25f);
  // The window's full-screen flag follows the full-screen option as 1 or 0.
  EXPECT_EQ(application->windowFullScreen, game->optionInteger(HO_OPTION_FULLSCREEN) != 0 ? 1 : 0);
}

// ---- the frame ----------------------------------------------------------------------------------------

class ContentFrame : public GameContent {
 protected:
  InstallTraceScenes traceScenes;
  // Every test starts loaded, with startup=room1, the four common scenes, room1 with its zoom zone
  // zz_box, and room2; no main scene is set yet.
  void SetUp() override {
    GameContent::SetUp();
    writeFile("data/game.cfg", "startup=room1\n");
    writeFile("data/main/scenes.cfg",
              "x/y/common/hud/hud\nx/y/common/over_hud/over_hud\nx/y/common/system_messages/system_messages\n"
              "x/y/common/pointers/pointers\na/b/data/scenes/room1/room1\na/b/data/scenes/room1/room1/zz_box\n"
              "a/b/data/scenes/room2/room2\n");
    makeWithGame()->load();
    room1 = scene("room1");
    room2 = scene("room2");
  }
  // Opens a scene as a mini-scene of the lower (#layer below 2) or upper list.
  EMiniSceneInfo* openMini(HoScene* s, bool upper, float progress) {
    // Allocated with new and handed to the list; the lists free their entries through deleteAll.
    EMiniSceneInfo* info = new EMiniSceneInfo;
    info->scene = s;
    info->progress = progress;
    info->alpha = 1;
    (upper ? content->upperMiniScenes : content->lowerMiniScenes).add(info);
    return info;
  }
  // The operations of one tick whose names begin with the prefix.
  Trace tickTrace(const char* prefix) {
    g_trace.clear();
    g_traceOn = true;
    content->tick();
    g_traceOn = false;
    Trace kept;
    for (const std::string& line : g_trace)
      if (line.rfind(prefix, 0) == 0) kept.push_back(line);
    return kept;
  }
  void runTicks(int n) {
    for (int i = 0; i < n; i++) content->tick();
  }
  // Reads a global through the game scene's script context.
  EValue* global(const char* name) {
    return content->systemScenes.gameScene->scriptContext->getVariable(HoApplication::intern(name))->value;
  }

  HoScene* room1 = nullptr;
  HoScene* room2 = nullptr;
};

TEST_F(ContentFrame, StartSceneAndTheFirstTick) {
  // No goto yet: the first tick switches to the start-up scene without a closing.
  EXPECT_EQ(content->mainScene, nullptr);
  // With no main scene, a goto to null goes straight to kSwitching with no closing.
  content->gotoScene(nullptr, nullptr);
  EXPECT_EQ(content->transitionState, HoContent::kSwitching);
  // The goto leaves the content busy; clearing blocked lets the next tick run the switch.
  content->blocked = 0;
  const Trace trace = tickTrace("");
  // The switch also stores the new scene in the ##main_scene and ##root_scene globals.
  EXPECT_EQ(content->mainScene, room1);
  EXPECT_EQ(global("##main_scene")->asScene(), room1);
  EXPECT_EQ(global("##root_scene")->asScene(), room1);
  EXPECT_EQ(content->transitionState, HoContent::kOpening);
  EXPECT_EQ(content->transition.elapsed(), 1) << "the switch and the first opening tick share a tick";
  EXPECT_EQ(content->transition.duration(), 50);
  EXPECT_EQ(content->forcedTicks, 1) << "the switch asks for one tick (the application has no current content)";
  // The switch acquires and enters the new scene (the HUD first), then the scene passes update it.
  // Releasing or acquiring a scene takes its zoom zones along. The goto made the content wait: no input.
  const Trace expected = {"acquire room1", "acquire room1_zz_box", "enter hud", "enter room1", "update game",
                          "update room1", "update hud", "update over_hud", "update system_messages",
                          "update pointers"};
  EXPECT_EQ(trace, expected);
}

// Records a line when updated, so the trace shows where tickables run within the tick.
struct TraceTickable final : ETickable {
  void update() override { g_trace.push_back("tickable"); }
};

TEST_F(ContentFrame, PassesOfTheTickInOrder) {
  content->setMainScene(room1);
  HoScene* zone = scene("room1_zz_box");
  // A lower mini-scene half open, and room2 half open in the upper list, which makes room2 the
  // active scene.
  openMini(zone, false, 0.5f);
  openMini(room2, true, 0.5f);
  TraceTickable tickable;
  content->tickables.add(&tickable);
  // The wheel, a held and pressed key, a pressed button and both latched buttons are set so the
  // tick's rollover can be checked afterwards.
  application->wheel = 1;
  application->keysDown[5] = application->keysPressed[5] = 1;
  application->buttonsPressed[0] = 1;
  g_input.latchedLeft = g_input.latchedRight = 1;  // a press the window saw since the last tick
  const Trace trace = tickTrace("");
  // The HUD takes the pointer first (the active scene's layer is below 2), then the active scene.
  const Trace expected = {"input over_hud", "input hud", "input room2", "update game", "update room1",
                          "update room1_zz_box", "update hud",
                          "update room2", "update over_hud", "update system_messages", "update pointers",
                          "tickable"};
  EXPECT_EQ(trace, expected);
  // After the passes: the wheel's signal on the active scene, then the input rolls over.
  EXPECT_EQ(room2->scriptContext->getSignal(HoApplication::intern("mouse_wheel_up"))->raised, 1);
  EXPECT_EQ(room2->scriptContext->getSignal(HoApplication::intern("mouse_wheel_down"))->raised, 0);
  EXPECT_EQ(application->wheel, 0);
  EXPECT_EQ(application->keysPressed[5], 0);
  // Rollover copies this tick's keys into the previous state and clears the per-tick presses and
  // the wheel.
  EXPECT_EQ(application->keysPrevious[5], 1);
  EXPECT_EQ(application->buttonsPressed[0], 0);
  EXPECT_EQ(g_input.latchedLeft, 0) << "a released button must not stay held";
  EXPECT_EQ(g_input.latchedRight, 0);
  // Emptied by hand because the tickable is a local that dies at the end of the test.
  content->tickables.count = 0;
  EXPECT_EQ(content->activeScene, room2) << "the top of the upper list";
  EXPECT_EQ(global("##active_scene")->asScene(), room2);
  // Every pass of the next frame's update is preceded by the track pass over the same scenes.
  game->logicTicks = 2;
  g_trace.clear();
  g_traceOn = true;
  content->update();
  g_traceOn = false;
  Trace tracks;
  for (const std::string& line : g_trace)
    if (line.rfind("tracks", 0) == 0 || line == "update game") tracks.push_back(line);
  const Trace pass = {"tracks game", "tracks room1", "tracks room1_zz_box", "tracks hud", "tracks room2",
                      "tracks over_hud", "tracks system_messages", "tracks pointers", "update game"};
  Trace twice = pass;
  twice.insert(twice.end(), pass.begin(), pass.end());
  EXPECT_EQ(tracks, twice);
}

TEST_F(ContentFrame, PausedAndCoveredPasses) {
  content->setMainScene(room1);
  // Fully open at progress 1.0, and blocking by default.
  openMini(scene("room1_zz_box"), false, 1.0f);
  // With ##paused set, room1 and the HUD drop out of the update pass while the mini-scene and the
  // upper common scenes still update.
  global("##paused")->setNumber(1);
  EXPECT_EQ(tickTrace("update"),
            (Trace{"update game", "update room1_zz_box", "update over_hud", "update system_messages", "update pointers"}));
  // A fully open mini-scene that blocks covers the main scene; a non-blocking one does not.
  global("##paused")->setNumber(0);
  EXPECT_EQ(tickTrace("update"), (Trace{"update game", "update room1_zz_box", "update hud", "update over_hud",
                                        "update system_messages", "update pointers"}));
  scene("room1_zz_box")->nonBlocking.setNumber(1);
  // Once the zone is non-blocking, room1 comes back right after the game scene.
  EXPECT_EQ(tickTrace("update").at(1), "update room1");
  // "#no_hud" 1 on the main scene keeps the HUD out of the passes.
  room1->noHud.setNumber(1);
  for (const std::string& line : tickTrace("update")) EXPECT_NE(line, "update hud");
}

// The first update runs three ticks with the switch in the first; the accumulator of 5 is emptied.
TEST_F(ContentFrame, OneTickAfterASwitchWhileThePlayClockGainsTheFrame) {
  content->gotoScene(nullptr, nullptr);
  content->blocked = 0;
  // Set so the switch sees this content as the current one; cleared again before TearDown.
  application->currentContent = content.get();
  game->logicTicks = 3;
  game->lastFrameTime = 30;
  game->tickAccumulator = 5;
  content->update();  // the switch happens in the first of three ticks
  EXPECT_EQ(content->tickCounter, 3);
  EXPECT_EQ(content->forcedTicks, 1);
  EXPECT_EQ(game->tickAccumulator, 0);
  // The next frame took 250 ms (the switch's loading): one tick, and the clock gains all of it.
  game->logicTicks = 25;
  game->lastFrameTime = 250;
  content->update();
  EXPECT_EQ(content->tickCounter, 4);
  EXPECT_DOUBLE_EQ(content->playClock, 280.0);
  EXPECT_EQ(content->forcedTicks, 0);
  // With forcedTicks spent, all 25 ticks run: 4 + 25 = 29.
  content->update();
  EXPECT_EQ(content->tickCounter, 29);
  application->currentContent = nullptr;
}

TEST_F(ContentFrame, ActivityFlagsAndSignals) {
  content->setMainScene(room1);
  // A busy count above the transition count makes the script state wait and blocks the content for
  // a tick.
  content->getScriptState()->busyCount = 2;
  content->transitionCount = 1;
  content->tick();
  EXPECT_TRUE(content->getScriptState()->waiting);
  EXPECT_EQ(content->blocked, 1) << "busy beyond the transition";
  // Both clear by the next tick without the test resetting either counter.
  content->tick();
  EXPECT_FALSE(content->getScriptState()->waiting);
  EXPECT_EQ(content->blocked, 0);
  // A flight blocks the content the same way, for one tick.
  content->flightCount = 1;
  content->tick();
  EXPECT_EQ(content->blocked, 1) << "a flight blocks";
  content->tick();
  EXPECT_EQ(content->blocked, 0);
}

// ---- transitions ----------------------------------------------------------------------------------------

TEST_F(ContentFrame, ClosingSwitchingAndOpening) {
  content->gotoScene(nullptr, nullptr);
  content->blocked = 0;
  content->tick();
  // 60 ticks let the 50-tick opening that follows the first switch run out.
  runTicks(60);
  ASSERT_EQ(content->transitionState, HoContent::kIdle);
  EXPECT_FLOAT_EQ(content->transitionAlpha, 1.0f);
  // Scene times are seconds at 100 ticks each: 0.1 gives 10 ticks, and 0.044 gives 4.4, rounded to
  // 4.
  room1->closeTime.setNumber(0.1f);   // 10 ticks
  room2->openTime.setNumber(0.044f);  // 4.4 ticks round to 4
  g_trace.clear();
  g_traceOn = true;
  content->gotoScene(room2, nullptr);
  g_traceOn = false;
  // The goto tells the leaving scene at once, before any closing tick.
  EXPECT_EQ(g_trace, (Trace{"leaving room1"}));
  EXPECT_EQ(content->transitionState, HoContent::kClosing);
  EXPECT_EQ(content->transition.duration(), 10);
  EXPECT_EQ(content->targetScene, room2);
  // The goto made the content busy: the tick after the next one is blocked and skips the transition.
  content->blocked = 0;
  // During closing the alpha is 1 - elapsed / duration: 1 - 1/10 = 0.9.
  content->transition.updateSceneTransition();
  EXPECT_FLOAT_EQ(content->transitionAlpha, 0.9f);
  content->blocked = 1;
  // A blocked tick leaves elapsed unchanged at 1.
  content->transition.updateSceneTransition();
  EXPECT_EQ(content->transition.elapsed(), 1);
  content->blocked = 0;
  // Eight more ticks reach elapsed 9: 1 - 9/10 = 0.1.
  for (int i = 2; i < 10; i++) content->transition.updateSceneTransition();
  EXPECT_NEAR(content->transitionAlpha, 0.1f, 1e-6);
  g_trace.clear();
  g_traceOn = true;
  content->transition.updateSceneTransition();  // elapsed 10: the closing ends
  EXPECT_EQ(content->transitionState, HoContent::kSwitching);
  EXPECT_FLOAT_EQ(content->transitionAlpha, 0.0f);
  EXPECT_EQ(content->mainScene, room1) << "the switch comes in the next tick";
  // The switch leaves the HUD and room1, releases room1 with its zone, acquires room2 and enters
  // the HUD before room2.
  content->transition.updateSceneTransition();
  g_traceOn = false;
  EXPECT_EQ(g_trace, (Trace{"leave hud", "leave room1", "release room1", "release room1_zz_box", "acquire room2",
                            "enter hud", "enter room2"}));
  EXPECT_EQ(content->mainScene, room2);
  EXPECT_EQ(content->targetScene, nullptr);
  EXPECT_EQ(content->transitionState, HoContent::kOpening);
  EXPECT_EQ(content->transition.duration(), 4);
  // The switch's tick counts as the first opening tick: 1/4 = 0.25.
  EXPECT_FLOAT_EQ(content->transitionAlpha, 0.25f);
  content->transition.updateSceneTransition();
  content->transition.updateSceneTransition();
  EXPECT_FLOAT_EQ(content->transitionAlpha, 0.75f);
  g_trace.clear();
  g_traceOn = true;
  // The fourth opening tick tells room2 it has been entered and ends idle at full alpha.
  content->transition.updateSceneTransition();
  g_traceOn = false;
  EXPECT_EQ(g_trace, (Trace{"entered room2"}));
  EXPECT_EQ(content->transitionState, HoContent::kIdle);
  EXPECT_FLOAT_EQ(content->transitionAlpha, 1.0f);
}

TEST_F(ContentFrame, GotoWhileOpeningOrHalfFaded) {
  content->gotoScene(nullptr, nullptr);
  content->blocked = 0;
  content->tick();
  ASSERT_EQ(content->transitionState, HoContent::kOpening);
  // During the opening the closing lasts one tick.
  content->blocked = 0;
  content->gotoScene(room2, nullptr);
  // A goto during an opening sets elapsed to duration - 1, so a single tick finishes the closing.
  EXPECT_EQ(content->transition.elapsed(), content->transition.duration() - 1);
  content->transition.updateSceneTransition();
  EXPECT_EQ(content->transitionState, HoContent::kSwitching);
  content->transition.updateSceneTransition();
  ASSERT_EQ(content->mainScene, room2);
  // Half faded (alpha 0.4) with a close duration of 50: the closing resumes at elapsed 30.
  content->transitionState = HoContent::kIdle;
  content->transitionAlpha = 0.4f;
  room2->closeTime.setNumber(0.5f);
  content->gotoScene(room1, nullptr);
  EXPECT_EQ(content->transition.duration(), 50);
  // The closing resumes where its alpha matches: 1 - e/50 = 0.4 gives e = 30.
  EXPECT_EQ(content->transition.elapsed(), 30);
  content->transition.updateSceneTransition();
  // One tick further: 1 - 31/50 = 0.38.
  EXPECT_FLOAT_EQ(content->transitionAlpha, 1.0f - 31.0f / 50.0f);
  // A goto to the target already set changes nothing.
  content->gotoScene(room1, nullptr);
  // A second goto to the same target leaves elapsed at 31.
  EXPECT_EQ(content->transition.elapsed(), 31);
}

TEST_F(ContentFrame, DurationsFromSceneTimes) {
  content->gotoScene(nullptr, nullptr);
  content->blocked = 0;
  content->tick();
  runTicks(60);
  const struct {
    EValue value;
    int ticks;
  } cases[] = {{EValue(), 50}, {EValue::makeNumber(0.5f), 50}, {EValue::makeNumber(0.125f), 13},
               {EValue::makeNumber(0.0f), 1}, {EValue::makeText("slow"), 1}, {EValue::makeNumber(2.0f), 200}};
  for (const auto& c : cases) {
    // Each case restarts from idle at full alpha with no target, so each goto begins a fresh
    // closing.
    content->transitionState = HoContent::kIdle;
    content->targetScene = nullptr;
    content->transitionAlpha = 1.0f;
    room1->closeTime = c.value;
    content->setMainScene(room1);
    content->gotoScene(room2, nullptr);
    EXPECT_EQ(content->transition.duration(), c.ticks);
  }
}

TEST_F(ContentFrame, TransitionSceneDelaysTheSwitch) {
  content->gotoScene(nullptr, nullptr);
  content->blocked = 0;
  content->tick();
  runTicks(60);
  // 0.25 seconds on the transition scene is 25 ticks of delay.
  room2->scriptContext->getVariable(HoApplication::intern("#transition_scene_time"))->value->setNumber(0.25f);
  global("##transition_scene")->setPointer(EValueKind::Scene, room2);
  // The content's pointer to the global is set by hand to the value the test just filled.
  content->globals.transitionSceneValue = global("##transition_scene");
  content->transitionState = HoContent::kSwitching;
  content->targetScene = room2;
  int ticks = 0;
  // The cap of 100 ends the loop should the switch never come.
  while (content->mainScene != room2 && ticks < 100) {
    content->transition.updateSceneTransition();
    ticks++;
  }
  // While the delay runs the main scene stays put; afterwards programWide.switchDelay holds -1.
  EXPECT_EQ(ticks, 25 + 2) << "delayed by 25 ticks plus one, then the switch";
  EXPECT_EQ(HoContent::programWide.switchDelay, -1);
}

TEST_F(ContentFrame, ContentChangeCountsDownOnTheTransitionScene) {
  content->setMainScene(room1);
  // 0.0625 seconds is 6.25 ticks, truncated here to 6, unlike the rounding of close and open
  // times.
  room2->scriptContext->getVariable(HoApplication::intern("#transition_scene_time"))->value->setNumber(0.0625f);
  global("##transition_scene")->setPointer(EValueKind::Scene, room2);
  content->transitionState = HoContent::kContentChange;
  content->transitionAlpha = 1.0f;
  std::vector<float> alphas;
  // The cap of 10 ends the loop should the state never leave kContentChange.
  while (content->transitionState == HoContent::kContentChange && alphas.size() < 10) {
    content->transition.updateSceneTransition();
    alphas.push_back(content->transitionAlpha);
  }
  // 6.25 ticks truncated: alpha countdown / total from 6/6 down to 1/6.
  std::vector<float> expected;
  for (int countdown = 6; countdown >= 1; countdown--) expected.push_back(static_cast<float>(countdown) / 6.0f);
  EXPECT_EQ(alphas, expected);
  EXPECT_EQ(content->transitionState, HoContent::kIdle) << "ends in state 0: the swap waits for a goto";
}

TEST_F(ContentFrame, NoStartupSceneLeavesNoMainScene) {
  // The content and application from SetUp are dropped so the new configuration is read by fresh
  // ones.
  content.reset();
  application.reset();
  writeFile("data/game.cfg", "startup=nowhere\n");
  makeWithGame()->load();
  content->gotoScene(nullptr, nullptr);
  content->blocked = 0;
  // No scene named "nowhere" exists, so no main scene is set, yet the 50-tick opening still runs
  // and ends idle.
  content->tick();
  EXPECT_EQ(content->mainScene, nullptr);
  EXPECT_EQ(content->transition.duration(), 50);
  runTicks(60);
  EXPECT_EQ(content->transitionState, HoContent::kIdle);
  content->render();  // draws nothing of a scene
}

// Spin gate: the thread yields until the test sets it to 1.
std::atomic<int> g_threadGate{0};

TEST_F(ContentFrame, TheSwitchWaitsOnlyForAFinishedContentThread) {
  // A thread still running (as one building a content would, waiting for the application lock) is left alone.
  application->contentThread = new KThreadRunner();
  g_threadGate = 0;
  application->contentThread->start(
      [](void*, int) {
        while (g_threadGate.load() == 0) std::this_thread::yield();
      },
      nullptr);
  content->gotoScene(nullptr, nullptr);
  content->blocked = 0;
  // The thread is still running, so the switch goes ahead and leaves the thread record in place.
  content->tick();
  EXPECT_EQ(content->mainScene, room1);
  ASSERT_NE(application->contentThread, nullptr);
  g_threadGate = 1;
  application->contentThread->join();
  // Finished: the next switch deletes the record.
  content->gotoScene(room2, nullptr);
  // Forcing kSwitching skips the closing, so one update performs the switch.
  content->transitionState = HoContent::kSwitching;
  content->blocked = 0;
  content->transition.updateSceneTransition();
  EXPECT_EQ(content->mainScene, room2);
  // With its thread finished, the record is deleted and the pointer cleared.
  EXPECT_EQ(application->contentThread, nullptr);
}

TEST_F(ContentFrame, FadeBackAndTheLayersOfTheRender) {
  content->gotoScene(nullptr, nullptr);
  content->blocked = 0;
  content->tick();
  runTicks(60);
  ASSERT_EQ(content->mainScene, room1);
  // The lower mini-scene at progress 0 and room2 in the upper list at alpha 0.5.
  openMini(scene("room1_zz_box"), false, 0.0f);
  openMini(room2, true, 0.5f)->alpha = 0.5f;
  auto renderTrace = [this]() {
    g_trace.clear();
    g_traceOn = true;
    content->render();
    g_traceOn = false;
    return g_trace;
  };
  // A mini-scene with progress 0 is not drawn.
  EXPECT_EQ(renderTrace(), (Trace{"draw 1.00 room1", "draw 1.00 hud", "draw 0.50 room2", "draw 1.00 over_hud",
                                  "draw 1.00 system_messages"}));
  // Frees the mini-scene infos allocated in openMini.
  content->lowerMiniScenes.deleteAll();
  content->upperMiniScenes.deleteAll();
  // Fading back to the fade-to scene: it stays drawn under the main scene, whose alpha is kept at the switch,
  // and the opening ends in the switch's tick.
  room1->fadeToScene = room2;
  // 0.02 seconds is a 2-tick closing.
  room1->closeTime.setNumber(0.02f);
  content->gotoScene(room2, nullptr);
  content->blocked = 0;
  content->transition.updateSceneTransition();
  // One closing tick: 1 - 1/2 = 0.5, with the fade-to scene drawn at full alpha beneath room1.
  EXPECT_FLOAT_EQ(content->transitionAlpha, 0.5f);
  EXPECT_EQ(renderTrace(), (Trace{"draw 1.00 room2", "draw 0.50 room1", "draw 1.00 hud", "draw 1.00 over_hud",
                                  "draw 1.00 system_messages"}));
  content->transition.updateSceneTransition();
  EXPECT_EQ(content->transitionState, HoContent::kSwitching);
  // Unlike a normal closing, which ends at alpha 0, the fade back ends at the current 0.5.
  EXPECT_FLOAT_EQ(content->transitionAlpha, 0.5f) << "a fade back keeps the alpha";
  content->transition.updateSceneTransition();
  // The switch's tick also ends the opening: idle at full alpha at once.
  EXPECT_EQ(content->mainScene, room2);
  EXPECT_EQ(content->transitionState, HoContent::kIdle);
  EXPECT_FLOAT_EQ(content->transitionAlpha, 1.0f);
}

}  // namespace
