/*
 * These tests check EArray's growth in steps, setAt and insertAt at and past the ends, removal
 * that returns nullptr when nothing is found, deleteAll against freeStorage, and the forward
 * iterator. They also cover ENamedArray lookup by name pointer and ETree's pre-order walks.
 * Counted adds one to a shared counter when it is destroyed, so the tests can count exactly what
 * the array deletes.
 */
#include "core/EArray.h"

#include <gtest/gtest.h>

#include "core/ENamedArray.h"
#include "core/ETree.h"

#include <string>
#include <vector>

namespace {

struct Counted {
  explicit Counted(int* destroyed) : counter(destroyed) {}
  virtual ~Counted() { (*counter)++; }
  int* counter;
};

// The default step is 10, so 11 adds give a capacity of 20. With a step of 1, capacity always
// matches count.
TEST(EArrayTest, GrowsByStepAndKeepsCountWithinCapacity) {
  EArray<int> array;
  EXPECT_EQ(array.count, 0);
  EXPECT_EQ(array.capacity, 0);
  EXPECT_EQ(array.data, nullptr);
  for (int i = 0; i < 11; i++) array.add(i * 3);
  EXPECT_EQ(array.count, 11);
  EXPECT_EQ(array.capacity, 20);
  for (int i = 0; i < 11; i++) EXPECT_EQ(array.data[i], i * 3);

  EArray<int> single;
  single.setGrowBy(1);
  for (int i = 1; i <= 5; i++) {
    single.add(i);
    EXPECT_EQ(single.capacity, single.count);
  }
}

// setAt(7) gives count 8 and capacity 10. setAt(25) rounds capacity up to 30, the next multiple of
// the step.
TEST(EArrayTest, SetAtBeyondTheEndZeroesTheSkippedSlots) {
  int v = 5;
  EArray<int*> array;
  array.setAt(7, &v);
  EXPECT_EQ(array.count, 8);
  EXPECT_EQ(array.capacity, 10);
  for (int i = 0; i < 7; i++) EXPECT_EQ(array.data[i], nullptr);
  EXPECT_EQ(array.data[7], &v);
  // Far beyond the capacity the storage grows by whole steps.
  array.setAt(25, &v);
  EXPECT_EQ(array.count, 26);
  EXPECT_EQ(array.capacity, 30);
  EXPECT_EQ(array.data[24], nullptr);
}

// insertAt(0) copies slot 0 into the gap, giving 10, 10, 20, 30. A negative index changes nothing.
TEST(EArrayTest, InsertAtShiftsTheTailAndLeavesTheOldElementInPlace) {
  EArray<int> array;
  array.add(10);
  array.add(20);
  array.add(30);
  array.insertAt(0);
  ASSERT_EQ(array.count, 4);
  EXPECT_EQ(array.data[0], 10);
  EXPECT_EQ(array.data[1], 10);
  EXPECT_EQ(array.data[2], 20);
  EXPECT_EQ(array.data[3], 30);
  array.insertAt(-1);
  EXPECT_EQ(array.count, 4);
}

// removeValue takes out the first match (the &a at slot 0) and keeps the rest in order.
// Out-of-range removeAt returns nullptr, and addUnique skips a pointer that is already present.
TEST(EArrayTest, RemovalReportsAbsenceWithZero) {
  int a = 1, b = 2, c = 3;
  EArray<int*> array;
  array.add(&a);
  array.add(&b);
  array.add(&a);
  EXPECT_EQ(array.removeValue(&c), nullptr);
  EXPECT_EQ(array.count, 3);
  EXPECT_EQ(array.removeAt(3), nullptr);
  EXPECT_EQ(array.removeAt(-1), nullptr);
  EXPECT_EQ(array.removeValue(&a), &a);
  ASSERT_EQ(array.count, 2);
  EXPECT_EQ(array.data[0], &b);
  EXPECT_EQ(array.data[1], &a);
  EXPECT_EQ(array.removeAt(0), &b);
  EXPECT_EQ(array.count, 1);
  array.addUnique(&a);
  EXPECT_EQ(array.count, 1);
  array.addUnique(&c);
  EXPECT_EQ(array.count, 2);
}

// deleteAll skips the null slot and frees the storage, but keeps growBy, so the next add gets a
// capacity of 3.
TEST(EArrayTest, DeleteAllDestroysElementsSkipsNullAndStaysUsable) {
  int destroyed = 0;
  EArray<Counted*> array;
  array.setGrowBy(3);
  array.add(new Counted(&destroyed));
  array.add(nullptr);
  array.add(new Counted(&destroyed));
  array.deleteAll();
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(array.count, 0);
  EXPECT_EQ(array.capacity, 0);
  EXPECT_EQ(array.data, nullptr);
  EXPECT_EQ(array.growBy, 3);
  array.add(new Counted(&destroyed));
  EXPECT_EQ(array.capacity, 3);
  array.deleteAll();
  EXPECT_EQ(destroyed, 3);
}

// With the second template argument set to 1, deleteAll destroys all four members of the new[]
// array.
TEST(EArrayTest, DeleteAllOfArraysDestroysEveryMember) {
  int destroyed = 0;
  struct Member {
    ~Member() { (*counter)++; }
    int* counter = nullptr;
  };
  EArray<Member*, 1> runs;
  Member* run = new Member[4];
  for (int i = 0; i < 4; i++) run[i].counter = &destroyed;
  runs.add(run);
  runs.deleteAll();
  EXPECT_EQ(destroyed, 4);
}

// freeStorage empties the array without destroying the object its slot pointed to.
TEST(EArrayTest, FreeStorageLeavesElementsAlone) {
  int destroyed = 0;
  Counted kept(&destroyed);
  EArray<Counted*> array;
  array.add(&kept);
  array.freeStorage();
  EXPECT_EQ(array.count, 0);
  EXPECT_EQ(destroyed, 0);
}

TEST(EArrayTest, IteratorWalksForward) {
  EArray<int> array;
  for (int i = 1; i <= 3; i++) array.add(i);
  EArray<int>::Iterator it(&array);
  std::vector<int> seen;
  while (it.next()) seen.push_back(it.current);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  // Once next has returned false, current keeps the last element.
  EXPECT_EQ(it.current, 3);
  EXPECT_FALSE(it.next());
}

struct Named {
  const char* name;
};

// find matches by pointer and returns the first match, so a copy of "door" at another address is
// not found.
TEST(EArrayTest, NamedFindComparesPointersOnly) {
  static const char interned[] = "door";
  char sameText[] = "door";
  Named first{interned}, second{interned}, other{"key"};
  ENamedArray<Named*> array;
  EXPECT_EQ(array.find(interned), nullptr);
  array.add(&other);
  array.add(&first);
  array.add(&second);
  EXPECT_EQ(array.find(interned), &first);
  EXPECT_EQ(array.find(sameText), nullptr);
}

struct Node {
  explicit Node(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}
  void visit() { log->push_back(name); }
  std::string name;
  std::vector<std::string>* log;
  Node* partner = nullptr;
};

// forEach visits each node before its children, and the null child is skipped. The member form
// calls visit on each non-null partner instead, so only first and last produce entries.
TEST(EArrayTest, TreeWalksPreOrder) {
  std::vector<std::string> log;
  Node child("child", &log), first("first", &log), second("second", &log), last("last", &log);
  ETree<Node> root;
  ETree<Node>* c = root.addChild(&child);
  c->addChild(&first)->addChild(nullptr);
  c->addChild(&second);
  root.addChild(&last);
  root.forEach(&Node::visit);
  EXPECT_EQ(log, (std::vector<std::string>{"child", "first", "second", "last"}));

  // The member form reaches the object each value points to; values without one are skipped.
  log.clear();
  Node partner("partner", &log);
  first.partner = &partner;
  last.partner = &partner;
  root.forEach(&Node::visit, &Node::partner);
  EXPECT_EQ(log, (std::vector<std::string>{"partner", "partner"}));
}

}  // namespace
