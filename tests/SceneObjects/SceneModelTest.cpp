// Scene model, scene element, property bag, keyframe tracks and the scene's pools.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "SceneObjects/HoScene.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "core/HoStringTable.h"
#include "script/HoScriptContext.h"

namespace {

// Returns the application's interned pointer for the text. The property bag and element names are
// matched by that pointer, so every lookup in these tests passes its name through here.
const char* I(const char* text) { return HoApplication::intern(text); }

// Gives NaN for any value that is not a number. A float expectation then fails when a cell holds
// another kind, instead of reading a leftover number field.
float num(const EValue& v) { return v.kind == EValueKind::Number ? v.number : NAN; }

// Builds an element the way the tests need it placed. It is taken from the scene's element pool
// and appended to two lists: the element list, which findElement searches and the sorts reorder,
// and the update list, which moveSubtreeToEnd reorders. It is then attached, which splits its text
// and sets its self, name and scene values.
ESceneElement* addElement(HoScene& scene, const char* text) {
  ESceneElement* e = scene.elementPool.allocate();
  scene.elements.add(e);
  scene.updateList.add(e);
  e->attach(&scene, text);
  return e;
}

}  // namespace

// The bag's get takes an interned name and a create flag. Without the flag a missing name gives
// null. With it, a new entry starts with kind None, and asking again returns that same entry
// rather than adding a second one.
TEST(PropertyBag, LookupsCompareInternedPointers) {
  EPropertiesArray bag;
  EXPECT_EQ(bag.get(I("colour"), false), nullptr);
  ENamedValue* made = bag.get(I("colour"), true);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->value.kind, EValueKind::None);
  // The text is built at run time, so its characters live in a different buffer from the literal.
  // Interning it must still give the pointer that I("colour") returned, which is why the lookup
  // below finds the entry.
  std::string again = "col";
  again += "our";
  EXPECT_EQ(bag.get(HoApplication::intern(again.c_str()), false), made);
  EXPECT_EQ(bag.get(I("colour"), true), made);
  // Equal text that is not the interned pointer finds nothing.
  EXPECT_EQ(bag.get(again.c_str(), false), nullptr);
}

// Here a buffer holds 100 values: the 101st entry makes the buffer count 2. The values list keeps
// insertion order across both buffers, from "p0" at slot 0 to "p100" at slot 100.
TEST(PropertyBag, The101stValueStartsASecondBuffer) {
  EPropertiesArray bag;
  for (int i = 0; i < 101; i++) bag.get(I(("p" + std::to_string(i)).c_str()), true);
  EXPECT_EQ(bag.values.count, 101);
  EXPECT_EQ(bag.pool.buffers.count, 2);
  EXPECT_STREQ(bag.values.data[0]->name, "p0");
  EXPECT_STREQ(bag.values.data[100]->name, "p100");
}

// The key pool hands out contiguous runs. A request larger than one buffer gets a run of its own
// and opens no buffer. Smaller requests are cut from buffers, trying the newest first and then
// older ones before a new buffer is opened.
TEST(KeyPools, RunsComeFromTheNewestBufferWithRoom) {
  ESceneKeyPool<int32_t> pool;
  // 101 keys are more than one buffer holds, so the run is listed in runs and the buffer count
  // stays 0.
  int32_t* big = pool.allocate(101);
  EXPECT_NE(big, nullptr);
  EXPECT_EQ(pool.runs.count, 1);
  EXPECT_EQ(pool.buffers.count, 0);
  // Two runs of 60 cannot share a buffer of 100 (60 + 60 = 120), so the second run opens a second
  // buffer.
  int32_t* first = pool.allocate(60);
  int32_t* second = pool.allocate(60);
  EXPECT_EQ(pool.buffers.count, 2);
  int32_t* third = pool.allocate(40);  // fits the newest buffer
  EXPECT_EQ(third, second + 60);
  // The newest buffer now holds 60 + 40 = 100 and is full. The first buffer still has 40 free
  // after its 60, so this run starts at first + 60 and no third buffer is made.
  int32_t* fourth = pool.allocate(40);  // the newest is full; the older one has room
  EXPECT_EQ(fourth, first + 60);
  EXPECT_EQ(pool.buffers.count, 2);

  // Unlike the key pool, the value block pool refuses a request of 101 cells with null instead of
  // giving it a separate run. The cells it does hand out start with kind None.
  EValueBlockPool cells;
  EXPECT_EQ(cells.allocate(101), nullptr);
  EValue* pair = cells.allocate(2);
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair[0].kind, EValueKind::None);
  EXPECT_EQ(pair[1].kind, EValueKind::None);
}

// As the cases show, text before a colon is the name and text after it is the resource. Without a
// colon the name ends at the first dot and the whole text is the resource, except that a "|"
// segment stays in the name and is cut from the resource: "a|b.png" gives name "a|b" and resource
// "a.png".
TEST(SceneElement, AttachSplitsNameAndResource) {
  HoScene scene(nullptr);
  struct Case {
    const char* text;
    const char* name;
    const char* resource;
  } cases[] = {
      {"door:frame.png", "door", "frame.png"}, {"door", "door", "door"},       {"lamp.en|x", "lamp|x", "lamp.en"},
      {"lamp.png", "lamp", "lamp.png"},        {"a|b.png", "a|b", "a.png"},    {"a|b", "a|b", "a"},
      {"x.y.z", "x", "x.y.z"},
  };
  for (const Case& c : cases) {
    ESceneElement* e = addElement(scene, c.text);
    EXPECT_STREQ(e->name, c.name) << c.text;
    EXPECT_STREQ(e->resourceName, c.resource) << c.text;
    // The name must be the interned pointer, not just equal text, because other lookups compare
    // names by pointer.
    EXPECT_EQ(e->name, I(c.name));
    EXPECT_EQ(e->nameValue.asText(), e->name);
    EXPECT_EQ(e->selfValue.asElement(), e);
    EXPECT_EQ(e->sceneValue.asScene(), &scene);
  }
  // An element whose name ends in "_picked" starts hidden. Only the end of the name is matched, so
  // "key_picked2" and "x_picked_y" stay visible.
  EXPECT_EQ(addElement(scene, "key_picked")->visible, 0);
  EXPECT_EQ(addElement(scene, "key_picked2")->visible, 1);
  EXPECT_EQ(addElement(scene, "x_picked_y")->visible, 1);
  // A 400-character name comes back whole, so attach does not cut long names short.
  const std::string longName(400, 'q');
  EXPECT_EQ(std::string(addElement(scene, longName.c_str())->name), longName);
}

TEST(SceneElement, DefaultsAfterAttach) {
  // The screen size globals are set before the scene is made because an attached element's default
  // position is the screen centre: 800 / 2 = 400 and 600 / 2 = 300.
  screenWidth = 800;
  screenHeight = 600;
  HoScene scene(nullptr);
  ESceneElement* e = addElement(scene, "e");
  EXPECT_FLOAT_EQ(num(e->x), 400);
  EXPECT_FLOAT_EQ(num(e->y), 300);
  EXPECT_FLOAT_EQ(num(e->a), 1);
  EXPECT_FLOAT_EQ(num(e->alpha), 1);
  EXPECT_FLOAT_EQ(num(e->r), 1);
  EXPECT_FLOAT_EQ(num(e->sx), 0);
  EXPECT_FLOAT_EQ(num(e->charsCount), -1);
  EXPECT_FLOAT_EQ(num(e->active), 1);
  EXPECT_FLOAT_EQ(num(e->transform.pivotX), 0.5f);
  EXPECT_EQ(e->pointerIndex, 255);
  for (uint8_t flag : e->parentFlags) EXPECT_EQ(flag, 1);
  EXPECT_EQ(e->tracksChanged, 1);
  EXPECT_TRUE(e->isActive());
  // isActive compares the active cell against a boundary at 0.5: 0.49 counts as inactive and 0.5
  // as active.
  e->active.setNumber(0.49f);
  EXPECT_FALSE(e->isActive());
  e->active.setNumber(0.5f);
  EXPECT_TRUE(e->isActive());
}

// getPropertyAddress maps an interned script name to the address of the element's own cell,
// including cells inside the transform. A script writing through that pointer therefore changes
// the element itself.
TEST(SceneElement, PropertyTable) {
  HoScene scene(nullptr);
  ESceneElement* root = addElement(scene, "root");
  ESceneElement* mid = addElement(scene, "mid");
  ESceneElement* leaf = addElement(scene, "leaf");
  mid->parent = root;
  leaf->parent = mid;
  struct Case {
    const char* name;
    EValue* cell;
  } cases[] = {
      {"x", &mid->x},          {"sx", &mid->sx},           {"angle", &mid->angle},      {"a", &mid->a},
      {"alpha", &mid->alpha},  {"b", &mid->b},             {"abs_x", &mid->transform.absX},
      {"w", &mid->transform.w}, {"cx", &mid->cx},          {"current_frame", &mid->currentFrame},
      {"scene", &mid->sceneValue}, {"name", &mid->nameValue}, {"index", &mid->index},
      {"text_color_g", &mid->textColorG}, {"highlight", &mid->highlightValue}, {"no_serialize", &mid->noSerialize},
      {"offset_z", &mid->offsetZ}, {"flip_y", &mid->flipY},
  };
  for (const Case& c : cases) EXPECT_EQ(mid->getPropertyAddress(I(c.name)), c.cell) << c.name;

  // A lookup marks the element and its ancestors, not its children.
  root->tracksChanged = mid->tracksChanged = leaf->tracksChanged = 0;
  // Looking up any name, even one the table does not know, sets tracksChanged on the element and
  // on each ancestor up the parent chain. Children below it stay unmarked.
  mid->getPropertyAddress(I("unknown_name"));
  EXPECT_EQ(root->tracksChanged, 1);
  EXPECT_EQ(mid->tracksChanged, 1);
  EXPECT_EQ(leaf->tracksChanged, 0);
  EXPECT_EQ(mid->getPropertyAddress(I("unknown_name")), nullptr);
  // "ho_text_x" is not one of the element's names, so without the bag fallback it also gives null.
  EXPECT_EQ(mid->getPropertyAddress(I("ho_text_x")), nullptr);

  // The root has no parent, yet "parent" still gives a cell: kind Element with a null pointer. For
  // leaf the cell holds mid, so the cell follows the parent field at lookup time.
  EValue* parent = root->getPropertyAddress(I("parent"));
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(parent->kind, EValueKind::Element);
  EXPECT_EQ(parent->pointer, nullptr);
  EXPECT_EQ(leaf->getPropertyAddress(I("parent"))->asElement(), mid);

  // x1 is created on its first lookup, and the same address comes back on the next one. The range
  // cells start as x1 = 0 and x2 = y2 = 1, and y1 is a separate cell.
  EValue* x1 = mid->getPropertyAddress(I("x1"));
  ASSERT_NE(x1, nullptr);
  EXPECT_EQ(mid->getPropertyAddress(I("x1")), x1);
  EXPECT_FLOAT_EQ(num(*x1), 0);
  EXPECT_FLOAT_EQ(num(*mid->getPropertyAddress(I("x2"))), 1);
  EXPECT_FLOAT_EQ(num(*mid->getPropertyAddress(I("y2"))), 1);
  EXPECT_NE(mid->getPropertyAddress(I("y1")), x1);

  // The script's lookup falls back to the property bag.
  EXPECT_EQ(mid->getPropertyAddress(I("concealed"), false), nullptr);
  // With the second argument true, a name the table does not know falls back to the property bag
  // and creates an entry there. The returned pointer is that entry's value cell. A built-in name
  // such as "x" still resolves to the element's own field.
  EValue* bagged = mid->getPropertyAddress(I("concealed"), true);
  ASSERT_NE(bagged, nullptr);
  EXPECT_EQ(mid->getProperty("concealed", false)->value.kind, EValueKind::None);
  EXPECT_EQ(&mid->getProperty("concealed", false)->value, bagged);
  EXPECT_EQ(mid->getPropertyAddress(I("x"), true), &mid->x);
}

// createElement copies from a source element. The renderable and the hotspot array are the same
// pointers as the source's, and the x value is copied. changed and placed are cleared, the self
// value points at the clone, the property bag starts empty and there is no resource name.
TEST(SceneElement, CloneSharesPicturesAndPolygons) {
  HoScene scene(nullptr);
  ESceneElement* source = addElement(scene, "src:pic.png");
  source->renderable = scene.sceneImagePool.allocate();
  source->hit.hotspots = scene.hotspotPool.allocate(1);
  source->hit.hotspotCount = 1;
  source->x.setNumber(33);
  source->changed = 1;
  source->placed = 1;
  source->getProperty("own", true);
  ESceneElement* clone = scene.createElement(source, "copy");
  EXPECT_STREQ(clone->name, "copy");
  EXPECT_EQ(clone->nameValue.asText(), clone->name);
  EXPECT_EQ(clone->resourceName, nullptr);
  EXPECT_EQ(clone->renderable, source->renderable);
  EXPECT_EQ(clone->hit.hotspots, source->hit.hotspots);
  EXPECT_FLOAT_EQ(num(clone->x), 33);
  EXPECT_EQ(clone->changed, 0);
  EXPECT_EQ(clone->placed, 0);
  EXPECT_EQ(clone->selfValue.asElement(), clone);
  EXPECT_EQ(clone->properties.values.count, 0);
  // The clone is appended to both the element list and the update list, so findElement reaches it
  // like an attached element.
  EXPECT_EQ(scene.elements.data[scene.elements.count - 1], clone);
  EXPECT_EQ(scene.updateList.data[scene.updateList.count - 1], clone);
  EXPECT_EQ(scene.findElement("copy"), clone);
}

TEST(Scene, FindElementAndGroup) {
  HoScene scene(nullptr);
  // Two elements may share a name; findElement returns the one earlier in the element list.
  ESceneElement* first = addElement(scene, "twin");
  addElement(scene, "twin");
  EXPECT_EQ(scene.findElement("twin"), first);
  const char* never = "never_interned_name_4711";
  // A name that was never interned finds nothing, and the string table still lacks it afterwards.
  // findElement therefore looks the text up without interning it.
  EXPECT_EQ(scene.findElement(never), nullptr);
  EXPECT_EQ(HoStringTable::active()->lookup(never), nullptr);
  ESceneGroup* group = scene.groupPool.allocate();
  group->init(&scene, I("g"));
  scene.groups.add(group);
  EXPECT_EQ(scene.findGroup("g"), group);
  EXPECT_EQ(scene.findGroup("never_interned_group_4711"), nullptr);
  // Each scene has a built-in main group named "*", and its script value points at that group.
  EXPECT_EQ(scene.mainGroup.name, I("*"));
  EXPECT_EQ(scene.mainGroupValue.asGroup(), &scene.mainGroup);
}

TEST(Scene, ScriptProperties) {
  // The screen size is set before construction because the scene's x and y cells give half of it:
  // 1000 / 2 = 500 and 500 / 2 = 250.
  screenWidth = 1000;
  screenHeight = 500;
  HoScene scene(nullptr);
  EXPECT_EQ(scene.getPropertyAddress(I("name")), &scene.nameValue);
  EXPECT_EQ(scene.getPropertyAddress(I("local_name")), &scene.localNameValue);
  EXPECT_EQ(scene.getPropertyAddress(I("main_group")), &scene.mainGroupValue);
  EXPECT_EQ(scene.getPropertyAddress(I("z_index")), &scene.zIndex);
  EXPECT_EQ(scene.getPropertyAddress(I("other")), nullptr);
  // The scale cell is refilled on every lookup: after 5 is written into it, the next lookup still
  // reads 1.
  EValue* scale = scene.getPropertyAddress(I("scale"));
  EXPECT_FLOAT_EQ(num(*scale), 1);
  scale->setNumber(5);
  EXPECT_FLOAT_EQ(num(*scene.getPropertyAddress(I("scale"))), 1);
  EXPECT_FLOAT_EQ(num(*scene.getPropertyAddress(I("x"))), 500);
  EXPECT_FLOAT_EQ(num(*scene.getPropertyAddress(I("y"))), 250);
  // As with elements, the true argument lets an unknown scene name such as "is_ho" fall back to a
  // created entry. A later lookup without the flag finds it at the same address.
  EValue* kind = scene.getPropertyAddress(I("is_ho"), true);
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(scene.getPropertyAddress(I("is_ho"), false), kind);
}

// Only the number exactly 1 in "#lock_on_open" locks the scene; 1.5, the text "1" and an empty
// value do not.
TEST(Scene, LockedOnOpen) {
  struct Case {
    EValue value;
    bool locked;
  } cases[] = {{EValue::makeNumber(1.0f), true}, {EValue::makeNumber(1.5f), false},
               {EValue::makeText(I("1")), false}, {EValue(), false}};
  for (const Case& c : cases) {
    HoScene scene(nullptr);
    *scene.scriptContext->getVariable("#lock_on_open")->value = c.value;
    EXPECT_EQ(scene.isLockedOnOpen(), c.locked);
  }
}

// Each of the four life events raises the script signal of the same name. "open" is a different
// signal and stays unraised even though opened ran.
TEST(Scene, LifeEventsRaiseSignals) {
  HoScene scene(nullptr);
  scene.entered();
  scene.opened();
  scene.close();
  scene.leaving();
  for (const char* name : {"entered", "opened", "close", "leaving"})
    EXPECT_EQ(scene.scriptContext->getSignal(name)->raised, 1) << name;
  EXPECT_EQ(scene.scriptContext->getSignal("open")->raised, 0);
}

// Both sorts are stable and start from the current order of the element list. By depth {3,1,2,1,3}
// the order is e1, e3 (both 1), e2, then e0, e4 (both 3). Area is baseWidth times baseHeight: e4 =
// 0, e1 = 1, e3 = 2, then e2 and e0 both 4, with e2 first because it came before e0 after the
// depth sort.
TEST(Scene, SortsAreStable) {
  HoScene scene(nullptr);
  const float depths[] = {3, 1, 2, 1, 3};
  const float areas[] = {4, 1, 4, 2, 0};
  ESceneElement* e[5];
  for (int i = 0; i < 5; i++) {
    e[i] = addElement(scene, ("e" + std::to_string(i)).c_str());
    e[i]->depth = depths[i];
    e[i]->baseWidth = areas[i];
    e[i]->baseHeight = 1;
  }
  scene.sortByDepth();
  ESceneElement* byDepth[] = {e[1], e[3], e[2], e[0], e[4]};
  for (int i = 0; i < 5; i++) EXPECT_EQ(scene.elements.data[i], byDepth[i]) << i;
  scene.sortByArea();
  ESceneElement* byArea[] = {e[4], e[1], e[3], e[2], e[0]};
  for (int i = 0; i < 5; i++) EXPECT_EQ(scene.elements.data[i], byArea[i]) << i;
}

// A list far out of order (a reversed one costs about count^2 / 4 shifts, past the insertion sort's budget)
// ends as a stable sort by depth puts it; an element whose depth is not a number stays where it is, and no
// other element passes it, so each run between such elements is sorted on its own.
TEST(Scene, ListsFarOutOfOrderSortStablyAndKeepNotANumberInPlace) {
  constexpr int kCount = 2000;
  // The element with NaN depth sits in the middle, at index 1000 of 2000.
  const int nanAt = kCount / 2;
  for (bool withNaN : {false, true}) {
    HoScene scene(nullptr);
    std::vector<ESceneElement*> made;
    for (int i = 0; i < kCount; i++) {
      ESceneElement* e = addElement(scene, ("e" + std::to_string(i)).c_str());
      // Integer division makes triples of equal depth: i = 0, 1, 2 give 2000/3, 1999/3, 1998/3 =
      // 666, and i = 3 gives 665. The order among equal depths is therefore tested too.
      e->depth = static_cast<float>((kCount - i) / 3);  // descending, three elements of each depth
      made.push_back(e);
    }
    if (withNaN) made[nanAt]->depth = NAN;
    scene.sortByDepth();
    std::vector<ESceneElement*> expected = made;
    auto byDepth = [](ESceneElement* a, ESceneElement* b) { return a->depth < b->depth; };
    if (withNaN) {
      // The expected order sorts each side of the NaN element separately. A NaN depth compares
      // false both ways, so leaving it in a range would break the ordering std::stable_sort
      // requires.
      std::stable_sort(expected.begin(), expected.begin() + nanAt, byDepth);
      std::stable_sort(expected.begin() + nanAt + 1, expected.end(), byDepth);
    } else {
      std::stable_sort(expected.begin(), expected.end(), byDepth);
    }
    for (int i = 0; i < kCount; i++)
      ASSERT_EQ(scene.elements.data[i], expected[static_cast<size_t>(i)]) << "at " << i << (withNaN ? ", with NaN" : "");
  }
}

// moveSubtreeToEnd takes the element and all its descendants out of the update list and puts them
// at the end, each child followed by its own subtree before the next child. From a, c1, o, g, c2
// it gives o, a, c1, g, c2, so parents still come before their children.
TEST(Scene, MoveSubtreeToEndKeepsChildrenAfterParents) {
  HoScene scene(nullptr);
  ESceneElement* a = addElement(scene, "a");
  ESceneElement* child1 = addElement(scene, "c1");
  ESceneElement* other = addElement(scene, "o");
  ESceneElement* grandchild = addElement(scene, "g");
  ESceneElement* child2 = addElement(scene, "c2");
  child1->parent = a;
  child2->parent = a;
  grandchild->parent = child1;
  scene.moveSubtreeToEnd(a);
  ESceneElement* expected[] = {other, a, child1, grandchild, child2};
  ASSERT_EQ(scene.updateList.count, 5);
  for (int i = 0; i < 5; i++) EXPECT_EQ(scene.updateList.data[i], expected[i]) << i;
  // Two elements that are each other's parent still end.
  other->parent = child2;
  // other and child2 now form a parent loop. The call still returns, and the list keeps 5 entries,
  // so no element is added twice.
  child2->parent = other;
  scene.moveSubtreeToEnd(other);
  EXPECT_EQ(scene.updateList.count, 5);
}

namespace {

// This scene answers inventory lookups by recording the name it was asked for. It returns its own
// address as a marker pointer, which the test only compares and never uses.
class ItemScene : public HoScene {
 public:
  using HoScene::HoScene;
  EInventoryItem* findInventoryItem(const char* name) override {
    asked = name;
    return reinterpret_cast<EInventoryItem*>(this);
  }
  const char* asked = nullptr;
};

}  // namespace

// Each scene with an ownerScene passes findInventoryItem up the chain: bottom asks middle, middle
// asks top, and top's override answers. getRootScene follows the same chain to the scene with no
// owner, which is top itself when top is asked directly.
TEST(Scene, OwnedScenesAskTheirOwnerForItems) {
  ItemScene top(nullptr);
  HoScene middle(nullptr), bottom(nullptr);
  middle.ownerScene = &top;
  bottom.ownerScene = &middle;
  EXPECT_EQ(bottom.findInventoryItem("key"), reinterpret_cast<EInventoryItem*>(&top));
  EXPECT_STREQ(top.asked, "key");
  EXPECT_EQ(bottom.getRootScene(), &top);
  EXPECT_EQ(top.getRootScene(), &top);
}

TEST(Scene, PendingCallbacksAndInventoryShown) {
  HoScene scene(nullptr);
  ESceneElement* e = addElement(scene, "e");
  EXPECT_FALSE(scene.hasPendingCallbacks());
  // Any non-null fadeCompletion on an element counts as a pending callback. The pointer here is
  // only a marker and is cleared again straight after the check.
  e->fadeCompletion = reinterpret_cast<HoScriptClosure*>(e);
  EXPECT_TRUE(scene.hasPendingCallbacks());
  e->fadeCompletion = nullptr;
  EXPECT_FALSE(scene.showsInventory());  // not initialised yet
  scene.initialized = 1;
  // Once the scene is initialised, the inventory shows when "#no_inventory" is 0 and is hidden
  // when it is 2.
  scene.scriptContext->getVariable("#no_inventory")->value->setNumber(0);
  EXPECT_TRUE(scene.showsInventory());
  scene.scriptContext->getVariable("#no_inventory")->value->setNumber(2);
  EXPECT_FALSE(scene.showsInventory());
}

// evaluateKeys takes key times, values, a key count, a clock value, an angle flag and an output. A
// clock past the last key wraps modulo the last time: 150 becomes 50, halfway from 0 to 10, giving
// 5. A clock equal to the last key does not wrap. Negative times are used as they stand, so -250
// lies halfway between -300 and -200.
TEST(Tracks, EvaluationAtAndBetweenKeys) {
  struct Case {
    std::vector<int32_t> times;
    std::vector<float> values;
    int c;
    float expected;
    ETrackResult result;
  } cases[] = {
      {{0, 100}, {0, 10}, 150, 5, ETrackResult::Interpolated},          // wraps to 50
      {{0, 100}, {0, 10}, 100, 10, ETrackResult::Interpolated},         // at the last key
      {{0, 100}, {0, 10}, 0, 0, ETrackResult::Interpolated},            // at the first key
      {{0, 0}, {3, 7}, 40, 7, ETrackResult::Held},                      // last time 0 holds the last value
      {{10, 50}, {1, 2}, 5, 1, ETrackResult::Held},                     // before the first key
      {{10, 50}, {1, 2}, 55, 1, ETrackResult::Held},                    // wraps to 5, before the first key
      {{0, 50, 100}, {0, 10, 30}, 250, 10, ETrackResult::Interpolated}, // 250 mod 100 = 50
      {{0, 10, 20, 30, 40}, {0, 1, 2, 3, 4}, 35, 3.5f, ETrackResult::Interpolated},
      {{0, 10, 20, 30, 40}, {0, 1, 2, 3, 4}, 20, 2, ETrackResult::Interpolated},
      {{-300, -200, 0}, {1, 2, 3}, -250, 1.5f, ETrackResult::Interpolated},  // downward script clock
      {{5}, {9}, 1000, 9, ETrackResult::Held},
      {{0, 50, 50}, {0, 1, 4}, 50, 4, ETrackResult::Interpolated},      // equal times: no division by zero
  };
  for (const Case& c : cases) {
    float out = -1;
    EXPECT_EQ(evaluateKeys(c.times.data(), c.values.data(), static_cast<int>(c.times.size()), c.c, false, &out),
              c.result)
        << c.c;
    EXPECT_FLOAT_EQ(out, c.expected) << c.c;
  }
  float untouched = -1;
  // With no keys the result is None and the output is not written, so the caller keeps the value
  // it had.
  EXPECT_EQ(evaluateKeys(nullptr, nullptr, 0, 5, false, &untouched), ETrackResult::None);
  EXPECT_EQ(untouched, -1);
}

// As the cases show, the lower key value is lifted by whole turns before interpolating, and the
// result is not brought back into 0 to 360. 350 to 10 lifts 10 to 370 and gives 360 halfway. 0 to
// 540 lifts 0 to 720, which is the value at the first key.
TEST(Tracks, AngleTakesTheShorterTurn) {
  EXPECT_FLOAT_EQ(interpolateAngle(0, 100, 350, 10, 50), 360);
  EXPECT_FLOAT_EQ(interpolateAngle(0, 100, 10, 350, 50), 360);
  EXPECT_FLOAT_EQ(interpolateAngle(0, 100, 0, 540, 0), 720);
  EXPECT_FLOAT_EQ(interpolateAngle(0, 100, 0, 540, 100), 540);
  EXPECT_FLOAT_EQ(interpolateAngle(0, 100, 0, 90, 50), 45);
  const int32_t times[] = {0, 100};
  const float values[] = {350, 10};
  float out = 0;
  // The angle flag makes evaluateKeys use the same turn rule, so the 350-to-10 track reads 360 at
  // its midpoint.
  evaluateKeys(times, values, 2, 50, true, &out);
  EXPECT_FLOAT_EQ(out, 360);
}

TEST(Tracks, ApplyWritesTheChannelAndCurrentFrame) {
  HoScene scene(nullptr);
  ESceneElement* e = addElement(scene, "e");
  ESceneElementProperty* track = scene.trackPool.allocate();
  // The track is made for at most 3 keys, so the fourth addKey returns false.
  track->init(e, 3, &e->x);
  EXPECT_TRUE(track->addKey(0, 0));
  EXPECT_TRUE(track->addKey(100, 10));
  EXPECT_TRUE(track->addKey(200, 30));
  EXPECT_FALSE(track->addKey(300, 40));
  e->lastKeyTime = 200;
  // The clock is rounded before evaluation. 150 lies halfway between the keys at 100 and 200, so x
  // = 10 + 0.5 * (30 - 10) = 20.
  e->currentTime = 149.6f;  // rounds to 150
  EXPECT_TRUE(track->apply());
  EXPECT_FLOAT_EQ(num(e->x), 20);
  // The frame cell uses the unrounded time: 149.6 gives 1.496. With lastKeyTime 0, a time of 50
  // gives -0.5.
  EXPECT_FLOAT_EQ(num(e->currentFrame), 1.496f);
  e->lastKeyTime = 0;
  e->currentTime = 50;
  track->apply();
  EXPECT_FLOAT_EQ(num(e->currentFrame), -0.5f);

  ESceneElementProperty* angle = scene.trackPool.allocate();
  angle->init(e, 2, &e->angle);
  // isAngle is true for a track aimed at the element's angle cell and false for one aimed at x.
  EXPECT_TRUE(angle->isAngle());
  EXPECT_FALSE(track->isAngle());
}

// EElementAnimation replays another element's track onto a target element at the target's
// currentTime. Both tracks here run from 100 at time 0 to 300 at time 100, so at time 50 the track
// value is 200.
TEST(Tracks, ElementAnimationMovesRelativeToTheFirstKey) {
  HoScene scene(nullptr);
  ESceneElement* e = addElement(scene, "e");
  ESceneElement* parent = addElement(scene, "p");
  auto makeTrack = [&](EValue* target) {
    ESceneElementProperty* t = scene.trackPool.allocate();
    t->init(e, 2, target);
    t->addKey(0, 100);
    t->addKey(100, 300);
    return t;
  };
  EElementAnimation x(makeTrack(&e->x)), z(makeTrack(&e->z));
  ESceneElement* figure = addElement(scene, "figure");
  figure->currentTime = 50;
  x.apply(figure);
  z.apply(figure);
  // When the track's element has no parent, x is applied relative to the first key: 200 - 100 =
  // 100. z is written as the track value itself.
  EXPECT_FLOAT_EQ(num(figure->x), 100);  // 0 .. 200 relative
  EXPECT_FLOAT_EQ(num(figure->z), 200);  // absolute
  e->parent = parent;
  // Once the track's own element has a parent, its x is applied as the plain track value, 200.
  EElementAnimation childX(makeTrack(&e->x));
  childX.apply(figure);
  EXPECT_FLOAT_EQ(num(figure->x), 200);  // x of an element with a parent stays absolute
}
