/*
 * Tests a token reader that splits text at a chosen separator, at control characters and at high
 * bytes, with helpers that read integers with a fallback, ranges and colour pairs, plus a block
 * tokenizer that also splits off braces and reports each line end. Range and colour results go
 * into caller arrays, which stay unchanged when there is no token.
 */
#include "core/ETokenReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/EBlockTokenizer.h"

namespace {

// Collects every token the reader gives; the text may be null.
std::vector<std::string> tokensOf(const char* text, char separator = ' ') {
  ETokenReader reader(separator, text);
  std::vector<std::string> tokens;
  while (reader.next()) tokens.emplace_back(reader.token);
  return tokens;
}

TEST(ETokenReaderTest, SeparatorsControlCharactersAndHighBytesSplit) {
  using V = std::vector<std::string>;
  EXPECT_EQ(tokensOf("  x   y "), (V{"x", "y"}));
  EXPECT_EQ(tokensOf("a\tb"), (V{"a", "b"}));
  // Both high bytes split, and no empty token appears between them.
  EXPECT_EQ(tokensOf("a\xc3\xa9z"), (V{"a", "z"}));
  EXPECT_EQ(tokensOf("a,b,,c", ','), (V{"a", "b", "c"}));
  // With ',' as separator the space stays inside the token.
  EXPECT_EQ(tokensOf("a b", ','), (V{"a b"}));
  EXPECT_EQ(tokensOf(""), V{});
  EXPECT_EQ(tokensOf("   "), V{});
  EXPECT_EQ(tokensOf(nullptr), V{});
}

TEST(ETokenReaderTest, OverlongTokenIsCut) {
  std::string text(1500, 't');
  text += " u";
  auto tokens = tokensOf(text.c_str());
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[0].size(), static_cast<size_t>(ETokenReader::kTokenCapacity));
  EXPECT_EQ(tokens[1], "u");
}

TEST(ETokenReaderTest, NextIntFallsBackAndClearRestarts) {
  ETokenReader reader(' ', "12 -3");
  EXPECT_EQ(reader.nextInt(99), 12);
  EXPECT_EQ(reader.nextInt(99), -3);
  // Past the last token the fallback is returned.
  EXPECT_EQ(reader.nextInt(99), 99);
  reader.clear();
  // clear restarts at the start of the same text.
  EXPECT_EQ(reader.nextInt(99), 12);
}

struct RangeCase {
  const char* text;
  float expected[4];
};

TEST(ETokenReaderTest, ReadRangeFillsTheMissingEnds) {
  // Values are scaled by 2 into x, y, x2, y2: a missing y takes x, a missing second pair copies
  // the first, so "1 : 3 4" gives 2, 2, 6, 8, and a third number without ':' is ignored.
  const RangeCase cases[] = {
      {"1", {2, 2, 2, 2}},
      {"1 2", {2, 4, 2, 4}},
      {"1 : 3", {2, 2, 6, 6}},
      {"1 : 3 4", {2, 2, 6, 8}},
      {"1 2 : 3", {2, 4, 6, 6}},
      {"1 2 : 3 4", {2, 4, 6, 8}},
      {"1 :", {2, 2, 2, 2}},
      {"1 2 :", {2, 4, 2, 4}},
      {"1 2 9", {2, 4, 2, 4}},
  };
  for (const RangeCase& c : cases) {
    ETokenReader reader(' ', c.text);
    float out[4] = {-1, -1, -1, -1};
    reader.readRange(2.0f, out);
    for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(out[i], c.expected[i]) << c.text << " [" << i << "]";
  }
  ETokenReader empty(' ', "");
  float untouched[4] = {5, 6, 7, 8};
  empty.readRange(1.0f, untouched);
  EXPECT_EQ(untouched[0], 5);
  EXPECT_EQ(untouched[3], 8);
}

TEST(ETokenReaderTest, ReadColorPairScalesBytesToUnits) {
  float out[2] = {-1, -1};
  ETokenReader one(' ', "255");
  one.readColorPair(out);
  // One value fills both slots, and 255 scales to 1.
  EXPECT_NEAR(out[0], 1.0f, 1e-6);
  EXPECT_NEAR(out[1], 1.0f, 1e-6);
  ETokenReader two(' ', "0 51");
  two.readColorPair(out);
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  // 51 / 255 = 0.2.
  EXPECT_NEAR(out[1], 0.2f, 1e-6);
  // No token: both values stay as they were.
  ETokenReader none(' ', "");
  float untouched[2] = {0.75f, 0.25f};
  none.readColorPair(untouched);
  EXPECT_FLOAT_EQ(untouched[0], 0.75f);
  EXPECT_FLOAT_EQ(untouched[1], 0.25f);
}

// One entry per result: the token, or "<eol>" for a line end.
std::vector<std::string> blockTokens(const char* text) {
  EBlockTokenizer tokenizer(text);
  std::vector<std::string> results;
  while (tokenizer.next()) results.emplace_back(tokenizer.current ? tokenizer.current : "<eol>");
  return results;
}

TEST(ETokenReaderTest, BlockTokenizerSplitsBracesAcrossLines) {
  using V = std::vector<std::string>;
  EXPECT_EQ(blockTokens("{\nx}"), (V{"{", "<eol>", "x", "}", "<eol>"}));
  EXPECT_EQ(blockTokens("abc{def}"), (V{"abc", "{", "def", "}", "<eol>"}));
  // CRLF is one line end, so the blank line adds a second "<eol>"; the end of the text adds a last
  // one though no line end follows the braces.
  EXPECT_EQ(blockTokens("a {b} c\r\n\r\n}{"), (V{"a", "{", "b", "}", "c", "<eol>", "<eol>", "}", "{", "<eol>"}));
  // Empty text gives nothing, not even a line end.
  EXPECT_EQ(blockTokens(""), V{});
}

}  // namespace
