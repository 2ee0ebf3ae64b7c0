// Effect commands: timed effects put on elements and bound to the script, their finishing and removal by
// serial id, and the ghost and hover effects of the element events.
#include <cmath>

#include "SceneObjects/HoEffect.h"
#include "SceneObjects/HoEffectKinds.h"
#include "SceneObjects/HoRenderable.h"
#include "commands/HoScriptCommands.h"
#include "script/HoScriptClosure.h"
#include "script/HoScriptCommandsSupportScene.h"
#include "script/HoScriptContext.h"

namespace {

// Shorthand for a numeric parameter that defaults to 0.
float num(HoScriptContext* context, HoScriptCommand* command, int p) { return numberParameter(context, command, p, 0); }

// A null element, a missing renderable or a renderable without a texture all count as having no
// picture.
bool hasLoadedPicture(ESceneElement* element) {
  HoRenderable* renderable = element ? element->renderable : nullptr;
  return renderable && renderable->getTexture();
}

// Makes one effect on the element of parameter 1, or one per member of its group (`group`), and binds each
// with its completion parameters from c; the element given directly gets its changed mark (`mark`).
template <class Make>
void makeEffects(HoScriptContext* context, HoScriptCommand* command, bool group, bool mark, int c, Make make) {
  // An element in parameter 0 takes precedence. A group is used only when `group` is set, and its
  // members are never marked changed. When make returns null, nothing is bound for that element.
  EValue* value = readParameter(context, command, 0);
  ESceneElement* element = value ? value->asElement() : nullptr;
  if (element) {
    if (mark) element->markChanged();
    if (HoEffect* effect = make(element)) bindEffectToScript(effect, c, context, command);
    return;
  }
  ESceneGroup* members = group && value ? value->asGroup() : nullptr;
  if (!members) return;
  for (int i = 0; i < members->members.count; i++)
    if (ESceneElement* member = members->members[i])
      if (HoEffect* effect = make(member)) bindEffectToScript(effect, c, context, command);
}

// The effect of that serial id on an element of the context's scene, with its index there.
HoEffect* findEffect(HoScriptContext* context, HoScriptCommand* command, int* index) {
  EValue* value = readParameter(context, command, 0);
  HoScene* scene = context->scene;
  // Only a finite number in [0, 4.2e9) is accepted, which keeps the uint32_t cast defined. NaN
  // fails the `>= 0` test, so a value of -1 or NaN finds nothing.
  if (!value || value->kind != EValueKind::Number || !scene || !(value->number >= 0) || value->number >= 4.2e9f)
    return nullptr;
  const uint32_t serial = static_cast<uint32_t>(value->number);
  // Scans every element of the context's scene and each of its effects, returning the first match.
  // The index is the effect's position in that element's list, which cmdEffectRemove uses with
  // removeAt.
  for (int i = 0; i < scene->elements.count; i++) {
    ESceneElement* element = scene->elements[i];
    for (int j = 0; element && j < element->effects.count; j++) {
      HoEffect* effect = element->effects[j];
      if (effect && effect->serial == serial) {
        *index = j;
        return effect;
      }
    }
  }
  return nullptr;
}

void dropCallback(HoEffectCallback& callback) {
  // Only a closure callback owns heap memory here; every kind is then reset to a default callback
  // so it cannot run later.
  if (callback.kind == HoEffectCallback::Closure) delete callback.closure;
  callback = HoEffectCallback();
}

// `in` selects mode 2 (ghost in) or 1 (ghost out) for HoEffectGhost, and also the direction of the
// fallback fade.
void ghost(HoScriptContext* context, HoScriptCommand* command, bool in, bool busy) {
  EValue* value = readParameter(context, command, 0);
  ESceneElement* element = value ? value->asElement() : nullptr;
  ESceneGroup* group = value ? value->asGroup() : nullptr;
  // Unlike makeEffects, a missing or wrong first parameter is reported rather than ignored.
  if (!element && !group) {
    context->reportError("ERROR: First parameter is not element or group", nullptr, 0);
    return;
  }
  const float seconds = num(context, command, 1);
  auto one = [&](ESceneElement* e) {
    if (e->particleElement || e->video) {
      // Particles and videos have no picture to ghost: a plain fade, hiding for a ghost-out.
      e->fade(in, static_cast<int32_t>(HoEffect::ticksOf(seconds)), true, nullptr);
      return;
    }
    // Completion parameters start at 2. A failed creation reports an error for that element only,
    // so a group can produce one error per member without a picture.
    if (HoEffect* effect = HoEffectGhost::create(e, in ? 2 : 1, seconds, busy)) {
      bindEffectToScript(effect, 2, context, command);
      return;
    }
    context->reportError(in ? "ERROR: effect_ghostin it is not created, make sure that element or elements having an image"
                            : "ERROR: effect_ghostout it is not created, make sure that element or elements having an image",
                         nullptr, 0);
  };
  // Only an element given directly is marked changed; group members are not.
  if (element) {
    element->markChanged();
    one(element);
    return;
  }
  for (int i = 0; i < group->members.count; i++)
    if (ESceneElement* member = group->members[i]) one(member);
}

void hover(HoScriptContext* context, HoScriptCommand* command, bool in, bool busy) {
  ESceneElement* element = elementParameter(context, command, 0);
  if (!element) {
    context->reportError("ERROR: First parameter is not element", nullptr, 0);
    return;
  }
  element->markChanged();
  float seconds = num(context, command, 1);
  // A zero, negative or NaN duration becomes 0.01 s, so the hover never runs with a zero length.
  if (!(seconds > 0)) seconds = 0.01f;
  float target = 0;
  if (in) {
    const float given = numberParameter(context, command, 2, 1);
    // Targets in [-1, 1) are kept, and anything else becomes 1: 1.5 gives 1, -1 stays -1. A
    // hover-out always uses target 0.
    target = given >= -1.0f && given < 1.0f ? given : 1.0f;
  }
  // Completion parameters start at 3.
  bindEffectToScript(new HoEffectHover(element, in, busy, target, seconds), 3, context, command);
}

}  // namespace

void cmdEffectMove(HoScriptContext* context, HoScriptCommand* command) {
  // Parameters are read once before makeEffects, so every group member gets the same target,
  // height and duration. Completion parameters start at 5.
  const KVector2 target{num(context, command, 1), num(context, command, 2)};
  const float height = num(context, command, 3), seconds = num(context, command, 4);
  makeEffects(context, command, true, true, 5,
              [&](ESceneElement* e) -> HoEffect* { return new HoEffectMove(e, target, height, seconds); });
}

void cmdEffectRotate(HoScriptContext* context, HoScriptCommand* command) {
  // Completion parameters start at 3; the same delta and duration apply to each member.
  const float delta = num(context, command, 1), seconds = num(context, command, 2);
  makeEffects(context, command, true, true, 3,
              [&](ESceneElement* e) -> HoEffect* { return new HoEffectRotate(e, delta, seconds); });
}

void cmdEffectRotateTo(HoScriptContext* context, HoScriptCommand* command) {
  const float angle = num(context, command, 1), seconds = num(context, command, 3);
  // Any positive parameter 2 sets `decreasing`; 0, a negative number or a missing value clears it.
  const bool decreasing = num(context, command, 2) > 0;
  makeEffects(context, command, true, true, 4,
              [&](ESceneElement* e) -> HoEffect* { return new HoEffectRotateTo(e, angle, decreasing, seconds); });
}

void cmdEffectRotateAround(HoScriptContext* context, HoScriptCommand* command) {
  const float cx = num(context, command, 1), cy = num(context, command, 2), angle = num(context, command, 3);
  const float turn = num(context, command, 4), seconds = num(context, command, 5);
  makeEffects(context, command, true, true, 6, [&](ESceneElement* e) -> HoEffect* {
    return new HoEffectRotateAround(e, cx, cy, angle, turn, seconds);
  });
}

void cmdEffectExplode(HoScriptContext* context, HoScriptCommand* command) {
  EValue* settings = readParameter(context, command, 1);
  EValue* seconds = readParameter(context, command, 2);
  // Explode works on a single element only and never marks it changed. An invisible element, or
  // one without a texture or graphic, yields null and gets no effect.
  makeEffects(context, command, false, false, 3, [&](ESceneElement* e) -> HoEffect* {
    HoRenderable* renderable = e->renderable;
    if (!renderable || !e->visible || !renderable->getTexture() || !renderable->getGraphic())
      return nullptr;
    return HoEffectExplode::create(e, settings, seconds);
  });
}

void cmdEffectChangePage(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* from = elementParameter(context, command, 1);
  ESceneElement* to = elementParameter(context, command, 2);
  // The direction is true only when parameter 3 is a number other than 0.
  const bool direction = isNumberParameter(context, command, 3) && num(context, command, 3) != 0;
  makeEffects(context, command, false, true, 4, [&](ESceneElement* e) -> HoEffect* {
    // The pictures of `from` and `to` are checked inside make, so a missing picture gives null and
    // nothing is bound.
    if (!hasLoadedPicture(from) || !hasLoadedPicture(to)) return nullptr;
    return new HoEffectChangePage(e, from, to, direction);
  });
}

void cmdEffectBlackHole(HoScriptContext* context, HoScriptCommand* command) {
  const KVector2 centre{num(context, command, 1), num(context, command, 2)};
  const float seconds = num(context, command, 3);
  makeEffects(context, command, true, true, 4,
              [&](ESceneElement* e) -> HoEffect* { return new HoEffectBlackHole(e, centre, seconds); });
}

void cmdEffectBrush(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* element = elementParameter(context, command, 0);
  ESceneElement* brush = elementParameter(context, command, 1);
  // Both the target and the brush must be elements; both are marked changed before the effect is
  // created.
  if (!element || !brush) return;
  element->markChanged();
  brush->markChanged();
  HoEffect* effect = HoEffectBrushCpu::create(element, brush);
  if (!effect) {
    context->reportError("effect_brush don't created", nullptr, 0);
    return;
  }
  bindEffectToScript(effect, 2, context, command);
}

void cmdEffectTick(HoScriptContext* context, HoScriptCommand* command) {
  EValue* driven = writeParameter(context, command, 0);
  HoScene* scene = context->scene;
  // The tick effect rides on the first element of the scene. Without a scene, without elements or
  // without a writable parameter 0, nothing is created.
  ESceneElement* carrier = scene && scene->elements.count > 0 ? scene->elements[0] : nullptr;
  if (!driven || !carrier) return;
  float seconds = num(context, command, 2);
  // Same rule as hover: a non-positive or NaN duration becomes 0.01 s.
  if (!(seconds > 0)) seconds = 0.01f;
  bindEffectToScript(new HoEffectTick(carrier, driven, num(context, command, 1), seconds), 3, context, command);
}

void cmdEffectStretch(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* start = elementParameter(context, command, 1);
  ESceneElement* end = elementParameter(context, command, 2);
  // Unlike the other commands, this one passes -1 instead of a parameter index for the completion.
  // Missing start or end elements, or an element without a picture, give no effect.
  makeEffects(context, command, false, true, -1, [&](ESceneElement* e) -> HoEffect* {
    if (!start || !end || !hasLoadedPicture(e)) return nullptr;
    return new HoEffectStretch(e, start, end);
  });
}

void cmdEffectRope(HoScriptContext* context, HoScriptCommand* command) {
  const float length = num(context, command, 1);
  const float piecesValue = numberParameter(context, command, 2, 3);
  // The piece count is at least 3 and at most 1e6, truncated: 7.9 gives 7, while NaN or 2 give 3.
  const int pieces = std::isfinite(piecesValue) && piecesValue >= 3 ? static_cast<int>(std::fmin(piecesValue, 1.0e6f)) : 3;
  const bool joints = numberParameter(context, command, 3, 1) != 0;
  makeEffects(context, command, false, true, 4, [&](ESceneElement* e) -> HoEffect* {
    // A length that is not a number, or that is below 1, yields no effect for any element.
    if (!isNumberParameter(context, command, 1) || !(length >= 1)) return nullptr;
    return new HoEffectRope(e, length, pieces, joints);
  });
}

void cmdEffectSand(HoScriptContext* context, HoScriptCommand* command) {
  float seconds = num(context, command, 1);
  // The duration is at least 1 s; NaN also becomes 1.
  if (!(seconds >= 1)) seconds = 1;
  auto atLeastOne = [](float value) {
    // Truncates to an integer in [1, 10000]: 2.5 gives 2, 0 gives 1, 2e4 gives 10000.
    return std::isfinite(value) && value >= 1 ? static_cast<int>(std::fmin(value, 1.0e4f)) : 1;
  };
  const int columns = atLeastOne(num(context, command, 2)), rows = atLeastOne(num(context, command, 3));
  makeEffects(context, command, true, true, 4,
              [&](ESceneElement* e) -> HoEffect* { return new HoEffectSand(e, columns, rows, seconds); });
}

void cmdEffectGradient(HoScriptContext* context, HoScriptCommand* command) {
  float first[4], second[4];
  // Colour channels 1–3 and 5–7 default to 255 and are scaled to [0, 1], so 128 becomes about
  // 0.502. The alphas at 4 and 8 are taken unscaled and default to 1.
  for (int i = 0; i < 3; i++) {
    first[i] = numberParameter(context, command, 1 + i, 255) / 255.0f;
    second[i] = numberParameter(context, command, 5 + i, 255) / 255.0f;
  }
  first[3] = numberParameter(context, command, 4, 1);
  second[3] = numberParameter(context, command, 8, 1);
  // Both arrays are captured by reference and read by the constructor during makeEffects, while
  // they are still in scope.
  makeEffects(context, command, false, false, 9,
              [&](ESceneElement* e) -> HoEffect* { return new HoEffectGradient(e, first, second); });
}

void cmdEffectWobble(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* element = elementParameter(context, command, 0);
  if (!element) return;
  element->markChanged();
  float step = num(context, command, 1), range = num(context, command, 2);
  // A zero step resets both values to 0.2 and 7, overriding any given range. A zero range alone
  // becomes 7.
  if (step == 0) {
    step = 0.2f;
    range = 7;
  } else if (range == 0) {
    range = 7;
  }
  // Wobble is added straight to the element's list without binding, so it has no completion
  // parameters.
  element->effects.add(new HoEffectWobble(element, step, range));
}

void cmdEffectWobbleOnce(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* element = elementParameter(context, command, 0);
  if (!element) return;
  element->markChanged();
  // A second wobble-once is refused while one is running, although the element has already been
  // marked.
  if (HoEffectWobbleOnce::isWobbling(element)) return;
  auto* effect = new HoEffectWobbleOnce(element);
  effect->amplitudeX = numberParameter(context, command, 1, -0.2f);
  effect->amplitudeY = numberParameter(context, command, 2, -0.2f);
  effect->speed = numberParameter(context, command, 3, 10);
  effect->factor = numberParameter(context, command, 4, 1);
  effect->decay = numberParameter(context, command, 5, 0.97f);
  effect->smoothing = numberParameter(context, command, 6, 5);
  // The target scales default to the element's current numeric sx and sy, or to 1 when those are
  // not numbers.
  effect->targetSx = numberParameter(context, command, 7, element->sx.kind == EValueKind::Number ? element->sx.number : 1);
  effect->targetSy = numberParameter(context, command, 8, element->sy.kind == EValueKind::Number ? element->sy.number : 1);
  element->effects.add(effect);
}

void cmdEffectFinishOnElement(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* element = elementParameter(context, command, 0);
  for (int i = 0; element && i < element->effects.count; i++)
    if (HoEffect* effect = element->effects[i]) effect->done = 1;
}

void cmdEffectFinish(HoScriptContext* context, HoScriptCommand* command) {
  int index = 0;
  // Only the effect with the serial in parameter 0 is flagged done; its removal is left to the
  // element's update.
  if (HoEffect* effect = findEffect(context, command, &index)) effect->done = 1;
}

void cmdEffectRemove(HoScriptContext* context, HoScriptCommand* command) {
  int index = 0;
  HoEffect* effect = findEffect(context, command, &index);
  if (!effect) return;
  // The completion leaves its task and scene lists as its closure is deleted, never run.
  dropCallback(effect->completion);
  if (effect == ESceneElement::effectInUpdate()) {
    // Removed from inside its own step: it ends without a completion at the element's next tick.
    dropCallback(effect->tickCallback);
    effect->done = 1;
    return;
  }
  // The effect is taken out of its element's list before it is deleted, so the list never holds a
  // freed pointer.
  effect->element->effects.removeAt(index);
  delete effect;
}

// The plain names pass busy = true and the Fx variants pass false; `in` tells ghost-in from
// ghost-out.
void cmdEffectGhostIn(HoScriptContext* c, HoScriptCommand* m) { ghost(c, m, true, true); }
void cmdEffectGhostOut(HoScriptContext* c, HoScriptCommand* m) { ghost(c, m, false, true); }
void cmdEffectGhostInFx(HoScriptContext* c, HoScriptCommand* m) { ghost(c, m, true, false); }
void cmdEffectGhostOutFx(HoScriptContext* c, HoScriptCommand* m) { ghost(c, m, false, false); }
// Hover wrappers follow the same pattern as the ghost ones: busy for the plain names, not busy for
// Fx.
void cmdEffectHoverIn(HoScriptContext* c, HoScriptCommand* m) { hover(c, m, true, true); }
void cmdEffectHoverOut(HoScriptContext* c, HoScriptCommand* m) { hover(c, m, false, true); }
void cmdEffectHoverInFx(HoScriptContext* c, HoScriptCommand* m) { hover(c, m, true, false); }
void cmdEffectHoverOutFx(HoScriptContext* c, HoScriptCommand* m) { hover(c, m, false, false); }
