// Hit masks: the input as the ".hit" file of an element's picture, loaded as scene loading does and hit
// at points over and around the element.
#include "FuzzData.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "core/HoApplication.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DataFolder& folder = fuzz::data();
  static HoScene* scene = [] {
    auto* made = new HoScene(nullptr);
    made->fullName = HoApplication::intern("room");
    return made;
  }();
  static ESceneElement* element = [] {
    ESceneElement* e = scene->elementPool.allocate();
    e->attach(scene, "door");
    scene->elements.add(e);
    HoSceneImage* image = scene->sceneImagePool.allocate();
    image->name = HoApplication::intern("scenes/room/door.png");
    e->renderable = image;
    e->baseWidth = 97;
    e->baseHeight = 61;
    e->sx.setNumber(1);
    e->sy.setNumber(1);
    e->x.setNumber(100);
    e->y.setNumber(100);
    e->updateTransform();
    return e;
  }();
  folder.write("scenes/room/door.hit", data, size);
  element->loadHitMask();
  for (float y = 40; y <= 160; y += 3.7f)
    for (float x = 40; x <= 160; x += 2.9f) element->hitTest(x, y);
  element->freeHitMask();
  return 0;
}
