// HoScene: one logic tick (timelines, keyframe tracks, element updates and effects, depth order) and the
// flush of pending completions before a save.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "SceneObjects/HoScene.h"
#include "script/HoScriptClosure.h"
#include "script/HoScriptContext.h"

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

void HoScene::applyAnimationTracks(bool onlyChanged) {
  // No flag set since the last pass, which left none set: this pass would change nothing.
  const uint32_t marks = ESceneElement::trackMarkCount();
  if (onlyChanged && marks == trackMarksSeen && !changedTracksPending) return;
  for (int i = 0; i < tracks.count; i++) {
    ESceneElementProperty* track = tracks.data[i];
    if (!onlyChanged || (track->element && track->element->tracksChanged)) track->apply();
  }
  for (int i = 0; i < updateList.count; i++) {
    ESceneElement* element = updateList.data[i];
    if (onlyChanged && !element->tracksChanged) continue;
    element->updateState();
    element->tracksChanged = 0;
  }
  if (!onlyChanged) return;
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
