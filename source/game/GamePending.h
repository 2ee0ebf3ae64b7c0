// Services of the game flow that are not built yet (see core/HoWeakLink.h); the content is their first
// parameter.
#pragma once

#include "core/HoWeakLink.h"

class EInventoryItem;
class ESceneElement;
class HoContent;
class HoScene;
struct EValue;

namespace pending {

// Profiles and saves: the profile list made and the slot chosen at load, the save-writer thread started,
// the task states read; a save of the game state (`force`: also when nothing changed), the profile list
// written; the single-scene save step of each tick.
void initProfiles(HoContent* content) HO_WEAK_LINK;
void startSaveWriter(HoContent* content) HO_WEAK_LINK;
void loadTaskStates(HoContent* content) HO_WEAK_LINK;
void saveProfile(HoContent* content, bool force) HO_WEAK_LINK;
void saveProfilesList(HoContent* content) HO_WEAK_LINK;
void autosaveStep(HoContent* content) HO_WEAK_LINK;
// The game-level native functions of the global script.
void registerNativeFunctions(HoContent* content) HO_WEAK_LINK;
// The video manager's step, first in every tick.
void stepVideoManager(HoContent* content) HO_WEAK_LINK;
// The hint search: an element (none for a task's own hint blocks) offered with the item to use on it (false
// when it took nothing); a record (element, scene) appended to the portals-to-visit queue (`zoomZone`) or
// the scenes-to-visit queue; whether the visited queue holds a record of the scene.
bool addHintCandidate(HoContent* content, ESceneElement* element, EInventoryItem* item) HO_WEAK_LINK;
void queueHintVisit(HoContent* content, ESceneElement* recordElement, HoScene* scene, bool zoomZone) HO_WEAK_LINK;
bool hintVisited(HoContent* content, HoScene* scene) HO_WEAK_LINK;
// The location-task check of a scene (or of none) into a result cell.
void checkLocationTasks(HoContent* content, EValue* result, HoScene* scene) HO_WEAK_LINK;

}  // namespace pending
