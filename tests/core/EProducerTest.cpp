/*
 * Tests a pooled allocator that constructs items a whole buffer of 100 at a time, gives requests
 * larger than a buffer a run of their own, and destroys everything on reset or at its end, plus a
 * recycling variant that keeps released items for reuse. Tracked counts constructions and
 * destructions in globals, zeroed before each test, so the counts show when whole buffers are
 * built and destroyed.
 */
#include "core/EProducer.h"

#include <gtest/gtest.h>

#include "core/ERecyclingProducer.h"

namespace {

int g_constructed = 0;
int g_destroyed = 0;

struct Tracked {
  Tracked() { g_constructed++; }
  ~Tracked() { g_destroyed++; }
  int value = 7;
};

struct Record {
  Record* link;
  int payload;
};

class EProducerTest : public ::testing::Test {
 protected:
  void SetUp() override { g_constructed = g_destroyed = 0; }
};

TEST_F(EProducerTest, FirstAllocateBuildsOneWholeBuffer) {
  EProducer<Tracked> pool;
  Tracked* first = pool.allocate();
  ASSERT_EQ(pool.buffers.count, 1);
  // One allocate constructs all 100 items of the new buffer at once.
  EXPECT_EQ(g_constructed, 100);
  EXPECT_EQ(first, &pool.buffers.data[0]->items[0]);
  EXPECT_EQ(first->value, 7);
  for (int i = 1; i < 100; i++) pool.allocate();
  EXPECT_EQ(pool.buffers.count, 1);
  Tracked* next = pool.allocate();
  // The 101st single allocation opens a second buffer.
  ASSERT_EQ(pool.buffers.count, 2);
  EXPECT_EQ(next, &pool.buffers.data[1]->items[0]);
  EXPECT_EQ(pool.buffers.capacity, 2);  // the buffer list grows one slot at a time
}

TEST_F(EProducerTest, LargeRequestsGetARunOfTheirOwn) {
  EProducer<Tracked> pool;
  // 101 items exceed a buffer's 100, so the request gets its own run and no buffer is made.
  Tracked* run = pool.allocate(101);
  EXPECT_EQ(pool.buffers.count, 0);
  ASSERT_EQ(pool.runs.count, 1);
  EXPECT_EQ(run, pool.runs.data[0]);
  Tracked* whole = pool.allocate(100);
  ASSERT_EQ(pool.buffers.count, 1);
  EXPECT_EQ(whole, &pool.buffers.data[0]->items[0]);
  EXPECT_EQ(pool.buffers.data[0]->used, 100);
  // A zero-count request returns null.
  EXPECT_EQ(pool.allocate(0), nullptr);
}

TEST_F(EProducerTest, OlderBufferServesWhatTheNewestCannot) {
  EProducer<int> pool;
  pool.allocate(95);
  // 95 plus 100 do not fit one buffer, so this request takes a second, now full buffer.
  pool.allocate(100);  // the newest buffer, full
  ASSERT_EQ(pool.buffers.count, 2);
  int* five = pool.allocate(5);
  // The newest buffer is full, so the first buffer's spare items 95 to 99 serve the request.
  EXPECT_EQ(five, &pool.buffers.data[0]->items[95]);
  EXPECT_EQ(pool.buffers.count, 2);
  int* more = pool.allocate(1);
  // Both buffers are full, so one more item opens a third.
  EXPECT_EQ(pool.buffers.count, 3);
  EXPECT_EQ(more, &pool.buffers.data[2]->items[0]);
  EXPECT_EQ(*more, 0);
}

TEST_F(EProducerTest, ResetDestroysEveryItemAndStartsOver) {
  {
    EProducer<Tracked> pool;
    for (int i = 0; i < 3; i++) pool.allocate();
    pool.reset();
    // Only three items were handed out, yet all 100 of the buffer are destroyed.
    EXPECT_EQ(g_destroyed, 100);
    EXPECT_EQ(pool.buffers.count, 0);
    Tracked* again = pool.allocate();
    ASSERT_EQ(pool.buffers.count, 1);
    EXPECT_EQ(again, &pool.buffers.data[0]->items[0]);
    pool.allocate(150);
  }
  // The owner's end releases both buffers of 100 and the run.
  EXPECT_EQ(g_destroyed, 100 + 100 + 150);
  // Every constructed item was destroyed exactly once.
  EXPECT_EQ(g_constructed, g_destroyed);
}

TEST_F(EProducerTest, RecyclingTakesTheLastReleasedFirst) {
  ERecyclingProducer<Record> pool;
  Record* a = pool.take();
  Record* b = pool.take();
  EXPECT_NE(a, b);
  pool.release(a);
  pool.release(b);
  // Released items come back last released first.
  EXPECT_EQ(pool.take(), b);
  EXPECT_EQ(pool.take(), a);
  Record* fresh = pool.take();
  EXPECT_NE(fresh, a);
  EXPECT_NE(fresh, b);
  // All three records came from one buffer.
  EXPECT_EQ(pool.buffers.count, 1);
  pool.release(fresh);
  pool.reset();
  // reset also empties the list of released items.
  EXPECT_EQ(pool.freeHead, nullptr);
}

}  // namespace
