// An offscreen game window on the Direct3D-9-shaped device, for tests that draw.
#pragma once

#include "platform/KGraphic.h"
#include "platform/KSystem.h"
#include "platform/KWindowD3D9.h"

// Opens a windowed game window of the given size, or returns null.
inline KWindowD3D9* openTestWindow(int width, int height, const char* title) {
  initPlatform();
  g_rendererType = 3;
  KWindowD3D9* window = new KWindowD3D9();
  window->setWindowedSize(width, height);
  if (window->openGameWindow(width, height, -1, true, title, 0)) return window;
  delete window;
  return nullptr;
}
