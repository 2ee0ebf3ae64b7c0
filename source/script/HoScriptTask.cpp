/*
 * Sets up tasks, maps member names to their cells, keeps a task's state, flags and task-info digit
 * in step, and splits a task into per-element sub-tasks. After init, setState writes the flags; a
 * top-level task writes its digit at position 0 of its own task info, a sub-task at 1 plus its
 * index in its parent's. findSubTask returns an existing match before making sub-tasks from the
 * owner's task pool.
 */
#include "script/HoScriptTask.h"

#include <cstring>

#include "SceneObjects/ETaskInfo.h"
#include "core/HoBuiltinNames.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptNames.h"

void HoScriptTask::init(HoScriptContext* context, const char* internedName) {
  owner = context;
  parent = nullptr;
  name = internedName;
  nameValue.setText(internedName);
  ownValue.setPointer(EValueKind::Task, this);
  setElement(nullptr);
  isTask = 0;
  state = kTaskCreated;
  isEnabled.setNumber(0.0f);
  isCompleted.setNumber(0.0f);
  declaringCommand = nullptr;
  taskInfo = nullptr;
  linkedScene = nullptr;
}

void HoScriptTask::setElement(ESceneElement* bound) {
  element = bound;
  if (bound)
    elementValue.setPointer(EValueKind::Element, bound);
  else
    elementValue.clear();
}

EValue* HoScriptTask::getPropertyAddress(const char* member, bool create) {
  if (member == HoBuiltinNames::element) return &elementValue;
  if (member == HoBuiltinNames::name) return &nameValue;
  if (member == HoBuiltinNames::is_enabled) return &isEnabled;
  if (member == HoBuiltinNames::is_completed) return &isCompleted;
  if (member == HoBuiltinNames::scene) return &owner->sceneValue;
  return members.get(owner, member, create);
}

void HoScriptTask::setProperty(const char* member, const EValue& value) {
  if (EValue* cell = members.get(owner, member, true)) *cell = value;
}

void HoScriptTask::setState(int32_t newState) {
  state = newState;
  // isCompleted is set here but not cleared by a later state.
  if (newState == kTaskCompleted) isCompleted.setNumber(1.0f);
  isEnabled.setNumber(newState == kTaskEnabled ? 1.0f : 0.0f);

  ETaskInfo* info = taskInfo;
  size_t position = 0;
  if (parent) {
    info = parent->taskInfo;
    int index = 0;
    while (index < parent->subTasks.count && parent->subTasks[index] != this) index++;
    // The third sub-task (index 2) writes at position 3; the digit is '0' plus the state, so 4 for
    // completed.
    position = 1 + static_cast<size_t>(index);
  }
  // The digit goes only where the text has room for it.
  if (info && info->states && position < std::strlen(info->states))
    info->states[position] = static_cast<char>('0' + newState);
}

void HoScriptTask::endEvent() {
  if (state != kTaskRunning) return;
  if (isTask) {
    // Sub-tasks have their name value cleared, so the parent's name is shown instead.
    const char* shown = nameValue.asText() ? nameValue.asText() : parent ? parent->name : name;
    owner->reportErrorf(nullptr, 0, "State of task %s in script %s is invalid!", shown ? shown : "",
                        owner->sceneName());
    setState(kTaskCompleted);
  } else {
    setState(kTaskEnabled);
  }
}

HoScriptTask* HoScriptTask::findSubTask(ESceneElement* bound) {
  // A null element matches a task that has none.
  if (bound == element) return this;
  for (int i = 0; i < subTasks.count; i++)
    if (subTasks[i]->element == bound) return subTasks[i];
  auto makeSubTask = [this](ESceneElement* subElement) {
    HoScriptTask* sub = owner->taskPool.allocate();
    sub->init(owner, scriptIntern(""));
    // Made here, a sub-task has no script name, and its flags stay none until its state changes.
    sub->nameValue.clear();
    sub->isEnabled.clear();
    sub->isCompleted.clear();
    sub->parent = this;
    sub->isTask = isTask;
    sub->setElement(subElement);
    // A new sub-task starts in its parent's state, with isTask copied too.
    sub->state = state;
    subTasks.add(sub);
    return sub;
  };
  // On the first split the task's own element moves into a sub-task: a task bound to A asked for B
  // ends with sub-tasks [A, B] and no element of its own.
  if (element) {
    makeSubTask(element);
    setElement(nullptr);
  }
  return makeSubTask(bound);
}
