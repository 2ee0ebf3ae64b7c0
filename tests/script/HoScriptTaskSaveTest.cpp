// Task state through the binary save stream and the save document: written from one scene, read into a
// fresh scene compiled from the same script.
#include "support/HoScriptRunSupport.h"
#include "SceneObjects/HoSaveDocument.h"
#include "SceneObjects/HoSaveStream.h"

namespace {

constexpr const char* kScript = "action t $things {\n}\ntask solo $a {\n}\n";

class TaskSaveTest : public ScriptRunTest {
 protected:
  // A fresh scene "room" with these elements, "$things" holding them all and "$a" the first, its script
  // compiled and initialised.
  void makeScene(const std::vector<const char*>& elementNames) {
    newScene();
    EValueArray* array = context->newArray();
    for (const char* name : elementNames) {
      EValue* cell = context->allocateCells(1);
      cell->setPointer(EValueKind::Element, addElement(name));
      array->add(cell);
    }
    variable("$things")->setPointer(EValueKind::Array, array);
    variable("$a")->setPointer(EValueKind::Element, scene->findElement(elementNames[0]));
    ASSERT_TRUE(compile(kScript));
    context->runInitBlocks();
  }
  // The states of "t" and of its sub-tasks.
  std::vector<int> states() {
    std::vector<int> out{task("t")->state};
    for (int i = 0; i < task("t")->subTasks.count; i++) out.push_back(task("t")->subTasks[i]->state);
    return out;
  }
  // Sets "t" and its three sub-tasks to their saved states: a temporarily disabled task and sub-task in
  // state 1, completed once, a completed and a closed sub-task.
  void playScene() {
    HoScriptTask* t = task("t");
    t->setState(kTaskCompleted);
    t->setState(kTaskDisabled);
    t->temporarilyDisabled = 1;
    t->subTasks[0]->setState(kTaskDisabled);
    t->subTasks[0]->temporarilyDisabled = 1;
    t->subTasks[1]->setState(kTaskCompleted);
    t->subTasks[2]->setState(kTaskClosed);
    t->setProperty(HoApplication::intern("tries"), EValue::makeNumber(3));
  }
};

TEST_F(TaskSaveTest, BinaryStateRoundTrip) {
  makeScene({"a", "b", "c"});
  playScene();
  HoSaveStream out(nullptr);
  ASSERT_TRUE(out.beginWrite());
  ASSERT_TRUE(task("t")->serialize(&out));
  ASSERT_TRUE(task("solo")->serialize(&out));
  const std::vector<uint8_t> bytes = out.buffer;

  struct Case {
    std::vector<const char*> elements;  // of the scene read into
    bool resolving;
    std::vector<int> states;  // "t", then its sub-tasks
  } cases[] = {
      // Temporarily disabled in state 1 reads back as enabled, for the task and a sub-task.
      {{"a", "b", "c"}, true, {kTaskEnabled, kTaskEnabled, kTaskCompleted, kTaskClosed}},
      // The record of a missing element is skipped, neither applied to the task nor made a sub-task.
      {{"a", "c"}, true, {kTaskEnabled, kTaskEnabled, kTaskClosed}},
      // A read that does not resolve references changes no state.
      {{"a", "b", "c"}, false, {kTaskDisabled, kTaskDisabled, kTaskDisabled, kTaskDisabled}},
  };
  for (const Case& c : cases) {
    makeScene(c.elements);
    HoSaveStream in(nullptr);
    in.addKnownScene(scene.get());
    ASSERT_TRUE(in.openReadBytes(bytes.data(), bytes.size()));
    EXPECT_EQ(in.version, HoSaveStream::kVersion);
    in.resolving = c.resolving ? 1 : 0;
    ASSERT_TRUE(task("t")->serialize(&in));
    ASSERT_TRUE(task("solo")->serialize(&in));
    EXPECT_EQ(states(), c.states) << c.elements.size() << c.resolving;
    if (c.resolving) {
      EXPECT_EQ(task("t")->isCompleted.number, 1.0f);
    }
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(task("solo")->state, kTaskDisabled);
  }
  // A cut stream fails.
  makeScene({"a", "b", "c"});
  HoSaveStream cut(nullptr);
  cut.addKnownScene(scene.get());
  ASSERT_TRUE(cut.openReadBytes(bytes.data(), bytes.size() - 20));
  EXPECT_TRUE(task("t")->serialize(&cut));
  EXPECT_FALSE(task("solo")->serialize(&cut));
}

TEST_F(TaskSaveTest, DocumentStateRoundTrip) {
  makeScene({"a", "b", "c"});
  playScene();
  HoSaveDocument document(nullptr);
  document.reset("");
  ASSERT_TRUE(document.serializeTask(task("t")));
  const pugi::xml_node saved = document.globalDocument().child("Task");
  ASSERT_TRUE(saved);
  EXPECT_STREQ(saved.child("StateValue").attribute("value").value(), "2");  // temporarily disabled
  // Sub-tasks keep their plain state in this form.
  EXPECT_STREQ(saved.child("SUB_TASKS").first_child().child("State").attribute("value").value(), "1");
  const std::string text = HoSaveDocument::printDocument(document.globalDocument());

  struct Case {
    std::vector<const char*> elements;
    std::vector<int> states;
  } cases[] = {
      {{"a", "b", "c"}, {kTaskEnabled, kTaskDisabled, kTaskCompleted, kTaskClosed}},
      {{"a", "c"}, {kTaskEnabled, kTaskDisabled, kTaskClosed}},
  };
  for (const Case& c : cases) {
    makeScene(c.elements);
    HoSaveDocument reading(nullptr);
    ASSERT_TRUE(reading.globalDocument().load_string(text.c_str()));
    reading.resolving = 1;
    reading.addKnownScene(scene.get());
    reading.setCurrent(reading.globalDocument().child("Task"));
    ASSERT_TRUE(task("t")->serializeXml(&reading));
    EXPECT_EQ(states(), c.states);
    EXPECT_EQ(task("t")->isCompleted.number, 1.0f);
    EXPECT_EQ(task("t")->isEnabled.number, 0.0f);
    EValue* tries = task("t")->getPropertyAddress(HoApplication::intern("tries"));
    ASSERT_NE(tries, nullptr);
    EXPECT_EQ(tries->number, 3.0f);
    EXPECT_EQ(reading.current(), reading.globalDocument().child("Task"));
  }
}

}  // namespace
