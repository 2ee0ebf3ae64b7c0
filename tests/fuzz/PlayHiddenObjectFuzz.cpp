// A hidden-object list scene played whole (scene file and script, which starts the game with "ho_do_init"):
// objects found one after the other and at random, as clicks and hints find them.
#include "ScenePlay.h"
#include "game/HoSceneHo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::playScene({"data/main/scenes/room2/ho_cellar", "ho_cellar", ""}, data, size, [](HoScene* scene, int tick) {
    HoSceneHo* hidden = HoSceneHo::of(scene);
    if (!hidden) return;
    if (tick % 15 == 5) hidden->pickNextItem();
    if (tick % 40 == 30) hidden->findRandomItem();
  });
  return 0;
}
