// The game window of the OpenGL renderer: the host's SDL window with its OpenGL context, presented, paced and
// messaged as the Direct3D-9-shaped window is (it derives from it and keeps its device for the back buffer,
// clearing, viewports and presentation), with what the OpenGL classes need of it: its contexts, its view
// height for flipping y, its viewport and clip state, its capability flags and the extension entry points
// (the host layer's GL loader).
#pragma once

#include <thread>

#include "platform/KWindowD3D9.h"

class KPixelShaderGL;

class KWindowGL : public KWindowD3D9 {
 public:
  KWindowGL();
  ~KWindowGL() override;

  bool openGameWindow(int gameWidth, int gameHeight, int colourDepth, bool windowed, const char* title,
                      int unused) override;
  bool nonSquareTexturesSupported() override { return nonSquareTexturesGL != 0; }
  void adapterDescription(char* buffer, int length) override;
  // Closes the OpenGL render targets left open, then presents as the device's window does.
  int flipBackBuffer(bool waitWhileInactive) override;

  // The window's device context and rendering context (the SDL window and its GL context).
  void* deviceContext() const { return hwnd ? hwnd->sdlWindow : nullptr; }
  void* renderingContext() const { return hwnd ? hwnd->glContext : nullptr; }
  // True on the thread that opened the window (the one GL may be called on).
  bool onGLThread() const { return std::this_thread::get_id() == glThread; }

  // Main thread, before a GL draw: hands GL over from the device when it drew last, and sends the projection
  // of the current view (device view and world, y flipped by the view height, no half-pixel offset).
  // False when nothing may be drawn.
  bool prepareGL();
  // The GL pixel shader drawn with (null: fixed function).
  void bindShaderGL(KPixelShaderGL* shader);
  KPixelShaderGL* currentShaderGL = nullptr;

  // ---- What the OpenGL classes read ----
  int viewHeightGL = 0;  // game height; the target's texture height while drawing into a render target
  // Capability flags.
  uint8_t nonSquareTexturesGL = 0;   // textures with sides of their own powers of two (rectangle textures)
  uint8_t pbuffers = 0;              // render targets (framebuffer objects stand in)
  uint8_t multitexturing = 0;        // two texture units with the combining environment
  uint8_t shaders = 0;               // ARB fragment programs and GLSL programs
  uint8_t vertexBufferObjects = 0;
  uint8_t compressedTextures = 0;    // DXT1 / DXT5 uploads

 private:
  std::thread::id glThread;
  float sentMatrices[48] = {};
  int sentViewHeight = -1;
};

// The window for the renderer the host setting HO_RENDERER names ("gl": OpenGL, type 1; anything else: the
// Direct3D-9-shaped device, type 3). Stores the renderer type.
KWindowD3D9* createGameWindow();
