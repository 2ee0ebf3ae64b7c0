/*
 * Evaluates keyed timelines against a skeleton. Each timeline finds the last key at or before the
 * time with keyBefore. It eases toward the next key through stepFraction and Curves::percent. It
 * then moves the skeleton's current bone, slot or constraint value toward that result by alpha.
 * Animation::apply clamps the time and runs the timelines in list order, so a later timeline sees
 * values that an earlier one has already blended. Each key's curve takes five floats in Curves.
 */
#include "spine/Animation.h"

#include <algorithm>
#include <cmath>

#include "spine/Skeleton.h"

namespace skel {
namespace {

// Cubic Bezier from (0, 0) to (1, 1): one coordinate at parameter t given its two control values.
inline float bezier(float t, float c1, float c2) {
  // With u = 1 - t, this is the Bernstein form whose end values are 0 and 1, so bezier(0) = 0 and
  // bezier(1) = 1.
  const float u = 1 - t;
  return 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t;
}

// The fraction between key `frame` and the next at `time`, eased by the key's curve.
float stepFraction(const std::vector<float>& times, const Curves& curves, int frame, float time) {
  const float start = times[static_cast<size_t>(frame)], end = times[static_cast<size_t>(frame) + 1];
  // Example: keys at 1 s and 3 s at time 2 s give 0.5. A zero-length or reversed span gives 1,
  // which jumps straight to the next key.
  const float linear = end > start ? std::clamp((time - start) / (end - start), 0.0f, 1.0f) : 1.0f;
  return curves.percent(frame, linear);
}

}  // namespace

void Curves::setBezier(int frame, float cx1, float cy1, float cx2, float cy2) {
  // Key `frame` occupies data_[frame*5] to data_[frame*5+4], so frame must be below the count
  // passed to the constructor.
  float* d = &data_[static_cast<size_t>(frame) * 5];
  // The x control values stay within 0..1 so that x grows with t.
  d[0] = 2;
  d[1] = std::clamp(cx1, 0.0f, 1.0f);
  d[2] = cy1;
  d[3] = std::clamp(cx2, 0.0f, 1.0f);
  d[4] = cy2;
}

float Curves::percent(int frame, float percent) const {
  const size_t at = static_cast<size_t>(frame) * 5;
  // A frame beyond the table, such as with a default-built Curves, eases linearly.
  if (at >= data_.size()) return percent;
  const float* d = &data_[at];
  // Kind 0 is linear and returns the fraction unchanged. Kind 1 is stepped and returns 0, which
  // holds the key's value until the next key is reached.
  if (d[0] == 0) return percent;
  if (d[0] == 1) return 0;
  // x(t) = percent by bisection, then y(t).
  float low = 0, high = 1, t = percent;
  // With x control values in 0..1, x(t) never decreases, so 24 halvings pin t to within 2^-24.
  // Example: cx1 = 1/3 and cx2 = 2/3 give x(t) = t, so t ends at percent.
  for (int i = 0; i < 24; i++) {
    t = (low + high) / 2;
    if (bezier(t, d[1], d[3]) < percent) low = t;
    else high = t;
  }
  return bezier(t, d[2], d[4]);
}

int keyBefore(const std::vector<float>& times, float time) {
  const auto after = std::upper_bound(times.begin(), times.end(), time);
  // upper_bound finds the first time strictly greater. Example: times {0, 1, 2} at time 1 give 2 -
  // 1 = 1, and time -0.5 gives -1. Among equal times, the last key wins.
  return static_cast<int>(after - times.begin()) - 1;
}

float wrapDegrees(float degrees) {
  // fmod keeps the sign of its input, so the result lies in (-360, 360) before folding. Example:
  // 270 becomes -90, and -190 becomes 170.
  degrees = std::fmod(degrees, 360.0f);
  if (degrees > 180) degrees -= 360;
  else if (degrees < -180) degrees += 360;
  return degrees;
}

void RotateTimeline::apply(Skeleton& skeleton, float time, float alpha) const {
  const int frame = keyBefore(times, time);
  if (frame < 0) return;
  float angle = angles[static_cast<size_t>(frame)];
  if (static_cast<size_t>(frame) + 1 < times.size()) {
    const float next = angles[static_cast<size_t>(frame) + 1];
    // Interpolating the wrapped difference takes the short way round: from 350 to 10 goes +20, not
    // -340.
    angle += wrapDegrees(next - angle) * stepFraction(times, curves, frame, time);
  }
  Bone& target = skeleton.bones[static_cast<size_t>(bone)];
  // Keyed angles are offsets from the setup rotation. The blend also wraps, so a partial alpha
  // fades along the shorter arc.
  const float pose = target.data->rotation + angle;
  target.rotation += wrapDegrees(pose - target.rotation) * alpha;
}

void TranslateTimeline::apply(Skeleton& skeleton, float time, float alpha) const {
  const int frame = keyBefore(times, time);
  if (frame < 0) return;
  // The next key's x and y follow at at+2 and at+3.
  const size_t at = static_cast<size_t>(frame) * 2;
  float vx = values[at], vy = values[at + 1];
  if (static_cast<size_t>(frame) + 1 < times.size()) {
    const float p = stepFraction(times, curves, frame, time);
    vx += (values[at + 2] - vx) * p;
    vy += (values[at + 3] - vy) * p;
  }
  Bone& target = skeleton.bones[static_cast<size_t>(bone)];
  // Scale keys multiply the setup scale, while translate keys add to the setup position.
  if (scale) {
    target.scaleX += (target.data->scaleX * vx - target.scaleX) * alpha;
    target.scaleY += (target.data->scaleY * vy - target.scaleY) * alpha;
  } else {
    target.x += (target.data->x + vx - target.x) * alpha;
    target.y += (target.data->y + vy - target.y) * alpha;
  }
}

void ColorTimeline::apply(Skeleton& skeleton, float time, float alpha) const {
  const int frame = keyBefore(times, time);
  if (frame < 0) return;
  const size_t at = static_cast<size_t>(frame) * 4;
  float c[4] = {values[at], values[at + 1], values[at + 2], values[at + 3]};
  if (static_cast<size_t>(frame) + 1 < times.size()) {
    const float p = stepFraction(times, curves, frame, time);
    for (int i = 0; i < 4; i++) c[i] += (values[at + 4 + static_cast<size_t>(i)] - c[i]) * p;
  }
  Color& colour = skeleton.slots[static_cast<size_t>(slot)].color;
  colour.r += (c[0] - colour.r) * alpha;
  colour.g += (c[1] - colour.g) * alpha;
  colour.b += (c[2] - colour.b) * alpha;
  colour.a += (c[3] - colour.a) * alpha;
}

// Alpha is ignored: attachments switch at keys, with no easing.
void AttachmentTimeline::apply(Skeleton& skeleton, float time, float) const {
  const int frame = keyBefore(times, time);
  if (frame < 0) return;
  Slot& target = skeleton.slots[static_cast<size_t>(slot)];
  const std::string& name = names[static_cast<size_t>(frame)];
  if (name.empty()) {
    target.setAttachment(nullptr);
  } else if (!target.attachment || target.attachment->name != name) {
    target.setAttachment(skeleton.getAttachment(slot, name));
  }
}

void DrawOrderTimeline::apply(Skeleton& skeleton, float time, float) const {
  const int frame = keyBefore(times, time);
  if (frame < 0) return;
  const std::vector<int>& order = orders[static_cast<size_t>(frame)];
  // A non-empty order needs at least drawOrder.size() entries; an empty one restores the identity
  // order.
  for (size_t i = 0; i < skeleton.drawOrder.size(); i++)
    skeleton.drawOrder[i] = &skeleton.slots[order.empty() ? i : static_cast<size_t>(order[i])];
}

void IkTimeline::apply(Skeleton& skeleton, float time, float alpha) const {
  const int frame = keyBefore(times, time);
  if (frame < 0) return;
  float mix = mixes[static_cast<size_t>(frame)];
  if (static_cast<size_t>(frame) + 1 < times.size())
    mix += (mixes[static_cast<size_t>(frame) + 1] - mix) * stepFraction(times, curves, frame, time);
  IkConstraint& target = skeleton.ikConstraints[static_cast<size_t>(constraint)];
  target.mix += (mix - target.mix) * alpha;
  // The bend direction comes from the key itself, and alpha does not affect it.
  target.bendDirection = bendDirections[static_cast<size_t>(frame)];
}

void Animation::apply(Skeleton& skeleton, float time, float alpha) const {
  // Past the end, the final keys hold. Looping is decided by the caller, which wraps the time
  // before calling.
  time = std::clamp(time, 0.0f, duration);
  for (const auto& timeline : timelines) timeline->apply(skeleton, time, alpha);
}

}  // namespace skel
