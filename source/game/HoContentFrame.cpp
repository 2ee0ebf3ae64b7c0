// The content's frame: drawing in layer order, the logic tick in its fixed order of passes and the
// activity accounting.
#include <cstdio>
#include <memory>
#include <string>

#include "SceneObjects/HoScene.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "core/HoGame.h"
#include "core/HoResourceManager.h"
#include "core/HoTexture.h"
#include "host/video/HostVideo.h"
#include "game/HoContent.h"
#include "platform/KGraphic.h"
#include "platform/KInput.h"
#include "platform/KPixelImage.h"
#include "platform/KSystem.h"
#include "platform/KWindow.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptObjectSaveManager.h"

// A null scene gives null instead of being dereferenced.
HoScene* fadeToSceneOf(HoScene* scene) { return scene ? scene->fadeToScene : nullptr; }

namespace {

// A scene value's number when it is one, else 0.

// Draws a scene when its element drawing is linked in.
void drawScene(HoScene* scene, float alpha) {
  if (scene) scene->draw(alpha);
}

// Resets the game's world view and the window's view before drawing, so no view a scene left
// behind offsets what follows. Without a game it does nothing.
void resetViews() {
  if (HoGame* game = hoGame()) {
    game->setWorldView(0, 0, 0, 1);
    if (game->window) game->window->resetView();
  }
}

}  // namespace

// ---- passes -------------------------------------------------------------------------------------------

template <class F>
void HoContent::forEachSceneInPlay(F operation) {
  // Visits scenes in their drawing layers. The game scene comes first. While paused, only the top
  // mini scene follows. Otherwise the uncovered main scene follows (with its fade target first),
  // then the lower mini scenes, the HUD and the upper mini scenes. The system overlays, the
  // pointer and, mid-transition, the transition scene come last. Null scenes are skipped.
  auto visit = [&operation](HoScene* scene) {
    if (scene) operation(scene);
  };
  visit(systemScenes.gameScene);
  // While paused, the main scene, the HUD and both mini-scene lists are left out, so only the
  // topmost mini scene advances.
  if (isNumberOne(globals.pausedValue)) {
    visit(miniScenes.topMiniScene());
  } else {
    if (mainScene && !isMainSceneCovered()) {
      // The fade target is visited before the scene fading into it, which is the same order
      // render() draws them.
      if (targetScene && targetScene == mainScene->fadeToScene) visit(targetScene);
      visit(mainScene);
    }
    for (int i = 0; i < lowerMiniScenes.count; i++) visit(lowerMiniScenes.data[i]->scene);
    if (mainScene && isHudShown()) visit(hudScene);
    for (int i = 0; i < upperMiniScenes.count; i++) visit(upperMiniScenes.data[i]->scene);
  }
  visit(systemScenes.overHudScene);
  visit(systemScenes.systemMessagesScene);
  visit(pointersScene);
  // The transition scene takes part only while transitionAlpha is still below 1.
  if (transitionAlpha < 1.0f && globals.transitionSceneValue) visit(globals.transitionSceneValue->asScene());
}

template <class F>
void HoContent::forEachScriptContext(F operation) {
  // Scenes without a script context are skipped, so each pass only sees live contexts.
  auto visit = [&operation](HoScene* scene) {
    if (scene && scene->scriptContext) operation(scene->scriptContext);
  };
  visit(systemScenes.gameScene);
  HoScene* active = getActiveScene();
  // The main scene's scripts keep running under another active scene only when that scene's
  // nonBlocking is a positive number. For example, a popup with nonBlocking 1 lets them run, while
  // one with 0 or a non-number value stops them.
  if (mainScene && active != mainScene && active && active->nonBlocking.kind == EValueKind::Number &&
      active->nonBlocking.number > 0)
    visit(mainScene);
  visit(active);
  if (isHudShown()) visit(hudScene);
  visit(systemScenes.inventoryScene);
  visit(systemScenes.overHudScene);
  visit(systemScenes.systemMessagesScene);
  visit(pointersScene);
}

// The main scene counts as covered once a mini scene in either list has fully appeared (progress
// at least 1) and is blocking, meaning its nonBlocking is not a number or is 0. Mini scenes still
// sliding in never cover it.
bool HoContent::isMainSceneCovered() {
  for (EArray<EMiniSceneInfo*, 0>* list : {&lowerMiniScenes, &upperMiniScenes})
    for (int i = 0; i < list->count; i++) {
      const EMiniSceneInfo* info = list->data[i];
      if (info->progress < 1.0f || !info->scene) continue;
      const EValue& nonBlocking = info->scene->nonBlocking;
      if (nonBlocking.kind != EValueKind::Number || nonBlocking.number == 0) return true;
    }
  return false;
}

// ---- update and tick ----------------------------------------------------------------------------------

void HoContent::update() {
  // Script objects learn here, between frames, that their stores were written.
  HoScriptObjectSaveManager::applyFinishedWrites();
  HoGame* game = hoGame();
  // Runs as many logic ticks as the game counted for this frame. A nonzero forcedTicks replaces
  // that count for one frame only, because it is cleared here.
  int ticks = game ? game->logicTicks : 0;
  if (forcedTicks != 0) {
    ticks = forcedTicks;
    forcedTicks = 0;
  }
  // The play clock advances by the frame time even in frames that run no tick.
  playClock += game ? game->lastFrameTime : 0.0;
  for (int i = 0; i < ticks; i++) {
    // Every scene in play refreshes its tracks before each tick, so the tick's passes see current
    // values.
    forEachSceneInPlay([](HoScene* scene) { scene->refreshTracks(); });
    tick();
    // Once loaded content is published (the acquire load sees what its writer released) and the
    // transition is switching, the remaining ticks are skipped, so no more ticks run on scenes
    // about to be replaced.
    if (application && application->loadedContent.load(std::memory_order_acquire) && transitionState == kSwitching)
      break;
  }
}

void HoContent::stepVideoManager() {
  // The video manager advances a fixed 0.01 s per logic tick rather than by frame time, so 100
  // ticks make one second of video.
  constexpr double kTickSeconds = 0.01;
  if (application && application->videoManager) application->videoManager->update(kTickSeconds);
}

void HoContent::tick() {
  // Order matters. Transitions and mini scenes settle first. The pointer then picks the active
  // scene and is processed. Next, the script passes run over every context in a fixed order, and
  // fired signals are cleared last, so a signal is seen during one tick only.
  tickCounter++;
  stepVideoManager();
  transition.updateSceneTransition();
  miniScenes.updateMiniScenes();
  pointerInput.updateActiveScene();
  pointerInput.resetHoverSounds();
  pointerInput.processPointer();
  forEachScriptContext([](HoScriptContext* context) { context->updateTimedClosures(); });
  forEachScriptContext([](HoScriptContext* context) { context->updateSignals(); });
  forEachScriptContext([](HoScriptContext* context) { context->runFiredWaits(); });
  forEachScriptContext([](HoScriptContext* context) { context->runEventPass(); });
  forEachScriptContext([](HoScriptContext* context) { context->clearFiredSignals(); });
  // A requested clean rebuild runs after the script passes and before any scene updates.
  if (cleanRebuild.isRequested()) cleanRebuild.runCleanRebuild();
  pointerInput.processMiss();
  pointerInput.updateHud();
  forEachSceneInPlay([](HoScene* scene) { scene->update(); });
  inventory.updateInventoryScrolling();
  pointerPicture.updatePointerLights();
  pointerInput.stepHoverSounds();
  soundtrack.updateMusic();
  pointerInput.raiseWheelSignals();
  for (int i = 0; i < tickables.count; i++) tickables.data[i]->update();
  if (application) {
    // This tick's down state becomes the next tick's previous state and pressed flags are cleared,
    // so a press is reported to one tick only.
    for (int i = 0; i < HoApplication::KEY_COUNT; i++) {
      application->keysPrevious[i] = application->keysDown[i];
      application->keysPressed[i] = 0;
    }
    for (int b = 0; b < 2; b++) {
      application->buttonsPrevious[b] = application->buttonsDown[b];
      application->buttonsPressed[b] = 0;
    }
    // Wheel movement is likewise consumed by a single tick.
    application->wheel = 0;
    // The window's press latches hold a press only until the tick that saw it: kept, the button would stay
    // held after its release and no later press would count.
    g_input.latchedLeft = g_input.latchedRight = 0;
    if (application->resourceManager) application->resourceManager->releaseFinishedSounds();
  }
  // A failed save write is reported from within the tick. Autosaving steps only when lazy loading
  // is on.
  if (writer.hasFailed()) saves.publishSaveFailure();
  if (lazyLoad) saves.autosaveStep();
}

// ---- drawing ------------------------------------------------------------------------------------------

void HoContent::drawDarkening(float opacity) {
  // Darkens the whole wide screen with black at the given opacity, drawn through the white
  // texture's graphic. Without that texture or its graphic nothing is drawn.
  KGraphic* graphic = whiteTexture ? whiteTexture->graphic : nullptr;
  if (!graphic) return;
  resetViews();
  graphic->setBlendFactors(4, 5);
  graphic->setDrawColour(1, 1, 1, 1);
  graphic->fillRectangle(0, 0, wideScreenWidth, screenHeight, 0, 0, 0, opacity);
}

// Draws back to front: main scene, lower mini scenes, HUD, upper mini scenes, system scenes,
// overlays, pointer, fade and tooltip. A screenshot is taken last, so it holds the finished frame.
void HoContent::render() {
  resetViews();
  if (mainScene) {
    if (targetScene && targetScene == mainScene->fadeToScene) {
      drawScene(targetScene, 1.0f);
      // The fade target is drawn opaque underneath and the outgoing main scene on top at
      // transitionAlpha, which gives a cross-fade.
      drawScene(mainScene, transitionAlpha);
    } else {
      drawScene(mainScene, 1.0f);
    }
  }
  auto drawMiniScenes = [this](EArray<EMiniSceneInfo*, 0>& list) {
    for (int i = 0; i < list.count; i++) {
      EMiniSceneInfo* info = list.data[i];
      if (!info->scene || info->progress <= 0) continue;
      // An opaque mini scene darkens everything below it by progress × 0.75 × backgroundFade. For
      // example, progress 0.5 with backgroundFade 1 gives opacity 0.375.
      if (!info->scene->transparent) drawDarkening(info->progress * 0.75f * numberOf(info->scene->backgroundFade));
      drawScene(info->scene, info->alpha);
    }
  };
  drawMiniScenes(lowerMiniScenes);
  if (mainScene && isHudShown()) drawScene(hudScene, 1.0f);
  drawMiniScenes(upperMiniScenes);
  drawScene(systemScenes.overHudScene, 1.0f);
  drawScene(systemScenes.systemMessagesScene, 1.0f);
  // The main scene's frame counter only advances in frames that were actually drawn, and only when
  // the scene asks for it.
  if (mainScene && mainScene->countsDrawnFrames) mainScene->frameCounter++;
  for (int i = 0; i < overlays.count; i++) overlays.data[i]->draw(1.0f);
  pointerPicture.drawPointer();
  transition.drawFade();
  hudTexts.drawItemTooltip(hudTexts.itemTooltipItem());
  if (!screenshotPath.empty()) writeRequestedScreenshot();
}

void HoContent::requestScreenshot(const char* path) { screenshotPath = path ? path : ""; }

bool HoContent::writeRequestedScreenshot() {
  // The request is copied and cleared before any check, so a failed attempt is not retried on
  // later frames.
  const std::string path = screenshotPath;
  screenshotPath.clear();
  if (path.empty()) return false;
  // Pending batched drawing is flushed first so the screen read sees it.
  if (application) application->flushBatch();
  // The width includes the horizontal screen offset. Sizes outside 1..32768 are refused, which
  // keeps width × height well within size_t.
  const int width = static_cast<int>(screenWidth + screenOffsetX), height = static_cast<int>(screenHeight);
  if (width <= 0 || height <= 0 || width > 32768 || height > 32768) return false;
  std::unique_ptr<KGraphic> graphic(createGraphic());
  KPixelImage image;
  image.width = width;
  image.height = height;
  image.hasAlpha = 1;
  // The pixel buffer starts zeroed.
  image.pixels = new uint32_t[static_cast<size_t>(width) * static_cast<size_t>(height)]();
  if (!graphic || !graphic->readScreenRegion(0, 0, width, height, image.pixels)) return false;
  unsigned char* data = nullptr;
  size_t size = 0;
  if (!image.encode(&data, &size, 3)) return false;
  FILE* file = openFileUtf8(path.c_str(), "wb");
  bool written = false;
  if (file) {
    written = std::fwrite(data, 1, size, file) == size;
    // The fclose result counts too, because buffered data can fail to reach the file only when it
    // is closed.
    written = std::fclose(file) == 0 && written;
  }
  delete[] data;
  return written;
}

// Runs only the signal and event passes of a tick, without timed closures, fired waits or clearing
// fired signals.
void HoContent::runSignalAndEventPasses() {
  forEachScriptContext([](HoScriptContext* context) { context->updateSignals(); });
  forEachScriptContext([](HoScriptContext* context) { context->runEventPass(); });
}
