/*
 * Runs, once per element tick, the players an element may carry: a pooled particle instance and
 * its fading successor, a Spine skeleton, shader parameters, a video clip, a text input and a
 * hover sound. Each function reads the element's script values (visible, emission, active) through
 * numberOf and roundToInt, and returns early when the element lacks that player. Particle
 * instances are taken from the content's pools and given back to them. Scene pause and resume walk
 * the scene's update list and use pausedBySystem so that resume restarts only the videos the pause
 * stopped.
 */
#include "SceneObjects/ESceneElementMedia.h"

#include <algorithm>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoParticleSystem.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoShader.h"
#include "SceneObjects/HoTextInput.h"
#include "SceneObjects/Spine/SpineBase.h"
#include "core/EContent.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoResourceManager.h"
#include "core/HoSound.h"
#include "core/HoStringTable.h"
#include "core/HoVideo.h"
#include "script/HoScriptContext.h"
#include "spine/Skeleton.h"

namespace {

// The content of the element's scene, or null for an element without a scene, so every caller has
// to handle null.
EContent* contentOf(ESceneElement* element) { return element->scene ? element->scene->content : nullptr; }

}  // namespace

namespace ESceneElementMedia {

void updateParticles(ESceneElement* element) {
  HoParticleSystemInstance* instance = element->particleInstance;
  if (!instance) return;
  HoScene* scene = element->scene;
  // A hidden element, or one in a scene still initialising, keeps no particles. Its instance is
  // bound to the element again and emptied, but it is not started or stepped, so it is still there
  // when the element shows.
  if (!element->visible || (scene && scene->initializing)) {
    instance->setElement(element);
    instance->killParticles();
    return;
  }
  const float emission = numberOf(element->emission);
  // On the first tick the instance is started on this element. Pre-emitting happens only when the
  // element is visible, emission is above 0.5 and active rounds above zero, and it fills the
  // system at once instead of letting it grow from empty.
  if (!instance->started) {
    instance->start(element, true, 0, element, 0, 0, 0);
    if (element->visible && emission > 0.5f && roundToInt(numberOf(element->active)) > 0) instance->preEmit();
  }
  // A negative active value clears the particles and resets active to 0, so the next tick does not
  // clear them again.
  if (numberOf(element->active) < 0) {
    instance->killParticles();
    element->active.setNumber(0);
  }
  // The step count is the emission doubled and rounded, e.g. emission 1.3 gives 3. An inactive
  // element steps with 0.
  instance->step(element->isActive() ? roundToInt(emission * 2) : 0);
  // When the instance reports it is no longer alive, it goes back to the pool and the element's
  // pointer is cleared.
  if (!instance->alive) releaseParticleInstance(element);
}

void updateFadingParticles(ESceneElement* element) {
  HoParticleSystemInstance* instance = element->fadingParticleInstance;
  if (!instance) return;
  instance->step(1);
  // Alpha falls by particleFadeStep each tick and is clamped at 0 while the particles keep
  // stepping. The instance is released only when no particle is left, not when alpha reaches 0.
  instance->alpha -= element->particleFadeStep;
  if (instance->alpha < 0) instance->alpha = 0;
  if (instance->aliveCount() == 0) element->releaseFadingParticles();
}

void releaseParticleInstance(ESceneElement* element) {
  HoParticleSystemInstance* instance = element->particleInstance;
  if (!instance) return;
  // The pointer is cleared before the give-back so the element never points at a pooled instance.
  // Without content the instance's own pools are used, and with neither the instance is only
  // unlinked.
  element->particleInstance = nullptr;
  EContent* content = contentOf(element);
  HoParticlePools* pools = content ? content->getParticlePools() : instance->pools;
  if (pools) pools->giveBack(instance);
}

void placeSpine(ESceneElement* element, bool full, float seconds) {
  SpineAnimation* spine = element->spine;
  if (!spine || !element->spineLoaded) return;
  // A partial update skips hidden elements; a full update also places hidden ones.
  if (!full && !element->visible) return;
  // Position and scale come from the absolute transform, so parent transforms are already applied.
  // The skeleton's own scale multiplies the element scale, e.g. scale 0.5 with absScaleX 2 gives
  // scaleX 1.
  const ETransformValues& t = element->transform;
  spine->x = t.absX.number;
  spine->y = t.absY.number;
  spine->scaleX = spine->scale * t.absScaleX.number;
  spine->scaleY = spine->scale * t.absScaleY.number;
  spine->angle = numberOf(element->angle);
  // A flip counts only when its value is the number 1. The forced colour is copied only while the
  // forced-colour flag is set; otherwise the skeleton keeps the colour it had.
  if (full) {
    const bool flipX = element->flipX.isNumber(1);
    const bool flipY = element->flipY.isNumber(1);
    if (spine->skeleton) {
      spine->skeleton->flipX = flipX;
      spine->skeleton->flipY = flipY;
    }
    if (element->forces.colour) {
      spine->colour[0] = element->forced.r;
      spine->colour[1] = element->forced.g;
      spine->colour[2] = element->forced.b;
      spine->colour[3] = element->forced.a;
    }
  }
  spine->update(seconds);
}

void advanceShader(ESceneElement* element, float seconds) {
  if (element->shader) element->shader->updateParameters(seconds);
}

void updateVideo(ESceneElement* element) {
  HoVideo* video = element->video;
  if (!video) return;
  // A seekRequest of -1 means no seek is pending. The frame is clamped into 0..clipFrameCount,
  // e.g. 250.4 on a 200-frame clip seeks frame 200. The range request is taken even without a
  // clip, and both requests are reset to -1 so they apply only once.
  if (video->seekRequest != -1) {
    if (video->hasClip()) video->seekClip(std::clamp(roundToInt(video->seekRequest), 0, video->clipFrameCount()));
    video->rangeStart = video->rangeRequest;
    video->seekRequest = -1;
    video->rangeRequest = -1;
  }
  // beforeStop is true while rangeStart is negative, no frame has been shown, or the shown frame
  // is at or below rangeStart. Once the shown frame passes rangeStart, the else branch pauses the
  // video.
  const bool beforeStop = video->rangeStart < 0 || video->shownFrame < 0 || video->shownFrame <= video->rangeStart;
  if (element->visible && roundToInt(numberOf(element->emission)) != 0 && beforeStop) {
    // Active above 0 plays the clip and active 0 pauses it; a negative value leaves the playing
    // state as it is.
    const int active = roundToInt(numberOf(element->active));
    if (active > 0 && !video->playing)
      video->play();
    else if (active == 0 && video->playing)
      video->pause();
    // Looping follows the element's "loop" property, and only a number above 0 turns it on. The
    // flag is set only while the clip plays.
    const char* loopName = HoStringTable::active()->lookup("loop");
    ENamedValue* loop = loopName ? element->properties.get(loopName, false) : nullptr;
    if (video->playing && video->hasClip())
      video->setClipLooping(loop && loop->value.kind == EValueKind::Number && loop->value.number > 0);
    // Without a loop property, reaching the clip's duration calls the scene script's
    // video_finished with the element's value. ended is set even when no such function exists, so
    // the end is reported once.
    if (!loop && !video->ended && video->hasClip() && video->clipDuration() <= video->clipTimePosition()) {
      HoScriptContext* script = element->scene ? element->scene->scriptContext : nullptr;
      HoScriptFunction* finished = script ? script->getFunction("video_finished") : nullptr;
      if (finished) finished->callWithArgument(element->getValue());
      video->ended = 1;
    }
  } else {
    // A hidden element, zero emission or a frame past the range clears the range, pauses the video
    // and resets active to 0, so the next tick takes the pause branch instead of the play branch.
    video->rangeStart = -1;
    if (video->playing) video->pause();
    element->active.setNumber(0);
  }
}

void updateTextInput(ESceneElement* element) {
  if (element->textInput) element->textInput->update();
}

void focusTextInput(ESceneElement* element) {
  if (!element->textInput) return;
  element->textInput->focused = 1;
  element->textInput->blinkCounter = 1;
}

void applyHoverSound(ESceneElement* element) {
  HoSound* sound = element->hover.sound;
  // Only the element that currently owns the shared hover sound sets its volume; any other element
  // using the same sound returns here.
  if (!sound || sound->hoverOwner != element) return;
  float volume = element->hover.soundVolume * element->hover.volume;
  HoScene* scene = element->scene;
  EContent* content = contentOf(element);
  // In the content's main scene, the volume is scaled down by the highest alpha among the lower
  // and upper mini-scene entries for this scene. For example, a hover volume of 0.8 and an entry
  // at alpha 0.25 give 0.6.
  if (content && content->mainScene == scene) {
    float opacity = 0;
    for (const EArray<EMiniSceneInfo*, 0>* list : {&content->lowerMiniScenes, &content->upperMiniScenes})
      for (int i = 0; i < list->count; i++)
        if (list->data[i] && list->data[i]->scene == scene) opacity = std::max(opacity, list->data[i]->alpha);
    volume = (1 - opacity) * volume;
  }
  HoApplication* application = HoApplication::instance();
  // A sound that is already playing only takes the new volume. Otherwise it needs an application
  // and a platform sound, is added once to the resource manager's one-shot list, and is started at
  // that volume.
  if (sound->isPlaying()) {
    sound->applyVolume(application, volume);
    return;
  }
  if (!application || !sound->hasPlatformSound()) return;
  if (application->resourceManager) application->resourceManager->oneShotSounds.addUnique(sound);
  sound->applyVolume(application, volume);
  sound->play(application, volume, false, false);
}

// Only playing clips are paused. pausedBySystem marks them so that resumeVideos restarts these and
// leaves alone any video the script paused.
void pauseVideos(HoScene* scene) {
  for (int i = 0; i < scene->updateList.count; i++) {
    HoVideo* video = scene->updateList.data[i]->video;
    if (!video || !video->hasClip() || !video->playing) continue;
    video->pauseClock();
    video->pausedBySystem = 1;
  }
}

void resumeVideos(HoScene* scene) {
  for (int i = 0; i < scene->updateList.count; i++) {
    ESceneElement* element = scene->updateList.data[i];
    HoVideo* video = element->video;
    // Only active elements whose clip was paused by the system and still counts as playing are
    // restarted. playing is cleared first so that play() starts from a not-playing state.
    if (!video || !element->isActive() || !video->hasClip() || !video->pausedBySystem || !video->playing) continue;
    video->playing = 0;
    video->play();
  }
}

}  // namespace ESceneElementMedia
