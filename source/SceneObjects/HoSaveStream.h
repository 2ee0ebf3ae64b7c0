// The binary save stream: one object for both directions, so every saved object has one routine that
// writes its fields when the stream writes and fills them when it reads. A header (a random value twice,
// then the version), then chunks: each chunk's bytes are scrambled by a key that depends on its position
// and followed by one check byte. References to engine objects travel as names and are looked up again
// when read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SceneObjects/HoSaveResolver.h"
#include "core/EValue.h"

class ESceneElement;
class ESceneGroup;
class EContent;
class EInventoryItem;
class HoScene;
class HoScriptFunction;
class HoScriptSignal;
class HoScriptTask;
class HoSound;
class EValueBlockPool;

class HoSaveStream {
 public:
  static constexpr int kVersion = 37;
  static constexpr int kMaxChunk = 65535;
  static constexpr int kMaxString = 65535;
  static constexpr int kMaxDepth = 64;  // arrays inside arrays

  explicit HoSaveStream(EContent* owner);
  ~HoSaveStream();
  HoSaveStream(const HoSaveStream&) = delete;
  HoSaveStream& operator=(const HoSaveStream&) = delete;

  // Reading: the whole file, then its header; false (and no file held) when it is missing, unreadable,
  // or its two header values differ.
  bool openRead(const char* path);
  // The same over bytes in memory (a copy is kept).
  bool openReadBytes(const void* data, size_t size);
  // Writing into memory: the header value twice and the version (an older one only for tests and tools
  // that make saves of earlier forms; the records written after it are the caller's).
  bool beginWrite(int32_t writtenVersion = kVersion);
  // The target of the write: the bytes go to "<name>.temp" beside it, which close renames over the
  // target; with `keepBackup` the previous target stays as "<name>.bak".
  bool openWrite(const char* path, bool keepBackup = false);
  // Writing: puts the memory buffer into the temporary file.
  bool flushBuffer();
  // Writing: flushes, syncs and renames the temporary file over the target (false, target untouched,
  // when anything failed). Reading: forgets the file. A second close does nothing.
  bool close();

  // One chunk of `size` bytes (below 65536) in the stream's direction.
  bool transfer(void* data, int size);

  bool serializeByte(uint8_t* field) { return transfer(field, 1); }
  bool serializeInt(int32_t* field) { return transfer(field, 4); }
  bool serializeFloat(float* field) { return transfer(field, 4); }
  bool serializeTime(uint64_t* field) { return transfer(field, 8); }
  // An interned text, or null for no text.
  bool serializeString(const char** field);
  bool serializeElementRef(ESceneElement** field);
  bool serializeGroupRef(ESceneGroup** field);
  bool serializeSceneRef(HoScene** field);
  bool serializeInventoryItemRef(EInventoryItem** field);
  bool serializeSound(HoSound** field);
  bool serializeFunctionRef(HoScriptFunction** field);
  bool serializeTaskRef(HoScriptTask** field);
  bool serializeSignalRef(HoScriptSignal** field);
  bool serializeValueArray(EValueArray* array);
  bool serializeValue(EValue* value);

  // A scene that names resolve to besides the content's loaded scenes (the scene being saved or
  // restored, or scenes of a tool without a content).
  void addKnownScene(HoScene* scene);
  HoScene* findScene(const char* name);
  // The scenes added so far: after a read, every scene whose state the stream held.
  const std::vector<HoScene*>& knownScenes() const { return resolver.knownScenes; }
  // Where missing values read into arrays come from; the content's pool when not set.
  void setValuePool(EValueBlockPool* pool) { resolver.valuePool = pool; }
  EValueBlockPool* getValuePool() const { return resolver.valuePool; }

  bool isOpen() const { return memoryMode || file != nullptr || reading; }
  // Reading: every byte has been read.
  bool atEnd() const { return reading && position >= input.size(); }
  // Reading: a chunk failed its check or was cut short (not a clean end).
  bool isDamaged() const { return damaged; }
  // Reading: bytes not read yet.
  size_t bytesLeft() const { return reading && position < input.size() ? input.size() - position : 0; }
  // The offset of the next chunk.
  size_t tell() const;
  // The reason of the first failure ("" when none).
  const std::string& error() const { return failure; }

  // Fields in the documented order.
  EContent* content;
  void* file = nullptr;  // FILE* of the temporary file while writing to a file
  uint8_t writing = 0;
  uint8_t resolving = 0;
  int32_t version = 0;
  uint8_t memoryMode = 0;
  std::vector<uint8_t> buffer;  // memory buffer while writing; its capacity grows in 4 MB steps

 private:
  bool fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool readNames(const char** first, const char** second, bool two);
  bool writeNames(const char* first, const char* second, bool two);
  HoSaveResolver& names();
  bool openInput();

  bool reading = false;
  std::string input;     // the whole file while reading
  size_t position = 0;   // read position in `input`
  bool damaged = false;
  std::string failure;
  std::string target, temporary, backup;
  std::vector<uint8_t> work;  // scrambled form of the chunk in transit
  std::string text;           // text being read
  HoSaveResolver resolver{nullptr};
  int valueDepth = 0;  // arrays inside arrays being transferred
};
