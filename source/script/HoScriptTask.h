// A task or action bound to an element; sub-tasks when bound to several elements.
#pragma once

#include <cstdint>
#include <memory>

#include "core/EArray.h"
#include "core/EValue.h"
#include "script/HoScriptMembers.h"

class HoScriptContext;
class HoScriptCommand;
class HoScriptClosure;
struct ETaskInfo;
class HoSaveDocument;
class HoSaveStream;

enum HoScriptTaskState : int32_t {
  kTaskCreated = 0,
  kTaskDisabled = 1,
  kTaskEnabled = 2,
  kTaskRunning = 3,
  kTaskCompleted = 4,
  kTaskClosed = 5,
};

// The arrows and progress of a task's "on_slide", made on its first run and kept with the task.
struct HoSlideRecord {
  uint8_t active = 0, shown = 0;
  float progress = 0, target = 0;
  float startX = 0, startY = 0;
  ESceneElement* emptyArrow = nullptr;
  ESceneElement* fullArrow = nullptr;
};

class HoScriptTask {
 public:
  // Owner, name and name value, own value, no element, an action, state 0, flags 0.
  void init(HoScriptContext* context, const char* internedName);
  // Storage of a script member, else of a free member (created when asked); null otherwise.
  EValue* getPropertyAddress(const char* member, bool create = false);
  void setElement(ESceneElement* element);
  // Stores a value in a free member (created when missing).
  void setProperty(const char* member, const EValue& value);
  // The task's saved state in the binary stream (false when the stream fails) and under the save
  // document's current node.
  bool serialize(HoSaveStream* stream);
  bool serializeXml(HoSaveDocument* document);

  // Sets the state with its flags and writes its digit into the task info of the task (or, for a
  // sub-task, of its parent).
  void setState(int32_t newState);
  // After an element event ran its block: a task still running is reported and completed, an action
  // still running is enabled again.
  void endEvent();
  // The task or sub-task bound to the element; made when missing (a task's own element then moves into
  // a sub-task of its own first).
  HoScriptTask* findSubTask(ESceneElement* element);

  HoScriptContext* owner = nullptr;
  HoScriptTask* parent = nullptr;
  const char* name = nullptr;  // lookup name; empty for sub-tasks
  EValue nameValue;
  EValue ownValue;
  ESceneElement* element = nullptr;
  EValue elementValue;
  uint8_t isTask = 0;  // 1 task, 0 action
  int32_t state = kTaskCreated;
  EValue isEnabled;
  EValue isCompleted;
  uint8_t temporarilyDisabled = 0;
  EArray<HoScriptTask*, 0> subTasks;
  HoScriptCommand* declaringCommand = nullptr;
  EArray<HoScriptClosure*, 0> pendingClosures;
  HoScene* linkedScene = nullptr;
  ETaskInfo* taskInfo = nullptr;
  HoScriptMembers members;
  std::unique_ptr<HoSlideRecord> slide;
};
