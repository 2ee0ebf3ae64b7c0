/*
 * Tests a line reader that keeps its own copy of the text and hands out one line at a time in a
 * fixed buffer, counting lines as it goes. CR, LF and CRLF each end one line; a line longer than
 * the buffer is cut to its capacity and the rest of that line is dropped.
 */
#include "core/ETextLineReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> readAll(ETextLineReader& reader) {
  std::vector<std::string> lines;
  while (reader.readLine()) lines.emplace_back(reader.line);
  return lines;
}

struct LineCase {
  const char* text;
  std::vector<std::string> lines;
};

TEST(ETextLineReaderTest, CrLfAndCrLfEachEndOneLine) {
  // "a\r\rb" and "a\n\rb" each give an empty middle line, since only CR followed by LF is one
  // pair; text ending in a line end gives no empty last line.
  const LineCase cases[] = {
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\rb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"\n\nx", {"", "", "x"}},
      {"last", {"last"}},
      {"", {}},
      {"k=1\r\nv=2\nw=3\rend", {"k=1", "v=2", "w=3", "end"}},
  };
  for (const LineCase& c : cases) {
    ETextLineReader reader;
    reader.setText(c.text);
    EXPECT_EQ(readAll(reader), c.lines) << '"' << c.text << '"';
    // The count equals the number of lines returned.
    EXPECT_EQ(reader.lineNumber, static_cast<int>(c.lines.size()));
    EXPECT_FALSE(reader.readLine());
  }
}

TEST(ETextLineReaderTest, OverlongLineIsCut) {
  std::string text(20000, 'x');
  text += "\r\nnext";
  ETextLineReader reader;
  reader.setText(text.c_str());
  ASSERT_TRUE(reader.readLine());
  EXPECT_EQ(std::string(reader.line), std::string(ETextLineReader::kLineCapacity, 'x'));
  ASSERT_TRUE(reader.readLine());
  EXPECT_STREQ(reader.line, "next");
  EXPECT_FALSE(reader.readLine());
}

TEST(ETextLineReaderTest, KeepsItsOwnCopyAndStartsOverOnNewText) {
  ETextLineReader reader;
  EXPECT_FALSE(reader.readLine());
  char source[] = "one\ntwo";
  reader.setText(source);
  // Changing the source after setText does not reach the reader, which read from its own copy.
  source[0] = 'X';
  ASSERT_TRUE(reader.readLine());
  EXPECT_STREQ(reader.line, "one");
  reader.setText("fresh");
  // New text starts the count over.
  EXPECT_EQ(reader.lineNumber, 0);
  ASSERT_TRUE(reader.readLine());
  EXPECT_STREQ(reader.line, "fresh");
  reader.release();
  EXPECT_FALSE(reader.readLine());
}

}  // namespace
