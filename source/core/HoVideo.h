// A movie resource (declaration of what the resource manager calls; defined with the video kind).
#pragma once

#include "core/HoResource.h"
#include "script/HoWeakLink.h"

class HoVideo : public HoResource {
 public:
  // Window focus lost: a video that has a clip, is marked playing, whose clock runs and whose clip has not
  // ended is paused and marked paused by the system (it keeps its playing mark).
  void pauseBySystem() HO_WEAK_LINK;
  // Window focus back: a video paused by the system plays again; others are left alone.
  void resumeFromSystem() HO_WEAK_LINK;
};
