// An untangle scene played whole (scene file and script): the pins dragged about as a player drags them.
#include "SceneObjects/ESceneElement.h"
#include "ScenePlay.h"
#include "minigames/HoSceneUntangle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::playScene({"data/main/scenes/mg_untangle", "mg_untangle", ""}, data, size, [](HoScene* scene, int tick) {
    auto* puzzle = dynamic_cast<HoSceneUntangle*>(scene);
    if (!puzzle || puzzle->pins.count == 0 || tick % 10 != 0) return;
    ESceneElement* pin = puzzle->pins.data[(tick / 10) % puzzle->pins.count];
    pin->x.setNumber(static_cast<float>((tick * 37) % 1024));
    pin->y.setNumber(static_cast<float>((tick * 53) % 768));
  });
  return 0;
}
