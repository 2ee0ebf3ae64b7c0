/*
 * Checks the character codec, where an integer names the encoding: 0 is 8-bit, 1 UTF-8, 2 and 3
 * UTF-16, 4 byte-swapped UTF-16 and 5 UTF-32, while 6 and -1 decode to 0. decodeChar moves an
 * index in code units forward or backward and returns 0 at the terminator. encodeChar writes at an
 * index and advances it. countChars and textUnits give character and unit counts. insertCharAt and
 * deleteCharAt edit a fixed K_TEXT_EDIT_BUFFER by character index, and collectGlyphSet gathers the
 * sorted set of code points a list of texts uses.
 */
#include "platform/KTextEncoding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Decodes a whole text forward, collecting the code points and the positions after each.
std::vector<uint32_t> decodeAll(int encoding, const void* text, std::vector<int>* positions = nullptr) {
  // Decoding stops at the first 0, the terminator, and the cap of 100 code points bounds the loop
  // on any text.
  std::vector<uint32_t> out;
  int position = 0;
  while (uint32_t c = decodeChar(encoding, text, &position, true)) {
    out.push_back(c);
    if (positions) positions->push_back(position);
    if (out.size() > 100) break;
  }
  return out;
}

std::vector<uint8_t> encodeBytes(int encoding, uint32_t code) {
  uint8_t buffer[16] = {};
  int position = 0;
  encodeChar(buffer, &position, code, encoding);
  // encodeChar advances position in code units, so the byte count is units times the unit size: 4
  // for UTF-32, 2 for kinds 2 to 4, 1 otherwise.
  int unit = encoding == 5 ? 4 : (encoding >= 2 && encoding <= 4 ? 2 : 1);
  return std::vector<uint8_t>(buffer, buffer + position * unit);
}

TEST(KTextEncoding, Utf8DecodesForwardAndBackward) {
  const char text[] = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";
  std::vector<int> positions;
  EXPECT_EQ(decodeAll(1, text, &positions), (std::vector<uint32_t>{'a', 0xE9, 0x20AC, 0x1F600, 'z'}));
  // Each position is the byte index after a character: 1 after 'a', 3 after the two-byte é, 6
  // after the three-byte €, 10 after the four-byte emoji, 11 after 'z'.
  EXPECT_EQ(positions, (std::vector<int>{1, 3, 6, 10, 11}));

  int position = 3;  // after the two bytes of U+00E9
  // Backward decoding (false) steps over the continuation byte to the lead byte, moving 3 to 1.
  EXPECT_EQ(decodeChar(1, text, &position, false), 0xE9u);
  EXPECT_EQ(position, 1);
  position = 10;
  EXPECT_EQ(decodeChar(1, text, &position, false), 0x1F600u);
  EXPECT_EQ(position, 6);
  position = 0;
  EXPECT_EQ(decodeChar(1, text, &position, false), 0u);  // never before the start
  EXPECT_EQ(position, 0);
}

TEST(KTextEncoding, MalformedUtf8) {
  // A stray continuation byte and a byte of 0xF8 and above stand for themselves, one byte long.
  const char stray[] = "\x80" "a\xF9";
  EXPECT_EQ(decodeAll(1, stray), (std::vector<uint32_t>{0x80, 'a', 0xF9}));
  // Continuation bytes are taken without checking their marker bits.
  const char loose[] = "\xC3\x29";
  // 0xC3 takes 0x29 as its continuation: (0x03 << 6) | 0x29 = 0xE9, so the ')' is consumed and
  // only é comes out.
  EXPECT_EQ(decodeAll(1, loose), (std::vector<uint32_t>{0xE9}));
  // A text ending inside a sequence ends there; the position never passes the terminator.
  const char cut[] = "a\xE2\x82";
  std::vector<int> positions;
  EXPECT_EQ(decodeAll(1, cut, &positions), (std::vector<uint32_t>{'a'}));
  // From 1 the decoder reads 0xE2 and 0x82, meets the terminator at index 3 and stops there
  // returning 0; decoding again stays at 3.
  int position = 1;
  EXPECT_EQ(decodeChar(1, cut, &position, true), 0u);
  EXPECT_EQ(position, 3);
  EXPECT_EQ(decodeChar(1, cut, &position, true), 0u);
  EXPECT_EQ(position, 3);
  // Backward over a run of continuation bytes at the start stops at the start.
  const char onlyTail[] = "\x82\x82";
  position = 2;
  decodeChar(1, onlyTail, &position, false);
  EXPECT_EQ(position, 0);
}

TEST(KTextEncoding, EncodesUtf8) {
  struct Case {
    uint32_t code;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {'A', {0x41}},
      {0xE9, {0xC3, 0xA9}},
      {0x7FF, {0xDF, 0xBF}},
      {0x20AC, {0xE2, 0x82, 0xAC}},
      {0xFFFF, {0xEF, 0xBF, 0xBF}},
      {0x10FFFF, {0xF4, 0x8F, 0xBF, 0xBF}},
      {0x110000, {'?'}},
  };
  for (const Case& c : cases) {
    // 0x7FF, 0xFFFF and 0x10FFFF are the largest two-, three- and four-byte values. 0x110000 is
    // out of range and encodes as '?'.
    EXPECT_EQ(encodeBytes(1, c.code), c.bytes) << std::hex << c.code;
    std::vector<uint8_t> text = c.bytes;
    text.push_back(0);
    // Only valid code points are decoded back, because '?' does not round-trip to 0x110000.
    if (c.code <= 0x10FFFF) {
      EXPECT_EQ(decodeAll(1, text.data()), std::vector<uint32_t>{c.code});
    }
  }
}

TEST(KTextEncoding, EightBit) {
  EXPECT_EQ(encodeBytes(0, 0xE9), std::vector<uint8_t>{0xE9});
  // The 8-bit encoding keeps values up to 0xFF as one byte and writes '?' for anything larger;
  // countChars then counts bytes.
  EXPECT_EQ(encodeBytes(0, 0x100), std::vector<uint8_t>{'?'});
  const char text[] = "\xE9x";
  EXPECT_EQ(decodeAll(0, text), (std::vector<uint32_t>{0xE9, 'x'}));
  int position = 2;
  EXPECT_EQ(decodeChar(0, text, &position, false), uint32_t('x'));
  EXPECT_EQ(position, 1);
  EXPECT_EQ(countChars(text, 0), 2);
}

TEST(KTextEncoding, Utf16Kinds) {
  // U+1F600 in encoding 2 is the pair 0xD83D 0xDE00.
  uint16_t buffer[8] = {};
  int position = 0;
  // Above 0xFFFF the value is split into high and low surrogates, advancing position by 2 units.
  encodeChar(buffer, &position, 0x1F600, 2);
  EXPECT_EQ(position, 2);
  EXPECT_EQ(buffer[0], 0xD83D);
  EXPECT_EQ(buffer[1], 0xDE00);
  encodeChar(buffer, &position, 0x110000, 3);
  EXPECT_EQ(buffer[2], '?');

  // Swapped units, the second unit of a pair included; '?' is 0x3F00.
  uint16_t swapped[8] = {};
  position = 0;
  encodeChar(swapped, &position, 0x1F600, 4);
  encodeChar(swapped, &position, 'A', 4);
  encodeChar(swapped, &position, 0x110000, 4);
  // Each unit's bytes are swapped: 0xD83D becomes 0x3DD8, and 'A' (0x0041) becomes 0x4100.
  EXPECT_EQ(swapped[0], 0x3DD8);
  EXPECT_EQ(swapped[1], 0x00DE);
  EXPECT_EQ(swapped[2], 0x4100);
  EXPECT_EQ(swapped[3], 0x3F00);
  // Overwriting the '?' with 0 ends the text after 'A', so three units hold two characters.
  swapped[3] = 0;
  EXPECT_EQ(decodeAll(4, swapped), (std::vector<uint32_t>{0x1F600, 'A'}));
  EXPECT_EQ(countChars(swapped, 4), 2);
  EXPECT_EQ(textUnits(swapped, 4), 3);

  const uint16_t text[] = {'a', 0xD83D, 0xDE00, 'b', 0};
  // Forward, kinds 2 and 3 both join the pair.
  for (int encoding : {2, 3}) EXPECT_EQ(decodeAll(encoding, text), (std::vector<uint32_t>{'a', 0x1F600, 'b'}));
  // Backward: kind 2 returns single units, kinds 3 and 4 join the pair.
  position = 3;
  // From index 3, kind 2 steps back one unit to the lone low surrogate, while kind 3 below steps
  // back two units over the whole pair.
  EXPECT_EQ(decodeChar(2, text, &position, false), 0xDE00u);
  EXPECT_EQ(position, 2);
  position = 3;
  EXPECT_EQ(decodeChar(3, text, &position, false), 0x1F600u);
  EXPECT_EQ(position, 1);
  position = 2;
  EXPECT_EQ(decodeChar(4, swapped, &position, false), 0x1F600u);
  EXPECT_EQ(position, 0);

  // A lone high surrogate at the end stays one unit and never reads past the terminator.
  const uint16_t lone[] = {0xD800, 0};
  std::vector<int> positions;
  // The high surrogate is not joined with the terminator after it, so it comes back as 0xD800 and
  // the position stops at 1.
  EXPECT_EQ(decodeAll(2, lone, &positions), std::vector<uint32_t>{0xD800});
  EXPECT_EQ(positions, std::vector<int>{1});
  // text holds 3 characters in 4 units because of the pair.
  EXPECT_EQ(countChars(text, 2), 3);
  EXPECT_EQ(textUnits(text, 3), 4);
}

TEST(KTextEncoding, Utf32AndUnknownEncodings) {
  uint32_t buffer[4] = {};
  int position = 0;
  // In UTF-32 each code point is one unit, so position moves by 1 in either direction.
  encodeChar(buffer, &position, 0x1F600, 5);
  EXPECT_EQ(position, 1);
  EXPECT_EQ(buffer[0], 0x1F600u);
  EXPECT_EQ(decodeAll(5, buffer), std::vector<uint32_t>{0x1F600});
  EXPECT_EQ(countChars(buffer, 5), 1);
  position = 1;
  EXPECT_EQ(decodeChar(5, buffer, &position, false), 0x1F600u);
  EXPECT_EQ(position, 0);
  position = 0;
  // Encodings 6 and -1 are not recognized and return 0, which decodeAll treats as the end of text.
  EXPECT_EQ(decodeChar(6, "abc", &position, true), 0u);
  EXPECT_EQ(decodeChar(-1, "abc", &position, true), 0u);
}

TEST(KTextEncoding, CountChars) {
  EXPECT_EQ(countChars("a\xC3\xA9", 1), 2);
  EXPECT_EQ(countChars("a\xC3\xA9", 0), 3);
  // countChars counts characters of the given encoding and textUnits counts code units; a null
  // text has no characters.
  EXPECT_EQ(textUnits("a\xC3\xA9", 1), 3);
  EXPECT_EQ(countChars(nullptr, 1), 0);
}

TEST(KTextEncoding, InsertRefusesAtBufferSize) {
  char text[K_TEXT_EDIT_BUFFER] = {};
  memset(text, 'x', 252);  // 253 bytes with the terminator
  // é adds 2 bytes, which would make 254 bytes and 255 with the terminator, so it is refused; the
  // one-byte 'y' makes 254 with the terminator and is accepted.
  insertCharAt(1, text, 0, 0xE9);
  EXPECT_EQ(strlen(text), 252u);
  // Index 252 counts characters and here is the end of the text.
  insertCharAt(1, text, 252, 'y');
  EXPECT_EQ(strlen(text), 253u);
  EXPECT_EQ(text[252], 'y');
  insertCharAt(1, text, 0, 'z');  // 255 with the terminator: refused
  EXPECT_EQ(strlen(text), 253u);
}

TEST(KTextEncoding, InsertAndDeleteByCharacter) {
  char text[K_TEXT_EDIT_BUFFER] = "a\xC3\xA9z";
  // Insert indexes count characters, not bytes: index 2 is after 'a' and é, so € goes before 'z'.
  insertCharAt(1, text, 2, 0x20AC);
  EXPECT_STREQ(text, "a\xC3\xA9\xE2\x82\xACz");
  insertCharAt(1, text, 5, '!');  // more than the text holds
  EXPECT_STREQ(text, "a\xC3\xA9\xE2\x82\xACz");
  insertCharAt(1, text, -1, '!');
  EXPECT_STREQ(text, "a\xC3\xA9\xE2\x82\xACz");
  insertCharAt(1, text, 4, '!');  // at the end
  EXPECT_STREQ(text, "a\xC3\xA9\xE2\x82\xACz!");
  // deleteCharAt takes the character index first and the encoding second; index 1 removes both
  // bytes of é.
  deleteCharAt(1, 1, text);
  EXPECT_STREQ(text, "a\xE2\x82\xACz!");
  deleteCharAt(4, 1, text);  // the terminator's place: nothing
  deleteCharAt(9, 1, text);
  deleteCharAt(-1, 1, text);
  EXPECT_STREQ(text, "a\xE2\x82\xACz!");
  // The next delete at 1 removes all three bytes of €.
  deleteCharAt(1, 1, text);
  EXPECT_STREQ(text, "az!");

  uint16_t wide[K_TEXT_EDIT_BUFFER / 2] = {'a', 'b', 0};
  // In kind 2 the emoji takes two units, and deleting character 1 removes both.
  insertCharAt(2, wide, 1, 0x1F600);
  EXPECT_EQ(decodeAll(2, wide), (std::vector<uint32_t>{'a', 0x1F600, 'b'}));
  deleteCharAt(1, 2, wide);
  EXPECT_EQ(decodeAll(2, wide), (std::vector<uint32_t>{'a', 'b'}));
  // 2 + 2 x 125 = 252 bytes; one more unit would reach 254 and is accepted, a pair would reach 256.
  uint16_t full[K_TEXT_EDIT_BUFFER / 2] = {};
  for (int i = 0; i < 125; i++) full[i] = 'x';
  // The pair is refused and the count stays 125; the single 'y' is accepted.
  insertCharAt(3, full, 0, 0x1F600);
  EXPECT_EQ(textUnits(full, 3), 125);
  insertCharAt(3, full, 0, 'y');
  EXPECT_EQ(textUnits(full, 3), 126);

  uint32_t wide32[K_TEXT_EDIT_BUFFER / 4] = {'a', 'b', 0};
  // Index 2 equals the character count, so the code point is appended.
  insertCharAt(5, wide32, 2, 0x1F600);
  EXPECT_EQ(decodeAll(5, wide32), (std::vector<uint32_t>{'a', 'b', 0x1F600}));
  // Deleting character 0 removes 'a'.
  deleteCharAt(0, 5, wide32);
  EXPECT_EQ(decodeAll(5, wide32), (std::vector<uint32_t>{'b', 0x1F600}));
  // Seventy inserts are attempted; whichever are refused, the text and its terminator stay under
  // K_TEXT_EDIT_BUFFER bytes.
  for (int i = 0; i < 70; i++) insertCharAt(5, wide32, 0, 'q');
  EXPECT_LT((countChars(wide32, 5) + 1) * 4, K_TEXT_EDIT_BUFFER);
}

TEST(KTextEncoding, CollectGlyphSet) {
  // The null entry is skipped. The byte-order mark and the control byte 0x01 add nothing, and é
  // appears in two texts but is stored once.
  const char* texts[] = {"h\xC3\xA9llo \xE2\x82\xAC", nullptr, "\xEF\xBB\xBF\xEF\xBF\xBD\x01\xC3\xA9\xE4\xB8\x80"};
  setTextEncodingInUse(0);
  EXPECT_TRUE(collectGlyphSet(3, texts));
  // After collecting, the encoding in use is 1, UTF-8, though it was set to 0 before.
  EXPECT_EQ(textEncodingInUse(), 1);
  int count = 0, blocks = 0;
  const uint32_t* set = glyphSet(&count, &blocks);
  ASSERT_EQ(count, 97 + 3);  // U+FFFD, 32-127, then é, €, 一
  for (int i = 1; i < count; i++) EXPECT_LT(set[i - 1], set[i]);
  // 32 to 127 are 96 entries at indexes 0 to 95, followed by é, € and 一 in code-point order, with
  // U+FFFD last.
  EXPECT_EQ(set[0], 32u);
  EXPECT_EQ(set[95], 127u);
  EXPECT_EQ(set[96], 0xE9u);
  EXPECT_EQ(set[97], 0x20ACu);
  EXPECT_EQ(set[98], 0x4E00u);
  EXPECT_EQ(set[count - 1], 0xFFFDu) << "sorted last";
  // Blocks of 2048: 0, 4 (U+20AC), 9 (U+4E00), 31 (U+FFFD).
  EXPECT_EQ(blocks, 4);
}

TEST(KTextEncoding, CollectGlyphSetReportsOverflow) {
  std::vector<char> text;
  // 4100 distinct code points from U+4E00 are more than the 4096 entries the set can take.
  for (uint32_t c = 0x4E00; c < 0x4E00 + 4100; c++) {
    int position = int(text.size());
    // Each character gets 4 bytes of room before encoding, and the vector is then shrunk to the
    // bytes actually written.
    text.resize(text.size() + 4);
    encodeChar(text.data(), &position, c, 1);
    text.resize(size_t(position));
  }
  text.push_back(0);
  const char* texts[] = {text.data()};
  // False reports that some code points did not fit. glyphSet still gives a full set of 4096 and
  // accepts a null block pointer.
  EXPECT_FALSE(collectGlyphSet(1, texts));
  int count = 0;
  glyphSet(&count, nullptr);
  EXPECT_EQ(count, 4096);
}

}  // namespace
