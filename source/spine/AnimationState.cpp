/*
 * MixTable maps ordered animation pairs to cross-fade durations. AnimationState keeps one entry
 * per track, each optionally with a previous entry that is fading out. Callers advance the clocks
 * with update, then call apply. apply poses the previous entry at full weight and the current one
 * by the mix alpha, then reports start, keyed events, loop completions and ends to the listener. A
 * listener may call setAnimation or clearTrack while being called. Removed entries move to
 * retired_ rather than being destroyed, and update clears them only when no apply is running.
 */
#include "spine/AnimationState.h"

#include <algorithm>
#include <cmath>

#include "spine/Skeleton.h"

namespace skel {
namespace {

// How many loops one apply reports at most (a huge clock step must not spin).
constexpr long kMaxLoopsPerApply = 10000;

inline bool reached(double clock, double occurrence) {
  return clock + AnimationState::kTimeTolerance >= occurrence;
}

// The time within the animation at which an entry poses the skeleton.
float poseTime(const TrackEntry& entry) {
  const double duration = entry.animation->duration;
  // Example: a looping entry at 2.5 s with a 1 s animation poses at 0.5 s. A non-looping entry, or
  // one with zero duration, is capped at the duration so its last pose holds.
  if (entry.loop && duration > 0) return static_cast<float>(std::fmod(entry.time, duration));
  return static_cast<float>(std::min(entry.time, duration));
}

}  // namespace

void MixTable::setMix(const Animation* from, const Animation* to, float duration) {
  // A null animation on either side is ignored; setting a pair again overwrites it.
  if (from && to) mixes_[{from, to}] = duration;
}

bool MixTable::setMix(std::string_view from, std::string_view to, float duration) {
  const Animation* a = data->findAnimation(from);
  const Animation* b = data->findAnimation(to);
  if (!a || !b) return false;
  setMix(a, b, duration);
  return true;
}

float MixTable::getMix(const Animation* from, const Animation* to) const {
  const auto found = mixes_.find({from, to});
  // The pair is ordered, so the fade from A to B and the fade from B to A are stored separately.
  return found == mixes_.end() ? defaultMix : found->second;
}

void AnimationState::retire(std::unique_ptr<TrackEntry> entry) {
  if (entry) retired_.push_back(std::move(entry));
}

void AnimationState::report(const TrackEntry* entry, int kind, const Event* event, int loopCount) {
  if (listener) listener(this, entry, kind, event, loopCount);
}

TrackEntry* AnimationState::setAnimation(int track, const Animation* animation, bool loop) {
  // An invalid track or a null animation leaves every track unchanged.
  if (track < 0 || track >= kTrackCount || !animation) return nullptr;
  auto entry = std::make_unique<TrackEntry>();
  entry->trackIndex = track;
  entry->animation = animation;
  entry->loop = loop;
  std::unique_ptr<TrackEntry> old = std::move(tracks_[track]);
  TrackEntry* result = entry.get();
  TrackEntry* replaced = old.get();
  bool reportEnd = false;
  if (old) {
    reportEnd = !old->ended;
    old->ended = true;
    entry->mixDuration = table ? table->getMix(old->animation, animation) : 0;
    // Any fade already under way on the old entry is retired, so each track fades out at most one
    // entry. With no mix, the old entry is retired at once.
    if (entry->mixDuration > 0) {
      retire(std::move(old->previous));
      entry->previous = std::move(old);
    } else {
      retire(std::move(old));
    }
  }
  tracks_[track] = std::move(entry);
  // End is reported after the new entry is installed, so the listener already sees the new entry
  // as current. The replaced pointer still lives, either as previous or in retired_.
  if (reportEnd) report(replaced, kStateEnd, nullptr, 0);
  return result;
}

void AnimationState::clearTrack(int track) {
  if (track < 0 || track >= kTrackCount || !tracks_[track]) return;
  std::unique_ptr<TrackEntry> old = std::move(tracks_[track]);
  TrackEntry* cleared = old.get();
  const bool reportEnd = !old->ended;
  old->ended = true;
  retire(std::move(old));
  if (reportEnd) report(cleared, kStateEnd, nullptr, 0);
}

TrackEntry* AnimationState::getCurrent(int track) const {
  return track >= 0 && track < kTrackCount ? tracks_[track].get() : nullptr;
}

void AnimationState::update(float seconds) {
  // An update called from a listener inside apply must not destroy entries that apply is still
  // using.
  if (applying_ == 0) retired_.clear();
  const double step = static_cast<double>(seconds) * timeScale;
  for (auto& entry : tracks_) {
    if (!entry) continue;
    entry->time += step;
    if (entry->previous) {
      entry->previous->time += step;
      // mixTime advances only while an entry is fading out.
      entry->mixTime += static_cast<float>(step);
    }
  }
}

void AnimationState::apply(Skeleton& skeleton) {
  applying_++;
  for (int track = 0; track < kTrackCount; track++) {
    TrackEntry* entry = tracks_[track].get();
    if (!entry) continue;
    float alpha = 1;
    if (entry->previous) {
      entry->previous->animation->apply(skeleton, poseTime(*entry->previous), 1);
      // Example: a mix of 0.2 s after 0.05 s gives an alpha of 0.25 over the pose of the previous
      // entry.
      alpha = entry->mixDuration > 0 ? std::min(1.0f, entry->mixTime / entry->mixDuration) : 1.0f;
    }
    entry->animation->apply(skeleton, poseTime(*entry), alpha);
    // Once the fade is complete, the previous entry is retired rather than destroyed, since a
    // listener may still hold it.
    if (alpha >= 1 && entry->previous) retire(std::move(entry->previous));
    if (!entry->started) {
      entry->started = true;
      report(entry, kStateStart, nullptr, 0);
      // If the start listener replaced or cleared the track, reporting stops for this entry; a new
      // entry reports its own start on the next apply.
      if (tracks_[track].get() != entry) continue;
    }
    reportPassed(track, entry);
  }
  applying_--;
}

bool AnimationState::reportPassed(int track, TrackEntry* entry) {
  const double from = entry->lastTime, to = entry->time;
  // lastTime advances even for an ended entry, so a window already reported is never reported
  // again.
  entry->lastTime = to;
  if (entry->ended) return true;
  const Animation& animation = *entry->animation;
  const double duration = animation.duration;
  auto passed = [&](double occurrence) { return reached(to, occurrence) && !reached(from, occurrence); };
  auto stillCurrent = [&] { return tracks_[track].get() == entry; };

  // A non-looping or near-zero-length animation reports each event once as the clock passes it.
  // Its completion and then its end come when the clock reaches the duration.
  if (!entry->loop || duration <= kTimeTolerance) {
    for (const Event& event : animation.events) {
      if (!passed(event.time)) continue;
      report(entry, kStateEvent, &event, 0);
      if (!stillCurrent()) return false;
    }
    if (!entry->loop && reached(to, duration)) {
      report(entry, kStateComplete, nullptr, 1);
      if (!stillCurrent()) return false;
      entry->ended = true;
      report(entry, kStateEnd, nullptr, 0);
      if (!stillCurrent()) return false;
    }
    return true;
  }
  // Example: duration 2, from 3.9, to 6.1 gives loops 1 to 3. passed keeps only occurrences after
  // 3.9, and completions at 4 and 6 report counts 2 and 3. On the first apply, from is -1, so
  // counting starts at loop 0.
  const long first = from < 0 ? 0 : static_cast<long>(std::floor((from + kTimeTolerance) / duration));
  const long last = std::min(static_cast<long>(std::floor((to + kTimeTolerance) / duration)), first + kMaxLoopsPerApply);
  for (long loop = first; loop <= last; loop++) {
    const double start = static_cast<double>(loop) * duration;
    for (const Event& event : animation.events) {
      if (!passed(start + event.time)) continue;
      report(entry, kStateEvent, &event, 0);
      if (!stillCurrent()) return false;
    }
    if (passed(start + duration)) {
      report(entry, kStateComplete, nullptr, static_cast<int>(loop + 1));
      if (!stillCurrent()) return false;
    }
  }
  return true;
}

}  // namespace skel
