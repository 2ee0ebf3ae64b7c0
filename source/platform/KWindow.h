// The game window and its drawing device: the abstract interface every caller uses.
// KWindowD3D9 is the one implementation.
#pragma once

#include <cstdint>

#include "platform/KMatrix.h"
#include "platform/KWindowEvent.h"

class KPixelShaderD3D9;

// A light for KWindow::setLight.
struct KWindowLight {
  int32_t kind;          // 1 directional, anything else point
  float diffuse[4];      // r, g, b, a
  float position[3];
  float direction[3];
  float attenuation[3];  // constant, linear, quadratic
};

// Copying is deleted because the implementation's destructor shuts the device down and destroys
// the native window, so a second object sharing them would release them twice.
class KWindow {
 public:
  KWindow() = default;
  KWindow(const KWindow&) = delete;
  KWindow& operator=(const KWindow&) = delete;

  // Virtual so that deleting through a KWindow pointer runs the implementation's teardown, which
  // releases the device and clears the global window pointers that still name it.
  virtual ~KWindow() = default;
  virtual void setAspectCorrection(bool on) = 0;
  virtual void setMinimumRequirements(int minTextureSize, int minVideoMemory, int requirementFlags) = 0;
  virtual int desktopWidth() = 0;
  virtual int desktopHeight() = 0;
  virtual int refreshRate() = 0;
  virtual bool windowFitsScreen(int clientWidth, int clientHeight) = 0;
  virtual bool isDisplayModeAvailable(int width, int height) = 0;
  // Only records the size. The D3D9 openGameWindow reads these fields when it builds a windowed
  // back buffer and treats a width or height of zero or less as unset, using the game size
  // instead, so this takes effect when called before opening.
  virtual void setWindowedSize(int width, int height) {
    windowedWidth = width;
    windowedHeight = height;
  }
  // title is UTF-8; the last argument is unused.
  virtual bool openGameWindow(int gameWidth, int gameHeight, int colourDepth, bool windowed, const char* title,
                              int unused) = 0;
  virtual bool toggleFullScreen(bool fullScreen, int unused) = 0;
  virtual bool changeGameSize(int gameWidth, int gameHeight) = 0;
  virtual void setWindowTitle(const char* title) = 0;
  virtual void setBrightness(float factor) = 0;
  virtual void emptyOperationA(int) = 0;
  virtual void emptyOperationB(int) = 0;
  virtual const char* clipboardText() = 0;
  virtual bool quitRequested() = 0;
  // In the D3D9 version, passing true also keeps each later presented frame readable for the
  // screenshot; passing false only clears the flag.
  virtual void setQuitRequested(bool quit) = 0;
  // Unlike setQuitRequested(true), the D3D9 version also posts a quit to the native window when
  // one exists.
  virtual void requestQuit() = 0;
  virtual bool isForegroundActive() = 0;
  virtual void* windowHandle() = 0;
  virtual bool constantTrue() = 0;
  virtual bool hasSideBars() = 0;
  virtual void minimiseWindow() = 0;
  virtual void restoreWindow() = 0;
  // The game size is the size openGameWindow was asked for; the view size is the part of the back
  // buffer drawn into, and input maps pointer positions from view pixels to game units by the
  // ratio of the two.
  virtual int gameWidth() = 0;
  virtual int gameHeight() = 0;
  virtual int viewWidth() = 0;
  virtual int viewHeight() = 0;
  virtual int colourDepth() = 0;
  // In the D3D9 version this is the texture memory measured once at open, rounded up to whole
  // kilobytes, while freeTextureMemoryKb asks the device on each call and gives 0 without one.
  virtual unsigned videoMemoryKb() = 0;
  virtual unsigned freeTextureMemoryKb() = 0;
  virtual void adapterDescription(char* buffer, int length) = 0;
  // The D3D9 version always returns true and fills only the pointers that are not null, with the
  // limits read from the device caps at open.
  virtual bool maxTextureSize(int* width, int* height) = 0;
  virtual bool nonSquareTexturesSupported() = 0;
  virtual void emptyOperationC(int) = 0;

  // Frame timing.
  virtual void setMaxFrameRate(int rate) = 0;
  virtual void resetFrameTiming() = 0;
  virtual double averageFrameTime() = 0;

  // Views, clipping and 3D state.
  virtual void setClearColour(float r, float g, float b, float a) = 0;
  virtual void setView(float offsetX, float offsetY, float degrees, float zoom, bool clear) = 0;
  virtual void resetView() = 0;
  virtual void setViewMatrix(const KMatrix& matrix) = 0;
  virtual void setClipRegion(bool enable, float left, float top, float right, float bottom) = 0;
  virtual void setDepthState(bool clear, bool depthWrite, int cullKind) = 0;
  virtual void setDeviceTransform(int kind, const KMatrix& matrix) = 0;
  virtual void enableLighting(float r, float g, float b, float a) = 0;
  virtual void setLight(int index, const KWindowLight* light) = 0;
  virtual void setMaterialColour(float r, float g, float b, float a) = 0;
  virtual void reset3dState() = 0;

  // Messages and presentation.
  virtual void pumpMessages() = 0;
  virtual int flipBackBuffer(bool waitWhileInactive) = 0;
  virtual void setMessageHook(KWindowMessageHook hook) = 0;
  virtual void setEventCallback(KWindowEventCallback callback) = 0;
  virtual void enableSoftwareCursor(bool on) = 0;
  // False while the pointer is over the window frame or while the window is not the foreground
  // one.
  virtual bool pointerInActiveArea() = 0;
  // Image type 0-6 as KPixelImage::encode takes it; width or height 0 means the game's.
  virtual bool saveBackBuffer(const char* path, int imageType, int width, int height) = 0;

  // Pixel shaders.
  virtual void bindPixelShader(KPixelShaderD3D9* shader) = 0;
  virtual void setPixelShaderConstant(int reg, float x, float y, float z, float w) = 0;

  virtual bool touchEmulation() = 0;
  virtual void setTouchEmulation(bool on) = 0;
  // The D3D9 version does nothing when windowed; otherwise it switches to windowed and sets a flag
  // to return to full screen later.
  virtual void leaveFullScreenBriefly() = 0;

  // Transform stack.
  virtual void pushTransform(float x, float y, float scaleX, float scaleY, float degrees, int order) = 0;
  virtual void pushRotation(float degrees, float axisX, float axisY, float axisZ) = 0;
  virtual void pushTranslation(float x, float y, float z) = 0;
  virtual void pushScale(float x, float y, float z) = 0;
  virtual void popTransform() = 0;

  // Windowed client size.
  int32_t windowedWidth = 0;
  int32_t windowedHeight = 0;
};
