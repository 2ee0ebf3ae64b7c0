/*
 * Finds a record's free member by name, or, when asked and given both a context and a name, adds a
 * pooled variable holding one pooled cell.
 */
#include "script/HoScriptMembers.h"

#include "script/HoScriptContext.h"

EValue* HoScriptMembers::get(HoScriptContext* context, const char* name, bool create) {
  if (HoScriptVariable* member = list.find(name)) return member->value;
  if (!create || !context || !name) return nullptr;
  HoScriptVariable* member = context->variablePool.allocate();
  member->name = name;
  member->owner = context;
  member->value = context->allocateCells(1);
  list.add(member);
  return member->value;
}
