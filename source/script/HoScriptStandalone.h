// A script context run on its own, without a content: what a content's logic tick does for its scripts,
// for the toolkit, the tests and the benchmarks.
#pragma once

class HoScriptContext;

// One 10 ms logic tick: the activity step (waiting while the last tick counted busy work; the counters
// start again from 0), then the five script passes in their order.
void runStandaloneTick(HoScriptContext* context);
