// A credits scene played whole (scene file, script, the workbook "credits.xml" beside them): the roll, and
// the scene entered again halfway.
#include "ScenePlay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::playScene({"data/main/scenes/credits", "credits", "credits.xml"}, data, size, [](HoScene* scene, int tick) {
    if (tick != 150) return;
    scene->leaving();
    scene->leave();
    scene->enter();
    scene->entered();
  });
  return 0;
}
