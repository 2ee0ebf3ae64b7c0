// Running compiled scripts: block runners, the per-tick passes with their gates, timed and wait
// closures, signals, initialisation and the binding of tasks to the scene's task infos.
#include "SceneObjects/ETaskInfo.h"
#include "SceneObjects/HoScene.h"
#include "core/EContent.h"
#include "core/HoBuiltinNames.h"
#include "script/HoScriptBudget.h"
#include "script/HoScriptClosure.h"
#include "script/HoScriptContext.h"

namespace N = HoBuiltinNames;

namespace {

// Removes entry i; the last entry moves into its place.
void removeAtMovingLast(EArray<HoScriptClosure*, 0>& list, int i) {
  // Order is not kept: for [a,b,c] and i=0 the list becomes [c,b]. Callers scan from the end, so
  // the entry moved into i has already been visited.
  list[i] = list[list.count - 1];
  list.count--;
}

// The caller must pass a slot within the command's parameters; task commands use slot 0.
HoScriptTask* taskOf(HoScriptContext* context, HoScriptCommand* command, int p) {
  EValue* value = context->resolveValue(&command->parameters[p], false);
  return value ? value->asTask() : nullptr;
}

// A command without slot p yields null, so a task command with no body slot is skipped by its
// callers.
HoScriptBlock* blockOf(HoScriptContext* context, HoScriptCommand* command, int p) {
  if (p >= command->parameterCount()) return nullptr;
  EValue* value = context->resolveValue(&command->parameters[p], false);
  return value ? value->asBlock() : nullptr;
}

// Runs and deletes the collected closures, last collected first.
void runCollected(HoScriptClosureBatch& collected) {
  // Reverse of collection order; collections are filled by backward scans.
  for (int i = collected.count - 1; i >= 0; i--) {
    HoScriptClosure* closure = collected.at(i);
    // The batch entry was cleared when an earlier run deleted this closure.
    if (!closure) continue;  // deleted by an earlier one
    // Leaves the batch before running, so its own deletion does not reach the batch slot.
    collected.forget(closure);
    runAndDeleteClosure(closure);
  }
}

}  // namespace

// Takes the closure out of its task's scene list first, so that an unload of that scene during the run
// cannot run it a second time.
void runAndDeleteClosure(HoScriptClosure* closure) {
  // Set only by makeClosure under lazy loading.
  if (closure->listedWithScene) {
    closure->listedWithScene = 0;
    HoScene* scene = closure->task && closure->task->owner ? closure->task->owner->scene : nullptr;
    if (scene) scene->pendingClosures.removeValue(closure);
  }
  // The closure is owned here: it is deleted right after its run.
  closure->run();
  delete closure;
}

// ---- block runners ------------------------------------------------------------------------------

void HoScriptBlock::run(HoScriptContext* context) {
  // Commands without a handler are skipped.
  for (int i = 0; i < commands.count; i++) {
    HoScriptCommand* command = commands[i];
    if (HoScriptHandler handler = command->handler) {
      // Handlers find their own command here; it is reset to null once the block ends.
      context->currentCommand = command;
      handler(context, command);
    }
  }
  context->currentCommand = nullptr;
}

void HoScriptCommand::runBlockArg(HoScriptContext* context, int p, bool clearLocals) {
  if (p < 0 || p >= parameterCount()) return;
  EValue* value = context->resolveValue(&parameters[p], false);
  HoScriptBlock* block = value ? value->asBlock() : nullptr;
  if (!block) return;
  // Only a 'B' slot gets its own local frame; other slot letters run the block in the caller's
  // frame and locals.
  if (letter(p) != 'B') {
    block->run(context);
    return;
  }
  block->runAsCurrent(context, clearLocals);
}

// The previous current block is restored afterwards, so '%' names go back to the caller's frame
// after a nested run.
void HoScriptBlock::runAsCurrent(HoScriptContext* context, bool clear) {
  HoScriptState* state = context->state();
  HoScriptBlock* saved = state->currentBlock;
  state->currentBlock = this;
  if (clear) clearLocals();
  run(context);
  state->currentBlock = saved;
}

void HoScriptBlock::runEvents(HoScriptContext* context) {
  HoScriptState* state = context->state();
  HoScriptBlock* saved = state->currentBlock;
  state->currentBlock = this;
  clearLocals();
  for (int i = 0; i < commands.count; i++) {
    HoScriptCommand* command = commands[i];
    const HoScriptCommandDescription* row = command->description;
    // Task commands carry the task in slot 0 and its body in slot 2; the body's events run once
    // per sub-task with that sub-task current.
    if (row->kind == kCommandTask) {
      HoScriptTask* task = taskOf(context, command, 0);
      HoScriptBlock* body = blockOf(context, command, 2);
      if (!task || !body) continue;
      // Only a pass that is neither an element probe nor a hint probe may close a task.
      const bool normalPass = !state->elementProbe && !state->hintProbe;
      // Runs once with the task itself when it has no sub-tasks (run 0), else once per sub-task:
      // with 3 sub-tasks run takes 0, 1, 2.
      for (int run = 0; run == 0 || run < task->subTasks.count; run++) {
        HoScriptTask* current = task->subTasks.count == 0 ? task : task->subTasks[run];
        // In a hint probe the global "##show_hint" is set to 1 before each body run.
        if (state->hintProbe) context->globalContext()->getVariable("##show_hint")->value->setNumber(1.0f);
        context->setCurrentTask(current);
        body->runEvents(context);
        // The state and pending closures of the parent task are tested, not those of the sub-task
        // just run; a pending closure keeps a completed task from closing.
        if (normalPass && task->state == kTaskCompleted && task->pendingClosures.count == 0)
          task->setState(kTaskClosed);
      }
      // Commands after the task command see no current task.
      context->setCurrentTask(nullptr);
      continue;
    }
    if (!row->handler) continue;
    bool open;
    // Gates: signal handlers run except in a hint probe; element events need the current task
    // enabled and either no waiting or a hint probe; all other commands need neither waiting nor a
    // hint probe.
    switch (row->kind) {
      case kCommandSignalHandler: open = !state->hintProbe; break;
      case kCommandElementEvent:
        open = (!state->waiting || state->hintProbe) && state->currentTask &&
               state->currentTask->state == kTaskEnabled;
        break;
      default: open = !state->waiting && !state->hintProbe; break;
    }
    if (!open) continue;
    context->currentCommand = command;
    row->handler(context, command);
  }
  context->currentCommand = nullptr;
  // Restores the caller's frame, as runAsCurrent does.
  state->currentBlock = saved;
}

void HoScriptBlock::runInit(HoScriptContext* context) {
  for (int i = 0; i < commands.count; i++) {
    HoScriptCommand* command = commands[i];
    const int32_t kind = command->description->kind;
    if (kind == kCommandInit) {
      // With the budget on and a positive per-block allowance, each init block starts with that
      // allowance.
      if (g_scriptBudget.on && g_scriptBudget.perInitBlock > 0) g_scriptBudget.left = g_scriptBudget.perInitBlock;
      command->runBlockArg(context, 0, true);
      continue;
    }
    if (kind != kCommandTask) continue;
    HoScriptTask* task = taskOf(context, command, 0);
    HoScriptBlock* body = blockOf(context, command, 2);
    if (!task || !body) continue;
    // Same per-sub-task loop as in runEvents.
    for (int run = 0; run == 0 || run < task->subTasks.count; run++) {
      context->setCurrentTask(task->subTasks.count == 0 ? task : task->subTasks[run]);
      body->runInit(context);
    }
    context->setCurrentTask(nullptr);
    // A task bound to an element, or with slot 1 none, keeps its state; otherwise it is disabled
    // unless its body has an "on_hint" command.
    if (task->element || command->parameters[1].isNone()) continue;
    bool hasHint = false;
    for (int j = 0; j < body->commands.count && !hasHint; j++)
      hasHint = body->commands[j]->description->name == N::on_hint;
    if (!hasHint) task->setState(kTaskDisabled);
  }
}

// ---- closures -----------------------------------------------------------------------------------

HoScriptClosure* HoScriptCommand::makeClosure(HoScriptContext* context, int p, bool fx) {
  // Null when p is out of range, the slot holds no block, or the block is empty and no task is
  // current.
  if (p < 0 || p >= parameterCount()) return nullptr;
  EValue* value = context->resolveValue(&parameters[p], false);
  HoScriptBlock* block = value ? value->asBlock() : nullptr;
  if (!block) return nullptr;
  HoScriptState* state = context->state();
  HoScriptTask* task = state->currentTask;
  // An empty block still gets a closure when a task is current, so that the task counts it as
  // pending until it runs.
  if (block->commands.count == 0 && !task) return nullptr;
  // The current block is captured so the closure's run can use that frame.
  HoScriptClosure* closure = new HoScriptClosure(context, this, block, task, state->currentBlock, fx);
  // Under lazy loading a closure of another scene's task is also listed with that scene, whose unload
  // runs it first.
  HoScene* taskScene = task && task->owner ? task->owner->scene : nullptr;
  // Listed with the task's scene only when lazy loading is on and the task belongs to another
  // scene than this context's.
  if (context->owner && context->owner->lazyLoad > 0 && taskScene && taskScene != context->scene) {
    taskScene->pendingClosures.add(closure);
    closure->listedWithScene = 1;
  }
  // Only non-fx closures with a task are pending on it; these keep isBusy true and block closing
  // in runEvents.
  if (!fx && task) task->pendingClosures.add(closure);
  return closure;
}

// Deletes from the end: a deleted closure leaves its list, which shrinks the count; null entries
// are dropped by hand.
void HoScriptContext::releaseClosures() {
  while (timedClosures.count > 0) {
    HoScriptClosure* closure = timedClosures[timedClosures.count - 1];
    if (closure)
      delete closure;  // leaves the list
    else
      timedClosures.count--;
  }
  while (waitClosures.count > 0) {
    HoScriptClosure* closure = waitClosures[waitClosures.count - 1];
    if (closure)
      delete closure;
    else
      waitClosures.count--;
  }
  // Closures of this context held elsewhere (by elements or effects) are detached; closures of other
  // contexts no longer reach this context's tasks and signals.
  for (HoScriptClosure* closure = m_state->closures; closure;) {
    // Taken first, since detaching may unlink this closure from the state's list.
    HoScriptClosure* next = closure->m_next;
    if (closure->context == this) {
      closure->detach();
    } else {
      // A closure of another context drops this context's task and scene listing, so it no longer
      // reaches them.
      if (closure->task && closure->task->owner == this) {
        closure->task = nullptr;
        closure->listedWithScene = 0;
      }
      // Such a closure can then never run; runFiredWaits deletes it.
      if (closure->awaitedSignal && closure->awaitedSignal->owner == this) closure->awaitedSignal = nullptr;
    }
    closure = next;
  }
}

// ---- per-tick passes ----------------------------------------------------------------------------

void HoScriptContext::updateTimedClosures() {
  // Each timed closure loses one from its countdown per tick; one set to 3 runs on the third tick.
  // Non-fx closures still counting add to busyCount, which makes the next tick wait.
  HoScriptClosureBatch collected(m_state);
  for (int i = timedClosures.count - 1; i >= 0; i--) {
    HoScriptClosure* closure = timedClosures[i];
    if (!closure) {
      removeAtMovingLast(timedClosures, i);
      continue;
    }
    if (--closure->countdown <= 0) {
      removeAtMovingLast(timedClosures, i);
      collected.add(closure);
    } else if (!closure->fx) {
      m_state->busyCount++;
    }
  }
  // Collected closures run only after the scan, so closures they add are first counted down next
  // tick.
  runCollected(collected);
}

void HoScriptContext::updateSignals() {
  for (int i = 0; i < signals.count; i++) {
    HoScriptSignal* signal = signals[i];
    // Only a positive delay counts down: a delay of 2 raises the signal on the second tick, and it
    // fires in that same tick.
    if (signal->delay > 0 && --signal->delay == 0) signal->raised = 1;
    if (signal->raised) {
      signal->fired = 1;
      signal->raised = 0;
      // Fired lasts until clearFiredSignals at the end of the tick.
      signal->awaited = 0;
    }
  }
}

void HoScriptContext::runFiredWaits() {
  HoScriptClosureBatch collected(m_state);
  for (int i = waitClosures.count - 1; i >= 0; i--) {
    HoScriptClosure* closure = waitClosures[i];
    // A closure whose awaited signal was dropped by releaseClosures is deleted unrun.
    if (!closure || !closure->awaitedSignal) {
      removeAtMovingLast(waitClosures, i);
      delete closure;  // it can never run
    } else if (closure->awaitedSignal->fired) {
      removeAtMovingLast(waitClosures, i);
      collected.add(closure);
    }
  }
  runCollected(collected);
}

void HoScriptContext::runEventPass() { topLevelBlock->runEvents(this); }

// Ends the fired tick of every signal and counts completed tasks into taskBlockingCount, which
// restarts each tick.
void HoScriptContext::clearFiredSignals() {
  for (int i = 0; i < signals.count; i++) signals[i]->fired = 0;
  for (int i = 0; i < tasks.count; i++)
    if (tasks[i]->state == kTaskCompleted) m_state->taskBlockingCount++;
}

// Runs every timed closure now, smallest countdown first; closures added by a run are also
// flushed, since the count is checked again.
void HoScriptContext::flushTimedClosures() {
  while (timedClosures.count > 0) {
    // The smallest countdown; among equal ones the one nearest the end.
    int chosen = -1;
    for (int i = timedClosures.count - 1; i >= 0; i--) {
      HoScriptClosure* closure = timedClosures[i];
      // Strictly smaller wins, so for countdowns [5,2,2] the scan from the end keeps index 2.
      if (closure && (chosen < 0 || closure->countdown < timedClosures[chosen]->countdown)) chosen = i;
    }
    if (chosen < 0) {
      timedClosures.count = 0;  // only empty entries were left
      break;
    }
    HoScriptClosure* closure = timedClosures[chosen];
    // Removed before the run, so the run can change the list safely.
    removeAtMovingLast(timedClosures, chosen);
    runAndDeleteClosure(closure);
  }
}

// Busy while a non-fx timed closure, any wait closure, an awaited signal or a task's pending
// closure remains.
bool HoScriptContext::isBusy() {
  for (int i = 0; i < timedClosures.count; i++)
    if (timedClosures[i] && !timedClosures[i]->fx) return true;
  for (int i = 0; i < waitClosures.count; i++)
    if (waitClosures[i]) return true;
  for (int i = 0; i < signals.count; i++)
    if (signals[i]->awaited) return true;
  for (int i = 0; i < tasks.count; i++)
    if (tasks[i]->pendingClosures.count > 0) return true;
  return false;
}

// ---- initialisation -----------------------------------------------------------------------------

void HoScriptContext::runInitBlocks() {
  // The compiling scene is set only while init blocks run.
  setCompilingScenes(scene);
  topLevelBlock->runInit(this);
  setCompilingScenes(nullptr);
  // Interactive hidden-object scenes are refreshed after init.
  if (scene && (scene->getKindFlags() & kSceneInteractiveHiddenObject)) scene->refresh();
  // Done after init, so tasks made by init blocks are bound too.
  bindTaskInfos();
}

void HoScriptContext::bindTaskInfos() {
  // Without a scene every task gets a null task info.
  for (int i = 0; i < tasks.count; i++) tasks[i]->taskInfo = scene ? scene->taskInfos.find(tasks[i]->name) : nullptr;
}
