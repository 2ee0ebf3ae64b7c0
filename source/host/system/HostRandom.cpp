/*
 * Implements the process-wide generator with a compare-and-swap loop, so each concurrent caller
 * advances the state by its own step. The state is seeded at static initialization from
 * hostRandomSeed().
 */
#include "host/system/HostRandom.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "host/system/HostClock.h"

namespace {

std::atomic<uint32_t> state{hostRandomSeed()};

}  // namespace

uint32_t hostRandomSeed() {
  if (const char* text = std::getenv("HO_RANDOM_SEED"); text && *text) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long seed = std::strtoull(text, &end, 10);
    if (errno == 0 && end && *end == '\0' && seed <= 0xFFFFFFFFull) return static_cast<uint32_t>(seed);
  }
  return (uint32_t)hostWallClockSeconds() ^ (uint32_t)hostClockMs();
}

int runtimeRand() {
  uint32_t current = state.load(std::memory_order_relaxed);
  uint32_t next;
  do {
    next = current * 214013u + 2531011u;
  } while (!state.compare_exchange_weak(current, next, std::memory_order_relaxed));
  // The result is bits 16 to 30 of the new state: from state 0 the next state is 2531011, giving
  // 38.
  return (int)((next >> 16) & 0x7FFF);
}

void runtimeSeedRand(uint32_t seed) { state.store(seed, std::memory_order_relaxed); }
