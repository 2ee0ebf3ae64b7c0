// A bubble-shooter scene played whole (scene file and script, with its level lines): the gun aimed about and
// fired, the bubbles in the gun swapped, as a player's pointer and clicks do.
#include "ScenePlay.h"
#include "minigames/bubble/HoSceneBubbleShooter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::playScene({"data/main/scenes/bubbleshooter", "bubbleshooter", ""}, data, size, [](HoScene* scene, int tick) {
    auto* shooter = dynamic_cast<HoSceneBubbleShooter*>(scene);
    if (!shooter) return;
    HoScriptContext* global = scene->scriptContext->globalContext();
    global->getVariable("##pointer_x")->value->setNumber(static_cast<float>((tick * 41) % 1024));
    global->getVariable("##pointer_y")->value->setNumber(static_cast<float>((tick * 13) % 768));
    if (tick % 7 == 0) shooter->fire();
    if (tick % 45 == 20) shooter->switchBubbles();
  });
  return 0;
}
