// The content's pointer dispatch through whole ticks of a loaded content: who gets the click by layer,
// miss-clicks and their penalty, held items and elements, drags, waiting and the input hooks. The pointer
// comes from an offscreen window, the buttons from the application's poll state.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneCamera.h"
#include "commands/HoScriptCommands.h"
#include "core/HoAngleTables.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "core/HoStringTable.h"
#include "game/HoContent.h"
#include "game/HoInventoryItem.h"
#include "platform/KInput.h"
#include "script/HoScriptCommandDescription.h"
#include "script/HoScriptContext.h"
#include "support/WindowTest.h"

namespace {

// An element of the given size centred on (x, y) at depth z.
std::string element(const char* name, int w, int h, int x, int y, int z) {
  // Builds the text of one scene element: the O line names it, W and H give its size, and each of
  // the R, S, X, Y and Z tracks gets a count of 1 and one key at 0. For example, the lamp (100 x
  // 100 centred on (200, 200)) covers x 150..250 and y 150..250, so the pointer at (210, 190) is
  // over it.
  return "O " + std::string(name) + "\nW " + std::to_string(w) + "\nH " + std::to_string(h) +
         "\nR 1\nK 0 1\nS 1\nK 0 1\nX 1\nK 0 " + std::to_string(x) + "\nY 1\nK 0 " + std::to_string(y) +
         "\nZ 1\nK 0 " + std::to_string(z) + "\n";
}

// Each test gets a 1024 x 768 window and a data folder, then loads one content made of a HUD, a
// room and a panel scene. It starts in the room with the scripts idle.
class PointerDispatch : public WindowDataFolderTest<1024, 768> {
 protected:
  // The sine tables, string names and main command table are set up before the files are written
  // and before content->load() reads the scripts that use them.
  void SetUp() override {
    WindowDataFolderTest::SetUp();
    buildSineTables();
    warpPointer(0, 0);
    strings.registerNames();
    registerMainCommandTable();
    // The screen size lives in globals that other tests share, so it is saved here and restored in
    // TearDown.
    savedWidth = screenWidth, savedHeight = screenHeight;
    screenWidth = 1024, screenHeight = 768;
    halfScreenWidth = 512, halfScreenHeight = 384;
    // The content starts in "room". scenes.cfg lists the HUD, room and panel scenes in that order.
    writeFile("data/game.cfg", "startup=room\nscenes.paths.gameplay=scenes/\nscenes.paths.inventory=inventory/\n");
    writeFile("data/main/scenes.cfg",
              "data/main/common/hud/hud\ndata/main/scenes/room/room\ndata/main/scenes/panel/panel\n");
    // The inventory has coin and key. Only key is named by a use target (the vase's on_use ^key),
    // so the coin is the wrong item there.
    writeFile("data/main/inventory/inventory.cfg", "coin\nkey\n");
    // The HUD button is 80 x 80 centred on (900, 700): x 860..940, y 660..740.
    writeFile("data/main/common/hud/hud.scene", element("hud_button", 80, 80, 900, 700, 1));
    writeFile("data/main/common/hud/hud.script",
              "action press_hud $hud_button {\n  init { enable }\n  on_click {\n    add ##hud_clicks 1\n  }\n}\n");
    writeFile("data/main/scenes/room/room.scene",
              element("lamp", 100, 100, 200, 200, 5) + element("slider", 40, 40, 600, 500, 4) +
                  element("track", 400, 40, 600, 500, 6) + element("vase", 60, 60, 400, 200, 5) +
                  element("cup", 40, 40, 100, 600, 5) + element("shelf", 100, 60, 300, 600, 5));
    // The room turns on miss-click counting with #has_overclick. Its lamp click carries pointer
    // index 3, and the slider drags along the track. The vase takes the inventory item key, and
    // the shelf takes the scene element cup. ho_punishment and callback_send_pointer_index record
    // the penalty and the sent index as globals.
    writeFile("data/main/scenes/room/room.script",
              "init {\n  set #has_overclick 1\n}\n"
              "action light $lamp {\n  init { enable }\n  on_click 3 {\n    add ##lamp_clicks 1\n  }\n}\n"
              "action slide $slider {\n  init { enable }\n  on_start_move {\n    add ##starts 1\n  }\n"
              "  on_move $track 0 -1 {\n    add ##moves 1\n  }\n  on_end_move {\n    add ##drops 1\n  }\n}\n"
              "action open_vase $vase {\n  init { enable }\n  on_use ^key -1 {\n    add ##vase_opened 1\n  }\n}\n"
              "action place_cup $shelf {\n  init { enable }\n  on_use $cup -1 {\n    add ##cup_placed 1\n  }\n}\n"
              "fun ho_punishment {\n  add ##punished 1\n}\n"
              "fun callback_send_pointer_index %index {\n  set ##sent_index %index\n}\n");
    // The cover is 200 x 200 centred on (900, 700), so it covers x 800..1000 and y 600..800 and
    // lies over the whole HUD button.
    writeFile("data/main/scenes/panel/panel.scene", element("cover", 200, 200, 900, 700, 1));
    writeFile("data/main/scenes/panel/panel.script",
              "action press_cover $cover {\n  init { enable }\n  on_click {\n    add ##panel_clicks 1\n  }\n}\n");
    // These global fallbacks count the events that no scene element handles: dummy clicks while
    // waiting, invalid uses with their localization key, Escape, right clicks, and generic clicks
    // with what was clicked.
    writeFile("data/game.script",
              "fun on_dummy_click {\n  add ##dummy_clicks 1\n}\n"
              "fun on_invalid_use %key {\n  add ##invalid 1\n  set ##invalid_key %key\n}\n"
              "fun on_escape {\n  add ##escapes 1\n}\n"
              "fun on_generic_right_click {\n  add ##right_clicks 1\n}\n"
              "fun on_generic_click %what {\n  add ##generic_clicks 1\n  set ##generic %what\n}\n");
    application = std::make_unique<HoApplication>(nullptr);
    content = std::make_unique<HoContent>(application.get(), "main", "main");
    content->load();
    room = scene("room");
    panel = scene("panel");
    ASSERT_NE(room, nullptr);
    ASSERT_NE(panel, nullptr);
    // With no target, the content goes to the startup scene from game.cfg. The loop ticks, at most
    // 1000 times, until the transition is idle and no script waits, so each test begins with
    // nothing in flight.
    content->gotoScene(nullptr, nullptr);
    for (int i = 0; i < 1000 && (content->transitionState != HoContent::kIdle || content->scriptState.waiting); i++)
      content->tick();
    ASSERT_EQ(content->mainScene, room);
    ASSERT_FALSE(content->scriptState.waiting);
    // The cameras take their transforms when their scenes draw; no frame is drawn here.
    for (int i = 0; i < content->scenes.count; i++)
      if (HoSceneCamera* camera = content->scenes.data[i]->camera) camera->updateTransform();
  }
  // The content is released before the application it was constructed with. The half sizes are
  // derived again from the saved full sizes.
  void TearDown() override {
    content.reset();
    application.reset();
    screenWidth = savedWidth, screenHeight = savedHeight;
    halfScreenWidth = savedWidth / 2, halfScreenHeight = savedHeight / 2;
    WindowDataFolderTest::TearDown();
  }

  HoScene* scene(const char* name) { return content->findScene(HoApplication::intern(name)); }
  ESceneElement* find(HoScene* s, const char* name) { return s->findElement(HoApplication::intern(name)); }
  EValue* global(const char* name) {
    return content->systemScenes.gameScene->scriptContext->getVariable(HoApplication::intern(name))->value;
  }
  // An unset or non-number global reads as 0, so counters that no script has touched yet compare
  // equal to 0.
  float count(const char* name) {
    const EValue* value = global(name);
    return value->kind == EValueKind::Number ? value->number : 0.0f;
  }
  // One tick with the pointer at (x, y); `press` latches a primary press first; the button is held
  // through the tick when `held`.
  void tickAt(int x, int y, bool press = false, bool held = false) {
    // The pointer is warped first so that the tick reads the new position. buttonsDown is cleared
    // whenever neither flag is given, so a tickAt after a clickAt is the release. The pressed
    // latch is only ever set here; the tick clears it.
    warpPointer(x, y);
    application->buttonsDown[0] = held || press ? 1 : 0;
    if (press) application->buttonsPressed[0] = 1;
    content->tick();
  }
  // A click is a press with the button down for this one tick. The next tickAt without `held`
  // releases it.
  void clickAt(int x, int y) { tickAt(x, y, true); }
  // Opens the panel as the top mini-scene, fully open.
  void openPanel() {
    // Progress and alpha of 1 skip the opening animation. The tick after adding it makes the panel
    // the active scene.
    auto* info = new EMiniSceneInfo;
    info->scene = panel;
    info->progress = info->alpha = 1;
    content->upperMiniScenes.add(info);
    content->tick();
  }

  // Records, at the start of each pointer step, which of the global signals the tick raised.
  struct SignalProbe : HoInputHook {
    HoScriptContext* global = nullptr;
    int waiting = 0, idle = 0, always = 0;
    // Answering true lets the rest of the pointer step run, so the probe only observes.
    bool processPointer(HoContent*) override {
      auto raised = [this](const char* name) { return global->getSignal(HoApplication::intern(name))->raised; };
      waiting = raised("waiting"), idle = raised("idle"), always = raised("always");
      return true;
    }
  };

  // These keep the globals' values from before SetUp changed them.
  float savedWidth = 0, savedHeight = 0;
  std::unique_ptr<HoApplication> application;
  std::unique_ptr<HoContent> content;
  HoScene* room = nullptr;
  HoScene* panel = nullptr;
};

TEST_F(PointerDispatch, ThePointerAndAClickOnAnElementReachItsEvent) {
  // A first tick over the lamp, with no press, makes the lamp the top element and a hover enter.
  // The click on the next tick then has a top element from the tick before.
  tickAt(210, 190);
  EXPECT_FLOAT_EQ(content->pointer.x, 210);
  EXPECT_FLOAT_EQ(content->pointer.y, 190);
  EXPECT_FLOAT_EQ(global("##pointer_x")->number, 210);
  EXPECT_EQ(content->pointer.topElement, find(room, "lamp"));
  EXPECT_EQ(content->pointer.hoverEnterElement, find(room, "lamp"));
  clickAt(210, 190);
  EXPECT_EQ(count("##lamp_clicks"), 1);
  // Hover enter is reported only on the tick the top element changes. Hover leave names the old
  // element when the pointer moves off it.
  EXPECT_EQ(content->pointer.hoverEnterElement, nullptr) << "the same top element as last tick";
  EXPECT_EQ(application->buttonsPressed[0], 0) << "the press latch is consumed";
  tickAt(210, 190);
  EXPECT_EQ(count("##lamp_clicks"), 1) << "one press, one click";
  tickAt(800, 100);
  EXPECT_EQ(content->pointer.hoverLeaveElement, find(room, "lamp"));
}

// The panel's cover (800..1000 x 600..800) lies over the HUD button (860..940 x 660..740).
TEST_F(PointerDispatch, AGenericClickNamesLastTicksTopElementWithItsPointerIndex) {
  // The hover tick comes first, because the generic click names the top element of the tick before
  // the press.
  tickAt(210, 190);
  clickAt(210, 190);
  EXPECT_EQ(count("##generic_clicks"), 1);
  EXPECT_EQ(global("##generic")->kind, EValueKind::Element);
  EXPECT_EQ(global("##generic")->pointer, find(room, "lamp"));
  EXPECT_EQ(count("##sent_index"), 3) << "the lamp's \"on_click 3\", sent to its scene first";
  tickAt(700, 100);
  EXPECT_EQ(count("##generic_clicks"), 1) << "no click";
  // At (700, 100) no element lies under the pointer, so the generic click gets -1 instead of an
  // element.
  clickAt(700, 100);
  EXPECT_EQ(count("##generic_clicks"), 2);
  EXPECT_EQ(count("##generic"), -1) << "nothing was under the pointer";
}

TEST_F(PointerDispatch, TheLayerAndNoHudInputDecideWhoGetsTheClick) {
  // Each case sets the panel's layer and #no_hud_input and clicks where the cover and, except in
  // the last case, the HUD button overlap. It then checks which of the two counted the click.
  struct Case {
    const char* what;
    float layer;
    bool noHudInput;
    int x, y;
    float hudClicks, panelClicks;
  } cases[] = {
      {"layer 2: the scene first", 2, false, 900, 700, 0, 1},
      {"layer 1: the HUD first", 1, false, 900, 700, 1, 0},
      {"layer 0: the HUD first", 0, false, 900, 700, 1, 0},
      {"layer 0 with #no_hud_input: the scene", 0, true, 900, 700, 0, 1},
      {"layer 0, nothing of the HUD there: the scene", 0, false, 820, 620, 0, 1},
  };
  openPanel();
  ASSERT_EQ(content->getActiveScene(), panel);
  for (const Case& c : cases) {
    // The counters are reset for each case so that every case checks only its own click.
    global("##hud_clicks")->setNumber(0);
    global("##panel_clicks")->setNumber(0);
    panel->layer.setNumber(c.layer);
    panel->scriptContext->getVariable(HoApplication::intern("#no_hud_input"))->value->setNumber(c.noHudInput ? 1 : 0);
    clickAt(c.x, c.y);
    EXPECT_EQ(count("##hud_clicks"), c.hudClicks) << c.what;
    EXPECT_EQ(count("##panel_clicks"), c.panelClicks) << c.what;
    // This release tick keeps the next case's click a fresh press.
    tickAt(c.x, c.y);
  }
}

// For example, with limit 2 and gaps {5, 5}, misses fall at ticks 0, 5 and 10. The first opens the
// window, and the next two bring the count to 2, which reaches the limit, so the penalty starts.
// With gaps {25, 25} every miss falls after the window has closed.
TEST_F(PointerDispatch, RapidMissClicksStartThePenaltyAndTheContentWaits) {
  // Misses at ticks 0, g1, g1 + g2 ...: the first opens the 20-tick window, each later one inside it counts.
  struct Case {
    const char* what;
    float limit;
    std::vector<int> gaps;
    bool penalty;
  } cases[] = {
      {"three misses 5 ticks apart, limit 2", 2, {5, 5}, true},
      {"three misses 25 ticks apart, limit 2", 2, {25, 25}, false},
      {"three misses 5 ticks apart, limit 3", 3, {5, 5}, false},
      {"a miss after the count decayed", 2, {5, 45}, false},
      {"four misses 5 ticks apart, limit 3", 3, {5, 5, 5}, true},
  };
  for (const Case& c : cases) {
    // Each case starts from no misses and no penalty. The 25 idle ticks that follow outlast the
    // 20-tick window.
    content->pointerInput.resetMissClicks(true);
    for (int i = 0; i < 25; i++) tickAt(700, 100);  // the miss-click window closes
    global("##overclick_limit")->setNumber(c.limit);
    global("##punished")->setNumber(0);
    clickAt(700, 100);
    for (int gap : c.gaps) {
      // gap - 1 plain ticks plus the click's own tick put the clicks exactly `gap` ticks apart.
      for (int i = 1; i < gap; i++) tickAt(700, 100);
      clickAt(700, 100);
    }
    EXPECT_EQ(count("##punished"), c.penalty ? 1 : 0) << c.what;
    // A penalty always runs 2000 ticks here, and ho_punishment runs once per penalty.
    EXPECT_EQ(content->pointerInput.penaltyTicks(), c.penalty ? 2000 : 0) << c.what;
  }
  // During the penalty the content waits: clicks only reach "on_dummy_click".
  SignalProbe probe;
  probe.global = content->systemScenes.gameScene->scriptContext;
  content->pointerInput.addInputHook(&probe);
  tickAt(700, 100);
  // The dummy counter is cleared after the probe's tick, so only the following click can raise it.
  global("##dummy_clicks")->setNumber(0);
  EXPECT_TRUE(content->scriptState.waiting);
  EXPECT_EQ(probe.waiting, 1);
  EXPECT_EQ(probe.idle, 0);
  clickAt(210, 190);
  EXPECT_EQ(count("##lamp_clicks"), 0);
  EXPECT_EQ(count("##dummy_clicks"), 1);
  // The last two ticks of the penalty no longer keep the content busy.
  content->pointerInput.setPenaltyTicks(2);
  tickAt(700, 100);
  tickAt(700, 100);
  EXPECT_EQ(content->pointerInput.penaltyTicks(), 0);
  clickAt(210, 190);
  EXPECT_EQ(count("##lamp_clicks"), 1);
  // The probe lives on this stack frame, so it is removed before the test returns.
  content->pointerInput.removeInputHook(&probe);
}

TEST_F(PointerDispatch, AHitResetsTheMissCountAndOnlyHiddenObjectOrOverclickScenesCount) {
  // The first miss only opens the window, so two misses give a count of 1.
  global("##overclick_limit")->setNumber(2);
  clickAt(700, 100);
  tickAt(700, 100);
  clickAt(700, 100);
  EXPECT_EQ(content->pointerInput.missClicks(), 1);
  clickAt(210, 190);
  EXPECT_EQ(content->pointerInput.missClicks(), 0) << "a click on a reactive element";
  // Without "#has_overclick" a gameplay scene counts nothing; a hidden-object scene always does.
  room->scriptContext->getVariable(HoApplication::intern("#has_overclick"))->value->setNumber(0);
  for (int i = 0; i < 3; i++) clickAt(700, 100);
  EXPECT_EQ(content->pointerInput.missClicks(), 0);
  for (int i = 0; i < 25; i++) tickAt(700, 100);  // the window closes
  // With the flag still cleared, only the hidden-object kind makes these three misses count. With
  // limit 2 they start the penalty.
  room->kindFlags |= kSceneHiddenObject;
  for (int i = 0; i < 3; i++) clickAt(700, 100);
  EXPECT_EQ(content->pointerInput.penaltyTicks(), 2000);
  float alpha = 0;
  EXPECT_EQ(content->pointerPicture.choosePointerIndex(&alpha), 14) << "the penalty's pointer";
  // The scene kind is restored for the fixture's TearDown.
  room->kindFlags &= ~kSceneHiddenObject;
}

TEST_F(PointerDispatch, ARightClickReturnsAHeldItemAtOnceAndAMissMakesItFlyBack) {
  HoInventoryItem* coin = content->findInventoryItem(HoApplication::intern("coin"));
  ASSERT_NE(coin, nullptr);
  // The coin is put in the inventory bar first so that it has a slot to fly back to.
  content->inventory.addToInventoryBar(coin);
  content->setHeldItem(coin);
  warpPointer(700, 100);
  // Button 1 is the secondary button. Its press returns the held item with no flight and no
  // invalid-use call.
  application->buttonsPressed[1] = 1;
  content->tick();
  EXPECT_EQ(content->heldItem(), nullptr);
  EXPECT_EQ(content->pickings.running().count, 0) << "no flight";
  EXPECT_EQ(count("##invalid"), 0);
  // A left click on nothing: the item flies back to its slot and the script hears of the miss.
  content->setHeldItem(coin);
  // A left click on empty space at (700, 100) starts a back-to-slot flight. It also calls
  // on_invalid_use with the key "coin_miss", built from the item's name.
  clickAt(700, 100);
  EXPECT_EQ(content->heldItem(), nullptr);
  ASSERT_EQ(content->pickings.running().count, 1);
  EXPECT_EQ(content->pickings.running().data[0]->kind, HoPickingAnimation::kBackToSlot);
  EXPECT_EQ(count("##invalid"), 1);
  ASSERT_EQ(global("##invalid_key")->kind, EValueKind::Text);
  EXPECT_STREQ(global("##invalid_key")->text, "coin_miss");
}

TEST_F(PointerDispatch, AMissOnAnotherItemsTargetNamesItWhenTheLocalizationHasTheKey) {
  // The vase takes the key: clicking it with the coin is a miss on a use target.
  HoInventoryItem* coin = content->findInventoryItem(HoApplication::intern("coin"));
  ASSERT_NE(coin, nullptr);
  content->inventory.addToInventoryBar(coin);
  struct Case {
    bool localized;
    const char* key;
  } cases[] = {{false, "coin_miss"}, {true, "coin_miss_vase"}};
  for (const Case& c : cases) {
    if (c.localized) {
      // The entry is added to the application's localization and stays for the second case only,
      // because the cases run in order.
      HoCore::HoLocalizationEntry* entry = application->localizationPool.allocate();
      entry->key = HoApplication::intern("coin_miss_vase");
      entry->value = HoApplication::intern("Not with a coin.");
      application->localization.add(entry);
    }
    // This tick over the vase, without the coin, comes before the coin is taken, so the click's
    // target comes from a tick that already had the vase on top.
    tickAt(400, 200);
    content->setHeldItem(coin);
    clickAt(400, 200);
    EXPECT_EQ(content->pointer.itemClicked, find(room, "vase"));
    EXPECT_EQ(content->heldItem(), nullptr);
    // asText is used, not the raw text field, because the global is checked through its text form
    // in both cases.
    EXPECT_STREQ(global("##invalid_key")->asText(), c.key);
    // The vase only takes the key, so the coin never opens it.
    EXPECT_EQ(count("##vase_opened"), 0);
  }
}

TEST_F(PointerDispatch, AHeldElementDroppedOnItsTargetRunsTheUseAndGoesBackWithoutAMiss) {
  ESceneElement* cup = find(room, "cup");
  // Setting takenElement by hand makes the cup the held element without any pick-up click.
  content->takenElement = cup;
  // Over the shelf (x 250..350, y 570..630), the held cup's use target becomes the shelf. The cup
  // stays held until a click.
  tickAt(300, 600);
  EXPECT_EQ(content->pointer.useTarget, find(room, "shelf"));
  EXPECT_EQ(content->takenElement, cup);
  clickAt(300, 600);
  EXPECT_EQ(count("##cup_placed"), 1);
  EXPECT_EQ(content->takenElement, nullptr);
  // The shelf's on_use handled the drop, so on_invalid_use is not called even though the cup is
  // put back.
  EXPECT_EQ(count("##invalid"), 0) << "handled: no invalid use";
}

TEST_F(PointerDispatch, AHeldElementStaysOnThePointerUntilAClickOrARightClickOrEscapePutsItBack) {
  ESceneElement* vase = find(room, "vase");
  struct Case {
    const char* what;
    // `how` picks the input that ends the hold on the tick under test.
    int how;  // 0 left click on nothing, 1 right click, 2 Escape
    float rightClicks, escapes;
  } cases[] = {{"a click on nothing", 0, 0, 0}, {"a right click", 1, 1, 0}, {"Escape", 2, 0, 1}};
  for (const Case& c : cases) {
    global("##right_clicks")->setNumber(0);
    global("##escapes")->setNumber(0);
    content->takenElement = vase;
    // Two ticks over empty space, at different positions, check that moving alone never puts the
    // element back.
    tickAt(700, 100);
    tickAt(750, 150);
    EXPECT_EQ(content->takenElement, vase) << c.what << ": carried over nothing";
    warpPointer(700, 100);
    // The left-button case sets pressed and down directly, so this tick is the same as a clickAt.
    if (c.how == 0) application->buttonsPressed[0] = application->buttonsDown[0] = 1;
    if (c.how == 1) application->buttonsPressed[1] = 1;
    if (c.how == 2) application->keysPressed[HoApplication::KEY_ESCAPE] = 1;
    content->tick();
    // The button is released here, because the tick above did not go through tickAt.
    application->buttonsDown[0] = 0;
    EXPECT_EQ(content->takenElement, nullptr) << c.what;
    EXPECT_EQ(count("##right_clicks"), c.rightClicks) << c.what;
    EXPECT_EQ(count("##escapes"), c.escapes) << c.what;
    // Ten ticks with the button up pass before the next case takes the vase again.
    for (int i = 0; i < 10; i++) tickAt(700, 100);
  }
}

TEST_F(PointerDispatch, ADragStartsOnTheNextTickAndAlwaysEndsThroughTheDrop) {
  ESceneElement* slider = find(room, "slider");
  // A press and a release within one tick: recorded, then dropped without a start.
  clickAt(600, 500);
  EXPECT_EQ(content->pointer.dragElement, slider);
  EXPECT_EQ(count("##starts"), 0);
  tickAt(600, 500);
  EXPECT_EQ(content->pointer.dragElement, nullptr);
  EXPECT_EQ(count("##starts"), 0);
  EXPECT_EQ(count("##drops"), 1);
  // A held drag: started on the next tick, moved every tick, dropped when the button is up.
  tickAt(600, 500, true, true);
  EXPECT_EQ(count("##starts"), 0) << "the press only records the drag";
  tickAt(620, 500, false, true);
  EXPECT_EQ(count("##starts"), 1);
  EXPECT_EQ(count("##moves"), 1);
  tickAt(640, 500, false, true);
  EXPECT_EQ(count("##starts"), 1);
  EXPECT_EQ(count("##moves"), 2);
  EXPECT_EQ(count("##drops"), 1);
  // Releasing the button ends the drag through on_end_move, the second drop in this test.
  tickAt(640, 500);
  EXPECT_EQ(count("##drops"), 2);
  EXPECT_EQ(content->pointer.dragElement, nullptr);
}

TEST_F(PointerDispatch, ADragRegionClampsTheForcedPositionByDragMode) {
  ESceneElement* slider = find(room, "slider");
  ESceneElement* track = find(room, "track");
  // The track bounds the slider's forced position.
  slider->forcedBounder = track;  // 400 x 40 centred on (600, 500): x 400..800, y 480..520
  struct Case {
    int mode;
    int toX, toY;
    float x, y;
  } cases[] = {
      {0, 900, 600, 800, 520},  // both axes clamped (grabbed at the element's centre)
      {0, 500, 490, 500, 490},
      {1, 300, 600, 400, 500},  // horizontal: y stays the element's own
      {3, 900, 450, 600, 480},  // vertical: x stays the element's own
      {2, 900, 600, 900, 600},  // free
  };
  for (const Case& c : cases) {
    slider->movingType = static_cast<uint8_t>(c.mode);
    // The flag is cleared before each drag, so seeing it set afterwards shows that this drag set
    // it.
    slider->forces.position = 0;
    tickAt(600, 500, true, true);
    ASSERT_EQ(content->pointer.dragElement, slider) << "mode " << c.mode;
    tickAt(c.toX, c.toY, false, true);
    EXPECT_EQ(slider->forces.position, 1) << "mode " << c.mode;
    EXPECT_FLOAT_EQ(slider->forced.x, c.x) << "mode " << c.mode;
    EXPECT_FLOAT_EQ(slider->forced.y, c.y) << "mode " << c.mode;
    // Release, clear the forced flag and move away, so the next case's press starts a new drag
    // from (600, 500).
    tickAt(c.toX, c.toY);
    slider->forces.position = 0;
    tickAt(700, 100);
  }
  // The last case was the free mode at x 900, so forced_x holds that value after the loop.
  ENamedValue* forcedX = slider->properties.get(HoApplication::intern("forced_x"), false);
  ASSERT_NE(forcedX, nullptr) << "the free mode publishes its position";
  EXPECT_FLOAT_EQ(forcedX->value.number, 900);
}

TEST_F(PointerDispatch, WaitingTurnsClicksIntoDummyClicksAndRaisesItsSignals) {
  SignalProbe probe;
  probe.global = content->systemScenes.gameScene->scriptContext;
  content->pointerInput.addInputHook(&probe);
  // With no script running, the tick raises idle and always but not waiting.
  tickAt(700, 100);
  EXPECT_EQ(probe.idle, 1);
  EXPECT_EQ(probe.waiting, 0);
  EXPECT_EQ(probe.always, 1);
  // One busy script makes the next tick wait. During that tick a click goes only to
  // on_dummy_click, and the lamp's on_click is not run.
  content->scriptState.busyCount = 1;  // something runs: the next tick waits
  clickAt(210, 190);
  EXPECT_EQ(probe.waiting, 1);
  EXPECT_EQ(probe.idle, 0);
  EXPECT_EQ(probe.always, 1);
  EXPECT_EQ(count("##lamp_clicks"), 0);
  EXPECT_EQ(count("##dummy_clicks"), 1) << "the global script's, the room has none";
  // No press here means no dummy click, even while waiting.
  tickAt(210, 190);
  EXPECT_EQ(count("##dummy_clicks"), 1) << "no click, no dummy click";
  // This click reaches the lamp, which shows the busy count no longer holds the content by this
  // tick.
  clickAt(210, 190);
  EXPECT_EQ(count("##lamp_clicks"), 1) << "nothing runs any more";
  content->pointerInput.removeInputHook(&probe);
}

TEST_F(PointerDispatch, AnInputHookAnsweringFalseEndsThePointerStep) {
  struct Hook : HoInputHook {
    bool answer = false;
    int asked = 0;
    // The hook counts each time it is asked and answers with `answer`.
    bool processPointer(HoContent*) override {
      asked++;
      return answer;
    }
  } hook;
  content->pointerInput.addInputHook(&hook);
  // Answering false ends the pointer step before the click reaches the lamp. The hook is still
  // asked once per tick.
  clickAt(210, 190);
  EXPECT_EQ(hook.asked, 1);
  EXPECT_EQ(count("##lamp_clicks"), 0);
  hook.answer = true;
  clickAt(210, 190);
  EXPECT_EQ(count("##lamp_clicks"), 1);
  content->pointerInput.removeInputHook(&hook);
}

TEST_F(PointerDispatch, TheRollOverClearsTheWindowsLatchedPresses) {
  // The window's latched button presses are set by hand, and one tick clears both.
  g_input.latchedLeft = g_input.latchedRight = 1;
  content->tick();
  EXPECT_EQ(g_input.latchedLeft, 0);
  EXPECT_EQ(g_input.latchedRight, 0);
}

TEST_F(PointerDispatch, DroppingTheTakenElementOfAScene) {
  ESceneElement* vase = find(room, "vase");
  // With nothing held, it returns false.
  EXPECT_FALSE(content->dropTakenElementOfScene(room)) << "nothing held";
  content->takenElement = vase;
  // It returns true when something is held, but it only puts the element back when it belongs to
  // the given scene. The vase is from the room, so dropping for the panel keeps it held.
  EXPECT_TRUE(content->dropTakenElementOfScene(panel));
  EXPECT_EQ(content->takenElement, vase) << "held from another scene: kept";
  EXPECT_TRUE(content->dropTakenElementOfScene(room));
  EXPECT_EQ(content->takenElement, nullptr);
}

}  // namespace
