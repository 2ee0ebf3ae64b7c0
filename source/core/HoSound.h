// A sound or music resource (declaration of what the script engine calls).
#pragma once

#include "core/HoResource.h"
#include "script/HoWeakLink.h"

class ESceneElement;
class HoApplication;

class HoSound : public HoResource {
 public:
  // The mark that scripts hold a use of the sound (released when it stops under run-time loading).
  bool isHeldByScripts() HO_WEAK_LINK;
  void setHeldByScripts(bool held) HO_WEAK_LINK;
  // Numbered variants: their count (0 without), one of them, and the index chosen last (-1 none).
  int getVariantCount() HO_WEAK_LINK;
  HoSound* getVariant(int index) HO_WEAK_LINK;
  int getLastVariant() HO_WEAK_LINK;
  void setLastVariant(int index) HO_WEAK_LINK;

  // What the resource manager's sound lists use (defined with the sound kind).
  bool isLooping() HO_WEAK_LINK;
  bool isMusic() HO_WEAK_LINK;
  bool hasPlatformSound() HO_WEAK_LINK;
  // The platform sound is still playing.
  bool isPlaying() HO_WEAK_LINK;
  float baseVolume() HO_WEAK_LINK;
  void applyVolume(HoApplication* application, float volume) HO_WEAK_LINK;
  void stop() HO_WEAK_LINK;
  // Starts the sound (a popped content's music plays again).
  void play(HoApplication* application, float volume, bool randomStart, bool exempt) HO_WEAK_LINK;

  // The element that plays the sound as its hover sound.
  ESceneElement* hoverOwner = nullptr;
};
