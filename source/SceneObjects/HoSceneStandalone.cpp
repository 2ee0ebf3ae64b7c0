#include "SceneObjects/HoSceneStandalone.h"

#include "SceneObjects/HoScene.h"
#include "SceneObjects/SceneTypeResolver.h"
#include "core/HoApplication.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptStandalone.h"

HoScene* makeSceneOnItsOwn(const char* folder, const char* name) {
  const char* sceneName = HoApplication::intern(name);
  HoScene* scene = SceneTypeResolver::instance()->resolve(sceneName, nullptr);
  scene->fileName = sceneName;
  scene->fullName = sceneName;
  scene->folder = HoApplication::intern(folder);
  scene->nameValue.setText(sceneName);
  scene->localNameValue.setText(sceneName);
  // No owner and not a zoom zone: a location, which holds its resources on demand like every scene that is
  // not a system scene.
  scene->kindFlags |= kSceneLocation;
  scene->onDemandResources = 1;
  scene->lazy = 1;
  return scene;
}

void enterSceneOnItsOwn(HoScene* scene) {
  scene->ensureLoaded();
  // The set-up a content gives its scenes once they are loaded.
  scene->setUp();
  scene->enter();
  scene->entered();
}

void tickSceneOnItsOwn(HoScene* scene) {
  scene->applyAnimationTracks(false);
  runStandaloneTick(scene->scriptContext);
  scene->update();
}

ESceneElement* topElementAt(HoScene* scene, float x, float y) {
  for (int i = 0; i < scene->elements.count; i++) {
    ESceneElement* element = scene->elements.data[i];
    if (element->visible && element->hitTest(x, y)) return element;
  }
  return nullptr;
}
