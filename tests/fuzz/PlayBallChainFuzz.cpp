// A ball-chain scene played whole (scene file and script, whose main points make the path): the gun aimed
// about and fired, the balls in the gun swapped, as a player's pointer and clicks do.
#include "ScenePlay.h"
#include "minigames/zuma/HoSceneZuma.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::playScene({"data/main/scenes/zuma", "zuma", ""}, data, size, [](HoScene* scene, int tick) {
    if (auto* chain = dynamic_cast<HoSceneZuma*>(scene))
      fuzz::aimAndFire(scene, tick, [chain] { chain->fire(); }, [chain] { chain->swapBullets(); });
  });
  return 0;
}
