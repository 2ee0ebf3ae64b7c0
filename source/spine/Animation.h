// Animations: keyed timelines that pose bones, colour slots, switch attachments, reorder slots and move
// inverse-kinematics mixes, plus the named events keyed on the animation's clock.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace skel {

class Skeleton;

struct EventData {
  std::string name;
  int intValue = 0;
  float floatValue = 0;
  std::string stringValue;
};

// One keyed occurrence of an event; its values default to the event's.
struct Event {
  const EventData* data = nullptr;
  float time = 0;
  int intValue = 0;
  float floatValue = 0;
  std::string stringValue;
};

// How each key eases into the next: linear, stepped (holds until the next key) or a cubic Bezier curve
// from (0, 0) to (1, 1) with two control points.
class Curves {
 public:
  explicit Curves(int frameCount = 0) : data_(static_cast<size_t>(frameCount) * 5, 0.0f) {}
  void setStepped(int frame) { data_[static_cast<size_t>(frame) * 5] = 1; }
  void setBezier(int frame, float cx1, float cy1, float cx2, float cy2);
  // The eased fraction of the way from key `frame` to the next, for the linear fraction `percent`.
  float percent(int frame, float percent) const;

 private:
  std::vector<float> data_;  // per key: kind (0 linear, 1 stepped, 2 Bezier), then the four control values
};

class Timeline {
 public:
  virtual ~Timeline() = default;
  // Poses the skeleton for `time` (seconds within the animation), moving each value from the skeleton's
  // current pose by the fraction alpha (1: the animation's value). Before the first key nothing changes.
  virtual void apply(Skeleton& skeleton, float time, float alpha) const = 0;
};

// Index of the last key whose time is at or before `time`; -1 before the first key.
int keyBefore(const std::vector<float>& times, float time);
// A difference of angles taken into -180..180 degrees.
float wrapDegrees(float degrees);

class RotateTimeline : public Timeline {
 public:
  void apply(Skeleton& skeleton, float time, float alpha) const override;
  int bone = 0;
  std::vector<float> times, angles;
  Curves curves;
};

// Translation (added to the setup position) or scale (multiplying the setup scale) of a bone.
class TranslateTimeline : public Timeline {
 public:
  explicit TranslateTimeline(bool isScale) : scale(isScale) {}
  void apply(Skeleton& skeleton, float time, float alpha) const override;
  bool scale;
  int bone = 0;
  std::vector<float> times, values;  // x, y per key
  Curves curves;
};

class ColorTimeline : public Timeline {
 public:
  void apply(Skeleton& skeleton, float time, float alpha) const override;
  int slot = 0;
  std::vector<float> times, values;  // r, g, b, a per key
  Curves curves;
};

class AttachmentTimeline : public Timeline {
 public:
  void apply(Skeleton& skeleton, float time, float alpha) const override;
  int slot = 0;
  std::vector<float> times;
  std::vector<std::string> names;  // empty: no attachment
};

class DrawOrderTimeline : public Timeline {
 public:
  void apply(Skeleton& skeleton, float time, float alpha) const override;
  std::vector<float> times;
  std::vector<std::vector<int>> orders;  // slot indexes by draw position; empty: the setup order
};

class IkTimeline : public Timeline {
 public:
  void apply(Skeleton& skeleton, float time, float alpha) const override;
  int constraint = 0;
  std::vector<float> times, mixes;
  std::vector<int> bendDirections;
  Curves curves;
};

class Animation {
 public:
  // Every timeline at `time`, clamped to 0..duration.
  void apply(Skeleton& skeleton, float time, float alpha) const;

  std::string name;
  float duration = 0;  // the last key's time over all timelines and events
  std::vector<std::unique_ptr<Timeline>> timelines;
  std::vector<Event> events;  // by time
};

}  // namespace skel
