// Localization workbooks: the spreadsheet and list forms of data/texts/Localization.xml.
#include "FuzzData.h"
#include "core/HoApplication.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DataFolder& folder = fuzz::data();
  static HoApplication* application = new HoApplication(nullptr);
  folder.write("data/texts/Localization.xml", data, size);
  application->loadLocalization();
  application->getLocalizedText("key", 0);
  return 0;
}
