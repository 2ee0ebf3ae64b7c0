/*
 * Evaluates keyframe tracks, which pair sorted integer key times with float values. A track is
 * read at the element's rounded clock by binary search and linear interpolation, and angles take
 * the shorter turn. init binds a track to one EValue channel of an element with key storage from
 * the scene's pools; addKey fills it up to its capacity, and apply writes the channel. Each
 * interpolated write also refreshes the element's current_frame. EElementAnimation copies a
 * track's keys into new pool storage together with a member pointer, so the same curve can be
 * written onto another element.
 */
#include "SceneObjects/ESceneElementProperty.h"

#include <atomic>
#include <cmath>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "core/EUtilities.h"

float interpolateAngle(float t0, float t1, float a, float b, float t) {
  // When the two angles are more than 180 apart, the smaller one is raised by whole turns. For
  // example, a 10 and b 350 give over 160 and k 360, so a becomes 370 and the value turns from 370
  // to 350.
  const float over = std::fabs(b - a) - 180.0f;
  if (over > 0) {
    const float k = (std::floor(over / 360.0f) + 1.0f) * 360.0f;
    if (b > a)
      a += k;
    else
      b += k;
  }
  return a + (b - a) * (t - t0) / (t1 - t0);
}

ETrackResult evaluateKeys(const int32_t* times, const float* values, int count, int c, bool angle, float* out) {
  if (count <= 0) return ETrackResult::None;
  // With a single key, or before the first key, the first value holds.
  if (count == 1 || c < times[0]) {
    *out = values[0];
    return ETrackResult::Held;
  }
  const int32_t last = times[count - 1];
  // Past the last key the clock wraps modulo the last key time, so the track repeats: with a last
  // time of 100, c 250 becomes 50. A last time below 1 cannot wrap, so the final value holds.
  if (c > last) {
    if (last < 1) {
      *out = values[count - 1];
      return ETrackResult::Held;
    }
    c %= last;
  }
  // The binary search leaves lo and hi next to each other with times[lo] <= c < times[hi] where
  // possible. This works only if the key times are sorted ascending.
  int lo = 0, hi = count - 1;
  while (lo < hi - 1) {
    const int mid = (lo + hi) / 2;
    if (c < times[mid])
      hi = mid;
    else
      lo = mid;
  }
  // After wrapping, the clock can fall before the first key again, e.g. keys at 20 and 100 with c
  // 110 give 10. In that case the first value holds.
  if (c < times[0] && lo == 0) {
    *out = values[0];
    return ETrackResult::Held;
  }
  const float t0 = static_cast<float>(times[lo]), t1 = static_cast<float>(times[hi]);
  if (t1 == t0) {
    // Keys at equal times (only at the end of a repeating track): the later key holds.
    *out = values[hi];
    return ETrackResult::Interpolated;
  }
  const float t = static_cast<float>(c);
  if (angle)
    *out = interpolateAngle(t0, t1, values[lo], values[hi], t);
  else
    *out = values[lo] + (values[hi] - values[lo]) * (t - t0) / (t1 - t0);
  return ETrackResult::Interpolated;
}

namespace {

// current_frame after an interpolation: seconds into the loop, or of a downward-running clock.
void updateCurrentFrame(ESceneElement* element) {
  const float time = element->currentTime;
  const int32_t last = element->lastKeyTime;
  // For example, a time of 250 with a last key time of 100 gives 0.5; with no last key time it
  // gives -2.5.
  if (last != 0)
    element->currentFrame.setNumber(std::fmod(time, static_cast<float>(last)) * 0.01f);
  else
    element->currentFrame.setNumber(time * -0.01f);
}

bool applyKeys(ESceneElement* element, const int32_t* times, const float* values, int count, bool angle,
               EValue* target) {
  float value = 0;
  // The clock is rounded before the lookup. A held value is still written, but it returns false
  // and leaves current_frame unchanged.
  const ETrackResult result = evaluateKeys(times, values, count, roundToInt(element->currentTime), angle, &value);
  if (result == ETrackResult::None) return false;
  target->setNumber(value);
  if (result != ETrackResult::Interpolated) return false;
  updateCurrentFrame(element);
  return true;
}

}  // namespace

namespace {
// Written by loading threads too.
std::atomic<uint32_t> g_trackBindings{0};
}  // namespace

uint32_t ESceneElementProperty::bindingCount() { return g_trackBindings.load(std::memory_order_relaxed); }

void ESceneElementProperty::init(ESceneElement* owner, int keyCapacity, EValue* channel) {
  // The counter counts every init, including the rebinding of a track. Relaxed ordering is enough
  // because only the total is read.
  g_trackBindings.fetch_add(1, std::memory_order_relaxed);
  element = owner;
  target = channel;
  count = 0;
  capacity = keyCapacity > 0 ? keyCapacity : 0;
  HoScene* scene = owner ? owner->scene : nullptr;
  // Storage needs both a scene, for its pools, and a positive capacity. Otherwise the track has no
  // keys and addKey always returns false.
  if (scene && capacity > 0) {
    times = scene->keyTimePool.allocate(capacity);
    values = scene->keyValuePool.allocate(capacity);
  } else {
    times = nullptr;
    values = nullptr;
    capacity = 0;
  }
}

bool ESceneElementProperty::addKey(int32_t time, float value) {
  if (count >= capacity) return false;
  times[count] = time;
  values[count] = value;
  count++;
  return true;
}

// The angle channel is recognised by its address; that choice switches on the shorter-turn
// interpolation.
bool ESceneElementProperty::isAngle() const { return element && target == &element->angle; }

bool ESceneElementProperty::apply() {
  if (!element || !target) return false;
  return applyKeys(element, times, values, count, isAngle(), target);
}

EElementAnimation::EElementAnimation(const ESceneElementProperty* track) {
  ESceneElement* source = track->element;
  HoScene* scene = source->scene;
  count = track->count;
  channel = source->channelMember(track->target);
  // An empty track, or a source without a scene, leaves count 0 and null storage, so apply writes
  // nothing.
  if (count <= 0 || !scene) {
    count = 0;
    return;
  }
  times = scene->keyTimePool.allocate(count);
  values = scene->keyValuePool.allocate(count);
  // The channel x of an element without a parent, and y always, are stored as offsets from the
  // first key. For example, 300, 320 and 280 become 0, 20 and -20.
  const bool relative =
      (channel == &ESceneElement::x && !source->parent) || channel == &ESceneElement::y;
  for (int i = 0; i < count; i++) {
    times[i] = track->times[i];
    values[i] = relative ? track->values[i] - track->values[0] : track->values[i];
  }
}

void EElementAnimation::apply(ESceneElement* element) {
  if (!element || !channel) return;
  // Because channel is a member pointer, the copy writes the matching field of whichever element
  // it is given, at that element's own clock.
  applyKeys(element, times, values, count, channel == &ESceneElement::angle, &(element->*channel));
}
