// The stepping of a content's mini-scenes: opening one over the main scene into the stack of its "#layer",
// closing one or all, and the zoom step that places each and drives the main scene's camera. The stacks
// themselves are the content's (`EContent::lowerMiniScenes`, `upperMiniScenes`).
#pragma once

#include <cstdint>

#include "core/EArray.h"

class ESceneElement;
class HoContent;
class HoScene;
struct EMiniSceneInfo;

class HoMiniScenes {
 public:
  explicit HoMiniScenes(HoContent* content) : content(content) {}

  // Opens the scene over the main scene as a record of the lower ("#layer" below 2) or upper stack. A plus
  // scene that is open closes instead; an open scene moves to the top of its stack.
  void openMiniScene(HoScene* scene, ESceneElement* source, bool transparent);
  // Closes the scene (null: the top one) over `duration` ticks (negative: its "#close_time"; 0: at once).
  void closeMiniScene(HoScene* scene, int duration);
  // Closes every mini-scene whose "#e_block_autoclose" is not set and gives its script one quick pass.
  void closeAllMiniScenes();
  // The zoom step of every record, then the records whose closing ended are deleted.
  void updateMiniScenes();
  // The last mini-scene of the upper stack, else of the lower one; null when none is open.
  HoScene* topMiniScene();

 private:
  void updateMiniSceneZoom(EMiniSceneInfo* info);
  // The stack a scene opens in, by its "#layer".
  EArray<EMiniSceneInfo*, 0>& miniSceneStack(HoScene* scene);

  HoContent* content;
  // The zoom zones' bounce ("scenes.zoom_zones.bounce"), with the coefficients of p to p^5, read at each
  // opening.
  static constexpr float kZoomBounceDefaults[5] = {-0.3f, 5.1f, -5.0f, 2.5475f, -1.3475f};
  uint8_t zoomBounceOn = 0;
  float zoomBounceCoefficients[5] = {-0.3f, 5.1f, -5.0f, 2.5475f, -1.3475f};
};
