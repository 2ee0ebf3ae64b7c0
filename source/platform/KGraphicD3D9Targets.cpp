// Render targets (creation, the stack of nested targets, clearing, reading back), binding to the window and
// the graphic layer's side of device loss.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/KGraphicD3D9.h"
#include "platform/KSystem.h"
#include "platform/KWindowD3D9.h"

namespace {

// The current render target and the three before it.
KGraphicD3D9* g_targetStack[4] = {};
// The window's back buffer and depth-stencil surface, to return to from a target.
HostSurface* g_savedBackBuffer = nullptr;
HostSurface* g_savedDepthStencil = nullptr;

int powerOfTwoNotBelow(int n) {
  int p = 1;
  while (p < n && p < (1 << 30)) p <<= 1;
  return p;
}

// Releases the references taken in attachWindow and nulls them, so a second call does nothing.
void releaseSavedSurfaces() {
  if (g_savedDepthStencil) {
    g_savedDepthStencil->release();
    g_savedDepthStencil = nullptr;
  }
  if (g_savedBackBuffer) {
    g_savedBackBuffer->release();
    g_savedBackBuffer = nullptr;
  }
}

// Copies the window's view scale and offset into the shared mapping; the mapping is on only while
// barsActive is nonzero.
void takeViewMapping(KWindowD3D9* window) {
  KGraphicD3D9::viewMappingOn = window->barsActive != 0;
  KGraphicD3D9::viewMappingScale = window->viewScale;
  KGraphicD3D9::viewMappingX = static_cast<float>(window->viewX);
  KGraphicD3D9::viewMappingY = static_cast<float>(window->viewY);
}

}  // namespace

bool KGraphicD3D9::createRenderTarget(int width, int height, bool highQualityWanted, bool alpha, bool depth) {
  KWindowD3D9* window = boundWindow;
  if (!window || !boundDevice || width <= 0 || height <= 0) return false;
  // Blocks until the device can be used. Each pass calls flipBackBuffer(true), and the loop gives
  // up once the window's quitFlag is set.
  while (window->resetting || hdFailed(boundDevice->testCooperativeLevel())) {
    logMessage("D3D9: device lost, waiting for reset");
    window->flipBackBuffer(true);
    if (window->quitFlag) return false;  // a closing window never comes back
  }
  // Drops any earlier texture and surfaces before the new size and flags are recorded.
  release();
  highQuality = highQualityWanted ? 1 : 0;
  hasAlpha = alpha ? 1 : 0;
  withDepth = depth ? 1 : 0;
  imageWidth_ = static_cast<float>(width);
  imageHeight_ = static_cast<float>(height);
  return buildRenderTarget();
}

// Builds from the recorded image size and flags, so restoreContent can call it again after device
// loss without the caller's arguments.
bool KGraphicD3D9::buildRenderTarget() {
  KWindowD3D9* window = boundWindow;
  HostDevice* device = boundDevice;
  if (!window || !device) return false;
  const int width = static_cast<int>(imageWidth_);
  const int height = static_cast<int>(imageHeight_);
  int tw, th;
  // Textures are powers of two at least 64 texels a side. For example, 100 by 40 becomes 128 by
  // 64, or 128 by 128 when each side must be the same.
  if (window->nonSquareTextures) {
    tw = std::max(64, powerOfTwoNotBelow(width));
    th = std::max(64, powerOfTwoNotBelow(height));
  } else {
    tw = th = powerOfTwoNotBelow(std::max({width, height, 64}));
  }
  // The third argument asks createTexture for a texture usable as a render target.
  if (!createTexture(tw, th, true)) return false;
  textureCount = 1;
  if (hdFailed(texture->getSurfaceLevel(0, &targetSurface))) {
    targetSurface = nullptr;
    return false;
  }
  // Without the window's depthSearch, no depth surface is made, even when one was asked for.
  if (withDepth && window->depthSearch) {
    static const HostFormat kDepthFormats[] = {HD_FMT_D16,  HD_FMT_D15S1, HD_FMT_D24X8,
                                               HD_FMT_D32, HD_FMT_D24S8, HD_FMT_D24X4S4};
    HostResult r = HD_ERR_NOTAVAILABLE;
    // Formats are tried in order and the first that succeeds is kept; after a failure the pointer
    // is nulled before the next try.
    for (HostFormat f : kDepthFormats) {
      r = device->createDepthStencilSurface(static_cast<uint32_t>(tw), static_cast<uint32_t>(th), f, &depthSurface);
      if (!hdFailed(r)) break;
      depthSurface = nullptr;
    }
    // When every format fails, the whole target is released and creation fails.
    if (hdFailed(r)) {
      logError("D3D9: CreateDepthStencilSurface returned 0x%X while creating render target depth buffer, ERROR",
                 static_cast<unsigned>(r));
      release();
      return false;
    }
  }
  textureWidth_ = static_cast<float>(tw);
  textureHeight_ = static_cast<float>(th);
  renderTarget = 1;
  // The first startRenderToTarget clears the new surface.
  clearPending = 1;
  return true;
}

void KGraphicD3D9::requestTargetClear() { clearPending = 1; }

// Reads and resets the flag in one step; graphics that are not render targets always report false.
bool KGraphicD3D9::takeContentLost() {
  if (!renderTarget) return false;
  bool lost = contentLost != 0;
  contentLost = 0;
  return lost;
}

void KGraphicD3D9::startRenderToTarget() {
  KWindowD3D9* window = boundWindow;
  HostDevice* device = boundDevice;
  // A target without its surface (released with the device) has nothing to draw into.
  if (!renderTarget || !targetSurface || !window || !device) return;
  // Pushes this target by moving entries 0..2 down to 1..3; whatever was fourth is dropped.
  std::copy_backward(g_targetStack, g_targetStack + 3, g_targetStack + 4);
  g_targetStack[0] = this;

  // The scene is closed before the render target changes and reopened after.
  device->endScene();
  device->setRenderTarget(0, targetSurface);
  if (depthSurface) device->setDepthStencilSurface(depthSurface);
  HostViewport viewport;
  viewport.x = 0;
  viewport.y = 0;
  // The viewport covers the image size, not the larger power-of-two texture.
  viewport.width = static_cast<uint32_t>(imageWidth_);
  viewport.height = static_cast<uint32_t>(imageHeight_);
  viewport.minZ = 0;
  viewport.maxZ = 1;
  device->setViewport(&viewport);
  device->beginScene();

  // Inside a target, game coordinates map one to one with no offset or scale.
  viewMappingOn = false;
  viewMappingScale = 1;
  viewMappingX = viewMappingY = 0;

  // The projection follows the image size, while the saved values take the texture size.
  window->projWidth = imageWidth_;
  window->projHeight = imageHeight_;
  window->savedProjWidth = textureWidth_;
  window->savedProjHeight = textureHeight_;
  window->renderTargetMode = 1;
  // The window's clear colour is set to zero only for this setView, so a pending clear fills the
  // target with transparent black.
  const uint32_t savedClear = window->clearColour;
  window->clearColour = 0;
  window->setView(0, 0, 0, 1, clearPending != 0);
  window->clearColour = savedClear;
  clearPending = 0;
  // The device's states changed with the target, so the cache is reset to match it.
  resetDrawStateCache();
}

void KGraphicD3D9::endRenderToTarget() {
  KWindowD3D9* window = boundWindow;
  HostDevice* device = boundDevice;
  if (!renderTarget || !window || !device) return;
  device->endScene();
  // Returns to the surfaces saved by attachWindow; if one was not obtained, that binding stays as
  // it is.
  if (g_savedBackBuffer) device->setRenderTarget(0, g_savedBackBuffer);
  if (g_savedDepthStencil) device->setDepthStencilSurface(g_savedDepthStencil);
  HostViewport viewport;
  viewport.x = static_cast<uint32_t>(window->viewX);
  viewport.y = static_cast<uint32_t>(window->viewY);
  viewport.width = static_cast<uint32_t>(window->viewWidth_);
  viewport.height = static_cast<uint32_t>(window->viewHeight_);
  viewport.minZ = 0;
  viewport.maxZ = 1;
  device->setViewport(&viewport);
  device->beginScene();
  resetDrawStateCache();

  // Restores the window's view mapping, which startRenderToTarget switched off.
  takeViewMapping(window);
  window->projWidth = window->savedProjWidth = static_cast<float>(window->gameWidth_);
  window->projHeight = window->savedProjHeight = static_cast<float>(window->gameHeight_);
  window->renderTargetMode = 0;
  window->setView(0, 0, 0, 1, false);

  // Pops this target. If an outer target was open, it is popped as well and then restarted, so it
  // is pushed back once. For example, [B, A] becomes [A], then empty, then [A] again.
  std::copy(g_targetStack + 1, g_targetStack + 4, g_targetStack);
  g_targetStack[3] = nullptr;
  if (KGraphicD3D9* previousTarget = g_targetStack[0]) {
    // Started again, which pushes it back as the current target.
    std::copy(g_targetStack + 1, g_targetStack + 4, g_targetStack);
    g_targetStack[3] = nullptr;
    // clearPending is normally 0 by now, so restarting keeps what was already drawn into the outer
    // target.
    previousTarget->startRenderToTarget();
  }
}

// Returns a new[] array of the whole surface, the full texture size, which the caller must
// delete[]. Returns nullptr on any failure.
uint32_t* KGraphicD3D9::copyPixelsOut() {
  HostDevice* device = boundDevice;
  if (!targetSurface || !device) return nullptr;
  HostSurfaceDesc desc;
  if (hdFailed(targetSurface->getDesc(&desc))) return nullptr;
  // Only 32-bit formats with eight bits for each of red, green and blue are read back.
  if (desc.format != HD_FMT_A8R8G8B8 && desc.format != HD_FMT_X8R8G8B8) return nullptr;
  HostSurface* copy = nullptr;
  // A system-memory copy is needed because the target surface itself is not locked.
  if (hdFailed(device->createOffscreenPlainSurface(desc.width, desc.height, HD_FMT_A8R8G8B8, HD_POOL_SYSTEMMEM,
                                                   &copy)))
    return nullptr;
  uint32_t* pixels = nullptr;
  HostLockedRect locked;
  if (!hdFailed(device->getRenderTargetData(targetSurface, copy)) &&
      !hdFailed(copy->lockRect(&locked, HD_LOCK_READONLY))) {
    // A format without alpha has its alpha byte forced to opaque.
    const uint32_t alpha = desc.format == HD_FMT_X8R8G8B8 ? 0xFF000000u : 0;
    pixels = new uint32_t[static_cast<size_t>(desc.width) * desc.height];
    for (uint32_t y = 0; y < desc.height; y++) {
      // Rows are stepped by the lock's pitch, which may be wider than width * 4 bytes.
      const uint32_t* src =
          reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.bits) + y * locked.pitch);
      uint32_t* dst = pixels + static_cast<size_t>(y) * desc.width;
      for (uint32_t x = 0; x < desc.width; x++) dst[x] = src[x] | alpha;
    }
    copy->unlockRect();
  }
  // Released on every path, including a failed copy or lock; in that case nullptr is returned.
  copy->release();
  return pixels;
}

// Render targets are rebuilt empty and marked for a clear. Other graphics are refilled from the
// pixels they kept or reloaded from their file path.
void KGraphicD3D9::restoreContent() {
  if (renderTarget) {
    release();
    buildRenderTarget();
  } else if (keptPixels) {
    release();
    uploadPixels(keptPixels, static_cast<int>(imageWidth_), static_cast<int>(imageHeight_));
  } else if (path[0]) {
    release();
    char file[260];
    memcpy(file, path, sizeof file);
    loadImageFile(file, 0);
  }
  // Unbinds stage 0 and forgets it in the cache, so the next draw binds a texture again.
  if (boundDevice) boundDevice->setTexture(0, nullptr);
  forgetBoundTexture();
}

void KGraphicD3D9::attachWindow(KWindowD3D9* window) {
  boundWindow = window;
  boundDevice = window ? window->device : nullptr;
  if (window) takeViewMapping(window);
  resetDrawStateCache();
  // Any open targets belong to the previous device, so the stack is emptied.
  std::fill(g_targetStack, g_targetStack + 4, nullptr);
  // References to the old device's surfaces are released before the new ones are taken.
  releaseSavedSurfaces();
  if (!boundDevice) return;
  // Taken once here, so endRenderToTarget and releaseDeviceResources can return to the back
  // buffer.
  HostResult r = boundDevice->getBackBuffer(0, 0, &g_savedBackBuffer);
  if (hdFailed(r)) {
    g_savedBackBuffer = nullptr;
    logError("D3D9: GetBackBuffer returned 0x%X, ERROR", static_cast<unsigned>(r));
  }
  if (window->depthSearch) {
    r = boundDevice->getDepthStencilSurface(&g_savedDepthStencil);
    if (hdFailed(r)) {
      g_savedDepthStencil = nullptr;
      logError("D3D9: GetStencilDepthBuffer returned 0x%X, ERROR", static_cast<unsigned>(r));
    }
  }
}

// With all false, only render targets are released, which a device reset needs. With all true,
// every graphic is released and the window and device are detached.
void KGraphicD3D9::releaseDeviceResources(bool all) {
  HostDevice* device = boundDevice;
  if (device) {
    // The device lets go of what it holds: drawing returns to the back buffer, the stages are emptied.
    if (g_savedBackBuffer) device->setRenderTarget(0, g_savedBackBuffer);
    if (g_savedDepthStencil) device->setDepthStencilSurface(g_savedDepthStencil);
    for (uint32_t stage = 0; stage < static_cast<uint32_t>(HostDevice::kStages); stage++)
      device->setTexture(stage, nullptr);
  }
  // Every open target is gone after this, so the stack is emptied.
  std::fill(g_targetStack, g_targetStack + 4, nullptr);
  forgetBoundTexture();
  releaseSavedSurfaces();
  // Held while the list of graphics is walked, so the list does not change during the walk.
  std::lock_guard<std::recursive_mutex> lock(listLock());
  for (KGraphicD3D9* g = oldest(); g; g = g->next) {
    if (all || g->renderTarget) g->release();
  }
  if (all) {
    boundWindow = nullptr;
    boundDevice = nullptr;
  }
}

// The counterpart of releaseDeviceResources(false); it rebuilds each render target under the same
// lock.
void KGraphicD3D9::restoreRenderTargets() {
  std::lock_guard<std::recursive_mutex> lock(listLock());
  for (KGraphicD3D9* g = oldest(); g; g = g->next) {
    if (g->renderTarget) g->restoreContent();
  }
}

void KGraphicD3D9::endOpenRenderTargets() {
  // Each endRenderToTarget pops at least one entry, and the stack holds at most 4, so four passes
  // are enough; each pass logs a warning.
  for (int open = 0; open < 4 && g_targetStack[0]; open++) {
    logWarning("D3D9: missing endRenderToTarget");
    g_targetStack[0]->endRenderToTarget();
  }
  if (boundDevice) boundDevice->setTexture(0, nullptr);
  resetDrawStateCache();
  // Emptied again in case an ended target restarted an outer one.
  std::fill(g_targetStack, g_targetStack + 4, nullptr);
}
