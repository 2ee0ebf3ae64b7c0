// The hint target search over the scenes' task infos: the shallowest scene with work, locations cost a
// step and sub-scenes none, each scene visited once per search.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "SceneObjects/EHintSearch.h"
#include "SceneObjects/ETaskInfo.h"
#include "game/HoInventoryItem.h"
#include "game/HoSceneHo.h"
#include "support/SceneTestSupport.h"
#include "support/TestContent.h"

namespace {

// The fixture keeps every task info in `infos` and hangs raw pointers to them on scene task lists,
// so the infos outlive the scenes' use of them until TearDown.
class HintSearch : public SceneTest {
 protected:
  // The `states` and `noHint` arrays were made with new[] by `copy`, so they are released here
  // with delete[] before the scenes go.
  void TearDown() override {
    for (auto& info : infos) {
      info->items.freeStorage();
      delete[] info->states;
      delete[] info->noHint;
    }
    SceneTest::TearDown();
    // After the scenes, which belong to it.
    if (content) destroyTestContent(content);
  }

  // Stays null unless a test makes one, so TearDown only destroys content that was actually
  // created.
  HoContent* content = nullptr;

  // Heap copy with room for the terminating zero; `text` must not be null.
  static char* copy(const char* text) {
    char* out = new char[std::strlen(text) + 1];
    std::strcpy(out, text);
    return out;
  }

  // A task info of `scene` leading to `target` (none for a task of the scene itself).
  ETaskInfo* task(HoScene* scene, const char* name, const char* states, HoScene* target, const char* noHint = nullptr) {
    // The vector holds unique_ptrs, so growing it moves the pointers but not the infos, and the
    // raw pointer given to the scene stays valid.
    infos.emplace_back(new ETaskInfo());
    ETaskInfo* info = infos.back().get();
    info->name = HoApplication::intern(name);
    info->states = copy(states);
    // By default no digit is marked as no hint: states "20" gives noHint "00".
    info->noHint = copy(noHint ? noHint : std::string(std::strlen(states), '0').c_str());
    info->scene = target;
    scene->taskInfos.add(info);
    return info;
  }

  HoScene* subScene(const char* name, HoScene* owner) {
    HoScene* scene = newScene(name);
    scene->ownerScene = owner;
    return scene;
  }

  // Each search marks the scenes it visits with `stamp`, so a repeat search needs a new stamp to
  // visit them again.
  EHintSearchResult find(HoScene* scene, int32_t stamp = 1) {
    EHintSearchResult result;
    findHintTargetScene(scene, stamp, &result);
    return result;
  }

  std::vector<std::unique_ptr<ETaskInfo>> infos;
};

}  // namespace

// The target decides the type: none gives 1, a scene whose ownerScene is set gives 2, and another
// scene gives 3.
TEST_F(HintSearch, TaskTypes) {
  HoScene* root = newScene("room");
  HoScene* sub = subScene("room_box", root);
  HoScene* self = newScene("hall");
  EXPECT_EQ(taskInfoType(task(self, "a", "2", nullptr)), 1);
  EXPECT_EQ(taskInfoType(task(self, "b", "2", sub)), 2);
  EXPECT_EQ(taskInfoType(task(self, "c", "2", root)), 3);
}

// The route through c is listed first but reaches e only at depth 3. The route through b reaches f
// at depth 2 and wins, and firstScene is the first step of that route.
TEST_F(HintSearch, NearestLocationWithWorkWinsWhicheverRouteComesFirst) {
  HoScene* start = newScene("start");
  HoScene* c = newScene("c");
  HoScene* d = newScene("d");
  HoScene* e = newScene("e");
  HoScene* b = newScene("b");
  HoScene* f = newScene("f");
  task(start, "long_way", "2", c);
  task(start, "short_way", "2", b);
  task(c, "to_d", "2", d);
  task(d, "to_e", "2", e);
  e->hasHintWork = 1;
  task(b, "to_f", "2", f);
  f->hasHintWork = 1;
  const EHintSearchResult result = find(start);
  EXPECT_EQ(result.scene, f);
  EXPECT_EQ(result.depth, 2);
  EXPECT_EQ(result.firstScene, b);
}

TEST_F(HintSearch, OnlyActiveLocationTasksAreFollowed) {
  HoScene* start = newScene("start");
  HoScene* done = newScene("done");
  HoScene* open = newScene("open");
  done->hasHintWork = open->hasHintWork = 1;
  task(start, "finished", "1", done);  // the task's own state is not active
  task(start, "ongoing", "20", open);
  const EHintSearchResult result = find(start);
  EXPECT_EQ(result.scene, open);
  EXPECT_EQ(result.depth, 1);
}

// Start has work but is never the answer. Loop has none, and its routes back to start and to
// itself lead to scenes this search has already marked with stamp 1.
TEST_F(HintSearch, TheCallingSceneIsNeverTheTarget) {
  HoScene* start = newScene("start");
  HoScene* loop = newScene("loop");
  start->hasHintWork = 1;
  task(start, "go", "2", loop);
  task(loop, "back", "2", start);
  task(loop, "self", "2", loop);
  const EHintSearchResult result = find(start);
  EXPECT_EQ(result.scene, nullptr);
  EXPECT_EQ(result.firstScene, loop);
  EXPECT_EQ(loop->hintStamp, 1);
  // A later search (a new stamp) visits the scenes again.
  loop->hasHintWork = 1;
  // Stamp 2 differs from the mark left on loop, so loop is visited again and now has work.
  EXPECT_EQ(find(start, 2).scene, loop);
}

// Place's own task has no target, so its state digits alone decide the hint. A '1' in noHint at an
// active digit, or a noHint too short to cover that digit, suppresses it.
TEST_F(HintSearch, OwnTasksByTheirDigits) {
  struct Case {
    const char* name;
    const char* states;
    const char* noHint;
    bool hint;
  };
  const Case cases[] = {
      {"one digit is scanned from its start", "2", "0", true},
      {"the task's own digit is skipped", "21", "00", false},
      {"an active sub-task", "12", "00", true},
      {"marked as no hint", "12", "01", false},
      {"no-hint text too short", "12", "0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HoScene* start = newScene("start");
    HoScene* place = newScene("place");
    task(start, "go", "2", place);
    // A null target makes this a task of place itself.
    task(place, "work", c.states, nullptr, c.noHint);
    EXPECT_EQ(find(start).scene, c.hint ? place : nullptr);
  }
}

// Rounding turns 2.6 and 3.4 into 3 each, so count equals maxCount and the item counts as ready.
TEST_F(HintSearch, TasksWithItemsNeedOneReadyItem) {
  struct Case {
    const char* name;
    float inInventory, usedUp, count, maxCount;
    bool hint;
  };
  const Case cases[] = {
      {"ready", 1, 0, 3, 3, true},
      {"counts equal when rounded", 1, 0, 2.6f, 3.4f, true},
      {"not in the inventory", 0, 0, 3, 3, false},
      {"used up", 1, 1, 3, 3, false},
      {"incomplete", 1, 0, 2, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HoScene* start = newScene("start");
    HoScene* place = newScene("place");
    task(start, "go", "2", place);
    // A default-constructed `spare` is listed first. The failing cases show that it never counts
    // as ready by itself.
    HoInventoryItem spare, item;
    item.picked.setNumber(c.inInventory);
    item.used.setNumber(c.usedUp);
    item.count.setNumber(c.count);
    item.maxCount.setNumber(c.maxCount);
    ETaskInfo* info = task(place, "use", "2", nullptr);
    info->items.add(&spare);
    info->items.add(&item);
    EXPECT_EQ(find(start).scene, c.hint ? place : nullptr);
  }
}

// The task names and scene kind decide the result. A ho_ or mho_ task on an unfinished HoSceneHo
// stops at its location. A finished one, or a plain scene with the same name, is searched through
// to the box.
TEST_F(HintSearch, SubScenesArePartOfTheirLocation) {
  struct Case {
    const char* name;
    const char* taskName;
    bool hiddenObject, finished;
    bool subWork;
    const char* expected;  // "place", "box" or none
  };
  const Case cases[] = {
      {"unfinished hidden-object scene: its location", "ho_desk", true, false, false, "place"},
      {"mho task", "mho_desk", true, false, false, "place"},
      {"finished hidden-object scene is searched through", "ho_desk", true, true, true, "box"},
      {"finished and idle", "ho_desk", true, true, false, nullptr},
      {"other sub-scene with work", "desk", false, false, true, "box"},
      {"hidden-object name on a plain scene", "ho_desk", false, false, true, "box"},
  };
  // The content answers whether a scene is an unfinished hidden-object scene.
  content = makeTestContent();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HoScene* start = newScene("start", content);
    HoScene* place = newScene("place", content);
    HoScene* box;
    if (c.hiddenObject) {
      auto* hidden = adopt(new HoSceneHo(content), "place_box");
      hidden->finished = c.finished;
      box = hidden;
    } else {
      box = newScene("place_box", content);
    }
    box->ownerScene = place;
    box->hasHintWork = c.subWork;
    task(start, "go", "2", place);
    task(place, c.taskName, "2", box);
    const EHintSearchResult result = find(start);
    // The name "place" selects the location, any other name the box, and null no target.
    const HoScene* expected = !c.expected ? nullptr : std::string(c.expected) == "place" ? place : box;
    EXPECT_EQ(result.scene, expected);
    // A sub-scene costs no step.
    if (expected) {
      EXPECT_EQ(result.depth, 1);
    }
  }
}

// Each direct call passes its own stamp (5, then 6), so the second search is not blocked by the
// marks the first one left.
TEST_F(HintSearch, NoDescendStopsAtTheFirstLocation) {
  HoScene* from = newScene("from");
  HoScene* next = newScene("next");
  next->hasHintWork = 1;
  task(from, "go", "2", next);
  EHintSearchResult result;
  // With noDescend true the search does not go on past from's locations, so next is not found even
  // though it has work.
  searchHintTargetScene(&result, from, 0, true, 5);
  EXPECT_EQ(result.scene, nullptr);
  searchHintTargetScene(&result, from, 0, false, 6);
  EXPECT_EQ(result.scene, next);
  EXPECT_EQ(result.depth, 2);
}
