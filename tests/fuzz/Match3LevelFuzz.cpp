// Level files of the second match-3 game: read as a match-3 scene reads its own, then the board laid out
// from them and played for a few ticks (spawners, falls, lines and hints all follow the file's records).
#include "FuzzData.h"
#include "SceneObjects/ESceneElement.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "minigames/match3/EMatch3.h"
#include "minigames/match3/ETable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DataFolder& folder = fuzz::data();
  screenWidth = 1024;
  screenHeight = 768;
  folder.write("levels/fuzz.m3bin", data, size);
  NSMatch3::EMatch3 scene(nullptr);
  scene.folder = HoApplication::intern("levels");
  scene.fileName = scene.fullName = HoApplication::intern("fuzz");
  const char* names[] = {"match3", "match3_b", "figure_00", "figure_01", "figure_02", "figure_03"};
  for (int i = 0; i < 6; i++) {
    ESceneElement* element = scene.elementPool.allocate();
    element->attach(&scene, names[i]);
    element->baseWidth = element->baseHeight = i < 2 ? 640.0f : 56.0f;
    element->sx.setNumber(1);
    element->sy.setNumber(1);
    element->index.setNumber(i < 2 ? static_cast<float>(i) : static_cast<float>(i - 2));
    scene.elements.add(element);
    scene.updateList.add(element);
  }
  scene.initialize();
  scene.setUp();
  for (int i = 0; i < scene.boards->count; i++) scene.boards->data[i]->dropSpeedValue.setNumber(16);
  for (int tick = 0; tick < 40; tick++) scene.update();
  return 0;
}
