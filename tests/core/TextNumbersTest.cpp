/*
 * Pins down parseInt and parseFloat: each character adds its code minus '0' as a digit, so "1x"
 * gives 1*10 + 72 = 82, and "-2.5" gives 2*10 - 2 = 18, then 185, negated; a space, a tab or a
 * byte above 127 ends the number.
 */
#include "core/TextNumbers.h"

#include <gtest/gtest.h>

namespace {

struct IntCase {
  const char* text;
  int expected;
};

TEST(TextNumbersTest, ParseIntCountsEveryCharacterAsADigit) {
  const IntCase cases[] = {
      {"42", 42},       {"-7", -7},          {"4 2", 4},           {"", 0},
      {"1x", 82},       {"12ab", 1740},      {"-2.5", -185},       {"7\t9", 7},
      {"3\xc3\xa9", 3}, {"-", 0},            {"--1", -(-3 * 10 + 1)}, {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      // Ten or more digits wrap in 32 bits instead of overflowing.
      {"4294967297", 1}, {"12345678901", -539222987},
  };
  for (const IntCase& c : cases) EXPECT_EQ(parseInt(c.text), c.expected) << '"' << c.text << '"';
  EXPECT_EQ(parseInt(nullptr), 0);
}

struct FloatCase {
  const char* text;
  float expected;
};

TEST(TextNumbersTest, ParseFloatReadsAFractionButNoExponent) {
  const FloatCase cases[] = {
      {"3.25", 3.25f}, {"-0.5", -0.5f}, {".5", 0.5f},      {"1e3", 633.0f}, {"", 0.0f},
      {"12ab", 1740.0f}, {"2.5 7", 2.5f}, {"1.2.5", 1.0f + 0.2f - 0.02f + 0.005f},
      {"0.001", 0.001f}, {"-12", -12.0f},
  };
  for (const FloatCase& c : cases) EXPECT_FLOAT_EQ(parseFloat(c.text), c.expected) << '"' << c.text << '"';
  EXPECT_EQ(parseFloat(nullptr), 0.0f);
}

}  // namespace
