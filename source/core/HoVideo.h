// The movie resource (kind 4): a clip of the application's video manager read through a data source over
// the resource layer (so movies come from the archives too), each decoded frame turned into a texture. A
// movie whose name holds "_a.ogv" or "_a.mp4" carries its alpha and gives a texture with alpha.
#pragma once

#include <cstdint>
#include <string>

#include "core/HoResource.h"
#include "host/video/HostVideo.h"
#include "platform/KResourceHandle.h"

class HostVideoManager;
class KGraphic;

// The data source of a movie: the open resource file, read by the clip's worker thread.
class HoTheoraResourceDataSource : public HostVideoDataSource {
 public:
  explicit HoTheoraResourceDataSource(const char* dataPath);
  ~HoTheoraResourceDataSource() override;
  // The number of bytes read: all of them, or what was left when the file ends first (0 past its end).
  int read(void* buffer, int count) override;
  const char* getName() override { return name.c_str(); }
  void seek(uint64_t position) override;
  uint64_t getSize() override { return size; }
  uint64_t getPosition() override;

  // Opens the file (archives first, then the file system); false when it is absent.
  bool open();

  KResourceHandle handle;
  const char* path;
  std::string name;
  uint64_t size = 0;

 private:
  // Files read through a shared archive file are read under the archive lock.
  bool sharedFile = false;
};

class HoVideo : public HoResource {
 public:
  HoVideo() { kind = HO_RESOURCE_VIDEO; }
  ~HoVideo() override;

  // Deletes the texture, frees the pixels and destroys the clip (which frees the data source).
  void release(HoResourceManager* manager) override;
  int getLoadMode() override { return 1; }
  // Opens the movie as a paused clip; a movie that cannot be opened or made into a clip reports it through
  // the application's error hook and leaves the video without clip.
  void load(HoResourceManager* manager) override;
  // Pauses a playing video, then releases it.
  void unload(HoResourceManager* manager) override;

  // Clears the clip, texture, pixels and every mark.
  void clear();
  // Takes the next decoded frame that is due into the pixels and the texture.
  void updateFrame();
  // The playing mark is set, the clip's clock runs and the clip has not ended.
  bool isPlaying();
  // Runs the clock (from the first frame once the end was reported) and sets the playing mark.
  void play();
  // A playing video's clock stops and its playing mark is cleared; nothing otherwise.
  void pause();

  // Window focus lost: a video that really plays is paused and marked paused by the system (it keeps its
  // playing mark). Window focus back: a video paused by the system plays again; others are left alone.
  void pauseBySystem();
  void resumeFromSystem();

  // The clip, for the element's tick: present, its frame count, a seek to a frame (clearing its end mark), its
  // loop flag (an ended clip set to loop starts again), its duration and clock time in seconds, its clock
  // paused. Without a clip: nothing, 0.
  bool hasClip() { return clip != nullptr; }
  int clipFrameCount() { return clip ? clip->getFrameCount() : 0; }
  void seekClip(int frame) {
    if (clip) clip->seekToFrame(frame);
  }
  void setClipLooping(bool looping) {
    if (clip) clip->setLooping(looping);
  }
  float clipDuration() { return clip ? static_cast<float>(clip->getDuration()) : 0.0f; }
  float clipTimePosition() { return clip ? static_cast<float>(clip->getTimePosition()) : 0.0f; }
  void pauseClock() {
    if (clip) clip->pause();
  }

  HoTheoraResourceDataSource* dataSource = nullptr;  // owned by the clip once it was made
  HostVideoClip* clip = nullptr;
  HostVideoManager* clipManager = nullptr;  // the manager that made the clip
  float seekRequest = -1;
  float rangeRequest = -1;
  int pixelCount = 0;
  uint32_t* pixels = nullptr;  // the last frame as words: alpha << 24 | red << 16 | green << 8 | blue
  int frameWidth = 0;
  int frameHeight = 0;
  uint8_t newFrame = 0;
  KGraphic* texture = nullptr;
  uint8_t alpha = 0;
  uint8_t playing = 0;
  uint8_t paused = 0;  // paused by a script
  uint8_t ended = 0;
  uint8_t pausedBySystem = 0;
  float rangeStart = -1;
  float shownFrame = -1;
};
