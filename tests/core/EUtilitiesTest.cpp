#include "core/EUtilities.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include <locale>

#include "core/HoDisplayState.h"
#include "platform/KGame.h"

namespace {

// Digit grouping by threes with the given separators.
struct Punctuation : std::numpunct<char> {
  char decimal, group;
  Punctuation(char decimalMark, char groupMark) : decimal(decimalMark), group(groupMark) {}
  char do_decimal_point() const override { return decimal; }
  char do_thousands_sep() const override { return group; }
  std::string do_grouping() const override { return "\3"; }
};

std::locale localeWith(char decimal, char group) {
  return std::locale(std::locale::classic(), new Punctuation(decimal, group));
}

}  // namespace

TEST(EUtilities, RoundToIntRoundsHalfAwayFromZero) {
  struct Case {
    float in;
    int out;
  } cases[] = {{2.5f, 3}, {-2.5f, -3}, {0.49f, 0}, {-0.49f, 0}, {1.5f, 2}, {-1.5f, -2},
               {2.4999f, 2}, {-7.51f, -8}, {0.0f, 0}, {100.0f, 100}};
  for (const Case& c : cases) EXPECT_EQ(roundToInt(c.in), c.out) << c.in;
}

// Values the int cannot hold are held to its ends, and not a number gives 0: no float is converted out of
// range (that is undefined and gave INT_MIN on this machine for every one of them).
TEST(EUtilities, RoundToIntSaturates) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float in;
    int out;
  } cases[] = {{1e10f, INT_MAX},       {-1e10f, INT_MIN},     {inf, INT_MAX}, {-inf, INT_MIN},
               {std::nanf(""), 0},     {2147483520.0f, 2147483520}, {-2147483648.0f, INT_MIN},
               {2147483648.0f, INT_MAX}};
  for (const Case& c : cases) EXPECT_EQ(roundToInt(c.in), c.out) << c.in;
}

TEST(EUtilities, RandomUnitScalesTheGeneratorIntoZeroToOne) {
  seedRandom(5489);
  EXPECT_FLOAT_EQ(randomUnit(), (float)3499211612u / 4294967296.0f);
  float low = 1, high = 0;
  for (int i = 0; i < 100000; i++) {
    float value = randomUnit();
    ASSERT_GE(value, 0.0f);
    ASSERT_LE(value, 1.0f);
    low = std::min(low, value);
    high = std::max(high, value);
  }
  EXPECT_LT(low, 0.001f);
  EXPECT_GT(high, 0.999f);
}

TEST(EUtilities, PointOnScreenIncludesTheNearEdgesOnly) {
  screenOffsetX = 256;
  screenOffsetY = 0;
  screenWidth = 2048;
  screenHeight = 1536;
  struct Case {
    float x, y;
    bool on;
  } cases[] = {
      {256, 0, true},       {2303.9f, 1535.9f, true}, {2304, 10, false}, {255.9f, 10, false},
      {1000, 1536, false},  {1000, -0.1f, false},     {1000, 768, true},
  };
  for (const Case& c : cases) EXPECT_EQ(isPointOnScreen(c.x, c.y), c.on) << c.x << "," << c.y;
}

TEST(EUtilities, FormatLocalNumberUsesTheLocalesMarks) {
  std::locale english = localeWith('.', ',');
  EXPECT_EQ(formatLocalNumber(1234567.0f, english), "1,234,567");
  EXPECT_EQ(formatLocalNumber(2.5f, english), "2.50");
  EXPECT_EQ(formatLocalNumber(-0.25f, english), "-0.25");
  EXPECT_EQ(formatLocalNumber(-3.0f, english), "-3");
  std::locale german = localeWith(',', '.');
  EXPECT_EQ(formatLocalNumber(1234.5f, german), "1.234,50");
  // The user's locale; the classic one here (the tests run without a named locale).
  EXPECT_EQ(formatLocalNumber(0.125f, std::locale::classic()), "0.12");
  EXPECT_EQ(formatLocalNumber(42.0f), "42");
}
