// A timed change applied to one scene element. The element's tick updates its effects in list order and
// finishes and deletes an effect on the tick after it is done; the virtual operations keep their order in
// every effect class.
#pragma once

#include <cstdint>

#include "SceneObjects/KVector2.h"

class ESceneElement;
class HoEffect;
class HoRenderable;
class HoScene;
class HoScriptClosure;
class HoScriptCommand;
class HoScriptContext;
class HoScriptFunction;
class HoTexture;

// Effect kind numbers; two effects of one kind on one element do not run together.
enum HoEffectKind : int32_t {
  HO_EFFECT_GRADIENT = 0,
  HO_EFFECT_MOVE = 1,
  HO_EFFECT_EXPLODE = 3,
  HO_EFFECT_SAND = 4,
  HO_EFFECT_ROTATE = 5,  // HoEffectRotate and HoEffectRotateTo
  HO_EFFECT_CHANGE_PAGE = 6,
  HO_EFFECT_WOBBLE = 7,
  HO_EFFECT_WOBBLE_ONCE = 8,
  HO_EFFECT_ROPE = 9,
  HO_EFFECT_BLACK_HOLE = 10,
  HO_EFFECT_ROTATE_AROUND = 11,
  HO_EFFECT_BRUSH = 12,
  HO_EFFECT_TICK = 14,
  HO_EFFECT_STRETCH = 15,
  HO_EFFECT_GHOST = 17,
  HO_EFFECT_HOVER = 18,
};

// A completion or tick callback.
struct HoEffectCallback {
  enum Kind : int32_t { None = 0, Closure = 1, Function = 2, Plain = 3, SceneMember = 4 };
  int32_t kind = None;
  HoScriptClosure* closure = nullptr;             // Closure, owned by the effect
  HoScriptFunction* function = nullptr;           // Function
  void (*plain)(HoEffect* effect) = nullptr;      // Plain
  void (HoScene::*member)(HoEffect* effect) = nullptr;  // SceneMember, called on the element's scene
};

// The duration of an effect that never ends by itself.
constexpr uint32_t kEffectEndless = 0xFFFFFFFFu;

class HoEffect {
 public:
  // Kind and element; the script is the element's scene script; the serial id is the next of the run.
  HoEffect(ESceneElement* element, int32_t kind);
  HoEffect(const HoEffect&) = delete;
  HoEffect& operator=(const HoEffect&) = delete;

  // Clears the element's drawing effect when it is this one; frees the callbacks' closures unrun.
  virtual ~HoEffect();
  // One tick: count + 1; the tick callback below the duration, else done; a running effect that draws
  // instead of its element becomes the element's drawing effect.
  virtual void update();
  virtual void draw(float alpha);
  // Clips the window to the screen rectangle of the element (null: the effect element's crop element);
  // false, changing nothing, without one.
  virtual bool beginClip(ESceneElement* clipElement);
  virtual void endClip();
  // Runs the completion callback (once; a closure is freed after it ran).
  virtual void finish();
  // Marks the other effect done when it has this kind and this element.
  virtual void supersede(HoEffect* other);

  // Runs a callback: a closure after "#effect_id" and "#effect_element" are set again; a script function
  // with its first declared formal := the element and its second := the serial id; a plain function with
  // the effect; a member function on the element's scene.
  void runCompletion(HoEffectCallback& callback);
  // Seconds to ticks as the effect constructors count them: × 100, truncated (negative and NaN give 0).
  static uint32_t ticksOf(float seconds);
  // The serial id the next effect will get.
  static uint32_t nextSerial();
  // The source rectangle (x1, y1, x2, y2) of the frame an effect draws of the element's picture: frame 0
  // when the property "animate_frames" is a negative number, the content's tick counter when it is a
  // positive number, else the element's clock (rounded). Zeros without a picture.
  static void animateFrames(ESceneElement* element, float* rect);

  int32_t kind = 0;
  HoScriptContext* script = nullptr;
  ESceneElement* element = nullptr;
  HoEffectCallback completion;
  HoEffectCallback tickCallback;
  uint32_t serial = 0;
  uint32_t count = 0;
  uint32_t duration = 0;
  uint8_t drawsElement = 1;  // 0: the element is not drawn while the effect is its drawing effect
  uint8_t drawsInstead = 0;  // the effect draws in place of the element while it runs
  uint8_t done = 0;
  uint8_t savedClipEnabled = 0;
  float savedClip[4] = {0, 0, 0, 0};
};

// Binds a new effect to the running script, as the effect commands do: the effect's script := the context;
// "#effect_id" := its serial id; callbacks from parameters c and c+1 of the command (a block at c: the
// completion, a blocking closure of it; a function f at c: with a function g at c+1, f the tick callback
// and g the completion; with a block at c+1, f the tick callback and a closure of the block the
// completion; else f the completion); every effect already on the element is offered to the new one's
// supersede; the effect is appended to the element's effect list; "#effect_element" := the element.
// c < 0 binds no callbacks. Deletes the effect and returns false when it has no element.
bool bindEffectToScript(HoEffect* effect, int c, HoScriptContext* context, HoScriptCommand* command);

// Adds one quad of the texture to the sprite batch (bound with the blend kind): the source rectangle
// (x1, y1, x2, y2) onto the corners TL, TR, BR, BL, in the colour (r, g, b, a).
void addEffectQuad(HoTexture* texture, int blendKind, const float* colour, const float* source, const float* corners);

// The point at t of the Bézier curve of `count` control points (de Casteljau, in a shared buffer).
KVector2 evaluateBezier(const KVector2* points, int count, float t);

// The renderable's current picture as width × height 32-bit pixels (alpha in bits 24-31) in a new array the
// caller frees with delete[]; false (nothing allocated) when it cannot be read.
bool readRenderablePixels(HoRenderable* renderable, int* width, int* height, uint32_t** pixels);
