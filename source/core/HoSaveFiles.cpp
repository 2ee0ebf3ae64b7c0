#include "core/HoSaveFiles.h"

#include <cstring>
#include <ctime>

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
  if (name && !std::strchr(name, '/') && !std::strchr(name, '\\') && !std::strstr(name, "..")) return true;
  logMessage("ERROR: %s name '%s' cannot be a file name", what, name ? name : "");
  return false;
}

std::string hoReplaceExtension(const std::string& path, const char* extension) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
    return path.substr(0, dot) + extension;
  return path + extension;
}

bool hoWriteSaveArchive(const char* path, const std::string& text) {
  const std::string target = hoSaveFilePath(path);
  if (target.empty()) return false;
  const std::string temporary = hostTemporaryPathFor(target.c_str());
  KResourceArchiveZipWriter writer;
  bool ok = writer.create(temporary.c_str()) &&
            writer.addFile(kEntryName, text.data(), text.size(), nullptr, static_cast<int64_t>(std::time(nullptr)));
  ok = writer.close() && ok;
  if (!ok) {
    logMessage("ERROR: cannot write save file %s", target.c_str());
    hostRemoveFile(temporary.c_str());
    return false;
  }
  return hostCommitFile(temporary.c_str(), target.c_str(), nullptr);
}

HoSaveArchiveRead hoReadSaveArchive(const char* path, std::string* text) {
  const std::string target = hoSaveFilePath(path);
  HostFileStat st;
  if (target.empty() || !hostStatExact(target.c_str(), &st) || st.isFolder) return HoSaveArchiveRead::Missing;
  KResourceArchiveZip archive;
  char* data = nullptr;
  uint32_t size = 0;
  if (archive.openArchive(target.c_str(), 0, nullptr) != K_RES_OK || !archive.readEntry(kEntryName, &data, &size)) {
    logMessage("ERROR: damaged save file %s", target.c_str());
    return HoSaveArchiveRead::Damaged;
  }
  text->assign(data, size);
  delete[] data;
  return HoSaveArchiveRead::Read;
}

void hoKeepDamagedFile(const char* path, const char* backupPath) {
  if (hostCopyFile(hoSaveFilePath(path).c_str(), hoSaveFilePath(backupPath).c_str()))
    logMessage("Warning: the unreadable file %s is kept as %s", path, backupPath);
}
