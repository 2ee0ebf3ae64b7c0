#include "SceneObjects/HoLinkCheck.h"

#include <gtest/gtest.h>

#include "script/HoWeakLink.h"

// Named, not anonymous: a weak declaration needs external linkage.
namespace link_check_test {

struct First {
  virtual ~First() = default;
  virtual int first() { return 1; }
  int firstField = 0;
};

// One operation defined, one declared weakly and defined nowhere: its table slot is empty.
struct Second {
  virtual ~Second() = default;
  virtual int defined();
  HO_WEAK_LINK virtual int missing();
  int plain() { return 3; }
};

int Second::defined() { return 2; }

// Second sits after First, so its operations are reached through an adjusted `this`.
struct Both : First, Second {
  int first() override { return 4; }
};

}  // namespace link_check_test

namespace {

using namespace link_check_test;

TEST(HoLinkCheck, ReadsTheObjectsOwnTableSlot) {
  Both both;
  Second* second = &both;
  EXPECT_TRUE(hoIsLinkedOn(second, &Second::defined));
  EXPECT_FALSE(hoIsLinkedOn(second, &Second::missing));
  EXPECT_TRUE(hoIsLinkedOn(&both, &Both::defined));
  EXPECT_FALSE(hoIsLinkedOn(&both, &Both::missing));
  EXPECT_TRUE(hoIsLinkedOn(&both, &Both::first));
  EXPECT_TRUE(hoIsLinkedOn(&both, &Second::plain));
  EXPECT_FALSE(hoIsLinkedOn(static_cast<Second*>(nullptr), &Second::defined));
  EXPECT_EQ(second->defined(), 2);
}

}  // namespace
