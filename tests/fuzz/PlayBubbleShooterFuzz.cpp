// A bubble-shooter scene played whole (scene file and script, with its level lines): the gun aimed about and
// fired, the bubbles in the gun swapped, as a player's pointer and clicks do.
#include "ScenePlay.h"
#include "minigames/bubble/HoSceneBubbleShooter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::playScene({"data/main/scenes/bubbleshooter", "bubbleshooter", ""}, data, size, [](HoScene* scene, int tick) {
    if (auto* shooter = dynamic_cast<HoSceneBubbleShooter*>(scene))
      fuzz::aimAndFire(scene, tick, [shooter] { shooter->fire(); }, [shooter] { shooter->switchBubbles(); });
  });
  return 0;
}
