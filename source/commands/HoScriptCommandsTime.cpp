// Animation, signal and wait commands: delays, timeline plays, Bézier paths, fades, timeline cues and
// signals. Each hands a closure to a list that the runtime or the element works off later.
#include <algorithm>
#include <cmath>
#include <vector>

#include "SceneObjects/ESceneElementProperty.h"
#include "SceneObjects/EScriptEvent.h"
#include "commands/HoScriptCommands.h"
#include "script/HoScriptClosure.h"
#include "script/HoScriptCommandsSupportScene.h"
#include "script/HoScriptContext.h"

namespace {

// The longest Bézier path: one key per tick for an hour.
constexpr double kMaxBezierSeconds = 3600.0;

// Adds one to the busy count of the context's state; the commands below call it only for their
// non-effect forms.
void countBusy(HoScriptContext* context) { context->state()->busyCount++; }

int32_t timelineTime(float seconds) {
  // Seconds become negative hundredths: 1.5 gives -150, 0.006 gives -1, and 0.004 rounds to 0.
  const double t = -100.0 * static_cast<double>(seconds);
  // NaN fails t == t and gives 0; the clamps keep the cast within int32.
  if (!(t == t)) return 0;
  if (t > 2.0e9) return 2000000000;
  if (t < -2.0e9) return -2000000000;
  // Rounds half away from zero, so -150.5 gives -151.
  return static_cast<int32_t>(t < 0 ? t - 0.5 : t + 0.5);
}

HoScriptSignal* signalParameter(HoScriptContext* context, HoScriptCommand* command, int p) {
  EValue* value = readParameter(context, command, p);
  return value ? value->asSignal() : nullptr;
}

void after(HoScriptContext* context, HoScriptCommand* command, bool fx) {
  // Block argument 1 becomes a closure that counts down parameter 0's ticks on the context's timed
  // list.
  if (HoScriptClosure* closure = command->makeClosure(context, 1, fx)) {
    closure->countdown = ticksParameter(context, command, 0);
    context->timedClosures.add(closure);
  }
  // The non-effect form is counted busy even when no closure could be made.
  if (!fx) countBusy(context);
}

void animate(HoScriptContext* context, HoScriptCommand* command, bool fx) {
  EValue* value = readParameter(context, command, 0);
  ESceneElement* element = value ? value->asElement() : nullptr;
  ESceneGroup* group = value ? value->asGroup() : nullptr;
  // With neither an element nor a group, block argument 4 runs at once instead of waiting for an
  // animation.
  if (!element && !group) {
    command->runBlockArg(context, 4, false);
    return;
  }
  // A group whose parameters 2 and 3 are not numbers plays its own range, from -10 times first to
  // -10 times second, at parameter 1's speed (default 1); otherwise parameter 1 is the start.
  const bool ranged = isNumberParameter(context, command, 2) || isNumberParameter(context, command, 3);
  if (group && !ranged) {
    const float speed = numberParameter(context, command, 1, 1);
    for (int i = 0; i < group->members.count; i++)
      if (ESceneElement* member = group->members[i])
        member->animate(speed, -10 * group->first, -10 * group->second, fx, command->makeClosure(context, 4, fx));
    return;
  }
  const float start = numberParameter(context, command, 1, 0);
  // Defaults are start 0, end equal to the start and speed 1; start 1 with end 2.5 plays from -100
  // to -250.
  const float end = numberParameter(context, command, 2, start);
  const float speed = numberParameter(context, command, 3, 1);
  const int32_t from = timelineTime(start), to = timelineTime(end);
  auto play = [&](ESceneElement* e) {
    e->animate(speed, from, to, fx, command->makeClosure(context, 4, fx));
    // Busy is counted per element, and only when the start rounds to at least one hundredth, so a
    // play from time 0 is not counted.
    if (!fx && from < 0) countBusy(context);
  };
  if (element) {
    element->markChanged();
    play(element);
    return;
  }
  for (int i = 0; i < group->members.count; i++)
    if (ESceneElement* member = group->members[i]) play(member);
}

void afterAnimate(HoScriptContext* context, HoScriptCommand* command, bool fx) {
  // Counted busy before the element is checked, so a missing element still counts.
  if (!fx) countBusy(context);
  ESceneElement* element = elementParameter(context, command, 0);
  if (!element) return;
  element->markChanged();
  HoScriptClosure* closure = command->makeClosure(context, 1, fx);
  // An earlier closure that is a different object is deleted before being replaced, so each
  // element holds at most one after-animate closure.
  if (element->afterAnimateClosure && element->afterAnimateClosure != closure) delete element->afterAnimateClosure;
  element->afterAnimateClosure = closure;
  element->afterAnimate = 1;
  element->afterAnimateEffect = fx ? 1 : 0;
}

void bezier(HoScriptContext* context, HoScriptCommand* command, bool fx) {
  ESceneElement* element = elementParameter(context, command, 0);
  if (!element) {
    context->reportError("Prvi parametar mora biti element koji ce se animirat", nullptr, 0);
    return;
  }
  EValue* pointsValue = readParameter(context, command, 1);
  EValueArray* points = pointsValue ? pointsValue->getArray() : nullptr;
  if (!points) {
    context->reportError("Drugi parametar mora biti niz sa x i y koordinatama!", nullptr, 0);
    return;
  }
  // Points come as a flat [x, y, x, y, ...] array of at least two points; an odd count is refused.
  if (points->count < 4 || points->count % 2 != 0) {
    context->reportError("Drugi parametar mora biti niz najmanje duzine 4 tj. dvije tacke: [x,y,x,y]", nullptr, 0);
    return;
  }
  EValue* durationValue = readParameter(context, command, 2);
  // The negated test also refuses NaN; durations under 0.01 s are refused, and longer ones are cut
  // to an hour below.
  if (!durationValue || durationValue->kind != EValueKind::Number || !(durationValue->number >= 0.01f)) {
    context->reportError("Treci parametar mora biti duzina animacije u sekundama, ne manji od 1 stotinke", nullptr, 0);
    return;
  }
  element->markChanged();
  HoScene* scene = element->scene;
  if (!scene) return;
  const double duration = std::min(static_cast<double>(durationValue->number), kMaxBezierSeconds);
  const int count = points->count / 2;
  // One key per hundredth of a second, n + 1 keys in all: 0.5 s gives n = 50, step 0.02 and t0 =
  // -50. Both products truncate toward zero, so t0 is -n and the last key lands at time 0.
  const int n = static_cast<int>(duration * 100.0);
  const double step = 1.0 / (duration * 100.0);
  const int32_t t0 = static_cast<int32_t>(-100.0 * duration);
  ESceneElementProperty* tracks[2];
  EValue* channels[2] = {&element->x, &element->y};
  for (int axis = 0; axis < 2; axis++) {
    // Both tracks come from the scene's pool and join its track list, one writing the element's x
    // and the other its y.
    tracks[axis] = scene->trackPool.allocate();
    tracks[axis]->init(element, n + 1, channels[axis]);
    scene->tracks.add(tracks[axis]);
  }
  // The work buffer is refilled from the points for every key, because the reduction below
  // overwrites it.
  std::vector<double> work(static_cast<size_t>(2 * count));
  for (int i = 0; i <= n; i++) {
    // Key i uses t = 1 - i * step, and the last key is set to exactly 0. Two points (0,0) and
    // (100,50) over 0.01 s give (100,50) at time -1 and (0,0) at time 0.
    const double t = i == n ? 0.0 : 1.0 - i * step;
    for (int k = 0; k < count; k++) {
      const EValue* px = (*points)[2 * k];
      const EValue* py = (*points)[2 * k + 1];
      work[2 * k] = px ? px->number : 0.0f;
      work[2 * k + 1] = py ? py->number : 0.0f;
    }
    // Repeated linear steps by t toward the next point leave the curve point in work[0] and
    // work[1]; t = 1 gives the last point and t = 0 the first.
    for (int level = count - 1; level >= 1; level--)
      for (int k = 0; k < level; k++) {
        work[2 * k] += t * (work[2 * k + 2] - work[2 * k]);
        work[2 * k + 1] += t * (work[2 * k + 3] - work[2 * k + 1]);
      }
    const int32_t time = t0 + i;
    tracks[0]->addKey(time, static_cast<float>(work[0]));
    tracks[1]->addKey(time, static_cast<float>(work[1]));
    element->lastKeyTime = time;
  }
  element->markTracksChanged();
  // The element then plays from 0 to t0 at speed 1, with block argument 3 as its closure.
  element->animate(1.0f, 0, t0, fx, command->makeClosure(context, 3, fx));
}

void fade(HoScriptContext* context, HoScriptCommand* command, int mode, bool fx) {
  // mode 1 show, 0 hide, 2 the opposite of the visible flag
  const int32_t ticks = ticksParameter(context, command, 1);
  // Parameter 1 gives the fade length in ticks, and block argument 2 makes a closure for each
  // reached element.
  const int reached = forElementOrMembers(context, command, 0, true, [&](ESceneElement* e, bool) {
    const bool show = mode == 2 ? !e->visible : mode == 1;
    e->fade(show, ticks, fx, command->makeClosure(context, 2, fx));
    // Show and hide count busy per element; invert counts once, below.
    if (!fx && mode != 2) countBusy(context);
  });
  // When no element was reached, show and hide run block argument 2 at once; invert runs nothing.
  if (!reached && mode != 2) command->runBlockArg(context, 2, false);
  // Invert's non-effect form counts busy once, even when no element was reached.
  if (!fx && mode == 2) countBusy(context);
}

}  // namespace

void cmdAfter(HoScriptContext* c, HoScriptCommand* m) { after(c, m, false); }
void cmdAfterFx(HoScriptContext* c, HoScriptCommand* m) { after(c, m, true); }
void cmdAnimate(HoScriptContext* c, HoScriptCommand* m) { animate(c, m, false); }
void cmdAnimateFx(HoScriptContext* c, HoScriptCommand* m) { animate(c, m, true); }
void cmdAfterAnimate(HoScriptContext* c, HoScriptCommand* m) { afterAnimate(c, m, false); }
void cmdAfterAnimateFx(HoScriptContext* c, HoScriptCommand* m) { afterAnimate(c, m, true); }
void cmdBezierAnimate(HoScriptContext* c, HoScriptCommand* m) { bezier(c, m, false); }
void cmdBezierAnimateFx(HoScriptContext* c, HoScriptCommand* m) { bezier(c, m, true); }
void cmdFadeIn(HoScriptContext* c, HoScriptCommand* m) { fade(c, m, 1, false); }
void cmdFadeInFx(HoScriptContext* c, HoScriptCommand* m) { fade(c, m, 1, true); }
void cmdFadeOut(HoScriptContext* c, HoScriptCommand* m) { fade(c, m, 0, false); }
void cmdFadeOutFx(HoScriptContext* c, HoScriptCommand* m) { fade(c, m, 0, true); }
void cmdInvert(HoScriptContext* c, HoScriptCommand* m) { fade(c, m, 2, false); }
void cmdInvertFx(HoScriptContext* c, HoScriptCommand* m) { fade(c, m, 2, true); }

void cmdEvent(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* element = elementParameter(context, command, 1);
  if (!element) return;
  HoScriptSignal* signal = signalParameter(context, command, 0);
  // Parameter 0 names the signal, 1 the element and 2 the cue time in ticks.
  const int32_t ticks = ticksParameter(context, command, 2, -0.01f);
  int found = -1;
  // One cue per signal: the first cue already using this signal is the one updated or removed.
  for (int i = 0; i < element->events.count && found < 0; i++)
    if (element->events[i]->signal == signal) found = i;
  if (ticks >= 0) {
    // A non-negative time updates that cue or adds a new one.
    EScriptEvent* cue = found >= 0 ? element->events[found] : element->events.add(new EScriptEvent());
    cue->signal = signal;
    cue->tick = ticks;
    return;
  }
  if (found < 0) return;
  EScriptEvent* cue = element->events[found];
  // Removal moves the last cue into the freed slot, so cue order is not kept.
  element->events[found] = element->events[element->events.count - 1];
  element->events.count--;
  delete cue;
}

void cmdSignal(HoScriptContext* context, HoScriptCommand* command) {
  HoScriptSignal* signal = signalParameter(context, command, 0);
  if (!signal) return;
  const int32_t ticks = ticksParameter(context, command, 1);
  // Zero or fewer ticks raise the signal now; more ticks set a delay and leave raised as it was.
  if (ticks <= 0)
    signal->raised = 1;
  else
    signal->delay = ticks;
}

void cmdWait(HoScriptContext* context, HoScriptCommand* command) {
  HoScriptSignal* signal = signalParameter(context, command, 0);
  if (!signal) return;
  // The signal is marked awaited even if no closure could be made.
  signal->awaited = 1;
  if (HoScriptClosure* closure = command->makeClosure(context, 1, false)) {
    // The closure from block argument 1 goes on the context's wait list, tied to this signal.
    closure->awaitedSignal = signal;
    context->waitClosures.add(closure);
  }
}

void cmdAbort(HoScriptContext* context, HoScriptCommand* command) {
  // Only the delay is cleared; a signal that is already raised stays raised.
  if (HoScriptSignal* signal = signalParameter(context, command, 0)) signal->delay = 0;
}
