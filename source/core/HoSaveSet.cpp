/*
 * Saves a group of archives as a set. The files are written into a temporary folder, the current
 * set's files that are not rewritten are hard-linked in, and everything is flushed. One rename
 * then turns the folder into "set.N", with N above the newest existing set. Older sets, loose .sav
 * files and leftover temporaries are then removed. Readers take the highest-numbered set folder,
 * or the folder itself when there is none, under a process-wide mutex that the commit and cleanup
 * also hold.
 */
#include "core/HoSaveSet.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "host/files/HostFileReplace.h"
#include "host/system/HostPausePoint.h"
#include "host/system/HostSystem.h"
#include "platform/KSystem.h"

namespace {

constexpr char kSetPrefix[] = "set.";
// The length excludes the terminator, so it is 4.
constexpr size_t kSetPrefixLength = sizeof kSetPrefix - 1;
// How many numbers above the newest set a write tries when another write took the next one.
constexpr int kNumberTries = 100;

// Held while a set is read, made current or removed: a reader never sees a set vanish under it.
std::mutex& setLock() {
  static std::mutex lock;
  return lock;
}

// The number of a set folder named "set.N", else -1.
long long setNumber(const char* name) {
  // Example: "set.12" gives 12, while "set.", "set.1a" and "set.-1" give -1. At most 18 digits
  // keeps strtoll within range.
  if (std::strncmp(name, kSetPrefix, kSetPrefixLength) != 0) return -1;
  const char* digits = name + kSetPrefixLength;
  const size_t length = std::strlen(digits);
  if (length == 0 || length > 18) return -1;
  for (const char* p = digits; *p; p++)
    if (*p < '0' || *p > '9') return -1;
  return std::strtoll(digits, nullptr, 10);
}

bool isSaveFileName(const char* name) {
  const size_t length = std::strlen(name);
  // A name of just ".sav" is rejected.
  return length > 4 && std::strcmp(name + length - 4, ".sav") == 0;
}

// The set folders and the save files directly in a folder.
struct Listing {
  std::vector<std::pair<long long, std::string>> sets;
  std::vector<std::string> files;
  long long newest = -1;  // the newest set's number; -1 when there is none
};

bool collect(const char* name, bool isFolder, void* user) {
  Listing* listing = static_cast<Listing*>(user);
  if (isFolder) {
    const long long number = setNumber(name);
    if (number < 0) return true;
    listing->sets.emplace_back(number, name);
    if (number > listing->newest) listing->newest = number;
  } else if (isSaveFileName(name)) {
    listing->files.push_back(name);
  }
  return true;
}

Listing listFolder(const std::string& folder) {
  Listing listing;
  hostListFolder(folder.c_str(), &collect, &listing);
  return listing;
}

std::string setPath(const std::string& target, long long number) {
  // A number of -1 means no set exists, and the folder's own files are read directly.
  return number < 0 ? target : target + "/" + kSetPrefix + std::to_string(number);
}

bool failed(const std::string& target, const std::string& why, const std::string& temporary) {
  // An empty temporary means nothing was created yet, so nothing is removed.
  if (!temporary.empty()) hostRemoveTree(temporary.c_str());
  logError("ERROR: save %s not written: %s", target.c_str(), why.c_str());
  return false;
}

}  // namespace

bool hoWriteSaveSet(const std::string& folder, const std::vector<HoSaveSetFile>& files) {
  const std::string target = hoSaveFilePath(folder.c_str());
  if (target.empty()) return false;
  hostCreateFolders(target.c_str());
  const std::string temporary = hostTemporaryPathFor((target + "/set").c_str());
  if (!hostCreateFolder(temporary.c_str())) return failed(target, "cannot create " + temporary, std::string());
  // The set's own files, each on the disk before the next.
  for (size_t i = 0; i < files.size(); i++) {
    const std::string path = temporary + "/" + files[i].name;
    // A file with null text fails the whole write. Each file is synced before the next one is
    // written.
    if (!files[i].text || !hoWriteSaveArchiveAt(path.c_str(), *files[i].text) || !hostSyncPath(path.c_str()))
      return failed(target, "cannot write " + path, temporary);
    if (i + 1 < files.size()) hostPausePoint("set-file", path.c_str());
  }
  // The lock is taken only after the set's own files are written, so long writes do not block
  // readers.
  std::lock_guard<std::mutex> guard(setLock());
  // The files of the current set that this one keeps.
  const Listing present = listFolder(target);
  const std::string source = setPath(target, present.newest);
  // With no set yet, the loose .sav files in the folder itself are the ones carried over.
  const Listing current = present.newest < 0 ? present : listFolder(source);
  for (const std::string& name : current.files) {
    bool replaced = false;
    for (const HoSaveSetFile& file : files) replaced = replaced || file.name == name;
    // Kept files are hard-linked rather than copied.
    if (!replaced && !hostLinkFile((source + "/" + name).c_str(), (temporary + "/" + name).c_str()))
      return failed(target, "cannot keep " + source + "/" + name, temporary);
  }
  if (!hostSyncPath(temporary.c_str())) return failed(target, "cannot flush " + temporary, temporary);
  hostPausePoint("set-commit", temporary.c_str());
  // One rename makes the whole set current.
  std::string committed;
  // Example: with newest set 5, set.6 is tried first. With no set, or only set.0, set.1 is tried.
  // A failed rename moves to the next number only when the candidate already exists, and stops
  // otherwise.
  long long number = present.newest < 1 ? 1 : present.newest + 1;
  for (int attempt = 0; attempt < kNumberTries && committed.empty(); attempt++, number++) {
    const std::string candidate = setPath(target, number);
    if (hostRenameFile(temporary.c_str(), candidate.c_str()))
      committed = candidate;
    else if (!hostPathExists(candidate.c_str()))
      break;
  }
  if (committed.empty()) return failed(target, "cannot rename " + temporary + " to a set of its own", temporary);
  hostSyncPath(target.c_str());
  hostPausePoint("set-old", committed.c_str());
  // The older sets, the files of a folder written before sets, and sets whose write was cut short.
  for (const auto& [older, name] : present.sets)
    if (older < number) hostRemoveTree((target + "/" + name).c_str());
  for (const std::string& name : present.files) hostRemoveFile((target + "/" + name).c_str());
  // Leftover temporary set folders from writes that did not finish are removed.
  hostRemoveStaleTemporaries((target + "/set").c_str());
  return true;
}

std::string hoCurrentSaveSet(const std::string& folder, bool logFallback) {
  const std::string target = hoSaveFilePath(folder.c_str());
  std::lock_guard<std::mutex> guard(setLock());
  const std::string current = setPath(target, listFolder(target).newest);
  // Each leftover temporary logs a warning that names the set being read instead.
  if (logFallback)
    for (const std::string& cut : hostStaleTemporaries((target + "/set").c_str()))
      logWarning("Save %s: its newest save was not written whole (%s was left by a write that did not finish); "
                 "reading the one before it, %s",
                 target.c_str(), cut.c_str(), current == target ? "the save folder's own files" : current.c_str());
  return current;
}

HoSaveArchiveRead hoReadSaveSetDocument(const std::string& folder, const char* name, pugi::xml_document* document,
                                        std::string* reason) {
  const std::string target = hoSaveFilePath(folder.c_str());
  if (target.empty() || !name) return HoSaveArchiveRead::Missing;
  std::lock_guard<std::mutex> guard(setLock());
  // The read stays under the lock, so a concurrent commit cannot remove the set mid-read.
  const std::string path = setPath(target, listFolder(target).newest) + "/" + name;
  return hoReadSaveDocument(path.c_str(), document, reason);
}

HoSaveArchiveRead hoReadSaveSetArchive(const std::string& folder, const char* name, std::string* text) {
  const std::string target = hoSaveFilePath(folder.c_str());
  if (target.empty() || !name) return HoSaveArchiveRead::Missing;
  std::lock_guard<std::mutex> guard(setLock());
  const std::string path = setPath(target, listFolder(target).newest) + "/" + name;
  return hoReadSaveArchive(path.c_str(), text);
}
