// The task-state store over a loaded content: a scene's record inside its location, rewriting a scene,
// the state digits of a task with sub-tasks, flags missing from older stores, the order of infos by type,
// scene names that are no XML names, and damaged stores.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "SceneObjects/ETaskInfo.h"
#include "SceneObjects/HoScene.h"
#include "commands/HoScriptCommands.h"
#include "core/HoAngleTables.h"
#include "core/HoApplication.h"
#include "core/HoGame.h"
#include "game/HoContent.h"
#include "game/HoTasksDataStore.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptFunction.h"
#include "script/HoScriptTask.h"
#include "support/GameFolderTest.h"

namespace fs = std::filesystem;

namespace {

// The scenes live under different folder prefixes; room1 holds the zoom zone zz_table and the
// portal element to room2, and its script declares two tasks bound to elements ($box, $lamp), two
// without, and add_lid, which adds $lid to open_box.
class TaskStore : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    writeFile("data/game.cfg", "startup=room1\n");
    writeFile("x/y/common/hud/hud.scene", "");
    writeFile("a/b/data/scenes/room1/room1.scene", "O box\nO lid\nO lamp\nO portal_room2\n");
    writeFile("a/b/data/scenes/room1/room1.script",
              "task open_box $box {\n}\ntask light $lamp {\n}\ntask errand {\n}\ntask chores {\n}\n"
              "fun add_lid {\n  task_add @open_box $lid\n}\n");
    writeFile("a/b/data/scenes/room1/room1/zz_table.scene", "O cup\n");
    writeFile("a/b/data/scenes/room1/room1/zz_table.script", "task take_cup $cup {\n}\n");
    writeFile("a/b/data/scenes/room2/room2.scene", "O door\n");
    // Listing order gives the scene names looked up as "room1", "room1_zz_table" and "room2".
    writeFile("data/ch1/scenes.cfg",
              "x/y/common/hud/hud\na/b/data/scenes/room1/room1\na/b/data/scenes/room1/room1/zz_table\n"
              "a/b/data/scenes/room2/room2\n");
    loadContent();
  }
  HoScene* scene(const char* name) { return content->findScene(HoApplication::intern(name)); }
  HoScriptTask* task(HoScene* s, const char* name) {
    return s->scriptContext->tasks.find(HoApplication::intern(name));
  }
  // A store read from text into the content's store, then `s` filled from it.
  void readInto(HoScene* s, const std::string& text) {
    // Emptied first so the infos checked afterwards come only from the text just read.
    s->taskInfos.count = 0;
    ASSERT_TRUE(content->saves.tasks().loadText("test", text.data(), text.size()));
    content->saves.tasks().addScene(s);
  }
};

TEST_F(TaskStore, SubSceneRecordLivesInItsLocationAndIsReplacedOnUpdate) {
  HoScene* table = scene("room1_zz_table");
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->getRootScene(), scene("room1"));
  HoTasksDataStore& store = content->saves.tasks();
  // The record sits in the location's Scene element (RootSceneName "room1") under a child named
  // after the sub-scene; the second update must replace that child, not add another.
  store.updateScene(table);
  store.updateScene(table);
  const pugi::xml_node location = store.document.child("Content").find_child_by_attribute("Scene", "RootSceneName", "room1");
  ASSERT_TRUE(location);
  int records = 0;
  for (pugi::xml_node n = location.first_child(); n; n = n.next_sibling()) records++;
  EXPECT_EQ(records, 1) << "saving the same scene twice leaves one element";
  ASSERT_TRUE(location.child("room1_zz_table"));
  EXPECT_STREQ(location.child("room1_zz_table").child("Task").attribute("Name").value(), "take_cup");
}

TEST_F(TaskStore, StatesOfATaskAndItsSubTasks) {
  HoScene* room1 = scene("room1");
  // After add_lid, open_box has two sub-tasks: the first with $box and the second with $lid.
  room1->scriptContext->getFunction(HoApplication::intern("add_lid"))->call(true, nullptr);
  HoScriptTask* box = task(room1, "open_box");
  ASSERT_EQ(box->subTasks.count, 2);
  box->state = kTaskEnabled;
  box->subTasks.data[0]->state = kTaskCompleted;
  box->subTasks.data[1]->state = kTaskDisabled;
  room1->findElement(HoApplication::intern("lid"))->noHint.setNumber(1);
  content->saves.tasks().updateScene(room1);
  const pugi::xml_node record =
      content->saves.tasks().document.child("Content").find_child_by_attribute("Scene", "RootSceneName", "room1").child("room1");
  const pugi::xml_node entry = record.find_child_by_attribute("Task", "Name", "open_box");
  // One state digit for the task, then one per sub-task in order: enabled 2, completed 4, disabled
  // 1, giving "241".
  EXPECT_STREQ(entry.attribute("States").value(), "241");
  // One digit per state digit: the task's own slot, $box, then $lid, which alone is marked
  // no-hint, giving "001".
  EXPECT_STREQ(entry.attribute("ElementsNoHintable").value(), "001");
  EXPECT_STREQ(entry.attribute("TaskType").value(), "1");
  const pugi::xml_node light = record.find_child_by_attribute("Task", "Name", "light");
  EXPECT_FALSE(light.attribute("ElementsNoHintable")) << "written only when an element is excluded";
}

TEST_F(TaskStore, StoresEachTaskBoundToAnElementOrLeadingToASceneInScriptOrder) {
  // open_box and light are bound to elements; task_add moves open_box's own element into the first of its
  // sub-tasks, so it stays bound, through them. errand has no element but leads to a scene; chores has
  // neither and is left out. The portal element's generated task is bound to it and leads to room2.
  HoScene* room1 = scene("room1");
  room1->scriptContext->getFunction(HoApplication::intern("add_lid"))->call(true, nullptr);
  ASSERT_EQ(task(room1, "open_box")->element, nullptr);
  ASSERT_EQ(task(room1, "open_box")->subTasks.count, 2);
  ASSERT_EQ(task(room1, "errand")->element, nullptr);
  ASSERT_EQ(task(room1, "chores")->element, nullptr);
  // Linking errand to room2 is what gets it stored, with type 3 like the portal task.
  task(room1, "errand")->linkedScene = scene("room2");
  content->saves.tasks().updateScene(room1);
  const pugi::xml_node record =
      content->saves.tasks().document.child("Content").find_child_by_attribute("Scene", "RootSceneName", "room1").child("room1");
  std::vector<std::string> stored;
  for (pugi::xml_node entry = record.child("Task"); entry; entry = entry.next_sibling("Task"))
    stored.push_back(std::string(entry.attribute("Name").value()) + " " + entry.attribute("TaskType").value());
  // Those four, with their types, in the order of the script's task list.
  const std::map<std::string, std::string> kept = {
      {"portal_room2", "3"}, {"open_box", "1"}, {"light", "1"}, {"errand", "3"}};
  std::vector<std::string> expected;
  // The expected order is taken from the script's own task list, so the test fixes which tasks are
  // kept and their types, not their order.
  const auto& tasks = room1->scriptContext->tasks;
  for (int i = 0; i < tasks.count; i++)
    if (auto found = kept.find(tasks.data[i]->name); found != kept.end())
      expected.push_back(found->first + " " + found->second);
  // Checks that all four kept tasks are in the task list, so the comparison below cannot pass on a
  // shorter list.
  ASSERT_EQ(expected.size(), kept.size());
  EXPECT_EQ(stored, expected);
}

TEST_F(TaskStore, MissingFlagsReadAsZerosAndTypesSortStably) {
  HoScene* room1 = scene("room1");
  readInto(room1,
           "<Content><Scene RootSceneName=\"room1\"><room1 SkipStarted=\"1\">"
           "<Task Name=\"portal_room2\" States=\"2\" TaskType=\"3\"/>"
           "<Task Name=\"a\" States=\"24\" TaskType=\"1\"/>"
           "<Task Name=\"zz_table\" States=\"2\" TaskType=\"2\"/>"
           "<Task Name=\"b\" States=\"4\"/>"
           "<Task States=\"2\"/>"
           "</room1></Scene></Content>");
  // The nameless Task is skipped; the rest sort by type with ties kept in order: a (1), then b,
  // which has no TaskType, then zz_table (2), then portal_room2 (3).
  ASSERT_EQ(room1->taskInfos.count, 4) << "a task without a name is skipped";
  const char* order[] = {"a", "b", "zz_table", "portal_room2"};
  for (int i = 0; i < 4; i++) EXPECT_STREQ(room1->taskInfos.data[i]->name, order[i]);
  EXPECT_STREQ(room1->taskInfos.data[0]->states, "24");
  // A missing ElementsNoHintable reads as one zero per state digit: "24" gives "00".
  EXPECT_STREQ(room1->taskInfos.data[0]->noHint, "00");
  // Names resolve to scenes: "zz_table" to room1's zoom zone "room1_zz_table" and "portal_room2"
  // to room2.
  EXPECT_EQ(room1->taskInfos.data[2]->scene, scene("room1_zz_table"));
  EXPECT_EQ(room1->taskInfos.data[3]->scene, scene("room2"));
  EXPECT_EQ(room1->skipStarted, 1);
}

TEST_F(TaskStore, SceneNamesThatAreNoXmlNamesStillReadBack) {
  HoScene* room1 = scene("room1");
  const char* realName = room1->fullName;
  // The name starts with a digit and holds a space, "&", "<" and ">", so it cannot be an element
  // name; the record goes under a "SceneState" child, and the name is kept in the RootSceneName
  // attribute.
  room1->fullName = HoApplication::intern("1 room&<x>");
  content->saves.tasks().updateScene(room1);
  const pugi::xml_node record =
      content->saves.tasks().document.child("Content").find_child_by_attribute("Scene", "RootSceneName", "1 room&<x>");
  ASSERT_TRUE(record.child("SceneState"));
  int written = 0;
  for (pugi::xml_node entry = record.child("SceneState").child("Task"); entry; entry = entry.next_sibling("Task"))
    written++;
  ASSERT_GE(written, 2);
  const std::string text = content->saves.tasks().text();
  // Reading back the store's own text must find every written Task, so the name's escaping in the
  // attribute round-trips.
  readInto(room1, text);
  EXPECT_EQ(room1->taskInfos.count, written);
  // The real name is put back for the rest of the fixture's use.
  room1->fullName = realName;
}

TEST_F(TaskStore, DamagedStoresAreRefused) {
  // A truncated document, a wrong root element and 200 "<" characters must each be refused,
  // leaving no root behind.
  for (const std::string& text : {std::string("<Content><Scene"), std::string("<Other/>"), std::string(200, '<')}) {
    EXPECT_FALSE(content->saves.tasks().loadText("test", text.data(), text.size())) << text;
    EXPECT_FALSE(content->saves.tasks().root);
  }
}

}  // namespace
