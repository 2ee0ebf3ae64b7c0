// The game description read from game.xml (declaration of what the script engine calls).
#pragma once

#include "script/HoWeakLink.h"

class HoGameInfo {
 public:
  // "RuntimeSoundLoading" of the running game: sounds are acquired when scripts start them.
  static bool isRuntimeSoundLoading() HO_WEAK_LINK;
};
