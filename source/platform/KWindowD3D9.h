// The game window on the device of host/d3d: opening, messages, presentation, views, display modes.
// Files: KWindowD3D9.cpp (opening, queries, capture, shutdown), KWindowD3D9Messages.cpp (message procedure,
// touch emulation), KWindowD3D9Frame.cpp (presentation, frame timing), KWindowD3D9View.cpp (views, clipping,
// transforms, 3D state), KWindowD3D9Display.cpp (full-screen layouts, mode and size changes, device reset).
#pragma once

#include <cstdint>
#include <string>

#include "host/d3d/HostDevice.h"
#include "host/window/HostWindow.h"
#include "platform/KWindow.h"

class KPixelImage;

class KWindowD3D9 : public KWindow {
 public:
  KWindowD3D9();
  ~KWindowD3D9() override;

  void setAspectCorrection(bool on) override;
  void setMinimumRequirements(int minTextureSize, int minVideoMemory, int requirementFlags) override;
  int desktopWidth() override;
  int desktopHeight() override;
  int refreshRate() override;
  bool windowFitsScreen(int clientWidth, int clientHeight) override;
  bool isDisplayModeAvailable(int width, int height) override;
  bool openGameWindow(int gameWidth, int gameHeight, int colourDepth, bool windowed, const char* title,
                      int unused) override;
  bool toggleFullScreen(bool fullScreen, int unused) override;
  bool changeGameSize(int gameWidth, int gameHeight) override;
  void setWindowTitle(const char* title) override;
  void setBrightness(float factor) override;
  void emptyOperationA(int) override {}
  void emptyOperationB(int) override {}
  const char* clipboardText() override;
  bool quitRequested() override;
  void setQuitRequested(bool quit) override;
  void requestQuit() override;
  bool isForegroundActive() override;
  void* windowHandle() override;
  bool constantTrue() override { return true; }
  bool hasSideBars() override;
  void minimiseWindow() override;
  void restoreWindow() override;
  int gameWidth() override { return gameWidth_; }
  int gameHeight() override { return gameHeight_; }
  int viewWidth() override { return viewWidth_; }
  int viewHeight() override { return viewHeight_; }
  int colourDepth() override { return colourDepth_; }
  unsigned videoMemoryKb() override;
  unsigned freeTextureMemoryKb() override;
  void adapterDescription(char* buffer, int length) override;
  bool maxTextureSize(int* width, int* height) override;
  bool nonSquareTexturesSupported() override { return nonSquareTextures != 0; }
  void emptyOperationC(int) override {}

  void setMaxFrameRate(int rate) override;
  void resetFrameTiming() override;
  double averageFrameTime() override;

  void setClearColour(float r, float g, float b, float a) override;
  void setView(float offsetX, float offsetY, float degrees, float zoom, bool clear) override;
  void resetView() override;
  void setViewMatrix(const KMatrix& matrix) override;
  void setClipRegion(bool enable, float left, float top, float right, float bottom) override;
  void setDepthState(bool clear, bool depthWrite, int cullKind) override;
  void setDeviceTransform(int kind, const KMatrix& matrix) override;
  void enableLighting(float r, float g, float b, float a) override;
  void setLight(int index, const KWindowLight* light) override;
  void setMaterialColour(float r, float g, float b, float a) override;
  void reset3dState() override;

  void pumpMessages() override;
  int flipBackBuffer(bool waitWhileInactive) override;
  void setMessageHook(KWindowMessageHook hook) override;
  void setEventCallback(KWindowEventCallback callback) override;
  void enableSoftwareCursor(bool on) override;
  bool pointerInActiveArea() override;
  bool saveBackBuffer(const char* path, int imageType, int width, int height) override;

  void bindPixelShader(KPixelShaderD3D9* shader) override;
  void setPixelShaderConstant(int reg, float x, float y, float z, float w) override;

  bool touchEmulation() override { return touchEmulation_ != 0; }
  void setTouchEmulation(bool on) override;
  void leaveFullScreenBriefly() override;

  void pushTransform(float x, float y, float scaleX, float scaleY, float degrees, int order) override;
  void pushRotation(float degrees, float axisX, float axisY, float axisZ) override;
  void pushTranslation(float x, float y, float z) override;
  void pushScale(float x, float y, float z) override;
  void popTransform() override;

  // ---- Non-virtual members used by the graphics layer and the window's own files ----
  void chooseBackBufferFormat();
  int chooseDepthFormat();
  void fitToDesktop(int desktopWidth, int desktopHeight, int* backBufferWidth, int* backBufferHeight);
  void applyDefaultRenderStates();
  void shutdownDevice();
  // The view rectangle of the back buffer as pixels (bytes R, G, B, A in memory, alpha 255) scaled to
  // width x height.
  bool getBackBufferAsImage(int width, int height, KPixelImage* image);
  void setAeroPreviewImage(bool on);
  bool copyBackBufferToClipboard();

  // The message procedure; `window` is the HostWindow the message belongs to.
  static intptr_t windowProcedure(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
  // Handles one message as the procedure of this window (tests call it directly).
  intptr_t handleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
  // Touch emulation (main thread).
  void gestureBeforeDispatch(KWindowEvent* event, KWindowEventCallback callback);
  void gestureAfterDispatch(KWindowEvent* event, KWindowEventCallback callback);
  void gestureTick(int elapsedMs, KWindowEventCallback callback);

  // Test switch: the clock and sleep the frame timing uses (null restores elapsedMs and the host sleep).
  static void setClockForTesting(int (*now)(), void (*sleep)(int ms));

  // ---- Fields (in the order of the window's data model; public for the graphics layer) ----
  uint8_t depthSearch = 0;
  uint8_t aspectCorrection = 0;
  int32_t minTextureSize = 512;
  int32_t minVideoMemory = 0x400000;
  int32_t requirementFlags = 0;
  HostDevice* device = nullptr;
  uint8_t resetting = 0;
  uint8_t inScene = 0;
  HostWindow* hwnd = nullptr;
  uint8_t accelerators = 0;  // the two-entry accelerator table is live
  int32_t gameWidth_ = 0, gameHeight_ = 0;
  int32_t viewWidth_ = 0, viewHeight_ = 0, viewX = 0, viewY = 0;
  float projWidth = 0, projHeight = 0;
  float savedProjWidth = 0, savedProjHeight = 0;
  int32_t requestedDepth = -1;
  int32_t colourDepth_ = -1;
  int32_t refreshRate_ = 60;
  uint8_t sideBars = 0;
  uint8_t barsActive = 0;
  float viewScale = 1.0f;
  uint8_t fullScreen = 0;
  uint8_t returnToFullScreen = 0;
  uint8_t skipNextWait = 0;
  int32_t maxFrameRate = 0;
  int32_t lastFrameStamp = -1;
  float limiterCarry = 0;
  double frameTimes[8] = {};
  int32_t frameTimeCount = 0;
  double averageFrame = 0;
  uint8_t renderTargetMode = 0;
  uint8_t quitFlag = 0;
  float brightness = 1.0f;
  uint8_t clipActive = 0;
  float clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
  uint32_t clearColour = 0;
  KWindowMessageHook messageHook = nullptr;
  KWindowEventCallback eventCallback = nullptr;
  char16_t title[256] = {};
  char adapterDescription_[256] = {};
  uint32_t maxTextureWidth = 0, maxTextureHeight = 0, availableTextureMemory = 0;
  uint8_t nonSquareTextures = 0;
  // textures X8R8G8B8, A8R8G8B8, DXT1, DXT5, then render targets of the same four
  uint8_t supportsTextureX8R8G8B8 = 0, supportsTextureA8R8G8B8 = 0, supportsTextureDXT1 = 0,
          supportsTextureDXT5 = 0;
  uint8_t supportsTargetX8R8G8B8 = 0, supportsTargetA8R8G8B8 = 0, supportsTargetDXT1 = 0, supportsTargetDXT5 = 0;
  uint8_t softwareCursor = 0;
  uint8_t pointerOverFrame = 0;
  KPixelShaderD3D9* currentPixelShader = nullptr;
  uint8_t touchEmulation_ = 0;

  // The present parameters shared by every reset, and the desktop's format read at opening.
  static HostPresentParameters presentParameters;
  static HostFormat desktopFormat;

 private:
  void presentationRule();
  void clearTwoBlackFrames(uint32_t colour);
  void setViewportToView();
  void setViewportToBackBuffer();
  void resetDeviceSequence(bool fromToggle);
  // The graphics layer's part of device creation, loss and reset.
  void attachGraphicsLayer();
  void releaseGraphicsResources(bool all, bool graphicsFirst = false);
  void rebuildGraphicsResources(bool fromFlip);
  void clearBatchFrameCounters();
  void finishModeChange(int pointerX, int pointerY);
  void windowedLayout();
  void resetToBackBuffer(int backWidth, int backHeight, bool fromToggle, int pointerX, int pointerY);
  void restoreViewViewport();
  void pushLocal(const KMatrix& local);
  void deliver(KWindowEvent* event);
  void sendSimpleEvent(int type, int x, int y, uint32_t button);
  bool translateAccelerator(const HostMessage& message);
  void writePresentedFrame(const std::string& path);
  void holdScreenshotFrame();
  int frameClock();
  void setDeviceView(const KMatrix& view);

  KMatrix storedView{};       // the view of the last setView or setViewMatrix (before the centring)
  KMatrix transformStack[40]{};
  int32_t transformLevel = 0;

 public:
  int transformDepth() const { return transformLevel; }
  const KMatrix& currentViewMatrix() const { return transformStack[transformLevel]; }
  // Frames presented by flipBackBuffer since opening (HO_QUIT_AFTER_FRAMES, HO_INPUT_SCRIPT frame numbers).
  int32_t presentedFrames = 0;
};

// The window of the open game (null when none).
extern KWindowD3D9* g_currentWindow;
