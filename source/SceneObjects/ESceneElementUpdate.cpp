// ESceneElement: what an element does on its own from tick to tick: busy counting, fades, timeline and
// its completions, wander, players, state (highlight, typewriter, transform, parallax, alpha), effects.
#include <algorithm>
#include <cmath>

#include "SceneObjects/ESceneElementMedia.h"
#include "SceneObjects/EScriptEvent.h"
#include "SceneObjects/EWanderMotion.h"
#include "SceneObjects/HoEffect.h"
#include "SceneObjects/HoParticleSystem.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "core/EContent.h"
#include "core/EUtilities.h"
#include "core/HoAngleTables.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "script/HoScriptClosure.h"
#include "script/HoScriptContext.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// Yields null for an element with no scene, so every script-side step below becomes a no-op or a
// delete for detached elements.
HoScriptContext* scriptOf(ESceneElement* element) { return element->scene ? element->scene->scriptContext : nullptr; }

// Raises the content's busy count of this tick.
void countBusy(ESceneElement* element) {
  if (HoScriptContext* context = scriptOf(element)) context->state()->busyCount++;
}

// Takes the closure out of its slot and appends it to the scene script's closure queue; false when there
// was none. `blocking` tells whether it makes the tick busy (not an effect closure).
bool queueClosure(ESceneElement* element, HoScriptClosure*& slot, bool* blocking) {
  // The slot is emptied before anything else, so the element never keeps a pointer to a closure
  // that is now queued or deleted.
  HoScriptClosure* closure = slot;
  slot = nullptr;
  *blocking = false;
  if (!closure) return false;
  *blocking = !closure->fx;
  // Without a script context the closure is deleted unrun, yet the function still reports true.
  if (HoScriptContext* context = scriptOf(element))
    context->timedClosures.add(closure);
  else
    delete closure;
  return true;
}

// Frees a closure without running it; deleting takes it out of its task's and its scene's lists.
void freeClosure(HoScriptClosure*& slot) {
  HoScriptClosure* closure = slot;
  slot = nullptr;
  delete closure;
}

// Runs the closure at once instead of queueing it; the slot is cleared first so the element no
// longer holds it while it runs.
void runAndFree(HoScriptClosure*& slot) {
  HoScriptClosure* closure = slot;
  slot = nullptr;
  if (closure) runAndDeleteClosure(closure);
}

}  // namespace

void ESceneElement::update() {
  // A running non-effect animation and a still-pending non-effect after-animate closure each add
  // one to the busy count, so one element can add several per tick.
  if (isActive() && animateActive && !animateIsEffect) countBusy(this);
  if (afterAnimate && !afterAnimateEffect) countBusy(this);

  // A fade of 3 ticks counts busy on ticks 1 and 2; on tick 3 the counter reaches the duration,
  // finishFade queues the completion, and that tick is not counted.
  if (fadeCounter < fadeDuration) {
    fadeCounter++;
    if (fadeCounter >= fadeDuration)
      finishFade();
    else if (!fadeEffect)
      countBusy(this);
  }

  if (wander) wander->step();
  ESceneElementMedia::updateParticles(this);
  ESceneElementMedia::updateFadingParticles(this);
  updateSpinePlacement();
  ESceneElementMedia::updateVideo(this);
  ESceneElementMedia::updateTextInput(this);

  int frame = 0;
  // The clock is truncated to a whole tick before the renderable is asked; a returned frame of 250
  // is stored as 2.5. currentFrame is left unchanged when no frame info comes back.
  if (renderable && renderable->getFrameInfo(static_cast<float>(static_cast<int>(currentTime)), &frame))
    currentFrame.setNumber(static_cast<float>(frame) * 0.01f);
}

void ESceneElement::updateTimeline() {
  // Completions are queued only on the tick advanceTimeline reports something to hand over.
  if (advanceTimeline()) queueTimelineCompletions();
}

bool ESceneElement::advanceTimeline() {
  const bool wasActive = animateActive != 0;
  const float previous = currentTime;
  if (isActive()) {
    const float to = static_cast<float>(toTime);
    // Playing backwards, the clock drops by speed each tick and is clamped to toTime once it
    // reaches or passes it.
    if (fromTime > toTime) {
      currentTime -= speed;
      if (to >= currentTime) {
        currentTime = to;
        animateActive = 0;
      }
    } else {
      currentTime += speed;
      // Playing forwards, a non-negative fromTime ends the run after this single step; only a
      // negative fromTime keeps advancing until toTime is reached and clamped.
      if (fromTime >= 0) {
        animateActive = 0;
      } else if (currentTime >= to) {
        currentTime = to;
        animateActive = 0;
      }
    }
    ESceneElementMedia::placeSpine(this, true, 0.01f);
    ESceneElementMedia::advanceShader(this, 0.01f);
  }

  // Cues fire on every tick whose rounded clock matches, taken modulo the last key time while it runs on.
  int tick = roundToInt(currentTime);
  // Example: a clock of 12.6 rounds to 13 and, with lastKeyTime 10, matches cues at tick 3.
  // Negative ticks are compared unwrapped.
  if (tick >= 0 && lastKeyTime > 0) tick %= lastKeyTime;
  for (int i = 0; i < events.count; i++) {
    EScriptEvent* event = events.data[i];
    // Raising the signal is all a cue does here; empty slots and cues without a signal are
    // skipped.
    if (event && event->tick == tick && event->signal) event->signal->raised = 1;
  }

  // While the animation still runs, nothing is handed over, even if a cue fired.
  if (animateActive) return false;
  // Counts a wrap past a multiple of lastKeyTime as a finished cycle: previous 9.4 rounds to 9
  // (cycle 0), current 10.2 rounds to 10 (cycle 1).
  const bool cycled = afterAnimate && lastKeyTime > 0 &&
                      roundToInt(previous) / lastKeyTime < roundToInt(currentTime) / lastKeyTime;
  // Requires either the run to have stopped this tick or a cycle to have wrapped, and something to
  // hand over.
  return (wasActive || cycled) && (completion || afterAnimate);
}

void ESceneElement::queueTimelineCompletions() {
  bool blocking = false;
  // The main completion goes first; only a non-effect closure marks the tick busy.
  if (queueClosure(this, completion, &blocking) && blocking) countBusy(this);
  if (afterAnimate) {
    // The flag is cleared even when the after-animate slot is empty, so it fires at most once per
    // arming.
    afterAnimate = 0;
    if (queueClosure(this, afterAnimateClosure, &blocking) && blocking) countBusy(this);
  }
}

void ESceneElement::animate(float playSpeed, int32_t from, int32_t to, bool isEffect, HoScriptClosure* completionClosure) {
  // Clears the forced position so updateTransform stops overwriting x and y while the animation
  // drives them.
  forces.position = 0;
  animateActive = 1;
  fromTime = from;
  toTime = to;
  // Speed is floored at 0.01 per tick, so a zero or negative speed still moves the clock.
  speed = playSpeed < 0.01f ? 0.01f : playSpeed;
  animateIsEffect = isEffect ? 1 : 0;
  currentTime = static_cast<float>(from);
  // Passing the already-held closure keeps it; a different one frees the old completion without
  // running it.
  if (completion != completionClosure) freeClosure(completion);
  completion = completionClosure;
}

void ESceneElement::fade(bool show, int32_t ticks, bool fx, HoScriptClosure* completionClosure) {
  if (fadeCounter < fadeDuration) {
    // The progress carries over to the new length; a different completion ends the old fade first.
    const int32_t carried = static_cast<int32_t>(static_cast<int64_t>(fadeCounter) * ticks / fadeDuration);
    // finishFade runs with the old fade's direction, so an unfinished hide still clears visible
    // before a new show sets it again below.
    if (completionClosure != fadeCompletion) finishFade();
    fadeCounter = carried;
  } else {
    fadeCounter = 0;
  }
  HoApplication* application = HoApplication::instance();
  // While the application closes, every fade becomes instant and finishes at the end of this call.
  if (application && application->closing) ticks = 0;
  fadeEffect = fx ? 1 : 0;
  fadeShow = show ? 1 : 0;
  // fadeActive marks a fade that actually changes visibility; updateState ramps alpha in only when
  // it is set.
  if (fadeShow != visible) fadeActive = 1;
  if (show) visible = 1;
  fadeDuration = ticks;
  if (fadeCompletion != completionClosure) freeClosure(fadeCompletion);
  fadeCompletion = completionClosure;
  // A zero length or carried progress at or past the new length ends the fade at once, queueing
  // its completion.
  if (fadeCounter >= fadeDuration) finishFade();
}

void ESceneElement::finishFade() {
  fadeCounter = 0;
  fadeDuration = 0;
  // Only a hide fade leaves the element invisible; a show had already set visible when it started.
  if (!fadeShow) visible = 0;
  bool blocking = false;
  // Fade completions are queued whether or not they block, and finishing never adds to the busy
  // count.
  queueClosure(this, fadeCompletion, &blocking);
}

void ESceneElement::dropPendingClosures() {
  // Each pending closure is freed unrun; runPendingClosures below runs them instead, in the same
  // order.
  freeClosure(completion);
  freeClosure(afterAnimateClosure);
  freeClosure(fadeCompletion);
}

void ESceneElement::runPendingClosures() {
  runAndFree(completion);
  runAndFree(afterAnimateClosure);
  runAndFree(fadeCompletion);
}

void ESceneElement::releaseParticleInstance() { ESceneElementMedia::releaseParticleInstance(this); }

void ESceneElement::releaseFadingParticles() {
  HoParticleSystemInstance* instance = fadingParticleInstance;
  if (!instance) return;
  fadingParticleInstance = nullptr;
  EContent* content = scene ? scene->content : nullptr;
  // Prefers the content's pools and falls back to the instance's own; with neither, the instance
  // is only detached from the element.
  HoParticlePools* pools = content ? content->getParticlePools() : instance->pools;
  if (pools) pools->giveBack(instance);
}

namespace {
// Holds the effect whose update is running; the outer value is restored afterwards, so nested
// updates report the innermost effect.
HoEffect* g_effectInUpdate = nullptr;
}  // namespace

HoEffect* ESceneElement::effectInUpdate() { return g_effectInUpdate; }

void ESceneElement::updateEffects() {
  // The index advances only past a kept effect; removals leave it in place so the next entry is
  // not skipped.
  for (int i = 0; i < effects.count;) {
    HoEffect* effect = effects.data[i];
    if (!effect) {
      effects.removeAt(i);
      continue;
    }
    if (!effect->done) {
      HoEffect* outer = g_effectInUpdate;
      g_effectInUpdate = effect;
      effect->update();
      g_effectInUpdate = outer;
      i++;
      continue;
    }
    // Out of the list before its completion runs, so the completion sees the list without it.
    effects.removeAt(i);
    effect->finish();
    // The element deletes a finished effect right after its finish call.
    delete effect;
  }
}

void ESceneElement::updateState() {
  EContent* content = scene ? scene->content : nullptr;
  // Highlight moves 0.05 per tick, 20 ticks from 0 to 1, and stays put while input is blocked or
  // the element has neither a renderable nor a text input.
  if ((renderable || textInput) && !(content && content->pointer.inputBlocked)) {
    if (content && content->pointer.hoveredElement == this) {
      highlight = std::min(highlight + 0.05f, 1.0f);
      if (textInput && content->pointer.textFocusElement == this) ESceneElementMedia::focusTextInput(this);
    } else {
      highlight = std::max(highlight - 0.05f, 0.0f);
    }
  }

  // A negative or non-numeric count stops the typewriter; otherwise it grows by charsSpeed each
  // tick.
  if (charsCount.kind == EValueKind::Number && charsCount.number >= 0)
    charsCount.setNumber(charsCount.number + numberOf(charsSpeed));

  // The transform is computed before parallax so the parallax shift applies to this tick's
  // absolute position.
  updateTransform();

  if (scene && scene->initialized) {
    const float width = screenWidth, height = screenHeight;
    if (content && width > 0 && height > 0) {
      const float px = content->pointer.x, py = content->pointer.y;
      // The pointer counts only within the screen plus a 2-pixel margin; with width 800, x 600
      // maps to 600 / 400 - 1 = 0.5, the centre to 0 and the edges to -1 and 1.
      if (px > -2 && py > -2 && px < width + 2 && py < height + 2) {
        scene->parallaxX = std::clamp(px / (width / 2) - 1.0f, -1.0f, 1.0f);
        scene->parallaxY = std::clamp(py / (height / 2) - 1.0f, -1.0f, 1.0f);
      }
    }
    // Eases towards the scene target: smoothing 0.1, target 0.5 and offset 0 give 0.05 this tick.
    parallax.offsetX = scene->parallaxX * parallax.smoothing + (1 - parallax.smoothing) * parallax.offsetX;
    parallax.offsetY = scene->parallaxY * parallax.smoothing + (1 - parallax.smoothing) * parallax.offsetY;
    // Only root elements are shifted; children follow through their parent's absolute position.
    // Shifts of 0.1 or less are ignored.
    if (!parent) {
      const float dx = parallax.offsetX * parallax.strength, dy = parallax.offsetY * parallax.strength;
      if (std::fabs(dx) > 0.1f && parallax.switchX) transform.absX.setNumber(transform.absX.number - dx);
      if (std::fabs(dy) > 0.1f && parallax.switchY) transform.absY.setNumber(transform.absY.number - dy);
    }
  }

  if (visible) {
    float value = numberOf(a);
    if (fadeCounter < fadeDuration) {
      // theta runs from 0 to pi over the fade. A hide fade scales alpha by (cos + 1) / 2, 1 down
      // to 0, half at the midpoint; a show fade ramps 0 up to 1 only while fadeActive is set.
      const float theta = static_cast<float>(fadeCounter) * kPi / static_cast<float>(fadeDuration);
      if (!fadeShow)
        value = (std::cos(theta) + 1.0f) * 0.5f * value;
      else if (fadeActive)
        value = (0.5f - std::cos(theta) * 0.5f) * value;
    } else {
      fadeActive = 0;
    }
    value = customAlpha * value;
    // The wander offset is added after customAlpha, so it is not scaled by it.
    if (wander && wander->addsAlpha()) value += wander->alphaOffset;
    alpha.setNumber(value);
  } else {
    alpha.setNumber(0);
  }
}

void ESceneElement::updateTransform() {
  // Each set force overwrites its local value every tick, so scripts writing those values are
  // overridden until the force is cleared.
  if (forces.position) {
    x.setNumber(forced.x);
    y.setNumber(forced.y);
  }
  if (forces.z) z.setNumber(forced.z);
  if (forces.colour) {
    r.setNumber(forced.r);
    g.setNumber(forced.g);
    b.setNumber(forced.b);
    a.setNumber(forced.a);
  }
  if (forces.angle) angle.setNumber(forced.angle);
  if (forces.scaleX) sx.setNumber(forced.scaleX);
  if (forces.scaleY) sy.setNumber(forced.scaleY);

  const float lx = numberOf(x), ly = numberOf(y), lz = numberOf(z), offset = numberOf(offsetZ);
  const float scaleX = numberOf(sx), scaleY = numberOf(sy), localAngle = numberOf(angle);
  float absX = lx, absY = ly, absScaleX = scaleX, absScaleY = scaleY, absAngle = localAngle;
  depth = lz + offset;

  if (ESceneElement* p = parent) {
    const float parentX = p->transform.absX.number, parentY = p->transform.absY.number;
    const float parentScaleX = p->transform.absScaleX.number, parentScaleY = p->transform.absScaleY.number;
    const float parentAngle = p->transform.absAngle.number;
    float bx = parentScaleX * lx, by = parentScaleY * ly;
    // Without the relative flags the parent position is subtracted and added back, so the local
    // value stays absolute and rotation pivots on the parent. Example: parent at x 100, scale 1,
    // angle 0, child x 120 gives bx 20 and absX 120.
    if (!parentFlags[PARENT_X]) bx -= parentX;
    if (!parentFlags[PARENT_Y]) by -= parentY;
    if (parentFlags[PARENT_DEPTH]) depth = p->depth + lz + offset;
    const float s = tableSin(parentAngle), c = tableCos(parentAngle);
    float ox, oy;
    if (!parentFlags[PARENT_X] && !parentFlags[PARENT_Y]) {
      ox = c * bx + s * by;
      oy = c * by - s * bx;
    } else {
      // A relative child's local y axis points up.
      ox = c * bx - s * by;
      // At angle 0 a relative child lands at parentY - ly, so a larger local y places it higher on
      // screen.
      oy = -s * bx - c * by;
    }
    if (parentFlags[PARENT_ANGLE]) absAngle = parentAngle + localAngle;
    absX = parentX + ox;
    absY = parentY + oy;
    if (parentFlags[PARENT_SCALE_X]) absScaleX = parentScaleX * scaleX;
    if (parentFlags[PARENT_SCALE_Y]) absScaleY = parentScaleY * scaleY;
  }
  transform.absX.setNumber(absX);
  transform.absY.setNumber(absY);
  transform.absScaleX.setNumber(absScaleX);
  transform.absScaleY.setNumber(absScaleY);
  transform.absAngle.setNumber(absAngle);

  // Start values are captured only on the scene's first frame and kept afterwards.
  if (scene && scene->frameCounter == 1) {
    startAbsX = absX;
    startAbsY = absY;
    startAbsAngle = absAngle;
  }
  cx.setNumber(hotspotCentreX + absX);
  cy.setNumber(hotspotCentreY + absY);
  transform.w.setNumber(baseWidth * absScaleX);
  transform.h.setNumber(baseHeight * absScaleY);
}

void ESceneElement::updateSpinePlacement() { ESceneElementMedia::placeSpine(this, false, 0.0f); }

void ESceneElement::updateHoverSound() {
  // Volume rises 0.01 per tick and falls 0.005 per tick without overshooting the target; 0 to 1
  // takes 100 ticks and back takes 200.
  if (hover.volume < hover.targetVolume)
    hover.volume = std::min(hover.volume + 0.01f, hover.targetVolume);
  else if (hover.volume > hover.targetVolume)
    hover.volume = std::max(hover.volume - 0.005f, hover.targetVolume);
  ESceneElementMedia::applyHoverSound(this);
}

void HoScene::pauseVideos() { ESceneElementMedia::pauseVideos(this); }
void HoScene::resumeVideos() { ESceneElementMedia::resumeVideos(this); }
