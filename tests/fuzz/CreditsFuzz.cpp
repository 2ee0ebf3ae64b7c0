// Credits workbooks: "<scene folder>/credits.xml" read by the credits scene, lines, styles, skipped rows
// and the split into columns.
#include "FuzzData.h"
#include "core/HoApplication.h"
#include "minigames/ESceneCredits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DataFolder& folder = fuzz::data();
  static ESceneCredits* scene = [&folder] {
    folder.strings.registerNames();
    auto* made = new ESceneCredits(nullptr);
    made->folder = HoApplication::intern("data/credits");
    return made;
  }();
  folder.write("data/credits/credits.xml", data, size);
  scene->readCreditsFile();
  return 0;
}
