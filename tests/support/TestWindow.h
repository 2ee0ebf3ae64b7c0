// An offscreen game window on the Direct3D-9-shaped device or the OpenGL renderer, for tests that draw.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "host/d3d/HostDevice.h"
#include "platform/KGraphic.h"
#include "platform/KSystem.h"
#include "platform/KWindowD3D9.h"
#include "platform/KWindowGL.h"

// Opens a windowed game window of the given size (OpenGL's when `gl`), or returns null.
inline KWindowD3D9* openTestWindow(int width, int height, const char* title, bool gl = false) {
  initPlatform();
  g_rendererType = gl ? 1 : 3;
  KWindowD3D9* window = gl ? new KWindowGL() : new KWindowD3D9();
  window->setWindowedSize(width, height);
  if (window->openGameWindow(width, height, -1, true, title, 0)) return window;
  delete window;
  return nullptr;
}

// The window's back buffer as 32-bit words (alpha 24-31, red 16-23, green 8-15, blue 0-7), rows top first;
// empty when it cannot be read.
inline std::vector<uint32_t> readBackBuffer(KWindowD3D9* window) {
  HostDevice* device = window->device;
  HostSurface* back = nullptr;
  if (hdFailed(device->getBackBuffer(0, 0, &back))) return {};
  HostSurfaceDesc desc;
  back->getDesc(&desc);
  HostSurface* copy = nullptr;
  std::vector<uint32_t> pixels;
  if (!hdFailed(device->createOffscreenPlainSurface(desc.width, desc.height, HD_FMT_A8R8G8B8, HD_POOL_SYSTEMMEM,
                                                    &copy))) {
    if (!hdFailed(device->getRenderTargetData(back, copy))) {
      HostLockedRect locked;
      copy->lockRect(&locked, HD_LOCK_READONLY);
      pixels.resize(static_cast<size_t>(desc.width) * desc.height);
      for (uint32_t y = 0; y < desc.height; y++)
        std::memcpy(&pixels[y * desc.width], static_cast<uint8_t*>(locked.bits) + y * locked.pitch, desc.width * 4);
      copy->unlockRect();
    }
    copy->release();
  }
  back->release();
  return pixels;
}
