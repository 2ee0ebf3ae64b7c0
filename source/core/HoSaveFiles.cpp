/*
 * Builds full save-file paths, checks names, and reads and writes save archives, which are ZIP
 * files with one entry named "data.xml". A write builds the archive in a temporary file and then
 * commits it over the target. A read stats the file, opens the archive, checks the declared entry
 * size and reads the entry into memory from pugixml's allocator. That memory is either copied into
 * a string or parsed in place and checked for nesting depth by a loop walk without recursion. All
 * damage goes through damaged(), which logs it once with the path.
 */
#include "core/HoSaveFiles.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "core/EValue.h"

#include "host/files/HostFileReplace.h"
#include "host/files/HostFileSystem.h"
#include "platform/KResourceArchiveZip.h"
#include "platform/KResourceArchiveZipWriter.h"
#include "platform/KSystem.h"

namespace {

constexpr const char kEntryName[] = "data.xml";
// What makeDataPath's fixed buffer holds.
constexpr size_t kShortPath = 259;

}  // namespace

// Paths under kShortPath characters go through makeDataPath with a stack buffer. Longer ones are
// handled here: backslashes become slashes, a leading '/' stays absolute, and anything else is
// joined to dataPath(). whole[0] exists because such a path has at least kShortPath characters.
std::string hoSaveFilePath(const char* path) {
  if (!path) return std::string();
  if (std::strlen(path) < kShortPath) {
    char mapped[kShortPath + 1];
    return makeDataPath(path, mapped);
  }
  std::string whole = path;
  for (char& c : whole)
    if (c == '\\') c = '/';
  if (whole[0] == '/') return whole;
  return std::string(dataPath()) + "/" + whole;
}

bool hoIsSafeFileName(const char* name, const char* what) {
  // The check is by substring, so "a..b" is refused as well. A null name is refused and logged as
  // empty text.
  if (name && !std::strchr(name, '/') && !std::strchr(name, '\\') && !std::strstr(name, "..")) return true;
  logError("ERROR: %s name '%s' cannot be a file name", what, name ? name : "");
  return false;
}

// Only '/' separates components. Example: "dir.v2/save" has its dot before the last slash, so it
// becomes "dir.v2/save.bak", while "a/b.sav" becomes "a/b.bak".
std::string hoReplaceExtension(const std::string& path, const char* extension) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
    return path.substr(0, dot) + extension;
  return path + extension;
}

bool hoWriteSaveArchiveAt(const char* path, const std::string& text) {
  KResourceArchiveZipWriter writer;
  // The entry is stamped with the current time.
  bool ok = writer.create(path) &&
            writer.addFile(kEntryName, text.data(), text.size(), nullptr, static_cast<int64_t>(std::time(nullptr)));
  // close runs even after a failed create or add, and the result is true only when every step
  // succeeded.
  return writer.close() && ok;
}

bool hoWriteSaveArchive(const char* path, const std::string& text) {
  const std::string target = hoSaveFilePath(path);
  if (target.empty()) return false;
  const std::string temporary = hostTemporaryPathFor(target.c_str());
  // On failure the temporary file is removed and the target is left untouched. The commit's own
  // result is returned.
  if (!hoWriteSaveArchiveAt(temporary.c_str(), text)) {
    logError("ERROR: cannot write save file %s", target.c_str());
    hostRemoveFile(temporary.c_str());
    return false;
  }
  return hostCommitFile(temporary.c_str(), target.c_str(), nullptr);
}

namespace {

// The entry of the archive at `target` into memory from pugixml's allocator (the caller frees it with the
// matching function); the reason when it cannot be read.
HoSaveArchiveRead readEntry(const std::string& target, char** data, uint32_t* size, std::string* reason) {
  HostFileStat st;
  // Only an absent, unstatable or folder target counts as Missing. Every later failure is Damaged
  // and comes with a reason.
  if (target.empty() || !hostStatExact(target.c_str(), &st) || st.isFolder) return HoSaveArchiveRead::Missing;
  KResourceArchiveZip archive;
  if (archive.openArchive(target.c_str(), 0, nullptr) != K_RES_OK) {
    *reason = "not a save archive";
    return HoSaveArchiveRead::Damaged;
  }
  const int64_t declared = archive.entrySize(kEntryName);
  if (declared < 0) {
    *reason = std::string("no entry ") + kEntryName;
    return HoSaveArchiveRead::Damaged;
  }
  // Checked before reading, so an oversized declared entry is never allocated. Example: 100 MB
  // gives "holds 104857600 bytes, more than 64 MB".
  if (static_cast<uint64_t>(declared) > kLargestSaveEntry) {
    *reason = std::string(kEntryName) + " holds " + std::to_string(declared) + " bytes, more than " +
              std::to_string(kLargestSaveEntry >> 20) + " MB";
    return HoSaveArchiveRead::Damaged;
  }
  // pugixml's allocator is used so that the buffer can be handed to load_buffer_inplace_own or
  // freed with the matching function.
  if (!archive.readEntry(kEntryName, data, size, pugi::get_memory_allocation_function(),
                         pugi::get_memory_deallocation_function())) {
    *reason = std::string(kEntryName) + " fails its check";
    return HoSaveArchiveRead::Damaged;
  }
  return HoSaveArchiveRead::Read;
}

HoSaveArchiveRead damaged(const std::string& target, const std::string& why, std::string* reason) {
  logError("ERROR: damaged save file %s: %s", target.c_str(), why.c_str());
  if (reason) *reason = why;
  return HoSaveArchiveRead::Damaged;
}

bool isArrayValue(const pugi::xml_node& node) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    const char* name = a.name();
    // The first-character test skips strcmp for most attributes, and the first evalue_type2
    // attribute decides the result. Text that is not a number parses as 0.
    if (name[0] == 'e' && std::strcmp(name, "evalue_type2") == 0)
      return std::strtoul(a.value(), nullptr, 10) == static_cast<unsigned long>(EValueKind::Array);
  }
  return false;
}

}  // namespace

HoSaveArchiveRead hoReadSaveArchive(const char* path, std::string* text) {
  const std::string target = hoSaveFilePath(path);
  char* data = nullptr;
  uint32_t size = 0;
  std::string why;
  const HoSaveArchiveRead read = readEntry(target, &data, &size, &why);
  // This form has no reason output, so the damage is only logged.
  if (read == HoSaveArchiveRead::Damaged) return damaged(target, why, nullptr);
  if (read != HoSaveArchiveRead::Read) return read;
  // text changes only on Read. The buffer is freed with pugixml's deallocator, matching the
  // allocator it came from.
  text->assign(data, size);
  pugi::get_memory_deallocation_function()(data);
  return HoSaveArchiveRead::Read;
}

HoSaveArchiveRead hoReadSaveDocument(const char* path, pugi::xml_document* document, std::string* reason) {
  const std::string target = hoSaveFilePath(path);
  char* data = nullptr;
  uint32_t size = 0;
  std::string why;
  const HoSaveArchiveRead read = readEntry(target, &data, &size, &why);
  if (read == HoSaveArchiveRead::Damaged) return damaged(target, why, reason);
  if (read != HoSaveArchiveRead::Read) return read;
  // Parsing into a local document leaves the caller's document untouched on failure, and a move
  // hands it over on success.
  pugi::xml_document parsed;
  // The document owns the entry's memory from here on, whether the parse succeeds or not.
  const pugi::xml_parse_result result = parsed.load_buffer_inplace_own(data, size);
  if (!result)
    return damaged(target, std::string(result.description()) + " at byte " + std::to_string(result.offset), reason);
  why = hoSaveNestingDamage(parsed);
  if (!why.empty()) return damaged(target, why, reason);
  *document = std::move(parsed);
  return HoSaveArchiveRead::Read;
}

namespace {

// The deepest element below `root` (its children at depth 1).
int deepestElement(const pugi::xml_node& root) {
  // Only element nodes change the depth, so text and comments never count. Example: root holding
  // <a><b/></a> gives a at depth 1, b at depth 2, and a result of 2.
  int depth = 0, deepest = 0;
  pugi::xml_node node = root.first_child();
  while (node) {
    if (node.type() == pugi::node_element) {
      if (++depth > deepest) deepest = depth;
      if (pugi::xml_node child = node.first_child()) {
        node = child;
        continue;
      }
      depth--;
    }
    // Each parent climbed to is an element being left, and the climb ends at root.
    while (!node.next_sibling()) {
      node = node.parent();
      if (!node || node == root) return deepest;
      depth--;
    }
    node = node.next_sibling();
  }
  return deepest;
}

}  // namespace

std::string hoSaveNestingDamage(const pugi::xml_node& root) {
  // Array values are elements: a document no deeper than the array limit is sound without reading them.
  if (deepestElement(root) <= kMaxSaveArrayDepth) return std::string();
  // A walk without recursion: the depth of elements and of array values on the way down; whether each
  // open element is an array value is kept by depth.
  bool arrayAt[kMaxSaveElementDepth + 1] = {};
  // arrays counts the array-valued elements on the current path from root.
  int depth = 0, arrays = 0;
  pugi::xml_node node = root.first_child();
  while (node) {
    const bool element = node.type() == pugi::node_element;
    if (element) {
      // The depth is checked before arrayAt[depth] is written, so the index never exceeds
      // kMaxSaveElementDepth. An element at depth 97 returns here.
      if (++depth > kMaxSaveElementDepth)
        return "elements nested deeper than " + std::to_string(kMaxSaveElementDepth);
      arrayAt[depth] = isArrayValue(node);
      if (arrayAt[depth] && ++arrays > kMaxSaveArrayDepth)
        return "arrays nested deeper than " + std::to_string(kMaxSaveArrayDepth);
      if (pugi::xml_node child = node.first_child()) {
        node = child;
        continue;
      }
      // A childless element is left at once, so its array mark is undone right away.
      if (arrayAt[depth]) arrays--;
      depth--;
    }
    // Up until a node with a next sibling, leaving each element passed.
    while (!node.next_sibling()) {
      node = node.parent();
      if (!node || node == root) return std::string();
      // Here depth is the depth of the parent just reached, so arrayAt[depth] is the mark of the
      // element being left.
      if (arrayAt[depth]) arrays--;
      depth--;
    }
    node = node.next_sibling();
  }
  return std::string();
}

void hoKeepDamagedFile(const char* path, const char* backupPath) {
  // Both paths are resolved like save files. A copy that fails is not logged.
  if (hostCopyFile(hoSaveFilePath(path).c_str(), hoSaveFilePath(backupPath).c_str()))
    logWarning("Warning: the unreadable file %s is kept as %s", path, backupPath);
}
