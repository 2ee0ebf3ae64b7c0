/*
 * Checks that KThreadRunner runs an entry on a separate thread, passing it the user pointer and a
 * value of 0. The Work record lets the entry block until the test releases it, so the running and
 * finished states can be seen while the run is still going. join waits for the run to end, and so
 * do a second start and the destructor.
 */
#include "platform/KThreadRunner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// The test thread and the worker both touch these, so they are atomic. The thread id is plain and
// is read only after join.
struct Work {
  std::atomic<int> calls{0};
  std::atomic<int> value{-1};
  std::atomic<bool> release{false};
  std::thread::id thread;
};

// Records its thread and value, then sleeps in 1 ms steps until release is set, so the test
// decides when the run ends. calls counts the runs that completed.
void runWork(void* user, int value) {
  Work* work = static_cast<Work*>(user);
  work->thread = std::this_thread::get_id();
  work->value = value;
  while (!work->release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  work->calls++;
}

}  // namespace

TEST(KThreadRunner, RunsTheEntryOnItsOwnThreadAndMarksItFinished) {
  Work work;
  KThreadRunner runner;
  ASSERT_TRUE(runner.start(runWork, &work));
  EXPECT_EQ(runner.user, &work);
  EXPECT_EQ(runner.value, 0);
  EXPECT_FALSE(runner.isFinished());
  EXPECT_TRUE(runner.isRunning());
  work.release = true;
  runner.join();
  EXPECT_TRUE(runner.isFinished());
  EXPECT_FALSE(runner.isRunning());
  EXPECT_EQ(work.calls, 1);
  EXPECT_EQ(work.value, 0);
  EXPECT_NE(work.thread, std::this_thread::get_id());
}

TEST(KThreadRunner, RecordCanBeStartedAgainAndWaitsWhenDestroyed) {
  Work first, second;
  first.release = second.release = true;
  {
    KThreadRunner runner;
    ASSERT_TRUE(runner.start(runWork, &first));
    // This only passes if the second start waits for the first run: first.calls is already 1 when
    // start returns.
    ASSERT_TRUE(runner.start(runWork, &second));  // waits for the first run
    EXPECT_EQ(first.calls, 1);
  }
  EXPECT_EQ(second.calls, 1);  // the destructor waited
}
