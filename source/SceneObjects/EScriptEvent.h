// A timeline cue of an element: the signal raised in every tick in which the element's clock, rounded,
// equals the cue's tick (taken modulo the last key time for a running clock).
#pragma once

#include <cstdint>

class HoScriptSignal;

struct EScriptEvent {
  int32_t tick = 0;
  HoScriptSignal* signal = nullptr;
};
