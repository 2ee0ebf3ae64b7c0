// The HUD of a loaded content: the message line's fades, the pointer tooltip's text and timers, typing and
// fading, the pointer index for what is under the pointer, pointer lights and the held item's offset.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "commands/HoScriptCommands.h"
#include "core/HoApplication.h"
#include "game/HoContent.h"
#include "game/HoInventoryItem.h"
#include "host/window/HostCursor.h"
#include "script/HoScriptCommandDescription.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptFunction.h"
#include "support/CursorFiles.h"
#include "support/DataFolderTest.h"

namespace {

// Fixture for the HUD tests. Each test calls load, which writes a small game folder, fills the
// localization table and builds the content with the room as its main scene. The helpers read
// element alphas, step the message and tooltip clocks one tick at a time, and clear the pointer
// state between cases.
class Hud : public DataFolderTest {
 protected:
  // Strings and the command table are registered before any file is read, so the scripts written
  // below parse when the content loads. gameConfig is appended to game.cfg, so a test can add HUD
  // or pointer keys, such as a fade time, and still keep the inventory path.
  void load(const std::string& gameConfig = "") {
    strings.registerNames();
    registerMainCommandTable();
    writeFile("data/game.cfg", "scenes.paths.inventory=inventory/\n" + gameConfig);
    // Three scenes are listed: the HUD, the pointers and the room that the tests point at.
    writeFile("data/main/scenes.cfg",
              "data/main/common/hud/hud\ndata/main/common/pointers/pointers\ndata/main/scenes/room/room\n");
    writeFile("data/main/inventory/inventory.cfg", "coin\n");
    // msg_back and face_icon get pictures and msg_text gets none. The first test depends on back
    // and face holding different renderables, so that swapping one into the face can be seen
    // undone.
    writeFile("data/main/common/hud/hud.scene", "O msg_back\nI back.png\nO face_icon\nI face.png\nO msg_text\n");
    // Only light 01 exists, so the pointer-light test finds a light for index 1 and none for index
    // 2.
    writeFile("data/main/common/pointers/pointers.scene", "O pointers\nO pointer_light_01\n");
    // The room's four elements serve as pointer targets. Lamp and chest carry translated tooltip
    // keys, door carries a key with no translation, and portal carries a localization name.
    writeFile("data/main/scenes/room/room.scene", "O lamp\nO door\nO chest\nO portal\n");
    // ##hovers counts calls of the hover hook, which the tooltip test reads to see the hook run
    // once per new text. say runs msg with a time of 2, which the message-command test expects as
    // a duration of 200 ticks.
    writeFile("data/game.script",
              "init {\n  set ##hovers 0\n}\nfun on_hover_inventory_item {\n  add ##hovers 1\n}\n"
              "fun say {\n  msg Look 2\n}\n");
    application = std::make_unique<HoApplication>(nullptr);
    // The entries go into the application before the content exists. door_tip has no entry, so its
    // tooltip falls back to the key itself.
    for (const auto& [key, text] : std::vector<std::pair<const char*, const char*>>{
             {"lamp_tip", "A lamp"}, {"chest_tip", "A chest"}, {"inventory_coin", "A coin"}, {"room_portal", "Hall"}})
    {
      HoCore::HoLocalizationEntry* entry = application->localizationPool.allocate();
      entry->key = HoApplication::intern(key);
      entry->value = HoApplication::intern(text);
      application->localization.add(entry);
    }
    content = std::make_unique<HoContent>(application.get(), "main", "main");
    content->load();
    room = content->findScene(HoApplication::intern("room"));
    ASSERT_NE(room, nullptr);
    // The room becomes the main scene, which the forced-pointer cases reach through
    // content->mainScene.
    content->setMainScene(room);
  }
  // The content is reset before the application because it was built with a pointer to it. The
  // data folder goes last.
  void TearDown() override {
    content.reset();
    application.reset();
    DataFolderTest::TearDown();
  }
  ESceneElement* element(HoScene* scene, const char* name) { return scene->findElement(HoApplication::intern(name)); }
  // Reads a global such as ##hovers or ##pointers_disabled from the game scene's script context
  // and returns its value for direct reads and writes.
  EValue* global(const char* name) {
    return content->systemScenes.gameScene->scriptContext->getVariable(HoApplication::intern(name))->value;
  }
  // Returns -1 when alpha holds no number, so a missing alpha fails every float comparison below
  // instead of passing on a leftover number.
  float alphaOf(ESceneElement* e) { return e->alpha.kind == EValueKind::Number ? e->alpha.number : -1.0f; }
  // Each call advances the message fades by one tick.
  void updates(int n) {
    for (int i = 0; i < n; i++) content->hudTexts.updateMessage();
  }
  // Each call advances the tooltip age, the tooltip fade-out and the item-tooltip clocks by one
  // tick.
  void timers(int n) {
    for (int i = 0; i < n; i++) content->hudTexts.stepTooltipTimers();
  }
  // Clears every pointer slot the index and tooltip read.
  void clearSlots() {
    // Each case must start with nothing under the pointer. A target, hover, held or taken element,
    // overclick penalty or waiting script left over from a previous case would change the chosen
    // tooltip or pointer index.
    HoContent& c = *content;
    c.pointer.lookTarget = c.pointer.pickTarget = c.pointer.itemTarget = c.pointer.useTarget = c.pointer.gotoTarget = c.pointer.topElement = nullptr;
    c.pointer.moveCandidate = c.pointer.slideTarget = c.takenElement = nullptr;
    c.setHeldItem(nullptr);
    c.inventory.setHover(nullptr, nullptr);
    c.pointerInput.setPenaltyTicks(0);
    c.scriptState.waiting = false;
  }

  std::unique_ptr<HoApplication> application;
  std::unique_ptr<HoContent> content;
  HoScene* room = nullptr;
};

// The message line fades in over 50 ticks. A message too short for its fade turns into a fade-out
// from the current brightness, and the next text starts its fade-in from that brightness.
TEST_F(Hud, AShortMessageFadesAFullOneOutAndANewTextContinuesFromItsBrightness) {
  load();
  ESceneElement* back = element(content->hudScene, "msg_back");
  ESceneElement* face = element(content->hudScene, "face_icon");
  ESceneElement* text = element(content->hudScene, "msg_text");
  ASSERT_TRUE(back && face && text);
  // The face's loaded picture is kept, so the end of the test can check that the message's end
  // puts it back.
  HoRenderable* const loadedFace = face->renderable;
  content->hudTexts.showMessage("Hello", 300, false);  // "msg" for 3 s
  EXPECT_STREQ(text->text.asText(), "Hello");
  updates(25);
  EXPECT_FLOAT_EQ(alphaOf(text), 0.5f);  // half of the 50-tick fade-in
  updates(75);
  EXPECT_FLOAT_EQ(alphaOf(text), 1.0f);
  EXPECT_FLOAT_EQ(alphaOf(back), 1.0f);

  // 0.3 s is within the fade: the text stays and the message fades out over 50 ticks from full.
  content->hudTexts.showMessage("Other", 30, false);
  EXPECT_STREQ(text->text.asText(), "Hello");
  updates(10);
  // Ten of the 50 fade-out ticks from 1.0 leave 1 - 10 / 50 = 0.8, and the face fades along with
  // the text.
  EXPECT_FLOAT_EQ(alphaOf(text), 0.8f);
  EXPECT_FLOAT_EQ(alphaOf(face), 0.8f);
  updates(10);
  // Twenty ticks give 1 - 20 / 50 = 0.6, the brightness the next message starts from.
  EXPECT_FLOAT_EQ(alphaOf(text), 0.6f);

  // A new 3 s text at 0.6 starts at 30 of the fade-in and rises to full at 50.
  content->hudTexts.showMessage("New", 300, true);
  EXPECT_STREQ(text->text.asText(), "New");
  // The third argument of showMessage marks a top message, which isTopMessage reports until the
  // message ends.
  EXPECT_TRUE(content->hudTexts.isTopMessage());
  updates(1);
  // The fade-in starts at 30 of 50, so one tick later it is at 31 / 50, and 19 more ticks reach 50
  // / 50.
  EXPECT_FLOAT_EQ(alphaOf(text), 31.0f / 50.0f);
  updates(19);
  EXPECT_FLOAT_EQ(alphaOf(text), 1.0f);

  // The end: the face gets back the picture it was loaded with, the message and the top mark stop.
  ASSERT_NE(loadedFace, nullptr);
  ASSERT_NE(back->renderable, loadedFace);
  // The face is given the back's picture so the check at the end can see the message's end replace
  // it with the loaded one. The assert above makes sure the two pictures differ.
  face->renderable = back->renderable;
  // An empty text ends the message. Its 50-tick fade-out leaves the saved message inactive, the
  // top mark cleared and the text at alpha 0.
  content->hudTexts.showMessage("", 30, false);
  updates(50);
  EXPECT_FALSE(content->hudTexts.savedMessage().active);
  EXPECT_FALSE(content->hudTexts.isTopMessage());
  EXPECT_FLOAT_EQ(alphaOf(text), 0.0f);
  EXPECT_EQ(face->renderable, loadedFace);
}

// The message back never goes below the configured minimum alpha, even while the text is fainter.
TEST_F(Hud, TheMessageBackKeepsItsLowestAlpha) {
  // min_alpha puts a floor of 0.25 under the back's alpha, and a fade time of 1 makes the fade 100
  // ticks long.
  load("hud.msg.min_alpha=0.25\nhud.msg.fade_time=1\n");
  content->hudTexts.showMessage("Hi", 400, false);
  updates(20);  // 20 of a 100-tick fade
  EXPECT_FLOAT_EQ(alphaOf(element(content->hudScene, "msg_text")), 0.2f);
  // The text is at 20 / 100 = 0.2, which is below the floor, so the back stays at 0.25.
  EXPECT_FLOAT_EQ(alphaOf(element(content->hudScene, "msg_back")), 0.25f);
}

// The tooltip text comes from the first pointer slot that holds a target, translated when the
// localization table has its key. Leaving a target starts a 25-tick fade-out that keeps the last
// text. A hovered bar item also runs the global on_hover_inventory_item hook.
TEST_F(Hud, TooltipTextsComeFromWhatIsUnderThePointerAndFadeWithTheirLastText) {
  load();
  ESceneElement* lamp = element(room, "lamp");
  ESceneElement* door = element(room, "door");
  ESceneElement* chest = element(room, "chest");
  ESceneElement* portal = element(room, "portal");
  lamp->tooltipText = HoApplication::intern("lamp_tip");
  door->tooltipText = HoApplication::intern("door_tip");  // no translation: the key itself
  chest->tooltipText = HoApplication::intern("chest_tip");
  chest->tooltipActive.setNumber(0);  // switched off
  // The portal has no tooltip key but has a localization name, which the goto case below expects
  // as its tooltip text.
  portal->localizationName = HoApplication::intern("room_portal");
  // A const reference reads the tooltip state, while the choosing calls go through content.
  const HoHudTexts& hud = content->hudTexts;

  clearSlots();
  // With only a look target set, the lamp's key is translated to "A lamp", and a new text starts
  // at age 0.
  content->pointer.lookTarget = lamp;
  content->hudTexts.chooseTooltipText();
  EXPECT_TRUE(hud.isTooltipShown());
  EXPECT_EQ(hud.tooltip(), "A lamp");
  EXPECT_EQ(hud.tooltipAge(), 0);
  // Twelve timer ticks pass before the text is chosen again.
  timers(12);
  content->hudTexts.chooseTooltipText();  // the same text keeps typing
  EXPECT_EQ(hud.tooltipAge(), 12);

  // Leaving: a fade-out of 25 ticks with the last text.
  clearSlots();
  // With nothing under the pointer, the tooltip is hidden but keeps its last text for a 25-tick
  // fade-out.
  content->hudTexts.chooseTooltipText();
  EXPECT_FALSE(hud.isTooltipShown());
  EXPECT_EQ(hud.tooltipFadeLeft(), 25);
  EXPECT_EQ(hud.tooltip(), "A lamp");
  timers(10);
  content->hudTexts.chooseTooltipText();
  // Ten timer ticks take the fade-out from 25 to 15.
  EXPECT_EQ(hud.tooltipFadeLeft(), 15);
  timers(15);
  EXPECT_EQ(hud.tooltipFadeLeft(), 0);
  // The fade-out stops at zero and does not go below it.
  timers(3);
  EXPECT_EQ(hud.tooltipFadeLeft(), 0);
  // Back on the lamp: the same text starts again.
  content->pointer.lookTarget = lamp;
  // Returning to the same text after the fade-out restarts its age at 0 rather than resuming at
  // 12.
  content->hudTexts.chooseTooltipText();
  EXPECT_EQ(hud.tooltipAge(), 0);

  // Each case names the pointer slot to fill through a pointer to a member of EPointerState, so
  // one loop covers pick, goto and top-element targets.
  struct Case {
    const char* name;
    ESceneElement* EPointerState::*slot;
    ESceneElement* target;
    bool shown;
    const char* text;
  } cases[] = {
      {"a key without translation", &EPointerState::pickTarget, door, true, "door_tip"},
      {"a switched-off tooltip", &EPointerState::gotoTarget, chest, false, ""},
      {"a portal's own name", &EPointerState::gotoTarget, portal, true, "Hall"},
      {"a top element", &EPointerState::topElement, lamp, true, "A lamp"},
  };
  for (const Case& c : cases) {
    clearSlots();
    // Choosing once with every slot empty ends the previous case's text, so each case's text is
    // chosen fresh.
    content->hudTexts.chooseTooltipText();
    // Writes the case's target into the chosen slot through the member pointer.
    content->pointer.*(c.slot) = c.target;
    content->hudTexts.chooseTooltipText();
    EXPECT_EQ(hud.isTooltipShown(), c.shown) << c.name;
    // A hidden tooltip keeps its last text for the fade-out, so the text is compared only when the
    // tooltip is shown.
    if (c.shown) {
      EXPECT_EQ(hud.tooltip(), c.text) << c.name;
    }
  }

  // The first target decides: a look target without a tooltip hides the top element's.
  clearSlots();
  // The chest's tooltip is switched off, yet as the look target it still hides the lamp's
  // top-element tooltip.
  content->pointer.lookTarget = chest;
  content->pointer.topElement = lamp;
  content->hudTexts.chooseTooltipText();
  EXPECT_FALSE(hud.isTooltipShown());

  // A hovered bar item names itself and calls the hover hook once per new text.
  clearSlots();
  HoInventoryItem* coin = content->findInventoryItem(HoApplication::intern("coin"));
  ASSERT_NE(coin, nullptr);
  // The first argument is the hovered bar item. The pointer-index test below uses the second
  // argument.
  content->inventory.setHover(coin, nullptr);
  content->hudTexts.chooseTooltipText();
  // The second call finds the same text and runs no hook, so ##hovers, set to 0 by init, is 1.
  content->hudTexts.chooseTooltipText();
  EXPECT_EQ(hud.tooltip(), "A coin");
  EXPECT_FLOAT_EQ(global("##hovers")->number, 1.0f);
  content->setHeldItem(coin);  // holding something: no item tooltip
  content->hudTexts.chooseTooltipText();
  EXPECT_FALSE(hud.isTooltipShown());
}

// The cases fit one character per 5 ticks at speed 1, or the whole text in 50 ticks when that is
// faster, and never more than the length. For example, 14 ticks of 3 characters give 2, since 14 /
// 5 = 2.8, and 10 ticks of 40 characters at speed 0.5 give 40 × 10 × 0.5 / 50 = 4.
TEST(TooltipTyping, TenCharactersAtSpeedOneTypeIn50Ticks) {
  struct Case {
    float ticks;
    int32_t length;
    float speed;
    int32_t shown;
  } cases[] = {
      {0, 10, 1, 0},  {25, 10, 1, 5},  {49, 10, 1, 9},  {50, 10, 1, 10}, {80, 10, 1, 10},
      {5, 3, 1, 1},   {15, 3, 1, 3},   {14, 3, 1, 2},   {50, 20, 1, 20}, {25, 20, 2, 20},
      {10, 40, 0.5f, 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(typedCharacters(c.ticks, c.length, c.speed), c.shown)
        << c.ticks << " ticks, " << c.length << " characters, speed " << c.speed;
}

// With nothing left to fade out (left 0), the alpha is elapsed / 25 up to 1, so 5 ticks give 0.2.
// After a full fade-in, 10 ticks left give 10 / 25 = 0.4 and 1 tick left gives 0.04.
TEST(TooltipTyping, TooltipsFadeInAndOutOver25Ticks) {
  struct Case {
    float elapsed, left, alpha;
  } cases[] = {{0, 0, 0}, {5, 0, 0.2f}, {25, 0, 1}, {300, 0, 1}, {300, 10, 0.4f}, {300, 25, 1},
               {10, 200, 1}, {10, 20, 0.32f}, {200, 1, 0.04f}};
  for (const Case& c : cases)
    EXPECT_NEAR(tooltipAlpha(c.elapsed, c.left), c.alpha, 1e-6) << c.elapsed << " " << c.left;
}

// The item tooltip shown on a pick counts down its own show time and is cut short by hovering the
// same item.
TEST_F(Hud, TheItemTooltipShowsForItsTimeAndHides) {
  // visible switches the item tooltip on, and a show time of 2 becomes 200 ticks.
  load("item_tooltip.visible=1\nitem_tooltip.plane.show_time=2\n");
  HoInventoryItem* coin = content->findInventoryItem(HoApplication::intern("coin"));
  ASSERT_NE(coin, nullptr);
  // The age counts up even before any pick, so the pick's reset to 0 can be seen.
  timers(40);
  ASSERT_EQ(content->hudTexts.itemTooltipAge(), 40);
  // Picking the coin shows its tooltip for 200 ticks and names the item.
  coin->pick(1, 0);
  EXPECT_FLOAT_EQ(content->hudTexts.itemTooltipLeft(), 200);
  EXPECT_EQ(content->hudTexts.itemTooltipAge(), 0);
  EXPECT_STREQ(content->hudTexts.itemTooltipItem(), "coin");
  timers(200);
  EXPECT_FLOAT_EQ(content->hudTexts.itemTooltipLeft(), 0);
  // The item is picked a second time and then hovered, so its next layout hides the tooltip at
  // once.
  coin->pick(1, 0);
  content->inventory.setHover(coin, nullptr);
  coin->layout();  // the item's hover hides it
  EXPECT_FLOAT_EQ(content->hudTexts.itemTooltipLeft(), 0);
}

// choosePointerIndex reads the pointer slots, the bar hover, the script state, the penalty and the
// pause flag, and writes an alpha through its pointer argument.
TEST_F(Hud, ThePointerIndexFollowsWhatIsUnderThePointer) {
  load();
  ESceneElement* lamp = element(room, "lamp");
  ESceneElement* door = element(room, "door");
  ESceneElement* portal = element(room, "portal");
  HoInventoryItem* coin = content->findInventoryItem(HoApplication::intern("coin"));
  ASSERT_NE(coin, nullptr);
  // Each case sets its pointer state in a capture-less lambda converted to a function pointer, and
  // gives the index and alpha that choosePointerIndex should return.
  struct Case {
    const char* name;
    void (*set)(HoContent*, ESceneElement*, ESceneElement*, HoInventoryItem*);
    int32_t index;
    float alpha;
  } cases[] = {
      {"nothing", [](HoContent*, ESceneElement*, ESceneElement*, HoInventoryItem*) {}, 0, 1},
      {"look", [](HoContent* c, ESceneElement* e, ESceneElement*, HoInventoryItem*) { c->pointer.lookTarget = e; }, 1,
       1},
      {"a bar item to take", [](HoContent* c, ESceneElement*, ESceneElement*, HoInventoryItem* i) {
         // An item in the second hover argument gives index 4 at full alpha.
         c->inventory.setHover(nullptr, i);
       }, 4, 1},
      {"a bar item still flying", [](HoContent* c, ESceneElement*, ESceneElement*, HoInventoryItem* i) {
         // The same item in the first hover argument also gives index 4, but dimmed to 0.33.
         c->inventory.setHover(i, nullptr);
       }, 4, 0.33f},
      {"disabled pointers over a look", [](HoContent* c, ESceneElement* e, ESceneElement*, HoInventoryItem*) {
         c->pointer.lookTarget = e;
         // ##pointers_disabled turns the look pointer off and drops the index to 0.
         c->systemScenes.gameScene->scriptContext->getVariable(HoApplication::intern("##pointers_disabled"))->value->setNumber(1);
       },
       0, 1},
      {"disabled pointers keep a portal's",
       [](HoContent* c, ESceneElement*, ESceneElement* p, HoInventoryItem*) {
         c->pointer.gotoTarget = p;
         // A portal's own pointer index of 6 outlives ##pointers_disabled.
         p->pointerIndex = 6;
         c->systemScenes.gameScene->scriptContext->getVariable(HoApplication::intern("##pointers_disabled"))->value->setNumber(1);
       },
       6, 1},
      {"a forced pointer",
       [](HoContent* c, ESceneElement* e, ESceneElement*, HoInventoryItem*) {
         c->pointer.lookTarget = e;
         // The main scene's #e_forced_pointer overrides the look index and is truncated, so 12.7
         // gives 12.
         c->mainScene->scriptContext->getVariable(HoApplication::intern("#e_forced_pointer"))->value->setNumber(12.7f);
       },
       12, 1},
      {"a forced pointer of -1",
       [](HoContent* c, ESceneElement* e, ESceneElement*, HoInventoryItem*) {
         c->pointer.lookTarget = e;
         // A forced value of -1 is ignored, and the look target's index 1 is used.
         c->mainScene->scriptContext->getVariable(HoApplication::intern("#e_forced_pointer"))->value->setNumber(-1);
       },
       1, 1},
      {"waiting",
       [](HoContent* c, ESceneElement* e, ESceneElement*, HoInventoryItem*) {
         c->pointer.lookTarget = e;
         // A waiting script gives index 0 with the pointer dimmed to 0.33.
         c->scriptState.waiting = true;
       },
       0, 0.33f},
      {"the overclick penalty",
       [](HoContent* c, ESceneElement* e, ESceneElement*, HoInventoryItem*) {
         c->pointer.lookTarget = e;
         c->scriptState.waiting = true;
         // With 300 penalty ticks, the penalty index 14 wins over the waiting state.
         c->pointerInput.setPenaltyTicks(300);
       },
       14, 1},
      {"the penalty while paused",
       [](HoContent* c, ESceneElement* e, ESceneElement*, HoInventoryItem*) {
         c->pointer.lookTarget = e;
         c->pointerInput.setPenaltyTicks(300);
         // While paused, the penalty is ignored and the look index 1 stays.
         c->globals.pausedValue->setNumber(1);
       },
       1, 1},
  };
  for (const Case& c : cases) {
    clearSlots();
    // Every element's pointerIndex goes back to 255, so the portal's 6 from one case does not
    // reach the next.
    for (ESceneElement* e : {lamp, door, portal}) e->pointerIndex = 255;
    // The two globals, the room's forced pointer and the paused flag are cleared before each case
    // for the same reason.
    for (const char* name : {"##pointer_take", "##pointers_disabled"}) global(name)->clear();
    room->scriptContext->getVariable(HoApplication::intern("#e_forced_pointer"))->value->clear();
    content->globals.pausedValue->clear();
    // Lamp and portal are passed as the two element arguments and coin as the item, while door
    // takes no part here.
    c.set(content.get(), lamp, portal, coin);
    // The alpha starts at -1, so a call that never writes it fails the check.
    float alpha = -1;
    EXPECT_EQ(content->pointerPicture.choosePointerIndex(&alpha), c.index) << c.name;
    EXPECT_FLOAT_EQ(alpha, c.alpha) << c.name;
  }

  // "#no_pointer" hides the pointer and keeps the index it had.
  clearSlots();
  content->pointerPicture.setCurrentIndex(7);
  // With noPointer set on the room, the index stays at 7 and the pointer's alpha is 0.
  room->noPointer.setNumber(1);
  float alpha = -1;
  EXPECT_EQ(content->pointerPicture.choosePointerIndex(&alpha), 7);
  EXPECT_FLOAT_EQ(alpha, 0);
}

// The light clock counts ticks up to the timeout. When it reaches the timeout it starts the
// current pointer's light, if that pointer has one, and goes back to 0.
TEST_F(Hud, PointerLightsStartEveryTimeout) {
  // A timeout of 3 s makes 300 ticks between lights.
  load("pointers.lights.timeout=3\n");
  ESceneElement* light = element(content->pointersScene, "pointer_light_01");
  // Light slot 1 is the pointers scene's pointer_light_01.
  ASSERT_EQ(content->pointerPicture.lightElement(1), light);
  content->pointerPicture.setCurrentIndex(1);
  // A nonzero time shows that the light is rewound to 0 when it starts.
  light->currentTime = 77;
  // 299 ticks start nothing, and the 300th starts light 1.
  for (int i = 0; i < 299; i++) content->pointerPicture.updatePointerLights();
  EXPECT_EQ(content->pointerPicture.playingLight(), -1);
  content->pointerPicture.updatePointerLights();
  EXPECT_EQ(content->pointerPicture.playingLight(), 1);
  EXPECT_FLOAT_EQ(light->currentTime, 0);
  // While it plays no other starts; once it ended, the next comes 3 s later, and a pointer without a
  // light starts none.
  for (int i = 0; i < 400; i++) content->pointerPicture.updatePointerLights();
  EXPECT_EQ(content->pointerPicture.playingLight(), 1);
  // stopLight ends the playing light, so the clock runs again.
  content->pointerPicture.stopLight();
  // Index 2 has no light element, so the clock still reaches 300 and goes back to 0, but no light
  // starts.
  content->pointerPicture.setCurrentIndex(2);
  for (int i = 0; i < 299; i++) content->pointerPicture.updatePointerLights();
  EXPECT_FLOAT_EQ(content->pointerPicture.lightTicks(), 299);
  content->pointerPicture.updatePointerLights();
  EXPECT_EQ(content->pointerPicture.playingLight(), -1);
  EXPECT_FLOAT_EQ(content->pointerPicture.lightTicks(), 0);
}

// When moving is allowed, the held item's offset eases from 0 to the offset along a quarter sine.
TEST_F(Hud, AHeldItemSlidesToItsOffsetAlongAQuarterSine) {
  // With moving allowed and a time of 0.5 s, the offset eases in over 50 ticks.
  load("pointer.element.move.allowed=1\npointer.element.move.time=0.5\n");
  content->setHeldItem(content->findInventoryItem(HoApplication::intern("coin")));
  ASSERT_NE(content->heldItem(), nullptr);
  for (int k = 1; k <= 50; k++) {
    content->pointerPicture.updatePointerLights();
    // Tick k of 50 gives 5 × sin(k / 50 × π / 2), so k = 25 gives about 3.54 and k = 50 gives
    // exactly 5.
    const float expected = 5.0f * std::sin(static_cast<float>(k) / 50.0f * 1.57079632679f);
    ASSERT_NEAR(content->pointerPicture.heldX(), expected, 1e-4) << k;
    ASSERT_NEAR(content->pointerPicture.heldY(), expected, 1e-4) << k;
  }
  EXPECT_FLOAT_EQ(content->pointerPicture.heldX(), 5);
  // Once at the offset, further ticks keep it at 5.
  content->pointerPicture.updatePointerLights();
  EXPECT_FLOAT_EQ(content->pointerPicture.heldX(), 5);
  // Letting go resets the ease: the next hold slides again.
  content->setHeldItem(nullptr);
  // The update with nothing held resets the ease, so the next hold's first tick is k = 1, giving 5
  // × sin(0.02 × π / 2).
  content->pointerPicture.updatePointerLights();
  content->setHeldItem(content->findInventoryItem(HoApplication::intern("coin")));
  content->pointerPicture.updatePointerLights();
  EXPECT_NEAR(content->pointerPicture.heldX(), 5.0f * std::sin(0.02f * 1.57079632679f), 1e-4);
}

// The taken-element offsets come straight from the configuration.
TEST_F(Hud, WithoutMovingTheHeldOffsetIsFixed) {
  // Moving is not allowed here, so the configured offsets apply on the first update, for a taken
  // element rather than a held item.
  load("pointer.element.offset_x=7\npointer.element.offset_y=-3\n");
  content->takenElement = element(room, "lamp");
  content->pointerPicture.updatePointerLights();
  EXPECT_FLOAT_EQ(content->pointerPicture.heldX(), 7);
  EXPECT_FLOAT_EQ(content->pointerPicture.heldY(), -3);
}

// The msg command run by a script saves the message and sets the HUD text.
TEST_F(Hud, TheMessageCommandsShowTheMessage) {
  load();
  HoScriptContext* global = content->systemScenes.gameScene->scriptContext;
  // say runs msg Look 2 in the global script, and the time of 2 gives a saved duration of 200
  // ticks.
  global->getFunction(HoApplication::intern("say"))->call(true, nullptr);
  EXPECT_TRUE(content->hudTexts.savedMessage().active);
  EXPECT_EQ(content->hudTexts.savedMessage().duration, 200);
  EXPECT_STREQ(element(content->hudScene, "msg_text")->text.asText(), "Look");
}

// Cursor files are read when the content loads. A file that cannot be parsed leaves its slot empty
// rather than failing the load.
TEST_F(Hud, CursorFilesLoadWhenTheHudIsBoundAndDamagedOnesLeaveTheirSlotEmpty) {
  using namespace cursor_files;
  // The file holds one 3 × 2 image with hotspot (2, 1) at 32 bits per pixel. Each pixel's colour
  // carries its x in bits 8 to 15 and its y in the low byte, and the mask lambda marks no pixel.
  const Bytes good =
      cursorFile({{3, 2, 2, 1, dib(3, 2, 32, [](int x, int y) { return 0xFF000000u | (x << 8) | y; },
                                   [](int, int) { return false; })}});
  writeFile("cursors/pointer_03.cur", std::string(good.begin(), good.end()));
  // Slot 4's file lacks its last 3 bytes.
  writeFile("cursors/pointer_04.cur", std::string(good.begin(), good.end() - 3));
  load();
  // Only slot 3 gets a cursor. The damaged slot 4 and every slot without a file stay empty.
  for (int i = 0; i < 16; i++) {
    if (i == 3) continue;
    EXPECT_EQ(content->pointerPicture.cursor(i), nullptr) << i;
  }
  ASSERT_NE(content->pointerPicture.cursor(3), nullptr);
  const HostCursorImage& image = content->pointerPicture.cursor(3)->image();
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.hotX, 2);
  EXPECT_EQ(image.hotY, 1);
  // Row 1, column 2 sits at 1 × 3 + 2 = 5 and holds 0xFF000000 | (2 << 8) | 1 = 0xFF000201.
  EXPECT_EQ(image.pixels[1 * 3 + 2], 0xFF000201u);
}

}  // namespace
