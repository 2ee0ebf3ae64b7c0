// Playing animations on a skeleton: the mix table of cross-fade durations, and the animation state that
// advances track entries, cross-fades a replaced animation into the new one and reports start, end,
// completed loops and keyed events to a listener as they happen.
#pragma once

#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "spine/SkeletonData.h"

namespace skel {

class Skeleton;

class MixTable {
 public:
  explicit MixTable(const SkeletonData* skeletonData) : data(skeletonData) {}
  void setMix(const Animation* from, const Animation* to, float duration);
  // False when either name is not an animation of the data.
  bool setMix(std::string_view from, std::string_view to, float duration);
  // The cross-fade from one animation to the other; defaultMix when none was set.
  float getMix(const Animation* from, const Animation* to) const;

  const SkeletonData* data;
  float defaultMix = 0;

 private:
  std::map<std::pair<const Animation*, const Animation*>, float> mixes_;
};

enum StateEventKind { kStateStart = 0, kStateEnd = 1, kStateComplete = 2, kStateEvent = 3 };

struct TrackEntry {
  int trackIndex = 0;
  const Animation* animation = nullptr;
  bool loop = false;
  double time = 0;       // seconds since the entry was set; grows past the animation's end
  double lastTime = -1;  // the time at the last apply; -1 before the first
  float mixTime = 0;
  float mixDuration = 0;
  std::unique_ptr<TrackEntry> previous;  // the entry being faded out
  bool started = false;
  bool ended = false;
};

class AnimationState;
// kind: a StateEventKind; event: the keyed event for kStateEvent, else null; loopCount: the number of
// completed loops for kStateComplete (1 for an animation that does not loop).
using StateListener = void (*)(AnimationState* state, const TrackEntry* entry, int kind, const Event* event,
                               int loopCount);

class AnimationState {
 public:
  static constexpr int kTrackCount = 4;
  // Occurrences within this many seconds of a clock time count as reached by it.
  static constexpr double kTimeTolerance = 1e-5;

  explicit AnimationState(const MixTable* mixTable) : table(mixTable) {}
  AnimationState(const AnimationState&) = delete;
  AnimationState& operator=(const AnimationState&) = delete;

  // Sets the animation of a track. A replaced entry that has not ended reports its end at once; with a
  // mix duration from the table it keeps being applied while the new one fades in. Null for a track
  // outside 0..kTrackCount-1.
  TrackEntry* setAnimation(int track, const Animation* animation, bool loop);
  // Ends and removes a track's entry.
  void clearTrack(int track);
  TrackEntry* getCurrent(int track) const;
  // Advances every entry's clock by seconds x timeScale.
  void update(float seconds);
  // Poses the skeleton from the tracks, then reports what the clocks passed since the last apply: the
  // start of a new entry, keyed events, completed loops and the end of an animation that does not loop.
  void apply(Skeleton& skeleton);

  const MixTable* table;
  float timeScale = 1;
  StateListener listener = nullptr;
  void* userData = nullptr;

 private:
  // Keeps an entry that a listener may still be looking at until no apply runs.
  void retire(std::unique_ptr<TrackEntry> entry);
  void report(const TrackEntry* entry, int kind, const Event* event, int loopCount);
  // Events and completions of [lastTime, time] of a track's current entry; false when the listener replaced it.
  bool reportPassed(int track, TrackEntry* entry);

  std::unique_ptr<TrackEntry> tracks_[kTrackCount];
  std::vector<std::unique_ptr<TrackEntry>> retired_;
  int applying_ = 0;
};

}  // namespace skel
