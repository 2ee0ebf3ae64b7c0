/*
 * Helpers the mini-game scenes share: calling scene-script functions by name with numeric
 * arguments, reading numeric element properties, showing and hiding elements, and making a place
 * element borrow a template's picture. HoTemplateHolds keeps one acquire for each distinct
 * element, on its own picture and on its particle system, and releaseAll or the destructor undoes
 * them together.
 */
#include "minigames/HoMiniGameSupport.h"

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoParticleSystem.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "core/HoResourceManager.h"
#include "script/HoScriptContext.h"

HoScriptFunction* miniGameFunction(HoScene* scene, const char* name) {
  HoScriptContext* context = scene ? scene->scriptContext : nullptr;
  HoScriptFunction* function = context && name ? context->functions.find(name) : nullptr;
  // An entry with neither a defining command nor a native body counts as undefined, so callers
  // treat it like a missing name.
  return function && (function->definingCommand || function->nativeBody) ? function : nullptr;
}

void callMiniGameEvent(HoScene* scene, const char* name, const float* numbers, int count) {
  HoScriptFunction* function = miniGameFunction(scene, name);
  if (!function) return;
  for (int i = 0; i < count; i++)
    if (EValue* formal = function->formal(i + 1)) formal->setNumber(numbers[i]);
  function->call(false, nullptr);
}

float templateNumber(ESceneElement* element, const char* name) {
  if (!element || !name) return 0;
  ENamedValue* property = element->getProperty(name, true);
  if (!property) return 0;
  if (property->value.kind == EValueKind::None) property->value.setNumber(0);
  return numberOf(property->value);
}

void showElement(ESceneElement* element) {
  if (!element) return;
  element->visible = 1;
  element->alpha.setNumber(1.0f);
}

void hideElement(ESceneElement* element) {
  if (element) element->visible = 0;
}

void showTemplateInPlace(ESceneElement* place, ESceneElement* templateElement) {
  if (!place || !templateElement) return;
  // Only the first borrow saves the place's own picture. On a later call imageElement is already
  // set, so a template's picture never overwrites the saved one.
  if (!place->imageElement && !place->savedRenderable) place->savedRenderable = place->renderable;
  place->imageElement = templateElement;
  place->renderable = templateElement->renderable;
}

void HoTemplateHolds::hold(ESceneElement* element) {
  if (!element) return;
  for (int i = 0; i < elements.count; i++)
    if (elements.data[i] == element) return;
  elements.add(element);
  // Only an element that shows its own picture is acquired; one that borrows a template's picture
  // through imageElement is not.
  if (HoRenderable* picture = element->imageElement ? nullptr : element->renderable) {
    picture->acquire();
    pictures.add(picture);
  }
  HoResourceManager* manager = HoResourceManager::current();
  if (element->particleSystem && manager) {
    HoResource* system = element->particleSystem;
    manager->acquire(system);
    resources.add(system);
  }
}

void HoTemplateHolds::releaseAll() {
  for (int i = 0; i < pictures.count; i++) pictures.data[i]->release();
  if (HoResourceManager* manager = HoResourceManager::current())
    for (int i = 0; i < resources.count; i++) manager->release(resources.data[i]);
  // The counts are cleared so that the destructor's call after an explicit releaseAll releases
  // nothing a second time.
  pictures.count = 0;
  resources.count = 0;
  elements.count = 0;
}
