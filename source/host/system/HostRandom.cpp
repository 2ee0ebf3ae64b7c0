#include "host/system/HostRandom.h"

#include <atomic>

#include "host/system/HostClock.h"

namespace {

uint32_t clockSeed() { return (uint32_t)hostWallClockSeconds() ^ (uint32_t)hostClockMs(); }

std::atomic<uint32_t> state{clockSeed()};

}  // namespace

int runtimeRand() {
  uint32_t current = state.load(std::memory_order_relaxed);
  uint32_t next;
  do {
    next = current * 214013u + 2531011u;
  } while (!state.compare_exchange_weak(current, next, std::memory_order_relaxed));
  return (int)((next >> 16) & 0x7FFF);
}

void runtimeSeedRand(uint32_t seed) { state.store(seed, std::memory_order_relaxed); }
