/*
 * Tests script tasks and actions as they run in a scene. They cover the state a task is left in by
 * how its click block ends, how setState keeps the isEnabled and isCompleted flags and writes a
 * digit into the state text of a bound task info, how an array declaration makes named sub-tasks,
 * and how looking up a second element splits a one-element task. Each test builds its scene
 * through the ScriptRunTest helpers: compile, runInitBlocks, tick, then take to collect printed
 * lines. The fixture owns the task infos and their state texts for the whole test, so the tests
 * can read and overwrite the digits.
 */
#include <cstring>

#include "support/HoScriptRunSupport.h"

namespace {

class TaskTest : public ScriptRunTest {
 protected:
  // A task info of the scene with a copy of the digits.
  ETaskInfo* addTaskInfo(const char* name, const char* digits) {
    // The info and its text live in the fixture's vectors. This keeps info->states pointing at
    // writable memory after the call returns.
    infos.push_back(std::make_unique<ETaskInfo>());
    ETaskInfo* info = infos.back().get();
    info->name = HoApplication::intern(name);
    // One extra byte holds the terminator copied by strcpy.
    texts.push_back(std::make_unique<char[]>(std::strlen(digits) + 1));
    std::strcpy(texts.back().get(), digits);
    info->states = texts.back().get();
    // Listing it in the scene is all the array test does to bind it. There the task ends up with
    // this info without taskInfo being set by hand.
    scene->taskInfos.add(info);
    return info;
  }
  // "$name" holds an array of the elements.
  void setElementArray(const char* variableName, std::vector<ESceneElement*> members) {
    // Each element gets its own allocated cell, marked as an Element pointer, before it is added
    // to the array.
    EValueArray* array = context->newArray();
    for (ESceneElement* element : members) {
      EValue* cell = context->allocateCells(1);
      cell->setPointer(EValueKind::Element, element);
      array->add(cell);
    }
    variable(variableName)->setPointer(EValueKind::Array, array);
  }

  // The vectors hold unique_ptrs, so the addresses handed out stay valid when a vector grows.
  std::vector<std::unique_ptr<ETaskInfo>> infos;
  std::vector<std::unique_ptr<char[]>> texts;
};

// Every case enables t in init and prints "click" in t_click, then runs three ticks. A task left
// running is reported and closed after one click. t_complete closes either kind after one click.
// An action left running, or a task that re-enables itself, clicks on every tick.
TEST_F(TaskTest, EventEndSequences) {
  struct Case {
    const char* kind;   // "task" or "action"
    const char* block;  // the t_click block
    std::vector<int> states;  // after each of three ticks
    int clicks;
    std::vector<std::string> reports;
  } cases[] = {
      {"action", "", {kTaskEnabled, kTaskEnabled, kTaskEnabled}, 3, {}},
      // Left running: reported once and completed; with no closure pending it closes in the same pass.
      {"task", "", {kTaskClosed, kTaskClosed, kTaskClosed}, 1, {"Error: State of task t in script room is invalid!"}},
      {"task", "    t_complete\n", {kTaskClosed, kTaskClosed, kTaskClosed}, 1, {}},
      {"action", "    t_complete\n", {kTaskClosed, kTaskClosed, kTaskClosed}, 1, {}},
      {"task", "    t_enable\n", {kTaskEnabled, kTaskEnabled, kTaskEnabled}, 3, {}},
  };
  for (const Case& c : cases) {
    newScene();
    // For kind "task" and an empty block this gives "task t {\n  init {\n    t_enable\n  }\n
    // t_click {\n    print click\n  }\n}\n".
    std::string script = std::string(c.kind) + " t {\n  init {\n    t_enable\n  }\n  t_click {\n    print click\n" +
                         c.block + "  }\n}\n";
    ASSERT_TRUE(compile(script.c_str())) << script;
    context->runInitBlocks();
    std::vector<int> states;
    for (int i = 0; i < 3; i++) {
      tick();
      states.push_back(task("t")->state);
    }
    std::vector<std::string> lines = take();
    std::vector<std::string> reports;
    int clicks = 0;
    // The comma expression makes both arms of the conditional int, so the conditional compiles.
    // Each "click" line is counted and every other line is kept as a report.
    for (const std::string& line : lines) (line == "click" ? clicks++ : (reports.push_back(line), 0));
    EXPECT_EQ(states, c.states) << script;
    EXPECT_EQ(clicks, c.clicks) << script;
    EXPECT_EQ(reports, c.reports) << script;
  }
}

// The one-digit text is rewritten in place by each state: enabled gives "2", completed "4",
// disabled "1".
TEST_F(TaskTest, StateFlagsAndDigits) {
  HoScriptTask* t = task("t");
  ETaskInfo* info = addTaskInfo("t", "1");
  t->taskInfo = info;
  struct Step {
    int state;
    float enabled, completed;
    const char* digits;
  } steps[] = {
      {kTaskEnabled, 1, 0, "2"},
      {kTaskCompleted, 0, 1, "4"},
      {kTaskEnabled, 1, 1, "2"},  // completed stays set
      {kTaskDisabled, 0, 1, "1"},
  };
  for (const Step& s : steps) {
    t->setState(s.state);
    EXPECT_EQ(t->state, s.state);
    EXPECT_EQ(t->isEnabled.number, s.enabled) << s.state;
    EXPECT_EQ(t->isCompleted.number, s.completed) << s.state;
    EXPECT_STREQ(info->states, s.digits);
  }
}

TEST_F(TaskTest, ArrayDeclarationMakesNamedSubTasksWritingTheirOwnDigits) {
  setElementArray("$things", {addElement("a"), addElement("b"), addElement("c")});
  // Each click prints the sub-task's nameValue and its element.
  ASSERT_TRUE(compile("action t $things {\n  init {\n    t_enable\n  }\n  t_click {\n    print #@.name #$\n  }\n}\n"));
  ETaskInfo* info = addTaskInfo("t", "1111");
  context->runInitBlocks();
  HoScriptTask* t = task("t");
  ASSERT_EQ(t->subTasks.count, 3);
  EXPECT_EQ(t->taskInfo, info);
  const char* names[] = {"t_a", "t_b", "t_c"};
  for (int i = 0; i < 3; i++) {
    EXPECT_STREQ(t->subTasks[i]->nameValue.asText(), names[i]);
    EXPECT_STREQ(t->subTasks[i]->name, "");
    EXPECT_EQ(t->subTasks[i]->parent, t);
  }
  // Init enabled every sub-task before the info was bound: no digit was written.
  EXPECT_STREQ(info->states, "1111");
  t->subTasks[1]->setState(kTaskCompleted);
  // Sub-task 1 writes position 2 of the text: position 0 goes unchanged, and sub-task i lands at i
  // + 1.
  EXPECT_STREQ(info->states, "1141");
  tick();
  // t_b is completed, so only t_a and t_c are clicked.
  EXPECT_EQ(take(), (std::vector<std::string>{"t_a $room:a", "t_c $room:c"}));
  // A shorter text is not written past its end.
  std::strcpy(info->states, "11");
  // Sub-task 2 would write position 3, which lies past the end of "11".
  t->subTasks[2]->setState(kTaskDisabled);
  EXPECT_STREQ(info->states, "11");
  EXPECT_EQ(std::strlen(texts.back().get()), 2u);
}

// While t holds one element, findSubTask(a) answers with t itself. Asking for b turns t into a
// parent with no element and one sub-task per element. Later lookups return the existing sub-tasks
// without adding more. Both sub-tasks stay enabled, and their nameValue and isEnabled are none.
TEST_F(TaskTest, AddingAnElementSplitsATaskIntoSubTasks) {
  ESceneElement* a = addElement("a");
  ESceneElement* b = addElement("b");
  variable("$a")->setPointer(EValueKind::Element, a);
  ASSERT_TRUE(compile("action t $a {\n  init {\n    t_enable\n  }\n  t_click {\n    print #$\n  }\n}\n"));
  context->runInitBlocks();
  HoScriptTask* t = task("t");
  EXPECT_EQ(t->findSubTask(a), t);
  HoScriptTask* forB = t->findSubTask(b);
  EXPECT_EQ(t->element, nullptr);
  ASSERT_EQ(t->subTasks.count, 2);
  EXPECT_EQ(t->subTasks[0]->element, a);
  EXPECT_EQ(forB, t->subTasks[1]);
  EXPECT_EQ(forB->element, b);
  EXPECT_EQ(t->findSubTask(a), t->subTasks[0]);
  EXPECT_EQ(t->findSubTask(b), forB);
  EXPECT_EQ(t->subTasks.count, 2);
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(t->subTasks[i]->state, kTaskEnabled);
    EXPECT_TRUE(t->subTasks[i]->nameValue.isNone());
    EXPECT_TRUE(t->subTasks[i]->isEnabled.isNone());
  }
  tick();
  EXPECT_EQ(take(), (std::vector<std::string>{"$room:a", "$room:b"}));
}

}  // namespace
