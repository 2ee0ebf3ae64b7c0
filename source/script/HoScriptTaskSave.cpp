// A task's saved state: the binary stream form and the save document form.
#include <pugixml.hpp>

#include "SceneObjects/HoSaveDocument.h"
#include "SceneObjects/HoSaveStream.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptTask.h"

namespace {

// A temporarily disabled task in state 1 is saved as enabled.
int32_t savedState(const HoScriptTask* task) {
  return task->temporarilyDisabled && task->state == kTaskDisabled ? kTaskEnabled : task->state;
}

}  // namespace

bool HoScriptTask::serialize(HoSaveStream* stream) {
  if (stream->version < 10) return true;
  const bool loading = !stream->writing;
  // Fields are always read so the stream stays aligned, but they change the task only when the
  // stream is both reading and resolving.
  const bool applying = loading && stream->resolving;
  // When writing, this holds the adjusted state; when reading, serializeInt overwrites it with the
  // stored value.
  int32_t saved = savedState(this);
  if (!stream->serializeInt(&saved)) return false;
  if (applying) state = saved;
  // These fields exist only from stream versions 18 and 37, and each must be read in the same
  // order it was written.
  if (stream->version >= 18 && !stream->serializeValue(&isCompleted)) return false;
  if (stream->version >= 37 && !stream->serializeValue(&isEnabled)) return false;
  // When reading, the stored count replaces this one, so it can differ from the task's current
  // number of subtasks.
  int32_t count = subTasks.count;
  if (!stream->serializeInt(&count)) return false;
  for (int32_t i = 0; i < count; i++) {
    ESceneElement* element = nullptr;
    int32_t subState = 0;
    if (!loading) {
      element = subTasks[i]->element;
      subState = savedState(subTasks[i]);
    }
    // Each record is consumed even when it is not applied, which keeps later records at the right
    // offsets.
    if (!stream->serializeElementRef(&element) || !stream->serializeInt(&subState)) return false;
    // A record whose element is gone is skipped, as the document form skips it.
    if (!applying || !element) continue;
    // Current subtasks are matched by element first; findSubTask is consulted only when none of
    // them matches.
    HoScriptTask* sub = nullptr;
    for (int j = 0; j < subTasks.count && !sub; j++)
      if (subTasks[j]->element == element) sub = subTasks[j];
    if (!sub) sub = findSubTask(element);
    sub->state = subState;
  }
  return true;
}

bool HoScriptTask::serializeXml(HoSaveDocument* document) {
  const bool loading = !document->writing;
  int32_t saved = savedState(this);
  // The state is replaced only on load, and only when keyed returns true for the StateValue entry.
  if (document->keyed("StateValue", [&] { document->serializeInt(&saved, "StateValue"); }) && loading) state = saved;
  document->keyed("_IsCompletedValue", [&] { document->serializeValue(&isCompleted, "_IsCompletedValue"); });
  document->keyed("_IsEnabledValue", [&] { document->serializeValue(&isEnabled, "_IsEnabledValue"); });

  // Writing emits one SubTask per subtask and one PROPERTY per member. Each subtask's state is
  // written as it is, without the savedState adjustment applied to the task's own state.
  if (!loading) {
    document->node("SUB_TASKS", [&] {
      for (int i = 0; i < subTasks.count; i++) {
        document->node("SubTask", [&] {
          ESceneElement* element = subTasks[i]->element;
          int32_t subState = subTasks[i]->state;
          document->serializeElementRef(&element, "Element");
          document->serializeInt(&subState, "State");
        });
      }
    });
    document->node("PROPERTIES", [&] {
      for (int i = 0; i < members.list.count; i++) {
        HoScriptVariable* member = members.list[i];
        document->node("PROPERTY", [&] {
          const char* name = member->name;
          document->serializeString(&name, "PropertyName");
          document->serializeValue(member->value, "PropertyValue");
        });
      }
    });
    return true;
  }

  // Loading walks the records with pugixml directly and moves the document's current node to each
  // record, so the keyed reads resolve within that record.
  const pugi::xml_node task = document->current();
  for (pugi::xml_node record : task.child("SUB_TASKS").children("SubTask")) {
    document->setCurrent(record);
    ESceneElement* element = nullptr;
    int32_t subState = 0;
    document->keyed("Element", [&] { document->serializeElementRef(&element, "Element"); });
    document->keyed("State", [&] { document->serializeInt(&subState, "State"); });
    // A record whose element does not resolve is skipped.
    if (element) findSubTask(element)->state = subState;
  }
  for (pugi::xml_node record : task.child("PROPERTIES").children("PROPERTY")) {
    document->setCurrent(record);
    const char* name = nullptr;
    document->keyed("PropertyName", [&] { document->serializeString(&name, "PropertyName"); });
    if (!name) continue;
    // Properties with no name were skipped above; a named one gets its cell from members before
    // its value is read into it.
    EValue* cell = members.get(owner, name, true);
    document->keyed("PropertyValue", [&] { document->serializeValue(cell, "PropertyValue"); });
  }
  // Restores the task node as current so the caller's later reads continue from it.
  document->setCurrent(task);
  return true;
}
