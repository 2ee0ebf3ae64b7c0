// Sound and video commands: sounds started, re-volumed and stopped (looping ones kept in the manager's
// list), music requests for the content's music step, pausing groups of sounds, hover sounds, and the
// video of a video element (restart, loop, speed, seek, play a range, pause).
#include "SceneObjects/ESceneElement.h"
#include "commands/HoScriptCommands.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoResourceManager.h"
#include "core/HoSound.h"
#include "core/HoVideo.h"
#include "game/HoContent.h"
#include "host/video/HostVideo.h"
#include "platform/KSound.h"
#include "script/HoScriptCommand.h"
#include "script/HoScriptCommandSupport.h"
#include "script/HoScriptCommandsSupportScene.h"

namespace {

// A volume at or below this asks for the sound to stop rather than play: 0.0005 stops it.
constexpr float kSilent = 0.001f;

// A number rounding to other than 0.
bool isFlag(const EValue* value) {
  return value && value->kind == EValueKind::Number && roundToInt(value->number) != 0;
}

// Pauses (true) or resumes every loaded sound that passes the test.
template <class Test>
void pauseSounds(bool pause, Test test) {
  // The table lock is held for the whole walk over the creation-ordered resource list; without an
  // application or manager nothing changes.
  HoApplication* application = HoApplication::instance();
  HoResourceManager* manager = application ? application->resourceManager : nullptr;
  if (!manager) return;
  HostLockGuard guard(manager->tableLock());
  for (HoResource* resource = manager->firstResource(); resource; resource = resource->creationNext) {
    if (resource->kind != HO_RESOURCE_SOUND) continue;
    HoSound* sound = static_cast<HoSound*>(resource);
    // Sounds without a platform sound are passed over, as only the platform sound can be paused.
    if (sound->hasPlatformSound() && test(sound)) sound->platformSound->setPaused(pause);
  }
}

// The element of parameter 1 with a video, marked changed; null otherwise.
ESceneElement* videoElement(HoScriptContext* context, HoScriptCommand* command) {
  // The element is marked changed even when it turns out to have no video.
  ESceneElement* element = elementParameter(context, command, 0);
  if (!element) return nullptr;
  element->markChanged();
  return element->video ? element : nullptr;
}

}  // namespace

void cmdSound(HoScriptContext* context, HoScriptCommand* command) {
  HoSound* sound = command->argSound(context, 0);
  if (!sound) return;
  HoApplication* application = HoApplication::instance();
  HoResourceManager* manager = application ? application->resourceManager : nullptr;
  // A missing volume reads as 1, so sound with one parameter plays at full volume.
  const float volume = numberOr(readParameter(context, command, 1), 1.0f);
  const bool deferred = context->deferredSoundLoading();
  if (volume > kSilent) {
    // A sound acquired here is released on the stop path below when loading is deferred.
    if (deferred) context->acquireSound(sound);
    if (!sound->isLooping()) {
      // A one-shot sound plays once with parameter 2's flag and is never added to the looping
      // list.
      sound->play(application, volume, false, isFlag(readParameter(context, command, 2)));
      return;
    }
    // A looping sound already playing only takes the new volume, so calling again doesn't restart
    // it.
    if (sound->isPlaying())
      sound->applyVolume(application, volume);
    else
      sound->play(application, volume, false, false);
    if (manager) {
      HostLockGuard guard(manager->tableLock());
      // addUnique keeps a repeated call from listing the sound twice; the lock guards the list
      // shared with pauseSounds' walk.
      manager->loopingSounds.addUnique(sound);
    }
    return;
  }
  // Silencing a one-shot sound stops it only when parameter 3 is set; otherwise the call does
  // nothing.
  if (!sound->isLooping() && !isFlag(readParameter(context, command, 3))) return;
  sound->stop();
  if (deferred) context->releaseSound(sound);
  if (sound->isLooping() && manager) {
    HostLockGuard guard(manager->tableLock());
    manager->loopingSounds.removeValue(sound);
  }
}

void cmdMusic(HoScriptContext* context, HoScriptCommand* command) {
  HoContent* content = HoContent::of(context->owner);
  if (!content) return;
  HoSound* music = command->argSound(context, 0);
  // A new request is made only when the sound differs from the current music; a null sound is
  // passed on as a request too.
  if (music != content->currentMusic) content->soundtrack.request(music, isFlag(readParameter(context, command, 2)));
  if (music && music->isMusic()) content->soundtrack.setVolumeFactor(numberOr(readParameter(context, command, 1), 1.0f));
  // Counted on every call that has content, whether or not the music changed.
  content->flightCount++;
}

void cmdHoverSound(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* element = elementParameter(context, command, 0);
  if (!element) return;
  element->markChanged();
  // The old hover sound is stopped; its hoverOwner is cleared only when it still names this
  // element.
  if (HoSound* previous = element->hover.sound) {
    previous->stop();
    if (previous->hoverOwner == element) previous->hoverOwner = nullptr;
  }
  element->hover.sound = command->argSound(context, 1);
  element->hover.soundVolume = numberOr(readParameter(context, command, 2), 1.0f);
}

void cmdControlSound(HoScriptContext* context, HoScriptCommand* command) {
  HoSound* sound = command->argSound(context, 0);
  if (!sound || !sound->hasPlatformSound()) return;
  // Pauses when parameter 1 is exactly the number one; any other value resumes.
  sound->platformSound->setPaused(isNumberOne(readParameter(context, command, 1)));
}

void cmdPauseAllVoice(HoScriptContext* context, HoScriptCommand* command) {
  // Pausing touches only voices that are playing, while resuming touches every voice.
  if (isNumberOne(readParameter(context, command, 0)))
    pauseSounds(true, [](HoSound* sound) { return sound->voice && sound->isPlaying(); });
  else
    pauseSounds(false, [](HoSound* sound) { return sound->voice != 0; });
}

void cmdPauseSounds(HoScriptContext* context, HoScriptCommand* command) {
  if (isNumberOne(readParameter(context, command, 0)))
    pauseSounds(true, [](HoSound* sound) { return !sound->voice && sound->isPlaying(); });
  else
    pauseSounds(false, [](HoSound* sound) { return !sound->voice; });
}

void cmdAmbientalSounds(HoScriptContext* context, HoScriptCommand* command) {
  const EValue* value = readParameter(context, command, 0);
  // Only a number equal to 0 pauses the looping non-music sounds; any other or missing value
  // resumes them.
  const bool pause = value && value->kind == EValueKind::Number && value->number == 0;
  pauseSounds(pause, [](HoSound* sound) { return sound->isLooping() && !sound->isMusic(); });
}

void cmdVideo(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* element = videoElement(context, command);
  if (!element) return;
  HoVideo* video = element->video;
  // Activates and unpauses the element. Parameter 1 restarts from the beginning, parameter 2 sets
  // looping and parameter 3 the speed.
  element->active.setNumber(1);
  video->paused = 0;
  HostVideoClip* clip = video->clip;
  if (clip && isNumberOne(readParameter(context, command, 1))) clip->seek(0);
  if (clip) {
    const bool loop = isNumberOne(readParameter(context, command, 2));
    clip->setLooping(loop);
    // A looping clip is not ended any more, so the ended flag is cleared.
    if (loop) video->ended = 0;
  }
  const float speed = numberOr(readParameter(context, command, 3), 1.0f);
  if (clip)
    clip->setPlaybackSpeed(speed);
  else if (speed != 1.0f)
    context->reportErrorf(nullptr, 0, "%s: Video not loaded. Video speed cannot be set until video is loaded.",
                          element->name ? element->name : "");
}

void cmdVideoSeek(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* element = videoElement(context, command);
  if (!element) return;
  const EValue* frame = readParameter(context, command, 1);
  HoVideo* video = element->video;
  if (!frame || frame->kind != EValueKind::Number || !video->clip) {
    context->reportErrorf(nullptr, 0, "Missing or invalid frame number");
    return;
  }
  const int last = video->clip->getFrameCount();
  int index = roundToInt(frame->number);
  // Clamped to [0, getFrameCount()]: with 120 frames, 150 seeks to 120 and -3 to 0.
  index = index < 0 ? 0 : (index > last ? last : index);
  video->clip->seekToFrame(index);
  video->ended = 0;
}

void cmdVideoPlay(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* element = videoElement(context, command);
  if (!element) return;
  HoVideo* video = element->video;
  // The range start is reset on every play. A numeric parameter 1 records a seek and parameter 2 a
  // range end (-1 when missing); without them playback resumes where it is.
  video->rangeStart = -1;
  const EValue* from = readParameter(context, command, 1);
  if (from && from->kind == EValueKind::Number) {
    video->seekRequest = from->number;
    video->rangeRequest = numberOr(readParameter(context, command, 2), -1.0f);
  }
  element->active.setNumber(1);
  video->paused = 0;
  video->play();
}

void cmdVideoPause(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* element = videoElement(context, command);
  if (!element) return;
  element->active.setNumber(0);
  element->video->paused = 1;
  element->video->pause();
}
