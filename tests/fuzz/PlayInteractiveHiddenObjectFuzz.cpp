// An interactive hidden-object scene played whole (scene file and script): its item bar stepped every tick as
// while it is the main scene, and its items drawn in the bar's order.
#include "ScenePlay.h"
#include "game/HoSceneIho.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::playScene({"data/main/scenes/room2/iho_cellar", "iho_cellar", ""}, data, size, [](HoScene* scene, int) {
    if (HoSceneIho* interactive = HoSceneIho::of(scene)) interactive->updateItemBar();
  });
  return 0;
}
