// Parameter access shared by the command handlers: parameter p (from 0) read or resolved for writing,
// numbers with a fallback, and the pools a result belongs in.
#pragma once

#include "script/HoScriptContext.h"

// Parameter reads are the inner loop of every command.
[[gnu::always_inline]] inline EValue* readParameter(HoScriptContext* context, HoScriptCommand* command, int p) {
  return p < command->parameterCount() ? context->resolveValue(&command->parameters[p], false) : nullptr;
}

[[gnu::always_inline]] inline EValue* writeParameter(HoScriptContext* context, HoScriptCommand* command, int p) {
  return p < command->parameterCount() ? context->resolveValue(&command->parameters[p], true) : nullptr;
}

// The context whose pools hold what is stored into parameter p: the global script's for a variable named
// "##..." or "#&...", which outlives every scene, else the running context's.
HoScriptContext* resultPools(HoScriptContext* context, HoScriptCommand* command, int p);

// The longest prefix of the text that reads as a decimal number: blanks, sign, digits with an optional
// fraction and exponent; 0 when there is none.
double readDecimal(const char* text);
