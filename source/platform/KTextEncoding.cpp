/*
 * Decodes and encodes single code points in six encodings and builds counting, in-place insertion
 * and deletion on top of decodeChar and encodeChar. Positions count units of the encoding: bytes
 * for ANSI and UTF-8, 16-bit units for the three UTF-16 codes and 32-bit units for UTF-32. The
 * editing functions find a character by stepping forward from the start with decodeChar, then
 * shift the tail, terminator included, with memmove. Process-wide state is the encoding in use,
 * the character-set setting and a glyph set that collectGlyphSet fills and glyphSet reads.
 */
#include "platform/KTextEncoding.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Starts as ANSI; collectGlyphSet replaces it with UTF-8 and setTextEncodingInUse with any value.
int g_encodingInUse = K_ENCODING_ANSI;
int g_characterSet = 0;

constexpr int kGlyphSetMax = 4096;
// Fixed capacity of kGlyphSetMax code points; after collectGlyphSet it is sorted ascending.
uint32_t g_glyphSet[kGlyphSetMax];
int g_glyphSetCount = 0;
// Number of distinct 2048-code-point blocks (code >> 11) among the collected glyphs.
int g_glyphSetBlocks = 0;

// Reverses the two bytes, e.g. 0x1234 becomes 0x3412; the cast drops the bits shifted above 16.
inline uint16_t swap16(uint16_t v) { return uint16_t((v >> 8) | (v << 8)); }

// memcpy lets the text sit at any alignment; the byte offset is position * 2.
inline uint16_t unit16(const void* text, int position, bool swapped) {
  uint16_t v;
  memcpy(&v, static_cast<const uint8_t*>(text) + size_t(position) * 2, 2);
  return swapped ? swap16(v) : v;
}

inline void putUnit16(void* buffer, int position, uint16_t v, bool swapped) {
  if (swapped) v = swap16(v);
  memcpy(static_cast<uint8_t*>(buffer) + size_t(position) * 2, &v, 2);
}

// Native byte order only; no UTF-32 variant swaps bytes.
inline uint32_t unit32(const void* text, int position) {
  uint32_t v;
  memcpy(&v, static_cast<const uint8_t*>(text) + size_t(position) * 4, 4);
  return v;
}

inline bool isHighSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool isLowSurrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
// Example: 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10 | 0x200) = 0x1F600.
inline uint32_t joinSurrogates(uint32_t high, uint32_t low) {
  return 0x10000 + ((high - 0xD800) << 10 | (low - 0xDC00));
}

// The lead byte's high bits give the count of continuation bytes, each adding 6 bits; e.g. C3 A9
// gives (0x03 << 6) | 0x29 = 0xE9 and moves the position by 2. At the terminator the position
// stays put.
uint32_t decodeUtf8Forward(const uint8_t* t, int* position) {
  int p = *position;
  uint32_t lead = t[p];
  if (lead == 0) return 0;
  int more;
  uint32_t code;
  if (lead < 0x80) {
    *position = p + 1;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    more = 1;
    code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    more = 2;
    code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    more = 3;
    code = lead & 0x07;
  } else {
    // A stray continuation byte or 0xF8 and above stands for itself.
    *position = p + 1;
    return lead;
  }
  for (int k = 1; k <= more; k++) {
    uint32_t c = t[p + k];
    if (c == 0) {
      *position = p + k;  // the text ends inside the sequence
      return 0;
    }
    code = code << 6 | (c & 0x3F);
  }
  *position = p + 1 + more;
  return code;
}

// Forward, a high surrogate followed by a low one is returned joined; any unpaired surrogate comes
// back as a single unit. Backward, a low surrogate is joined with the high one before it only when
// joinBackward is set.
uint32_t decodeUtf16(const void* text, int* position, bool forward, bool swapped, bool joinBackward) {
  int p = *position;
  if (forward) {
    uint32_t u = unit16(text, p, swapped);
    if (u == 0) return 0;
    if (isHighSurrogate(u)) {
      uint32_t v = unit16(text, p + 1, swapped);
      if (isLowSurrogate(v)) {
        *position = p + 2;
        return joinSurrogates(u, v);
      }
    }
    *position = p + 1;
    return u;
  }
  // At the start a backward step returns 0 and leaves the position unchanged.
  if (p <= 0) return 0;
  p--;
  uint32_t u = unit16(text, p, swapped);
  if (joinBackward && isLowSurrogate(u) && p > 0) {
    uint32_t high = unit16(text, p - 1, swapped);
    if (isHighSurrogate(high)) {
      *position = p - 1;
      return joinSurrogates(high, u);
    }
  }
  *position = p;
  return u;
}

// 2 for the UTF-16 codes 2-4, 4 for UTF-32, 1 for everything else.
int unitBytes(int encoding) {
  if (encoding >= 2 && encoding <= 4) return 2;
  if (encoding == 5) return 4;
  return 1;
}

int utf32Units(const void* text) {
  int n = 0;
  while (unit32(text, n) != 0) n++;
  return n;
}

// Bytes of a text with its terminator.
int textBytesWithTerminator(const void* text, int encoding) {
  // UTF-32 is counted separately because textUnits would measure it with strlen; e.g. a UTF-16
  // text of 3 units takes 3 * 2 + 2 = 8 bytes.
  if (encoding == K_ENCODING_UTF32) return utf32Units(text) * 4 + 4;
  return textUnits(text, encoding) * unitBytes(encoding) + unitBytes(encoding);
}

// Position after index characters, or -1 when the text holds fewer.
int skipChars(const void* text, int encoding, int index) {
  int position = 0;
  for (int i = 0; i < index; i++)
    if (decodeChar(encoding, text, &position, true) == 0) return -1;
  return position;
}

}  // namespace

// Null text or null position returns 0 without touching anything.
uint32_t decodeChar(int encoding, const void* text, int* position, bool forward) {
  if (!text || !position) return 0;
  const uint8_t* bytes = static_cast<const uint8_t*>(text);
  int p = *position;
  switch (encoding) {
    case K_ENCODING_ANSI:
      if (forward) {
        if (bytes[p] == 0) return 0;
        *position = p + 1;
        return bytes[p];
      }
      if (p <= 0) return 0;
      *position = p - 1;
      return bytes[p - 1];
    case K_ENCODING_UTF8:
      if (forward) return decodeUtf8Forward(bytes, position);
      if (p <= 0) return 0;
      // Backward UTF-8 steps over continuation bytes (10xxxxxx) to the lead, stores that start,
      // then decodes forward from a copy; e.g. 61 C3 A9 at position 3 goes back to position 1 and
      // returns 0xE9.
      p--;
      while (p > 0 && (bytes[p] & 0xC0) == 0x80) p--;
      *position = p;
      return decodeUtf8Forward(bytes, &p);
    case K_ENCODING_UTF16:
      return decodeUtf16(text, position, forward, false, false);
    case K_ENCODING_UTF16_NATIVE:
      return decodeUtf16(text, position, forward, false, true);
    case K_ENCODING_UTF16_SWAPPED:
      return decodeUtf16(text, position, forward, true, true);
    // The position advances only past a nonzero unit, so it stays at the terminator.
    case K_ENCODING_UTF32:
      if (forward) {
        uint32_t u = unit32(text, p);
        if (u != 0) *position = p + 1;
        return u;
      }
      if (p <= 0) return 0;
      *position = p - 1;
      return unit32(text, p - 1);
    default:
      return 0;
  }
}

// Writes no terminator; the caller's buffer needs room for up to 4 bytes at the position, which
// advances by the units written.
void encodeChar(void* buffer, int* position, uint32_t code, int encoding) {
  uint8_t* bytes = static_cast<uint8_t*>(buffer);
  int& p = *position;
  switch (encoding) {
    case K_ENCODING_ANSI:
      // Codes above 255 become '?'.
      bytes[p++] = code < 256 ? uint8_t(code) : '?';
      break;
    // Example: 0xE9 becomes 0xC3 0xA9; codes above 0x10FFFF become '?'.
    case K_ENCODING_UTF8:
      if (code < 0x80) {
        bytes[p++] = uint8_t(code);
      } else if (code < 0x800) {
        bytes[p++] = uint8_t(0xC0 | code >> 6);
        bytes[p++] = uint8_t(0x80 | (code & 0x3F));
      } else if (code < 0x10000) {
        bytes[p++] = uint8_t(0xE0 | code >> 12);
        bytes[p++] = uint8_t(0x80 | (code >> 6 & 0x3F));
        bytes[p++] = uint8_t(0x80 | (code & 0x3F));
      } else if (code <= 0x10FFFF) {
        bytes[p++] = uint8_t(0xF0 | code >> 18);
        bytes[p++] = uint8_t(0x80 | (code >> 12 & 0x3F));
        bytes[p++] = uint8_t(0x80 | (code >> 6 & 0x3F));
        bytes[p++] = uint8_t(0x80 | (code & 0x3F));
      } else {
        bytes[p++] = '?';
      }
      break;
    case K_ENCODING_UTF16:
    case K_ENCODING_UTF16_NATIVE:
    case K_ENCODING_UTF16_SWAPPED: {
      bool swapped = encoding == K_ENCODING_UTF16_SWAPPED;
      if (code <= 0xFFFF) {
        putUnit16(buffer, p++, uint16_t(code), swapped);
      } else if (code <= 0x10FFFF) {
        // Example: 0x1F600 - 0x10000 = 0xF600, so the high unit is 0xD800 + 0x3D = 0xD83D and the
        // low unit 0xDC00 | 0x200 = 0xDE00.
        putUnit16(buffer, p++, uint16_t(0xD800 + ((code - 0x10000) >> 10 & 0x3FF)), swapped);
        putUnit16(buffer, p++, uint16_t(0xDC00 | (code & 0x3FF)), swapped);
      } else {
        putUnit16(buffer, p++, '?', swapped);
      }
      break;
    }
    case K_ENCODING_UTF32:
      memcpy(bytes + size_t(p) * 4, &code, 4);
      p++;
      break;
    default:
      break;
  }
}

// UTF-8 counts bytes outside 0x80-0xBF, UTF-16 counts units that are not high surrogates so a pair
// counts once, UTF-32 counts units, and ANSI or unknown encodings use strlen.
int countChars(const void* text, int encoding) {
  if (!text) return 0;
  const uint8_t* bytes = static_cast<const uint8_t*>(text);
  int n = 0;
  switch (encoding) {
    case K_ENCODING_UTF8:
      for (; *bytes; bytes++)
        if (*bytes < 0x80 || *bytes > 0xBF) n++;
      return n;
    case K_ENCODING_UTF16:
    case K_ENCODING_UTF16_NATIVE:
    case K_ENCODING_UTF16_SWAPPED: {
      bool swapped = encoding == K_ENCODING_UTF16_SWAPPED;
      for (int i = 0;; i++) {
        uint16_t u = unit16(text, i, swapped);
        if (u == 0) return n;
        if (!isHighSurrogate(u)) n++;
      }
    }
    case K_ENCODING_UTF32:
      return utf32Units(text);
    default:
      return int(strlen(static_cast<const char*>(text)));
  }
}

int textUnits(const void* text, int encoding) {
  if (!text) return 0;
  if (encoding >= 2 && encoding <= 4) {
    int n = 0;
    while (unit16(text, n, false) != 0) n++;
    return n;
  }
  return int(strlen(static_cast<const char*>(text)));
}

// A null text, negative index, unknown encoding or index past the last character leaves the text
// unchanged; an index equal to the character count appends before the terminator.
void insertCharAt(int encoding, void* text, int index, uint32_t code) {
  if (!text || index < 0 || encoding < 0 || encoding > 5) return;
  int position = skipChars(text, encoding, index);
  if (position < 0) return;
  int size = textBytesWithTerminator(text, encoding);
  uint8_t encoded[8];
  int length = 0;
  encodeChar(encoded, &length, code, encoding);
  int unit = unitBytes(encoding);
  int added = length * unit;
  // The size includes the terminator; e.g. a 251-byte UTF-8 text refuses a 4-byte character
  // because 255 reaches K_TEXT_EDIT_BUFFER.
  if (size + added >= K_TEXT_EDIT_BUFFER) return;
  uint8_t* bytes = static_cast<uint8_t*>(text);
  int offset = position * unit;
  // The source and destination overlap, so memmove is needed; the moved tail carries the
  // terminator.
  memmove(bytes + offset + added, bytes + offset, size_t(size - offset));
  memcpy(bytes + offset, encoded, size_t(added));
}

// Unlike insertCharAt, the index comes first.
void deleteCharAt(int index, int encoding, void* text) {
  if (!text || index < 0 || encoding < 0 || encoding > 5) return;
  int start = skipChars(text, encoding, index);
  if (start < 0) return;
  int end = start;
  // An index at the terminator deletes nothing; otherwise end lies past the whole character, so a
  // surrogate pair or multi-byte sequence goes in one call.
  if (decodeChar(encoding, text, &end, true) == 0) return;
  int unit = unitBytes(encoding);
  int size = textBytesWithTerminator(text, encoding);
  uint8_t* bytes = static_cast<uint8_t*>(text);
  memmove(bytes + start * unit, bytes + end * unit, size_t(size - end * unit));
}

int textEncodingInUse() { return g_encodingInUse; }
void setTextEncodingInUse(int encoding) { g_encodingInUse = encoding; }
int resolveTextEncoding(int encoding) { return encoding == -1 ? g_encodingInUse : encoding; }

void setTextCharacterSet(int charset) { g_characterSet = charset; }
int textCharacterSet() { return g_characterSet; }
bool textBreaksAnywhere() { return g_characterSet == 1; }

// The seen bitset keeps one bit per code point up to 0x10FFFF so duplicates are skipped in
// constant time. The set is seeded with U+FFFD and 32-127, 97 entries, before any text is read.
bool collectGlyphSet(int count, const char* const* texts) {
  std::vector<uint64_t> seen(0x110000 / 64, 0);
  auto mark = [&](uint32_t c) { seen[c >> 6] |= uint64_t(1) << (c & 63); };
  auto isSeen = [&](uint32_t c) { return (seen[c >> 6] >> (c & 63)) & 1; };
  g_glyphSetCount = 0;
  g_glyphSet[g_glyphSetCount++] = 0xFFFD;
  mark(0xFFFD);
  for (uint32_t c = 32; c < 128; c++) {
    g_glyphSet[g_glyphSetCount++] = c;
    mark(c);
  }
  g_encodingInUse = K_ENCODING_UTF8;

  bool allFitted = true;
  for (int i = 0; i < count && texts; i++) {
    const char* text = texts[i];
    if (!text) continue;
    int position = 0;
    while (uint32_t c = decodeChar(K_ENCODING_UTF8, text, &position, true)) {
      // The 0x10FFFF bound also keeps mark and isSeen inside the bitset, since a four-byte lead
      // can decode to values above it.
      if (c < 32 || c > 0x10FFFF || c == 0xFEFF || c == 0xFFFD || isSeen(c)) continue;
      if (g_glyphSetCount < kGlyphSetMax) {
        g_glyphSet[g_glyphSetCount++] = c;
        mark(c);
      } else {
        // Later new characters that do not fit are neither stored nor marked, and the result
        // becomes false.
        allFitted = false;
      }
    }
  }

  // Sorting puts code points of one block next to each other, which the block count below depends
  // on.
  std::sort(g_glyphSet, g_glyphSet + g_glyphSetCount);
  g_glyphSetBlocks = 0;
  int64_t previousBlock = -1;
  for (int i = 0; i < g_glyphSetCount; i++) {
    // Example: the seeded set alone spans block 0 (ASCII) and block 31 (0xFFFD >> 11), giving 2.
    int64_t block = g_glyphSet[i] >> 11;
    if (block != previousBlock) g_glyphSetBlocks++;
    previousBlock = block;
  }
  return allFitted;
}

// Either out-pointer may be null.
const uint32_t* glyphSet(int* count, int* blockCount) {
  if (count) *count = g_glyphSetCount;
  if (blockCount) *blockCount = g_glyphSetBlocks;
  return g_glyphSet;
}
