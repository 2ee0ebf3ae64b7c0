// Full-screen layouts, switching between full screen and windowed, changing the game size, and the
// device-reset sequence they share; the graphics layer's part of device creation, loss and reset.
#include <cmath>

#include "host/system/HostClock.h"
#include "platform/KBatchD3D9.h"
#include "platform/KGraphicD3D9.h"
#include "platform/KGraphicGL.h"
#include "platform/KInput.h"
#include "platform/KPixelShaderD3D9.h"
#include "platform/KSystem.h"
#include "platform/KWindowD3D9.h"

void KWindowD3D9::attachGraphicsLayer() {
  KGraphicD3D9::attachWindow(this);
  KBatchD3D9::attachWindow(this);
}

// Before a reset (all false) or at shutdown (all true). The frame presentation's loss recovery releases in
// its own order.
void KWindowD3D9::releaseGraphicsResources(bool all, bool graphicsFirst) {
  if (graphicsFirst) {
    KGraphicD3D9::releaseDeviceResources(all);
    KBatchD3D9::releaseAllVertexBuffers();
    KPixelShaderD3D9::releaseAll();
  } else {
    KPixelShaderD3D9::releaseAll();
    KBatchD3D9::releaseAllVertexBuffers();
    KGraphicD3D9::releaseDeviceResources(all);
  }
  KGraphicGL::releaseTargetSurfaces();  // the OpenGL renderer's targets are device framebuffers too
  if (all) KBatchD3D9::attachWindow(nullptr);  // the device is about to go
}

void KWindowD3D9::rebuildGraphicsResources(bool) {
  KGraphicD3D9::restoreRenderTargets();
  KGraphicGL::restoreTargetSurfaces();
  KBatchD3D9::createAllVertexBuffers();
  KPixelShaderD3D9::recreateAll();
  attachGraphicsLayer();
}

void KWindowD3D9::clearBatchFrameCounters() { KBatchD3D9::clearAllFrameCounters(); }

// The game area scaled by s into the desktop, centred; the back buffer covers the desktop.
static void scaledLayout(KWindowD3D9& w, float s, int desktopW, int desktopH, int gw, int gh, int* backWidth,
                         int* backHeight) {
  w.barsActive = 1;
  w.viewScale = s;
  w.viewWidth_ = static_cast<int>(std::floor(s * static_cast<float>(gw)));
  w.viewHeight_ = static_cast<int>(std::floor(s * static_cast<float>(gh)));
  w.viewX = (desktopW - w.viewWidth_) / 2;
  w.viewY = (desktopH - w.viewHeight_) / 2;
  *backWidth = desktopW;
  *backHeight = desktopH;
}

void KWindowD3D9::fitToDesktop(int desktopW, int desktopH, int* backWidth, int* backHeight) {
  int gw = *backWidth, gh = *backHeight;
  viewWidth_ = gw;
  viewHeight_ = gh;
  viewX = viewY = 0;
  sideBars = barsActive = 0;
  viewScale = 1.0f;
  if (!fullScreen) return;
  if (!aspectCorrection) {
    logMessage("D3D9: actual game window: %d x %d", gw, gh);
    barsActive = 1;
    viewWidth_ = desktopW;
    viewHeight_ = desktopH;
    // One scale cannot hold a stretch; the vertical factor serves pre-transformed drawing.
    viewScale = static_cast<float>(desktopH) / static_cast<float>(gh);
    *backWidth = desktopW;
    *backHeight = desktopH;
    logMessage("D3D9: stretch game window: %d x %d", desktopW, desktopH);
    return;
  }
  float d = static_cast<float>(desktopW) / static_cast<float>(desktopH);
  float g = static_cast<float>(gw) / static_cast<float>(gh);
  const float byHeight = static_cast<float>(desktopH) / static_cast<float>(gh);
  const float byWidth = static_cast<float>(desktopW) / static_cast<float>(gw);
  // A desktop of exactly the game's proportions takes the 4:3 layout: the display follows the game size.
  if (d > g && d < 2.0f) {
    logMessage("D3D9: desktop dimensions are %dx%d: widescreen", desktopW, desktopH);
    scaledLayout(*this, byHeight, desktopW, desktopH, gw, gh, backWidth, backHeight);
    sideBars = 1;
    viewY = 0;
  } else if (d < g - 0.01f && d > 1.0f) {
    logMessage("D3D9: desktop dimensions are %dx%d: narrow", desktopW, desktopH);
    scaledLayout(*this, byWidth, desktopW, desktopH, gw, gh, backWidth, backHeight);
    viewX = 0;
  } else if (desktopW >= desktopH) {
    logMessage("D3D9: desktop dimensions are %dx%d: 4:3 screen", desktopW, desktopH);
    return;
  } else {
    scaledLayout(*this, byWidth, desktopW, desktopH, gw, gh, backWidth, backHeight);  // portrait: no log line
    viewX = 0;
    return;
  }
  logMessage("D3D9: enabling 4:3 aspect correction, actual game window resized to %dx%d", viewWidth_, viewHeight_);
}

void KWindowD3D9::resetDeviceSequence(bool fromToggle) {
  if (fullScreen) chooseBackBufferFormat();
  else presentParameters.backBufferFormat = desktopFormat;
  if (depthSearch) chooseDepthFormat();
  resetting = 1;
  if (inScene) {
    device->endScene();
    inScene = 0;
  }
  releaseGraphicsResources(false);

  bool logged = false;
  for (;;) {
    HostResult level = device->testCooperativeLevel();
    if (!hdFailed(level) || level == HD_ERR_DEVICENOTRESET) break;
    if (!logged) {
      logMessage(fromToggle ? "D3D8: waiting for device in toggleFullScreen, TestCooperativeLevel returned 0x%X"
                            : "D3D9: waiting for device in toggleFullScreen, TestCooperativeLevel returned 0x%X",
                 static_cast<unsigned>(level));
      logged = true;
    }
    pumpMessages();
    hostSleepMs(3);
  }
  HostFormat format = presentParameters.backBufferFormat;
  colourDepth_ = format == HD_FMT_R8G8B8 || format == HD_FMT_X8R8G8B8 ? 32 : 16;
  logMessage("D3D9: toggling display mode to %s, depth %d", fullScreen ? "fullscreen" : "windowed", colourDepth_);

  // The window takes its new shape before the back buffer is rebuilt at that size.
  int bw = static_cast<int>(presentParameters.backBufferWidth), bh = static_cast<int>(presentParameters.backBufferHeight);
  if (fullScreen) {
    hwnd->setFullScreen(true, bw, bh);
  } else {
    hwnd->setFullScreen(false, bw, bh);
    hwnd->show();
    hwnd->raiseAndFocus();
  }

  logged = false;
  for (;;) {
    HostResult result = device->reset(&presentParameters);
    if (!hdFailed(result)) break;
    if (!logged) {
      logMessage("D3D9: waiting for device in toggleFullScreen, Reset returned 0x%X", static_cast<unsigned>(result));
      logged = true;
    }
    // Objects still held in the default pool never go away by waiting: leave the device to the next frame.
    if (result == HD_ERR_INVALIDCALL) return;
    pumpMessages();
    hostSleepMs(3);
  }
  if (fullScreen)
    logMessage("D3D9: toggled to fullscreen mode, %dx%d", static_cast<int>(presentParameters.backBufferWidth),
               static_cast<int>(presentParameters.backBufferHeight));

  projWidth = savedProjWidth = static_cast<float>(gameWidth_);
  projHeight = savedProjHeight = static_cast<float>(gameHeight_);
  renderTargetMode = 0;
  resetting = 0;
  applyDefaultRenderStates();
  setViewportToBackBuffer();
  clearTwoBlackFrames(0);
  setViewportToView();
  resetView();
  rebuildGraphicsResources(false);
}

// A window shows the view at 0,0, unscaled and without bars.
void KWindowD3D9::windowedLayout() {
  viewX = viewY = 0;
  barsActive = 0;
  sideBars = 0;
  viewScale = 1.0f;
}

// Present parameters for a back buffer of bw x bh in the current mode, the device reset, and what follows it.
void KWindowD3D9::resetToBackBuffer(int bw, int bh, bool fromToggle, int pointerX, int pointerY) {
  presentParameters.backBufferWidth = static_cast<uint32_t>(bw);
  presentParameters.backBufferHeight = static_cast<uint32_t>(bh);
  presentParameters.windowed = !fullScreen;
  presentationRule();
  resetDeviceSequence(fromToggle);
  finishModeChange(pointerX, pointerY);
}

// Pointer mapping, pointer position and visibility, timing and scene after a mode or size change.
void KWindowD3D9::finishModeChange(int pointerX, int pointerY) {
  if (!(fullScreen && barsActive))
    setPointerMapping(viewX, viewY, static_cast<float>(gameWidth_) / static_cast<float>(viewWidth_),
                      static_cast<float>(gameHeight_) / static_cast<float>(viewHeight_));
  if (g_input.window) warpPointer(pointerX, pointerY);
  if (pointerOverFrame) {
    if (g_input.pointerHidden) concealPointer();
    pointerOverFrame = 0;
  }
  resetFrameTiming();
  pumpMessages();
  device->beginScene();
  inScene = 1;
  setAeroPreviewImage(fullScreen != 0);
}

bool KWindowD3D9::toggleFullScreen(bool toFullScreen, int) {
  if ((toFullScreen ? 1 : 0) == fullScreen) return true;
  if (!device || !hwnd) return true;
  int px = pointerGameX(), py = pointerGameY();
  HostDisplayInfo desktop = hostDisplayInfo();
  int bw, bh;
  if (toFullScreen) {
    bw = desktop.width;
    bh = desktop.height;
    viewWidth_ = desktop.width;
    viewHeight_ = desktop.height;
    if (windowedHeight > windowedWidth) {
      float factor = 1.0f + static_cast<float>(desktop.height - windowedHeight) / static_cast<float>(desktop.height);
      viewWidth_ = static_cast<int>(static_cast<float>(windowedWidth) * factor);
      viewHeight_ = static_cast<int>(static_cast<float>(windowedHeight) * factor);
    }
  } else {
    bw = windowedWidth;
    bh = windowedHeight;
    viewWidth_ = windowedWidth;
    viewHeight_ = windowedHeight;
  }
  fullScreen = toFullScreen ? 1 : 0;
  hwnd->clipPointer(false);
  if (fullScreen) {
    refreshRate_ = desktop.refreshRate;
    if (aspectCorrection) {
      // Full screen keeps the game's proportions when asked to.
      bw = gameWidth_;
      bh = gameHeight_;
      fitToDesktop(desktop.width, desktop.height, &bw, &bh);
    }
  } else {
    windowedLayout();
  }
  resetToBackBuffer(bw, bh, true, px, py);
  return true;
}

bool KWindowD3D9::changeGameSize(int width, int height) {
  gameWidth_ = width;
  gameHeight_ = height;
  if (!device || !hwnd) return true;
  int px = pointerGameX(), py = pointerGameY();
  hwnd->clipPointer(false);
  int bw = width, bh = height;
  if (fullScreen) {
    HostDisplayInfo desktop = hostDisplayInfo();
    fitToDesktop(desktop.width, desktop.height, &bw, &bh);
    refreshRate_ = desktop.refreshRate;
  } else {
    viewWidth_ = width;
    viewHeight_ = height;
    windowedLayout();
  }
  resetToBackBuffer(bw, bh, false, px, py);
  return true;
}
