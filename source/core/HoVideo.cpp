/*
 * Supplies movie bytes to a video clip and turns the clip's frames into a texture. The data source
 * opens a resource through the archives or file system. It serves reads from the clip's worker
 * thread, trimmed to the resource size, and takes the archive lock when the file is not a ZIP
 * entry. HoVideo::load joins the source to a new paused clip and sizes a zeroed word buffer to the
 * frame. updateFrame then copies each due frame into that buffer and the texture. The play, pause
 * and system-pause calls keep the playing mark in step with the clip's clock, and getVideo finds
 * or makes the entry under the table lock.
 */
#include "core/HoVideo.h"

#include "core/HoApplication.h"
#include "core/HoResourceManager.h"
#include "host/system/HostLock.h"
#include "platform/KGraphic.h"
#include "platform/KResourceArchive.h"
#include "platform/KResourceFile.h"
#include "platform/KResourceFileZip.h"
#include "platform/KSystem.h"

HoTheoraResourceDataSource::HoTheoraResourceDataSource(const char* dataPath)
    : path(dataPath), name(dataPath ? dataPath : "") {}

HoTheoraResourceDataSource::~HoTheoraResourceDataSource() { handle.close(); }

bool HoTheoraResourceDataSource::open() {
  char fullPath[260];
  // A null path fails before any open; makeDataPath fills the 260-byte buffer with the full path
  // that is opened.
  if (!path || handle.open(makeDataPath(path, fullPath)) != K_RES_OK) return false;
  // A ZIP entry is held whole in memory; tar entries and plain files are read from a file.
  sharedFile = dynamic_cast<KResourceFileZip*>(handle.file()) == nullptr;
  return true;
}

int HoTheoraResourceDataSource::read(void* buffer, int count) {
  KResourceFile* file = handle.file();
  if (!file || !buffer || count <= 0) return 0;
  // The lock is taken only for shared files; every return after the enter must leave it, as the
  // early return below does.
  HostLock* lock = sharedFile ? &resourceArchiveLock() : nullptr;
  if (lock) lock->enter();
  int64_t before = 0, after = 0;
  file->position(&before);
  // Never past the end: a short read of the resource layer zero-fills the rest of the request, and the
  // decoder keeps data it read earlier in the part of its buffer beyond what this read returns.
  if (size > 0) {
    // Worked case: size 1000, position 900, count 256 gives left 100, so the request shrinks to
    // 100 bytes. A size of 0 skips this trimming entirely.
    const int64_t left = static_cast<int64_t>(size) - before;
    if (left <= 0) {
      if (lock) lock->leave();
      return 0;
    }
    if (left < count) count = static_cast<int>(left);
  }
  int got;
  if (file->readBytes(buffer, static_cast<uint32_t>(count)) == K_RES_OK && file->position(&after) == K_RES_OK) {
    // The count is taken from how far the position moved, not assumed to be the requested count.
    got = static_cast<int>(after - before);
  } else {
    // Fewer bytes were left than asked for: those are in the buffer; the position stays at the end.
    const int64_t left = static_cast<int64_t>(size) - before;
    // Worked case: size 1000, position 950, count 100 gives 50, and the position is set to 1000;
    // an unknown size (0) gives 0.
    got = left <= 0 ? 0 : left < count ? static_cast<int>(left) : count;
    file->seekTo(0, before + got);
  }
  if (lock) lock->leave();
  return got;
}

void HoTheoraResourceDataSource::seek(uint64_t position) {
  if (KResourceFile* file = handle.file()) file->seekTo(0, static_cast<int64_t>(position));
}

uint64_t HoTheoraResourceDataSource::getPosition() {
  int64_t at = 0;
  KResourceFile* file = handle.file();
  if (!file || file->position(&at) != K_RES_OK || at < 0) return 0;
  return static_cast<uint64_t>(at);
}

HoVideo::~HoVideo() {
  // The clip is destroyed only through the manager that made it, which also frees the data source.
  if (clip && clipManager) clipManager->destroyClip(clip);
  clip = nullptr;
  delete texture;
  delete[] pixels;
}

// Only resets fields without freeing anything; getVideo calls it on a freshly made video that owns
// nothing yet.
void HoVideo::clear() {
  dataSource = nullptr;
  clip = nullptr;
  clipManager = nullptr;
  seekRequest = rangeRequest = -1;
  pixelCount = 0;
  pixels = nullptr;
  frameWidth = frameHeight = 0;
  newFrame = 0;
  texture = nullptr;
  alpha = playing = ended = pausedBySystem = 0;
  rangeStart = shownFrame = -1;
}

void HoVideo::release(HoResourceManager*) {
  delete texture;
  texture = nullptr;
  delete[] pixels;
  pixels = nullptr;
  pixelCount = 0;
  if (clip && clipManager) clipManager->destroyClip(clip);
  clip = nullptr;
  dataSource = nullptr;  // freed with the clip
}

void HoVideo::load(HoResourceManager* manager) {
  // Loading is a no-op while a clip exists, so a second first use does not reopen the movie.
  if (clip) return;
  if (!texture) texture = createGraphic();
  // This mark picks the clip's pixel format (RGBA or RGB) and whether the texture gets alpha.
  alpha = hostVideoNameHasPackedAlpha(path) ? 1 : 0;
  HoApplication* application = manager ? manager->application : nullptr;
  auto report = [application](const char* text) {
    if (application) application->reportError(text);
  };

  auto* source = new HoTheoraResourceDataSource(path);
  if (!source->open()) {
    delete source;
    report("Can't open video.");
    return;
  }
  KResourceInfo info;
  char fullPath[260];
  // An unknown size stays 0, which turns off the end-of-resource trimming in read.
  source->size = queryResource(makeDataPath(path, fullPath), &info) ? info.size : 0;

  HostVideoManager* videos = application ? application->videoManager : nullptr;
  HostVideoClip* made = videos ? videos->createClip(source, alpha ? HOST_VIDEO_RGBA : HOST_VIDEO_RGB) : nullptr;
  if (!made) {
    if (videos) logError("%s", videos->lastError().c_str());
    // No clip took the source, so it is deleted here.
    delete source;
    report("Can't create video although its open.");
    return;
  }
  // From here on the clip owns the source; release only forgets the pointer.
  dataSource = source;
  clip = made;
  clipManager = videos;
  delete[] pixels;
  frameWidth = clip->getFrameWidth();
  frameHeight = clip->getHeight();
  pixelCount = frameWidth * frameHeight;
  // The trailing () zero-fills the buffer, so the texture is blank until a frame arrives.
  pixels = new uint32_t[pixelCount]();
  // The clip starts paused, so nothing plays until play() is called.
  clip->pause();
  playing = 0;
}

void HoVideo::unload(HoResourceManager* manager) {
  if (playing) {
    if (clip) clip->pause();
    playing = 0;
  }
  release(manager);
}

void HoVideo::updateFrame() {
  if (!clip) return;
  HostVideoFrame* frame = clip->getNextFrame();
  if (!frame) return;
  // One-based: decoded frame 0 is shown as 1.
  shownFrame = static_cast<float>(frame->number + 1);
  // 3 bytes (red, green, blue) or, for alpha movies, 4 bytes per pixel into words.
  if (frame->pixels && pixels && frame->width * frame->height == pixelCount) hostVideoFrameToWords(frame, pixels);
  // The mark is set even when the copy was skipped.
  newFrame = 1;
  if (frame->pixels && pixels && texture) texture->createFromPixels(pixels, frameWidth, frameHeight, true, alpha);
  // The frame is popped only after its pixels have been used.
  clip->popFrame();
}

bool HoVideo::isPlaying() { return playing && clip && !clip->isPaused() && !clip->isDone(); }

void HoVideo::play() {
  if (isPlaying()) return;
  if (clip) {
    // A video that reached its end restarts from the start instead of resuming at the end.
    if (ended) {
      clip->seek(0);
      ended = 0;
    }
    clip->play();
  }
  // The mark is set even without a clip.
  playing = 1;
}

void HoVideo::pause() {
  if (!playing) return;
  if (clip) clip->pause();
  playing = 0;
}

void HoVideo::pauseBySystem() {
  if (!clip || !playing || clip->isPaused() || clip->isDone()) return;
  pausedBySystem = 1;
  pause();
  // pause() clears the mark, so it is set back here; the system-paused video still counts as
  // playing.
  playing = 1;
}

void HoVideo::resumeFromSystem() {
  if (!clip || !pausedBySystem) return;
  pausedBySystem = 0;
  // Cleared before play(), which then restarts the clock and sets the mark again.
  playing = 0;
  play();
}

HoVideo* HoResourceManager::getVideo(const char* resourceName) {
  // The lock covers both the lookup and the insert, so two callers cannot add the same name twice.
  HostLockGuard guard(m_tableLock);
  // A resource of another kind under the same name is never handed out as a video.
  HoResource* found = findResource(resourceName);
  if (found && found->kind == HO_RESOURCE_VIDEO) return static_cast<HoVideo*>(found);
  // The new video is not loaded here; it is cleared and inserted.
  HoVideo* video = newResource<HoVideo>(HO_POOL_VIDEOS, resourceName, HO_RESOURCE_VIDEO);
  video->clear();
  insert(video);
  return video;
}
