// What the mini-game scenes share: script events called by name with numbers for their declared
// parameters, numeric properties of template elements, the place elements that show a template's picture,
// and the uses of template pictures a game holds while it is set up.
#pragma once

#include "core/EArray.h"

class ESceneElement;
class HoRenderable;
class HoResource;
class HoScene;
class HoScriptFunction;

// The scene script's function of that interned name when the script defines it (a body or a native one);
// null otherwise, also before the name was ever used.
HoScriptFunction* miniGameFunction(HoScene* scene, const char* name);

// Calls the scene script's function of that interned name when it is defined, its declared parameters 1 to
// `count` (as far as it declares them) set to the numbers first.
void callMiniGameEvent(HoScene* scene, const char* name, const float* numbers = nullptr, int count = 0);

// The number of the element's bag property of that interned name; a missing property is created with the
// number 0 (also one that is there without a value).
float templateNumber(ESceneElement* element, const char* name);

// Shown as the script's "show" does (visible, full alpha), and hidden.
void showElement(ESceneElement* element);
void hideElement(ESceneElement* element);

// The place element shows the picture of the template: the first time (no template remembered, no own
// picture kept) it keeps its own picture aside; it then remembers the template.
void showTemplateInPlace(ESceneElement* place, ESceneElement* templateElement);

// One use of the pictures and particle systems of template elements, held from a game's set-up to its
// clearing: bubbles and balls made from a template release the template's resources when they are deleted,
// which must not unload a picture that other bubbles and the gun still show.
class HoTemplateHolds {
 public:
  HoTemplateHolds() = default;
  ~HoTemplateHolds() { releaseAll(); }
  HoTemplateHolds(const HoTemplateHolds&) = delete;
  HoTemplateHolds& operator=(const HoTemplateHolds&) = delete;

  // Holds the element's own picture and particle system, once per element.
  void hold(ESceneElement* element);
  void releaseAll();
  int count() const { return elements.count; }

 private:
  EArray<ESceneElement*, 0> elements;
  EArray<HoRenderable*, 0> pictures;
  EArray<HoResource*, 0> resources;
};
