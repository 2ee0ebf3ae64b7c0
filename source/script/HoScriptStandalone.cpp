/*
 * Runs one standalone tick: waiting comes from the last tick's busy count, both counters restart,
 * then timers, signals, waits, events and signal clearing run in this order.
 */
#include "script/HoScriptStandalone.h"

#include "script/HoScriptContext.h"

void runStandaloneTick(HoScriptContext* context) {
  HoScriptState* state = context->state();
  // Must be read before busyCount is zeroed, since updateTimedClosures below counts this tick's
  // busy work for the next tick.
  state->waiting = state->busyCount > 0;
  state->busyCount = 0;
  state->taskBlockingCount = 0;
  context->updateTimedClosures();
  context->updateSignals();
  context->runFiredWaits();
  context->runEventPass();
  context->clearFiredSignals();
}
