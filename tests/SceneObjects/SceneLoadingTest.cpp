// Loading, linking, initialising and unloading scenes and lazily loaded scene trees; their resources and
// life events; the wait for the save writer.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "SceneObjects/HoSaveDocument.h"
#include "SceneObjects/HoSceneStandalone.h"
#include "core/HoConfiguration.h"
#include "game/HoInventoryItem.h"
#include "support/LogText.h"
#include "support/SceneTestSupport.h"
#include "support/TestContent.h"

namespace {

// Each TraceScene appends "<operation> <fullName>" here, such as "link house_hall", so a test can
// compare the exact order of scene calls; SetUp clears it before every test.
std::vector<std::string> g_calls;

// A scene that records the loading and resource operations run on it.
class TraceScene : public HoScene {
 public:
  explicit TraceScene(HoContent* content) : HoScene(content) {}
  // The entry is the operation word, one space, then the scene's fullName.
  void record(const char* what) { g_calls.push_back(std::string(what) + " " + fullName); }
  // Each override records before calling the base, so a parent's entry comes before any calls its
  // base method makes on other scenes. This is why "release house" precedes "release house_hall".
  void loadAndLink() override {
    record("link");
    HoScene::loadAndLink();
  }
  // This override records but does not call the base afterLink.
  void afterLink() override { record("after"); }
  void initialize() override {
    record("init");
    HoScene::initialize();
  }
  void unload() override {
    record("unload");
    HoScene::unload();
  }
  void acquireResources() override {
    record("acquire");
    HoScene::acquireResources();
  }
  void releaseResources() override {
    record("release");
    HoScene::releaseResources();
  }
};

// Counts the resource calls a scene forwards to one element instead of loading anything. Tests can
// then see how often each forward happened.
class CountingElement : public ESceneElement {
 public:
  void acquireResources() override { acquired++; }
  void releaseResources() override { released++; }
  int acquired = 0, released = 0;
};

// Copies the names of the first count entries in list order, so an element list can be compared
// with a vector literal.
std::vector<std::string> elementNames(const EArray<ESceneElement*, 0>& list) {
  std::vector<std::string> names;
  for (int i = 0; i < list.count; i++) names.push_back(list.data[i]->name);
  return names;
}

// Each test gets a fresh content from makeTestContent and an empty g_calls.
class SceneLoading : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    g_calls.clear();
    content = makeTestContent();
  }
  // The content's scene list storage is freed first and the content itself is destroyed last,
  // after the base teardown. The scenes made by contentScene were all constructed with that
  // content.
  void TearDown() override {
    content->scenes.freeStorage();
    SceneTest::TearDown();
    destroyTestContent(content);
  }

  // Builds a TraceScene in the "scenes" folder with the given owner and kind flags. It is added to
  // content->scenes, so tree and ownership lookups can find it. An owner of nullptr makes the
  // scene a tree root.
  TraceScene* contentScene(const char* name, HoScene* owner = nullptr, uint32_t flags = 0) {
    TraceScene* scene = adopt(new TraceScene(content), name);
    scene->folder = HoApplication::intern("scenes");
    scene->ownerScene = owner;
    scene->kindFlags = flags;
    content->scenes.add(scene);
    return scene;
  }

  // True when the named script signal's raised field is nonzero.
  bool raised(HoScene* scene, const char* signal) { return scene->scriptContext->getSignal(signal)->raised != 0; }

  HoContent* content = nullptr;
};

}  // namespace

// Parentless elements come first in the update list, in file order. "solo" names itself and
// "orphan" names nothing, so both end up with no parent. The children follow in file order,
// including the pair a and b that name each other.
TEST_F(SceneLoading, UpdateListPutsParentsFirst) {
  // "O name" opens an element and the following "P name" names its parent.
  writeFile("scenes/room.scene", "O child\nP parent\nO parent\nO a\nP b\nO b\nP a\nO solo\nP solo\nO orphan\nP nobody\n");
  HoScene* scene = contentScene("room");
  scene->fileName = HoApplication::intern("room");
  scene->loadAndLink();
  EXPECT_EQ(elementNames(scene->updateList), (std::vector<std::string>{"parent", "solo", "orphan", "child", "a", "b"}));
  EXPECT_EQ(scene->findElement("child")->parent, scene->findElement("parent"));
  EXPECT_EQ(scene->findElement("solo")->parent, nullptr) << "its own parent";
  EXPECT_EQ(scene->findElement("orphan")->parent, nullptr) << "a parent name that names nothing";
  EXPECT_EQ(scene->findElement("a")->parent, scene->findElement("b"));
  for (int i = 0; i < scene->elements.count; i++) EXPECT_EQ(scene->elements.data[i]->placed, 1);
  EXPECT_EQ(scene->linked, 1);
}

// Duplicate names resolve to the first element read with that name. This holds for both parent
// links and crop groups.
TEST_F(SceneLoading, ParentsAndCropElementsAreTheFirstOfTheirName) {
  // Two elements named "p", two named "x" (the second names "x" as its parent), two named "crop_box".
  writeFile("scenes/room.scene",
            "O child\nP p\nO p\nO crop_box\nO p\nO x\nO x\nP x\nO late\nP p\nO crop_box\n"
            "C crop_box\nc child\n");
  // In file order the elements are 0 child, 1 p, 2 crop_box, 3 p, 4 x, 5 x, 6 late and 7 crop_box.
  HoScene* scene = contentScene("room");
  scene->fileName = HoApplication::intern("room");
  scene->loadAndLink();
  ASSERT_EQ(elementNames(scene->elements),
            (std::vector<std::string>{"child", "p", "crop_box", "p", "x", "x", "late", "crop_box"}));
  // Snapshot of the pointers in file order, so the duplicates can be named by position in the
  // checks below.
  const std::vector<ESceneElement*> byFile(scene->elements.data, scene->elements.data + scene->elements.count);
  // The crop link from the "C crop_box / c child" group is checked only after initialize, here as
  // in the crop and mask test.
  scene->initialize();
  EXPECT_EQ(byFile[0]->parent, byFile[1]) << "the first p, read after its child";
  EXPECT_EQ(byFile[6]->parent, byFile[1]) << "the first p, not the one read last";
  // The second x (index 5) names "x", and the first x (index 4) is chosen, not the element itself.
  EXPECT_EQ(byFile[5]->parent, byFile[4]) << "the first x is not the element itself";
  EXPECT_EQ(byFile[4]->parent, nullptr);
  EXPECT_EQ(byFile[0]->cropElement, byFile[2]) << "the first crop_box";
}

// A zoom zone whose BACKGROUND is 1023.6 by 768.4 uses the backdrop scene named for that size
// rounded, zz_1024_768. The backdrop's BACKGROUND_ROOT offsets (X 10, Y 20, Z 5) are added to the
// zone's elements. Track blocks are "X n" followed by n "K time value" keys.
TEST_F(SceneLoading, ZoomZoneBorrowsTheBackdropOfItsSize) {
  writeFile("scenes/zz_lamp.scene",
            "O BACKGROUND\nW 1023.6\nH 768.4\nO lamp\nX 2\nK 0 100\nK 50 150\nY 1\nK 0 100\nZ 1\nK 0 1\n"
            "O bulb\nP lamp\nX 1\nK 0 3\nZ 2\nK 0 2\nK 10 4\n");
  writeFile("scenes/zz_1024_768.scene", "O BACKGROUND_ROOT\nX 1\nK 0 10\nY 1\nK 0 20\nZ 1\nK 0 5\nO frame\nX 1\nK 0 7\n");
  writeFile("scenes/zz_1024_768.script", "task frame $frame {\n}\n");
  HoScene* backdrop = contentScene("zz_1024_768");
  // Only this scene has kSceneZoomZone, so only it borrows; the plain scene built later from the
  // same file does not.
  HoScene* zone = contentScene("zz_lamp", nullptr, kSceneZoomZone);
  (void)backdrop;
  zone->loadAndLink();
  ESceneElement* lamp = zone->findElement("lamp");
  ESceneElement* bulb = zone->findElement("bulb");
  // 100 from the lamp's first X key plus the backdrop's 10 gives 110. Y is 100 + 20 = 120 and Z is
  // 1 + 5 = 6.
  EXPECT_EQ(lamp->x.number, 110.0f);
  EXPECT_EQ(lamp->y.number, 120.0f);
  EXPECT_EQ(lamp->z.number, 6.0f);
  // X and Y move only parentless elements, but Z moves children too. The bulb's Z of 2 becomes 2 +
  // 5 = 7.
  EXPECT_EQ(bulb->x.number, 3.0f) << "a child keeps its position";
  EXPECT_EQ(bulb->z.number, 7.0f);
  EXPECT_EQ(zone->findElement("frame")->x.number, 7.0f) << "the backdrop's own elements do not move";
  // The tracks of the zone's own elements move the same way.
  ESceneElementProperty* lampX = zone->tracks.data[0];
  EXPECT_EQ(lampX->values[0], 110.0f);
  EXPECT_EQ(lampX->values[1], 160.0f);
  ESceneElementProperty* bulbZ = zone->tracks.data[1];
  EXPECT_EQ(bulbZ->values[1], 9.0f);
  // The backdrop's script joins the zone's.
  EXPECT_EQ(zone->scriptContext->topLevelBlock->commands.count, 1);

  // Not a zoom zone, or one with its own backdrop: nothing is borrowed.
  HoScene* plain = contentScene("zz_lamp");
  // Without the zoom flag the lamp keeps x 100, and no "frame" element is brought in.
  plain->loadAndLink();
  EXPECT_EQ(plain->findElement("lamp")->x.number, 100.0f);
  EXPECT_EQ(plain->findElement("frame"), nullptr);
}

// The scenes are owned house → hall → drawer and house → attic; garden stands apart. Loading any
// member loads the whole tree from its root in three pre-order passes: every link, then every
// afterLink, then every initialize.
TEST_F(SceneLoading, LazyTreeLoadsInPreOrderPasses) {
  TraceScene* root = contentScene("house");
  TraceScene* hall = contentScene("house_hall", root);
  TraceScene* drawer = contentScene("house_hall_drawer", hall);
  TraceScene* attic = contentScene("house_attic", root);
  TraceScene* other = contentScene("garden");
  HoScene* main = other;
  content->mainScene = main;
  content->activeScene = other;
  for (HoScene* scene : {(HoScene*)root, (HoScene*)hall, (HoScene*)drawer, (HoScene*)attic, (HoScene*)other}) scene->lazy = 1;

  // While content->loaded is 0 the content's own load is running, and ensureLoaded does nothing.
  content->loaded = 0;
  drawer->ensureLoaded();
  EXPECT_TRUE(g_calls.empty()) << "nothing loads while the content's own load runs";

  content->loaded = 1;
  drawer->ensureLoaded();  // a sub-scene loads its whole tree from the root
  EXPECT_EQ(g_calls, (std::vector<std::string>{"link house", "link house_hall", "link house_hall_drawer", "link house_attic",
                                                "after house", "after house_hall", "after house_hall_drawer",
                                                "after house_attic", "init house", "init house_hall",
                                                "init house_hall_drawer", "init house_attic"}));
  for (HoScene* scene : {(HoScene*)root, (HoScene*)hall, (HoScene*)drawer, (HoScene*)attic}) {
    EXPECT_EQ(scene->loaded, 1);
    EXPECT_EQ(scene->initialized, 1);
  }
  // The unrelated garden tree stays unloaded. Loading does not change the main or active scene,
  // and the global "##active_scene" still points to garden.
  EXPECT_EQ(other->loaded, 0);
  EXPECT_EQ(content->mainScene, main);
  EXPECT_EQ(content->activeScene, other);
  EXPECT_EQ(root->scriptContext->globalContext()->getVariable("##active_scene")->value->asScene(), other);

  g_calls.clear();
  root->ensureLoaded();
  EXPECT_TRUE(g_calls.empty()) << "a loaded tree loads once";

  // Unloading goes down the tree first; each scene gives up its resources and its script.
  root->onDemandResources = root->resourcesHeld = 1;
  // Creates a script variable, so the check below can see the script was replaced.
  root->scriptContext->getVariable("#kept");
  // The children are unloaded first in post-order (drawer, hall, attic). Then the root releases
  // its resources, which reach its owned scenes, and only then does the root itself unload.
  root->unloadTree();
  // The root's release reaches the scenes it owns that follow its resources (not gameplay scenes).
  EXPECT_EQ(g_calls, (std::vector<std::string>{"unload house_hall_drawer", "unload house_hall", "unload house_attic",
                                                "release house", "release house_hall", "release house_hall_drawer",
                                                "release house_attic", "unload house"}));
  EXPECT_EQ(root->loaded, 0);
  EXPECT_EQ(hall->loaded, 0);
  EXPECT_EQ(root->linked, 0);
  EXPECT_EQ(root->scriptContext->variables.find(HoApplication::intern("#kept")), nullptr) << "a new script";
  EXPECT_EQ(root->elements.count, 0);
  EXPECT_EQ(root->camera, nullptr);
}

// The expected #background_fade of 0.25 comes from the game.cfg written before the application is
// built. The open and close times default to 0.5.
TEST_F(SceneLoading, InitialiseBindsTheSceneVariables) {
  writeFile("data/game.cfg", "scenes.background_fade=0.25\n");
  HoApplication application(nullptr);
  HoScene* scene = contentScene("main_menu");
  scene->initialize();
  HoScriptContext* script = scene->scriptContext;
  struct Case {
    const char* name;
    EValue* cell;
    float value;
  };
  const Case cases[] = {{"#no_inventory", &scene->noInventory, 0}, {"#no_pointer", &scene->noPointer, 0},
                        {"#no_hud", &scene->noHud, 0},             {"#layer", &scene->layer, 0},
                        {"#open_time", &scene->openTime, 0.5f},    {"#close_time", &scene->closeTime, 0.5f},
                        {"#non_blocking", &scene->nonBlocking, 0}, {"#background_fade", &scene->backgroundFade, 0.25f}};
  for (const Case& c : cases) {
    // Each script variable's value is the scene's own field, not a copy, so script writes change
    // the scene directly.
    EXPECT_EQ(script->getVariable(c.name)->value, c.cell) << c.name;
    EXPECT_EQ(c.cell->number, c.value) << c.name;
  }
  EXPECT_EQ(script->getVariable("#zoom_scale")->value, &scene->zoomScale);
  EXPECT_EQ(script->getVariable("#background_music")->value, &scene->backgroundMusic);
  EXPECT_EQ(scene->initialized, 1);
  EXPECT_EQ(scene->initializedOnce, 1);
  EXPECT_EQ(scene->initializing, 0);
  // A frameCounter of 1 shows that initialize ran exactly one update.
  EXPECT_EQ(scene->frameCounter, 1) << "initialising runs one update";
  EXPECT_NE(scene->hoPunishment, nullptr);
  ASSERT_NE(scene->mainMenuRecord, nullptr);
  // For this scene a main-menu record exists, and leaving and enter switch its leaving flag on and
  // off.
  scene->leaving();
  EXPECT_EQ(scene->mainMenuRecord->leaving, 1);
  scene->enter();
  EXPECT_EQ(scene->mainMenuRecord->leaving, 0);
}

TEST_F(SceneLoading, CropAndMaskGroupsLinkTheirMembers) {
  writeFile("scenes/room.scene",
            "O crop_box\nO mask_glass\nI glass.png\nO mask_air\nO a\nO b\n"
            "C crop_box\nc a\nc b\nC mask_glass\nc a\nC mask_air\nc b\nC plain\nc a\n");
  HoScene* scene = contentScene("room");
  scene->fileName = HoApplication::intern("room");
  scene->loadAndLink();
  scene->initialize();
  ESceneElement* a = scene->findElement("a");
  ESceneElement* b = scene->findElement("b");
  EXPECT_EQ(a->cropElement, scene->findElement("crop_box"));
  EXPECT_EQ(b->cropElement, scene->findElement("crop_box"));
  EXPECT_EQ(a->maskElement, scene->findElement("mask_glass"));
  EXPECT_EQ(scene->findElement("mask_glass")->notDrawn, 1);
  // mask_air has no picture, so b gets no mask and mask_air stays drawn. The "plain" group names
  // no element and has no effect that is checked here.
  EXPECT_EQ(b->maskElement, nullptr) << "a mask element without a picture masks nothing";
  EXPECT_EQ(scene->findElement("mask_air")->notDrawn, 0);
}

// For on-demand scenes, acquire runs only when resources are not yet held, unless #lock_on_open
// forces it. System scenes acquire only when locked and release when locked or when loading at
// runtime. resourcesHeld is 0 after every release, and system scenes never set it.
TEST_F(SceneLoading, AcquireAndReleaseFollowTheOnDemandRule) {
  struct Case {
    const char* name;
    uint8_t onDemand, held;
    bool locked, runtime;
    const char* acquireCalls;  // what acquire() runs, then what release() runs
    uint8_t heldAfterAcquire;
    const char* releaseCalls;
  };
  const Case cases[] = {
      {"on demand, first use", 1, 0, false, false, "acquire", 1, "release"},
      {"on demand, already held", 1, 1, false, false, "", 1, "release"},
      {"on demand, held, locked on open", 1, 1, true, false, "acquire", 1, "release"},
      {"system scene", 0, 0, false, false, "", 0, ""},
      {"system scene locked on open", 0, 0, true, false, "acquire", 0, "release"},
      {"system scene with runtime loading", 0, 0, false, true, "", 0, "release"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case builds a new scene named "room", so the expected entries all end in " room".
    TraceScene* scene = contentScene("room");
    scene->onDemandResources = c.onDemand;
    scene->resourcesHeld = c.held;
    scene->scriptContext->getVariable("#lock_on_open")->value->setNumber(c.locked ? 1.0f : 0.0f);
    scene->scriptContext->getVariable("#runtime_loading")->value->setNumber(c.runtime ? 1.0f : 0.0f);
    g_calls.clear();
    scene->acquire();
    EXPECT_EQ(g_calls, std::string(c.acquireCalls).empty() ? std::vector<std::string>{}
                                                            : std::vector<std::string>{std::string(c.acquireCalls) + " room"});
    EXPECT_EQ(scene->resourcesHeld, c.heldAfterAcquire);
    g_calls.clear();
    scene->release();
    EXPECT_EQ(g_calls, std::string(c.releaseCalls).empty() ? std::vector<std::string>{}
                                                            : std::vector<std::string>{std::string(c.releaseCalls) + " room"});
    EXPECT_EQ(scene->resourcesHeld, 0);
  }
}

// The location's acquireResources reaches its own element and two owned scenes. These are the zoom
// zone (even though flagged gameplay) and the unflagged menu. It skips the gameplay puzzle and the
// scene locked on open.
TEST_F(SceneLoading, ResourcesReachElementsAndFollowingScenes) {
  TraceScene* room = contentScene("room", nullptr, kSceneLocation | kSceneGameplay);
  TraceScene* zone = contentScene("room_zz", room, kSceneZoomZone | kSceneGameplay);
  TraceScene* menu = contentScene("room_menu", room);
  TraceScene* puzzle = contentScene("room_puzzle", room, kSceneGameplay);
  TraceScene* locked = contentScene("room_locked", room);
  locked->scriptContext->getVariable("#lock_on_open")->value->setNumber(1);
  (void)zone;
  (void)menu;
  (void)puzzle;
  CountingElement lamp;
  addElement(room, "lamp", &lamp);
  room->acquireResources();
  EXPECT_EQ(lamp.acquired, 1);
  EXPECT_EQ(room->resourcesAcquired, 1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"acquire room", "acquire room_zz", "acquire room_menu"}));
  g_calls.clear();
  room->releaseResources();
  EXPECT_EQ(lamp.released, 1);
  EXPECT_EQ(room->resourcesAcquired, 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"release room", "release room_zz", "release room_menu"}));

  // With runtime loading the elements take theirs while drawn; only the pointers scene acquires them here.
  room->runtimeLoadingOverride = 1;
  room->acquireResources();
  EXPECT_EQ(lamp.acquired, 1);
  content->pointersScene = room;
  room->acquireResources();
  EXPECT_EQ(lamp.acquired, 2);
  // The lamp lives on this stack frame, so it is taken out of both element lists before the scene
  // outlives it.
  room->elements.removeValue(&lamp);
  room->updateList.removeValue(&lamp);
}

// The scene named by #e_fade_to_scene is stored in fadeToScene and acquired along with the room.
TEST_F(SceneLoading, FadeToSceneIsAcquiredAndReleasedWithTheScene) {
  TraceScene* room = contentScene("room");
  TraceScene* next = contentScene("hall", nullptr, kSceneLocation);
  room->scriptContext->getVariable("#e_fade_to_scene")->value->setPointer(EValueKind::Scene, next);
  room->acquireResources();
  EXPECT_EQ(room->fadeToScene, next);
  EXPECT_EQ(next->resourcesAcquired, 1);
  // While it is the goto target it stays held and remembered.
  content->targetScene = next;
  // While next is content->targetScene, releasing the room keeps next held and fadeToScene set. A
  // later release with no target clears both.
  room->releaseResources();
  EXPECT_EQ(room->fadeToScene, next);
  EXPECT_EQ(next->resourcesAcquired, 1);
  content->targetScene = nullptr;
  room->acquireResources();
  room->releaseResources();
  EXPECT_EQ(room->fadeToScene, nullptr);
  EXPECT_EQ(next->resourcesAcquired, 0);
}

// enter rewinds elements with a positive currentTime to 0 but leaves negative times, as with
// "playing" at -40. It also clears the highlight of elements that have a renderable.
TEST_F(SceneLoading, LifeEventsRaiseTheirSignals) {
  HoScene* scene = contentScene("room");
  HoSceneImage picture;
  ESceneElement* ahead = addElement(scene, "ahead");
  ahead->currentTime = 40;
  ahead->renderable = &picture;
  ahead->highlight = 0.6f;
  ESceneElement* playing = addElement(scene, "playing");
  playing->currentTime = -40;
  scene->enter();
  EXPECT_TRUE(raised(scene, "enter"));
  EXPECT_EQ(ahead->currentTime, 0.0f);
  EXPECT_EQ(playing->currentTime, -40.0f);
  EXPECT_EQ(ahead->highlight, 0.0f);
  // enter raises only "enter", and each of the other life events raises its own signal.
  for (const char* name : {"entered", "leaving", "opened", "close"}) EXPECT_FALSE(raised(scene, name)) << name;
  scene->entered();
  scene->leaving();
  scene->opened();
  scene->close();
  for (const char* name : {"entered", "leaving", "opened", "close"}) EXPECT_TRUE(raised(scene, name)) << name;
  HoInventoryItem held;
  content->setHeldItem(&held);
  // Besides raising "leave", leaving drops the held inventory item and clears leavingFlag.
  scene->leave();
  EXPECT_TRUE(raised(scene, "leave"));
  EXPECT_EQ(content->heldItem(), nullptr);
  EXPECT_EQ(scene->leavingFlag, 0);
  ahead->highlight = 1;
  scene->open();
  EXPECT_TRUE(raised(scene, "open"));
  EXPECT_EQ(ahead->highlight, 0.0f);
  // closed clears content->closingScene when it names this scene.
  content->closingScene = scene;
  scene->closed();
  EXPECT_TRUE(raised(scene, "closed"));
  EXPECT_EQ(content->closingScene, nullptr);
  // The picture is local, so the element's pointer to it is cleared before the scene is torn down.
  ahead->renderable = nullptr;
}

// fade(false, 30, …) starts a fade out. flushPendingCallbacks finishes it at once, hiding the
// element and zeroing its duration, and returns 0. The idle element is untouched.
TEST_F(SceneLoading, FlushFinishesFadesWithoutCompletion) {
  HoScene* scene = contentScene("room");
  ESceneElement* fading = addElement(scene, "fading");
  fading->fade(false, 30, false, nullptr);
  ESceneElement* idle = addElement(scene, "idle");
  EXPECT_EQ(scene->flushPendingCallbacks(), 0);
  EXPECT_EQ(fading->visible, 0);
  EXPECT_EQ(fading->fadeDuration, 0);
  EXPECT_EQ(idle->visible, 1);
}

TEST_F(SceneLoading, RestoreWaitsForTheSaveWriterAndLogsOnce) {
  HoScene* scene = contentScene("room");
  HoSaveDocument document(nullptr);
  ASSERT_TRUE(document.open((folder / "saves").c_str(), false));
  content->saveDocument = &document;
  content->xmlSaves = 1;
  // A saving flag of 1 stands for a save writer still at work, which restoreSavedState must wait
  // out.
  scene->saving.store(1);
  const std::string line = "Tryed loading while saving: room\n";
  const size_t before = logText().size();
  std::atomic<bool> stop{false};
  // The writer lets go once the wait has been logged.
  std::thread writer([&] {
    while (!stop.load() && logText().find(line, before) == std::string::npos) std::this_thread::yield();
    scene->saving.store(0, std::memory_order_release);
  });
  scene->restoreSavedState();
  stop.store(true);
  writer.join();
  const std::string log = logText().substr(before);
  // find and rfind agree only when the line occurs once, so the wait is logged once no matter how
  // long it loops.
  EXPECT_EQ(log.find(line), log.rfind(line));
  EXPECT_NE(log.find(line), std::string::npos);
  content->saveDocument = nullptr;
}

// A save written from a hidden, dimmed lamp is applied when a lazy scene first loads. Elements
// without saved changes keep their file state.
TEST_F(SceneLoading, LazySceneRestoresItsSavedState) {
  writeFile("scenes/room.scene", "O lamp\nX 1\nK 0 5\nO vase\nX 1\nK 0 6\n");
  const std::string saves = folder / "saves";
  {
    // A save of the scene in which the lamp was hidden and dimmed.
    HoScene* played = newScene("room");
    played->folder = HoApplication::intern("scenes");
    played->loadAndLink();
    ESceneElement* lamp = played->findElement("lamp");
    lamp->visible = 0;
    lamp->customAlpha = 0.25f;
    // The lamp is flagged as changed along with its new visibility and alpha before the scene is
    // serialized.
    lamp->changed = 1;
    HoSaveDocument writer(nullptr);
    writer.reset(saves.c_str());
    writer.setCurrent(writer.sceneDocuments["room"]);
    ASSERT_TRUE(writer.serializeScene(played));
    ASSERT_TRUE(writer.save());
  }
  HoSaveDocument reader(nullptr);
  ASSERT_TRUE(reader.open(saves.c_str(), false));
  content->saveDocument = &reader;
  content->xmlSaves = 1;
  TraceScene* room = contentScene("room");
  room->lazy = 1;
  // Restoring moves the reader's cursor, so the cursor is recorded here and compared afterward.
  const pugi::xml_node cursor = reader.current();
  // This first findElement on a lazy scene triggers the tree load and then the saved-state
  // restore.
  room->findElement("vase");  // the first use loads the tree, then its saved state
  ESceneElement* lamp = room->findElement("lamp");
  EXPECT_EQ(lamp->visible, 0);
  EXPECT_EQ(lamp->customAlpha, 0.25f);
  // The vase keeps its defaults: visible 1 and alpha 1.
  EXPECT_EQ(room->findElement("vase")->visible, 1);
  EXPECT_EQ(room->findElement("vase")->customAlpha, 1.0f);
  EXPECT_EQ(reader.current(), cursor) << "the cursor is back where it was";
  content->xmlSaves = 0;
  content->saveDocument = nullptr;
}

// A scene run on its own is checked, built, adopted and entered. Its generated texts are
// collected: the dialog_old element gets a generated task that includes task_dialog, placed ahead
// of the scene's own script.
TEST_F(SceneLoading, SceneOnItsOwnLoadsItsScriptAndEnters) {
  writeFile("scenes/den/den.scene", "O lamp\nX 2\nK 0 10\nK 100 110\nO dialog_old\n");
  writeFile("scenes/den/den.script", "task extra $lamp {\n}\n");
  std::string error;
  ASSERT_TRUE(checkSceneFile(HoApplication::intern("scenes/den"), HoApplication::intern("den"), &error)) << error;
  HoScene* scene = makeSceneOnItsOwn("scenes/den", "den");
  adopt(scene, "den");
  std::vector<std::string> texts;
  scene->generatedTexts = &texts;
  enterSceneOnItsOwn(scene);
  EXPECT_EQ(scene->loaded, 1);
  EXPECT_TRUE(raised(scene, "enter"));
  EXPECT_TRUE(raised(scene, "entered"));
  EXPECT_EQ(texts, std::vector<std::string>{"task dialog_old $dialog_old { include task_dialog }"});
  // Its own script was read, and the generated task went in front of it.
  HoScriptTask* extra = scene->scriptContext->tasks.find(HoApplication::intern("extra"));
  ASSERT_NE(extra, nullptr);
  // The "$lamp" in the script binds the task to the lamp element.
  EXPECT_EQ(extra->element, scene->findElement("lamp"));
  EXPECT_NE(scene->scriptContext->tasks.find(HoApplication::intern("dialog_old")), nullptr);
  // Entering rewound the clock the initialisation had started; each tick then runs the tracks at the clock.
  for (int i = 0; i < 30; i++) tickSceneOnItsOwn(scene);
  EXPECT_EQ(scene->findElement("lamp")->x.number, 39.0f);

  writeFile("scenes/den/broken.sceneb", std::string("O\0\0\0\0\0\0\0\x20", 9));
  // The damaged binary file fails the check with its path and the byte where reading failed.
  EXPECT_FALSE(checkSceneFile(HoApplication::intern("scenes/den"), HoApplication::intern("broken"), &error));
  EXPECT_EQ(error, "ERROR: damaged scene file scenes/den/broken at byte 0");
  // A name with no scene file fails with a "no scene file" error.
  EXPECT_FALSE(checkSceneFile(HoApplication::intern("scenes/den"), HoApplication::intern("missing"), &error));
  EXPECT_EQ(error, "ERROR: no scene file scenes/den/missing");
}
