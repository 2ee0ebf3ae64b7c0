// A budget of script steps, for runs that must end whatever the script does: the toolkit's check runs the
// init blocks with one, the fuzz harnesses a whole play. A step is what can repeat without end: a turn of a
// loop ("while", "for", "for_each") and a function call. The game runs without one and keeps no limit: a
// step then costs the test of one flag.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HoScriptCommand;
class HoScriptContext;

struct HoScriptBudget {
  bool on = false;
  int64_t left = 0;
  // Above 0: every init block starts with this many steps (the check's budget per init block).
  int64_t perInitBlock = 0;
  // Where the steps ran out, once for each time they did: the script file and the line of the loop or of
  // the function's definition.
  struct Stop {
    std::string file;
    int line = 0;
  };
  std::vector<Stop> stops;
};

// The one budget of the process (on only while a check or a harness holds a scope).
extern HoScriptBudget g_scriptBudget;

// Records where the steps ran out; `command` is the loop or the function's definition.
void scriptBudgetRanOut(HoScriptContext* context, HoScriptCommand* command);

// Takes a step; true when the budget is spent, and the loop then ends or the call returns at once.
inline bool scriptStepRefused(HoScriptContext* context, HoScriptCommand* command) {
  if (__builtin_expect(!g_scriptBudget.on, 1)) return false;
  if (--g_scriptBudget.left >= 0) return false;
  if (g_scriptBudget.left == -1) scriptBudgetRanOut(context, command);
  return true;
}

// A budget of `steps` for as long as the scope lives (`perInitBlock`: given again to every init block);
// the earlier budget comes back when it ends.
class HoScriptBudgetScope {
 public:
  explicit HoScriptBudgetScope(int64_t steps, bool perInitBlock = false);
  ~HoScriptBudgetScope();
  HoScriptBudgetScope(const HoScriptBudgetScope&) = delete;
  HoScriptBudgetScope& operator=(const HoScriptBudgetScope&) = delete;

 private:
  HoScriptBudget saved;
};
