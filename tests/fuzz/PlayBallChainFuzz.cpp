// A ball-chain scene played whole (scene file and script, whose main points make the path): the gun aimed
// about and fired, the balls in the gun swapped, as a player's pointer and clicks do.
#include "ScenePlay.h"
#include "minigames/zuma/HoSceneZuma.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::playScene({"data/main/scenes/zuma", "zuma", ""}, data, size, [](HoScene* scene, int tick) {
    auto* chain = dynamic_cast<HoSceneZuma*>(scene);
    if (!chain) return;
    HoScriptContext* global = scene->scriptContext->globalContext();
    global->getVariable("##pointer_x")->value->setNumber(static_cast<float>((tick * 41) % 1024));
    global->getVariable("##pointer_y")->value->setNumber(static_cast<float>((tick * 13) % 768));
    if (tick % 7 == 0) chain->fire();
    if (tick % 45 == 20) chain->swapBullets();
  });
  return 0;
}
