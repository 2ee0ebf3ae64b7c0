// Running scripts in tests: a scene with elements and its script context, logic ticks with a tick
// counter in "##tick", the "print" output collected, and a few test commands that stand in for the scene
// commands driving the runtime.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SceneObjects/ETaskInfo.h"
#include "SceneObjects/HoScene.h"
#include "commands/HoScriptCommands.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoStringTable.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"
#include "script/HoScriptClosure.h"
#include "script/HoScriptCommandDescription.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptStandalone.h"

namespace script_test {

inline float numberOf(HoScriptContext* context, HoScriptCommand* command, int p, float fallback) {
  EValue* value = context->resolveValue(&command->parameters[p], false);
  return value && value->kind == EValueKind::Number ? value->number : fallback;
}

// t_after SECONDS { ... }: the block runs once the delay has passed (t_after_fx: without blocking).
inline void after(HoScriptContext* context, HoScriptCommand* command, bool fx) {
  HoScriptClosure* closure = command->makeClosure(context, 1, fx);
  if (!closure) return;
  closure->countdown = roundToInt(numberOf(context, command, 0, 0) * 100.0f);
  context->timedClosures.add(closure);
}
inline void tAfter(HoScriptContext* c, HoScriptCommand* m) { after(c, m, false); }
inline void tAfterFx(HoScriptContext* c, HoScriptCommand* m) { after(c, m, true); }

// t_signal !S SECONDS: raised now when the delay rounds to no tick, else after that many ticks.
inline void tSignal(HoScriptContext* context, HoScriptCommand* command) {
  EValue* value = context->resolveValue(&command->parameters[0], false);
  HoScriptSignal* signal = value ? value->asSignal() : nullptr;
  if (!signal) return;
  int ticks = roundToInt(numberOf(context, command, 1, 0) * 100.0f);
  if (ticks <= 0)
    signal->raised = 1;
  else
    signal->delay = ticks;
}

// t_wait !S { ... }: the block runs in the tick the signal fires.
inline void tWait(HoScriptContext* context, HoScriptCommand* command) {
  EValue* value = context->resolveValue(&command->parameters[0], false);
  HoScriptSignal* signal = value ? value->asSignal() : nullptr;
  HoScriptClosure* closure = signal ? command->makeClosure(context, 1, false) : nullptr;
  if (!closure) return;
  closure->awaitedSignal = signal;
  signal->awaited = 1;
  context->waitClosures.add(closure);
}

// t_on !S { ... } (a signal handler): the block runs while the signal fires.
inline void tOn(HoScriptContext* context, HoScriptCommand* command) {
  EValue* value = context->resolveValue(&command->parameters[0], false);
  HoScriptSignal* signal = value ? value->asSignal() : nullptr;
  if (signal && signal->hasFired() && roundToInt(signal->active.number) > 0) command->runBlockArg(context, 1, true);
}

// t_click { ... } (an element event): runs its block with the task running, then ends the event.
inline void tClick(HoScriptContext* context, HoScriptCommand* command) {
  HoScriptState* state = context->state();
  HoScriptTask* task = state->currentTask;
  if (state->elementProbe || state->hintProbe || !task) return;
  task->setState(kTaskRunning);
  command->runBlockArg(context, 0, true);
  task->endEvent();
}

inline void tEnable(HoScriptContext* c, HoScriptCommand*) {
  if (c->state()->currentTask) c->state()->currentTask->setState(kTaskEnabled);
}
inline void tComplete(HoScriptContext* c, HoScriptCommand*) {
  if (c->state()->currentTask) c->state()->currentTask->setState(kTaskCompleted);
}
// t_update: a timed-closure pass run from inside a block.
inline void tUpdate(HoScriptContext* c, HoScriptCommand*) { c->updateTimedClosures(); }

inline char kAfter[] = "t_after";
inline char kAfterFx[] = "t_after_fx";
inline char kSignal[] = "t_signal";
inline char kWait[] = "t_wait";
inline char kOn[] = "t_on";
inline char kClick[] = "t_click";
inline char kEnable[] = "t_enable";
inline char kComplete[] = "t_complete";
inline char kUpdate[] = "t_update";
inline char kEnd[] = "";

inline HoScriptCommandDescription g_testCommands[] = {
    {kCommandPlain, kAfter, "*b", tAfter, 0},
    {kCommandPlain, kAfterFx, "*b", tAfterFx, 0},
    {kCommandPlain, kSignal, "a*", tSignal, 0},
    {kCommandPlain, kWait, "ab", tWait, 0},
    {kCommandSignalHandler, kOn, "aB", tOn, 0},
    {kCommandElementEvent, kClick, "B", tClick, 0},
    {kCommandPlain, kEnable, "", tEnable, 0},
    {kCommandPlain, kComplete, "", tComplete, 0},
    {kCommandPlain, kUpdate, "", tUpdate, 0},
    {kCommandPlain, kEnd, "", nullptr, 0},
};

}  // namespace script_test

// A scene named "room" with its script context; elements are added by name.
class ScriptRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clearLogBuffer();  // the checks of log lines see this test's lines only
    initDirectArchive();
    HoStringTable::setActive(&names);
    names.registerNames();
    for (HoScriptCommandDescription* row = script_test::g_testCommands; row->name[0]; row++)
      names.addString(row->name);
    registerMainCommandTable();
    appendCommandTable(script_test::g_testCommands);
    newScene();
  }

  // A fresh scene "room" of the content (none by default; the previous scene is deleted) whose script
  // reports into `output`.
  void newScene(EContent* owner = nullptr) {
    scene = std::make_unique<HoScene>(owner);
    scene->fullName = HoApplication::intern("room");
    context = scene->getScriptContext();
    context->state()->errorCallback = [](const char* text, void* user) {
      static_cast<std::vector<std::string>*>(user)->push_back(text);
    };
    context->state()->errorUserData = &output;
  }

  void TearDown() override {
    scene.reset();
    HoStringTable::setActive(nullptr);  // the table goes with the fixture
    shutdownArchives();
  }

  ESceneElement* addElement(const char* name) {
    ESceneElement* element = scene->elementPool.allocate();
    scene->elements.add(element);
    scene->updateList.add(element);
    element->attach(scene.get(), name);
    return element;
  }

  // Compiles the text as the scene's whole script; true when nothing was reported.
  bool compile(const char* text) {
    context->compileText(text, context->topLevelBlock, "test", false);
    context->compileScripts();
    return output.empty();
  }

  // Compiles an init block of these lines, runs it and returns what it printed and reported; the next
  // call compiles a block of its own.
  std::vector<std::string> runInit(const std::string& lines) {
    std::string script = "init {\n" + lines + "}\n";
    context->compileText(script.c_str(), context->topLevelBlock, "test", false);
    context->compileScripts();
    context->runInitBlocks();
    context->topLevelBlock->commands.count = 0;
    return take();
  }

  // Runs the line in an init block: success when it reported exactly one line, holding the message.
  ::testing::AssertionResult reportsOnce(const std::string& line, const char* message) {
    std::vector<std::string> lines = runInit(line + "\n");
    if (lines.size() == 1 && lines[0].find(message) != std::string::npos) return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure() << line << " reported:";
    for (const std::string& l : lines) failure << " [" << l << "]";
    return failure;
  }

  ESceneGroup* addGroup(const char* name) {
    ESceneGroup* group = scene->groupPool.allocate();
    group->init(scene.get(), HoApplication::intern(name));
    scene->groups.add(group);
    return group;
  }

  // One logic tick; "##tick" holds its number (from 1) while it runs.
  void tick(int count = 1) {
    for (int i = 0; i < count; i++) {
      ticks++;
      variable("##tick")->setNumber(static_cast<float>(ticks));
      runStandaloneTick(context);
    }
  }

  // Ticks with the scene's update (element timelines, fades and effects) after the script passes.
  void tickScene(int count = 1) {
    for (int i = 0; i < count; i++) {
      tick();
      scene->update();
    }
  }

  // An element whose channels are all numbers (at (x, y), depth 0, scale 1, no turn, opaque, no
  // highlight), bound to its script variable "$name" as the scene reader binds it.
  ESceneElement* placed(const char* name, float x = 0, float y = 0) {
    ESceneElement* e = addElement(name);
    variable(HoApplication::intern((std::string("$") + name).c_str()))->setPointer(EValueKind::Element, e);
    for (EValue* v : {&e->z, &e->angle, &e->offsetZ, &e->highlightValue}) v->setNumber(0);
    e->x.setNumber(x);
    e->y.setNumber(y);
    e->sx.setNumber(1);
    e->sy.setNumber(1);
    e->a.setNumber(1);
    return e;
  }

  EValue* variable(const char* name) { return context->getVariable(name)->value; }
  // The number in the variable, 0 when it holds none.
  float counter(const char* name) {
    EValue* v = variable(name);
    return v->kind == EValueKind::Number ? v->number : 0;
  }
  HoScriptTask* task(const char* name) { return context->getTask(name); }
  HoScriptFunction* function(const char* name) { return context->getFunction(name); }
  // The output collected so far, emptied.
  std::vector<std::string> take() {
    std::vector<std::string> lines;
    lines.swap(output);
    return lines;
  }

  HoStringTable names;
  std::unique_ptr<HoScene> scene;
  HoScriptContext* context = nullptr;
  std::vector<std::string> output;
  int ticks = 0;
};
