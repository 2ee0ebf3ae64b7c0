// Save archives: the input as a save folder's "global.sav", read into a save document as a load does (the
// ZIP file, its entry "data.xml", the XML) and as the raw text of its entry.
#include <pugixml.hpp>
#include <string>

#include "FuzzData.h"
#include "SceneObjects/HoSaveDocument.h"
#include "core/HoSaveFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DataFolder& folder = fuzz::data();
  const std::string path = folder.absolute(folder.write("save/global.sav", data, size));
  pugi::xml_document document;
  HoSaveDocument::readSavFile(&document, path.c_str());
  std::string text;
  hoReadSaveArchive(path.c_str(), &text);
  return 0;
}
