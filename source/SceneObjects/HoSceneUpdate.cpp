// HoScene: one logic tick (timelines, keyframe tracks, element updates and effects, depth order) and the
// flush of pending completions before a save.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <vector>

#include "SceneObjects/HoScene.h"
#include "SceneObjects/EWanderMotion.h"
#include "SceneObjects/Spine/SpineBase.h"
#include "core/EUtilities.h"
#include "script/HoScriptClosure.h"
#include "script/HoScriptContext.h"

namespace {

// How many elements ahead the update walk asks for the lines it will read: far enough to cover a fetch from
// memory, near enough that the lines are still there when the walk comes to them.
constexpr int kAhead = 8;

// The element's fields from its start up to `end` (the address just past the last field a pass reads).
void prefetchElement(const ESceneElement* element, const void* end) {
  prefetchBytes(element, static_cast<unsigned>(static_cast<const char*>(end) - reinterpret_cast<const char*>(element)));
}

}  // namespace

void HoScene::update() {
  frameCounter++;
  advanceTimelines();
  if (tracksDirty) {
    refreshTracks();
    tracksDirty = 0;
  }
  applyAnimationTracks(true);
  for (int i = 0; i < updateList.count; i++) {
    ESceneElement* element = updateList.data[i];
    // The fields update() reads (its timeline, fade and player pointers), and the wander motion of an
    // element whose pointer came in some steps ago.
    if (i + kAhead < updateList.count) {
      const ESceneElement* next = updateList.data[i + kAhead];
      prefetchElement(next, &next->scene + 1);
    }
    if (i + kAhead / 2 < updateList.count)
      if (const EWanderMotion* wander = updateList.data[i + kAhead / 2]->wander)
        prefetchBytes(wander, sizeof(EWanderMotion));
    element->update();
    element->updateEffects();
  }
  sortByDepth();
}

bool HoScene::timelineOrderCurrent() const {
  const size_t count = static_cast<size_t>(elements.count);
  return timelineSource.size() == count &&
         (count == 0 || std::memcmp(timelineSource.data(), elements.data, count * sizeof(ESceneElement*)) == 0);
}

void HoScene::advanceTimelines() {
  // A skeletal animation runs script closures as its element's timeline advances: those must find the
  // elements before it in depth order advanced and the others not yet, so while one exists the walk is in
  // depth order.
  if (SpineAnimation::liveCount() > 0) {
    for (int i = 0; i < elements.count; i++) elements.data[i]->updateTimeline();
    return;
  }
  // The order is the list's elements sorted by address, made again whenever the list is not the one it
  // was made from (the depth sort keeps the two in step).
  if (!timelineOrderCurrent()) {
    timelineSource.assign(elements.data, elements.data + elements.count);
    timelineOrder.assign(elements.data, elements.data + elements.count);
    std::sort(timelineOrder.begin(), timelineOrder.end(), std::less<ESceneElement*>());
  }
  timelineEnded.clear();
  for (ESceneElement* element : timelineOrder)
    if (element->advanceTimeline()) timelineEnded.push_back(element);
  if (timelineEnded.empty()) return;
  // Queued in list order, as a walk in depth order queues them (the ended ones are in address order).
  for (int i = 0; i < elements.count; i++) {
    ESceneElement* element = elements.data[i];
    if (std::binary_search(timelineEnded.begin(), timelineEnded.end(), element, std::less<ESceneElement*>()))
      element->queueTimelineCompletions();
  }
}

namespace {

template <class T, class List>
bool sameList(const std::vector<T>& copy, const List& list) {
  const size_t count = static_cast<size_t>(list.count);
  return copy.size() == count && (count == 0 || std::memcmp(copy.data(), list.data, count * sizeof(T)) == 0);
}

}  // namespace

bool HoScene::trackPlanCurrent() const {
  return trackPlanBindings == ESceneElementProperty::bindingCount() && sameList(trackPlanSourceTracks, tracks) &&
         sameList(trackPlanSourceUpdates, updateList);
}

void HoScene::makeTrackPlan() {
  trackPlanBindings = ESceneElementProperty::bindingCount();
  trackPlanSourceTracks.assign(tracks.data, tracks.data + tracks.count);
  trackPlanSourceUpdates.assign(updateList.data, updateList.data + updateList.count);
  trackPlanTracks.clear();
  trackPlanOthers.clear();
  trackPlanEnds.assign(static_cast<size_t>(updateList.count), 0);
  trackPlanFused = 0;
  // An element's tracks go with its first place in the update list.
  std::unordered_map<const ESceneElement*, int32_t> place;
  for (int i = updateList.count - 1; i >= 0; i--) place[updateList.data[i]] = i;
  std::vector<int32_t> placeOfTrack(static_cast<size_t>(tracks.count), -1);
  for (int k = 0; k < tracks.count; k++) {
    const ESceneElementProperty* track = tracks.data[k];
    if (!track || !track->element || !track->target) continue;  // writes nothing
    // A channel of its own element outside the absolute transform, which children read.
    const char* element = reinterpret_cast<const char*>(track->element);
    const char* target = reinterpret_cast<const char*>(track->target);
    const char* transform = reinterpret_cast<const char*>(&track->element->transform);
    if (target < element || target >= element + sizeof(ESceneElement) ||
        (target >= transform && target < transform + sizeof(ETransformValues)))
      return;
    const auto found = place.find(track->element);
    if (found == place.end()) continue;
    placeOfTrack[static_cast<size_t>(k)] = found->second;
    trackPlanEnds[static_cast<size_t>(found->second)]++;
  }
  int32_t end = 0;
  for (int32_t& count : trackPlanEnds) count = end += count;
  trackPlanTracks.assign(static_cast<size_t>(end), nullptr);
  std::vector<int32_t> next(trackPlanEnds.size(), 0);
  for (size_t i = 0; i < next.size(); i++) next[i] = i == 0 ? 0 : trackPlanEnds[i - 1];
  for (int k = 0; k < tracks.count; k++) {
    ESceneElementProperty* track = tracks.data[k];
    const int32_t at = placeOfTrack[static_cast<size_t>(k)];
    if (at >= 0)
      trackPlanTracks[static_cast<size_t>(next[static_cast<size_t>(at)]++)] = track;
    else if (track && track->element && track->target)
      trackPlanOthers.push_back(track);
  }
  trackPlanFused = 1;
}

// Every track, then every update-list element's state. With a plan, each element's tracks apply right
// before its state update, while its lines are at hand: the same writes, since a track writes only a
// channel of its own element and an element's state update reads no other element's channels (a child
// reads its parent's absolute transform and depth, which the parent's state update writes).
void HoScene::applyAllTracks() {
  if (!trackPlanCurrent()) makeTrackPlan();
  if (!trackPlanFused) {
    for (int i = 0; i < tracks.count; i++) tracks.data[i]->apply();
    for (int i = 0; i < updateList.count; i++) {
      ESceneElement* element = updateList.data[i];
      element->updateState();
      element->tracksChanged = 0;
    }
    return;
  }
  for (ESceneElementProperty* track : trackPlanOthers) track->apply();
  ESceneElementProperty* const* planned = trackPlanTracks.data();
  int32_t k = 0;
  for (int i = 0; i < updateList.count; i++) {
    ESceneElement* element = updateList.data[i];
    for (const int32_t end = trackPlanEnds[static_cast<size_t>(i)]; k < end; k++) planned[k]->apply();
    element->updateState();
    element->tracksChanged = 0;
  }
}

void HoScene::applyAnimationTracks(bool onlyChanged) {
  if (!onlyChanged) {
    applyAllTracks();
    return;
  }
  // No flag set since the last pass, which left none set: this pass would change nothing.
  const uint32_t marks = ESceneElement::trackMarkCount();
  if (marks == trackMarksSeen && !changedTracksPending) return;
  for (int i = 0; i < tracks.count; i++) {
    ESceneElementProperty* track = tracks.data[i];
    if (track->element && track->element->tracksChanged) track->apply();
  }
  for (int i = 0; i < updateList.count; i++) {
    ESceneElement* element = updateList.data[i];
    if (!element->tracksChanged) continue;
    element->updateState();
    element->tracksChanged = 0;
  }
  // Elements outside the update list keep their flags (and their tracks apply on every pass); a flag set
  // during this pass has moved the count on.
  trackMarksSeen = marks;
  changedTracksPending = 0;
  auto flagged = [](ESceneElement* element) { return element && element->tracksChanged; };
  for (int i = 0; i < tracks.count && !changedTracksPending; i++)
    if (flagged(tracks.data[i]->element)) changedTracksPending = 1;
  for (int i = 0; i < elements.count && !changedTracksPending; i++)
    if (flagged(elements.data[i])) changedTracksPending = 1;
  for (int i = 0; i < updateList.count && !changedTracksPending; i++)
    if (flagged(updateList.data[i])) changedTracksPending = 1;
}

int HoScene::flushPendingCallbacks() {
  enum class Slot { None, Closure, Timeline, Fade };
  int rounds = 0;
  for (;;) {
    Slot kind = Slot::None;
    int best = 0;
    int closureIndex = -1;
    ESceneElement* winner = nullptr;
    auto offer = [&](Slot slot, int remaining) {
      if (kind != Slot::None && remaining >= best) return false;
      kind = slot;
      best = remaining;
      return true;
    };
    // The script's pending closures from the last to the first, then the elements in list order, each
    // timeline completion before its fade completion; only a strictly smaller remainder displaces.
    if (scriptContext) {
      EArray<HoScriptClosure*, 0>& queue = scriptContext->timedClosures;
      for (int i = queue.count - 1; i >= 0; i--)
        if (queue.data[i] && offer(Slot::Closure, queue.data[i]->countdown)) closureIndex = i;
    }
    for (int i = 0; i < elements.count; i++) {
      ESceneElement* element = elements.data[i];
      if (element->completion &&
          offer(Slot::Timeline, std::abs(static_cast<int>(element->currentTime - static_cast<float>(element->toTime)))))
        winner = element;
      if (element->fadeCompletion) {
        if (offer(Slot::Fade, std::abs(element->fadeCounter - element->fadeDuration))) winner = element;
      } else if (element->fadeDuration > 0) {
        element->finishFade();
      }
    }
    if (kind == Slot::None) return rounds;
    rounds++;
    if (kind == Slot::Closure) {
      HoScriptClosure* closure = scriptContext->timedClosures.data[closureIndex];
      scriptContext->timedClosures.data[closureIndex] = nullptr;
      runAndDeleteClosure(closure);
    } else if (kind == Slot::Timeline) {
      HoScriptClosure* closure = winner->completion;
      winner->completion = nullptr;
      runAndDeleteClosure(closure);
    } else {
      winner->finishFade();
    }
  }
}
