// The run-time library's small random generator: one process-wide linear-congruential state
// (state * 214013 + 2531011), results 0..32767. Seeded once at start-up with the run's seed.
#pragma once

#include <cstdint>

constexpr int RUNTIME_RAND_MAX = 32767;

// The next number, 0..RUNTIME_RAND_MAX.
int runtimeRand();
// Sets the state.
void runtimeSeedRand(uint32_t seed);
// The run's seed: the decimal number of HO_RANDOM_SEED when it is set, else one taken from the clock.
uint32_t hostRandomSeed();
