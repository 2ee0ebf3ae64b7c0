// A strategy-guide scene played whole (scene file, script, "data/strategy_guide/guide.xml"): the pages turned
// forwards, back, to the contents and to a chapter, and the guide closed and opened again as a mini-scene.
#include "ScenePlay.h"
#include "minigames/HoSceneStrategyGuide.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::playScene({"data/main/scenes/strategy_guide", "strategy_guide", "data/strategy_guide/guide.xml"}, data, size,
                  [](HoScene* scene, int tick) {
                    auto* guide = dynamic_cast<HoSceneStrategyGuide*>(scene);
                    if (!guide) return;
                    switch (tick % 60) {
                      case 10: guide->nextPage(); break;
                      case 20: guide->nextPage(); break;
                      case 30: guide->previousPage(); break;
                      case 40: guide->gotoPage(tick / 60, tick % 7); break;
                      case 50: guide->gotoContents(); break;
                      default: break;
                    }
                    if (tick == 150) {
                      guide->close();
                      guide->closed();
                      guide->open();
                      guide->opened();
                    }
                  });
  return 0;
}
