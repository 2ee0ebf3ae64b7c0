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
  // The script value is read as hundredths: a "#transition_scene_time" of 0.75 gives 75 ticks and
  // 1.239 gives 123. A missing value or one that is not a number gives 0.
  const EValue* value = sceneScriptValue(scene, "#transition_scene_time");
  return value && value->kind == EValueKind::Number ? static_cast<int32_t>(value->number * 100.0f) : 0;
}

// Loads the trees of the scenes the scene's elements lead to (all, or those without the unload mark).
void loadLinkedTrees(HoScene* scene, bool skipUnloadMarked) {
  // Each element can lead to three scenes (portal, zoom zone, hidden-object scene), and each one
  // that is set is loaded. With skipUnloadMarked, scenes that carry the unload mark are left
  // alone.
  for (int i = 0; i < scene->elements.count; i++) {
    ESceneElement* element = scene->elements.data[i];
    for (HoScene* linked : {element->portalScene, element->zoomZoneScene, element->hoScene})
      if (linked && !(skipUnloadMarked && linked->unloadMark)) linked->ensureLoaded();
  }
}

}  // namespace

void HoContent::gotoScene(HoScene* scene, ESceneElement* source) {
  // The flag is cleared until the end of this method, so a goto started by anything called here
  // (closing the mini-scenes, leaving the scene) returns at once instead of changing the target
  // midway.
  if (!g_gotoAllowed) return;
  g_gotoAllowed = 0;
  miniScenes.closeAllMiniScenes();
  // A second goto to the scene already targeted does not restart the transition, but it still
  // applies the music and still raises the busy count below.
  if (!(targetScene && targetScene == scene)) {
    targetScene = scene;
    sourceElement = source;
    if (mainScene) {
      transitionElapsed = 0;
      transitionDuration = sceneTimeTicks(mainScene->closeTime);
      // The closing starts where the current fade stands. With a duration of 50 and an alpha of
      // 0.4, elapsed becomes 30, and the first closing step gives 1 - 31/50 = 0.38 rather than
      // jumping back to 1.
      if (transitionAlpha != 1.0f)
        transitionElapsed = static_cast<int32_t>(transitionDuration - transitionDuration * transitionAlpha);
      mainScene->leaving();
      hudTexts.hideItemTooltip();
      // An opening that is interrupted finishes its closing on the next update: elapsed reaches
      // the duration at the first increment.
      if (transitionState == kOpening) transitionElapsed = transitionDuration - 1;
      transitionState = kClosing;
    } else {
      // Without a main scene there is nothing to close, so the next update switches straight away.
      transitionState = kSwitching;
    }
  }
  soundtrack.applySceneMusic(targetScene);
  // The count is raised on every call, repeated gotos included.
  scriptState.busyCount++;
  g_gotoAllowed = 1;
}

// Runs once per update as a state machine: closing fades the alpha from 1 to 0, switching replaces
// the main scene, opening fades the alpha back to 1, and content-change counts down on its own.
void HoContent::updateSceneTransition() {
  if (blocked) return;
  HoScene* transitionScene = transitionSceneValue ? transitionSceneValue->asScene() : nullptr;
  if (transitionState == kContentChange) {
    if (!transitionScene) return;
    // A new countdown starts from the transition scene's ticks whenever the last one has run out.
    if (contentChangeCountdown <= 0) contentChangeCountdown = contentChangeTotal = transitionSceneTicks(transitionScene);
    if (transitionAlpha > 0) {
      // The alpha falls linearly with the countdown. With a total of 50 it goes 1, 0.98, … 0.02,
      // and the state becomes idle once the countdown reaches 0. A total of 0 sets the alpha to 0
      // at once.
      transitionAlpha = contentChangeTotal != 0
                            ? static_cast<float>(contentChangeCountdown) / static_cast<float>(contentChangeTotal)
                            : 0.0f;
      contentChangeCountdown--;
    }
    if (contentChangeCountdown <= 0) transitionState = kIdle;
    return;
  }
  // A fade-back switches without darkening: it skips the switch delay, its opening lasts 0 ticks,
  // and drawFade draws nothing over it.
  const bool fadeBack = mainScene && targetScene && mainScene->fadeToScene == targetScene;
  if (transitionState == kSwitching) {
    particles.releaseTransientEffects();
    if (!fadeBack) {
      if (targetScene && transitionScene) {
        // The delay is -1 while unset. The first switching update loads it with the transition
        // scene's ticks, each later update takes one off, and the update that finds it at 0 resets
        // it and switches. With 3 ticks, the fifth update switches.
        if (switchDelay > 0) {
          switchDelay--;
          return;
        }
        if (switchDelay == -1) {
          switchDelay = transitionSceneTicks(transitionScene);
          return;
        }
        switchDelay = -1;
      } else {
        switchDelay = -1;
      }
    }
    switchMainScene();
    // The opening step below runs in this same update, so elapsed is already 1 when the frame
    // ends. With a fade-back's duration of 0 the opening also finishes here.
    transitionState = kOpening;
    transitionElapsed = 0;
    transitionDuration = fadeBack ? 0 : (mainScene ? sceneTimeTicks(mainScene->openTime) : 50);
  }
  if (transitionState == kClosing) {
    // This runs on the first closing step of a fade-back only. The target's linked trees are
    // loaded and its script's e_fun_fade_to_scene hook is called. If a music change is pending,
    // the switch is told not to apply the scene music again.
    if (transitionElapsed == 0 && fadeBack) {
      if (lazyLoad && !singleScene) loadLinkedTrees(targetScene, true);
      HoScriptContext* script = targetScene->scriptContext;
      if (HoScriptFunction* hook =
              script ? script->functions.find(HoStringTable::active()->lookup("e_fun_fade_to_scene")) : nullptr)
        hook->call(true, nullptr);
      if (soundtrack.isChangePending()) fadeBackMusic = 1;
    }
    transitionElapsed++;
    // The division only happens while elapsed is below the duration, so a duration of 0 never
    // divides. With a duration of 40 and elapsed at 10, the alpha is 0.75.
    if (transitionElapsed < transitionDuration) {
      transitionAlpha = 1.0f - static_cast<float>(transitionElapsed) / static_cast<float>(transitionDuration);
    } else {
      if (hudScene && isHudShown()) hudScene->leave();
      if (mainScene) mainScene->leave();
      // Mini-scenes are closed from the top of each stack downward, the upper stack first.
      for (int i = upperMiniScenes.count - 1; i >= 0; i--)
        miniScenes.closeMiniScene(upperMiniScenes.data[i]->scene, 0);
      for (int i = lowerMiniScenes.count - 1; i >= 0; i--)
        miniScenes.closeMiniScene(lowerMiniScenes.data[i]->scene, 0);
      // A fade-back keeps its last alpha through the switch.
      if (!fadeBack) transitionAlpha = 0;
      transitionState = kSwitching;
    }
  } else if (transitionState == kOpening) {
    transitionElapsed++;
    if (transitionElapsed < transitionDuration) {
      transitionAlpha = static_cast<float>(transitionElapsed) / static_cast<float>(transitionDuration);
    } else {
      transitionAlpha = 1.0f;
      if (mainScene) mainScene->entered();
      HoScene* zone = reopenZoomZone;
      // A zoom zone recorded by a save load is reopened only if it is still a zoom zone of the
      // scene just entered. It is reopened when "scenes.zoom_zones.reopen" is absent or equal to
      // 1. Otherwise the record is left as it is.
      if (zone && (zone->kindFlags & kSceneZoomZone) && zone->ownerScene == mainScene) {
        const HoContentConfig config(application);
        if (!(config.has("scenes.zoom_zones.reopen") && config.integer("scenes.zoom_zones.reopen", 1) != 1)) {
          miniScenes.openMiniScene(zone, reopenSource, false);
          reopenZoomZone = nullptr;
          reopenSource = nullptr;
        }
      }
      transitionState = kIdle;
    }
  }
  // The zoom is applied after the state update, so on the step where closing ends (the state is
  // now switching) the camera is not touched.
  if (transitionState == kClosing && mainScene && sourceElement) applyCameraZoom();
}

void HoContent::switchMainScene() {
  // Entering a scene loads its pictures and sounds, and asks for files that are not there.
  KResourceLookupSpan lookups;
  const HoContentConfig config(application);
  // Without a target, for example at startup, the scene named by the "startup" setting is used.
  if (!targetScene) targetScene = findScene(HoStringTable::active()->lookup(config.text("startup", "")));
  // A finished content-change thread is waited for and its record deleted; one still running is left
  // alone (it may wait for the application lock this frame holds), and the application waits for it later.
  if (application && application->contentThread && !application->contentThread->isRunning()) {
    application->contentThread->join();
    delete application->contentThread;
    application->contentThread = nullptr;
  }
  if (mainScene) {
    // A system scene only pauses its videos and keeps its resources. Any other scene gives its
    // resources back.
    if (mainScene->kindFlags & kSceneSystem) mainScene->pauseVideos();
    else mainScene->releaseResources();
  }
  setMainScene(targetScene);
  targetScene = nullptr;
  HoScene* scene = mainScene;
  // The scene left is no longer in play: the entry save takes the scene entered (or a mini-scene still open
  // over it) as its reference, so that entering a single-play scene is not saved as the scene left would be.
  // The videos were paused and are resumed by the switch itself.
  if (HoScene* top = miniScenes.topMiniScene()) pointerInput.setActiveScene(top);
  else if (scene) pointerInput.setActiveScene(scene);
  // The entry save happens only for a gameplay scene with an active scene. A generated content
  // skips the profile save but still writes the profiles list.
  if (scene && (scene->kindFlags & kSceneGameplay) && getActiveScene()) {
    const bool generated = application && application->generatedContents.find(name);
    if (!generated) saves.saveProfile(true);
    profiles.saveProfilesList();
  }
  if (scene && !(scene->kindFlags & kSceneSystem) && !scene->resourcesAcquired) {
    // Lazy tree swapping applies only to root gameplay scenes that are not cut scenes.
    if (lazyLoad && !scene->ownerScene && (scene->kindFlags & kSceneGameplay) && !(scene->kindFlags & kSceneCutScene)) {
      if (!singleScene && unloadHelper && application && application->resourceManager) {
        HoResourceManager* manager = application->resourceManager;
        manager->acquire(unloadHelper);
        // Every unload-helper entry whose key is the entered scene's full name names a loaded
        // scene, which gets the unload mark. The helper is acquired only for this reading.
        for (int i = 0; i < unloadHelper->values.count; i++) {
          const HoConfigurationValue* entry = unloadHelper->values.data[i];
          if (entry->key != scene->fullName) continue;
          HoScene* unloaded = findScene(HoStringTable::active()->lookup(entry->getText()));
          if (unloaded && unloaded->loaded) unloaded->unloadMark = 1;
        }
        manager->release(unloadHelper);
      }
      scene->ensureLoaded();
      HoScene* root = scene->getRootScene();
      // The scene's own tree stays. Other lazy trees are unloaded when marked (all of them in
      // single-scene mode), or loaded again when a save's loaded-scene list marked them for
      // reload.
      for (int i = 0; i < scenes.count; i++) {
        HoScene* other = scenes.data[i];
        if (!other->lazy || other->getRootScene() == root) continue;
        if (other->unloadMark || singleScene) other->unloadTree();
        else if (other->reloadMark) other->ensureLoaded();
      }
    }
    if (!scene->noAcquireOnEntry) scene->acquireResources();
    // Linked scenes are loaded here even if they carry the unload mark.
    if (lazyLoad && !singleScene) loadLinkedTrees(scene, false);
  }
  if (scene) {
    scene->resumeVideos();
    // The frame counter restarts with each entry.
    scene->frameCounter = 0;
  }
  inventory.resetInventoryBar();
  if (hudScene && isHudShown()) hudScene->enter();
  if (scene) scene->enter();
  // After a fade-back with pending music the music already requested is kept; the flag serves one
  // switch only.
  if (!fadeBackMusic) soundtrack.applySceneMusic(scene);
  fadeBackMusic = 0;
  // The forced tick goes to the application's current content, which need not be this one.
  HoContent* current = application && application->currentContent ? HoContent::of(application->currentContent) : this;
  current->forcedTicks = 1;
  // Resetting the frame timing and the tick accumulator keeps the time spent switching from being
  // counted as ticks to catch up.
  if (HoGame* game = hoGame()) {
    if (game->window) game->window->resetFrameTiming();
    game->tickAccumulator = 0;
  }
}

void HoContent::applyCameraZoom() {
  const HoContentConfig config(application);
  // The zoom defaults to 2. A hidden-object or mini-game target uses its own setting instead, when
  // that setting is present and above 0.
  float zoom = config.number("scenes.transition.camera_zoom", 2.0f);
  const char* override = nullptr;
  if (targetScene && (targetScene->kindFlags & kSceneHiddenObject)) override = "scenes.transition_ho.camera_zoom";
  else if (targetScene && (targetScene->kindFlags & kSceneMiniGame)) override = "scenes.transition_mg.camera_zoom";
  if (override && config.has(override) && config.number(override, 0) > 0) zoom = config.number(override, 0);
  HoSceneCamera* camera = mainScene->camera;
  if (zoom <= 0 || !camera) return;
  const float a = transitionAlpha;
  const float hw = halfScreenWidth, hh = halfScreenHeight, ox = screenOffsetX, oy = screenOffsetY;
  const float ex = sourceElement->cx.kind == EValueKind::Number ? sourceElement->cx.number : 0.0f;
  const float ey = sourceElement->cy.kind == EValueKind::Number ? sourceElement->cy.number : 0.0f;
  // The zoom runs from 1 at alpha 1 to the full zoom at alpha 0. With a zoom of 2 and alpha 0.5,
  // it is 1.5.
  camera->zoom = (1.0f - zoom) * a + zoom;
  // The centre moves from the screen centre at alpha 1 to the source element at alpha 0. With ox
  // 0, hw 400, ex 600 and alpha 0.5, it is (400 - 600) * 0.5 + 600 = 500.
  float centreX = (ox + hw - ex) * a + ex;
  float centreY = (oy + hh - ey) * a + ey;
  const float z = camera->zoom;
  // The clamps keep the zoomed view inside the scaled screen. With z 1.5, hw 400, ox 0 and a width
  // of 800, centreX stays between 200 and 600.
  if (centreX > (ox + hw) * z) centreX = (ox + hw) * z;
  if (centreX < screenWidth - hw * z + ox * z) centreX = screenWidth - hw * z + ox * z;
  if (centreY > hh * z + oy) centreY = hh * z + oy;
  if (centreY < screenHeight - hh * z + oy) centreY = screenHeight - hh * z + oy;
  camera->centreX = centreX;
  camera->centreY = centreY;
  if (!cameraBounceOn) return;
  // The shake runs only while bouncing is on and the source element has no non-zero "block_bounce"
  // number.
  const ENamedValue* block = sourceElement->properties.get(HoApplication::intern("block_bounce"), false);
  if (block && block->value.kind == EValueKind::Number && block->value.number != 0) return;
  camera->updateShake(a);
}

void HoContent::drawFade() {
  // A transition scene, when there is one, is drawn in place of the darkening, with the complement
  // of the alpha.
  if (transitionAlpha >= 1.0f) return;
  if (HoScene* transitionScene = transitionSceneValue ? transitionSceneValue->asScene() : nullptr) {
    transitionScene->draw(1.0f - transitionAlpha);
    return;
  }
  // A fade-back draws nothing while closing or switching, so the main scene stays visible.
  if ((transitionState == kClosing || transitionState == kSwitching) && mainScene && targetScene &&
      mainScene->fadeToScene == targetScene)
    return;
  drawDarkening(1.0f - transitionAlpha);
}
