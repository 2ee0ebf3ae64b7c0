// The hidden-object scene classes as far as the scene system uses them (declaration; defined with the
// hidden-object scenes).
#pragma once

#include "SceneObjects/HoScene.h"
#include "script/HoWeakLink.h"

class HoSceneHo : public HoScene {
 public:
  explicit HoSceneHo(HoContent* content) HO_WEAK_LINK;

  // Draws the hidden-object list in place of the inventory counters.
  void drawHoList() HO_WEAK_LINK;

  bool finished = false;  // "_IsHOFinished": every item of the list was found
};

class HoSceneIho : public HoScene {
 public:
  explicit HoSceneIho(HoContent* content) HO_WEAK_LINK;

  // Binds the pieces of a sub-scene of this scene once the sub-scene is initialised.
  void bindIhoPieces(HoScene* subScene) HO_WEAK_LINK;
  void drawItemBar() HO_WEAK_LINK;
};
