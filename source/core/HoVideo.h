// A movie resource (declaration of what the resource manager calls; defined with the video kind).
#pragma once

#include "core/HoResource.h"

class HoTexture;
#include "script/HoWeakLink.h"

class HoVideo : public HoResource {
 public:
  // Window focus lost: a video that has a clip, is marked playing, whose clock runs and whose clip has not
  // ended is paused and marked paused by the system (it keeps its playing mark).
  void pauseBySystem() HO_WEAK_LINK;
  // Window focus back: a video paused by the system plays again; others are left alone.
  void resumeFromSystem() HO_WEAK_LINK;

  // Playing mark on (from the start again after the end was reported) and its clock running; off with the
  // clock paused.
  void play() HO_WEAK_LINK;
  void pause() HO_WEAK_LINK;
  // The clip: present, its frame count, a seek to a frame (clearing its own end mark), its loop flag
  // (clearing the end mark when set), its duration and time position in seconds, its clock paused.
  bool hasClip() HO_WEAK_LINK;
  int clipFrameCount() HO_WEAK_LINK;
  void seekClip(int frame) HO_WEAK_LINK;
  void setClipLooping(bool looping) HO_WEAK_LINK;
  float clipDuration() HO_WEAK_LINK;
  float clipTimePosition() HO_WEAK_LINK;
  void pauseClock() HO_WEAK_LINK;
  // Drawing: the next decoded frame taken into the texture when the clip's timer allows; the texture (or
  // null); where the picture lies inside the decoded frame.
  void updateFrame() HO_WEAK_LINK;
  HoTexture* frameTexture() HO_WEAK_LINK;
  void frameOffset(float* x, float* y) HO_WEAK_LINK;

  float seekRequest = -1;  // frame to seek to; set by the script side, consumed by the element's tick
  float rangeRequest = -1;
  uint8_t playing = 0;
  uint8_t ended = 0;
  uint8_t pausedBySystem = 0;
  float rangeStart = -1;  // a stop frame: the video plays until it has shown it
  float shownFrame = -1;  // number of the last frame shown + 1
  uint8_t newFrame = 0;   // a frame was taken since the last draw
};
