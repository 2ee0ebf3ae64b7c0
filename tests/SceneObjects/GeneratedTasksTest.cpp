// The script tasks a scene generates from its elements' names, the links they make, and the taking and
// picking of elements.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "SceneObjects/HoSceneElementHoInfo.h"
#include "game/HoInventoryItem.h"
#include "script/HoScriptCommand.h"
#include "support/LogText.h"
#include "support/SceneTestSupport.h"
#include "support/TestContent.h"

namespace {

// A scene whose inventory lookup answers from the test's items.
class ItemScene : public HoScene {
 public:
  explicit ItemScene(HoContent* content) : HoScene(content) {}
  // A null name is looked up as the empty string, and a name that is not in items gives nullptr.
  HoInventoryItem* findInventoryItem(const char* name) override {
    auto found = items.find(name ? name : "");
    return found == items.end() ? nullptr : found->second;
  }
  // Item pointers keyed by name; they point at objects the test owns.
  std::map<std::string, HoInventoryItem*> items;
};

// Every test gets fresh test content. SceneTest::TearDown runs before that content is destroyed,
// so the scenes go before the content whose script state they share.
class GeneratedTasks : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    content = makeTestContent();
  }
  void TearDown() override {
    SceneTest::TearDown();
    destroyTestContent(content);
  }

  // A scene of the content, listed so that the others find it by name.
  HoScene* contentScene(const char* name, uint32_t flags = 0) {
    // The scene is an ItemScene so that tests can fill its items. Its kind flags decide which
    // tasks its elements get.
    HoScene* scene = adopt(new ItemScene(content), name);
    scene->kindFlags = flags;
    content->scenes.add(scene);
    return scene;
  }

  // Generates the tasks of one element of a fresh scene and returns the texts.
  std::vector<std::string> generate(HoScene* scene, const char* attachText) {
    std::vector<std::string> texts;
    scene->generatedTexts = &texts;
    addElement(scene, attachText)->generateScriptTasks();
    scene->generatedTexts = nullptr;
    return texts;
  }

  HoScriptTask* task(HoScene* scene, const char* name) { return scene->scriptContext->getTask(name); }

  EValue* variable(HoScene* scene, const char* name) { return scene->scriptContext->getVariable(name)->value; }

  HoContent* content = nullptr;
};

}  // namespace

// The name's prefix or the resource after the colon picks the task kind, and the scene's kind
// flags decide whether that kind applies. Several kinds on one element give one text each.
TEST_F(GeneratedTasks, TextsByNameKind) {
  const uint32_t location = kSceneLocation | kSceneGameplay;
  struct Case {
    const char* name;
    uint32_t flags;
    const char* element;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"iz element of a location", location, "iz_clock", {"action iz_clock $iz_clock { include task_iz }"}},
      {"iz element elsewhere", kSceneZoomZone, "iz_clock", {}},
      {"inventory item", 0, "coin_03:inventory", {"task coin_03 $coin_03 { include task_inventory }"}},
      {"portal in a gameplay location", location, "portal_cellar:back",
       {"action portal_cellar $portal_cellar { include task_portal }"}},
      {"portal in a zoom zone", kSceneZoomZone, "portal_cellar", {"action portal_cellar $portal_cellar { include task_portal }"}},
      {"portal outside the gameplay path", kSceneLocation, "portal_cellar", {}},
      {"portal to a missing scene", location, "portal_attic", {}},
      {"hidden-object scene", location, "chest:ho",
       {"task chest $chest { \n init { \n set #@.ho_scene c'room_chest \n } \n include task_ho \n }"}},
      {"hidden-object scene missing", location, "shelf:ho_2",
       {"task shelf $shelf { \n init { \n set #@.ho_scene c'room_shelf \n } \n include task_ho \n }"}},
      {"hidden-object kind outside a location", kSceneZoomZone, "chest:ho", {}},
      {"resource that only starts like ho", location, "chest:hold", {}},
      {"dialogue scene", location, "talk:dia",
       {"task talk $talk { \n init { \n set #@.dia_scene c'room_talk \n } \n include task_dia \n }"}},
      {"interactive hidden-object scene", location, "box:iho_1",
       {"task box $box { \n init { \n set #@.iho_scene c'room_box \n } \n include task_iho \n }"}},
      {"other hidden-object scene", location, "safe:kho",
       {"task safe $safe { \n init { \n set #@.kho_scene c'room_safe \n } \n include task_kho \n }"}},
      {"zoom zone", 0, "zz_drawer", {"task zz_drawer $zz_drawer { include task_zz }"}},
      {"zoom zone missing", 0, "zz_lid", {}},
      {"hidden-object zoom zone", 0, "drawer:mho",
       {"task drawer $drawer { \n init { \n set #@.ho_scene c'room_drawer \n } \n include task_mho \n }"}},
      {"dialog", kSceneZoomZone, "dialog_old", {"task dialog_old $dialog_old { include task_dialog }"}},
      {"mini-game", location, "mg_lock", {}},
      {"several kinds in step order", location, "zz_drawer:inventory",
       {"task zz_drawer $zz_drawer { include task_inventory }", "task zz_drawer $zz_drawer { include task_zz }"}},
  };
  // Worked cases: "chest:ho" in a location finds room_chest, named from the scene and the element,
  // and sets #@.ho_scene to it. "shelf:ho_2" still gets its text although room_shelf is missing.
  // "zz_lid" without room_zz_lid and "portal_attic" without attic get nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The content's scene list is emptied so that each case sees only the scenes it lists.
    content->scenes.freeStorage();
    HoScene* scene = contentScene("room", c.flags);
    // These are the link targets; attic, room_shelf and room_zz_lid are not among them, which
    // gives the missing-scene cases.
    for (const char* other : {"cellar", "room_chest", "room_talk", "room_box", "room_safe", "room_zz_drawer", "room_drawer",
                              "room_mg_lock"})
      contentScene(other);
    EXPECT_EQ(generate(scene, c.element), c.texts);
    // Each text is one task or action, put at the front of the scene script.
    if (!c.texts.empty()) {
      // The generated text goes before any other command, and an action text is also parsed into a
      // command of kind kCommandTask.
      HoScriptCommand* first = scene->scriptContext->topLevelBlock->commands[0];
      EXPECT_EQ(first->description->kind, kCommandTask);
    }
  }
}

// Each direction resource sets pointer_index: up 2, right 3, pick 4, left 6, down 7. back also
// uses 7 and sets backPortal, and a bare portal gets no pointer_index. In every case both the
// element and the task link to cellar.
TEST_F(GeneratedTasks, PortalLinksItsTargetAndPointer) {
  HoScene* room = contentScene("room", kSceneLocation | kSceneGameplay);
  HoScene* cellar = contentScene("cellar");
  struct Case {
    const char* element;
    float pointer;  // -1: none
    uint8_t back;
  };
  const Case cases[] = {{"portal_cellar:up", 2, 0},   {"portal_cellar:down", 7, 0}, {"portal_cellar:left", 6, 0},
                        {"portal_cellar:right", 3, 0}, {"portal_cellar:pick", 4, 0}, {"portal_cellar:back", 7, 1},
                        {"portal_cellar", -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    ESceneElement* e = addElement(room, c.element);
    e->generateScriptTasks();
    EXPECT_EQ(e->portalScene, cellar);
    EXPECT_EQ(e->getProperty("portal_scene", false)->value.asScene(), cellar);
    ENamedValue* pointer = e->getProperty("pointer_index", false);
    // A pointer of -1 in the table means the property must be absent.
    if (c.pointer < 0) {
      EXPECT_EQ(pointer, nullptr);
    } else {
      ASSERT_NE(pointer, nullptr);
      EXPECT_EQ(pointer->value.number, c.pointer);
    }
    EXPECT_EQ(e->backPortal, c.back);
    EXPECT_EQ(task(room, "portal_cellar")->linkedScene, cellar);
  }
}

// The numbered part of the name is dropped when the item is looked up, so coin_03 binds coin.
// Generation sets totalCount to its rounded value plus one, and for coin maxCount follows. coin
// ends up complex, while key, at a count of 1, does not.
TEST_F(GeneratedTasks, InventoryElementsCountTheirItem) {
  auto* room = static_cast<ItemScene*>(contentScene("room"));
  HoInventoryItem coin, key;
  coin.totalCount.setNumber(1.6f);
  key.totalCount.setNumber(0);
  room->items["coin"] = &coin;
  room->items["key"] = &key;
  ESceneElement* part = addElement(room, "coin_03:inventory");
  part->generateScriptTasks();
  EXPECT_EQ(part->inventory.asInventoryItem(), &coin);
  EXPECT_EQ(coin.totalCount.number, 3.0f);  // round(1.6) + 1
  EXPECT_EQ(coin.maxCount.number, 3.0f);
  EXPECT_TRUE(coin.complex);
  addElement(room, "key:inventory")->generateScriptTasks();
  EXPECT_EQ(key.totalCount.number, 1.0f);
  EXPECT_FALSE(key.complex);
  // Counts from the content's count file are left alone; the element is still bound.
  content->countsFromFile = 1;
  ESceneElement* again = addElement(room, "key:inventory");
  again->generateScriptTasks();
  EXPECT_EQ(key.totalCount.number, 1.0f);
  EXPECT_EQ(again->inventory.asInventoryItem(), &key);
}

// An element whose name or resource leads to a scene the content lacks is kept in its scene's list of missing
// links with the scene it leads to; one whose scene exists, or that is no link in its kind of scene, is not.
TEST_F(GeneratedTasks, LinksToMissingScenesAreKept) {
  const uint32_t location = kSceneLocation | kSceneGameplay;
  struct Case {
    uint32_t flags;
    const char* element;
    const char* missing;  // "" when none
  } cases[] = {
      {location, "portal_attic", "attic"},     {kSceneZoomZone, "portal_attic", "attic"},
      {kSceneLocation, "portal_attic", ""},    {location, "portal_cellar", ""},
      {location, "shelf:ho_2", "room_shelf"},  {location, "chest:ho", ""},
      {kSceneZoomZone, "shelf:ho_2", ""},      {0, "zz_lid", "room_zz_lid"},
      {0, "zz_drawer", ""},                    {0, "lid:mho", "room_lid"},
      {location, "mg_vault", "room_mg_vault"}, {location, "mg_lock", ""},
      {kSceneZoomZone, "mg_vault", ""},
  };
  // Worked cases: a portal is a link in a gameplay location or in a zoom zone, so "portal_attic"
  // in a plain location records nothing. "shelf:ho_2" records room_shelf, "lid:mho" records
  // room_lid and "mg_vault" records room_mg_vault, while ho and mg elements in a zoom zone record
  // nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    content->scenes.freeStorage();
    HoScene* scene = contentScene("room", c.flags);
    for (const char* other : {"cellar", "room_chest", "room_zz_drawer", "room_mg_lock"}) contentScene(other);
    ESceneElement* element = addElement(scene, c.element);
    element->generateScriptTasks();
    // An empty missing name means the list must stay empty.
    if (!*c.missing) {
      EXPECT_TRUE(scene->missingSceneLinks.empty());
      continue;
    }
    ASSERT_EQ(scene->missingSceneLinks.size(), 1u);
    EXPECT_EQ(scene->missingSceneLinks[0].element, element);
    EXPECT_EQ(scene->missingSceneLinks[0].sceneName, c.missing);
  }
}

// An inventory element whose item no list has picks up nothing: a warning names the content's list (or says it
// does not exist), the element and its scene.
TEST_F(GeneratedTasks, AnInventoryElementWithoutItsItemIsLogged) {
  // Items are matched after the numbered part is dropped, so cion_02 is reported as item cion. A
  // warning appears only once a list has been read: the first element is silent although its item
  // is missing, coin is found, and amulet gets the "does not exist" form once inventoryListExists
  // is 0.
  auto* room = static_cast<ItemScene*>(contentScene("room"));
  HoInventoryItem coin;
  room->items["coin"] = &coin;
  HeardLog heard;
  // The lines about the list (the task bodies' includes find no file here).
  auto listLines = [&heard] {
    std::string lines;
    for (const auto& [level, text] : heard.lines)
      if (level == LogLevel::Warning && text.find("inventory list") != std::string::npos) lines += text + "\n";
    return lines;
  };
  addElement(room, "cion:inventory")->generateScriptTasks();
  EXPECT_EQ(listLines(), "");  // a content that read no list says nothing
  // Set directly, as if the content had read this list.
  content->inventoryList = HoApplication::intern("data/main/inventory/inventory.cfg");
  content->inventoryListExists = 1;
  addElement(room, "coin:inventory")->generateScriptTasks();
  addElement(room, "cion_02:inventory")->generateScriptTasks();
  content->inventoryListExists = 0;
  addElement(room, "amulet:inventory")->generateScriptTasks();
  EXPECT_EQ(listLines(),
            "Warning: the inventory list data/main/inventory/inventory.cfg has no item cion: the element cion_02 of "
            "scene room picks up nothing\n"
            "Warning: the inventory list data/main/inventory/inventory.cfg does not exist: the element amulet of "
            "scene room picks up nothing\n");
}

// Each linked scene gets a variable that holds the room's task: #ho_task for ho and #dia_task for
// dia. For mho it gets both #zz_task and #ho_task, because the drawer is the zoom-zone scene and
// the ho scene at once. A mini-game element gets a goto_scene property instead, and its task links
// the game scene.
TEST_F(GeneratedTasks, LinkedScenesGetTheirTaskVariables) {
  HoScene* room = contentScene("room", kSceneLocation);
  HoScene* chest = contentScene("room_chest");
  HoScene* talk = contentScene("room_talk");
  HoScene* drawer = contentScene("room_drawer");
  HoScene* game = contentScene("room_mg_lock");
  ESceneElement* ho = addElement(room, "chest:ho");
  ho->generateScriptTasks();
  EXPECT_EQ(ho->hoScene, chest);
  EXPECT_EQ(variable(chest, "#ho_task")->asTask(), task(room, "chest"));
  EXPECT_EQ(task(room, "chest")->linkedScene, chest);
  addElement(room, "talk:dia")->generateScriptTasks();
  EXPECT_EQ(variable(talk, "#dia_task")->asTask(), task(room, "talk"));
  EXPECT_EQ(task(room, "talk")->linkedScene, talk);
  ESceneElement* mho = addElement(room, "drawer:mho");
  mho->generateScriptTasks();
  EXPECT_EQ(mho->zoomZoneScene, drawer);
  EXPECT_EQ(mho->hoScene, drawer);
  EXPECT_EQ(mho->getProperty("zz_scene", false)->value.asScene(), drawer);
  EXPECT_EQ(variable(drawer, "#zz_task")->asTask(), task(room, "drawer"));
  EXPECT_EQ(variable(drawer, "#ho_task")->asTask(), task(room, "drawer"));
  ESceneElement* mg = addElement(room, "mg_lock");
  mg->generateScriptTasks();
  EXPECT_EQ(mg->getProperty("goto_scene", false)->value.asScene(), game);
  EXPECT_EQ(task(room, "mg_lock")->linkedScene, game);
}

// With no attic_zz_box present, the attic's zz_box links house_zz_box, named after the attic's
// parent scene, and that scene's #zz_task holds the attic's task.
TEST_F(GeneratedTasks, ZoomZoneFallsBackToTheParentsScene) {
  HoScene* house = contentScene("house", kSceneLocation);
  HoScene* attic = contentScene("attic", kSceneHiddenObject);
  attic->parentSceneValue.setPointer(EValueKind::Scene, house);
  HoScene* box = contentScene("house_zz_box");
  std::vector<std::string> texts = generate(attic, "zz_box");
  EXPECT_EQ(texts, std::vector<std::string>{"task zz_box $zz_box { include task_zz }"});
  ESceneElement* e = attic->findElement("zz_box");
  EXPECT_EQ(e->zoomZoneScene, box);
  EXPECT_EQ(variable(box, "#zz_task")->asTask(), task(attic, "zz_box"));
  // A hidden-object scene becomes the zoom zone's parent.
  EXPECT_EQ(box->parentSceneValue.asScene(), attic);
}

// The localization name puts the scene's name before the element's, or the parent scene's name
// once a parent is set: room_iz_clock, then house_iz_bell.
TEST_F(GeneratedTasks, IzElementsGetTheirLocalizationName) {
  HoScene* house = contentScene("house", kSceneLocation);
  HoScene* room = contentScene("room", kSceneLocation);
  ESceneElement* own = addElement(room, "iz_clock");
  own->generateScriptTasks();
  EXPECT_STREQ(own->localizationName, "room_iz_clock");
  room->parentSceneValue.setPointer(EValueKind::Scene, house);
  ESceneElement* parented = addElement(room, "iz_bell");
  parented->generateScriptTasks();
  EXPECT_STREQ(parented->localizationName, "house_iz_bell");
}

// In a hidden-object scene, elements named with the ho_, picked_ or target_ prefixes get a record,
// and "key" does not. Only the ho_ element is checked for a localization, under the text before
// the "|", so "ho_key|2" is reported as ho_key.
TEST_F(GeneratedTasks, HiddenObjectRecordsAndLocalizationCheck) {
  HoApplication application(nullptr);
  HoScene* scene = contentScene("hall", kSceneHiddenObject);
  // The log text so far is kept so that the checks below read only what these elements add.
  const std::string before = logText();
  struct Case {
    const char* element;
    bool record;
  };
  const Case cases[] = {{"ho_key|2", true}, {"picked_ho_key", true}, {"target_key", true}, {"key", false}};
  for (const Case& c : cases) {
    ESceneElement* e = addElement(scene, c.element);
    e->generateScriptTasks();
    EXPECT_EQ(e->hoInfo != nullptr, c.record) << c.element;
    if (e->hoInfo) {
      EXPECT_EQ(e->hoInfo->element, e);
    }
  }
  const std::string log = logText().substr(before.size());
  EXPECT_NE(log.find("Missing localization for ho_key (element ho_key|2 of scene hall)\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Missing localization for picked"), std::string::npos);
  EXPECT_EQ(log.find("Missing localization for target"), std::string::npos);
}

// The names hold a brace, a semicolon, bytes outside ASCII, or great length. Each one is logged by
// name and stays in the scene, and no command reaches the script.
TEST_F(GeneratedTasks, NamesThatWouldChangeTheScriptAreRefused) {
  HoScene* room = contentScene("room", kSceneLocation | kSceneGameplay);
  contentScene("cellar");
  for (const char* name : {"dialog_a{b", "dialog_x;y", "dialog_\xc3\xa9t\xc3\xa9", "dialog_aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}) {
    const std::string before = logText();
    EXPECT_TRUE(generate(room, name).empty()) << name;
    EXPECT_NE(logText().substr(before.size()).find(name), std::string::npos) << "the log names the element";
    EXPECT_NE(room->findElement(name), nullptr) << "the element stays";
  }
  EXPECT_EQ(room->scriptContext->topLevelBlock->commands.count, 0);
}

// ---- taking and picking ---------------------------------------------------------------------------------

namespace {

// Sets up one hidden-object scene with an enabled item whose only element is ho_key. front sits at
// depth -3 so that tests can check what is put in front of it. record.item is set after init, as
// the tests also do after they re-initialise the record.
class Picking : public GeneratedTasks {
 protected:
  void SetUp() override {
    GeneratedTasks::SetUp();
    scene = contentScene("hall", kSceneHiddenObject);
    front = addElement(scene, "front");
    front->depth = -3;
    key = addElement(scene, "ho_key");
    key->hoInfo = &record;
    record.init(key);
    record.item = &item;
    item.enabled = true;
    item.elements.add(key);
  }

  HoScene* scene = nullptr;
  ESceneElement* front = nullptr;
  ESceneElement* key = nullptr;
  // Owned by the fixture; key->hoInfo points at it.
  HoSceneElementHoInfo record;
  HoSceneHOItem item;
};

}  // namespace

// Picking numbers the finds in order: the counter goes from 2 to 3 and is copied to foundIndex.
// The partner, hidden at z 4, is shown with a 20-tick fade and starts disappearing at timer -70,
// with its limits set to the screen size. Its z of 4 is saved in partnerDepth before it is forced
// to -4, one below the front element's -3.
TEST_F(Picking, FoundThenThePartnerPlaysTheFoundAnimationInFront) {
  ESceneElement* partner = addElement(scene, "picked_ho_key");
  HoSceneElementHoInfo partnerRecord;
  partnerRecord.init(partner);
  partner->hoInfo = &partnerRecord;
  partner->visible = 0;
  partner->z.setNumber(4);
  record.picked = partner;
  item.foundOrderCounter = 2;
  key->pick();
  EXPECT_TRUE(record.foundTriggered);
  EXPECT_TRUE(record.found);
  EXPECT_EQ(item.foundOrderCounter, 3);
  EXPECT_EQ(record.foundIndex, 3);
  EXPECT_EQ(item.foundCount, 0) << "counted once its strike-out has ended";
  EXPECT_EQ(partner->visible, 1);
  EXPECT_EQ(partner->fadeShow, 1);
  EXPECT_EQ(partner->fadeDuration, 20);
  EXPECT_TRUE(partnerRecord.disappearing);
  EXPECT_EQ(partnerRecord.disappearTimer, -70);
  EXPECT_EQ(partnerRecord.disappearMax[0], screenWidth);
  EXPECT_EQ(partnerRecord.disappearMax[1], screenHeight);
  EXPECT_EQ(record.partnerDepth, 4.0f);
  EXPECT_EQ(partner->forces.z, 1);
  EXPECT_EQ(partner->forced.z, -4.0f);  // in front of the scene's front element
  EXPECT_EQ(key->visible, 1);
  // A found record is not picked again.
  record.foundTriggered = false;
  key->pick();
  EXPECT_FALSE(record.foundTriggered);
  EXPECT_EQ(item.foundOrderCounter, 3);
}

// A visible target takes the key: the placement is flagged, the taken element is dropped, the key
// is hidden and the record is not found. A hidden target makes it a plain find and leaves
// takenElement as it was.
TEST_F(Picking, PlacedOnAVisibleTarget) {
  struct Case {
    const char* name;
    bool targetVisible;
    bool found;
  };
  const Case cases[] = {{"visible target: placed", true, false}, {"hidden target: found", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    record.init(key);
    record.item = &item;
    key->visible = 1;
    ESceneElement* target = addElement(scene, "target_ho_key");
    target->visible = c.targetVisible;
    record.target = target;
    content->takenElement = key;
    content->hoPlacedOnTarget = 0;
    key->pick();
    EXPECT_TRUE(record.foundTriggered);
    EXPECT_EQ(record.found, c.found);
    EXPECT_EQ(content->hoPlacedOnTarget, c.found ? 0 : 1);
    EXPECT_EQ(content->takenElement, c.found ? key : nullptr);
    EXPECT_EQ(key->visible, c.found ? 1 : 0);
    EXPECT_EQ(variable(scene, "#ho_found_object")->asElement(), key) << "set for ho_placed or ho_found";
    // The variable is cleared so that the next case's check sees only its own pick.
    variable(scene, "#ho_found_object")->clear();
  }
}

// takeOrPick does nothing for a disabled entry, leaving hoPickValue at 5. Otherwise it sets
// hoPickValue to 0 and then takes the key with a 5-tick fade when the record has a target, or
// finds it when it has none.
TEST_F(Picking, AClickNeedsAnEnabledEntry) {
  struct Case {
    const char* name;
    bool enabled;
    bool target;
    bool taken;
    bool found;
  };
  const Case cases[] = {{"entry not enabled", false, false, false, false},
                        {"no target: found", true, false, false, true},
                        {"target: taken onto the pointer", true, true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    record.init(key);
    record.item = &item;
    item.enabled = c.enabled;
    record.target = c.target ? front : nullptr;
    key->visible = 1;
    key->fadeDuration = 0;
    content->takenElement = nullptr;
    content->hoPickValue.setNumber(5);
    key->takeOrPick();
    EXPECT_EQ(content->takenElement == key, c.taken);
    EXPECT_EQ(record.found, c.found);
    EXPECT_EQ(content->hoPickValue.number, c.enabled ? 0.0f : 5.0f);
    EXPECT_EQ(key->fadeDuration, c.taken ? 5 : 0);
  }
}

// handOverEntry gives the second element its own record pointing at the same item, makes that
// element the picked one and puts it in the item's list in place of key. Picking it then counts as
// the first find.
TEST_F(Picking, PickWithASecondElementHandsTheEntryOver) {
  ESceneElement* shown = addElement(scene, "shown_key");
  ASSERT_EQ(shown->hoInfo, nullptr);
  ASSERT_TRUE(HoSceneElementHoInfo::handOverEntry(key, shown));
  ASSERT_NE(shown->hoInfo, nullptr) << "a record from the scene's pool";
  EXPECT_EQ(shown->hoInfo->element, shown);
  EXPECT_EQ(shown->hoInfo->picked, shown);
  EXPECT_EQ(shown->hoInfo->item, &item);
  EXPECT_EQ(record.item, &item);
  ASSERT_EQ(item.elements.count, 1);
  EXPECT_EQ(item.elements.data[0], shown) << "the entry's element becomes the picked one";
  shown->pick();
  EXPECT_TRUE(shown->hoInfo->found);
  EXPECT_EQ(item.foundOrderCounter, 1);
  EXPECT_FALSE(HoSceneElementHoInfo::handOverEntry(front, shown)) << "the source has no record";
}

// Taking fades the element out over 5 updates, after which it is hidden. Taking another element
// brings the first back with a 5-tick fade-in, and untaking clears takenElement and fades the
// element in.
TEST_F(Picking, TakingReturnsTheElementTakenBefore) {
  ESceneElement* cup = addElement(scene, "cup");
  ESceneElement* spoon = addElement(scene, "spoon");
  cup->take();
  EXPECT_EQ(content->takenElement, cup);
  EXPECT_EQ(cup->fadeShow, 0);
  EXPECT_EQ(cup->fadeDuration, 5);
  for (int i = 0; i < 5; i++) cup->update();
  EXPECT_EQ(cup->visible, 0);
  spoon->take();
  EXPECT_EQ(content->takenElement, spoon);
  // The cup comes back, fading in over 5 ticks.
  EXPECT_EQ(cup->visible, 1);
  EXPECT_EQ(cup->fadeShow, 1);
  EXPECT_EQ(cup->fadeDuration, 5);
  spoon->untake();
  EXPECT_EQ(content->takenElement, nullptr);
  EXPECT_EQ(spoon->fadeShow, 1);
}

TEST_F(Picking, EndMoveHandlersRunForTheirElementOnly) {
  ESceneElement* lever = addElement(scene, "lever");
  HoScriptContext* script = scene->scriptContext;
  script->getVariable("$lever")->value->setPointer(EValueKind::Element, lever);
  script->getVariable("$front")->value->setPointer(EValueKind::Element, front);
  // Two tasks bound to different elements, each with one on_end_move handler.
  script->compileText("task pull $lever {\n on_end_move {\n add $pulled 1\n }\n}\n"
                      "task push $front {\n on_end_move {\n add $pushed 1\n }\n}\n",
                      script->topLevelBlock, "test", false);
  script->compileScripts();
  std::vector<std::string> reports;
  // The lambda captures nothing, so it fits a plain function pointer; the user data carries the
  // reports vector.
  script->state()->errorCallback = [](const char* text, void* user) {
    static_cast<std::vector<std::string>*>(user)->push_back(text);
  };
  script->state()->errorUserData = &reports;
  lever->fireOnEndMove();
  // The handler runs once, for the lever's task; the task and its values are cleared afterwards.
  EXPECT_TRUE(reports.empty());
  EXPECT_FLOAT_EQ(script->getVariable("$pulled")->value->number, 1);
  EXPECT_TRUE(script->getVariable("$pushed")->value->isNone());
  EXPECT_EQ(script->state()->currentTask, nullptr);
  EXPECT_EQ(content->pointer.eventElement, nullptr);
}

namespace {

// One call of the stub handler: the running task and the pointer's event element at that moment.
struct EndMoveCall {
  HoScriptTask* task;
  ESceneElement* eventElement;
};
// The stub is a plain function, so it reaches the test only through these globals.
std::vector<EndMoveCall> g_endMoveCalls;
HoContent* g_endMoveContent = nullptr;

// Stands in for the element-event handler: notes its task and event element, then runs its block.
void runEndMoveBlock(HoScriptContext* context, HoScriptCommand* command) {
  g_endMoveCalls.push_back({context->state()->currentTask, g_endMoveContent->pointer.eventElement});
  command->runBlockArg(context, 0, true);
}

}  // namespace

TEST_F(Picking, EndMoveRunsTheHandlerBlocksOfTheElementsTasks) {
  // The on_end_move row's handler is swapped for the stub and put back right after firing, before
  // any ASSERT could end the test early with the stub still in place.
  HoScriptCommandDescription* row = findCommandDescription(HoApplication::intern("on_end_move"));
  ASSERT_NE(row, nullptr);
  const HoScriptHandler kept = row->handler;
  row->handler = runEndMoveBlock;
  g_endMoveCalls.clear();
  g_endMoveContent = content;

  ESceneElement* lever = addElement(scene, "lever");
  HoScriptContext* script = scene->scriptContext;
  script->getVariable("$lever")->value->setPointer(EValueKind::Element, lever);
  script->getVariable("$front")->value->setPointer(EValueKind::Element, front);
  script->compileText(
      "task pull $lever {\n on_end_move {\n  add $pulls 1\n }\n on_end_move {\n  add $pulls 10\n }\n}\n"
      "task push $front {\n on_end_move {\n  add $pushes 1\n }\n}\n"
      "task twist $lever {\n on_end_move {\n  add $twists 1\n }\n}\n",
      script->topLevelBlock, "test", false);
  script->compileScripts();
  // Worked numbers: pull has two handlers adding 1 and 10, so $pulls ends at 11, and twist adds 1.
  // push is bound to front and does not run.
  lever->fireOnEndMove();
  row->handler = kept;

  // Both handlers of "pull" in body order, then the one of "twist"; "push" belongs to another element.
  ASSERT_EQ(g_endMoveCalls.size(), 3u);
  EXPECT_EQ(g_endMoveCalls[0].task, task(scene, "pull"));
  EXPECT_EQ(g_endMoveCalls[1].task, task(scene, "pull"));
  EXPECT_EQ(g_endMoveCalls[2].task, task(scene, "twist"));
  for (const EndMoveCall& call : g_endMoveCalls) EXPECT_EQ(call.eventElement, lever);
  EXPECT_EQ(variable(scene, "$pulls")->number, 11.0f);
  EXPECT_EQ(variable(scene, "$twists")->number, 1.0f);
  EXPECT_EQ(variable(scene, "$pushes")->kind, EValueKind::None);
  EXPECT_EQ(script->state()->currentTask, nullptr);
  EXPECT_EQ(content->pointer.eventElement, nullptr);
}
