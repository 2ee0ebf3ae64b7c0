/*
 * Checks the shared generator: a seed gives a fixed sequence, values cover exactly 0 to
 * RUNTIME_RAND_MAX, and draws from several threads together hold the same values as one thread's
 * sequence.
 */
#include "host/system/HostRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

TEST(HostRandom, ClassicSequenceFromASeed) {
  runtimeSeedRand(1);
  std::vector<int> drawn;
  for (int i = 0; i < 10; i++) drawn.push_back(runtimeRand());
  EXPECT_EQ(drawn, (std::vector<int>{41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464}));
  // Reseeding restarts the sequence from its first value.
  runtimeSeedRand(1);
  EXPECT_EQ(runtimeRand(), 41);
}

TEST(HostRandom, StaysWithin0To32767) {
  runtimeSeedRand(12345);
  int low = RUNTIME_RAND_MAX, high = 0;
  // Over 200000 draws, both ends of the range are expected to appear.
  for (int i = 0; i < 200000; i++) {
    int value = runtimeRand();
    ASSERT_GE(value, 0);
    ASSERT_LE(value, RUNTIME_RAND_MAX);
    low = std::min(low, value);
    high = std::max(high, value);
  }
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, RUNTIME_RAND_MAX);
}

TEST(HostRandom, ThreadsShareOneSequenceWithoutLosingSteps) {
  const int kThreads = 4, kEach = 20000;
  runtimeSeedRand(777);
  std::vector<int> expected;
  for (int i = 0; i < kThreads * kEach; i++) expected.push_back(runtimeRand());

  runtimeSeedRand(777);
  std::vector<std::vector<int>> drawn(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++)
    threads.emplace_back([&drawn, t] {
      // Each thread appends only to its own vector, so drawn needs no lock.
      for (int i = 0; i < kEach; i++) drawn[t].push_back(runtimeRand());
    });
  for (std::thread& thread : threads) thread.join();
  std::vector<int> all;
  for (const std::vector<int>& part : drawn) all.insert(all.end(), part.begin(), part.end());
  // Sorting compares the draws as multisets, because the thread interleaving changes their order;
  // a lost or repeated step would change the contents.
  std::sort(all.begin(), all.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(all, expected);
}
