/*
 * Creates, loads and plays sound resources. getSound finds or creates the resource under the table
 * lock and runs setup once on a new one. setup reads the marks in the name, resolves the file
 * path, finds the per-file volume entry, picks the load kind and, for a ":N" name, fetches the
 * numbered variant sounds from the same manager. load then either acquires those variants or opens
 * the platform sound. play and applyVolume send the stored volume through platformVolume. Checks
 * for files and file reads run under the whole-file read lock.
 */
#include "core/HoSound.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/EContent.h"
#include "core/EFileBuffer.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoConfiguration.h"
#include "core/HoGame.h"
#include "core/HoResourceManager.h"
#include "host/system/HostLock.h"
#include "platform/KResourceArchive.h"
#include "platform/KSound.h"
#include "platform/KSystem.h"

namespace {

// Paths are cut to this length so they fit the 260-byte path buffers with their terminator; both
// the ".ogg" and the ".wav" name are cut.
constexpr size_t kMaxSoundPath = 259;

// Only the first occurrence goes: "a@b@" becomes "ab@", and the remaining mark stays in the path.
void removeFirst(std::string& text, char mark) {
  const size_t at = text.find(mark);
  if (at != std::string::npos) text.erase(at, 1);
}

// The full path is built in a local buffer and the resource index is asked for it; the info it
// fills is not used.
bool resourceExists(const char* path) {
  char fullPath[260];
  KResourceInfo info;
  return queryResource(makeDataPath(path, fullPath), &info);
}

}  // namespace

// Only the storage of the variant list is freed here; the variant sounds themselves are not
// deleted.
HoSound::~HoSound() {
  delete platformSound;
  platformSound = nullptr;
  variants.freeStorage();
}

void HoSound::setup(HoResourceManager* manager) {
  platformSound = nullptr;
  // Every field is reset before the name is read, so flags from an earlier setup do not carry
  // over.
  looping = music = voice = releaseWhenFinished = volumeExempt = 0;
  fileVolume = nullptr;
  volume = 1.0f;
  lastVariant = -1;
  variants.count = 0;
  variants.setGrowBy(10);

  std::string text = name ? name : "";
  if (text.find('@') != std::string::npos) {
    looping = 1;
    removeFirst(text, '@');
  }
  if (text.find('!') != std::string::npos) {
    voice = 1;
    removeFirst(text, '!');
  }
  // This test runs after '@' and '!' are removed, so a mark in front of the name does not hide the
  // music prefix.
  if (text.rfind("data/music/", 0) == 0) music = 1;
  // A name with ':' skips extension resolution. Example: "sfx/door@" sets looping and tries
  // "sfx/door.ogg"; if that is missing it becomes "sfx/door.wav". The ".wav" file is not checked.
  if (text.find(':') == std::string::npos) {
    HostLockGuard guard(wholeFileReadLock());
    std::string ogg = text + ".ogg";
    // The cut happens before the lookup, so an overlong name is looked up in its cut form.
    if (ogg.size() > kMaxSoundPath) ogg.resize(kMaxSoundPath);
    if (resourceExists(ogg.c_str())) {
      text = ogg;
    } else {
      text += ".wav";
      if (text.size() > kMaxSoundPath) text.resize(kMaxSoundPath);
    }
  }
  // Without a manager, the raw name, marks included, is used as the path.
  path = manager ? manager->storePath(text.c_str()) : name;

  // The volume entry is keyed by the bare file name: "data/sfx/door.wav" looks up "door.wav".
  const size_t slash = text.rfind('/');
  const std::string fileName = slash == std::string::npos ? text : text.substr(slash + 1);
  HoConfiguration* volumes = manager ? manager->volumes() : nullptr;
  fileVolume = volumes ? volumes->find(fileName.c_str()) : nullptr;

  const size_t dot = fileName.rfind('.');
  const std::string extension = dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
  // Only "wav" and "caf" are loaded as samples. "ogg", any other extension and no extension are
  // streamed, and the comparison is case-sensitive.
  loadKind = extension == "wav" ? HO_SOUND_SAMPLE : extension == "caf" ? HO_SOUND_CAF_SAMPLE : HO_SOUND_STREAM;

  // A variant holder needs a manager and a single digit 1 to 9 right after the colon. Example:
  // "sfx/step:3x" gives head "sfx/step" and tail "x", then fetches "sfx/step01x", "sfx/step02x"
  // and "sfx/step03x". Each of these is set up on its own but not acquired yet.
  const size_t colon = text.find(':');
  if (manager && colon != std::string::npos && colon + 1 < text.size() && text[colon + 1] >= '1' &&
      text[colon + 1] <= '9') {
    const int count = text[colon + 1] - '0';
    const std::string head = text.substr(0, colon), tail = text.substr(colon + 2);
    for (int i = 1; i <= count; i++) {
      char number[8];
      std::snprintf(number, sizeof number, "%.2d", i);
      variants.add(manager->getSound((head + number + tail).c_str(), false));
    }
  }
}

void HoSound::load(HoResourceManager* manager) {
  delete platformSound;
  platformSound = nullptr;
  if (isSoundDisabled()) return;
  // A variant holder never opens a file of its own; acquiring its variants is its whole load.
  if (variants.count > 0) {
    for (int i = 0; i < variants.count; i++)
      if (manager) manager->acquire(variants.data[i]);
    return;
  }
  KSound* sound = new KSound();
  bool loaded;
  char fullPath[260];
  makeDataPath(path, fullPath);
  {
    HostLockGuard guard(wholeFileReadLock());
    // Samples take the looping flag when they are opened; streams take it later, when they start.
    loaded = loadKind == HO_SOUND_STREAM ? sound->openStreamFile(fullPath)
                                         : openSampleFile(sound, fullPath, looping != 0);
  }
  if (loaded) {
    platformSound = sound;
    return;
  }
  // The problem text is copied before the sound that holds it is deleted.
  const std::string problem = sound->problem;
  delete sound;
  modificationTime = 0;
  // A file missing from the resources fails silently; only a file that exists but does not load is
  // reported, and the message is cut at 400 bytes.
  if (resourceExists(path)) {
    HoApplication* application = manager ? manager->application : nullptr;
    if (application) {
      char text[400];
      std::snprintf(text, sizeof text, "Error loading sound %s: %s", path,
                    problem.empty() ? "it cannot be read" : problem.c_str());
      application->reportError(text);
    }
  }
}

void HoSound::unload(HoResourceManager* manager) {
  stop();
  delete platformSound;
  platformSound = nullptr;
  // Only variants with a positive use count are released, so a variant that was never acquired is
  // left alone.
  for (int i = 0; i < variants.count; i++)
    if (manager && variants.data[i]->useCount > 0) manager->release(variants.data[i]);
}

// Unlike unload, this neither stops the sound nor touches the variants.
void HoSound::release(HoResourceManager*) {
  delete platformSound;
  platformSound = nullptr;
}

bool HoSound::isPlaying() { return platformSound && platformSound->isSamplePlaying(); }

void HoSound::play(HoApplication* application, float newVolume, bool randomStart, bool exempt) {
  // Without a current content or a loaded platform sound, play does nothing and the one-shot list
  // is untouched.
  if (!application || !application->currentContent || !platformSound) return;
  if (!looping) {
    if (HoResourceManager* manager = application->resourceManager) {
      HostLockGuard guard(manager->tableLock());
      // addUnique keeps a sound that is played again from entering the list twice.
      manager->oneShotSounds.addUnique(this);
    }
  }
  volumeExempt = exempt ? 1 : 0;
  // The volume is applied before the start, so playback begins at the new level.
  applyVolume(application, newVolume);
  if (loadKind == HO_SOUND_STREAM)
    platformSound->startStream(looping != 0, randomStart);
  else
    platformSound->startSample();
}

void HoSound::stop() {
  if (!platformSound) return;
  if (loadKind == HO_SOUND_STREAM)
    platformSound->haltStream();
  else
    platformSound->haltSample();
}

// Example: volume 0.5, file factor 0.8, sfx option 0.5 and fade 1.0 give 0.2, which becomes 20.
// Music skips the options and the fade.
int HoSound::platformVolume(float v, float sfxOption, float voiceOption, float soundFade) const {
  if (fileVolume) v *= fileVolume->number;
  if (!music) {
    v *= voice ? voiceOption : sfxOption;
    if (!volumeExempt) v *= soundFade;
  }
  return roundToInt(v * 100.0f);
}

void HoSound::applyVolume(HoApplication* application, float newVolume) {
  if (!platformSound || !application || !application->currentContent) return;
  volume = newVolume;
  HoGame* game = application->game;
  // Without a game, both options are 0, so every non-music sound gets volume 0.
  const float sfx = game ? game->optionNumber(HO_OPTION_SFX) : 0.0f;
  const float voiceOption = game ? game->optionNumber(HO_OPTION_VOICE) : 0.0f;
  platformSound->volume = platformVolume(newVolume, sfx, voiceOption, application->currentContent->soundFade);
  // The volume is stored even before the sound has loaded; it reaches the device only once the
  // sound is loaded.
  if (platformSound->loaded) platformSound->applyVolume();
}

HoSound* HoResourceManager::getSound(const char* resourceName, bool acquireNow) {
  HoSound* sound;
  {
    HostLockGuard guard(m_tableLock);
    // A resource of another kind under the same name is never handed out as a sound.
    HoResource* found = findResource(resourceName);
    // An existing sound is returned as it is; acquireNow applies only to a sound created by this
    // call.
    if (found && found->kind == HO_RESOURCE_SOUND) return static_cast<HoSound*>(found);
    sound = newResource<HoSound>(HO_POOL_SOUNDS, resourceName, HO_RESOURCE_SOUND);
    sound->setup(this);
    insert(sound);
  }
  // Acquired after the insertion, outside the table lock: a load never runs under the table lock.
  if (acquireNow) acquire(sound);
  return sound;
}
