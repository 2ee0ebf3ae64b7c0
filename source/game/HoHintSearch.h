// Hints and location tasks of a content. A request searches, from the active scene, the scenes reached
// through portals and zoom zones (and the forced hint scenes and picked plus items' scenes) by running
// their element events in the hint pass; the events offer candidates and queue scenes to visit. The
// candidates, the queues and the visited scenes are the search's own.
#pragma once

#include <cstdint>

#include "core/EArray.h"

class EInventoryItem;
class ESceneElement;
class EValue;
class HoContent;
class HoInventoryItem;
class HoScene;
class HoScriptCommand;

class HoHintSearch {
 public:
  // A scene to visit and the element it is reached through.
  struct ScenePortal {
    ESceneElement* portal;  // null for a scene that is not reached through an element
    HoScene* scene;
  };

  explicit HoHintSearch(HoContent* owner) : content(owner) {}
  HoHintSearch(const HoHintSearch&) = delete;
  HoHintSearch& operator=(const HoHintSearch&) = delete;

  // "engine_request_hint": publishes one candidate (or a task, or a scene with work) to the HUD script.
  void showHint();
  // "engine_request_glitter_hint": a random candidate of the active location for a sparkle.
  void showGlitterHint();
  // "check_location_tasks": 0 into the result (else "##location_tasks_state") when the location (the
  // scene when both are given, else the one "##check_location_name" names) still has work, else -1.
  void checkLocationTasks(EValue* result, HoScene* scene);
  // The event definitions' offer of an element (none for a task's own hint) with the item to use on it:
  // 0 nothing taken, 1 a direct (or filtered) candidate, 2 a candidate elsewhere.
  int addHintCandidate(ESceneElement* element, EInventoryItem* item);
  // A scene for the search to visit, reached through `recordElement`: on the portals queue (zoom zones,
  // scanned even after a direct candidate is found) or the scenes queue. A scene already visited or
  // queued is not queued again.
  void queueHintVisit(ESceneElement* recordElement, HoScene* scene, bool portalQueue);
  bool hintVisited(HoScene* scene);
  // Empties the candidates of every kind (the content's hint tasks too).
  void clearCandidates();
  // The natives of the HUD scene ("engine_request_hint", "engine_request_glitter_hint") and of the
  // journal scene ("check_location_tasks"); their bodies take the content as receiver.
  void registerNatives();
  static void nativeRequestHint(void* content, HoScriptCommand* argument);
  static void nativeRequestGlitterHint(void* content, HoScriptCommand* argument);
  static void nativeCheckLocationTasks(void* content, HoScriptCommand* argument);

  // What the last search found: the direct candidates (without duplicates), the items paired with them
  // in order (may hold nulls), the candidates elsewhere, and how many of those were found before the
  // search left the active location.
  const EArray<ESceneElement*, 0>& candidates() const { return hintCandidates; }
  const EArray<HoInventoryItem*, 0>& candidateItems() const { return hintItems; }
  const EArray<ESceneElement*, 0>& candidatesElsewhere() const { return hintSecondary; }
  int32_t ownLocationCount() const { return hintOwnLocationCount; }
  // Records of the search's path (queued and visited scenes) still held; none between searches.
  int pathRecords() const { return portalsToVisit.count + scenesToVisit.count + visitedScenes.count; }

 private:
  void scanSceneForHints(HoScene* scene, bool glitter);
  void visitForHints(ScenePortal* record, bool glitter);
  void collectHintCandidates();
  // Scans the portals queue unless a direct candidate exists; whether a zoom zone with a running or enabled
  // skip was visited.
  bool drainPortalQueue();

  HoContent* content;
  EArray<ESceneElement*, 0> hintCandidates;  // direct, without duplicates
  EArray<HoInventoryItem*, 0> hintItems;     // paired with them, in order; may hold nulls
  EArray<ESceneElement*, 0> hintSecondary;   // elsewhere, without duplicates
  EArray<HoScene*, 0> hintLocations, hintLinkedScenes;
  int32_t hintOwnLocationCount = 0;  // candidates elsewhere found before leaving the active location
  EArray<ScenePortal*, 0> portalsToVisit, scenesToVisit, visitedScenes;
  ScenePortal* currentPortal = nullptr;
  ESceneElement* previousGlitterPick = nullptr;
  int32_t hintSearchStamp = 0;  // marks the scenes one task-info search visited
};
