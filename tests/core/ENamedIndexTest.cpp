// The name index answers as the array's own look-up: the first entry of that name in the array's
// present order, whatever was appended, removed or reordered between look-ups.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/ENamedIndex.h"

namespace {

// The only field the stress test's reference walk compares is this pointer, never the text it
// points to.
struct Named {
  const char* name;
};

// Interned names: the index compares pointers only.
const char kDoor[] = "door";
const char kKey[] = "key";
const char kLamp[] = "lamp";
const char kRug[] = "rug";

// One array and one index object live through every step, so each answer shows whether find
// notices appends, removals, swaps, inserts and emptying made after its last look-up.
TEST(ENamedIndexTest, AnswersTheFirstOfItsNameThroughAppendsRemovalsAndReorders) {
  Named door1{kDoor}, door2{kDoor}, key{kKey}, lamp{kLamp}, rug{kRug};
  ENamedArray<Named*> array;
  ENamedIndex<Named> index;
  // An empty array answers null for any name.
  EXPECT_EQ(index.find(array, kDoor), nullptr) << "an empty array";

  array.add(&key);
  array.add(&door1);
  EXPECT_EQ(index.find(array, kDoor), &door1);
  // The first look-up took in every entry present, not only the one asked for: key and door make
  // 2.
  EXPECT_EQ(index.indexedEntries(), 2);

  // Each step changes the array after the index was made, then asks for every name.
  struct Records {
    // Handed to the changes as an argument, because a lambda stored as a plain function pointer
    // cannot capture these locals.
    Named *key, *door2, *lamp, *rug;
  } records{&key, &door2, &lamp, &rug};
  using Array = ENamedArray<Named*>;
  struct Step {
    const char* what;
    // A plain function pointer, so each change is a captureless lambda and reaches the records
    // only through its second argument.
    void (*change)(Array&, const Records&);
    Named* door;
    Named* key;
    Named* lamp;
    Named* rug;
  };
  // Traced from [key, door1]: appends give [key, door1, lamp, door2, rug]; swapping slots 1 and 3
  // gives [key, door2, lamp, door1, rug]; removing slot 0 drops key; inserting at 0 puts key back;
  // removing slot 1 drops door2, so door1 answers again.
  const Step steps[] = {
      {"lamp appended", [](Array& a, const Records& r) { a.add(r.lamp); }, &door1, &key, &lamp, nullptr},
      {"a second door appended: the first still answers", [](Array& a, const Records& r) { a.add(r.door2); }, &door1,
       &key, &lamp, nullptr},
      {"rug appended", [](Array& a, const Records& r) { a.add(r.rug); }, &door1, &key, &lamp, &rug},
      {"the doors swapped, the count and the last entry kept: the second door is first now",
       [](Array& a, const Records&) { std::swap(a.data[1], a.data[3]); }, &door2, &key, &lamp, &rug},
      {"key removed", [](Array& a, const Records&) { a.removeAt(0); }, &door2, nullptr, &lamp, &rug},
      {"key inserted at the front",
       [](Array& a, const Records& r) {
         // The new front slot is written on the next line before any look-up.
         a.insertAt(0);
         a.data[0] = r.key;
       },
       &door2, &key, &lamp, &rug},
      {"the front door removed: the other door answers", [](Array& a, const Records&) { a.removeAt(1); }, &door1, &key,
       &lamp, &rug},
      {"emptied", [](Array& a, const Records&) { a.freeStorage(); }, nullptr, nullptr, nullptr, nullptr},
      {"lamp alone again", [](Array& a, const Records& r) { a.add(r.lamp); }, nullptr, nullptr, &lamp, nullptr},
  };
  // Every name is asked after every step, including names the step did not touch.
  for (const Step& step : steps) {
    step.change(array, records);
    EXPECT_EQ(index.find(array, kDoor), step.door) << step.what;
    EXPECT_EQ(index.find(array, kKey), step.key) << step.what;
    EXPECT_EQ(index.find(array, kLamp), step.lamp) << step.what;
    EXPECT_EQ(index.find(array, kRug), step.rug) << step.what;
  }
}

TEST(ENamedIndexTest, SameTextUnderAnotherPointerIsAnotherName) {
  // A writable array has its own address, so it never shares kDoor's pointer even if equal
  // literals are merged.
  char sameText[] = "door";
  Named door{kDoor};
  ENamedArray<Named*> array;
  array.add(&door);
  ENamedIndex<Named> index;
  // Same characters, different pointer: no match.
  EXPECT_EQ(index.find(array, sameText), nullptr);
  EXPECT_EQ(index.find(array, kDoor), &door);
}

TEST(ENamedIndexTest, NullEntriesAreSkippedAndANullNameFindsTheFirstUnnamed) {
  Named unnamed{nullptr}, door{kDoor};
  ENamedArray<Named*> array;
  // A null slot at the front, which the look-ups must pass over.
  array.add(nullptr);
  array.add(&door);
  array.add(&unnamed);
  ENamedIndex<Named> index;
  EXPECT_EQ(index.find(array, kDoor), &door);
  // A null name matches the record whose name pointer is null, not the null slot before it.
  EXPECT_EQ(index.find(array, nullptr), &unnamed);
}

// Thousands of names grow the table many times over and collide; every look-up after a random change is
// checked against the first entry of that name found by walking the array.
TEST(ENamedIndexTest, ManyNamesUnderRandomChanges) {
  std::vector<std::string> texts;
  // The strings stay alive for the whole test, so each c_str pointer stays valid as an interned
  // name.
  for (int i = 0; i < 3000; i++) texts.push_back("n" + std::to_string(i));
  std::vector<Named> records;
  // Reserved up front so push_back never reallocates: the array holds pointers into this vector.
  records.reserve(6000);
  // Two records per name, so duplicates arise and the first-of-name rule is exercised.
  for (int copy = 0; copy < 2; copy++)
    for (const std::string& text : texts) records.push_back(Named{text.c_str()});

  ENamedArray<Named*> array;
  ENamedIndex<Named> index;
  // A fixed seed, so a failing step repeats exactly.
  std::mt19937 random(7);
  // The reference answer: a linear walk that skips null slots and returns the first pointer whose
  // name matches.
  auto firstOf = [&](const char* name) -> Named* {
    for (int i = 0; i < array.count; i++)
      if (array.data[i] && array.data[i]->name == name) return array.data[i];
    return nullptr;
  };
  int checked = 0, found = 0;
  for (int step = 0; step < 20000; step++) {
    // Ops 0 to 5 append, 6 and 7 remove, 8 and 9 swap; an empty array always appends, since remove
    // and swap need a slot.
    const unsigned op = random() % 10;
    if (op < 6 || array.count == 0) {
      array.add(&records[random() % records.size()]);
    } else if (op < 8) {
      array.removeAt(static_cast<int>(random() % static_cast<unsigned>(array.count)));
    } else {
      // Both picks may land on the same slot, which leaves the array unchanged.
      std::swap(array.data[random() % static_cast<unsigned>(array.count)],
                array.data[random() % static_cast<unsigned>(array.count)]);
    }
    // The name is drawn from all 3000, present in the array or not, so misses are checked too.
    const char* name = texts[random() % texts.size()].c_str();
    Named* expected = firstOf(name);
    // ASSERT stops at the first wrong answer, so the report names the step that broke.
    ASSERT_EQ(index.find(array, name), expected) << "step " << step << " name " << name;
    checked++;
    if (expected) found++;
  }
  EXPECT_EQ(checked, 20000);
  EXPECT_GT(found, 2000) << "the look-ups should find names often enough to test anything";
  // About 12000 appends against 4000 removals leave roughly 8000 entries, proving the table grew
  // far past its start.
  EXPECT_GT(array.count, 2000);
}

}  // namespace
