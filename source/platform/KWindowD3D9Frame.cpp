// Ending a frame: platform overlays, presentation, lost-device reset, message pumping, the inactive wait,
// the pointer clip, the frame-rate limiter and the frame-time average.
#include <cstring>

#include "host/system/HostClock.h"
#include "platform/KGraphicD3D9.h"
#include "platform/KInput.h"
#include "platform/KSystem.h"
#include "platform/KWindowD3D9.h"

namespace {

// Test hooks set together by setClockForTesting: while null, frameClock reads elapsedMs and
// sleepMs calls hostSleepMs.
int (*testClock)() = nullptr;
void (*testSleep)(int) = nullptr;

void sleepMs(int ms) {
  if (testSleep) testSleep(ms);
  else hostSleepMs(ms);
}

}  // namespace

void KWindowD3D9::setClockForTesting(int (*now)(), void (*sleep)(int ms)) {
  testClock = now;
  testSleep = sleep;
}

// The one time source for the limiter, the gesture tick and the frame-time average, so a test
// clock drives all three at once.
int KWindowD3D9::frameClock() { return testClock ? testClock() : elapsedMs(); }

// The accelerator table: Alt+Enter and F10 produce a command nothing handles, and so reach neither the game
// nor the system menu.
bool KWindowD3D9::translateAccelerator(const HostMessage& message) {
  if (!accelerators) return false;
  if (message.message != HW_WM_KEYDOWN && message.message != HW_WM_SYSKEYDOWN) return false;
  // Bit 29 of a key message's lParam is set while Alt is held, so only Alt+Enter and plain or Alt
  // F10 are swallowed.
  bool alt = (static_cast<uint32_t>(message.lParam) & (1u << 29)) != 0;
  return message.wParam == HW_VK_F10 || (message.wParam == HW_VK_RETURN && alt);
}

void KWindowD3D9::pumpMessages() {
  if (!hwnd) return;
  // Scripted input is keyed to the count of presented frames and goes in before the real messages;
  // if it cannot be used, the process exits with code 2.
  if (!hwnd->injectScriptedInput(presentedFrames)) {
    logError("Host: HO_INPUT_SCRIPT cannot be used, stopping");
    exit(2);
  }
  for (const std::string& path : hwnd->takeScriptedShots()) writePresentedFrame(path);
  hwnd->serveFrontRequests();
  HostMessage message;
  // The loop also stops if hwnd becomes null while messages are handled.
  while (hwnd && hwnd->peekMessage(&message)) {
    if (!translateAccelerator(message)) handleMessage(message.message, message.wParam, message.lParam);
  }
}

// A stamp of -1 makes the next flip skip the limiter and record a frame time of 0; a count of 0
// restarts the average.
void KWindowD3D9::resetFrameTiming() {
  averageFrame = 0;
  lastFrameStamp = -1;
  frameTimeCount = 0;
}

// Until a frame has been measured, this reports 1000/60, about 16.67 ms.
double KWindowD3D9::averageFrameTime() { return averageFrame > 0 ? averageFrame : 1000.0 / 60.0; }

void KWindowD3D9::setMaxFrameRate(int rate) {
  int old = maxFrameRate;
  maxFrameRate = rate;
  // The device is reset only when the rate crosses between negative and non-negative. For example,
  // 60 to 30 just stores the rate, while 60 to -1 reruns presentationRule and resets.
  if ((old >= 0) == (rate >= 0)) return;
  presentationRule();
  if (!device) return;
  resetting = 1;
  if (inScene) {
    device->endScene();
    inScene = 0;
  }
  releaseGraphicsResources(false);
  HostResult result = device->reset(&presentParameters);
  if (hdFailed(result)) {
    // The device was not reset: nothing is rebuilt on it; the next flipBackBuffer tries again.
    logError("D3D9: Reset returned 0x%X for setMaxFrameRate, ERROR", static_cast<unsigned>(result));
    return;
  }
  applyDefaultRenderStates();
  setViewportToBackBuffer();
  clearTwoBlackFrames(0xFF000000u);
  setViewportToView();
  resetView();
  rebuildGraphicsResources(false);
  // resetting is cleared only after the rebuild, and a scene is begun again so drawing can go on
  // after this call.
  resetting = 0;
  inScene = 1;
  device->beginScene();
}

int KWindowD3D9::flipBackBuffer(bool waitWhileInactive) {
  if (!device) return 0;
  if (clipActive) setClipRegion(false, 0, 0, 0, 0);
  if (softwareCursor && !pointerOverFrame && isForegroundActive()) drawSoftwareCursor();
  // The clip is turned off and the view reset so the overlays below draw in plain game
  // coordinates.
  resetView();

  if (barsActive) {
    float gw = static_cast<float>(gameWidth_), gh = static_cast<float>(gameHeight_);
    // These two fills cover a strip just past the right edge and the bottom edge of the game area.
    KGraphicD3D9::fillOverlay(gw - 0.5f, -1.0f, gw + 2.0f, gh + 1.0f, 1.0f);
    KGraphicD3D9::fillOverlay(-1.0f, gh - 0.5f, gw + 1.0f, gh + 2.0f, 1.0f);
    if (viewX > 0 || viewY > 0) {
      device->endScene();
      setViewportToBackBuffer();
      device->beginScene();
      uint32_t bw = presentParameters.backBufferWidth, bh = presentParameters.backBufferHeight;
      KMatrix projection = matrixOrthoLH(static_cast<float>(bw), static_cast<float>(bh), 0.0f, 1.0f);
      KMatrix view = matrixTranslation(-static_cast<float>(bw / 2), static_cast<float>(bh / 2), 0.0f);
      KMatrix world = matrixIdentity();
      device->setTransform(HD_TS_PROJECTION, &projection.m[0][0]);
      device->setTransform(HD_TS_VIEW, &view.m[0][0]);
      device->setTransform(HD_TS_WORLD, &world.m[0][0]);
      float vx = static_cast<float>(viewX), vy = static_cast<float>(viewY);
      float vw = static_cast<float>(viewWidth_), vh = static_cast<float>(viewHeight_);
      // Bars are drawn in back-buffer pixels. With a 1920x1080 desktop and an 800x600 game: scale
      // 1.8, view 1440x1080, viewX 240, so the fills span x -1..240 and 1680..2161.
      if (viewX > 0) {
        KGraphicD3D9::fillOverlay(-1.0f, -1.0f, vx, vh + 1.0f, 1.0f);
        KGraphicD3D9::fillOverlay(vx + vw, -1.0f, 2.0f * vx + vw + 1.0f, vh + 1.0f, 1.0f);
      } else {
        KGraphicD3D9::fillOverlay(-1.0f, -1.0f, vw + 1.0f, vy, 1.0f);
        KGraphicD3D9::fillOverlay(-1.0f, vy + vh, vw + 1.0f, 2.0f * vy + vh + 1.0f, 1.0f);
      }
      device->endScene();
      setViewportToView();
      device->beginScene();
      resetView();
    }
  }
  // Brightness below 1 darkens with an overlay of alpha 1 - brightness, so 0.75 gives 0.25.
  if (brightness < 1.0f)
    KGraphicD3D9::fillOverlay(-1.0f, -1.0f, static_cast<float>(gameWidth_) + 1.0f,
                              static_cast<float>(gameHeight_) + 1.0f, 1.0f - brightness);

  if (inScene) {
    device->endScene();
    inScene = 0;
  }
  KGraphicD3D9::endOpenRenderTargets();
  clearBatchFrameCounters();

  // Device check.
  HostResult level = device->testCooperativeLevel();
  // Any failed level skips presenting this frame. Only HD_ERR_DEVICENOTRESET is reset here,
  // releasing graphics first; other failures wait for a later flip.
  if (hdFailed(level)) resetting = 1;
  if (level == HD_ERR_DEVICENOTRESET) {
    logMessage("D3D9: device lost, resetting");
    releaseGraphicsResources(false, true);
    HostResult result = device->reset(&presentParameters);
    if (hdFailed(result)) {
      logError("D3D9: Reset returned 0x%X for flipBackBuffer, ERROR", static_cast<unsigned>(result));
    } else {
      resetting = 0;
      applyDefaultRenderStates();
      setViewportToBackBuffer();
      clearTwoBlackFrames(0xFF000000u);
      setViewportToView();
      resetView();
      rebuildGraphicsResources(true);
    }
  }

  if (!resetting) {
    device->present();
    ++presentedFrames;
    int quitAfter = hostAutomation().quitAfterFrames;
    // The close is posted once, when the count reaches exactly HO_QUIT_AFTER_FRAMES.
    if (quitAfter > 0 && presentedFrames == quitAfter) hwnd->postMessage(HostMessage{HW_WM_CLOSE, 0, 0});
  }
  pumpMessages();

  // While inactive, this blocks on waitMessage and sends KEV_DEACTIVATED each pass. It returns 0
  // once quitFlag is set, and restarts the timing so the wait is not counted as one long frame.
  // skipNextWait lets a single flip through.
  if (waitWhileInactive) {
    if (skipNextWait) {
      skipNextWait = 0;
    } else {
      while (hwnd && !isForegroundActive()) {
        if (eventCallback) {
          KWindowEvent event;
          memset(&event, 0, sizeof event);
          event.type = KEV_DEACTIVATED;
          event.keyIndex = 100;
          eventCallback(&event);
        }
        if (quitFlag) return 0;
        HostMessage message;
        hwnd->waitMessage(&message);
        if (message.message != HW_WM_QUIT && !translateAccelerator(message))
          handleMessage(message.message, message.wParam, message.lParam);
        resetFrameTiming();
      }
    }
  }

  // On 0 no scene is begun, so the caller must not draw until a later flip returns 1.
  if (resetting || hdFailed(device->testCooperativeLevel())) return 0;

  if (fullScreen) {
    int gx = pointerGameX(), gy = pointerGameY();
    // The clip covers the view from 0,0, except with active bars and aspect correction. Then it is
    // offset by viewX, viewY, unless the pointer is hidden and the view is at least as tall as the
    // game.
    if (!barsActive || (g_input.pointerHidden && viewHeight_ >= gameHeight_) || !aspectCorrection)
      hwnd->clipPointer(true, 0, 0, viewWidth_ - 1, viewHeight_ - 1);
    else
      hwnd->clipPointer(true, viewX, viewY, viewX + viewWidth_ - 1, viewY + viewHeight_ - 1);
    if (setPointerMapping(viewX, viewY, static_cast<float>(gameWidth_) / static_cast<float>(viewWidth_),
                          static_cast<float>(gameHeight_) / static_cast<float>(viewHeight_)))
      warpPointer(gx, gy);
  }

  int now = frameClock();
  // The gesture tick gets the time since the previous stamp, measured before the limiter sleeps.
  if (touchEmulation_ && eventCallback) gestureTick(now - lastFrameStamp, eventCallback);

  int fixedMs = hostAutomation().fixedFrameMs;
  if (maxFrameRate > 0 && lastFrameStamp != -1 && fixedMs == 0) {
    float period = 1000.0f / static_cast<float>(maxFrameRate);
    // The carry keeps fractions: at 60 Hz the targets run 16, 17, 17, 16 ms and so on, averaging
    // 16.67 ms.
    int target = static_cast<int>(limiterCarry + period);
    int elapsed;
    for (;;) {
      elapsed = now - lastFrameStamp;
      if (elapsed < 1) elapsed = 1;
      if (elapsed >= target) break;
      sleepMs(1);
      now = frameClock();
    }
    limiterCarry += period - static_cast<float>(elapsed);
  }

  double frameTime = 0;
  if (lastFrameStamp != -1) {
    // A fixed automation frame time replaces the measured one. Either is clamped to 0..2000 ms.
    frameTime = fixedMs > 0 ? fixedMs : now - lastFrameStamp;
    if (frameTime < 0) frameTime = 0;
    if (frameTime > 2000) frameTime = 2000;
  }
  lastFrameStamp = now;
  // This is a sliding window of 8. After three flips the average uses only frameTimes[5..7].
  memmove(frameTimes, frameTimes + 1, 7 * sizeof(double));
  frameTimes[7] = frameTime;
  if (frameTimeCount < 8) ++frameTimeCount;
  double sum = 0;
  for (int i = 8 - frameTimeCount; i < 8; ++i) sum += frameTimes[i];
  averageFrame = sum / frameTimeCount;

  setViewportToView();
  if (hdFailed(device->beginScene())) return 0;
  inScene = 1;
  // A pending return to full screen is made only after a scene has been begun for the next frame.
  if (returnToFullScreen) {
    toggleFullScreen(true, 0);
    returnToFullScreen = 0;
  }
  return 1;
}
