// hotool pak ls|cat|make: list, read and write data archives (password from HO_ARCHIVE_PASSWORD).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "HotoolCommand.h"
#include "core/EArchiveResourceLoader.h"
#include "platform/KResourceArchive.h"
#include "platform/KResourceArchiveZipWriter.h"
#include "platform/KSystem.h"

namespace {

namespace fs = std::filesystem;

const char* const kUsage = "pak ls ARCHIVE [PREFIX] | pak cat ARCHIVE PATH | pak make OUT DIR";

// Mounts `path` with the password setting; the archive, or null with a message.
KResourceArchive* mountForTool(const std::string& path) {
  char password[256];
  // The buffer holds at most 255 characters plus the terminator; a longer HO_ARCHIVE_PASSWORD
  // makes buildPassword fail instead of being cut short.
  if (!EArchiveResourceLoader::buildPassword(password, sizeof password)) {
    std::fprintf(stderr, "hotool pak: HO_ARCHIVE_PASSWORD is longer than 255 characters\n");
    return nullptr;
  }
  unmountArchives();
  // An empty password is passed as null, so the archive is mounted without one.
  int result = mountArchive(path.c_str(), password[0] ? password : nullptr);
  // The password is cleared from the stack as soon as the mount no longer needs it, whether or not
  // the mount worked.
  std::fill(password, password + sizeof password, '\0');
  if (result != K_RES_OK) {
    std::fprintf(stderr, "hotool pak: cannot open archive '%s'\n", path.c_str());
    return nullptr;
  }
  return mountedArchives();
}

// Listing callback that prints each entry as "NAME file" or "NAME folder"; it returns true for
// every entry.
bool printEntry(const char* name, bool isFolder, void*) {
  std::printf("%s %s\n", name, isFolder ? "folder" : "file");
  return true;
}

int list(const std::vector<std::string>& args) {
  KResourceArchive* archive = mountForTool(args[1]);
  if (!archive) return 1;
  // Without a PREFIX argument an empty prefix is passed.
  archive->listEntries(args.size() > 2 ? args[2].c_str() : "", printEntry, nullptr);
  unmountArchives();
  return 0;
}

int cat(const std::vector<std::string>& args) {
  KResourceArchive* archive = mountForTool(args[1]);
  if (!archive) return 1;
  char* data = nullptr;
  uint32_t size = 0;
  bool read = archive->readEntry(args[2].c_str(), &data, &size);
  // The archive is unmounted before the result is checked, so the failure path leaves nothing
  // mounted; `data` is owned by this function and freed with delete[].
  unmountArchives();
  if (!read) {
    std::fprintf(stderr, "hotool pak: cannot read '%s' from '%s' (missing, or wrong password)\n", args[2].c_str(),
                 args[1].c_str());
    return 1;
  }
  // The command succeeds only when every byte reached stdout and the flush worked.
  bool written = std::fwrite(data, 1, size, stdout) == size && std::fflush(stdout) == 0;
  delete[] data;
  return written ? 0 : 1;
}

int make(const std::vector<std::string>& args) {
  const fs::path root = args[2];
  std::error_code error;
  if (!fs::is_directory(root, error)) {
    std::fprintf(stderr, "hotool pak: '%s' is not a folder\n", args[2].c_str());
    return 1;
  }
  char password[256];
  if (!EArchiveResourceLoader::buildPassword(password, sizeof password)) {
    std::fprintf(stderr, "hotool pak: HO_ARCHIVE_PASSWORD is longer than 255 characters\n");
    return 1;
  }
  std::vector<fs::path> paths;
  // Stops at the first listing error, so a partial walk is reported as a failure below and no
  // archive is created.
  for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error))
    paths.push_back(it->path());
  if (error) {
    std::fprintf(stderr, "hotool pak: cannot list '%s'\n", args[2].c_str());
    return 1;
  }
  // Sorting the paths fixes the entry order in the archive whatever order the file system lists
  // them in; a folder also sorts before its contents.
  std::sort(paths.begin(), paths.end());
  unmountArchives();
  // Files are read through the file system archive from here on, so no earlier mount can affect
  // readWholeResource.
  initDirectArchive();
  KResourceArchiveZipWriter writer;
  bool ok = writer.create(args[1].c_str());
  for (const fs::path& path : paths) {
    if (!ok) break;
    // Entry names are relative to DIR with '/' separators, e.g. DIR/art/a.png becomes "art/a.png".
    std::string name = path.lexically_relative(root).generic_string();
    auto stamp = fs::last_write_time(path, error);
    // Modification time in seconds since the Unix epoch, converted from the file clock; 0 when it
    // cannot be read.
    int64_t seconds = error ? 0
                            : std::chrono::duration_cast<std::chrono::seconds>(
                                  std::chrono::file_clock::to_sys(stamp).time_since_epoch())
                                  .count();
    if (fs::is_directory(path)) {
      ok = writer.addFolder(name.c_str(), seconds);
      continue;
    }
    char* bytes = nullptr;
    uint32_t size = 0;
    if (!readWholeResource(path.c_str(), &bytes, &size)) {
      std::fprintf(stderr, "hotool pak: cannot read '%s'\n", path.c_str());
      ok = false;
      break;
    }
    ok = writer.addFile(name.c_str(), bytes, size, password, seconds);
    delete[] bytes;
  }
  // close runs even after a failure, and the archive counts as written only when both the entries
  // and the close succeeded.
  ok = writer.close() && ok;
  std::fill(password, password + sizeof password, '\0');
  if (!ok) {
    std::fprintf(stderr, "hotool pak: cannot write '%s'\n", args[1].c_str());
    return 1;
  }
  return 0;
}

int runPak(const std::vector<std::string>& args) {
  // ls takes the archive and an optional prefix (2 or 3 arguments); cat and make take exactly 3;
  // anything else prints the usage and returns 2.
  if (args.size() >= 2 && args[0] == "ls" && args.size() <= 3) return list(args);
  if (args.size() == 3 && args[0] == "cat") return cat(args);
  if (args.size() == 3 && args[0] == "make") return make(args);
  std::fprintf(stderr, "usage: hotool %s\n", kUsage);
  return 2;
}

}  // namespace

HOTOOL_COMMAND("pak", kUsage, runPak);
