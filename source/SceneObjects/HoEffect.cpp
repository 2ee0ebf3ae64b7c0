// The effect base: serial ids, the tick step, callbacks, clipping to an element, the frame an effect draws,
// Bézier points, and binding a new effect to the running script.
#include "SceneObjects/HoEffect.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "SceneObjects/ESceneDrawHooks.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneCamera.h"
#include "core/EContent.h"
#include "core/EUtilities.h"
#include "core/HoAngleTables.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "core/HoGame.h"
#include "core/HoTexture.h"
#include "platform/KGraphic.h"
#include "platform/KWindow.h"
#include "script/HoScriptClosure.h"
#include "script/HoScriptContext.h"

namespace {

// Run-wide: ids are never reused.
uint32_t g_nextSerial = 0;

// Each variable is written only when the context has it. A null element clears "#effect_element",
// so it does not keep the value set for an earlier effect.
void setEffectVariables(HoScriptContext* context, uint32_t serial, ESceneElement* element) {
  if (!context) return;
  if (HoScriptVariable* id = context->getVariable("#effect_id")) id->value->setNumber(static_cast<float>(serial));
  if (HoScriptVariable* owner = context->getVariable("#effect_element")) {
    if (element)
      owner->value->setPointer(EValueKind::Element, element);
    else
      owner->value->clear();
  }
}

// Deletes any owned closure and resets every field to the defaults, so the kind becomes None and a
// second call does nothing. The destructor and finish both call it on the same completion slot
// without double-freeing.
void freeCallback(HoEffectCallback& callback) {
  delete callback.closure;
  callback = HoEffectCallback();
}

}  // namespace

// The script is taken from the target's scene and stays null when there is no target or scene. The
// serial is post-incremented, so the first effect of the run gets 0 and the counter moves to 1.
HoEffect::HoEffect(ESceneElement* target, int32_t effectKind)
    : kind(effectKind),
      script(target && target->scene ? target->scene->scriptContext : nullptr),
      element(target),
      serial(g_nextSerial++) {}

// The drawing slot is cleared only while it still points here, so an effect that has since taken
// it keeps it.
HoEffect::~HoEffect() {
  if (element && element->drawingEffect == this) element->drawingEffect = nullptr;
  freeCallback(completion);
  freeCallback(tickCallback);
}

// Reads the counter without consuming it; the next constructed effect gets exactly this value.
uint32_t HoEffect::nextSerial() { return g_nextSerial; }

// Worked example: 1.5 s gives 150 ticks, and 0.004 s gives 0.4, which truncates to 0.
uint32_t HoEffect::ticksOf(float seconds) {
  const float ticks = seconds * 100.0f;
  // The negated test also catches NaN, which fails every comparison, as well as zero and
  // negatives.
  if (!(ticks > 0)) return 0;
  // Times at or past this bound are capped one below kEffectEndless, so a finite time never
  // produces an endless effect.
  if (ticks >= 4294967040.0f) return kEffectEndless - 1;
  return static_cast<uint32_t>(ticks);
}

// count rises before the test. With duration 3, ticks 1 and 2 run the tick callback and tick 3
// sets done. With duration 0 the first tick sets done and the tick callback never runs.
void HoEffect::update() {
  count++;
  if (count < duration)
    runCompletion(tickCallback);
  else
    done = 1;
  // This runs again on every live tick, so the effect reclaims the slot if another effect took it.
  // It stops once done.
  if (!done && drawsInstead && element) element->drawingEffect = this;
}

void HoEffect::draw(float) {}

// For a closure, runCompletion already detaches it before running, so freeCallback here only
// resets the slot. For the other kinds, clearing the kind keeps a second finish from running the
// callback again.
void HoEffect::finish() {
  runCompletion(completion);
  freeCallback(completion);
}

// The effect never supersedes itself. bindEffectToScript calls this on the new effect for each
// older one, so the older effect ends and the new one runs.
void HoEffect::supersede(HoEffect* other) {
  if (other && other != this && other->kind == kind && other->element == element) other->done = 1;
}

// Unknown kinds and None do nothing. Closure and Function callbacks are skipped when their pointer
// is null.
void HoEffect::runCompletion(HoEffectCallback& callback) {
  switch (callback.kind) {
    case HoEffectCallback::Closure:
      setEffectVariables(script, serial, element);
      if (HoScriptClosure* closure = callback.closure) {
        // Comparing addresses tells the completion slot apart from the tick slot; only the
        // completion closure is consumed.
        if (&callback == &completion) {
          // Out of the effect before it runs: what it starts may end this effect's element.
          callback.closure = nullptr;
          callback.kind = HoEffectCallback::None;
          // The slot is emptied before the run, so a later finish or the destructor finds nothing
          // left to free.
          runAndDeleteClosure(closure);
        } else {
          // A tick closure stays owned by the effect and runs again on every tick below the
          // duration.
          closure->run();
        }
      }
      break;
    case HoEffectCallback::Function:
      if (HoScriptFunction* function = callback.function) {
        // Formal 1 gets the element, formal 2 the serial id, each only when declared.
        if (EValue* first = function->formal(1)) {
          if (element)
            first->setPointer(EValueKind::Element, element);
          else
            first->clear();
        }
        if (EValue* second = function->formal(2)) second->setNumber(static_cast<float>(serial));
        function->call(false, nullptr);
      }
      break;
    case HoEffectCallback::Plain:
      if (callback.plain) callback.plain(this);
      break;
    case HoEffectCallback::SceneMember:
      // Called through the member pointer on the element's scene; it does nothing without an
      // element or a scene.
      if (callback.member && element && element->scene) (element->scene->*callback.member)(this);
      break;
    default:
      break;
  }
}

// Maps the element's quad through the camera and lens to screen space and clips to its bounding
// box. With no camera, a = b = cx = cy = 0 and k = c = zoom = 1, and the centre is the half
// screen. That gives scale 1 and dx = dy = 0, so the clip is the quad's box unchanged.
bool HoEffect::beginClip(ESceneElement* clipElement) {
  ESceneElement* target = clipElement ? clipElement : (element ? element->cropElement : nullptr);
  if (!target) return false;
  // The camera comes from the clip target's scene and falls back to the effect element's scene.
  HoSceneCamera* camera = target->scene ? target->scene->camera : (element && element->scene ? element->scene->camera : nullptr);
  float a = 0, b = 0, c = 1, k = 1, cx = 0, cy = 0, zoom = 1, centreX = halfScreenWidth, centreY = halfScreenHeight;
  if (camera) {
    if (ESceneElement* lens = camera->visibleLens()) {
      // c undoes the lens's absolute scale; a and b move the lens centre to the screen centre in
      // those unscaled units.
      c = 1.0f / lens->transform.absScaleX.number;
      a = -(numberOr(&lens->cx, 0) - halfScreenWidth - screenOffsetX) * c;
      b = -(numberOr(&lens->cy, 0) - halfScreenHeight) * c;
    }
    k = numberOr(camera->cameraScale, 0);
    cx = numberOr(camera->cameraX, 0);
    cy = numberOr(camera->cameraY, 0);
    zoom = camera->zoom;
    centreX = camera->centreX;
    centreY = camera->centreY;
  }
  // Quads already batched are drawn under the old clip before the clip changes.
  if (HoApplication* application = HoApplication::instance()) application->flushBatch();

  float quad[8];
  target->getQuad(quad);
  const float hw = halfScreenWidth, hh = halfScreenHeight;
  const float scale = k * c * zoom;
  const float dx = hw - centreX + zoom * (k * a - cx), dy = hh - centreY + zoom * (k * b - cy);
  float left = 0, top = 0, right = 0, bottom = 0;
  // The first corner seeds the box and the rest widen it, so a rotated element gets the
  // axis-aligned box around it.
  for (int i = 0; i < 4; i++) {
    const float x = (quad[2 * i] - hw) * scale + hw + dx, y = (quad[2 * i + 1] - hh) * scale + hh + dy;
    left = i ? std::min(left, x) : x;
    right = i ? std::max(right, x) : x;
    top = i ? std::min(top, y) : y;
    bottom = i ? std::max(bottom, y) : y;
  }
  HoGame* game = hoGame();
  if (game) {
    // The previous game clip is saved for endClip. Without a game, "disabled, all zero" is saved,
    // so endClip switches window clipping off.
    savedClipEnabled = game->clipActive ? 1 : 0;
    std::copy(game->clipRect, game->clipRect + 4, savedClip);
    game->clipActive = true;
    game->clipRect[0] = left, game->clipRect[1] = top, game->clipRect[2] = right, game->clipRect[3] = bottom;
  } else {
    savedClipEnabled = 0;
    std::fill(savedClip, savedClip + 4, 0.0f);
  }
  if (KWindow* window = sceneWindow()) window->setClipRegion(true, left, top, right, bottom);
  return true;
}

// Relies on an earlier successful beginClip on this effect, since only that fills savedClipEnabled
// and savedClip.
void HoEffect::endClip() {
  if (HoGame* game = hoGame()) {
    game->clipActive = savedClipEnabled != 0;
    std::copy(savedClip, savedClip + 4, game->clipRect);
  }
  if (KWindow* window = sceneWindow())
    window->setClipRegion(savedClipEnabled != 0, savedClip[0], savedClip[1], savedClip[2], savedClip[3]);
}

void HoEffect::animateFrames(ESceneElement* target, float* rect) {
  // The rectangle is zeroed first, so callers get zeros rather than stale values when there is no
  // picture.
  rect[0] = rect[1] = rect[2] = rect[3] = 0;
  HoRenderable* picture = target ? target->renderable : nullptr;
  if (!picture) return;
  ENamedValue* frames = target->properties.get(HoApplication::intern("animate_frames"), false);
  const bool framesNumber = frames && frames->value.kind == EValueKind::Number;
  if (framesNumber && frames->value.number < 0) {
    picture->getSourceRect(0, rect);
    return;
  }
  // The element clock is the default; a time of 2.6 selects frame 3. A non-number property also
  // lands here.
  picture->getSourceRect(static_cast<float>(roundToInt(target->currentTime)), rect);
  EContent* content = target->scene ? target->scene->content : nullptr;
  // A positive number with no content leaves the clock frame in place.
  if (framesNumber && frames->value.number > 0 && content)
    picture->getSourceRect(static_cast<float>(content->tickCounter), rect);
}

void addEffectQuad(HoTexture* texture, int blendKind, const float* colour, const float* source, const float* corners) {
  HoApplication* application = HoApplication::instance();
  // Nothing is queued without an application, a texture, or its graphic.
  if (!application || !texture || !texture->graphic) return;
  application->bindBatchTexture(texture, blendKind);
  if (KGraphic* graphic = application->batchGraphic) graphic->setDrawColour(colour[0], colour[1], colour[2], colour[3]);
  // The source rectangle expands to TL (x1,y1), TR (x2,y1), BR (x2,y2), BL (x1,y2), matching the
  // order of corners.
  const float points[8] = {source[0], source[1], source[2], source[1], source[2], source[3], source[0], source[3]};
  texture->addToBatch(points, corners);
}

// The points are lerped in place level by level. For (0,0), (1,2), (2,0) at t = 0.5, the first
// level gives (0.5,1) and (1.5,1), and the second gives (1,1). A single point returns itself, and
// count ≤ 0 returns a default KVector2.
KVector2 evaluateBezier(const KVector2* points, int count, float t) {
  static std::vector<KVector2> buffer;  // grows to the largest count seen
  if (count <= 0) return KVector2();
  // The buffer only grows, so calls with fewer points reuse the larger allocation.
  if (buffer.size() < static_cast<size_t>(count)) buffer.resize(static_cast<size_t>(count));
  std::copy(points, points + count, buffer.begin());
  for (int level = count - 1; level >= 1; level--)
    for (int i = 0; i < level; i++) {
      buffer[i].x += t * (buffer[i + 1].x - buffer[i].x);
      buffer[i].y += t * (buffer[i + 1].y - buffer[i].y);
    }
  return buffer[0];
}

// The variables are set and the effect is appended here, not in the constructor, so an effect that
// fails before binding is never listed on the element.
bool bindEffectToScript(HoEffect* effect, int c, HoScriptContext* context, HoScriptCommand* command) {
  if (!effect) return false;
  ESceneElement* target = effect->element;
  if (!target) {
    delete effect;
    return false;
  }
  if (context) {
    effect->script = context;
    if (HoScriptVariable* id = context->getVariable("#effect_id")) id->value->setNumber(static_cast<float>(effect->serial));
  }
  // An out-of-range c, or no context or command, binds no callbacks, but the effect is still
  // superseding and appended.
  if (context && command && c >= 0 && c < command->parameterCount()) {
    EValue* first = context->resolveValue(&command->parameters[c], false);
    // The second parameter is resolved only when it exists, so a single trailing argument can
    // still be a function completion.
    EValue* second = c + 1 < command->parameterCount() ? context->resolveValue(&command->parameters[c + 1], false) : nullptr;
    if (first && first->asBlock()) {
      effect->completion.closure = command->makeClosure(context, c, false);
      // If makeClosure returns null, the kind stays None and no completion runs.
      if (effect->completion.closure) effect->completion.kind = HoEffectCallback::Closure;
    } else if (HoScriptFunction* f = first ? first->asFunction() : nullptr) {
      if (HoScriptFunction* g = second ? second->asFunction() : nullptr) {
        effect->tickCallback.kind = HoEffectCallback::Function;
        effect->tickCallback.function = f;
        effect->completion.kind = HoEffectCallback::Function;
        effect->completion.function = g;
      } else if (second && second->asBlock()) {
        effect->tickCallback.kind = HoEffectCallback::Function;
        effect->tickCallback.function = f;
        effect->completion.closure = command->makeClosure(context, c + 1, false);
        if (effect->completion.closure) effect->completion.kind = HoEffectCallback::Closure;
      } else {
        effect->completion.kind = HoEffectCallback::Function;
        effect->completion.function = f;
      }
    }
  }
  // Older effects are offered before the append, so the new one is never tested against itself.
  // Those of the same kind are marked done here.
  for (int i = 0; i < target->effects.count; i++) effect->supersede(target->effects.data[i]);
  target->effects.add(effect);
  if (context)
    if (HoScriptVariable* owner = context->getVariable("#effect_element"))
      owner->value->setPointer(EValueKind::Element, target);
  return true;
}
