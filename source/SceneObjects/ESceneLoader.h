// Scene files: the text form (".scene") compiled in memory into the record stream of the compiled form
// (".sceneb"), and the checked readers of that stream. One loader lives for one file.
#pragma once

#include <cstdint>
#include <string>

// One row of the record format table: a code letter and its format ("s", "i", "f"; ':' after a letter
// ends that field's text at ':'; ',' separates alternatives).
struct ESceneRecordFormat {
  char code;
  const char* format;
};

// The format of a record code, or null for a code that is not in the table.
const char* sceneRecordFormat(char code);
// The format of one alternative (0-based) as letters only; false when the code or variant is unknown.
bool sceneRecordAlternative(char code, int variant, std::string* letters);

// One record read from the stream; strings point into the stream.
struct ESceneRecord {
  static constexpr int kMaxFields = 17;
  char code = 0;
  int variant = 0;
  int fieldCount = 0;
  struct Field {
    char type;
    int32_t i;
    float f;
    const char* s;
  } fields[kMaxFields] = {};
  bool known = false;  // false: a code outside the table, skipped as an 8-byte head
};

// Compiles scene text into the record stream (appended to `out`). Strings over 127 bytes are cut and
// logged.
void compileSceneText(const char* text, uint32_t size, std::string* out);

class ESceneLoader {
 public:
  ESceneLoader() = default;
  virtual ~ESceneLoader();
  ESceneLoader(const ESceneLoader&) = delete;
  ESceneLoader& operator=(const ESceneLoader&) = delete;

  // Loads path + "b" (the compiled form) when present, else the text form at path, compiled.
  virtual bool open(const char* path);
  // Writing the compiled form is not part of loading: always false.
  virtual bool writeCompiled(const char* path);
  // Replaces the loaded text by its record stream.
  virtual bool compile();

  // Takes a stream or text the caller made (copied).
  void setData(const char* bytes, uint32_t length);
  // Appends one string field to the output stream.
  static void appendString(std::string* out, const char* text, int length);

  // Checked readers: false (position unchanged) when the field would pass the end or is malformed.
  bool readInt(int32_t* out);
  bool readFloat(float* out);
  bool readString(const char** out);
  bool readInternedString(const char** out);
  // The next record; false at the end or on damage (`damaged` tells which).
  bool readRecord(ESceneRecord* record, bool* damaged);
  // Walks the whole stream once; false with a log line (kept in `error`) when a record is damaged or
  // truncated.
  bool validate(const char* label);
  bool atEnd() const { return position >= size; }

  char* data = nullptr;
  uint32_t size = 0;
  uint32_t position = 0;
  std::string error;
};
