// The hidden-object scene of a loaded content: "ho_do_init" and the list it builds (choice, forced and
// ignored objects, ordering, iterations, the riddle stage), finds through the tick (found animation,
// strike-out, waiting entries), the random and next picks, the silhouette bar and the saves of the list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoEffect.h"
#include "SceneObjects/HoSaveDocument.h"
#include "SceneObjects/HoSaveStream.h"
#include "SceneObjects/HoSceneElementHoInfo.h"
#include "SceneObjects/HoSceneHOItem.h"
#include "SceneObjects/SceneTypeResolver.h"
#include "commands/HoScriptCommands.h"
#include "core/HoAngleTables.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "game/HoContent.h"
#include "game/HoSceneHo.h"
#include "host/system/HostRandom.h"
#include "platform/KGame.h"
#include "platform/KSystem.h"
#include "script/HoScriptContext.h"
#include "support/DataFolderTest.h"
#include "support/LogText.h"

namespace {

// A scene-file element of the given size centred on (x, y).
std::string element(const std::string& name, int w = 40, int h = 40, int x = 100, int y = 100) {
  // The text holds the name, the width and height, then five tracks R, S, X, Y and Z, each with
  // one key at 0; X and Y take the centre and Z takes 10. With the defaults, element("ho_cup") is
  // a 40 by 40 element at (100, 100), so every default element overlaps the others.
  return "O " + name + "\nW " + std::to_string(w) + "\nH " + std::to_string(h) + "\nR 1\nK 0 1\nS 1\nK 0 1\nX 1\nK 0 " +
         std::to_string(x) + "\nY 1\nK 0 " + std::to_string(y) + "\nZ 1\nK 0 10\n";
}

// Elements "ho_o01" .. "ho_oNN".
std::string numberedObjects(int count) {
  // Builds the elements one after another, so scene order is ascending: numberedObjects(3) gives
  // ho_o01, ho_o02, ho_o03.
  std::string text;
  char name[16];
  for (int i = 1; i <= count; i++) {
    // %02d pads to two digits, so i = 7 gives "ho_o07". The names fit the 16-byte buffer up to 99.
    std::snprintf(name, sizeof name, "ho_o%02d", i);
    text += element(name);
  }
  return text;
}

// Fixture for every hidden-object test. SetUp writes a content with a plain "room" scene, and
// load() adds the hidden-object scene and builds the application and content. The fixture owns
// both through unique_ptr. ho is a raw pointer into the loaded content and is valid only while
// content lives.
class HoScenes : public DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    // Registers the names, the main command table and the HoSceneHo scene maker before anything
    // loads, so the ho_test scene is built as a HoSceneHo and the ho_* script commands resolve.
    strings.registerNames();
    registerMainCommandTable();
    registerSceneMaker("HoSceneHo", createHoSceneHo);
    // A fixed 1024 by 768 screen gives the layouts checked below: a single centred list slot sits
    // at x 512, half the width.
    screenWidth = 1024, screenHeight = 768;
    buildSineTables();
    // Both random sources get a fixed seed, so a run repeats. seedRandom drives the choice of list
    // entries, and runtimeSeedRand drives the random find; the tests below reseed each one on its
    // own.
    seedRandom(7);
    runtimeSeedRand(7);
    writeFile("data/game.cfg", "startup=room\nscenes.paths.gameplay=scenes/\n");
    // Two scenes are listed: the plain room and the hidden-object scene whose file and script
    // load() writes.
    writeFile("data/main/scenes.cfg", "data/main/scenes/room/room\ndata/main/scenes/room/ho_test/ho_test\n");
    writeFile("data/main/scenes/room/room.scene", element("floor"));
  }
  void TearDown() override {
    // The content is released before the application because it was built with the application's
    // pointer.
    content.reset();
    application.reset();
    registerSceneMaker("HoSceneHo", nullptr);  // later tests make plain scenes of this kind again
    DataFolderTest::TearDown();
  }

  // Loads the content with the hidden-object scene's file and script; "type 3, no font" makes every find
  // end its strike-out 71 ticks after the find.
  void load(const std::string& sceneText, const std::string& script) {
    // The scene file must be written before content->load() reads it; tests that change game.cfg
    // also write it before calling load.
    writeFile("data/main/scenes/room/ho_test/ho_test.scene", sceneText);
    // Every test script starts with this shared part. The init block picks found-animation type 3.
    // The ho_finished, ho_riddle_activated and ho_init_iteration callbacks count or record into
    // game-level ## variables that global() reads. The t_* wrappers let call(), which passes no
    // arguments, run ho_reset and the find commands with fixed arguments.
    writeFile("data/main/scenes/room/ho_test/ho_test.script",
              "init {\n  set #e_override_ho_pick 3\n}\n"
              "fun ho_finished {\n  add ##finished 1\n}\n"
              "fun ho_riddle_activated {\n  add ##riddles 1\n}\n"
              "fun ho_init_iteration %n {\n  set ##iteration %n\n}\n"
              "fun t_reset {\n  call ho_reset\n}\n"
              "fun t_reset_12 {\n  call ho_reset 0 12 0\n}\n"
              "fun t_reset_low {\n  call ho_reset 0 -4\n}\n"
              "fun t_find_random {\n  call ho_find_random_item\n}\n"
              "fun t_pick_next {\n  call ho_pick_next_item\n}\n" +
                  script);
    application = std::make_unique<HoApplication>(nullptr);
    // A captureless lambda, so it converts to the plain callback pointer. Each reported error text
    // is appended to the vector passed through errorContext.
    application->errorCallback = [](const char* text, void* user) {
      static_cast<std::vector<std::string>*>(user)->push_back(text);
    };
    application->errorContext = &errors;
    content = std::make_unique<HoContent>(application.get(), "main", "main");
    content->load();
    // HoSceneHo::of gives the hidden-object view of the found scene. A fatal assertion inside this
    // helper returns only from load, not from the calling test.
    ho = HoSceneHo::of(content->findScene(HoApplication::intern("room_ho_test")));
    ASSERT_NE(ho, nullptr);
  }
  void call(const char* function) {
    // Runs a scene-script function by its interned name, for example "start" or "t_reset".
    ho->scriptContext->getFunction(HoApplication::intern(function))->call(true, nullptr);
  }
  void tick(int n = 1) {
    // Each update is one tick. The timings in the tests (70 ticks, 71, 75) count these calls.
    for (int i = 0; i < n; i++) ho->update();
  }
  ESceneElement* find(const char* name) { return ho->findElement(HoApplication::intern(name)); }
  HoSceneHOItem* item(const char* name) { return ho->findItem(name); }
  // Reads a variable of the hidden-object scene's own script context, for example #total_ho_items.
  EValue* sceneValue(const char* name) { return ho->scriptContext->getVariable(HoApplication::intern(name))->value; }
  float global(const char* name) {
    // ## variables live in the game scene's context, not in the hidden-object scene's.
    const EValue* value = content->systemScenes.gameScene->scriptContext->getVariable(HoApplication::intern(name))->value;
    // A value that is not a number reads as 0, so a counter the callbacks have not yet set
    // compares equal to 0.
    return value->kind == EValueKind::Number ? value->number : 0.0f;
  }
  std::vector<std::string> names() {
    std::vector<std::string> list;
    // Names in list order, so position i is the entry whose index the tests expect to be i.
    for (int i = 0; i < ho->items.count; i++) list.push_back(ho->items.data[i]->name);
    return list;
  }
  // Finds the element and ticks until its strike-out has ended.
  void findAndSettle(const char* name) {
    find(name)->pick();
    // 75 ticks is past the 71-tick strike-out end that type 3 gives, so the find is fully
    // processed, including slot moves, when this returns.
    tick(75);
  }

  std::vector<std::string> errors;
  std::unique_ptr<HoApplication> application;
  std::unique_ptr<HoContent> content;
  // Non-owning; it is set by load() or by hand in tests that build their own content.
  HoSceneHo* ho = nullptr;
};

}  // namespace

TEST_F(HoScenes, TwelveRandomEntriesAmongTheNotIgnoredWithTheForcedKept) {
  // Twenty objects, ho_o07 forced and ho_o03 and ho_o05 ignored, leave eighteen candidates for the
  // twelve default slots.
  load(numberedObjects(20),
       "fun start {\n  set #ho_forced_object_01 ~o07\n  set #ho_ignore_object_01 ~o03\n"
       "  set #ho_ignore_object_02 ~o05\n  call ho_do_init\n}\n");
  // A set of whole orderings: more than one distinct list over the four seeds shows the choice
  // depends on the seed.
  std::set<std::vector<std::string>> lists;
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    // Only the entry-choice source is reseeded here; the runtime source keeps its fixture seed.
    seedRandom(seed);
    // The first game starts with ho_do_init; the others with ho_reset, which also forgets the objects the
    // earlier game used.
    call(seed == 1 ? "start" : "t_reset");
    ASSERT_EQ(ho->items.count, 12);
    EXPECT_EQ(ho->visibleSlots, 12);
    EXPECT_STREQ(ho->items.data[0]->name, "ho_o07") << "the forced entry comes first";
    for (const std::string& name : names()) EXPECT_TRUE(name != "ho_o03" && name != "ho_o05") << name;
    // With twelve slots filled from twenty objects, both the scene's item total and #NUM_OBJECTS
    // read 12.
    EXPECT_EQ(numberOf(*sceneValue("#total_ho_items")), 12);
    EXPECT_EQ(numberOf(*sceneValue("#NUM_OBJECTS")), 12);
    EXPECT_EQ(find("ho_o03")->visible, 1) << "an ignored object stays in the scene, out of the list";
    EXPECT_EQ(find("ho_o03")->hoInfo->item, nullptr);
    // Each entry's index equals its position in the list.
    for (int i = 0; i < ho->items.count; i++) EXPECT_EQ(ho->items.data[i]->index, i);
    lists.insert(names());
  }
  EXPECT_GT(lists.size(), 1u) << "the choice is random";
  // A count of 0 or less shows twelve too.
  call("t_reset_low");
  EXPECT_EQ(ho->items.count, 12);
  EXPECT_EQ(ho->visibleSlots, 12);
  EXPECT_EQ(numberOf(*sceneValue("#NUM_OBJECTS")), -4);
  EXPECT_EQ(numberOf(ho->totalItems), 12) << "counted on the first start only";
}

TEST_F(HoScenes, ObjectInThreePartsIsOneEntryCompleteAfterAllThree) {
  // The parts "ho_coin|1", "|2" and "|3" share the name before the bar and become one entry. The
  // cup comes between them in scene order, which shows that grouping does not need adjacent parts.
  load(element("ho_coin|1") + element("ho_cup") + element("ho_coin|2") + element("ho_coin|3"),
       "fun start {\n  call ho_do_init 0 12 0\n}\n");
  call("start");
  ASSERT_EQ(ho->items.count, 2);
  HoSceneHOItem* coin = item("ho_coin");
  ASSERT_NE(coin, nullptr);
  ASSERT_EQ(coin->elements.count, 3);
  EXPECT_EQ(coin->elements.data[1], find("ho_coin|2")) << "in scene order";
  // The total counts parts, not entries: three coin parts plus the cup make 4, while the list
  // holds 2 entries.
  EXPECT_EQ(numberOf(*sceneValue("#total_ho_items")), 4);
  char text[128];
  EXPECT_STREQ(ho->entryText(coin, text, sizeof text), "coin (3)") << "no localization: the name without ho_";
  EXPECT_STREQ(ho->entryText(item("ho_cup"), text, sizeof text), "cup");
  // Finding part 2 first gives it foundIndex 1, and the entry text counts down the parts still
  // missing: "coin (3)" becomes "coin (2)".
  findAndSettle("ho_coin|2");
  EXPECT_TRUE(find("ho_coin|2")->hoInfo->found);
  EXPECT_EQ(find("ho_coin|2")->hoInfo->foundIndex, 1);
  EXPECT_EQ(coin->foundCount, 1);
  EXPECT_STREQ(ho->entryText(coin, text, sizeof text), "coin (2)");
  EXPECT_FALSE(coin->isComplete());
  // The entry's alpha stays at 1 while any part is missing and drops to 0 only once it is
  // complete.
  EXPECT_EQ(coin->alpha, 1.0f);
  findAndSettle("ho_coin|1");
  EXPECT_FALSE(coin->isComplete());
  findAndSettle("ho_coin|3");
  EXPECT_TRUE(coin->isComplete());
  EXPECT_EQ(coin->alpha, 0.0f);
  EXPECT_STREQ(ho->entryText(coin, text, sizeof text), "coin");
  // ho_finished has not run while the cup is still missing.
  EXPECT_EQ(global("##finished"), 0);
  findAndSettle("ho_cup");
  // The last entry's find ends the game: started clears, finished sets and ho_finished runs
  // exactly once.
  EXPECT_TRUE(ho->finished);
  EXPECT_FALSE(ho->started);
  EXPECT_EQ(global("##finished"), 1);
}

TEST_F(HoScenes, SurplusForcedEntriesWaitAndMoveIntoFreedSlots) {
  // Sixteen plain objects plus three interactive ones, each with a "target_" partner element, so
  // those entries have hasTarget set.
  std::string sceneText = numberedObjects(16) + element("ho_box") + element("target_ho_box") + element("ho_jar") +
                          element("target_ho_jar") + element("ho_urn") + element("target_ho_urn");
  std::string forced;
  char line[80];
  for (int i = 1; i <= 12; i++) {
    // Forces ho_o01 .. ho_o12 in that order, filling all twelve visible slots before any other
    // candidate.
    std::snprintf(line, sizeof line, "  set #ho_forced_object_%02d ~o%02d\n", i, i);
    forced += line;
  }
  // ho_do_init 0 12 0 gives twelve slots. #ho_num_forced_interactive_items 2 adds two of the three
  // interactive objects as well, so 14 entries exist and two of them have no slot.
  load(sceneText, "fun start {\n" + forced + "  set #ho_num_forced_interactive_items 2\n  call ho_do_init 0 12 0\n}\n");
  call("start");
  ASSERT_EQ(ho->items.count, 14) << "12 forced and 2 interactive entries; the rest is left out";
  for (int i = 0; i < 12; i++) {
    std::snprintf(line, sizeof line, "ho_o%02d", i + 1);
    EXPECT_STREQ(ho->items.data[i]->name, line) << "in forced order";
  }
  int interactive = 0;
  // Entries 12 and 13 are the waiting ones, and their indexes run past the last visible slot, 11.
  for (int i = 12; i < 14; i++) {
    interactive += ho->items.data[i]->hasTarget ? 1 : 0;
    EXPECT_EQ(ho->items.data[i]->index, i) << "waiting beyond the visible slots";
  }
  EXPECT_EQ(interactive, 2);
  HoSceneHOItem* waiting = ho->items.data[12];
  HoSceneHOItem* third = item("ho_o04");
  // The slot position is captured before the find so it can be compared after the waiting entry
  // moves in.
  const float slotX = third->x, slotY = third->y;
  findAndSettle("ho_o04");
  EXPECT_EQ(ho->items.data[3], waiting) << "the first waiting entry takes the completed entry's slot";
  EXPECT_EQ(waiting->index, 3);
  EXPECT_EQ(waiting->x, slotX);
  EXPECT_EQ(waiting->y, slotY);
  // The completed entry takes the index the waiting entry had, so the two swap places: ho_o04 goes
  // from 3 to 12.
  EXPECT_EQ(third->index, 12);
}

TEST_F(HoScenes, RandomFindChoosesOnlyTheFirstOrSecondOfThree) {
  // All three objects are forced, so the list holds a, b and c in that order and a candidate's
  // position is fixed.
  load(element("ho_a") + element("ho_b") + element("ho_c"),
       "fun start {\n  set #ho_forced_object_01 ~a\n  set #ho_forced_object_02 ~b\n  set #ho_forced_object_03 ~c\n"
       "  call ho_do_init 0 12 0\n}\n");
  int chosen[3] = {0, 0, 0};
  // Forty seeds of the runtime source; each round resets to twelve slots and asks for one random
  // find.
  for (uint32_t seed = 1; seed <= 40; seed++) {
    runtimeSeedRand(seed);
    call("t_reset_12");
    call("t_find_random");
    for (int i = 0; i < 3; i++)
      if (ho->items.data[i]->elements.data[0]->hoInfo->foundTriggered) chosen[i]++;
  }
  EXPECT_GT(chosen[0], 0);
  EXPECT_GT(chosen[1], 0);
  EXPECT_EQ(chosen[2], 0) << "the last of three candidates is never drawn";
  // Every round chose exactly one of the first two, so the two counts add up to 40.
  EXPECT_EQ(chosen[0] + chosen[1], 40);
  // Two candidates: always the first.
  for (uint32_t seed = 1; seed <= 5; seed++) {
    SCOPED_TRACE(seed);
    runtimeSeedRand(seed);
    call("t_reset_12");
    // Picking a by hand leaves b and c as the only candidates.
    ho->items.data[0]->elements.data[0]->pick();
    call("t_find_random");
    EXPECT_TRUE(ho->items.data[1]->elements.data[0]->hoInfo->foundTriggered);
    EXPECT_FALSE(ho->items.data[2]->elements.data[0]->hoInfo->foundTriggered);
  }
}

TEST_F(HoScenes, PickNextFindsObjectsInListOrderOnce) {
  // a has two parts, and ho_on_find_random_item counts each pick the next-item command makes into
  // ##proposed.
  load(element("ho_a|1") + element("ho_a|2") + element("ho_b"),
       "fun start {\n  set #ho_forced_object_01 ~a\n  set #ho_forced_object_02 ~b\n  call ho_do_init 0 12 0\n}\n"
       "fun ho_on_find_random_item {\n  add ##proposed 1\n}\n");
  call("start");
  // countUnfinishedItems counts entries, not parts: a and b make 2.
  EXPECT_EQ(ho->countUnfinishedItems(), 2);
  call("t_pick_next");
  EXPECT_TRUE(find("ho_a|1")->hoInfo->found);
  // One part of a is found, but a is not complete, so the count stays at 2.
  EXPECT_EQ(ho->countUnfinishedItems(), 2) << "a still misses a part";
  // #ho_found_object holds the element that was picked, here the first part of a.
  EXPECT_EQ(sceneValue("#ho_found_object")->asElement(), find("ho_a|1"));
  call("t_pick_next");
  EXPECT_TRUE(find("ho_a|2")->hoInfo->found);
  call("t_pick_next");
  EXPECT_TRUE(find("ho_b")->hoInfo->found);
  // Three picks, one per part (a|1, a|2, b), each ran the proposal callback.
  EXPECT_EQ(global("##proposed"), 3);
  call("t_pick_next");
  EXPECT_EQ(global("##proposed"), 3) << "nothing is left";
  // After every part is found the count is 0, and a further pick neither finds anything nor runs
  // the callback.
  EXPECT_EQ(ho->countUnfinishedItems(), 0) << "every part found";
}

TEST_F(HoScenes, RiddleStageFollowsTheListAndItsFindFinishesTheGame) {
  load(element("ho_key") + element("ho_cup") + element("ho_pen"),
       "fun start {\n  set #ho_is_riddle 1\n  set #reward ~ho_key\n  call ho_do_init 0 12 0\n}\n");
  call("start");
  EXPECT_EQ(ho->items.count, 2);
  EXPECT_EQ(item("ho_key"), nullptr) << "the reward is not in the first list";
  findAndSettle("ho_cup");
  findAndSettle("ho_pen");
  // The extra tick after the last settle lets the scene switch to the riddle stage.
  tick();
  ASSERT_EQ(ho->items.count, 1);
  HoSceneHOItem* riddle = item("ho_key");
  ASSERT_NE(riddle, nullptr);
  EXPECT_EQ(riddle->index, 0);
  // One slot on a 1024-wide screen is centred at x 512.
  EXPECT_EQ(riddle->x, 512.0f) << "one slot, centred";
  EXPECT_EQ(find("ho_key")->hoInfo->item, riddle);
  EXPECT_TRUE(ho->isRiddleStage());
  EXPECT_EQ(global("##riddles"), 1);
  EXPECT_FALSE(ho->finished);
  findAndSettle("ho_key");
  EXPECT_TRUE(ho->finished);
  EXPECT_EQ(global("##finished"), 1);
  // ho_riddle_activated ran once, when the stage began, and not again at the final find.
  EXPECT_EQ(global("##riddles"), 1);
}

TEST_F(HoScenes, IterationsShowTheirGroupsAndTotalItemsCountsThemAll) {
  // Each "C ho_iteration_N" line opens a group and its "c" lines name its members. Only part 1 of
  // b is listed, and ho_x is in no group.
  const std::string groups = "C ho_iteration_1\nc ho_a\nc ho_b|1\nC ho_iteration_2\nc ho_c\nC ho_iteration_3\nc ho_d\nc ho_e\n";
  load(element("ho_a") + element("ho_b|1") + element("ho_b|2") + element("ho_c") + element("ho_d") + element("ho_e") +
           element("ho_x") + groups,
       "fun start {\n  call ho_do_init 0 2 3\n}\n");
  call("start");
  // The total covers the members of all groups, with b counted as two parts: a, b|1, b|2, c, d, e
  // make 6. ho_x, outside every group, is not counted.
  EXPECT_EQ(numberOf(ho->totalItems), 6) << "a, b in two parts, c, d and e";
  EXPECT_EQ(numberOf(*ho->getPropertyAddress(HoApplication::intern("total_items"))), 6);
  EXPECT_EQ(numberOf(*ho->getPropertyAddress(HoApplication::intern("current_iteration"))), 1);
  EXPECT_EQ(global("##iteration"), 1);
  const std::vector<std::string> firstList = names();
  EXPECT_EQ(std::set<std::string>(firstList.begin(), firstList.end()), (std::set<std::string>{"ho_a", "ho_b"}));
  EXPECT_EQ(ho->visibleSlots, 2) << "the entries of the iteration";
  findAndSettle("ho_a");
  findAndSettle("ho_b|1");
  findAndSettle("ho_b|2");
  // Two ticks after the last find of iteration 1 let the scene build the next iteration's list and
  // run ho_init_iteration with 2.
  tick(2);
  EXPECT_EQ(ho->currentIteration, 2);
  EXPECT_EQ(global("##iteration"), 2);
  // Iteration 2 holds only c, so the list has one entry even though there are two slots.
  EXPECT_EQ(names(), std::vector<std::string>{"ho_c"});
  // Objects of an earlier iteration have no entry in the new list.
  EXPECT_FALSE(find("ho_a")->hoInfo->item) << "earlier objects are not collected again";
  findAndSettle("ho_c");
  tick(2);
  EXPECT_EQ(ho->currentIteration, 3);
  const std::vector<std::string> thirdList = names();
  EXPECT_EQ(std::set<std::string>(thirdList.begin(), thirdList.end()), (std::set<std::string>{"ho_d", "ho_e"}));
  findAndSettle("ho_d");
  EXPECT_FALSE(ho->finished);
  // The last find of the last iteration ends the game, and the total still reads 6.
  findAndSettle("ho_e");
  EXPECT_TRUE(ho->finished);
  EXPECT_EQ(global("##finished"), 1);
  EXPECT_EQ(numberOf(ho->totalItems), 6);
}

TEST_F(HoScenes, FoundAnimationTypeThreeWaitsSeventyTicks) {
  // "picked_ho_lamp" becomes the lamp's partner record, which carries the found animation; the cup
  // keeps the game from ending at the lamp's find.
  load(element("ho_lamp") + element("picked_ho_lamp") + element("ho_cup"), "fun start {\n  call ho_do_init\n}\n");
  call("start");
  // Three ticks after the start come before the picks in these tests; the partner link is checked
  // only after them.
  tick(3);
  ESceneElement* lamp = find("ho_lamp");
  HoSceneElementHoInfo* partner = find("picked_ho_lamp")->hoInfo;
  ASSERT_EQ(lamp->hoInfo->picked, find("picked_ho_lamp"));
  lamp->pick();
  // Ticks 1 to 69 after the pick: the partner is still in its appearing phase and its strike-out
  // has not begun.
  for (int t = 1; t < 70; t++) {
    tick();
    ASSERT_TRUE(partner->disappearing) << t;
    ASSERT_FALSE(partner->strikingOut) << t;
  }
  // The 70th tick ends the wait and starts the strike-out, and the lamp is hidden at that point.
  tick();
  EXPECT_FALSE(partner->disappearing);
  EXPECT_TRUE(partner->strikingOut) << "the strike-out starts 70 ticks after the find";
  EXPECT_EQ(partner->disappearType, 3);
  EXPECT_EQ(lamp->visible, 0) << "hidden once its partner is fully shown";
}

TEST_F(HoScenes, FoundAnimationTypeOneSweepsAndStaysFiniteForAZeroPhase) {
  // A disappear phase of 0 gives D = 0 on every tick, the case the next checks need.
  writeFile("data/game.cfg", "startup=room\nscenes.paths.gameplay=scenes/\nhud.ho.disappear_phase=0\n");
  // A 100 by 50 lamp at (300, 200); the cup keeps the game open. Type 0 replaces the fixture's
  // type 3.
  load(element("ho_lamp", 100, 50, 300, 200) + element("ho_cup"),
       "fun start {\n  set #e_override_ho_pick 0\n  call ho_do_init\n}\n");
  call("start");
  tick(3);
  ESceneElement* lamp = find("ho_lamp");
  HoSceneElementHoInfo* record = lamp->hoInfo;
  lamp->pick();
  tick(70);
  ASSERT_TRUE(record->disappearing);
  // After 70 ticks the timer has run down to 0 and the sweep is in progress.
  EXPECT_EQ(record->disappearTimer, 0);
  // D = 0 every tick: sin D / D is taken as 1, so the pulse is (1 + 0.22) x 0.2 + 1.
  EXPECT_NEAR(numberOf(lamp->transform.w), 100 * 1.244f, 0.01f);
  EXPECT_TRUE(std::isfinite(record->disappearMin[0]));
  // The sweep's span is the pulsed width: 100 x 1.244 = 124.4.
  EXPECT_NEAR(record->disappearMax[0] - record->disappearMin[0], 124.4f, 0.01f);
  tick(50);
  // After 50 more ticks: 50 x 0.01 x 124.4 = 62.2, half the span, so the sweep covers the span
  // after 100 ticks, within the 110 ticked here.
  EXPECT_NEAR(record->disappearProgress, 50 * 0.01f * 124.4f, 0.05f) << "t x 0.01 x speed x w";
  tick(60);
  EXPECT_FALSE(record->disappearing);
  EXPECT_EQ(lamp->visible, 0);
  // Once the sweep has ended the lamp is hidden.
  EXPECT_EQ(lamp->forces.z, 0);
}

TEST_F(HoScenes, MissingListBackgroundOfAZoomZoneIsReportedOnce) {
  // This test replaces the scene list with an "mho_test" scene and writes it by hand, without the
  // shared script of load(), so the only function is start.
  writeFile("data/main/scenes.cfg", "data/main/scenes/room/room\ndata/main/scenes/room/mho_test/mho_test\n");
  writeFile("data/main/scenes/room/mho_test/mho_test.scene", element("ho_a") + element("ho_b"));
  writeFile("data/main/scenes/room/mho_test/mho_test.script", "fun start {\n  call ho_do_init\n}\n");
  // The content is built as in load(), with errors collected into the fixture's vector.
  application = std::make_unique<HoApplication>(nullptr);
  application->errorCallback = [](const char* text, void* user) {
    static_cast<std::vector<std::string>*>(user)->push_back(text);
  };
  application->errorContext = &errors;
  content = std::make_unique<HoContent>(application.get(), "main", "main");
  content->load();
  ho = HoSceneHo::of(content->findScene(HoApplication::intern("room_mho_test")));
  ASSERT_NE(ho, nullptr);
  call("start");
  // Twenty updates, each of which draws the zone without the background element it needs.
  tick(20);
  int reports = 0;
  for (const std::string& text : errors)
    if (text.find("Missing element \"inventory_mho_background\" in scene room_mho_test") != std::string::npos) reports++;
  // The missing element is reported once over all twenty ticks, not on every tick.
  EXPECT_EQ(reports, 1);
}

TEST_F(HoScenes, SilhouetteCounterShowsFoundOfParts) {
  // A three-part vase and a cup, each with a "sil_" element that becomes its silhouette.
  load(element("ho_vase|1") + element("ho_vase|2") + element("ho_vase|3") + element("sil_vase") + element("ho_cup") +
           element("sil_cup"),
       "fun start {\n  set #ho_is_siluete 1\n  call ho_do_init\n}\n");
  call("start");
  tick(3);
  EXPECT_TRUE(ho->silhouetteMode);
  // Two entries, vase and cup, sit in the silhouette bar.
  ASSERT_EQ(ho->silhouetteBar.count, 2);
  HoSceneHOItem* vase = item("ho_vase");
  EXPECT_EQ(vase->silhouette, find("sil_vase"));
  EXPECT_TRUE(vase->enabled) << "enabled when it entered the bar";
  char text[16];
  HoSceneHo::silhouetteCounter(vase, text, sizeof text);
  // The counter is found parts over all parts: 0/3 before any find, 1/3 after one part.
  EXPECT_STREQ(text, "0/3");
  findAndSettle("ho_vase|2");
  HoSceneHo::silhouetteCounter(vase, text, sizeof text);
  EXPECT_STREQ(text, "1/3");
}

TEST_F(HoScenes, SilhouettePagesAndRefills) {
  std::string sceneText;
  char name[16];
  // Twelve objects, each followed by its "sil_" element.
  for (int i = 1; i <= 12; i++) {
    std::snprintf(name, sizeof name, "ho_s%02d", i);
    sceneText += element(name);
    std::snprintf(name, sizeof name, "sil_s%02d", i);
    sceneText += element(name);
  }
  std::string forced;
  for (int i = 1; i <= 12; i++) {
    char line[64];
    std::snprintf(line, sizeof line, "  set #ho_forced_object_%02d ~s%02d\n", i, i);
    forced += line;
  }
  struct Case {
    const char* name;
    const char* settings;
  };
  // Two start functions share the forced list of s01 .. s12 and a bar of five places. start_pages
  // adds a 30-tick delay between pages, and start_refill refills after two places are free. Both
  // begin with ho_reset.
  load(sceneText, "fun start_pages {\n" + forced +
                      "  set #ho_is_siluete 1\n  set #e_ho_siluete_visible_items_count 5\n"
                      "  set #ho_next_slot_delay 30\n  call ho_reset\n}\n"
                      "fun start_refill {\n" +
                      forced +
                      "  set #ho_is_siluete 1\n  set #e_ho_siluete_visible_items_count 5\n"
                      "  set #sil_refresh_after 2\n  call ho_reset\n}\n");
  auto barNames = [this] {
    std::vector<std::string> list;
    for (int i = 0; i < ho->silhouetteBar.count; i++) list.push_back(ho->silhouetteBar.data[i]->name);
    return list;
  };
  // Page mode: entries 1 to 5; once all five are complete and dissolved the next five come after the delay.
  call("start_pages");
  tick(3);
  EXPECT_EQ(barNames(), (std::vector<std::string>{"ho_s01", "ho_s02", "ho_s03", "ho_s04", "ho_s05"}));
  // All five bar entries are found in the same tick.
  for (int i = 1; i <= 5; i++) {
    std::snprintf(name, sizeof name, "ho_s%02d", i);
    find(name)->pick();
  }
  // Ticks until the last silhouette has dissolved and left the bar, up to 300.
  for (int i = 0; i < 300 && ho->silhouetteBar.count > 0; i++) tick();
  ASSERT_EQ(ho->silhouetteBar.count, 0) << "complete entries leave the bar";
  // The tick in which the last silhouette's sand effect ended sets the deadline 30 ticks on; the page comes
  // once it has passed.
  tick(30);
  EXPECT_EQ(ho->silhouetteBar.count, 0) << "the next page waits for the delay";
  tick();
  // The second page takes the next five entries in forced order.
  EXPECT_EQ(barNames(), (std::vector<std::string>{"ho_s06", "ho_s07", "ho_s08", "ho_s09", "ho_s10"}));

  // Refill mode: two places free bring two waiting entries in.
  call("start_refill");
  tick(3);
  EXPECT_EQ(barNames(), (std::vector<std::string>{"ho_s01", "ho_s02", "ho_s03", "ho_s04", "ho_s05"}));
  find("ho_s02")->pick();
  tick(75);
  for (int i = 0; i < 200 && ho->silhouetteBar.count == 5; i++) tick();
  // Once one entry has left, the bar holds four and waits for a second free place.
  EXPECT_EQ(ho->silhouetteBar.count, 4) << "one free place is not enough";
  find("ho_s04")->pick();
  tick(75);
  for (int i = 0; i < 200 && ho->silhouetteBar.count == 4; i++) tick();
  // After the second free place, s02 and s04 are gone and the two next waiting entries, s06 and
  // s07, are appended after the remaining three.
  EXPECT_EQ(barNames(), (std::vector<std::string>{"ho_s01", "ho_s03", "ho_s05", "ho_s06", "ho_s07"}));
}

TEST_F(HoScenes, StrikeOutPrefixStartsTenUnitsBehindTheLine) {
  struct Case {
    float s;
    int characters;
    float width;
    int grey;
  };
  // k = trunc((s - 10) x characters / width), within 0 .. characters.
  const Case cases[] = {{5, 10, 100, 0},  {10, 10, 100, 0},  {20, 10, 100, 1},   {19.9f, 10, 100, 0},
                        {60, 10, 100, 5}, {110, 10, 100, 10}, {130, 10, 100, 10}, {50, 0, 100, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(HoSceneHo::strikePrefixCharacters(c.s, c.characters, c.width), c.grey) << c.s << " " << c.characters;
}

// ---- saves ----------------------------------------------------------------------------------------------

namespace {

// Save tests: each one brings the scene to a mid-game state, writes it in one format, wipes the
// hidden-object state and reads it back, then compares snapshots.
class HoSaves : public HoScenes {
 protected:
  void loadMidStage() {
    // Four forced entries in three slots, so hat waits at index 3. The coin has two parts, the cup
    // has a target and the pen has a picked partner.
    load(element("ho_coin|1") + element("ho_coin|2") + element("ho_cup") + element("target_ho_cup") + element("ho_pen") +
             element("picked_ho_pen") + element("ho_hat"),
         "fun start {\n  set #ho_forced_object_01 ~coin\n  set #ho_forced_object_02 ~cup\n"
         "  set #ho_forced_object_03 ~pen\n  set #ho_forced_object_04 ~hat\n  call ho_do_init 0 3 0\n}\n");
    call("start");
    tick(3);
    // Coin part 1 is found and settled, so the coin is partly found.
    findAndSettle("ho_coin|1");
    find("ho_pen")->pick();
    // Only 10 ticks after the pen's pick, so its found animation is still running and its timers
    // are saved mid-way.
    tick(10);
  }
  // What a reader must give back: the scene fields, each entry and each element's record.
  struct Snapshot {
    bool started, finished;
    int iteration, iterations, visible;
    float total;
    std::vector<std::string> entries;
    std::vector<std::vector<float>> entryFields;
    // One float vector per element that has a record, in scene-element order.
    std::vector<std::vector<float>> records;
  };
  // Flattens the state into comparable values; booleans become 0 or 1.
  Snapshot snapshot() {
    Snapshot s{ho->started, ho->finished, ho->currentIteration, ho->totalIterations, ho->visibleSlots,
               numberOf(ho->totalItems), {}, {}, {}};
    for (int i = 0; i < ho->items.count; i++) {
      HoSceneHOItem* e = ho->items.data[i];
      s.entries.push_back(e->name);
      s.entryFields.push_back({static_cast<float>(e->index), e->x, e->y, static_cast<float>(e->foundOrderCounter),
                               static_cast<float>(e->foundCount), e->hasTarget ? 1.0f : 0.0f,
                               static_cast<float>(e->elements.count), e->alpha});
    }
    for (int i = 0; i < ho->elements.count; i++) {
      ESceneElement* element = ho->elements.data[i];
      HoSceneElementHoInfo* r = element->hoInfo;
      if (!r) continue;
      s.records.push_back({r->found ? 1.0f : 0.0f, static_cast<float>(r->foundIndex), r->disappearing ? 1.0f : 0.0f,
                           r->strikingOut ? 1.0f : 0.0f, static_cast<float>(r->disappearTimer), r->strikeoutWidth,
                           r->disappearProgress, r->foundTriggered ? 1.0f : 0.0f, r->wasInLastHo ? 1.0f : 0.0f,
                           r->item ? static_cast<float>(r->item->index) : -2.0f,
                           r->target ? 1.0f : 0.0f, r->picked == element ? 0.0f : 1.0f});
    }
    return s;
  }
  void expectSame(const Snapshot& a, const Snapshot& b) {
    EXPECT_EQ(a.started, b.started);
    EXPECT_EQ(a.finished, b.finished);
    EXPECT_EQ(a.iteration, b.iteration);
    EXPECT_EQ(a.iterations, b.iterations);
    EXPECT_EQ(a.visible, b.visible);
    EXPECT_EQ(a.total, b.total);
    EXPECT_EQ(a.entries, b.entries);
    EXPECT_EQ(a.entryFields, b.entryFields);
    EXPECT_EQ(a.records, b.records);
  }
  // Opens saved bytes at the scene's records, past the 'S' record the game-state reader takes itself.
  static ::testing::AssertionResult openScene(HoSaveStream& in, const std::vector<uint8_t>& bytes) {
    // The stream starts with a tag byte and a scene name before the hidden-object records. A
    // failed open or read reports the stream's error text.
    uint8_t tag = 0;
    const char* name = nullptr;
    if (!in.openReadBytes(bytes.data(), bytes.size()) || !in.serializeByte(&tag) || !in.serializeString(&name))
      return ::testing::AssertionFailure() << in.error();
    if (tag != 'S') return ::testing::AssertionFailure() << "tag " << static_cast<int>(tag);
    return ::testing::AssertionSuccess();
  }
  // The hidden-object state is wiped the way a reload finds it: a fresh list, fresh records.
  void wipe() {
    // After the wipe no state from before the save can remain: the list is cleared and every
    // record is reset.
    ho->clearGame();
    for (int i = 0; i < ho->elements.count; i++)
      if (HoSceneElementHoInfo* record = ho->elements.data[i]->hoInfo) {
        record->wasInLastHo = false;
        record->init(ho->elements.data[i]);
      }
    ho->started = ho->finished = false;
    // Twelve differs from the three slots of the saved game, so the comparison shows the slot
    // count was read back.
    ho->visibleSlots = 12;
  }
};

}  // namespace

TEST_F(HoSaves, BinaryRoundTripOfAMidStageList) {
  loadMidStage();
  const Snapshot before = snapshot();
  ASSERT_EQ(before.entries.size(), 4u);
  HoSaveStream out(content.get());
  ASSERT_TRUE(out.beginWrite());
  ASSERT_TRUE(ho->serializeBinary(&out));
  // A copy of the written bytes, taken before the wipe and reused by the reader.
  const std::vector<uint8_t> bytes = out.buffer;
  wipe();
  HoSaveStream in(content.get());
  ASSERT_TRUE(openScene(in, bytes));
  ASSERT_TRUE(ho->serializeBinary(&in)) << in.error();
  // The reader must use every byte, which shows reading and writing cover the same records.
  EXPECT_TRUE(in.atEnd());
  expectSame(before, snapshot());
  EXPECT_EQ(find("ho_coin|1")->visible, 0) << "a found object stays hidden";
  EXPECT_EQ(find("picked_ho_pen")->visible, 0);
  // The game goes on from the restored state.
  tick(75);
  EXPECT_EQ(item("ho_pen")->foundCount, 1);
}

TEST_F(HoSaves, XmlRoundTripOfAMidStageList) {
  loadMidStage();
  const Snapshot before = snapshot();
  HoSaveDocument out(content.get());
  // Writes into a "Scene" node under the global document; the same node name is looked up when
  // reading.
  out.reset(folder.str().c_str());
  out.setCurrent(out.globalDocument().append_child("Scene"));
  ASSERT_TRUE(ho->serializeXml(&out));
  const std::string text = HoSaveDocument::printDocument(out.globalDocument());
  // The printed text names the list and the found-trigger fields, which shows both were written as
  // XML.
  EXPECT_NE(text.find("HO_ITEMS"), std::string::npos);
  EXPECT_NE(text.find("_HOFoundTriggered"), std::string::npos);
  wipe();
  HoSaveDocument in(content.get());
  ASSERT_TRUE(in.globalDocument().load_string(text.c_str()));
  // The document is switched from writing to reading before the scene reads its node.
  in.writing = 0;
  in.resolving = 1;
  in.setCurrent(in.globalDocument().child("Scene"));
  ASSERT_TRUE(ho->serializeXml(&in));
  expectSame(before, snapshot());
}

TEST_F(HoSaves, VersionTwentyThreeRestoresEntriesInAGridOfNoSlots) {
  loadMidStage();
  HoSaveStream out(content.get());
  ASSERT_TRUE(out.beginWrite(23));
  // Only the base scene's part is written through HoScene; the hidden-object records that follow
  // are written by hand in the old layout.
  ASSERT_TRUE(ho->HoScene::serializeBinary(&out));
  // The version-23 form: no entry count and no total after the scene fields.
  uint8_t tag = 'H', started = 1, finished = 0;
  // Three visible slots, with iteration and iteration count 0.
  int32_t iteration = 0, iterations = 0, visible = 3;
  ASSERT_TRUE(out.serializeByte(&tag) && out.serializeByte(&started) && out.serializeByte(&finished) &&
              out.serializeInt(&iteration) && out.serializeInt(&iterations) && out.serializeInt(&visible));
  for (int i = 0; i < 3; i++) {
    tag = 'O';
    // Each of the first three entries follows an 'O' tag, and 'X' ends the records.
    ASSERT_TRUE(out.serializeByte(&tag) && ho->items.data[i]->serializeBinary(&out));
  }
  tag = 'X';
  ASSERT_TRUE(out.serializeByte(&tag));
  const std::vector<uint8_t> bytes = out.buffer;
  HoSaveStream in(content.get());
  ASSERT_TRUE(openScene(in, bytes));
  ASSERT_EQ(in.version, 23);
  ASSERT_TRUE(ho->serializeBinary(&in));
  ASSERT_EQ(ho->items.count, 3);
  // One column at x 512, rows of 23 going up from 711 - 23 / 2.
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(ho->items.data[i]->x, 512.0f) << i;
    // Row i sits at 711 - 11.5 - 23i: 699.5, 676.5 and 653.5.
    EXPECT_EQ(ho->items.data[i]->y, 711 - 11.5f - 23.0f * static_cast<float>(i)) << i;
  }
}

TEST_F(HoSaves, UnknownRecordFailsTheLoad) {
  loadMidStage();
  HoSaveStream out(content.get());
  ASSERT_TRUE(out.beginWrite());
  // The base scene's part is followed directly by an unknown 'Q' tag and then the end tag.
  ASSERT_TRUE(ho->HoScene::serializeBinary(&out));
  uint8_t tag = 'Q';
  ASSERT_TRUE(out.serializeByte(&tag));
  tag = 'X';
  ASSERT_TRUE(out.serializeByte(&tag));
  const std::vector<uint8_t> bytes = out.buffer;
  // The log is cleared so the search below sees only this load's messages.
  clearLogBuffer();
  HoSaveStream in(content.get());
  ASSERT_TRUE(openScene(in, bytes));
  EXPECT_FALSE(ho->serializeBinary(&in));
  // 'Q' is byte 81, and the error names it together with the scene.
  EXPECT_NE(logText().find("ERROR: unknown record 81 in the hidden-object save of scene room_ho_test"),
            std::string::npos)
      << logText();
}
