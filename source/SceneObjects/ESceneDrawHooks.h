// Objects a scene or an element asks before drawing: an element's draw guards, a scene's pre-draw and
// post-draw hooks (held as void* in their lists).
#pragma once

class ESceneElement;
class HoScene;
class KWindow;

// The window scenes draw into: the game's, else the one the graphics layer is bound to (tools, tests).
KWindow* sceneWindow();

class EElementDrawGuard {
 public:
  virtual ~EElementDrawGuard() = default;
  // False refuses the element's draw.
  virtual bool allowsDraw(ESceneElement* element, float alpha) = 0;
};

class ESceneDrawHook {
 public:
  virtual ~ESceneDrawHook() = default;
  // Before the scene draws: false suppresses the scene. After: false leaves the view and clip as they are.
  virtual bool beforeDraw(HoScene* scene) = 0;
  virtual bool afterDraw(HoScene* scene) = 0;
};
