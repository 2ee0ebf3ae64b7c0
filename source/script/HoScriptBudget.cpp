/*
 * Holds the process's one step budget and records where it ran out; a scope moves the current
 * budget aside, installs a fresh one and moves it back on exit, so scopes nest.
 */
#include "script/HoScriptBudget.h"

#include <utility>

#include "script/HoScriptCommand.h"
#include "script/HoScriptCommandsSupportScene.h"

HoScriptBudget g_scriptBudget;

void scriptBudgetRanOut(HoScriptContext* context, HoScriptCommand* command) {
  HoScriptBudget::Stop stop;
  if (context && command) {
    stop.file = commandFilePath(context, command);
    stop.line = command->line;
  }
  g_scriptBudget.stops.push_back(std::move(stop));
}

HoScriptBudgetScope::HoScriptBudgetScope(int64_t steps, bool perInitBlock) : saved(std::move(g_scriptBudget)) {
  g_scriptBudget = HoScriptBudget();
  g_scriptBudget.on = true;
  g_scriptBudget.left = steps;
  g_scriptBudget.perInitBlock = perInitBlock ? steps : 0;
}

HoScriptBudgetScope::~HoScriptBudgetScope() { g_scriptBudget = std::move(saved); }
