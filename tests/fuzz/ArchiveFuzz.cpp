// Data archives: the input opened as a ZIP archive (without and with a password) and as a tar archive;
// every entry listed, queried and read whole.
#include <string>
#include <vector>

#include "FuzzData.h"
#include "platform/KResourceArchiveTar.h"
#include "platform/KResourceArchiveZip.h"
#include "platform/KResourceFile.h"

namespace {

bool collect(const char* name, bool isFolder, void* user) {
  auto* names = static_cast<std::vector<std::pair<std::string, bool>>*>(user);
  if (names->size() < 64) names->emplace_back(name, isFolder);
  return true;
}

void walk(KResourceArchive* archive) {
  std::vector<std::pair<std::string, bool>> names;
  archive->listEntries("", collect, &names);
  for (size_t i = 0; i < names.size(); i++) {
    const std::string name = names[i].first;  // the list grows below
    if (names[i].second) {
      archive->listEntries(name.c_str(), collect, &names);
      continue;
    }
    KResourceInfo info;
    archive->queryEntry(name.c_str(), &info);
    char* bytes = nullptr;
    uint32_t size = 0;
    if (archive->readEntry(name.c_str(), &bytes, &size)) delete[] bytes;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DataFolder& folder = fuzz::data();
  folder.write("fuzz.pak", data, size);
  const std::string path = folder.absolute("fuzz.pak");
  for (const char* password : {static_cast<const char*>(nullptr), "fuzz"}) {
    KResourceArchiveZip zip;
    if (zip.openArchive(path.c_str(), 0, password) == 0) walk(&zip);
  }
  KResourceArchiveTar tar;
  if (tar.openArchive(path.c_str(), 0, nullptr) == 0) walk(&tar);
  return 0;
}
