// Mini-scenes over the main scene: the two stacks by "#layer", opening and closing times, the signals of
// each step, reopening, plus scenes, closing everything that does not block it, the zoom with the bounce
// curve and the placement of a mini-scene and of the main scene's camera.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneCamera.h"
#include "SceneObjects/SceneTypeResolver.h"
#include "commands/HoScriptCommands.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "core/HoGame.h"
#include "game/HoContent.h"
#include "game/HoContentTestSupport.h"
#include "script/HoScriptCommandDescription.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptSignal.h"
#include "support/DataFolderTest.h"

namespace {

class MiniScenes : public LoadedContentTest {
 protected:
  // A content with the room, its zoom zones, a panel and a map, the room as main scene.
  void load(const std::string& gameConfig = "") {
    writeFile("data/game.cfg", "startup=room\n" + gameConfig);
    // The room's scripts open and close its mini-scenes through the commands.
    registerMainCommandTable();
    writeFile("a/b/data/scenes/room/room.scene", "O zz_box\nO panel\nO lamp\n");
    writeFile("a/b/data/scenes/room/room.script",
              "task drag_lamp $lamp {\n  on_end_move {\n    add #ended 1\n  }\n}\n"
              "fun by_scene {\n  open room_zz_shelf\n}\nfun by_text {\n  open ~map\n}\n"
              "fun by_zone_element {\n  open $zz_box\n}\nfun by_named_element {\n  open_transparent $panel\n}\n"
              "fun by_unknown_name {\n  open ~nowhere\n}\n"
              "fun close_box {\n  close room_zz_box\n}\nfun close_top {\n  close\n}\n"
              "fun close_everything {\n  close_all_scenes 0\n}\n");
    writeFile("data/main/scenes.cfg",
              "x/y/common/hud/hud\na/b/data/scenes/room/room\na/b/data/scenes/room/room/zz_box\n"
              "a/b/data/scenes/room/room/zz_shelf\na/b/data/scenes/panel/panel\na/b/data/scenes/map/map\n");
    loadContent();
    room = scene("room");
    box = scene("room_zz_box");
    shelf = scene("room_zz_shelf");
    panel = scene("panel");
    map = scene("map");
    ASSERT_TRUE(room && box && shelf && panel && map);
    content->setMainScene(room);
  }
  // Reads and clears a raised signal of the scene's script.
  bool takeSignal(HoScene* s, const char* name) {
    HoScriptSignal* signal = s->scriptContext->getSignal(HoApplication::intern(name));
    const bool raised = signal->raised != 0;
    signal->raised = 0;
    return raised;
  }
  EMiniSceneInfo* record(HoScene* s) {
    for (EArray<EMiniSceneInfo*, 0>* stack : {&content->lowerMiniScenes, &content->upperMiniScenes})
      for (int i = 0; i < stack->count; i++)
        if (stack->data[i]->scene == s) return stack->data[i];
    return nullptr;
  }
  std::vector<HoScene*> stack(bool upper) {
    EArray<EMiniSceneInfo*, 0>& list = upper ? content->upperMiniScenes : content->lowerMiniScenes;
    std::vector<HoScene*> scenes;
    for (int i = 0; i < list.count; i++) scenes.push_back(list.data[i]->scene);
    return scenes;
  }
  void steps(int n) {
    for (int i = 0; i < n; i++) content->miniScenes.updateMiniScenes();
  }
  void call(const char* function) {
    room->scriptContext->getFunction(HoApplication::intern(function))->call(true, nullptr);
  }
  ESceneElement* element(const char* name) { return room->findElement(HoApplication::intern(name)); }

  HoScene *room = nullptr, *box = nullptr, *shelf = nullptr, *panel = nullptr, *map = nullptr;
};

// The default curve of the zoom zones: -0.3 p + 5.1 p^2 - 5 p^3 + 2.5475 p^4 - 1.3475 p^5.
double defaultBounce(double p) {
  return -0.3 * p + 5.1 * p * p - 5.0 * p * p * p + 2.5475 * p * p * p * p - 1.3475 * p * p * p * p * p;
}

TEST_F(MiniScenes, TheBounceCurveOfAZoomZone) {
  load("scenes.zoom_zones.bounce=1\n");
  box->kindFlags |= kSceneZoomZone;
  box->openTime.setNumber(1.0f);  // 100 ticks: progress k / 100
  content->miniScenes.openMiniScene(box, nullptr, false);
  float lowest = 1, highest = 0, highestAt = 0, lowestAt = 0;
  for (int k = 1; k <= 100; k++) {
    content->tick();
    const float p = record(box)->progress;
    const float zoom = box->camera->zoom;
    ASSERT_NEAR(zoom, defaultBounce(p), 1e-5) << "tick " << k;
    if (zoom > highest) highest = zoom, highestAt = p;
    if (zoom < lowest) lowest = zoom, lowestAt = p;
  }
  EXPECT_EQ(record(box)->state, 0);
  EXPECT_NEAR(box->camera->zoom, 1.0f, 1e-5) << "the coefficients sum to 1";
  // The curve overshoots to about 1.0947 near progress 0.88 and dips just below 0 near the start.
  EXPECT_NEAR(highest, 1.0947f, 2e-4);
  EXPECT_NEAR(highestAt, 0.88f, 0.015f);
  EXPECT_NEAR(lowest, -0.0045f, 3e-4);
  EXPECT_NEAR(lowestAt, 0.03f, 0.015f);

  // A mini-scene that is no zoom zone, or bounce off, zooms linearly from "zoom_scale" (0.75) or its own
  // "#zoom_scale".
  panel->openTime.setNumber(0.04f);
  panel->zoomScale.setNumber(0.5f);
  content->miniScenes.openMiniScene(panel, nullptr, false);
  content->tick();
  EXPECT_FLOAT_EQ(panel->camera->zoom, 0.5f * 0.25f + 0.5f);
  map->openTime.setNumber(0.04f);
  content->miniScenes.openMiniScene(map, nullptr, false);
  content->tick();
  EXPECT_FLOAT_EQ(map->camera->zoom, 0.25f * 0.25f + 0.75f);
}

TEST_F(MiniScenes, CoefficientsComeFromTheGameConfiguration) {
  load("scenes.zoom_zones.bounce=1\nscenes.zoom_zones.bounce.t1=1\nscenes.zoom_zones.bounce.t2=0\n"
       "scenes.zoom_zones.bounce.t3=0\nscenes.zoom_zones.bounce.t4=0\nscenes.zoom_zones.bounce.t5=0\n");
  box->kindFlags |= kSceneZoomZone;
  box->openTime.setNumber(0.04f);
  content->miniScenes.openMiniScene(box, nullptr, false);
  content->tick();
  EXPECT_FLOAT_EQ(box->camera->zoom, 0.25f) << "zoom = p";
  // "#e_zz_zoom_enabled" 0 leaves the zoom alone.
  setScriptNumber(box, "#e_zz_zoom_enabled", 0);
  content->tick();
  EXPECT_FLOAT_EQ(box->camera->zoom, 0.25f);
}

TEST_F(MiniScenes, OpeningDurationsAndTheirSignals) {
  load();
  struct Case {
    const char* what;
    float seconds;  // -1: no value, -2: a text
    int ticks;
  };
  const Case cases[] = {{"no value", -1, 50},    {"0.004 s", 0.004f, 1}, {"a text", -2, 1},
                        {"0.125 s", 0.125f, 13}, {"0.3 s", 0.3f, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    box->openTime.clear();
    if (c.seconds == -2) box->openTime.setText("slow");
    if (c.seconds >= 0) box->openTime.setNumber(c.seconds);
    const int busy = content->getScriptState()->busyCount;
    content->miniScenes.openMiniScene(box, nullptr, true);
    EXPECT_EQ(content->getScriptState()->busyCount, busy + 1);
    EXPECT_TRUE(takeSignal(box, "open"));
    EXPECT_EQ(box->transparent, 1);
    EMiniSceneInfo* info = record(box);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->state, 3);
    EXPECT_EQ(info->duration, c.ticks);
    steps(c.ticks - 1);
    EXPECT_EQ(info->state, 3);
    EXPECT_FALSE(takeSignal(box, "opened"));
    steps(1);
    EXPECT_EQ(info->state, 0);
    EXPECT_FLOAT_EQ(info->progress, 1.0f);
    EXPECT_TRUE(takeSignal(box, "opened")) << "after exactly " << c.ticks << " ticks";
    content->miniScenes.closeMiniScene(box, 0);
    steps(1);
    EXPECT_EQ(record(box), nullptr);
    takeSignal(box, "close");
    takeSignal(box, "closed");
  }
}

TEST_F(MiniScenes, ClosingTimedAtOnceAndNotOpen) {
  load();
  content->miniScenes.openMiniScene(box, nullptr, false);
  steps(50);
  // Duration 0: "close" and "closed" in the same call; the record goes at the next step.
  content->miniScenes.closeMiniScene(box, 0);
  EXPECT_TRUE(takeSignal(box, "close"));
  EXPECT_TRUE(takeSignal(box, "closed"));
  ASSERT_NE(record(box), nullptr);
  EXPECT_EQ(record(box)->state, 1);
  steps(1);
  EXPECT_EQ(record(box), nullptr);
  EXPECT_FALSE(takeSignal(box, "closed"));

  // Negative: the scene's own close time (0.04 s = 4 ticks), fading out; "closed" at the end, the record
  // deleted one step later.
  box->closeTime.setNumber(0.04f);
  content->miniScenes.openMiniScene(box, nullptr, false);
  steps(50);
  content->miniScenes.closeMiniScene(nullptr, -1);  // the top one
  EXPECT_TRUE(takeSignal(box, "close"));
  EXPECT_FALSE(takeSignal(box, "closed"));
  EMiniSceneInfo* info = record(box);
  const float progress[3] = {0.75f, 0.5f, 0.25f};
  for (float expected : progress) {
    steps(1);
    EXPECT_FLOAT_EQ(info->progress, expected);
  }
  EXPECT_FALSE(takeSignal(box, "closed"));
  steps(1);
  EXPECT_FLOAT_EQ(info->progress, 0.0f);
  EXPECT_TRUE(takeSignal(box, "closed"));
  EXPECT_EQ(record(box), info);
  steps(1);
  EXPECT_EQ(record(box), nullptr);

  // Closing a scene that is not open only counts as activity.
  const int busy = content->getScriptState()->busyCount;
  content->miniScenes.closeMiniScene(shelf, 0);
  EXPECT_FALSE(takeSignal(shelf, "close"));
  EXPECT_EQ(content->getScriptState()->busyCount, busy + 1);
}

TEST_F(MiniScenes, LayersChooseTheStackAndReopeningMovesToTheTop) {
  load();
  struct Case {
    HoScene* scene;
    float layer;  // -1: a text
    bool upper;
  };
  const Case cases[] = {{box, 0, false}, {shelf, 1.4f, false}, {panel, 1.5f, true}, {map, -1, false}};
  for (const Case& c : cases) {
    if (c.layer < 0) c.scene->layer.setText("top");
    else c.scene->layer.setNumber(c.layer);
    content->miniScenes.openMiniScene(c.scene, nullptr, false);
  }
  EXPECT_EQ(stack(false), (std::vector<HoScene*>{box, shelf, map}));
  EXPECT_EQ(stack(true), (std::vector<HoScene*>{panel}));
  content->tick();
  EXPECT_EQ(content->getActiveScene(), panel) << "the top of the upper stack";

  // Reopening the bottom one moves it to the top; its opening goes on where it was.
  steps(9);
  EMiniSceneInfo* info = record(box);
  const int busy = content->getScriptState()->busyCount;
  EXPECT_TRUE(takeSignal(box, "open")) << "the first opening's call";
  content->miniScenes.openMiniScene(box, nullptr, false);
  EXPECT_EQ(stack(false), (std::vector<HoScene*>{shelf, map, box}));
  EXPECT_EQ(record(box), info);
  EXPECT_EQ(info->state, 3);
  EXPECT_EQ(info->elapsed, 10);
  EXPECT_FALSE(takeSignal(box, "open")) << "no second open call";
  EXPECT_EQ(content->getScriptState()->busyCount, busy);
  steps(40);
  EXPECT_EQ(info->state, 0) << "50 ticks after the first opening";
}

TEST_F(MiniScenes, PlusScenesToggle) {
  load();
  panel->kindFlags |= kScenePlus;
  map->kindFlags |= kScenePlus;
  map->layer.setNumber(3);
  content->miniScenes.openMiniScene(panel, nullptr, false);
  steps(50);
  takeSignal(panel, "open");
  // Opening the open plus scene closes it.
  content->miniScenes.openMiniScene(panel, nullptr, false);
  EXPECT_EQ(record(panel)->state, 1);
  EXPECT_TRUE(takeSignal(panel, "close"));
  EXPECT_FALSE(takeSignal(panel, "open"));
  steps(51);
  EXPECT_EQ(record(panel), nullptr);
  // Another plus scene closes the first one and opens itself.
  content->miniScenes.openMiniScene(panel, nullptr, false);
  steps(50);
  content->miniScenes.openMiniScene(map, nullptr, false);
  EXPECT_EQ(record(panel)->state, 1);
  ASSERT_NE(record(map), nullptr);
  EXPECT_EQ(record(map)->state, 3);
  EXPECT_EQ(stack(true), (std::vector<HoScene*>{map}));
}

TEST_F(MiniScenes, ClosingAllSparesTheScenesThatBlockIt) {
  load("scenes.paths.gameplay=scenes/\n");
  panel->layer.setNumber(2);
  for (HoScene* s : {box, shelf, panel}) content->miniScenes.openMiniScene(s, nullptr, false);
  setScriptNumber(shelf, "#e_block_autoclose", 1);
  // The closed scene's script gets one pass at once: its "close" signal is taken up by that pass (a plain
  // close leaves it raised for the next signal pass).
  content->miniScenes.closeAllMiniScenes();
  EXPECT_FALSE(takeSignal(box, "close"));
  EXPECT_FALSE(takeSignal(panel, "close"));
  EXPECT_EQ(record(box)->state, 1);
  EXPECT_EQ(record(panel)->state, 1);
  EXPECT_EQ(record(shelf)->state, 3);
  // A scene change closes them the same way.
  steps(60);
  EXPECT_EQ(stack(false), (std::vector<HoScene*>{shelf}));
  content->gotoScene(map, nullptr);
  EXPECT_EQ(record(shelf)->state, 0);
  // While the main scene's transition closes, nothing opens.
  ASSERT_EQ(content->transitionState, HoContent::kClosing);
  content->miniScenes.openMiniScene(box, nullptr, false);
  EXPECT_EQ(record(box), nullptr);
}

TEST_F(MiniScenes, PlacementAndTheMainCamera) {
  load();
  ESceneElement source;
  source.cx.setNumber(screenWidth * 0.75f);
  source.cy.setNumber(screenHeight * 0.25f);
  const float X = screenWidth * 0.75f + screenOffsetX - screenOffsetX;  // camera zoom 1 before the first step
  const float Y = screenHeight * 0.25f;
  box->openTime.setNumber(0.02f);  // 2 ticks: progress 0.5, then 1
  setScriptNumber(box, "#e_zz_camera_scale", 2);
  setScriptNumber(box, "#e_zz_camera_zoom", 1);
  setScriptNumber(box, "#scene_transition", 1);
  content->miniScenes.openMiniScene(box, &source, false);
  steps(1);
  // The main camera moves halfway towards the source and zooms to 1.5.
  const float hw = halfScreenWidth, hh = halfScreenHeight, ox = screenOffsetX, oy = screenOffsetY;
  EXPECT_FLOAT_EQ(room->camera->zoom, 1.5f);
  EXPECT_FLOAT_EQ(room->camera->centreX, (hw + ox) + (X - (hw + ox)) * 0.5f);
  EXPECT_FLOAT_EQ(room->camera->centreY, hh + (Y - hh) * 0.5f);
  // Sliding from the source: at progress 1 the zone is centred on the screen.
  steps(1);
  EXPECT_FLOAT_EQ(box->camera->centreX, hw + ox);
  EXPECT_FLOAT_EQ(box->camera->centreY, oy + hh);
  EXPECT_FLOAT_EQ(record(box)->alpha, 1.0f);
  // A second lower mini-scene does not move the main camera.
  room->camera->zoom = 1;
  setScriptNumber(shelf, "#e_zz_camera_scale", 3);
  content->miniScenes.openMiniScene(shelf, &source, false);
  steps(3);
  EXPECT_FLOAT_EQ(room->camera->zoom, 2.0f) << "still the bottom one's";

  // Centred: the zone's centre is the screen's; "#zoom_alpha" 0.2 starts the alpha there.
  panel->openTime.setNumber(0.04f);
  panel->zoomAlpha.setNumber(0.2f);
  content->miniScenes.openMiniScene(panel, &source, false);
  steps(1);
  const float zoom = panel->camera->zoom;
  EXPECT_FLOAT_EQ(panel->camera->centreX, (1 - zoom) * ox + hw);
  EXPECT_FLOAT_EQ(panel->camera->centreY, oy + hh);
  EXPECT_FLOAT_EQ(record(panel)->alpha, 0.8f * 0.25f + 0.2f);
}

TEST_F(MiniScenes, OpenFindsItsSceneAndSourceFromItsParameter) {
  load();
  struct Case {
    const char* function;
    HoScene* scene;          // null: nothing opens
    const char* source;      // the source element's name, or null
    bool transparent;
  };
  const Case cases[] = {
      {"by_scene", shelf, nullptr, false},
      {"by_text", map, nullptr, false},
      {"by_zone_element", box, "zz_box", false},
      {"by_named_element", panel, "panel", true},  // no zoom zone: the scene named like the element
      {"by_unknown_name", nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    room->tracksDirty = 0;
    const int busy = content->getScriptState()->busyCount;
    call(c.function);
    if (!c.scene) {
      EXPECT_EQ(stack(false), std::vector<HoScene*>{});
      EXPECT_EQ(content->getScriptState()->busyCount, busy);
      EXPECT_EQ(room->tracksDirty, 0);
      continue;
    }
    EMiniSceneInfo* info = record(c.scene);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->state, 3);
    EXPECT_EQ(info->source, c.source ? element(c.source) : nullptr);
    EXPECT_EQ(c.scene->transparent, c.transparent ? 1 : 0);
    EXPECT_TRUE(takeSignal(c.scene, "open"));
    EXPECT_EQ(content->getScriptState()->busyCount, busy + 1);
    // "open" has the calling scene's tracks evaluated again; "open_transparent" does not.
    EXPECT_EQ(room->tracksDirty, c.transparent ? 0 : 1);
    content->miniScenes.closeMiniScene(c.scene, 0);
    steps(1);
    ASSERT_EQ(record(c.scene), nullptr);
  }
}

TEST_F(MiniScenes, OpeningEndsTheDragAndTheHover) {
  load();
  ESceneElement* lamp = element("lamp");
  ESceneElement* zone = element("zz_box");
  room->scriptContext->tasks.find(HoApplication::intern("drag_lamp"))->setState(2);
  content->pointer.draggingElement = lamp;
  content->pointer.previousTopElement = lamp;
  content->pointer.topElement = zone;
  content->pointer.hoverLeaveElement = nullptr;
  call("by_zone_element");
  EXPECT_EQ(content->pointer.draggingElement, nullptr);
  const EValue* ended = room->scriptContext->getVariable(HoApplication::intern("#ended"))->value;
  EXPECT_EQ(ended->kind, EValueKind::Number);
  EXPECT_FLOAT_EQ(ended->number, 1) << "the dragged lamp's on_end_move ran";
  EXPECT_EQ(content->pointer.hoverLeaveElement, lamp) << "the element left by the pointer";
  ASSERT_NE(record(box), nullptr);

  // Without a drag and with the same element under the pointer, neither changes.
  content->pointer.previousTopElement = zone;
  content->pointer.hoverLeaveElement = nullptr;
  call("by_scene");
  EXPECT_EQ(content->pointer.hoverLeaveElement, nullptr);
  EXPECT_FLOAT_EQ(ended->number, 1);
  ASSERT_NE(record(shelf), nullptr);
}

TEST_F(MiniScenes, ScriptsCloseOneTheTopOrAll) {
  load();
  shelf->closeTime.setNumber(0.04f);  // its own close time: 4 ticks
  content->miniScenes.openMiniScene(box, nullptr, false);
  content->miniScenes.openMiniScene(shelf, nullptr, false);
  steps(50);
  // No scene: the top one, over its own close time.
  call("close_top");
  EXPECT_EQ(record(shelf)->state, 1);
  EXPECT_EQ(record(shelf)->duration, 4);
  EXPECT_EQ(record(box)->state, 0);
  steps(5);
  EXPECT_EQ(stack(false), std::vector<HoScene*>{box});
  // A named scene below the top one.
  content->miniScenes.openMiniScene(shelf, nullptr, false);
  steps(50);
  call("close_box");
  EXPECT_EQ(record(box)->state, 1);
  EXPECT_EQ(record(shelf)->state, 0);
  steps(51);
  EXPECT_EQ(stack(false), std::vector<HoScene*>{shelf});
  // Everything but a scene that blocks it.
  content->miniScenes.openMiniScene(box, nullptr, false);
  content->miniScenes.openMiniScene(panel, nullptr, false);
  steps(50);
  setScriptNumber(panel, "#e_block_autoclose", 1);
  call("close_everything");
  EXPECT_EQ(record(box)->state, 1);
  EXPECT_EQ(record(shelf)->state, 1);
  EXPECT_EQ(record(panel)->state, 0);
  steps(60);
  EXPECT_EQ(stack(false), std::vector<HoScene*>{panel});
}

}  // namespace
