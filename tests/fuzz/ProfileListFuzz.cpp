// The profile list: the input's first byte chooses the form, the rest is the list file (binary) or the
// text of the list folder's "global.sav" (XML); the content reads it as at load, then writes it back.
#include <string>

#include "ProfileSupport.h"
#include "core/HoSaveFiles.h"
#include "game/HoContent.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string state = fuzz::freshStateFolder();
  const bool xml = data[0] & 1;
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  HoContent content(nullptr, "ch1", "ch1");
  content.xmlSaves = xml ? 1 : 0;
  if (xml) {
    hoWriteSaveArchive((state + "/profiles/global.sav").c_str(), rest);
  } else if (FILE* out = std::fopen((state + "/profiles.sav").c_str(), "wb")) {
    std::fwrite(rest.data(), 1, rest.size(), out);
    std::fclose(out);
  }
  if (content.profiles.readProfilesList() && !xml) content.profiles.saveProfilesList();
  return 0;
}
