/*
 * Compiles the text scene form into a record stream and reads that stream back with bounds checks.
 * Each text line starts with a code letter looked up in kFormats. compileLine writes an 8-byte
 * head with the code and variant, then one 4-byte little-endian word per number or a
 * length-prefixed, padded string, trying each comma-separated alternative in turn. open prefers
 * the compiled file at path + "b"; otherwise it loads the text and compiles it in place through
 * setData, which owns the buffer. readRecord and validate then walk the stream by `position` and
 * rewind it on damage.
 */
#include "SceneObjects/ESceneLoader.h"

#include <cstdio>
#include <cstring>

#include "core/EFileBuffer.h"
#include "core/ETokenReader.h"
#include "core/HoApplication.h"
#include "core/TextNumbers.h"
#include "platform/KSystem.h"

namespace {

// Each letter is one field: s a string, i a 32-bit integer, f a float. A ':' after a letter ends
// that field's token at ':' instead of a space, and ',' starts another alternative. For example,
// 'K' "if,f" first tries an int then a float, and falls back to a single float.
const ESceneRecordFormat kFormats[] = {
    {'O', "s"},    {'p', "fiif"}, {'T', "iffiffii"}, {'P', "s"},   {'I', "s"},    {'m', "i"},
    {'f', "f"},    {'s', "i"},    {'d', "f"},        {'w', "f"},   {'h', "f"},    {'W', "f"},
    {'H', "f"},    {'U', "f"},    {'V', "f"},        {'q', "i"},   {'Q', "i"},    {'u', "f"},
    {'v', "f"},    {'F', "s"},    {'X', "i"},        {'Y', "i"},   {'Z', "i"},    {'R', "i"},
    {'S', "i"},    {'A', "i"},    {'B', "i"},        {'r', "i"},   {'g', "i"},    {'b', "i"},
    {'E', "i"},    {'K', "if,f"}, {'t', "s"},        {'G', "iifffiifiiii"},       {'C', "s:i:i,s"},
    {'c', "s"},    {'L', "s"},    {'D', "iffifffiifffiiffi"},
};
static_assert(sizeof kFormats / sizeof kFormats[0] == 38, "the record format table has 38 rows");

// Text lines are copied into a buffer of this many characters; the rest of a longer line is
// skipped.
constexpr int kLineCapacity = 255;
// Longer strings are cut. 127 is also the largest length the one-byte prefix can hold while still
// reading back as a non-negative signed char in readString.
constexpr int kMaxString = 127;

void appendBytes(std::string* out, const void* bytes, size_t length) {
  out->append(static_cast<const char*>(bytes), length);
}

// The least significant byte goes first, so the stream is little-endian whatever the host order.
void appendWord(std::string* out, uint32_t word) {
  const unsigned char bytes[4] = {static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 8),
                                  static_cast<unsigned char>(word >> 16), static_cast<unsigned char>(word >> 24)};
  appendBytes(out, bytes, 4);
}

// The file and line being compiled, for reports.
thread_local const char* g_compiledFile = nullptr;
thread_local int g_compiledLine = 0;

// A number token that is not wholly a number is read all the same; the author is told.
void checkNumber(char code, char type, const char* token) {
  // A single leading '-' is allowed before the digits.
  const char* c = token + (token[0] == '-' ? 1 : 0);
  bool point = false, digits = false, good = true;
  for (; *c && good; c++) {
    if (*c >= '0' && *c <= '9')
      digits = true;
    else if (*c == '.' && type == 'f' && !point)
      point = true;
    else if ((*c == 'e' || *c == 'E') && type == 'f' && digits && (c[1] == '-' || c[1] == '+' || (c[1] >= '0' && c[1] <= '9')))
      c += c[1] == '-' || c[1] == '+' ? 1 : 0;
    else
      good = false;
  }
  // A token with no digit at all, such as "-" or ".", is reported too.
  if (good && digits) return;
  logWarning("Warning: scene %s, line %d: bad number '%.40s' in record %c", g_compiledFile ? g_compiledFile : "<text>",
             g_compiledLine, token, code);
}

// The code is in byte 0 and the variant in byte 4; the other six bytes are zero. readRecord reads
// the same offsets.
void appendHead(std::string* out, char code, int variant) {
  const unsigned char head[8] = {static_cast<unsigned char>(code), 0, 0, 0, static_cast<unsigned char>(variant), 0, 0, 0};
  appendBytes(out, head, 8);
}

// A number token begins with a digit, or with '-' and a digit.
bool startsNumber(const char* token) {
  if (token[0] >= '0' && token[0] <= '9') return true;
  return token[0] == '-' && token[1] >= '0' && token[1] <= '9';
}

// Every character after an optional '-' counts as a digit worth character - '0'.
int32_t accumulateInt(const char* token) {
  const bool negative = token[0] == '-';
  uint32_t value = 0;
  // No character is checked and the arithmetic is unsigned: "-42" builds 4, then 42, and returns
  // 0u - 42, which is -42. Very long tokens wrap.
  for (const char* c = token + (negative ? 1 : 0); *c; c++)
    value = value * 10u + static_cast<uint32_t>(static_cast<int32_t>(*c) - '0');
  const int32_t result = static_cast<int32_t>(value);
  return negative ? static_cast<int32_t>(0u - value) : result;
}

struct FieldSpec {
  char type;
  char separator;
};

// The fields of alternative `variant` of a format.
int alternativeFields(const char* format, int variant, FieldSpec* fields) {
  // Only the alternative whose index equals `variant` is collected, and ':' only sets the
  // separator of the letter before it. For "s:i:i,s", variant 0 gives s/':', i/':', i/' ' and
  // variant 1 gives s/' '.
  int alternative = 0, count = 0;
  for (const char* c = format; *c; c++) {
    if (*c == ',') {
      alternative++;
      continue;
    }
    if (*c == ':') continue;
    if (alternative != variant) continue;
    fields[count].type = *c;
    fields[count].separator = c[1] == ':' ? ':' : ' ';
    count++;
  }
  return count;
}

int alternativeCount(const char* format) {
  int count = 1;
  for (const char* c = format; *c; c++)
    if (*c == ',') count++;
  return count;
}

uint32_t fieldSize(char type, int length) {
  // A string takes a length byte, its text and a NUL, rounded up to a multiple of 4. Length 5
  // gives (5+2+3)&~3 = 8 bytes.
  return type == 's' ? static_cast<uint32_t>((length + 2 + 3) & ~3) : 4u;
}

// Compiles one line (code and the rest of its line) into `out`.
void compileLine(char code, const char* line, std::string* out) {
  const char* format = sceneRecordFormat(code);
  // A code letter that is not in the table writes no record at all.
  if (!format) return;
  const int alternatives = alternativeCount(format);
  FieldSpec fields[ESceneRecord::kMaxFields + 1];
  // Each alternative rereads the line from the start. The first one that reads every field ends
  // the line. A failed earlier attempt is cut back to `start`, and the last alternative is kept
  // even when it is incomplete.
  for (int variant = 0; variant < alternatives; variant++) {
    const size_t start = out->size();
    appendHead(out, code, variant);
    const int count = alternativeFields(format, variant, fields);
    ETokenReader reader(' ', line);
    const bool last = variant == alternatives - 1;
    int failedAt = -1;
    for (int k = 0; k < count && failedAt < 0; k++) {
      // The separator is set for each field, so a ':' field splits the following text at ':'
      // rather than at spaces.
      reader.separator = fields[k].separator;
      if (fields[k].type == 's') {
        const char* textField = nullptr;
        // An 'I' record takes the whole rest of the line as one string, spaces included, without
        // consuming a token.
        if (code == 'I')
          textField = line;
        else if (reader.next())
          textField = reader.token;
        if (!textField) {
          failedAt = k;
          break;
        }
        ESceneLoader::appendString(out, textField, static_cast<int>(std::strlen(textField)));
        continue;
      }
      // A missing token, or one that does not start like a number, fails this alternative.
      if (!reader.next() || !startsNumber(reader.token)) {
        // Only the last alternative warns about a bad token; earlier ones may fail without a
        // report, since another alternative follows.
        if (last && reader.token[0]) checkNumber(code, fields[k].type, reader.token);
        failedAt = k;
        break;
      }
      // Float tokens are always checked; integer tokens only on the last alternative.
      if (last || fields[k].type == 'f') checkNumber(code, fields[k].type, reader.token);
      if (fields[k].type == 'i') {
        appendWord(out, static_cast<uint32_t>(accumulateInt(reader.token)));
      } else {
        const float value = parseFloat(reader.token);
        uint32_t word;
        // The float's bits are copied into a word so appendWord stores them unchanged.
        std::memcpy(&word, &value, 4);
        appendWord(out, word);
      }
    }
    // A complete alternative ends the line; later alternatives are not tried.
    if (failedAt < 0) return;
    if (!last) {
      out->resize(start);
      continue;
    }
    // The last alternative keeps what it read and fills the rest with defaults.
    for (int k = failedAt; k < count; k++) {
      if (fields[k].type == 's')
        ESceneLoader::appendString(out, "", 0);
      else
        appendWord(out, 0);
    }
  }
}

}  // namespace

const char* sceneRecordFormat(char code) {
  // Linear search; the first row with the code wins.
  for (const ESceneRecordFormat& row : kFormats)
    if (row.code == code) return row.format;
  return nullptr;
}

bool sceneRecordAlternative(char code, int variant, std::string* letters) {
  const char* format = sceneRecordFormat(code);
  // Out-of-range variants are refused before fields are collected, so `letters` is untouched on
  // false.
  if (!format || variant < 0 || variant >= alternativeCount(format)) return false;
  FieldSpec fields[ESceneRecord::kMaxFields + 1];
  const int count = alternativeFields(format, variant, fields);
  letters->clear();
  for (int i = 0; i < count; i++) letters->push_back(fields[i].type);
  return true;
}

void ESceneLoader::appendString(std::string* out, const char* text, int length) {
  if (length > kMaxString) {
    logWarning("Warning: scene text longer than %d bytes cut: %.*s", kMaxString, length, text);
    length = kMaxString;
  }
  const size_t start = out->size();
  out->push_back(static_cast<char>(length));
  out->append(text, static_cast<size_t>(length));
  out->push_back('\0');
  // NUL padding up to fieldSize keeps each next field at a multiple of 4 bytes. "abc" takes 1+3+1
  // = 5 bytes and is padded to 8.
  out->resize(start + fieldSize('s', length), '\0');
}

void compileSceneText(const char* text, uint32_t size, std::string* out) {
  out->reserve(out->size() + 1024);
  // The line counter restarts for each text, so warnings from checkNumber name lines of this text.
  g_compiledLine = 1;
  uint32_t i = 0;
  char line[kLineCapacity + 1];
  while (i < size) {
    // Waiting for a record: spaces and line ends are skipped.
    const char c = text[i];
    if (c == ' ' || c == '\r' || c == '\n') {
      if (c == '\n') g_compiledLine++;
      i++;
      continue;
    }
    const char code = c;
    i++;
    while (i < size && text[i] == ' ') i++;
    if (i >= size) break;  // a code at the very end: no line end, no record
    // A code followed directly by a line end makes no record. The line end is left for the outer
    // loop, so it is still counted.
    if (text[i] == '\r' || text[i] == '\n') continue;
    int length = 0;
    while (i < size && text[i] != '\r' && text[i] != '\n') {
      // Characters past the capacity are skipped, not stored, so the line is truncated to 255
      // characters.
      if (length < kLineCapacity) line[length++] = text[i];
      i++;
    }
    line[length] = '\0';
    if (i >= size) break;  // a last line without a line end produces nothing
    compileLine(code, line, out);
  }
}

ESceneLoader::~ESceneLoader() { delete[] data; }

void ESceneLoader::setData(const char* bytes, uint32_t length) {
  delete[] data;
  // One extra byte holds a terminating NUL. The buffer is owned here and freed by the next setData
  // or the destructor.
  data = new char[length + 1];
  if (length) std::memcpy(data, bytes, length);
  data[length] = '\0';
  size = length;
  position = 0;
}

bool ESceneLoader::open(const char* path) {
  // The compiled form's path is the text path with "b" appended.
  const std::string compiled = std::string(path) + "b";
  EFileBuffer buffer;
  if (buffer.load(compiled.c_str())) {
    setData(buffer.data, buffer.size);
    return true;
  }
  if (!buffer.load(path)) return false;
  setData(buffer.data, buffer.size);
  // The file name is set only while compiling, so warnings name it; it is thread_local like the
  // line counter.
  g_compiledFile = path;
  const bool done = compile();
  g_compiledFile = nullptr;
  return done;
}

bool ESceneLoader::writeCompiled(const char*) { return false; }

bool ESceneLoader::compile() {
  std::string stream;
  // `data` holds text as loaded by open; after setData it holds the stream, and position is back
  // at 0.
  compileSceneText(data, size, &stream);
  setData(stream.data(), static_cast<uint32_t>(stream.size()));
  return true;
}

bool ESceneLoader::readInt(int32_t* out) {
  // The first test keeps size - position from wrapping when position has passed size.
  if (position > size || size - position < 4) return false;
  uint32_t word;
  std::memcpy(&word, data + position, 4);
  *out = static_cast<int32_t>(word);
  position += 4;
  return true;
}

bool ESceneLoader::readFloat(float* out) {
  if (position > size || size - position < 4) return false;
  std::memcpy(out, data + position, 4);
  position += 4;
  return true;
}

bool ESceneLoader::readString(const char** out) {
  if (position >= size) return false;
  // The length byte is read as signed, so a value of 128 or more comes out negative and is
  // rejected.
  const int length = static_cast<signed char>(data[position]);
  if (length < 0) return false;
  const uint32_t span = fieldSize('s', length);
  // The whole padded span must fit in the buffer, with a NUL right after the text. The returned
  // pointer is then a terminated string inside `data`.
  if (size - position < span || data[position + 1 + length] != '\0') return false;
  *out = data + position + 1;
  position += span;
  return true;
}

bool ESceneLoader::readInternedString(const char** out) {
  const char* text = nullptr;
  if (!readString(&text)) return false;
  *out = HoApplication::intern(text);
  return true;
}

bool ESceneLoader::readRecord(ESceneRecord* record, bool* damaged) {
  *damaged = false;
  if (atEnd()) return false;
  // Bytes are left but fewer than a head needs, so the stream is reported damaged and position
  // stays put.
  if (size - position < 8) {
    *damaged = true;
    return false;
  }
  const uint32_t start = position;
  record->code = data[position];
  // The variant is read unsigned from byte 4, the same byte appendHead wrote.
  record->variant = static_cast<unsigned char>(data[position + 4]);
  record->fieldCount = 0;
  position += 8;
  const char* format = sceneRecordFormat(record->code);
  record->known = format != nullptr;
  // An unknown code is returned with no fields after skipping only its 8-byte head; `known` tells
  // the caller.
  if (!format) return true;
  FieldSpec fields[ESceneRecord::kMaxFields + 1];
  // A variant the format does not have counts as damage; position is rewound to the head.
  if (record->variant >= alternativeCount(format)) {
    position = start;
    *damaged = true;
    return false;
  }
  const int count = alternativeFields(format, record->variant, fields);
  for (int k = 0; k < count; k++) {
    ESceneRecord::Field& field = record->fields[k];
    field = {fields[k].type, 0, 0, nullptr};
    bool ok;
    if (field.type == 's')
      ok = readString(&field.s);
    else if (field.type == 'i')
      ok = readInt(&field.i);
    else
      ok = readFloat(&field.f);
    if (!ok) {
      // Rewinding to the record's start means validate reports the byte offset of the damaged
      // record's head.
      position = start;
      *damaged = true;
      return false;
    }
  }
  record->fieldCount = count;
  return true;
}

bool ESceneLoader::validate(const char* label) {
  const uint32_t start = position;
  ESceneRecord record;
  bool damaged = false;
  // Reads until the end or the first damaged record.
  while (readRecord(&record, &damaged)) {
  }
  const uint32_t at = position;
  // The walk does not consume the stream: position goes back to where validate began.
  position = start;
  if (!damaged) return true;
  char text[512];
  std::snprintf(text, sizeof text, "ERROR: damaged scene file %s at byte %u", label ? label : "", at);
  // The message is also kept in `error` for the caller.
  error = text;
  logError("%s", text);
  return false;
}
