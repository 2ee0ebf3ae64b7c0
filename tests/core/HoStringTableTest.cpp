#include "core/HoStringTable.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/EStringBufferInstance.h"
#include "core/HoApplication.h"
#include "core/HoBuiltinNames.h"

namespace {

TEST(HoStringTableTest, HashFollowsTheSampledRule) {
  EXPECT_EQ(hashString(""), 0u);
  EXPECT_EQ(hashString("a"), 128u);
  EXPECT_EQ(hashString("a") % HoStringTable::kBucketCount, 128u);
  // "ab": h = 2; 2 ^ (64 + 0 + 97) = 163; 163 ^ (5216 + 40 + 98) = 5193.
  EXPECT_EQ(hashString("ab"), 5193u);
  // Bytes 128-255 count as negative: "\xff" gives 1 ^ (32 + 0 - 1) = 30.
  EXPECT_EQ(hashString("\xff"), 30u);
}

TEST(HoStringTableTest, LongTextsHashOnlyTheirSampledPrefix) {
  // 70 characters: step 3, so only the first 70 / 3 = 23 characters count.
  std::string a(70, 'q'), b(70, 'q'), c(70, 'q');
  b[23] = 'z';
  b[69] = 'z';
  c[22] = 'z';
  EXPECT_EQ(hashString(a.c_str()), hashString(b.c_str()));
  EXPECT_NE(hashString(a.c_str()), hashString(c.c_str()));
  HoStringTable table;
  const char* ia = table.intern(a.c_str());
  const char* ib = table.intern(b.c_str());
  EXPECT_NE(ia, ib);
  EXPECT_EQ(table.intern(b.c_str()), ib);
  EXPECT_EQ(std::string(ib), b);
}

TEST(HoStringTableTest, InterningReturnsOnePointerPerText) {
  HoStringTable table;
  EXPECT_EQ(table.intern(nullptr), nullptr);
  char first[] = "lantern";
  char second[] = "lantern";
  const char* interned = table.intern(first);
  EXPECT_NE(interned, first);  // a pool copy
  EXPECT_EQ(table.intern(second), interned);
  EXPECT_EQ(table.intern(interned), interned);
  EXPECT_EQ(table.lookup("lantern"), interned);
  EXPECT_EQ(table.lookup("lamp"), nullptr);
  EXPECT_EQ(table.findString("lamp"), nullptr);
  EXPECT_EQ(table.findString(nullptr), nullptr);
}

TEST(HoStringTableTest, BuiltInNamesComeFirstAndAreTheConstants) {
  HoStringTable table;
  EXPECT_FALSE(table.namesRegistered());
  // The first intern registers the built-in names before it stores anything.
  EXPECT_EQ(table.intern("alpha"), HoBuiltinNames::alpha);
  EXPECT_TRUE(table.namesRegistered());
  EXPECT_EQ(table.entryCount(), HoBuiltinNames::kCount);
  char copy[] = "goto";
  EXPECT_EQ(table.intern(copy), HoBuiltinNames::goto_);
  EXPECT_EQ(table.intern("x"), HoBuiltinNames::x);
  table.registerNames();  // once per run
  EXPECT_EQ(table.entryCount(), HoBuiltinNames::kCount);
  EXPECT_EQ(table.blockCount(), 0);
  table.intern("not_built_in");
  EXPECT_EQ(table.entryCount(), HoBuiltinNames::kCount + 1);
}

TEST(HoStringTableTest, BuiltInListHasNoDuplicates) {
  HoStringTable table;
  table.registerNames();
  for (const char* name : HoBuiltinNames::kAll) EXPECT_EQ(table.lookup(name), name) << name;
  EXPECT_EQ(HoBuiltinNames::kAll[0], HoBuiltinNames::picked);
  // The engine's names end with "bundle_get_progress"; the 29 names of the second match-3 game follow.
  EXPECT_STREQ(HoBuiltinNames::kAll[HoBuiltinNames::kCount - 30], "bundle_get_progress");
  EXPECT_STREQ(HoBuiltinNames::kAll[HoBuiltinNames::kCount - 29], "table");
  EXPECT_STREQ(HoBuiltinNames::kAll[HoBuiltinNames::kCount - 1], "isAllowedMatch");
}

TEST(HoStringTableTest, AddStringLinksTheGivenPointerAtTheHead) {
  HoStringTable table;
  static const char older[] = "twin";
  static const char newer[] = "twin";
  EXPECT_EQ(table.addString(older), older);
  EXPECT_EQ(table.addString(newer), newer);
  EXPECT_EQ(table.lookup("twin"), newer);
  EXPECT_EQ(table.entryCount(), 2);
}

TEST(HoStringTableTest, PoolFillsEarlierBlocksBeforeMakingNew) {
  HoStringTable table;
  // 40000 + 1 bytes go to the first block; a second text of that size does not fit and starts a new one.
  std::string big1(40000, 'a'), big2(40000, 'b');
  const char* p1 = table.storeString(big1.c_str());
  const char* p2 = table.storeString(big2.c_str());
  EXPECT_EQ(table.blockCount(), 2);
  // A short text still fits the first block, right after the first text.
  const char* shortText = table.storeString("tail");
  EXPECT_EQ(shortText, p1 + 40001);
  EXPECT_EQ(table.blockCount(), 2);
  EXPECT_EQ(std::string(p2), big2);
  // A text that fits no block gets one of its own; blocks never move what they hold.
  std::string huge(70000, 'h');
  const char* p3 = table.storeString(huge.c_str());
  EXPECT_EQ(table.blockCount(), 3);
  EXPECT_EQ(std::string(p3), huge);
  EXPECT_EQ(std::string(p1), big1);
  EXPECT_EQ(table.storeString(nullptr), nullptr);
}

TEST(HoStringTableTest, ConcurrentInternsAgreeOnOnePointer) {
  HoStringTable table;
  constexpr int kNames = 2000;
  std::vector<const char*> results[2];
  auto work = [&](int slot) {
    for (int i = 0; i < kNames; i++) results[slot].push_back(table.intern(("name_" + std::to_string(i)).c_str()));
  };
  std::thread a(work, 0), b(work, 1);
  a.join();
  b.join();
  EXPECT_EQ(results[0], results[1]);
  EXPECT_EQ(table.entryCount(), HoBuiltinNames::kCount + kNames);
}

TEST(HoStringTableTest, ApplicationInternUsesTheActiveTable) {
  HoStringTable table;
  HoStringTable::setActive(&table);
  const char* name = HoApplication::intern("scene_one");
  EXPECT_EQ(table.lookup("scene_one"), name);
  EXPECT_EQ(HoApplication::intern("alpha"), HoBuiltinNames::alpha);
  EXPECT_EQ(HoApplication::intern(nullptr), nullptr);
  HoStringTable::setActive(nullptr);
  EXPECT_NE(HoStringTable::active(), &table);
  EXPECT_NE(HoStringTable::active(), nullptr);
}

}  // namespace
