// The main scene's transition: closing, switching, opening and the content-change state, the camera
// zoom while closing, the scene's music request and the fade layer.
#include <cmath>
#include <cstring>

#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneCamera.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoConfiguration.h"
#include "core/HoDisplayState.h"
#include "core/HoGame.h"
#include "core/HoResourceManager.h"
#include "core/HoSound.h"
#include "core/HoTexture.h"
#include "game/HoContent.h"
#include "game/HoContentConfig.h"
#include "platform/KGraphic.h"
#include "platform/KResourceArchive.h"
#include "platform/KThreadRunner.h"
#include "platform/KWindow.h"
#include "script/HoScriptContext.h"

namespace {

// Set while no goto is being started.
uint8_t g_gotoAllowed = 1;

// The ticks of a scene's "#transition_scene_time", truncated.
int32_t transitionSceneTicks(HoScene* scene) {
  // Seconds become ticks at 100 per second, e.g. 1.5 gives 150; a missing or non-number value
  // gives 0.
  const EValue* value = sceneScriptValue(scene, "#transition_scene_time");
  return value && value->kind == EValueKind::Number ? static_cast<int32_t>(value->number * 100.0f) : 0;
}

// Loads the trees of the scenes the scene's elements lead to (all, or those without the unload mark).
void loadLinkedTrees(HoScene* scene, bool skipUnloadMarked) {
  for (int i = 0; i < scene->elements.count; i++) {
    ESceneElement* element = scene->elements.data[i];
    // Each element can lead to a portal scene, a zoom zone and a hidden-object scene, and each is
    // loaded.
    for (HoScene* linked : {element->portalScene, element->zoomZoneScene, element->hoScene})
      if (linked && !(skipUnloadMarked && linked->unloadMark)) linked->ensureLoaded();
  }
}

}  // namespace

void HoSceneTransition::gotoScene(HoScene* scene, ESceneElement* source) {
  // The flag is file-wide, so a goto started from inside leaving() or a mini-scene close returns
  // at once.
  if (!g_gotoAllowed) return;
  g_gotoAllowed = 0;
  content->miniScenes.closeAllMiniScenes();
  // Asking again for the current target skips the restart but still reapplies the music and counts
  // the busy call.
  if (!(content->targetScene && content->targetScene == scene)) {
    content->targetScene = scene;
    sourceElement = source;
    if (content->mainScene) {
      transitionElapsed = 0;
      transitionDuration = sceneTimeTicks(content->mainScene->closeTime);
      // A fade still in progress starts the closing at its current alpha: duration 50 and alpha
      // 0.6 give elapsed 20, so the next alpha is 0.58.
      if (content->transitionAlpha != 1.0f)
        transitionElapsed = static_cast<int32_t>(transitionDuration - transitionDuration * content->transitionAlpha);
      content->mainScene->leaving();
      content->hudTexts.hideItemTooltip();
      // Interrupting an opening sets elapsed one short of the end, so the closing finishes on the
      // next tick.
      if (content->transitionState == HoContent::kOpening) transitionElapsed = transitionDuration - 1;
      content->transitionState = HoContent::kClosing;
    } else {
      // With no main scene there is nothing to close, and the switch happens on the next update.
      content->transitionState = HoContent::kSwitching;
    }
  }
  content->soundtrack.applySceneMusic(content->targetScene);
  // busyCount rises on every call that passes the guard, including repeats of the same target.
  content->scriptState.busyCount++;
  g_gotoAllowed = 1;
}

void HoSceneTransition::updateSceneTransition() {
  if (content->blocked) return;
  HoScene* transitionScene = content->globals.transitionSceneValue ? content->globals.transitionSceneValue->asScene() : nullptr;
  if (content->transitionState == HoContent::kContentChange) {
    if (!transitionScene) return;
    if (HoContent::programWide.contentChangeCountdown <= 0)
      HoContent::programWide.contentChangeCountdown = HoContent::programWide.contentChangeTotal = transitionSceneTicks(transitionScene);
    if (content->transitionAlpha > 0) {
      // Alpha falls with the countdown, e.g. total 100 and countdown 40 give 0.4; a total of 0
      // gives alpha 0 and ends at once.
      content->transitionAlpha = HoContent::programWide.contentChangeTotal != 0
                                     ? static_cast<float>(HoContent::programWide.contentChangeCountdown) /
                                           static_cast<float>(HoContent::programWide.contentChangeTotal)
                                     : 0.0f;
      HoContent::programWide.contentChangeCountdown--;
    }
    // The countdown only moves while alpha is above 0, and the state goes idle once it reaches 0
    // or less.
    if (HoContent::programWide.contentChangeCountdown <= 0) content->transitionState = HoContent::kIdle;
    return;
  }
  // A fade back is a switch to the scene the main scene names as its fadeToScene.
  const bool fadeBack =
      content->mainScene && content->targetScene && content->mainScene->fadeToScene == content->targetScene;
  if (content->transitionState == HoContent::kSwitching) {
    content->particles.releaseTransientEffects();
    if (!fadeBack) {
      if (content->targetScene && transitionScene) {
        // switchDelay -1 means unset: the first tick loads it and returns, and each later tick
        // counts it down, so 3 gives 4 waiting ticks before the switch.
        if (HoContent::programWide.switchDelay > 0) {
          HoContent::programWide.switchDelay--;
          return;
        }
        if (HoContent::programWide.switchDelay == -1) {
          HoContent::programWide.switchDelay = transitionSceneTicks(transitionScene);
          return;
        }
        // The delay is reset for the next switch, and a fade back skips the delay entirely.
        HoContent::programWide.switchDelay = -1;
      } else {
        HoContent::programWide.switchDelay = -1;
      }
    }
    switchMainScene();
    content->transitionState = HoContent::kOpening;
    transitionElapsed = 0;
    // The opening branch below runs in this same tick, so a duration of 0 (fade back) enters the
    // scene at once; 50 is the default without a main scene.
    transitionDuration = fadeBack ? 0 : (content->mainScene ? sceneTimeTicks(content->mainScene->openTime) : 50);
  }
  if (content->transitionState == HoContent::kClosing) {
    if (transitionElapsed == 0 && fadeBack) {
      // A fade back starts its work on the first closing tick: linked trees without the unload
      // mark are loaded, the target's "e_fun_fade_to_scene" runs, and a pending music change marks
      // fadeBackMusic so the switch leaves the music alone.
      if (content->lazyLoad && !content->singleScene) loadLinkedTrees(content->targetScene, true);
      HoScriptContext* script = content->targetScene->scriptContext;
      if (HoScriptFunction* hook =
              script ? script->functions.find(HoStringTable::active()->lookup("e_fun_fade_to_scene")) : nullptr)
        hook->call(true, nullptr);
      if (content->soundtrack.isChangePending()) HoContent::programWide.fadeBackMusic = 1;
    }
    transitionElapsed++;
    if (transitionElapsed < transitionDuration) {
      // Alpha falls linearly, e.g. elapsed 10 of 50 gives 0.8.
      content->transitionAlpha = 1.0f - static_cast<float>(transitionElapsed) / static_cast<float>(transitionDuration);
    } else {
      if (content->hudScene && content->isHudShown()) content->hudScene->leave();
      if (content->mainScene) content->mainScene->leave();
      // Mini-scenes are closed from last to first, the upper list before the lower.
      for (int i = content->upperMiniScenes.count - 1; i >= 0; i--)
        content->miniScenes.closeMiniScene(content->upperMiniScenes.data[i]->scene, 0);
      for (int i = content->lowerMiniScenes.count - 1; i >= 0; i--)
        content->miniScenes.closeMiniScene(content->lowerMiniScenes.data[i]->scene, 0);
      // A fade back keeps alpha as it is instead of going dark.
      if (!fadeBack) content->transitionAlpha = 0;
      content->transitionState = HoContent::kSwitching;
    }
  } else if (content->transitionState == HoContent::kOpening) {
    transitionElapsed++;
    if (transitionElapsed < transitionDuration) {
      // Alpha rises linearly during the opening.
      content->transitionAlpha = static_cast<float>(transitionElapsed) / static_cast<float>(transitionDuration);
    } else {
      content->transitionAlpha = 1.0f;
      if (content->mainScene) content->mainScene->entered();
      HoScene* zone = reopenZoomZone;
      // The zone is reopened only if it is still a zoom zone owned by the new main scene.
      if (zone && (zone->kindFlags & kSceneZoomZone) && zone->ownerScene == content->mainScene) {
        const HoContentConfig config(content->application);
        // Reopening is on unless the config sets "scenes.zoom_zones.reopen" to something other
        // than 1; otherwise the zone stays pending.
        if (!(config.has("scenes.zoom_zones.reopen") && config.integer("scenes.zoom_zones.reopen", 1) != 1)) {
          content->miniScenes.openMiniScene(zone, reopenSource, false);
          reopenZoomZone = nullptr;
          reopenSource = nullptr;
        }
      }
      content->transitionState = HoContent::kIdle;
    }
  }
  // The zoom runs after alpha is updated, on every closing tick led by an element.
  if (content->transitionState == HoContent::kClosing && content->mainScene && sourceElement) applyCameraZoom();
}

void HoSceneTransition::switchMainScene() {
  // Entering a scene loads its pictures and sounds, and asks for files that are not there.
  KResourceLookupSpan lookups;
  const HoContentConfig config(content->application);
  if (!content->targetScene)
    content->targetScene = content->findScene(HoStringTable::active()->lookup(config.text("startup", "")));
  // A finished content-change thread is waited for and its record deleted; one still running is left
  // alone (it may wait for the application lock this frame holds), and the application waits for it later.
  if (content->application && content->application->contentThread &&
      !content->application->contentThread->isRunning()) {
    content->application->contentThread->join();
    delete content->application->contentThread;
    content->application->contentThread = nullptr;
  }
  if (content->mainScene) {
    // System scenes only pause their videos and keep their resources.
    if (content->mainScene->kindFlags & kSceneSystem) content->mainScene->pauseVideos();
    else content->mainScene->releaseResources();
  }
  content->setMainScene(content->targetScene);
  // The target is cleared once it is the main scene, so gotoScene treats the next request as new.
  content->targetScene = nullptr;
  HoScene* scene = content->mainScene;
  // The scene left is no longer in play: the entry save takes the scene entered (or a mini-scene still open
  // over it) as its reference, so that entering a single-play scene is not saved as the scene left would be.
  // The videos were paused and are resumed by the switch itself.
  if (HoScene* top = content->miniScenes.topMiniScene()) content->pointerInput.setActiveScene(top);
  else if (scene) content->pointerInput.setActiveScene(scene);
  if (scene && (scene->kindFlags & kSceneGameplay) && content->getActiveScene()) {
    // Generated contents skip the profile save, but the profiles list is still saved.
    const bool generated = content->application && content->application->generatedContents.find(content->name);
    if (!generated) content->saves.saveProfile(true);
    content->profiles.saveProfilesList();
  }
  if (scene && !(scene->kindFlags & kSceneSystem) && !scene->resourcesAcquired) {
    // Lazy tree loading applies only to root gameplay scenes that are not cut-scenes.
    if (content->lazyLoad && !scene->ownerScene && (scene->kindFlags & kSceneGameplay) &&
        !(scene->kindFlags & kSceneCutScene)) {
      if (!content->singleScene && content->unloadHelper && content->application &&
          content->application->resourceManager) {
        HoResourceManager* manager = content->application->resourceManager;
        manager->acquire(content->unloadHelper);
        for (int i = 0; i < content->unloadHelper->values.count; i++) {
          const HoConfigurationValue* entry = content->unloadHelper->values.data[i];
          // Entries whose key is the entered scene's full name (compared by pointer) name scenes
          // to be unloaded, and loaded ones are marked.
          if (entry->key != scene->fullName) continue;
          HoScene* unloaded = content->findScene(HoStringTable::active()->lookup(entry->getText()));
          if (unloaded && unloaded->loaded) unloaded->unloadMark = 1;
        }
        manager->release(content->unloadHelper);
      }
      scene->ensureLoaded();
      HoScene* root = scene->getRootScene();
      for (int i = 0; i < content->scenes.count; i++) {
        HoScene* other = content->scenes.data[i];
        // Lazy scenes outside the entered scene's root tree are unloaded when marked or in
        // single-scene mode, else reloaded when marked for reload.
        if (!other->lazy || other->getRootScene() == root) continue;
        if (other->unloadMark || content->singleScene) other->unloadTree();
        else if (other->reloadMark) other->ensureLoaded();
      }
    }
    if (!scene->noAcquireOnEntry) scene->acquireResources();
    // Here every linked tree is loaded, including unload-marked ones, unlike the fade-back path.
    if (content->lazyLoad && !content->singleScene) loadLinkedTrees(scene, false);
  }
  if (scene) {
    scene->resumeVideos();
    scene->frameCounter = 0;
  }
  content->inventory.resetInventoryBar();
  // The HUD enters before the scene.
  if (content->hudScene && content->isHudShown()) content->hudScene->enter();
  if (scene) scene->enter();
  // The music is skipped when the fade back already set it, and the flag is cleared for the next
  // switch.
  if (!HoContent::programWide.fadeBackMusic) content->soundtrack.applySceneMusic(scene);
  HoContent::programWide.fadeBackMusic = 0;
  HoContent* current = content->application && content->application->currentContent
                           ? HoContent::of(content->application->currentContent)
                           : content;
  // The forced tick goes to the application's current content when there is one, else to this
  // content.
  current->forcedTicks = 1;
  if (HoGame* game = hoGame()) {
    // Frame timing and the game's tick accumulator restart after the switch.
    if (game->window) game->window->resetFrameTiming();
    game->tickAccumulator = 0;
  }
}

void HoSceneTransition::applyCameraZoom() {
  const HoContentConfig config(content->application);
  float zoom = config.number("scenes.transition.camera_zoom", 2.0f);
  const char* override = nullptr;
  if (content->targetScene && (content->targetScene->kindFlags & kSceneHiddenObject))
    override = "scenes.transition_ho.camera_zoom";
  else if (content->targetScene && (content->targetScene->kindFlags & kSceneMiniGame))
    override = "scenes.transition_mg.camera_zoom";
  // A hidden-object or mini-game target replaces the default zoom of 2 only with a configured
  // value above 0.
  if (override && config.has(override) && config.number(override, 0) > 0) zoom = config.number(override, 0);
  HoSceneCamera* camera = content->mainScene->camera;
  if (zoom <= 0 || !camera) return;
  const float a = content->transitionAlpha;
  const float hw = halfScreenWidth, hh = halfScreenHeight, ox = screenOffsetX, oy = screenOffsetY;
  const float ex = sourceElement->cx.kind == EValueKind::Number ? sourceElement->cx.number : 0.0f;
  const float ey = sourceElement->cy.kind == EValueKind::Number ? sourceElement->cy.number : 0.0f;
  // Zoom runs from 1 at alpha 1 to the configured zoom at alpha 0, e.g. zoom 2 and alpha 0.5 give
  // 1.5.
  camera->zoom = (1.0f - zoom) * a + zoom;
  // The centre moves from the screen centre at alpha 1 to the element's centre at alpha 0;
  // non-number coordinates count as 0.
  float centreX = (ox + hw - ex) * a + ex;
  float centreY = (oy + hh - ey) * a + ey;
  const float z = camera->zoom;
  // The centre is held between two bounds that depend on zoom; at zoom 1 with no offset on a 1024
  // screen both x bounds are 512, so it stays fixed.
  if (centreX > (ox + hw) * z) centreX = (ox + hw) * z;
  if (centreX < screenWidth - hw * z + ox * z) centreX = screenWidth - hw * z + ox * z;
  if (centreY > hh * z + oy) centreY = hh * z + oy;
  if (centreY < screenHeight - hh * z + oy) centreY = screenHeight - hh * z + oy;
  camera->centreX = centreX;
  camera->centreY = centreY;
  if (!cameraBounceOn) return;
  const ENamedValue* block = sourceElement->properties.get(HoApplication::intern("block_bounce"), false);
  // An element with a non-zero "block_bounce" property stops the shake.
  if (block && block->value.kind == EValueKind::Number && block->value.number != 0) return;
  camera->updateShake(a);
}

void HoSceneTransition::drawFade() {
  // Nothing is drawn while the main scene is fully shown.
  if (content->transitionAlpha >= 1.0f) return;
  if (HoScene* transitionScene = content->globals.transitionSceneValue ? content->globals.transitionSceneValue->asScene() : nullptr) {
    // A transition scene replaces the darkening and is drawn at 1 minus alpha.
    transitionScene->draw(1.0f - content->transitionAlpha);
    return;
  }
  // A fade back draws no layer while closing or switching.
  if ((content->transitionState == HoContent::kClosing || content->transitionState == HoContent::kSwitching) &&
      content->mainScene && content->targetScene && content->mainScene->fadeToScene == content->targetScene)
    return;
  content->drawDarkening(1.0f - content->transitionAlpha);
}
