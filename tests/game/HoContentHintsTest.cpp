// Hints and location tasks over a loaded content: what a hint request publishes to the HUD script (an
// element here, a portal to another room, a zoom zone, an item to use, a task, a pan arrow, the task-info
// fallback), that requests start from nothing, the glitter pick, the portal loop, and the location check.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "SceneObjects/ETaskInfo.h"
#include "core/HoAngleTables.h"
#include "commands/HoScriptCommands.h"
#include "game/HoContentTestSupport.h"
#include "platform/KGame.h"
#include "script/HoScriptTask.h"

namespace {

// Each test writes its scene files into the fixture's folder and calls load() to build the
// content, with the HUD scene first. It then asks content->hints() for a request and reads what
// was published from the HUD scene's script variables. Across the tests #hint_shown is 0 for
// nothing, 1 for an element of the active scene, 2 for a portal or pan arrow that leads on, and 3
// for a task with its own hint.
class Hints : public LoadedContentTest {
 protected:
  void SetUp() override {
    LoadedContentTest::SetUp();
    // Included scripts are found from the current folder, which the game makes its data folder.
    savedFolder = std::filesystem::current_path();
    // Changed after the base SetUp, which provides folder, and put back in TearDown only after the
    // base TearDown, so the content's whole life runs with this folder as the current one.
    std::filesystem::current_path(folder.path());
    // Done before load() compiles any scene script. The task_*.script files and the HUD scene are
    // written for every test; the HUD scene stays empty because the hint values are read from its
    // script context.
    registerMainCommandTable();
    buildSineTables();
    writeFile("data/game.cfg", "startup=room\nscenes.paths.inventory=inventory/\n");
    writeFile("data/scripts/task_portal.script", "init {\n  enable\n}\non_goto 2 {\n  goto #$\n}\n");
    writeFile("data/scripts/task_zz.script", "init {\n  enable\n}\non_goto {\n  open #$\n}\n");
    writeFile("data/scripts/task_inventory.script", "init {\n  enable\n}\non_click 4 {\n  pick #$\n}\n");
    writeFile("x/y/common/hud/hud.scene", "");
  }
  void TearDown() override {
    // The fixture owns every task info that taskInfo() made, and their arrays were allocated with
    // new[]. All of them are freed before the base TearDown releases the content.
    for (ETaskInfo* info : infos) {
      delete[] info->states;
      delete[] info->noHint;
      delete info;
    }
    LoadedContentTest::TearDown();
    std::filesystem::current_path(savedFolder);
  }

  // Loads the content of the scene lines (after the HUD's) and makes `active` the main and active scene.
  void load(const std::string& sceneLines, const char* active = "room") {
    // The HUD line always comes first, ahead of the test's own lines. If the HUD or the active
    // scene is missing, the ASSERT marks the test failed and returns from load().
    writeFile("data/main/scenes.cfg", "x/y/common/hud/hud\n" + sceneLines);
    loadContent();
    hud = scene("hud");
    ASSERT_NE(hud, nullptr);
    HoScene* start = scene(active);
    ASSERT_NE(start, nullptr);
    // The main scene and activeScene are both set, as the portal test does again when it switches
    // to room2. Each scene in the content's list, the HUD included, then gets one update() before
    // the test makes any request.
    content->setMainScene(start);
    content->activeScene = start;
    for (int i = 0; i < content->scenes.count; i++) content->scenes.data[i]->update();
  }
  EValue* hudValue(const char* name) { return hud->scriptContext->getVariable(HoApplication::intern(name))->value; }
  // -999 stands for a value that is not a number, so an expectation of 0 fails when a variable was
  // left as none instead of being reset to the number 0.
  float hudNumber(const char* name) {
    EValue* value = hudValue(name);
    return value->kind == EValueKind::Number ? value->number : -999;
  }
  ESceneElement* element(const char* sceneName, const char* name) {
    return scene(sceneName)->findElement(HoApplication::intern(name));
  }
  // Writes into the content's global script context, where the native form of checkLocationTasks
  // reads "##check_location_name".
  void setGlobal(const char* name, const EValue& value) {
    *content->scriptState.globalContext->getVariable(HoApplication::intern(name))->value = value;
  }
  // A task info of the scene towards a target scene.
  void taskInfo(HoScene* owner, const char* name, const char* states, HoScene* target) {
    // The states string is copied, and the noHint string has the same length and is all '0': for
    // "2" it is "0". target may be null, as in the single-scene test. The info goes both into
    // owner->taskInfos and into infos, which TearDown frees.
    auto* info = new ETaskInfo();
    info->name = HoApplication::intern(name);
    info->states = new char[std::strlen(states) + 1];
    std::strcpy(info->states, states);
    info->noHint = new char[std::strlen(states) + 1];
    std::memset(info->noHint, '0', std::strlen(states));
    info->noHint[std::strlen(states)] = 0;
    info->scene = target;
    owner->taskInfos.add(info);
    infos.push_back(info);
  }

  HoScene* hud = nullptr;
  std::vector<ETaskInfo*> infos;
  std::filesystem::path savedFolder;
};

}  // namespace

// The lamp's action gives nothing to hint, so the request clears the shown code and the element
// left from an earlier hint, and the item stays none.
TEST_F(Hints, ARequestWithNothingToHintLeavesTheHintValuesReset) {
  writeFile("a/b/data/scenes/room/room.scene", "O lamp\nW 40\nH 40\n");
  writeFile("a/b/data/scenes/room/room.script", "action light $lamp {\n  on_click { }\n}\n");
  load("a/b/data/scenes/room/room\n");
  // A hint still showing from before.
  hudValue("#hint_shown")->setNumber(1);
  hudValue("#hint_element")->setPointer(EValueKind::Element, element("room", "lamp"));
  content->hints().showHint();
  EXPECT_EQ(hudNumber("#hint_shown"), 0);
  EXPECT_TRUE(hudValue("#hint_element")->isNone());
  EXPECT_TRUE(hudValue("#hint_element_item")->isNone());
}

TEST_F(Hints, WithoutAnActiveSceneARequestOnlyResets) {
  writeFile("a/b/data/scenes/room/room.scene", "O coin\nW 40\nH 40\n");
  writeFile("a/b/data/scenes/room/room.script", "task take_coin $coin {\n  init { enable }\n  on_click { }\n}\n");
  load("a/b/data/scenes/room/room\n");
  // With activeScene null the request only resets: #hint_shown and #hint_for_glitter go back to 0,
  // and both element slots go to none.
  content->activeScene = nullptr;
  hudValue("#hint_shown")->setNumber(2);
  hudValue("#hint_for_glitter")->setNumber(1);
  hudValue("#hint_element")->setPointer(EValueKind::Element, element("room", "coin"));
  hudValue("#hint_element_2")->setPointer(EValueKind::Element, element("room", "coin"));
  content->hints().addHintCandidate(element("room", "coin"), nullptr);  // left over from an earlier request
  content->hints().showHint();
  EXPECT_EQ(hudNumber("#hint_shown"), 0);
  EXPECT_EQ(hudNumber("#hint_for_glitter"), 0);
  EXPECT_TRUE(hudValue("#hint_element")->isNone());
  EXPECT_TRUE(hudValue("#hint_element_2")->isNone());
  // The glitter request still sets #hint_for_glitter to 1 but picks no element, so the coin added
  // as a candidate before showHint is not drawn.
  content->hints().showGlitterHint();
  EXPECT_EQ(hudNumber("#hint_for_glitter"), 1);
  EXPECT_TRUE(hudValue("#hint_glitter_element")->isNone());
}

TEST_F(Hints, AnElementOfTheActiveSceneIsHintedWhereItIs) {
  // The hint's position is checked against the coin's own centre, cx and cy, not against the
  // numbers in the scene file.
  writeFile("a/b/data/scenes/room/room.scene",
            "O coin\nW 40\nH 40\nX 1\nK 0 300\nY 1\nK 0 450\nO lamp\nW 40\nH 40\nX 1\nK 0 600\nY 1\nK 0 200\n");
  writeFile("a/b/data/scenes/room/room.script",
            "action light $lamp {\n  init { enable }\n  on_click { }\n}\n"
            "task take_coin $coin {\n  init { enable }\n  on_click { }\n}\n");
  load("a/b/data/scenes/room/room\n");
  ESceneElement* coin = element("room", "coin");
  content->hints().showHint();
  EXPECT_EQ(hudNumber("#hint_shown"), 1);
  EXPECT_EQ(hudValue("#hint_element")->asElement(), coin);  // the action's lamp offers nothing
  EXPECT_FLOAT_EQ(hudNumber("#hint_x"), coin->cx.number);
  EXPECT_FLOAT_EQ(hudNumber("#hint_y"), coin->cy.number);
  EXPECT_TRUE(hudValue("#hint_scene")->isNone());
}

TEST_F(Hints, AUseOfAPickedItemNamesTheItem) {
  writeFile("data/main/inventory/inventory.cfg", "coin\n");
  writeFile("a/b/data/scenes/room/room.scene", "O door\nW 128\nH 192\n");
  writeFile("a/b/data/scenes/room/room.script",
            "task open_door $door {\n  init { enable }\n  on_use ^coin {\n    complete\n  }\n}\n");
  load("a/b/data/scenes/room/room\n");
  HoInventoryItem* coin = content->findInventoryItem(HoApplication::intern("coin"));
  ASSERT_NE(coin, nullptr);
  // The use hint counts only once the item is held. Picked, count and totalCount are all set to 1
  // before the second request, which publishes the door with the coin as #hint_element_item.
  content->hints().showHint();
  EXPECT_EQ(hudNumber("#hint_shown"), 0) << "the coin is not picked yet";
  coin->picked.setNumber(1);
  coin->count.setNumber(1);
  coin->totalCount.setNumber(1);
  content->hints().showHint();
  EXPECT_EQ(hudNumber("#hint_shown"), 1);
  EXPECT_EQ(hudValue("#hint_element")->asElement(), element("room", "door"));
  EXPECT_EQ(hudValue("#hint_element_item")->asInventoryItem(), coin);
}

TEST_F(Hints, ATaskWithItsOwnHintIsPublishedAsTheTask) {
  writeFile("a/b/data/scenes/room/room.scene", "O wall\n");
  writeFile("a/b/data/scenes/room/room.script", "task riddle $wall {\n  init { enable }\n  on_hint { }\n}\n");
  load("a/b/data/scenes/room/room\n");
  // A task with an on_hint block is published with code 3, and #hint_element holds the task itself
  // rather than its element.
  content->hints().showHint();
  EXPECT_EQ(hudNumber("#hint_shown"), 3);
  EXPECT_EQ(hudValue("#hint_element")->asTask(), scene("room")->scriptContext->getTask(HoApplication::intern("riddle")));
}

TEST_F(Hints, AHintThroughAPortalPointsAtThePortalAndNamesTheRoom) {
  writeFile("a/b/data/scenes/room/room.scene", "O portal_room2\nW 64\nH 128\nX 1\nK 0 960\nY 1\nK 0 500\n");
  writeFile("a/b/data/scenes/room2/room2.scene", "O door\nW 128\nH 192\nO portal_room\nW 64\nH 128\n");
  writeFile("a/b/data/scenes/room2/room2.script", "task knock $door {\n  init { enable }\n  on_click { }\n}\n");
  load("a/b/data/scenes/room/room\na/b/data/scenes/room2/room2\n");
  ESceneElement* portal = element("room", "portal_room2");
  ASSERT_EQ(portal->portalScene, scene("room2"));
  content->hints().showHint();
  // The work is one room away, so code 2 points at the portal in the active room, with the
  // portal's centre as #hint_x, and both #hint_scene and #hint_scene2 name room2.
  EXPECT_EQ(hudNumber("#hint_shown"), 2);
  EXPECT_EQ(hudValue("#hint_element")->asElement(), portal);
  EXPECT_EQ(hudValue("#hint_scene")->asScene(), scene("room2"));
  EXPECT_EQ(hudValue("#hint_scene2")->asScene(), scene("room2"));
  EXPECT_FLOAT_EQ(hudNumber("#hint_x"), portal->cx.number);
  // The search kept nothing of its path.
  EXPECT_EQ(content->hints().pathRecords(), 0);

  // In the second room the door itself is the hint.
  content->setMainScene(scene("room2"));
  content->activeScene = scene("room2");
  content->hints().showHint();
  EXPECT_EQ(hudNumber("#hint_shown"), 1);
  EXPECT_EQ(hudValue("#hint_element")->asElement(), element("room2", "door"));
}

TEST_F(Hints, TwoRoomsWhosePortalsLeadToEachOtherEndTheSearch) {
  // The first room leads to the second, which leads back and to a third, which leads to both; nothing
  // anywhere has work.
  writeFile("a/b/data/scenes/room/room.scene", "O portal_room2\nW 64\nH 128\n");
  writeFile("a/b/data/scenes/room2/room2.scene", "O portal_room\nW 64\nH 128\nO portal_room3\nW 64\nH 128\n");
  writeFile("a/b/data/scenes/room3/room3.scene", "O portal_room\nW 64\nH 128\nO portal_room2\nW 64\nH 128\n");
  load("a/b/data/scenes/room/room\na/b/data/scenes/room2/room2\na/b/data/scenes/room3/room3\n");
  ASSERT_EQ(element("room2", "portal_room")->portalScene, scene("room"));
  ASSERT_EQ(element("room3", "portal_room2")->portalScene, scene("room2"));
  // Every room reaches the others, so the search has to stop at rooms it has already seen. With no
  // work anywhere the request shows nothing and both candidate lists end up empty.
  content->hints().showHint();
  EXPECT_EQ(hudNumber("#hint_shown"), 0);
  EXPECT_EQ(content->hints().candidates().count + content->hints().candidatesElsewhere().count, 0);
  // checkLocationTasks answers -1 for a location without work and 0 for one with work, as the
  // later location tests show.
  content->hints().checkLocationTasks(hudValue("#answer"), scene("room"));
  EXPECT_EQ(hudNumber("#answer"), -1);
  content->hints().showGlitterHint();
  EXPECT_TRUE(hudValue("#hint_glitter_element")->isNone());
}

// Records of zoom zones are scanned even after a candidate is found and are never checked against the
// visited scenes by the event definitions: two zones leading to each other would be queued for ever.
TEST_F(Hints, ZoomZonesLeadingToEachOtherEndTheSearch) {
  writeFile("a/b/data/scenes/room/room.scene", "O coin\nW 40\nH 40\nO lid\nW 40\nH 40\n");
  writeFile("a/b/data/scenes/room/room.script",
            "task take_coin $coin {\n  init { enable }\n  on_click { }\n}\n"
            "action open_lid $lid {\n  init { enable }\n  on_goto { }\n}\n");
  writeFile("a/b/data/scenes/room2/room2.scene", "O back\nW 40\nH 40\n");
  writeFile("a/b/data/scenes/room2/room2.script", "action go_back $back {\n  init { enable }\n  on_goto { }\n}\n");
  load("a/b/data/scenes/room/room\na/b/data/scenes/room2/room2\n");
  // The zones are set by hand after load(): the lid leads to room2, and room2's back leads to the
  // room again.
  element("room", "lid")->zoomZoneScene = scene("room2");
  element("room2", "back")->zoomZoneScene = scene("room");
  content->hints().showHint();
  // The search still ends and finds the coin, which is also the only glitter candidate.
  EXPECT_EQ(hudNumber("#hint_shown"), 1);
  EXPECT_EQ(hudValue("#hint_element")->asElement(), element("room", "coin"));
  content->hints().showGlitterHint();
  EXPECT_EQ(hudValue("#hint_glitter_element")->asElement(), element("room", "coin"));
  EValue* answer = hudValue("#answer");
  content->hints().checkLocationTasks(answer, scene("room2"));
  EXPECT_TRUE(answer->isNumber(0));  // through the zone of room2: the coin counts
}

TEST_F(Hints, AZoomZoneCandidateNamedZzIsPublishedHere) {
  writeFile("a/b/data/scenes/room/room.scene", "O zz_box\nW 96\nH 64\nX 1\nK 0 420\nY 1\nK 0 560\n");
  writeFile("a/b/data/scenes/room/zz_box/zz_box.scene", "O key\nW 64\nH 64\n");
  writeFile("a/b/data/scenes/room/zz_box/zz_box.script", "task turn_key $key {\n  init { enable }\n  on_click { }\n}\n");
  load("a/b/data/scenes/room/room\na/b/data/scenes/room/zz_box/zz_box\n");
  ESceneElement* zone = element("room", "zz_box");
  // The zone's scene is named after the room and the zone: room_zz_box.
  ASSERT_EQ(zone->zoomZoneScene, scene("room_zz_box"));
  content->hints().showHint();
  // The key is a candidate elsewhere, reached through the zone's element: rule e, but a "zz_" element is
  // hinted here.
  ASSERT_EQ(content->hints().candidatesElsewhere().count, 1);
  EXPECT_EQ(content->hints().candidatesElsewhere()[0], zone);
  EXPECT_EQ(content->hints().ownLocationCount(), 0);
  // The key counts as a candidate elsewhere and there is no own-location candidate, yet the zone
  // is published as an element here: code 1, with no scene named.
  EXPECT_EQ(hudNumber("#hint_shown"), 1);
  EXPECT_EQ(hudValue("#hint_element")->asElement(), zone);
  EXPECT_TRUE(hudValue("#hint_scene")->isNone());
  EXPECT_TRUE(hudValue("#hint_scene2")->isNone());
}

TEST_F(Hints, AnElementTwoPanZonesRightIsHintedByTheRightArrow) {
  // The view: a backdrop of one screen with zone 11 in it; zones 12 and 13 follow to the right.
  auto placed = [](const std::string& name, int w, int h, int x, int y) {
    return "O " + name + "\nW " + std::to_string(w) + "\nH " + std::to_string(h) + "\nR 1\nK 0 1\nS 1\nK 0 1\nX 1\nK 0 " +
           std::to_string(x) + "\nY 1\nK 0 " + std::to_string(y) + "\n";
  };
  std::string scene = placed("BACKDROP", 1024, 768, 512, 384);
  // The three pan zones sit at x 512, 1536 and 2560, one screen width apart. The chest at 2600 is
  // nearest the third, two zones to the right of the first.
  for (int i = 0; i < 3; i++) scene += placed("pan_scene_1" + std::to_string(i + 1), 1024, 768, 512 + 1024 * i, 384);
  scene += placed("pan_right", 64, 64, 980, 384) + placed("pan_left", 64, 64, 44, 384);
  scene += placed("chest", 96, 64, 2600, 400);
  writeFile("a/b/data/scenes/room/room.scene", scene);
  writeFile("a/b/data/scenes/room/room.script",
            "init {\n  set #e_is_panning 1\n}\ntask open_chest $chest {\n  init { enable }\n  on_click { }\n}\n");
  load("a/b/data/scenes/room/room\n");
  ESceneElement* arrow = element("room", "pan_right");
  content->hints().showHint();
  // The room's init sets #e_is_panning, so the chest is hinted through the right arrow with code
  // 2. #hint_element_item is the number 0 here, not none, and the arrow's pointer_index property
  // is expected to be 3.
  EXPECT_EQ(hudNumber("#hint_shown"), 2);
  EXPECT_EQ(hudValue("#hint_element")->asElement(), arrow);
  EXPECT_TRUE(hudValue("#hint_element_2")->isNone());
  EXPECT_EQ(hudNumber("#hint_element_item"), 0);
  EXPECT_FLOAT_EQ(hudNumber("#hint_x"), arrow->cx.number);
  ENamedValue* pointer = arrow->getProperty(HoApplication::intern("pointer_index"), false);
  ASSERT_NE(pointer, nullptr);
  EXPECT_TRUE(pointer->value.isNumber(3));

  // "ignore_panning" 1 hints the element itself.
  element("room", "chest")->getProperty(HoApplication::intern("ignore_panning"), true)->value.setNumber(1);
  content->hints().showHint();
  EXPECT_EQ(hudNumber("#hint_shown"), 1);
  EXPECT_EQ(hudValue("#hint_element")->asElement(), element("room", "chest"));
}

TEST_F(Hints, AGlitterNeverPicksTheSameCandidateTwiceInARow) {
  writeFile("a/b/data/scenes/room/room.scene", "O a\nW 20\nH 20\nO b\nW 20\nH 20\nO c\nW 20\nH 20\n");
  writeFile("a/b/data/scenes/room/room.script",
            "task ta $a {\n  init { enable }\n  on_click { }\n}\ntask tb $b {\n  init { enable }\n  on_click { }\n}\n"
            "task tc $c {\n  init { enable }\n  on_click { }\n}\n");
  load("a/b/data/scenes/room/room\n");
  // A fixed seed makes the 200 draws repeat run after run. With three candidates, the test checks
  // that no two consecutive picks match and that every candidate is drawn at least once.
  seedRandom(12345);
  std::set<ESceneElement*> seen;
  ESceneElement* previous = nullptr;
  for (int i = 0; i < 200; i++) {
    content->hints().showGlitterHint();
    ESceneElement* pick = hudValue("#hint_glitter_element")->asElement();
    ASSERT_NE(pick, nullptr);
    EXPECT_NE(pick, previous) << "draw " << i;
    EXPECT_FLOAT_EQ(hudNumber("#hint_glitter_x"), pick->cx.number);
    previous = pick;
    seen.insert(pick);
  }
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(hudNumber("#hint_for_glitter"), 1);
}

TEST_F(Hints, WithoutCandidatesTheTaskInfoLeadsToTheRoomWithWork) {
  writeFile("a/b/data/scenes/room/room.scene", "O portal_room2\nW 64\nH 128\n");
  writeFile("a/b/data/scenes/room2/room2.scene", "");
  load("a/b/data/scenes/room/room\na/b/data/scenes/room2/room2\n");
  // The second room's tasks are not loaded: only their task states say it has work.
  scene("room2")->hasHintWork = 1;
  // The room's task info, with state "2", points at room2. With no candidate anywhere, the request
  // falls back to it and hints the portal towards room2 with code 2.
  taskInfo(scene("room"), "go", "2", scene("room2"));
  content->hints().showHint();
  EXPECT_EQ(hudNumber("#hint_shown"), 2);
  EXPECT_EQ(hudValue("#hint_element")->asElement(), element("room", "portal_room2"));
  EXPECT_EQ(hudValue("#hint_scene2")->asScene(), scene("room2"));
}

TEST_F(Hints, ALocationWhoseZoneHasAStartedSkipHasWork) {
  writeFile("a/b/data/scenes/room/room.scene", "O zz_box\nW 96\nH 64\n");
  writeFile("a/b/data/scenes/room/zz_box/zz_box.scene", "O skip\nW 40\nH 40\n");
  writeFile("a/b/data/scenes/room2/room2.scene", "");
  // room2 is the active scene, so the room is checked from outside.
  load("a/b/data/scenes/room/room\na/b/data/scenes/room/zz_box/zz_box\na/b/data/scenes/room2/room2\n", "room2");
  EValue* answer = hudValue("#answer");
  content->hints().checkLocationTasks(answer, scene("room"));
  EXPECT_TRUE(answer->isNumber(-1));
  // A started skip in the room's zone scene turns the answer to 0, although no candidate is added.
  setScriptNumber(scene("room_zz_box"), "#skip_started", 1);
  content->hints().checkLocationTasks(answer, scene("room"));
  EXPECT_TRUE(answer->isNumber(0));
  EXPECT_EQ(content->hints().candidates().count, 0);

  // The native form: the location by name, the answer into "##location_tasks_state".
  setScriptNumber(scene("room_zz_box"), "#skip_started", 0);
  setGlobal("##check_location_name", EValue::makeText(HoApplication::intern("room")));
  // A null answer and a null scene select the native form. It reads the location from the global
  // name and writes to "##location_tasks_state", where an enabled skip also counts as work.
  content->hints().checkLocationTasks(nullptr, nullptr);
  const EValue* state = content->scriptState.globalContext->getVariable(HoApplication::intern("##location_tasks_state"))->value;
  EXPECT_TRUE(state->isNumber(-1));
  setScriptNumber(scene("room_zz_box"), "#skip_enabled", 1);
  content->hints().checkLocationTasks(nullptr, nullptr);
  EXPECT_TRUE(state->isNumber(0));
}

TEST_F(Hints, ALocationWithATaskHasWork) {
  writeFile("a/b/data/scenes/room/room.scene", "O lever\nW 40\nH 40\n");
  writeFile("a/b/data/scenes/room/room.script", "task pull $lever {\n  init { enable }\n  on_click { }\n}\n");
  writeFile("a/b/data/scenes/room2/room2.scene", "");
  load("a/b/data/scenes/room/room\na/b/data/scenes/room2/room2\n", "room2");
  EValue* answer = hudValue("#answer");
  content->hints().checkLocationTasks(answer, scene("room"));
  EXPECT_TRUE(answer->isNumber(0));
  content->hints().checkLocationTasks(answer, scene("room2"));
  EXPECT_TRUE(answer->isNumber(-1));

  // With XML saves in single-scene mode the task states answer.
  content->xmlSaves = 1;
  content->singleScene = 1;
  content->hints().checkLocationTasks(answer, scene("room"));
  EXPECT_TRUE(answer->isNumber(-1)) << "no task state says so";
  taskInfo(scene("room"), "pull", "2", nullptr);
  content->hints().checkLocationTasks(answer, scene("room"));
  EXPECT_TRUE(answer->isNumber(0));
}

TEST_F(Hints, TheHintNativesOfTheHudAndTheJournal) {
  writeFile("x/y/common/hud/hud.script", "fun ask {\n  call engine_request_hint\n}\n");
  writeFile("x/y/common/journal/journal.script", "fun check {\n  call check_location_tasks\n}\n");
  writeFile("a/b/data/scenes/room/room.scene", "O coin\nW 40\nH 40\n");
  writeFile("a/b/data/scenes/room/room.script", "task take_coin $coin {\n  init { enable }\n  on_click { }\n}\n");
  // The journal scene is loaded with the room so that its script function can be called. ask and
  // check call the natives, which give the same results as calling hints() directly.
  load("x/y/common/journal/journal\na/b/data/scenes/room/room\n");
  hud->scriptContext->getFunction(HoApplication::intern("ask"))->call(true, nullptr);
  EXPECT_EQ(hudNumber("#hint_shown"), 1);
  EXPECT_EQ(hudValue("#hint_element")->asElement(), element("room", "coin"));
  setGlobal("##check_location_name", EValue::makeText(HoApplication::intern("room")));
  scene("journal")->scriptContext->getFunction(HoApplication::intern("check"))->call(true, nullptr);
  EXPECT_TRUE(content->scriptState.globalContext->getVariable(HoApplication::intern("##location_tasks_state"))
                  ->value->isNumber(0));
}
