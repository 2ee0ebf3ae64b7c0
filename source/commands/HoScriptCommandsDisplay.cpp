// Element display commands: texts built from values.
#include <string>

#include "commands/HoScriptCommands.h"
#include "script/HoScriptContext.h"

namespace {

constexpr size_t kJoinLimit = 4095;

}  // namespace

void joinValuesAsText(HoScriptContext* context, HoScriptCommand* command, int first, int last, bool blanks,
                      std::string& out) {
  out.clear();
  for (int p = first; p <= last && p < command->parameterCount(); p++) {
    if (command->parameters[p].isNone()) continue;
    EValue* value = context->resolveValue(&command->parameters[p], false);
    if (!value) continue;
    if (blanks && p > first) out += ' ';
    context->valueToText(value, out);
  }
  if (out.size() > kJoinLimit) out.resize(kJoinLimit);
}

void cmdPrint(HoScriptContext* context, HoScriptCommand* command) {
  thread_local std::string text;  // kept between calls, so printing does not allocate each time
  joinValuesAsText(context, command, 0, 7, true, text);
  context->toErrorHook(text.c_str());
}
