/*
 * Reads command parameters as a group or as a sound, resolving the slot through the context first;
 * an index out of range or a value of another kind gives null.
 */
#include "script/HoScriptCommand.h"

#include <cstdint>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/ESceneGroup.h"
#include "core/HoSound.h"
#include "platform/KGame.h"
#include "script/HoScriptContext.h"

ESceneGroup* HoScriptCommand::argGroup(HoScriptContext* context, int p) {
  if (p < 0 || p >= parameterCount()) return nullptr;
  EValue* value = context->resolveValue(&parameters[p], false);
  ESceneGroup* group = value ? value->asGroup() : nullptr;
  if (!group) return nullptr;
  // Reading a group marks every non-null member as changed.
  if (EArray<ESceneElement*, 0>* members = group->getMembers())
    for (int i = 0; i < members->count; i++)
      if ((*members)[i]) (*members)[i]->markChanged();
  return group;
}

HoSound* HoScriptCommand::argSound(HoScriptContext* context, int p) {
  if (p < 0 || p >= parameterCount()) return nullptr;
  EValue* value = context->resolveValue(&parameters[p], false);
  HoSound* sound = value ? value->asSound() : nullptr;
  if (!sound) return nullptr;
  int variants = sound->getVariantCount();
  if (variants <= 0) return sound;
  if (variants == 1) return sound->getVariant(0);
  int last = sound->getLastVariant();
  int index;
  do {
    // u lies in [0, 1). With 3 variants the index is u × 2.95 truncated, so 0 to 2; draws repeat
    // until they differ from the last variant, and with 2 variants and last 0 the pick is always
    // 1.
    double u = static_cast<double>(static_cast<uint32_t>(randomNumber())) / 4294967296.0;
    index = static_cast<int>(u * ((variants - 1) + 0.95));
  } while (index == last);
  sound->setLastVariant(index);
  return sound->getVariant(index);
}
