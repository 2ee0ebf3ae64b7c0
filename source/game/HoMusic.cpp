// A content's background music. Its step, once per logic tick: voices ducking the music, the active scene's
// music factor, the fade from the current music to a requested one (or to silence), and the playing music's
// volume moving toward the music option.
#include <algorithm>

#include "SceneObjects/HoScene.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoGame.h"
#include "core/HoResourceManager.h"
#include "core/HoSound.h"
#include "game/HoContent.h"
#include "game/HoMusic.h"
#include "platform/KSound.h"

// Shared by every content, it holds the factor last applied to the music volume, and updateMusic
// compares each tick's factor with it to detect a change.
float HoMusic::musicFactor = 1.0f;

namespace {

// A fade loses this much of the level per tick, so a music at level 1 stops after about 50 ticks,
// once the level falls to kAudibleLevel.
constexpr float kFadeStep = 0.02f;
// This slower step is used when fading to silence while the main scene is a gameplay scene, so
// that a level of 1 takes about 400 ticks.
constexpr float kSilenceInGameplayStep = 0.0025f;
constexpr float kSettledStep = 0.005f;
// Every music starts almost silent, and the volume step of later ticks raises it toward its
// target.
constexpr float kStartVolume = 0.001f;
constexpr float kAudibleLevel = 0.01f;

// Returns null when there is no application or no game, so callers must treat a missing option as
// absent.
const EValue* optionValue(HoApplication* application, int option) {
  HoGame* game = application ? application->game : nullptr;
  return game ? &game->options[option] : nullptr;
}

// A missing option, or one that is not a number, reads as 0 through numberOr.
float optionNumber(HoApplication* application, int option) {
  const EValue* value = optionValue(application, option);
  return numberOr(value, 0.0f);
}

// "##music_fade_off" is the number 1.
bool fadesOff(HoApplication* application) {
  const EValue* value = optionValue(application, HO_OPTION_MUSIC_FADE_OFF);
  return isNumberOne(value);
}

// A scene's "#e_music_factor" when it is a number other than -1.
bool sceneMusicFactor(HoScene* scene, float* factor) {
  const EValue* value = sceneScriptValue(scene, "#e_music_factor");
  if (!value || value->kind != EValueKind::Number || value->number == -1) return false;
  *factor = value->number;
  return true;
}

// Re-applies every loaded voice sound's volume; true when one of them plays.
bool refreshVoices(HoApplication* application) {
  HoResourceManager* manager = application ? application->resourceManager : nullptr;
  if (!manager) return false;
  bool playing = false;
  // The resource table stays locked for the whole walk over the creation list.
  HostLockGuard guard(manager->tableLock());
  for (HoResource* resource = manager->firstResource(); resource; resource = resource->creationNext) {
    if (resource->kind != HO_RESOURCE_SOUND) continue;
    HoSound* sound = static_cast<HoSound*>(resource);
    if (!sound->voice || !sound->hasPlatformSound()) continue;
    // The volume is applied again on each tick, so playing voices follow changes to the voice
    // option at once.
    sound->applyVolume(application, sound->baseVolume());
    if (sound->isPlaying()) playing = true;
  }
  return playing;
}

void stopAndRelease(HoApplication* application, HoSound* music) {
  music->stop();
  if (application && application->resourceManager) application->resourceManager->release(music);
}

// Starts a music at the start volume: a stream from its start (or a random place), looping when asked or
// when its name says so; a sample as it was loaded.
void startMusic(HoApplication* application, HoSound* music, bool loop, bool randomStart) {
  music->volumeExempt = 0;
  music->applyVolume(application, kStartVolume);
  KSound* platform = music->platformSound;
  if (!platform) return;
  if (music->loadKind == HO_SOUND_STREAM)
    platform->startStream(loop || music->isLooping(), randomStart);
  else
    platform->startSample();
}

}  // namespace

void HoMusic::updateMusic() {
  HoApplication* application = content->application;
  HoScene* mainScene = content->mainScene;
  HoSound*& currentMusic = content->currentMusic;
  // While the application loads, the step does nothing, not even the display settings.
  if (application && application->loading) return;
  if (application) application->applyDisplaySettings();

  // Voices.
  const float voiceOption = optionNumber(application, HO_OPTION_VOICE);
  // Voices duck the music only when one of them plays and the voice option is at least 0.01.
  const bool voicePlaying = refreshVoices(application) && voiceOption >= 0.01f;

  // The music factor of the active scene.
  float factor = musicFactor;
  HoScene* active = content->getActiveScene();
  // While loadedContent is set, the factor stays what it was last time.
  if (active && !(application && application->loadedContent.load(std::memory_order_acquire))) {
    float own = 0;
    if (sceneMusicFactor(active, &own)) {
      factor = own;
    } else if ((active->kindFlags & kSceneGameplay) || active == mainScene) {
      float inherited = 0;
      factor = sceneMusicFactor(active->ownerScene, &inherited) ? inherited : 1.0f;
    }
    // An out-of-range factor is clamped, so 1.5 becomes 1 and -0.2 becomes 0.
    factor = std::clamp(factor, 0.0f, 1.0f);
  }
  const bool instant = fadesOff(application);

  // A change: the current music fades out, then the requested one starts.
  if (musicChangePending) {
    if (currentMusic) {
      // When a new music is asked for during the closing transition, the current one stops at once
      // instead of fading.
      if (requestedMusic && content->transitionState == EContent::kClosing) {
        stopAndRelease(application, currentMusic);
        currentMusic = nullptr;
      } else {
        float step = kFadeStep;
        if (!requestedMusic && mainScene && (mainScene->kindFlags & kSceneGameplay)) step = kSilenceInGameplayStep;
        if (instant) step = 1.0f;
        // The level drops by one step per tick. For example, from 0.5 with a step of 0.02, the
        // level is 0.02 after 24 ticks and 0 after 25, and at 0 the music is stopped and released.
        musicLevel = std::max(0.0f, musicLevel - step);
        if (musicLevel > kAudibleLevel) {
          currentMusic->applyVolume(application, musicLevel * factor);
        } else {
          stopAndRelease(application, currentMusic);
          currentMusic = nullptr;
        }
      }
    }
    // The requested music starts only on a tick when nothing is playing any more and no switch is
    // under way. Until then, the change stays pending.
    if (currentMusic || content->transitionState == EContent::kSwitching) return;
    currentMusic = requestedMusic;
    musicChangePending = 0;
    // The new music begins at level 0, so the volume branch of later ticks fades it in.
    musicLevel = 0;
    if (currentMusic) {
      if (application && application->resourceManager) application->resourceManager->acquire(currentMusic);
      // hasMusic makes the stream loop, and it is set only by applySceneMusic.
      startMusic(application, currentMusic, hasMusic != 0, musicRandomSeek != 0);
    }
    requestedMusic = nullptr;
    hasMusic = 0;
    // The tick that starts a music does no volume step.
    return;
  }

  // The playing music moves toward its target volume.
  if (!currentMusic) return;
  const EValue* musicOption = optionValue(application, HO_OPTION_MUSIC);
  // The target is the song's own factor times the music option. For example, 0.8 × 0.5 gives 0.4,
  // and a missing or non-number option gives 0.
  float target = musicOption && musicOption->kind == EValueKind::Number ? musicVolumeFactor * musicOption->number : 0.0f;
  if (musicFollowsTransition) target *= content->transitionAlpha;
  // While a transition is under way the level moves faster.
  float step = content->transitionAlpha < 1.0f ? kFadeStep : kSettledStep;
  if (instant) step = 1.0f;
  if (voicePlaying && mainScene) {
    const EValue* affect = sceneScriptValue(mainScene, "#voice_affect_music");
    // With "#voice_affect_music" at 1, the target is capped at a fifth of the voice option, so a
    // voice option of 1 holds the music at 0.2 at most.
    if (isNumberOne(affect)) target = std::min(target, voiceOption * 0.2f);
  }
  const bool factorChanged = factor != musicFactor;
  // Once the level has reached the target and the factor is unchanged, following the transition
  // stops as soon as the content is idle.
  if (musicLevel == target && !factorChanged) {
    if (content->transitionState == EContent::kIdle) musicFollowsTransition = 0;
    return;
  }
  // When the factor changed, the level takes the upward branch even if it is above the target.
  // std::min then sets it straight to the target: 0.5 with a target of 0.3 becomes 0.3.
  if (musicLevel < target || factorChanged)
    musicLevel = std::min(musicLevel + step, target);
  else
    musicLevel = std::max(musicLevel - step, target);
  currentMusic->applyVolume(application, musicLevel * factor);
  // Storing the factor lets the next tick see whether it changed.
  musicFactor = factor;
}

// ---- requests ---------------------------------------------------------------------------------------------

void HoMusic::applySceneMusic(HoScene* scene) {
  if (!scene) return;
  HoSound* candidate = scene->backgroundMusic.asSound();
  // Only a sound whose isMusic holds counts; any other sound is treated as silence.
  if (candidate && !(candidate->isMusic())) candidate = nullptr;
  // Nothing changes when the candidate already plays and no other change is pending, or when it is
  // the one already requested.
  if (candidate == content->currentMusic && (!musicChangePending || candidate == requestedMusic)) return;
  musicChangePending = 1;
  requestedMusic = candidate;
  hasMusic = candidate ? 1 : 0;
  const EValue& seek = scene->backgroundMusicRandomSeek;
  // The random start is on when "#..." holds a number that rounds to something other than 0.
  musicRandomSeek = seek.kind == EValueKind::Number && roundToInt(seek.number) != 0 ? 1 : 0;
  // Each scene music starts over at its full song volume.
  musicVolumeFactor = 1.0f;
}

// Unlike applySceneMusic, this leaves the loop flag and the song's volume factor as they were.
void HoMusic::request(HoSound* music, bool randomSeek) {
  musicChangePending = 1;
  requestedMusic = music;
  musicRandomSeek = randomSeek ? 1 : 0;
}

HoSound* HoMusic::savedMusic() const { return musicChangePending ? requestedMusic : content->currentMusic; }

void HoMusic::restore(HoSound* music, float volume, bool keepPlaying) {
  // With keepPlaying set, or with the music already playing, only the volume factor is restored.
  if (music != content->currentMusic && !keepPlaying) {
    requestedMusic = music;
    musicChangePending = 1;
  }
  musicVolumeFactor = volume;
}
