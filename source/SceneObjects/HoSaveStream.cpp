/*
 * Reads and writes the binary save stream, in which every value passes through transfer as one
 * chunk. Each chunk is scrambled with a key stream seeded by its byte offset and followed by a
 * CRC-8 check byte taken over that offset and the scrambled bytes. A stream begins with a random
 * int written twice and then the version; openRead and openReadBytes load the whole input into
 * memory and verify that header. beginWrite buffers the header and everything after it in memory,
 * and close later pours the buffer into the temporary file that openWrite opened and commits it
 * over the target. References are saved as one or two names through the shared resolver and turned
 * back into objects only while resolving.
 */
#include "SceneObjects/HoSaveStream.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "SceneObjects/HoSaveResolver.h"
#include "SceneObjects/HoScene.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoSaveFiles.h"
#include "host/files/HostFileReplace.h"
#include "host/files/HostFileSystem.h"
#include "host/system/HostSystem.h"
#include "platform/KSystem.h"
#include "script/HoScriptContext.h"

namespace {

// The keyed scramble of a chunk and its check byte. These constants are part of the file format: saves
// written with others cannot be read.
constexpr uint32_t kSeedMultiplier = 0x2C1B3C6Du;
constexpr uint32_t kSeedIncrement = 0x297A2D39u;
constexpr uint32_t kStepMultiplier = 0x0019660Du;
constexpr uint32_t kStepIncrement = 0x3C6EF35Fu;
constexpr uint8_t kCheckSeed = 0xA7;
constexpr uint8_t kCheckPolynomial = 0x31;

constexpr size_t kBufferStep = 4u << 20;       // the memory buffer grows by 4 MB
constexpr size_t kFlushPiece = 4u << 20;       // and reaches the file in pieces of 4 MB
constexpr uint64_t kLargestFile = 1ull << 31;  // a save stream larger than this is not read

// Each chunk's key stream restarts from its own offset. scrambleSeed gives the first state and
// scrambleStep the next one for each byte; every state yields a key byte (its four bytes XORed
// together) and a rotation of 0 to 7 bits taken from bits 13 to 15.
uint32_t scrambleSeed(uint32_t offset) { return offset * kSeedMultiplier + kSeedIncrement; }
uint32_t scrambleStep(uint32_t state) { return state * kStepMultiplier + kStepIncrement; }
uint8_t scrambleKey(uint32_t state) {
  return static_cast<uint8_t>(state ^ (state >> 8) ^ (state >> 16) ^ (state >> 24));
}
unsigned scrambleRotation(uint32_t state) { return (state >> 13) & 7u; }

// A rotation of 0 returns the byte unchanged; otherwise bits shifted out on one side come back on
// the other, e.g. rotateLeft(0x81, 1) is 0x03 and rotateRight(0x03, 1) is 0x81.
uint8_t rotateLeft(uint8_t v, unsigned n) { return n ? static_cast<uint8_t>((v << n) | (v >> (8 - n))) : v; }
uint8_t rotateRight(uint8_t v, unsigned n) { return n ? static_cast<uint8_t>((v >> n) | (v << (8 - n))) : v; }

void scramble(const uint8_t* in, uint8_t* out, int size, uint32_t offset) {
  uint32_t state = scrambleSeed(offset);
  for (int i = 0; i < size; i++) {
    // The byte is XORed first and then rotated. unscramble undoes the two steps in the opposite
    // order over the same state sequence, so both loops must advance the state identically.
    out[i] = rotateLeft(static_cast<uint8_t>(in[i] ^ scrambleKey(state)), scrambleRotation(state));
    state = scrambleStep(state);
  }
}

void unscramble(const uint8_t* in, uint8_t* out, int size, uint32_t offset) {
  uint32_t state = scrambleSeed(offset);
  for (int i = 0; i < size; i++) {
    out[i] = static_cast<uint8_t>(rotateRight(in[i], scrambleRotation(state)) ^ scrambleKey(state));
    state = scrambleStep(state);
  }
}

// A CRC-8 over the offset's four bytes and the scrambled bytes: every change of one byte changes it.
constexpr std::array<uint8_t, 256> makeCheckTable() {
  // A most-significant-bit-first table: entry i is i shifted left eight times, with
  // kCheckPolynomial XORed in whenever the top bit was set before a shift.
  std::array<uint8_t, 256> table{};
  for (int i = 0; i < 256; i++) {
    uint8_t c = static_cast<uint8_t>(i);
    for (int bit = 0; bit < 8; bit++)
      c = (c & 0x80) ? static_cast<uint8_t>((c << 1) ^ kCheckPolynomial) : static_cast<uint8_t>(c << 1);
    table[i] = c;
  }
  return table;
}
constexpr std::array<uint8_t, 256> kCheckTable = makeCheckTable();

uint8_t checkByte(const uint8_t* scrambled, int size, uint32_t offset) {
  uint8_t crc = kCheckSeed;
  // The offset's bytes are fed lowest first, so the same bytes at another offset give another
  // check. The check covers the scrambled bytes, not the plain ones.
  for (int shift = 0; shift < 32; shift += 8) crc = kCheckTable[crc ^ static_cast<uint8_t>(offset >> shift)];
  for (int i = 0; i < size; i++) crc = kCheckTable[crc ^ scrambled[i]];
  return crc;
}

}  // namespace

HoSaveStream::HoSaveStream(EContent* owner) : content(owner) {}

HoSaveStream::~HoSaveStream() {
  // A file still open here was never closed. Its temporary is removed without a commit, and the
  // target is left untouched.
  if (file) {
    std::fclose(static_cast<FILE*>(file));
    hostRemoveFile(temporary.c_str());
  }
}

bool HoSaveStream::fail(const char* format, ...) {
  // Only the first failure is recorded. Later calls still return false but keep that message, and
  // it stays until the next open or beginWrite clears it. Messages are cut at 511 characters.
  if (failure.empty()) {
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    failure = message;
  }
  return false;
}

size_t HoSaveStream::tell() const {
  // The offset that the next chunk receives: the read position, the buffer length while buffering,
  // else the file position. Writer and reader must agree on it, because it seeds every chunk's
  // scramble.
  if (reading) return position;
  if (memoryMode) return buffer.size();
  return file ? static_cast<size_t>(std::ftell(static_cast<FILE*>(file))) : 0;
}

bool HoSaveStream::openInput() {
  writing = 0;
  resolving = 1;
  memoryMode = 0;
  reading = true;
  position = 0;
  damaged = false;
  failure.clear();
  // The header goes through the normal chunk path, so input too short for three ints, or with a
  // bad check byte, also fails here.
  int32_t first = 0, second = 0, read = 0;
  if (!serializeInt(&first) || !serializeInt(&second) || !serializeInt(&read) || first != second) {
    if (failure.empty()) fail("the header values differ");
    // On failure the input is dropped and the version zeroed, which leaves the stream as if it
    // were closed.
    reading = false;
    input.clear();
    version = 0;
    return false;
  }
  version = read;
  return true;
}

bool HoSaveStream::openRead(const char* path) {
  // close runs first, so a file being written is committed and earlier input is freed before the
  // new input is loaded.
  close();
  const std::string full = hoSaveFilePath(path);
  input.clear();
  HostFileStat st;
  if (!hostStatExact(full.c_str(), &st) || st.isFolder) {
    failure = "no such file";
    return false;
  }
  // Files over 2^31 bytes are refused before any read, and the same limit caps hostReadFile.
  if (st.size > kLargestFile || !hostReadFile(full.c_str(), &input, kLargestFile)) {
    failure = "the file cannot be read";
    return false;
  }
  return openInput();
}

bool HoSaveStream::openReadBytes(const void* data, size_t size) {
  close();
  // The bytes are copied into input, so the caller's buffer need not outlive the stream.
  input.assign(static_cast<const char*>(data), size);
  return openInput();
}

bool HoSaveStream::beginWrite(int32_t writtenVersion) {
  // close commits any file still open, so openWrite has to follow beginWrite, never precede it.
  close();
  writing = 1;
  resolving = 0;
  memoryMode = 1;
  version = writtenVersion;
  failure.clear();
  buffer.clear();
  // randomUnit may be exactly 1, and 2^31 does not fit an int.
  const double drawn = static_cast<double>(randomUnit()) * 2147483648.0;
  // For example, a draw of 0.5 gives 1073741824, while a draw of exactly 1 gives 2147483648 and is
  // clamped to 2147483647.
  int32_t header = drawn >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(drawn);
  int32_t written = writtenVersion;
  // The same header value goes out twice to match the check in openInput, then the version. All
  // three land in the memory buffer, since memoryMode is set.
  return serializeInt(&header) && serializeInt(&header) && serializeInt(&written);
}

bool HoSaveStream::openWrite(const char* path, bool keepBackup) {
  // A file that is already open is kept, together with its target and backup names.
  if (file) return true;
  target = hoSaveFilePath(path);
  if (target.empty()) return false;
  temporary = hoReplaceExtension(target, ".temp");
  // When replacing the extension changes nothing, as with a target already ending in ".temp",
  // ".part" is appended instead so that the temporary differs from the target.
  if (temporary == target) temporary = target + ".part";
  // An empty backup name makes close pass null to hostCommitFile, so no ".bak" copy is requested.
  backup = keepBackup ? hoReplaceExtension(target, ".bak") : std::string();
  FILE* opened = hostOpenFile(temporary.c_str(), "wb");
  if (!opened) {
    logError("ERROR: cannot write save file %s", temporary.c_str());
    return fail("cannot create %s", temporary.c_str());
  }
  file = opened;
  writing = 1;
  return true;
}

bool HoSaveStream::flushBuffer() {
  if (!file) return false;
  FILE* out = static_cast<FILE*>(file);
  for (size_t done = 0; done < buffer.size(); done += kFlushPiece) {
    // The last piece holds the remainder; a 9 MB buffer goes out as pieces of 4, 4 and 1 MB.
    const size_t piece = buffer.size() - done < kFlushPiece ? buffer.size() - done : kFlushPiece;
    if (std::fwrite(buffer.data() + done, 1, piece, out) != piece) return fail("cannot write %s", temporary.c_str());
  }
  return true;
}

bool HoSaveStream::close() {
  bool ok = true;
  if (file) {
    FILE* out = static_cast<FILE*>(file);
    // Buffered data reaches the file only here. A failure in the flush, fflush or fclose skips the
    // commit and deletes the temporary.
    if (memoryMode && !flushBuffer()) ok = false;
    if (std::fflush(out) != 0) ok = false;
    if (std::fclose(out) != 0) ok = false;
    file = nullptr;
    if (ok) {
      ok = hostCommitFile(temporary.c_str(), target.c_str(), backup.empty() ? nullptr : backup.c_str());
    } else {
      logError("ERROR: cannot write save file %s", target.c_str());
      hostRemoveFile(temporary.c_str());
    }
  }
  if (reading) {
    reading = false;
    input.clear();
    input.shrink_to_fit();
  }
  memoryMode = 0;
  return ok;
}

bool HoSaveStream::transfer(void* data, int size) {
  // Sizes outside 0 to kMaxChunk are refused before any byte is touched, and a null buffer is
  // accepted only for zero bytes.
  if (size < 0 || size > kMaxChunk) return fail("a chunk of %d bytes", size);
  if (!data && size > 0) return false;
  uint8_t* bytes = static_cast<uint8_t*>(data);
  if (reading) {
    const size_t offset = position;
    // A chunk needs its size plus one check byte. For example, a 4-byte chunk at offset 20 needs
    // input of at least 25 bytes, and position then moves to 25.
    if (input.size() - offset < static_cast<size_t>(size) + 1) {
      // Nothing left is the end of the stream; anything else is a chunk cut short.
      if (offset < input.size()) damaged = true;
      return fail(offset < input.size() ? "the file ends inside the chunk at byte %zu" : "the file ends at byte %zu",
                  offset);
    }
    const uint8_t* scrambled = reinterpret_cast<const uint8_t*>(input.data()) + offset;
    // The check is taken over the scrambled bytes before unscrambling, so a damaged chunk leaves
    // the caller's buffer untouched.
    if (checkByte(scrambled, size, static_cast<uint32_t>(offset)) != scrambled[size]) {
      damaged = true;
      return fail("damaged chunk at byte %zu", offset);
    }
    unscramble(scrambled, bytes, size, static_cast<uint32_t>(offset));
    position = offset + static_cast<size_t>(size) + 1;
    return true;
  }
  if (!writing || (!memoryMode && !file)) return false;
  // The offset is cut to 32 bits for seeding, and the read side casts its offset the same way.
  const uint32_t offset = static_cast<uint32_t>(tell());
  // work holds the scrambled chunk plus its check byte and is reused across calls.
  work.resize(static_cast<size_t>(size) + 1);
  scramble(bytes, work.data(), size, offset);
  work[static_cast<size_t>(size)] = checkByte(work.data(), size, offset);
  if (memoryMode) {
    if (buffer.size() + work.size() > buffer.capacity()) buffer.reserve(buffer.capacity() + kBufferStep);
    buffer.insert(buffer.end(), work.begin(), work.end());
    return true;
  }
  if (std::fwrite(work.data(), 1, work.size(), static_cast<FILE*>(file)) != work.size())
    return fail("cannot write %s", temporary.c_str());
  return true;
}

bool HoSaveStream::serializeString(const char** field) {
  if (!field) return false;
  if (writing) {
    // A null string is written as length -1 with no chunk after it. An empty string is written as
    // length 0 followed by a zero-byte chunk that holds only its check byte.
    const size_t length = *field ? std::strlen(*field) : 0;
    if (length > static_cast<size_t>(kMaxString)) return fail("a text of %zu bytes", length);
    int32_t written = *field ? static_cast<int32_t>(length) : -1;
    if (!serializeInt(&written)) return false;
    return written < 0 || transfer(const_cast<char*>(*field), written);
  }
  *field = nullptr;
  int32_t length = 0;
  if (!serializeInt(&length)) return false;
  // Any length below -1 or above kMaxString marks damage, while -1 reads back as null.
  if (length < -1 || length > kMaxString) {
    damaged = true;
    return fail("a text length of %d", length);
  }
  if (length < 0) return true;
  text.resize(static_cast<size_t>(length) + 1);
  if (!transfer(text.data(), length)) return false;
  text[static_cast<size_t>(length)] = '\0';
  *field = HoApplication::intern(text.c_str());
  return true;
}

bool HoSaveStream::writeNames(const char* first, const char* second, bool two) {
  // With two set, the first name and then the second go through serializeString; without it, only
  // the first.
  return serializeString(&first) && (!two || serializeString(&second));
}

bool HoSaveStream::readNames(const char** first, const char** second, bool two) {
  return serializeString(first) && (!two || serializeString(second));
}

void HoSaveStream::addKnownScene(HoScene* scene) {
  // A scene is registered only once, however often it is added, and scene lookups search these
  // after the content's scenes.
  for (HoScene* known : resolver.knownScenes)
    if (known == scene) return;
  resolver.knownScenes.push_back(scene);
}

HoSaveResolver& HoSaveStream::names() {
  // The stream's content is copied into the resolver on each use, so a change to content takes
  // effect at the next lookup.
  resolver.content = content;
  return resolver;
}

HoScene* HoSaveStream::findScene(const char* name) { return names().scene(name); }

namespace {

// Reads or writes one reference as its names; `names` gives the names of a non-null object for writing,
// `find` the object of the names read (called only while resolving, with every name present).
template <class T, class Names, class Find>
bool transferReference(HoSaveStream* stream, T** field, bool two, Names names, Find find) {
  if (stream->writing) {
    const char* first = nullptr;
    const char* second = nullptr;
    // A null object writes both names as null.
    if (*field) names(*field, &first, &second);
    if (!stream->serializeString(&first)) return false;
    return !two || stream->serializeString(&second);
  }
  *field = nullptr;
  const char* first = nullptr;
  const char* second = nullptr;
  if (!stream->serializeString(&first) || (two && !stream->serializeString(&second))) return false;
  // Without resolving, the names are consumed and the field stays null. A missing name also leaves
  // it null, and find is then not called.
  if (stream->resolving && first && (!two || second)) *field = find(first, second);
  return true;
}

}  // namespace

bool HoSaveStream::serializeElementRef(ESceneElement** field) {
  HoSaveResolver& resolver = names();
  return transferReference(
      this, field, true,
      [](ESceneElement* e, const char** a, const char** b) { *a = HoSaveResolver::sceneOfElement(e), *b = e->name; },
      [&](const char* a, const char* b) { return resolver.element(a, b); });
}

bool HoSaveStream::serializeGroupRef(ESceneGroup** field) {
  HoSaveResolver& resolver = names();
  return transferReference(
      this, field, true,
      [](ESceneGroup* g, const char** a, const char** b) { *a = HoSaveResolver::sceneOfGroup(g), *b = g->name; },
      [&](const char* a, const char* b) { return resolver.group(a, b); });
}

bool HoSaveStream::serializeSceneRef(HoScene** field) {
  HoSaveResolver& resolver = names();
  return transferReference(
      this, field, false, [](HoScene* s, const char** a, const char**) { *a = HoSaveResolver::sceneName(s); },
      [&](const char* a, const char*) { return resolver.scene(a); });
}

bool HoSaveStream::serializeInventoryItemRef(EInventoryItem** field) {
  HoSaveResolver& resolver = names();
  return transferReference(
      this, field, false,
      [](EInventoryItem* i, const char** a, const char**) { *a = HoSaveResolver::inventoryItemName(i); },
      [&](const char* a, const char*) { return resolver.inventoryItem(a); });
}

bool HoSaveStream::serializeSound(HoSound** field) {
  HoSaveResolver& resolver = names();
  return transferReference(
      this, field, false, [](HoSound* s, const char** a, const char**) { *a = HoSaveResolver::soundName(s); },
      [&](const char* a, const char*) { return resolver.sound(a); });
}

bool HoSaveStream::serializeFunctionRef(HoScriptFunction** field) {
  HoSaveResolver& resolver = names();
  return transferReference(
      this, field, true,
      [](HoScriptFunction* f, const char** a, const char** b) {
        *a = f->scene ? HoSaveResolver::sceneName(f->scene) : HoSaveResolver::sceneOfContext(f->owner), *b = f->name;
      },
      [&](const char* a, const char* b) { return resolver.function(a, b); });
}

bool HoSaveStream::serializeTaskRef(HoScriptTask** field) {
  HoSaveResolver& resolver = names();
  return transferReference(
      this, field, true,
      [](HoScriptTask* t, const char** a, const char** b) {
        *a = HoSaveResolver::sceneOfContext(t->owner), *b = t->name;
      },
      [&](const char* a, const char* b) { return resolver.task(a, b); });
}

bool HoSaveStream::serializeSignalRef(HoScriptSignal** field) {
  HoSaveResolver& resolver = names();
  return transferReference(
      this, field, true,
      [](HoScriptSignal* s, const char** a, const char** b) {
        *a = HoSaveResolver::sceneOfContext(s->owner), *b = s->name;
      },
      [&](const char* a, const char* b) { return resolver.signal(a, b); });
}

bool HoSaveStream::serializeValueArray(EValueArray* array) {
  if (!array) return false;
  int32_t count = array->count;
  if (!serializeInt(&count)) return false;
  if (!writing) {
    // Every element takes at least one chunk of two bytes: a count the rest of the file cannot hold is
    // damage, refused before anything grows.
    if (count < 0 || static_cast<uint64_t>(count) * 2 > bytesLeft()) {
      damaged = true;
      return fail("an array of %d elements with %zu bytes left", count, bytesLeft());
    }
    // Setting the last slot grows the array to hold all count elements, while an array that is
    // already longer keeps its extra elements.
    if (count > array->count) array->setAt(count - 1, nullptr);
  }
  for (int32_t i = 0; i < count; i++) {
    // Each element starts with a present byte. An absent element writes and reads nothing more,
    // and when reading, its slot is left as it was.
    uint8_t present = writing ? (array->data[i] != nullptr) : 0;
    if (!serializeByte(&present)) return false;
    if (!present) continue;
    EValue scratch;
    EValue* value = array->data[i];
    if (!value && !writing) {
      // A present element with an empty slot gets a fresh value from the resolver's pool chain,
      // stored in the slot before it is read into.
      value = names().newValue();
      array->data[i] = value;
    }
    if (!serializeValue(value ? value : &scratch)) return false;
  }
  return true;
}

bool HoSaveStream::serializeValue(EValue* value) {
  if (!value) return false;
  int32_t kind = static_cast<int32_t>(value->kind);
  if (!serializeInt(&kind)) return false;
  // Only while resolving is the target cleared and given the kind just read.
  if (!writing && resolving) {
    EValueArray* kept = value->getArray();
    value->clear();
    value->kind = static_cast<EValueKind>(kind);
    // An array value keeps its array, whose elements the read fills in place.
    if (kind == static_cast<int32_t>(EValueKind::Array)) value->pointer = kept;
  }
  switch (static_cast<EValueKind>(kind)) {
    case EValueKind::Number: return serializeFloat(&value->number);
    case EValueKind::Text: return serializeString(&value->text);
    case EValueKind::Element: return serializeElementRef(reinterpret_cast<ESceneElement**>(&value->pointer));
    case EValueKind::Group: return serializeGroupRef(reinterpret_cast<ESceneGroup**>(&value->pointer));
    case EValueKind::Scene: return serializeSceneRef(reinterpret_cast<HoScene**>(&value->pointer));
    case EValueKind::InventoryItem:
      return serializeInventoryItemRef(reinterpret_cast<EInventoryItem**>(&value->pointer));
    case EValueKind::Sound: return serializeSound(reinterpret_cast<HoSound**>(&value->pointer));
    case EValueKind::Function: return serializeFunctionRef(reinterpret_cast<HoScriptFunction**>(&value->pointer));
    case EValueKind::Task: return serializeTaskRef(reinterpret_cast<HoScriptTask**>(&value->pointer));
    case EValueKind::Signal: return serializeSignalRef(reinterpret_cast<HoScriptSignal**>(&value->pointer));
    case EValueKind::Time: return serializeTime(&value->time);
    case EValueKind::Array: {
      // valueDepth counts arrays currently being transferred inside one another. The limit fails
      // writes too, but marks damage only on reads.
      if (valueDepth >= kMaxDepth) {
        damaged = !writing;
        return fail("arrays nested deeper than %d", kMaxDepth);
      }
      EValueArray* array = value->getArray();
      EValueArray empty;
      // Writing an array value that has no array writes an empty one with a count of 0.
      if (!array && writing) array = &empty;
      if (!array) {
        // Reading into a value without an array takes a new array, which is stored in the value
        // only while resolving.
        array = HoSaveResolver::newArray();
        if (resolving) value->pointer = array;
      }
      valueDepth++;
      const bool ok = serializeValueArray(array);
      valueDepth--;
      return ok;
    }
    // Kinds with no payload, and unknown kinds read from a file, end right after the kind int.
    default: return true;
  }
}
