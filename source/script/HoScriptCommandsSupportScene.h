// Scene parameters of the command handlers: elements, groups and the members a command acts on, seconds to
// ticks, and the closures they hand to elements and lists.
#pragma once

#include <string>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/ESceneGroup.h"
#include "SceneObjects/HoScene.h"
#include "core/EUtilities.h"
#include "script/HoScriptCommandSupport.h"

// The file a compiled command was read from, as far as its script's name tells: the scene's own script, an
// included or a task-body file of data/scripts/, or the name itself.
std::string commandFilePath(HoScriptContext* context, HoScriptCommand* command);

// Logs once per command that parameter p, a "$name" the script gives, names nothing in the scene.
void reportMissingElement(HoScriptContext* context, HoScriptCommand* command, int p);

inline ESceneElement* elementParameter(HoScriptContext* context, HoScriptCommand* command, int p) {
  EValue* value = readParameter(context, command, p);
  ESceneElement* element = value ? value->asElement() : nullptr;
  if (!element && (!value || value->isNone()) && !command->reportedMissing) reportMissingElement(context, command, p);
  return element;
}

inline ESceneGroup* groupParameter(HoScriptContext* context, HoScriptCommand* command, int p) {
  EValue* value = readParameter(context, command, p);
  return value ? value->asGroup() : nullptr;
}

inline const char* textParameter(HoScriptContext* context, HoScriptCommand* command, int p) {
  EValue* value = readParameter(context, command, p);
  return value ? value->asText() : nullptr;
}

inline bool isNumberParameter(HoScriptContext* context, HoScriptCommand* command, int p) {
  EValue* value = readParameter(context, command, p);
  return value && value->kind == EValueKind::Number;
}

inline float numberParameter(HoScriptContext* context, HoScriptCommand* command, int p, float fallback) {
  return numberOr(readParameter(context, command, p), fallback);
}

// Seconds × 100 rounded half away from zero (0 for a non-number); huge values stay in range.
inline int32_t ticksParameter(HoScriptContext* context, HoScriptCommand* command, int p, float fallback = 0) {
  const double ticks = static_cast<double>(numberParameter(context, command, p, fallback)) * 100.0;
  if (!(ticks == ticks)) return 0;
  if (ticks > 2.0e9) return 2000000000;
  if (ticks < -2.0e9) return -2000000000;
  return static_cast<int32_t>(ticks < 0 ? ticks - 0.5 : ticks + 0.5);
}

// Calls the operation on the element of parameter p (marked changed when `mark`), or on every member of its
// group (not marked); the number of elements reached.
template <class F>
int forElementOrMembers(HoScriptContext* context, HoScriptCommand* command, int p, bool mark, F operation) {
  EValue* value = readParameter(context, command, p);
  if ((!value || value->isNone()) && !command->reportedMissing) reportMissingElement(context, command, p);
  if (!value) return 0;
  if (ESceneElement* element = value->asElement()) {
    if (mark) element->markChanged();
    operation(element, false);
    return 1;
  }
  ESceneGroup* group = value->asGroup();
  if (!group) return 0;
  int reached = 0;
  for (int i = 0; i < group->members.count; i++)
    if (ESceneElement* member = group->members[i]) {
      operation(member, true);
      reached++;
    }
  return reached;
}

// Whether the function has a body (or a native one).
bool hasBody(const HoScriptFunction* function);
// The global script's function of that name when it has a body (or a native one); null otherwise.
HoScriptFunction* definedGlobalFunction(HoScriptContext* context, const char* name);
// The number of the game configuration's key, else the fallback.
float gameConfigurationNumber(const char* key, float fallback);

// Sets the changed mark of the running script's scene.
inline void markContextScene(HoScriptContext* context) {
  if (context->scene) context->scene->markChanged();
}
