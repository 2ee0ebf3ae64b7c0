// Strategy guides: "data/strategy_guide/guide.xml" read by the guide scene, then its limits applied and
// its pages turned.
#include "FuzzData.h"
#include "minigames/HoSceneStrategyGuide.h"
#include "script/HoScriptContext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DataFolder& folder = fuzz::data();
  static HoSceneStrategyGuide* scene = [&folder] {
    folder.strings.registerNames();
    return new HoSceneStrategyGuide(nullptr);
  }();
  folder.write("data/strategy_guide/guide.xml", data, size);
  // The limits come from the input's size (none for a multiple of 7), so that both the reading and the
  // set-up cut some guides.
  const float limit = static_cast<float>(size % 7);
  scene->scriptContext->getVariable("#e_limit_guide_steps")->value->setNumber(limit);
  scene->scriptContext->getVariable("#e_limit_guide_imgs")->value->setNumber(limit / 2);
  scene->readGuide();
  scene->setUp();
  scene->nextPage();
  scene->nextPage();
  scene->previousPage();
  scene->gotoPage(1, 99);
  scene->gotoContents();
  return 0;
}
