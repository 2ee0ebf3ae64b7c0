// Character encodings of engine texts: step-by-step decoding and encoding, counting,
// insertion and deletion, the process-wide encoding and the collected glyph set.
#pragma once

#include <cstdint>

// Encodings; positions count units of the encoding (bytes, 16-bit or 32-bit units).
enum {
  K_ENCODING_ANSI = 0,      // one byte per character
  K_ENCODING_UTF8 = 1,
  K_ENCODING_UTF16 = 2,     // native byte order, backward steps do not join surrogates
  K_ENCODING_UTF16_NATIVE = 3,
  K_ENCODING_UTF16_SWAPPED = 4,
  K_ENCODING_UTF32 = 5,
};

// Size of the text buffers insertCharAt works in, in bytes.
constexpr int K_TEXT_EDIT_BUFFER = 255;

// The code point at *position, moving past it (forward) or back to its start (backward).
// 0 at the terminator, at the start when going backward, and for unknown encodings.
uint32_t decodeChar(int encoding, const void* text, int* position, bool forward);
// Writes the code point at *position (at most 4 bytes) and advances it; '?' where unrepresentable.
void encodeChar(void* buffer, int* position, uint32_t code, int encoding);
int countChars(const void* text, int encoding);
// Length in units: 16-bit units for encodings 2-4, bytes otherwise.
int textUnits(const void* text, int encoding);
// Inserts before the index-th character of a text held in a K_TEXT_EDIT_BUFFER-byte buffer.
void insertCharAt(int encoding, void* text, int index, uint32_t code);
void deleteCharAt(int index, int encoding, void* text);

// The process-wide encoding (-1 in a face operation); 0 until collectGlyphSet runs.
int textEncodingInUse();
void setTextEncodingInUse(int encoding);
int resolveTextEncoding(int encoding);  // -1 becomes the process-wide encoding

// The character-set setting; 1 lets lines break between any two characters.
void setTextCharacterSet(int charset);
int textCharacterSet();
bool textBreaksAnywhere();

// Builds the glyph set from UTF-8 texts (null entries are skipped); true when every
// distinct character fitted. Sets the process-wide encoding to UTF-8.
bool collectGlyphSet(int count, const char* const* texts);
const uint32_t* glyphSet(int* count, int* blockCount);
