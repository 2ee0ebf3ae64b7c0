// A loaded content's inventory: the list files and the item kinds, and the inventory, navigation and task
// commands run from its scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoEffect.h"
#include "SceneObjects/HoParticleSystem.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoSaveDocument.h"
#include "SceneObjects/HoSaveStream.h"
#include "SceneObjects/HoScene.h"
#include "commands/HoScriptCommands.h"
#include "core/HoApplication.h"
#include "core/HoConfiguration.h"
#include "core/HoConfigurationValue.h"
#include "core/HoResourceManager.h"
#include "core/HoStringTable.h"
#include "core/HoTexture.h"
#include "game/HoContent.h"
#include "game/HoInventoryItem.h"
#include "script/HoScriptCommandDescription.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptFunction.h"
#include "script/HoScriptTask.h"
#include "support/DataFolderTest.h"
#include "support/LogText.h"

namespace {

// Fixture that writes two rooms, a shared inventory scene with item groups, a box scene for a
// stateful item, the inventory list and the scripts whose functions the tests call, then loads the
// content. Application errors and script errors go into two vectors through callbacks, so a test
// can look for a given message or check that none came.
class InventoryCommands : public DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    strings.registerNames();
    registerMainCommandTable();
    // inventory/ is where the list and the box's state pictures are written below.
    writeFile("data/game.cfg", "scenes.paths.inventory=inventory/\nscenes.paths.gameplay=scenes/\n");
    // The box scene is listed along with the rooms and the inventory scene, so the box item has a
    // script of its own with its always_check hook.
    writeFile("data/main/scenes.cfg",
              "data/main/scenes/room1/room1\ndata/main/scenes/room2/room2\n"
              "data/main/common/inventory_scene/inventory_scene\ndata/main/inventory/box/box\n");
    // Eight lines make seven items. box_s01 and box_s03 join into one stateful box, lens and
    // badlens are group items, radio's other suffix gives an apparatus, and map_s1 stays a plain
    // item.
    writeFile("data/main/inventory/inventory.cfg",
              "coin\nkey\nbox_s01\nbox_s03\nlens:group\nbadlens:group\nradio:anything\nmap_s1\n");
    writeFile("data/main/inventory/box/box.scene", "O lid\n");
    // States 01 and 03 are listed; the pictures shown are numbered 1 and 2.
    writeFile("data/main/inventory/box_s01.png", "picture one");
    writeFile("data/main/inventory/box_s02.png", "picture two");
    // always_check adds to ##checks, which counts how often the box runs its check.
    writeFile("data/main/inventory/box/box.script", "fun always_check {\n  add ##checks 1\n}\n");
    // lens lists lens_root, lens_glass and lens_rim. lens_glass and lens_rim each have a P line,
    // while stray, a member of badlens, has none. badlens is the group the load reports as broken.
    writeFile("data/main/common/inventory_scene/inventory_scene.scene",
              "O lens_root\nO lens_glass\nP lens_root\nO lens_rim\nP lens_glass\n"
              "O badlens_root\nO stray\n"
              "C lens\nc lens_root\nc lens_glass\nc lens_rim\nC badlens\nc badlens_root\nc stray\n");
    // key:inventory binds the key element to the key item by its type. bar_coin's 40 × 20 picture
    // and the four iho_coin pieces feed the interactive-item test, where piece 04 has no picture.
    writeFile("data/main/scenes/room1/room1.scene",
              "O box\nO lid\nO lamp\nO portal_room2:back\nO door\nO key:inventory\nI key.png\nW 30\nH 30\n"
              "O bar_coin\nI coin.png\nW 40\nH 20\nO iho_coin_01\nI c1.png\nO iho_coin_02\nI c2.png\n"
              "O iho_coin_03\nI c3.png\nO iho_coin_04\n");
    writeFile("data/main/scenes/room2/room2.scene", "O shelf\n");
    // init zeroes the two counters. relay calls room1's mark through a scene-qualified name, which
    // the goto_clean test uses after room1 is rebuilt.
    writeFile("data/game.script", "init {\n  set ##marked 0\n  set ##checks 0\n}\nfun relay {\n  call room1:mark\n}\n");
    // Each function wraps one command under test, and use_coins takes its amount from its %n
    // argument. The 270-character name of clone_long checks that clone names are cut to 255.
    writeFile("data/main/scenes/room1/room1.script",
              "task open_box $box {\n}\ntask light $lamp {\n}\naction knock $door {\n}\n"
              "fun use_coins %n {\n  use ^coin %n\n}\n"
              "fun pick_key {\n  pick $key\n}\n"
              "fun add_lid {\n  task_add @open_box $lid\n}\n"
              "fun enable_all {\n  enable @open_box\n  enable @light\n  enable @knock\n}\n"
              "fun pause_tasks {\n  tmp_disable_all_tasks c'room1\n}\n"
              "fun resume_tasks {\n  enable_tmp_disabled_tasks c'room1\n}\n"
              "fun enable_box {\n  enable @open_box\n}\n"
              "fun through_portal {\n  goto $portal_room2\n}\n"
              "fun through_door {\n  goto $door\n}\n"
              "fun clean {\n  goto_clean c'room1\n}\n"
              "fun mark {\n  add ##marked 1\n}\n"
              "fun list_tasks {\n  get_tasks_for_scene #tasks c'room1\n}\n"
              "fun clone_coin {\n  clone_element $bar_coin coin_copy\n}\n"
              "fun clone_unnamed {\n  clone_element $bar_coin\n}\n"
              "fun clone_long {\n  clone_element $bar_coin " + std::string(270, 'n') + "\n}\n"
              "fun clone_shelf {\n  clone_element room2:shelf shelf_copy\n}\n"
              "fun stretch_coin {\n  effect_stretch $bar_coin $lid $door\n}\n"
              "fun inherit_depth {\n  force_inherit_z $lid\n}\n");
    application = std::make_unique<HoApplication>(nullptr);
    // The callbacks are capture-less lambdas, and the user pointer carries the vector each one
    // fills.
    application->errorCallback = [](const char* text, void* user) {
      static_cast<std::vector<std::string>*>(user)->push_back(text);
    };
    application->errorContext = &errors;
    content = std::make_unique<HoContent>(application.get(), "main", "main");
    content->scriptState.errorCallback = [](const char* text, void* user) {
      static_cast<std::vector<std::string>*>(user)->push_back(text);
    };
    content->scriptState.errorUserData = &scriptErrors;
    content->load();
    room1 = content->findScene(HoApplication::intern("room1"));
    room2 = content->findScene(HoApplication::intern("room2"));
    ASSERT_NE(room1, nullptr);
    ASSERT_NE(room2, nullptr);
    // No script error during the load means every function above was accepted.
    EXPECT_EQ(scriptErrors, std::vector<std::string>{});
  }
  void TearDown() override {
    content.reset();
    application.reset();
    DataFolderTest::TearDown();
  }
  // With an argument, the function runs through callWithArgument, which use_coins needs for its
  // %n. Otherwise it is called directly.
  void call(HoScene* scene, const char* function, const EValue* argument = nullptr) {
    HoScriptFunction* f = scene->scriptContext->getFunction(HoApplication::intern(function));
    if (argument)
      f->callWithArgument(argument);
    else
      f->call(true, nullptr);
  }
  // Tasks are looked up in room1's script context only.
  HoScriptTask* task(const char* name) { return room1->scriptContext->tasks.find(HoApplication::intern(name)); }
  HoInventoryItem* item(const char* name) { return content->findInventoryItem(HoApplication::intern(name)); }
  ESceneElement* element(HoScene* scene, const char* name) { return scene->findElement(HoApplication::intern(name)); }
  // Ticks until the main scene's transition is over (at most 1000).
  void settle() {
    // The bound turns a transition that never ends into a failed assert instead of an endless
    // loop.
    for (int i = 0; i < 1000 && content->transitionState != HoContent::kIdle; i++) content->tick();
    ASSERT_EQ(content->transitionState, HoContent::kIdle);
  }

  EValue* global(const char* name) {
    return content->systemScenes.gameScene->scriptContext->getVariable(HoApplication::intern(name))->value;
  }

  std::vector<std::string> errors, scriptErrors;
  std::unique_ptr<HoApplication> application;
  std::unique_ptr<HoContent> content;
  HoScene* room1 = nullptr;
  HoScene* room2 = nullptr;
};

TEST_F(InventoryCommands, TheListMakesItemsAndTheirScriptNames) {
  // Seven items come from eight lines, since the two box states count once.
  ASSERT_EQ(content->inventoryItems.count, 7);
  EXPECT_EQ(item("coin")->kind, kItemPlain);
  ASSERT_NE(item("box"), nullptr);
  EXPECT_EQ(item("box")->kind, kItemPlus) << "two state lines of a name with a scene make one plus item";
  EXPECT_EQ(item("lens")->kind, kItemGroup);
  EXPECT_EQ(item("radio")->kind, kItemApparatus);
  EXPECT_EQ(item("map_s1")->kind, kItemPlain) << "one digit is part of the name";
  // The key element's inventory value points at the key item because the element is declared with
  // the inventory type.
  EXPECT_EQ(element(room1, "key")->inventory.asInventoryItem(), item("key")) << "bound by the element's type";
  // Each item also gets a global #^name variable in the game scene that points to it.
  EValue* named = content->systemScenes.gameScene->scriptContext->getVariable(HoApplication::intern("#^coin"))->value;
  EXPECT_EQ(named->asInventoryItem(), item("coin"));
}

TEST_F(InventoryCommands, UseTakesOnlyTheCount) {
  struct Case {
    const char* name;
    float count, max, amount;
    float wantCount, wantMax;
    bool used, picked, inBar;
  };
  // In the first case, the count of 2 is all that can be taken, so max drops from 3 to 3 - 2 = 1
  // and the empty coin leaves the bar unused. In the third case, 1 of 3 leaves count 2 and max 2,
  // with the coin still picked and in the bar.
  const Case cases[] = {
      {"an amount above the count takes the count", 2, 3, 5, 0, 1, false, false, false},
      {"all of it uses the item", 3, 3, 3, 0, 0, true, true, false},
      {"a part keeps it in the bar", 3, 3, 1, 2, 2, false, true, true},
      {"a negative amount takes nothing; a zero count still removes", 0, 2, -1, 0, 2, false, false, false},
  };
  HoInventoryItem* coin = item("coin");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh pick: the coin is unused and empty, picked once into the bar,
    // and only then given the case's count.
    coin->used.setNumber(0);
    coin->totalCount.setNumber(c.max);
    coin->maxCount.setNumber(c.max);
    coin->count.setNumber(0);
    coin->pick(1, 0);
    coin->count.setNumber(c.count);
    const EValue amount = EValue::makeNumber(c.amount);
    // The amount reaches the use command as the argument of use_coins.
    call(room1, "use_coins", &amount);
    EXPECT_EQ(coin->count.number, c.wantCount);
    EXPECT_EQ(coin->maxCount.number, c.wantMax);
    EXPECT_EQ(coin->isUsed(), c.used);
    EXPECT_EQ(coin->isPicked(), c.picked);
    // A slot of 0 or more means the coin sits in the bar.
    EXPECT_EQ(coin->slot >= 0, c.inBar);
  }
}

TEST_F(InventoryCommands, TaskAddTwiceWithOneElement) {
  // Before task_add, the task carries the box as its own element.
  HoScriptTask* box = task("open_box");
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->element, element(room1, "box"));
  // task_add turns the one element into two sub-tasks, box first and lid second.
  call(room1, "add_lid");
  EXPECT_EQ(box->element, nullptr) << "the task keeps no element of its own";
  ASSERT_EQ(box->subTasks.count, 2);
  EXPECT_EQ(box->subTasks.data[0]->element, element(room1, "box"));
  EXPECT_EQ(box->subTasks.data[1]->element, element(room1, "lid"));
  // Adding lid a second time keeps the two sub-tasks.
  call(room1, "add_lid");
  EXPECT_EQ(box->subTasks.count, 2) << "the same element again changes nothing";
}

TEST_F(InventoryCommands, TemporaryDisablingAndItsUndo) {
  // All three start enabled, so the pause can be seen.
  call(room1, "enable_all");
  HoScriptTask* box = task("open_box");
  HoScriptTask* light = task("light");
  HoScriptTask* knock = task("knock");
  ASSERT_EQ(box->state, kTaskEnabled);
  // tmp_disable_all_tasks disables each task of room1 and marks it in temporarilyDisabled, while
  // knock, an action, stays enabled.
  call(room1, "pause_tasks");
  EXPECT_EQ(box->state, kTaskDisabled);
  EXPECT_EQ(light->state, kTaskDisabled);
  EXPECT_EQ(box->temporarilyDisabled, 1);
  EXPECT_EQ(knock->state, kTaskEnabled) << "actions are the other pair's";
  EXPECT_EQ(box->isEnabled.number, 1) << "only the state field changes";
  // Enabling the box by script during the pause does not stop resume, so both tasks end enabled
  // and their marks drop back to 0.
  call(room1, "enable_box");
  call(room1, "resume_tasks");
  EXPECT_EQ(box->state, kTaskEnabled);
  EXPECT_EQ(box->temporarilyDisabled, 0);
  EXPECT_EQ(light->state, kTaskEnabled);
  EXPECT_EQ(light->temporarilyDisabled, 0);
}

TEST_F(InventoryCommands, TasksOfASceneLeaveActionsOut) {
  call(room1, "list_tasks");
  // get_tasks_for_scene fills an array held in room1's #tasks.
  EValueArray* list = room1->scriptContext->getVariable(HoApplication::intern("#tasks"))->value->getArray();
  ASSERT_NE(list, nullptr);
  // The script's tasks in list order; the portal's generated task and "knock" are actions.
  std::vector<HoScriptTask*> expected;
  // Builds the expected list from room1's own tasks in order, leaving out knock and the portal's
  // task named portal_room2.
  for (int i = 0; i < room1->scriptContext->tasks.count; i++) {
    HoScriptTask* t = room1->scriptContext->tasks.data[i];
    if (t != task("knock") && t->name != HoApplication::intern("portal_room2")) expected.push_back(t);
  }
  std::vector<HoScriptTask*> listed;
  for (int i = 0; i < list->count; i++) listed.push_back(list->data[i]->asTask());
  EXPECT_EQ(listed, expected);
  EXPECT_NE(std::find(listed.begin(), listed.end(), task("open_box")), listed.end());
  EXPECT_EQ(std::find(listed.begin(), listed.end(), task("knock")), listed.end());
  // A second call appends to the array already in #tasks rather than replacing it, so the count
  // doubles.
  call(room1, "list_tasks");
  EXPECT_EQ(list->count, static_cast<int>(2 * expected.size())) << "appended to the array it holds";
}

TEST_F(InventoryCommands, GotoOnABackPortalAndGotoSceneWinning) {
  // room1 is entered first, so the goto commands run from the main scene.
  content->gotoScene(room1, nullptr);
  settle();
  // goto on the back portal targets room2 and passes no source element.
  call(room1, "through_portal");
  EXPECT_EQ(content->targetScene, room2);
  EXPECT_EQ(content->transition.source(), nullptr) << "a back portal gives no source element";
  settle();
  content->gotoScene(room1, nullptr);
  settle();
  ESceneElement* portal = element(room1, "portal_room2");
  portal->getProperty(HoApplication::intern("goto_scene"), true)->value.setPointer(EValueKind::Scene, room1);
  ESceneElement* door = element(room1, "door");
  // The door's portal link names room1 but its goto_scene property names room2, and the goto takes
  // room2 with the door as its source.
  door->portalScene = room1;
  door->getProperty(HoApplication::intern("goto_scene"), true)->value.setPointer(EValueKind::Scene, room2);
  call(room1, "through_door");
  EXPECT_EQ(content->targetScene, room2) << "the property wins over the portal link";
  EXPECT_EQ(content->transition.source(), door);
}

TEST_F(InventoryCommands, GotoCleanFromTheRebuiltScenesOwnScript) {
  HoScriptContext* before = room1->scriptContext;
  ESceneElement* lampBefore = element(room1, "lamp");
  // goto_clean runs from room1's own script, so the rebuild waits. The context and elements stay
  // those of the running script.
  call(room1, "clean");
  EXPECT_EQ(room1->scriptContext, before) << "nothing is rebuilt while the script runs";
  EXPECT_EQ(element(room1, "lamp"), lampBefore);
  // The next tick rebuilds the scene. The lamp and the open_box task are found again, and
  // #singleplay reads 1.
  content->tick();
  EXPECT_NE(element(room1, "lamp"), nullptr);
  ASSERT_NE(room1->scriptContext->tasks.find(HoApplication::intern("open_box")), nullptr);
  EXPECT_EQ(room1->scriptContext->getVariable(HoApplication::intern("#singleplay"))->value->number, 1);
  // The global script's reference into the rebuilt scene reaches its new function.
  call(content->systemScenes.gameScene, "relay");
  call(content->systemScenes.gameScene, "relay");
  // Two relay calls take ##marked from 0 to 2.
  EXPECT_EQ(content->systemScenes.gameScene->scriptContext->getVariable(HoApplication::intern("##marked"))->value->number, 2);
  EXPECT_EQ(content->targetScene, room1);
}
TEST_F(InventoryCommands, CloneElementCopiesIntoTheScriptsScene) {
  ESceneElement* coin = element(room1, "bar_coin");
  // The source's x is 123 and its changed mark is cleared, so both the copied value and the mark
  // set by cloning can be seen.
  coin->x.setNumber(123);
  coin->changed = 0;
  const int elements = room1->elements.count;
  call(room1, "clone_coin");
  ESceneElement* copy = element(room1, "coin_copy");
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, coin);
  // The clone adds exactly one element.
  EXPECT_EQ(room1->elements.count, elements + 1);
  EXPECT_FLOAT_EQ(copy->x.number, 123);
  EXPECT_EQ(coin->changed, 1) << "the source gets its changed mark";
  EXPECT_EQ(copy->changed, 0);
  // A name that is no text makes nothing; a long one is cut to 255 characters.
  call(room1, "clone_unnamed");
  EXPECT_EQ(room1->elements.count, elements + 1);
  call(room1, "clone_long");
  ASSERT_EQ(room1->elements.count, elements + 2);
  // The long clone is appended after coin_copy, at index elements + 1, and keeps 255 of its 270
  // characters.
  EXPECT_EQ(std::string(room1->elements.data[elements + 1]->name), std::string(255, 'n'));
  // An element of another scene is copied into the calling script's scene, and belongs to it.
  const int shelves = room2->elements.count;
  call(room1, "clone_shelf");
  ESceneElement* shelf = element(room1, "shelf_copy");
  ASSERT_NE(shelf, nullptr);
  EXPECT_EQ(shelf->scene, room1);
  EXPECT_EQ(shelf->sceneValue.asScene(), room1);
  EXPECT_EQ(room2->elements.count, shelves);
  EXPECT_EQ(scriptErrors, std::vector<std::string>{});
}

TEST_F(InventoryCommands, ACloneOwnsItsCropParticlesEffectAndResourceUses) {
  ESceneElement* coin = element(room1, "bar_coin");
  auto* picture = static_cast<HoSceneImage*>(coin->renderable);
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(picture->texture, nullptr);
  HoResource* texture = picture->texture;
  HoResourceManager* manager = application->resourceManager;
  // The resources are released first if they were already acquired, so the count starts from a
  // known state. The test's own acquire plus the room's gives 2.
  if (room1->resourcesAcquired) room1->releaseResources();
  manager->acquire(texture);  // another user of the same picture
  room1->acquireResources();
  ASSERT_EQ(texture->useCount, 2);
  // A crop value x2 of 0.5 on the source checks that the copy gets a crop of its own.
  coin->getPropertyAddress(HoApplication::intern("x2"))->setNumber(0.5f);
  call(room1, "stretch_coin");
  ASSERT_NE(coin->drawingEffect, nullptr);
  // The source also takes a particle instance from the pool and binds it to itself.
  coin->particleInstance = content->particles.pools()->take(nullptr);
  coin->particleInstance->setElement(coin);

  call(room1, "clone_coin");
  ESceneElement* copy = element(room1, "coin_copy");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(texture->useCount, 3) << "the copy holds the picture too";
  EXPECT_EQ(copy->drawingEffect, nullptr) << "the source's effect draws only the source";
  ASSERT_NE(copy->particleInstance, nullptr);
  EXPECT_NE(copy->particleInstance, coin->particleInstance);
  EValue* copyCrop = copy->getPropertyAddress(HoApplication::intern("x2"));
  EXPECT_FLOAT_EQ(copyCrop->number, 0.5f);
  // Changing the copy's crop leaves the source's at 0.5.
  copyCrop->setNumber(0.25f);
  EXPECT_FLOAT_EQ(coin->getPropertyAddress(HoApplication::intern("x2"))->number, 0.5f);

  // The source's effect goes; the copy keeps drawing without it.
  coin->effects.deleteAll();
  EXPECT_EQ(copy->drawingEffect, nullptr);
  // Each gives its own instance back once; the room lets go of both picture uses.
  coin->releaseParticleInstance();
  copy->releaseParticleInstance();
  room1->releaseResources();
  EXPECT_EQ(texture->useCount, 1) << "the other user still holds the picture";
  manager->release(texture);
}

TEST_F(InventoryCommands, ForceInheritZTakesTheParentsDepth) {
  ESceneElement* lid = element(room1, "lid");
  ESceneElement* box = element(room1, "box");
  // lid is parented to box without depth inheritance, so its depth is its own z of 2.
  lid->parent = box;
  lid->parentFlags[PARENT_DEPTH] = 0;
  box->z.setNumber(40);
  lid->z.setNumber(2);
  lid->changed = 0;
  box->updateTransform();
  lid->updateTransform();
  EXPECT_FLOAT_EQ(lid->depth, 2);
  // force_inherit_z sets the depth flag and the changed mark. The next update adds box's 40 to
  // lid's 2, giving 42.
  call(room1, "inherit_depth");
  EXPECT_EQ(lid->parentFlags[PARENT_DEPTH], 1);
  EXPECT_EQ(lid->changed, 1);
  lid->updateTransform();
  EXPECT_FLOAT_EQ(lid->depth, 42);
}

TEST_F(InventoryCommands, PlusItemStatesClampAndAlwaysCheckEveryTenthPass) {
  auto* box = static_cast<HoPlusInventoryItem*>(item("box"));
  // The two listed states are 01 and 03.
  ASSERT_EQ(box->stateNumbers.count, 2);
  EArray<const char*, 0> preload;
  // collectResources lists the pictures to preload from the listed state numbers, s01 and s03. The
  // s02 file written above is not among them.
  box->collectResources(&preload);
  ASSERT_EQ(preload.count, 2);
  EXPECT_STREQ(preload.data[0], "data/main/inventory/box_s01.png");
  EXPECT_STREQ(preload.data[1], "data/main/inventory/box_s03.png");
  // The preload array's storage is freed by hand.
  preload.freeStorage();
  // show loads one image per state, two in all.
  box->show();
  ASSERT_EQ(box->stateImages.count, 2) << "shown as states 1 and 2";
  const struct {
    float state;
    int shown;
  } cases[] = {{0, 0}, {1, 1}, {7, 1}, {-2, 0}};
  // Each state goes through layout. 7 is clamped to the last state, 1, and -2 to 0, and the drawn
  // image follows the clamped state.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    box->stateValue.setNumber(c.state);
    box->layout();
    EXPECT_EQ(box->currentState, c.shown);
    EXPECT_EQ(box->image, box->stateImages.data[c.shown]);
  }
  // layoutCount holds the passes made so far. Running on to pass 20 runs always_check at passes 10
  // and 20, so ##checks is 2.
  const uint32_t done = box->layoutCount;
  for (uint32_t pass = done + 1; pass <= 20; pass++) box->layout();
  EXPECT_EQ(global("##checks")->number, 2) << "on the 10th and 20th pass";
  // hoverPointer is 1 normally, and with disableSceneValue set the next layout makes it 4.
  EXPECT_EQ(box->hoverPointer.number, 1);
  box->disableSceneValue.setNumber(1);
  box->layout();
  EXPECT_EQ(box->hoverPointer.number, 4);
}

TEST_F(InventoryCommands, GroupItemsReportBrokenLinks) {
  auto* lens = static_cast<HoGroupInventoryItem*>(item("lens"));
  // lens gets one group rooted at lens_root in the inventory scene.
  ASSERT_EQ(lens->groups.count, 1);
  EXPECT_EQ(lens->roots.data[0], element(content->systemScenes.inventoryScene, "lens_root"));
  auto* broken = static_cast<HoGroupInventoryItem*>(item("badlens"));
  // badlens gets no group, and the load reports the exact message below through the application's
  // error callback.
  EXPECT_EQ(broken->groups.count, 0);
  const std::string message =
      "ERROR: Inventory group item badlens: Element stray mora biti linkovan za root element u grupi ili neki "
      "drugi plen koji je linkovan za root";
  EXPECT_NE(std::find(errors.begin(), errors.end(), message), errors.end());
  // The hover enlargement reaches every element of the group.
  content->inventory.setHover(lens, nullptr);
  lens->layout();
  EXPECT_FLOAT_EQ(element(content->systemScenes.inventoryScene, "lens_rim")->highlight, 0.03f);
}

TEST_F(InventoryCommands, InteractiveItemCountsPiecesAndShrinksWhenUsed) {
  // The bar has 100 × 80 slots, a padding of 10, and one bar with five slots shown.
  HoIhoBarInfo bar;
  bar.slotWidth = 100;
  bar.slotHeight = 80;
  bar.padding = 10;
  bar.barCount = 1;
  bar.visibleSlots = 5;
  // The item is built directly from the coin element, outside the content's item list.
  HoInventoryIhoItem coin(room1, element(room1, "bar_coin"), &bar);
  EXPECT_STREQ(coin.getName(), "coin");
  // Four pieces are counted, but only the three with pictures are kept.
  for (const char* piece : {"iho_coin_01", "iho_coin_02", "iho_coin_03", "iho_coin_04"})
    coin.addPiece(element(room1, piece));
  EXPECT_EQ(coin.totalCount.number, 4) << "a piece without a picture still counts";
  ASSERT_EQ(coin.pieces.count, 3);
  // load fits the 40 × 20 picture to 100 - 2 × 10 = 80 wide, and the height keeps the 2:1 ratio at
  // 40.
  coin.load();
  // 40 x 20 into a slot of 100 x 80 with padding 10: the width decides.
  EXPECT_FLOAT_EQ(coin.width, 80);
  EXPECT_FLOAT_EQ(coin.height, 40);
  EXPECT_FLOAT_EQ(coin.fitScale, 1.25f);
  // Collecting pieces 1 to 3 raises the count to 3, at which point the item is picked.
  for (int n = 1; n <= 3; n++) {
    coin.collectPiece(n, element(room1, n == 1 ? "iho_coin_01" : n == 2 ? "iho_coin_02" : "iho_coin_03"));
    EXPECT_EQ(coin.count.number, n);
    EXPECT_EQ(coin.isPicked(), n == 3);
  }
  coin.collectPiece(4, element(room1, "iho_coin_04"));
  EXPECT_EQ(coin.count.number, 3) << "nothing once picked";
  coin.use();
  // Tick n (from 0) draws 1 - n / 20 of the size.
  for (int t = 0; t <= 10; t++) coin.place(0, 0, false);
  // Eleven calls cover ticks 0 to 10, and tick 10 draws 1 - 10 / 20 = 0.5 of the 80 width, which
  // is 40.
  EXPECT_FLOAT_EQ(coin.drawWidth.number, 40) << "half way through 20 ticks";
  for (int t = 11; t < 20; t++) coin.place(0, 0, false);
  EXPECT_FALSE(coin.isUsed()) << "drawn while it shrinks";
  // The 21st call, tick 20, reaches 1 - 20 / 20 = 0, so the item counts as used and its removed
  // index is 0.
  coin.place(0, 0, false);
  EXPECT_TRUE(coin.isUsed());
  EXPECT_EQ(coin.removedIndex, 0);
}

TEST_F(InventoryCommands, APickedElementFliesIntoTheBar) {
  // room1 is entered first, so the flight runs in the main scene.
  content->gotoScene(room1, nullptr);
  settle();
  HoInventoryItem* key = item("key");
  ESceneElement* picked = element(room1, "key");
  // pick_key hides the element and books the slot at once, but counts the key only when its
  // 150-tick flight lands.
  call(room1, "pick_key");
  EXPECT_EQ(picked->visible, 0) << "hidden at once";
  EXPECT_EQ(key->slot, 0) << "in the bar at once";
  EXPECT_EQ(key->count.number, 0) << "counted only on arrival";
  ASSERT_EQ(content->pickings.running().count, 1);
  HoPickingAnimation* flight = content->pickings.running().data[0];
  EXPECT_EQ(flight->kind, HoPickingAnimation::kToItem);
  EXPECT_EQ(flight->duration, 150);
  call(room1, "pick_key");
  EXPECT_EQ(content->pickings.running().count, 1) << "an element already picked flies once";

  // The bar scrolls during the flight: the flight lands on the slot's new place. With the default keys an
  // item is 76 - 10 - 11 = 55 wide and its slot starts at (slot - scroll target) x 76 + 10.
  content->inventory.scrollTo(1);
  key->layout();
  content->pickings.updatePickingAnimations();
  // With scroll target 1, slot 0 starts at (0 - 1) × 76 + 10 = -66, so the flight aims at the
  // slot's centre, -66 + 27.5 = -38.5. This update is the flight's first tick.
  EXPECT_FLOAT_EQ(flight->targetX, -76 + 10 + 55 / 2.0f);
  content->inventory.scrollTo(0);
  key->layout();
  // Ticks 2 to 149 run here, each also updating the bar's slide.
  for (int t = 2; t < 150; t++) {
    content->pickings.updatePickingAnimations();
    content->inventory.updateInventorySlide();
    ASSERT_EQ(content->inventory.slide(), HoInventoryBar::kShown) << "shown while flying, tick " << t;
  }
  EXPECT_EQ(key->count.number, 0);
  // Back at scroll 0, the centre is 10 + 27.5 = 37.5.
  EXPECT_FLOAT_EQ(flight->targetX, 10 + 55 / 2.0f);
  // Tick 150 delivers the key, giving count 1 and phase 2.
  content->pickings.updatePickingAnimations();
  EXPECT_EQ(key->count.number, 1) << "delivered at tick 150";
  EXPECT_EQ(flight->phase, 2);
  // 78 more ticks keep the arrival effects running, and the 79th ends the flight and removes it.
  for (int t = 1; t < 79; t++) content->pickings.updatePickingAnimations();
  EXPECT_EQ(flight->kind, HoPickingAnimation::kToItem) << "arrival effects run 79 ticks";
  content->pickings.updatePickingAnimations();
  EXPECT_EQ(content->pickings.running().count, 0);
  EXPECT_EQ(content->inventory.keptShownTicks(), 200);
  // The bar is kept shown for 200 ticks: 199 updates keep it shown and the 200th hides it.
  for (int t = 1; t < 200; t++) content->inventory.updateInventorySlide();
  EXPECT_EQ(content->inventory.slide(), HoInventoryBar::kShown) << "shown 200 ticks after";
  content->inventory.updateInventorySlide();
  EXPECT_EQ(content->inventory.slide(), HoInventoryBar::kHidden);
}

TEST_F(InventoryCommands, TheElementScalesDownAndHidesBeforeItsFlight) {
  HoConfiguration* config = application->gameConfig;
  ASSERT_NE(config, nullptr);
  // The scale-down switch is written into the game configuration after the load, before the pick.
  config->addValue(HoApplication::intern("inventory.pickup.scale.allowed"))->setText("1");
  ESceneElement* picked = element(room1, "key");
  // A scale of 2 makes the shrink's numbers visible.
  picked->sx.setNumber(2);
  picked->sy.setNumber(2);
  call(room1, "pick_key");
  HoPickingAnimation* flight = content->pickings.running().data[0];
  // The scale-down takes 20 ticks.
  EXPECT_EQ(flight->scaleDownLength, 20);
  for (int t = 1; t <= 15; t++) {
    content->pickings.updatePickingAnimations();
    EXPECT_EQ(picked->visible, 1) << t;
    // Tick t scales to 2 × (20 - t) / 20, so tick 15 gives 0.5.
    EXPECT_FLOAT_EQ(picked->sx.number, 2 * (20 - t) / 20.0f) << t;
  }
  // At tick 16, 2 × 4 / 20 = 0.4 would be a fifth of the start. Instead the element is hidden and
  // the flight's clock still reads 0.
  content->pickings.updatePickingAnimations();
  EXPECT_EQ(picked->visible, 0) << "gone at 20 %";
  EXPECT_EQ(flight->elapsed, 0) << "the flight begins after the scale-down";
  // The tick after the scale-down starts the flight's own clock.
  content->pickings.updatePickingAnimations();
  EXPECT_EQ(flight->elapsed, 1);
}

// Writes the item's state, scrambles it, reads it back; binary when `binary`, else a save document.
bool roundTrip(HoContent* content, HoInventoryItem* source, HoInventoryItem* target, bool binary,
               const char* folder) {
  // In binary form, a second stream opens the written buffer for reading and reads it into the
  // target.
  if (binary) {
    HoSaveStream out(content);
    if (!out.beginWrite() || !source->serializeBinary(&out)) return false;
    HoSaveStream in(content);
    return in.openReadBytes(out.buffer.data(), out.buffer.size()) && target->serializeBinary(&in);
  }
  HoSaveDocument document(content);
  document.reset(folder);
  if (!source->serializeXml(&document)) return false;
  // Setting writing to 0 turns the same document into a reader. Pointing it at the global document
  // starts the reading there.
  document.writing = 0;
  document.setCurrent(document.globalDocument());
  return target->serializeXml(&document);
}

TEST_F(InventoryCommands, EveryItemKindSavesAndLoadsInBothForms) {
  for (bool binary : {true, false}) {
    SCOPED_TRACE(binary ? "binary" : "document");
    for (const char* name : {"coin", "box", "lens", "radio"}) {
      SCOPED_TRACE(name);
      HoInventoryItem* it = item(name);
      // Counts, picked, used and one piece flag are set to values that the scrambling below
      // changes. Only flag 15 is set, beyond any piece count used here.
      it->totalCount.setNumber(3);
      it->maxCount.setNumber(3);
      it->count.setNumber(2);
      it->picked.setNumber(1);
      it->used.setNumber(0);
      for (bool& flag : it->piecePicked) flag = false;
      it->piecePicked[15] = true;
      // Only the box is a plus item, and its four extra values are saved too.
      auto* plus = it->kind == kItemPlus ? static_cast<HoPlusInventoryItem*>(it) : nullptr;
      if (plus) {
        plus->stateValue.setNumber(2);
        plus->markActiveValue.setNumber(1);
        plus->disableSceneValue.setNumber(1);
        plus->disableTemplateValue.setNumber(0);
      }
      // The same item reads its own state back after every value was changed.
      HoSaveStream out(content.get());
      HoSaveDocument document(content.get());
      if (binary) {
        ASSERT_TRUE(out.beginWrite());
        ASSERT_TRUE(it->serializeBinary(&out));
      } else {
        document.reset(folder.str().c_str());
        ASSERT_TRUE(it->serializeXml(&document));
      }
      // The values are changed after writing, so the checks below pass only if reading restores
      // them.
      it->count.setNumber(0);
      it->picked.setNumber(0);
      it->piecePicked[15] = false;
      if (plus) {
        plus->stateValue.setNumber(0);
        plus->markActiveValue.setNumber(0);
        plus->disableSceneValue.setNumber(0);
      }
      // In both forms, the item reads back into itself.
      if (binary) {
        HoSaveStream in(content.get());
        ASSERT_TRUE(in.openReadBytes(out.buffer.data(), out.buffer.size()));
        ASSERT_TRUE(it->serializeBinary(&in));
      } else {
        document.writing = 0;
        document.setCurrent(document.globalDocument());
        ASSERT_TRUE(it->serializeXml(&document));
      }
      EXPECT_EQ(it->count.number, 2);
      EXPECT_EQ(it->picked.number, 1);
      EXPECT_EQ(it->maxCount.number, 3);
      EXPECT_TRUE(it->piecePicked[15]) << "all 16 flags are saved whatever the piece count";
      if (plus) {
        EXPECT_EQ(plus->stateValue.number, 2);
        EXPECT_EQ(plus->markActiveValue.number, 1);
        EXPECT_EQ(plus->disableSceneValue.number, 1);
      }
    }
  }
}

TEST_F(InventoryCommands, InteractiveItemsSaveTheirPiecesAndRefuseAnotherCount) {
  HoIhoBarInfo bar;
  for (bool binary : {true, false}) {
    SCOPED_TRACE(binary ? "binary" : "document");
    // Source and target have the same three pieces, while fewer has one.
    HoInventoryIhoItem source(room1, element(room1, "bar_coin"), &bar);
    HoInventoryIhoItem target(room1, element(room1, "bar_coin"), &bar);
    HoInventoryIhoItem fewer(room1, element(room1, "bar_coin"), &bar);
    for (const char* piece : {"iho_coin_01", "iho_coin_02", "iho_coin_03"}) {
      source.addPiece(element(room1, piece));
      target.addPiece(element(room1, piece));
    }
    fewer.addPiece(element(room1, "iho_coin_01"));
    // Only piece 02 is collected, so 01 must read back as not collected.
    source.collectPiece(2, element(room1, "iho_coin_02"));
    source.use();  // a save during the shrink stores the item as used
    ASSERT_TRUE(roundTrip(content.get(), &source, &target, binary, folder.str().c_str()));
    EXPECT_FALSE(target.findPiece(HoApplication::intern("iho_coin_01"))->collected);
    EXPECT_TRUE(target.findPiece(HoApplication::intern("iho_coin_02"))->collected);
    EXPECT_TRUE(target.isUsed());
    // fewer has one piece against the three saved, and the read fails.
    EXPECT_FALSE(roundTrip(content.get(), &source, &fewer, binary, folder.str().c_str()));
  }
}

// The fixture has no setup of its own. The test writes its folder and builds the application and
// content on the stack.
class InventoryList : public DataFolderTest {};

TEST_F(InventoryList, ItemsOfAListAreBounded) {
  strings.registerNames();
  registerMainCommandTable();
  // The log is emptied first, so only this load's lines are searched.
  clearLogBuffer();
  writeFile("data/game.cfg", "scenes.paths.inventory=inventory/\n");
  writeFile("data/main/scenes.cfg", "");
  std::string list;
  // 4100 items are listed, four past the limit of 4096.
  for (int i = 0; i < 4100; i++) list += "item" + std::to_string(i) + "\n";
  writeFile("data/main/inventory/inventory.cfg", list);
  HoApplication application(nullptr);
  {
    HoContent content(&application, "main", "main");
    content.load();
    // The first 4096 lines become items, and the last one kept is item4095.
    ASSERT_EQ(content.inventoryItems.count, 4096);
    EXPECT_STREQ(content.inventoryItems.data[4095]->name, "item4095");
  }
  const std::string log = logText();
  const std::string line = "data/main/inventory/inventory.cfg: more than 4096 inventory items, the rest not read";
  EXPECT_NE(log.find(line), std::string::npos) << log;
  // find and rfind agree, so the limit is logged once and not once per extra line.
  EXPECT_EQ(log.find(line), log.rfind(line));
}

}  // namespace
