// Services of the game flow that are not built yet (see core/HoWeakLink.h); the content is their first
// parameter.
#pragma once

#include "core/HoWeakLink.h"

class HoContent;
class HoScene;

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

}  // namespace pending
