// Opening the game window and its device, the read-only queries, back-buffer capture and shutdown.
#include "platform/KWindowD3D9.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/KGraphic.h"
#include "platform/KGraphicD3D9.h"
#include "platform/KInput.h"
#include "platform/KPixelImage.h"
#include "platform/KSystem.h"
#include "platform/KTrueText.h"

// Set only once openGameWindow has created the native window, and cleared by the destructor only
// if it still names the window being destroyed.
KWindowD3D9* g_currentWindow = nullptr;
// Static, so one set of presentation parameters is shared by every instance; openGameWindow
// rebuilds it from defaults, and presentationRule and setViewportToBackBuffer read it.
HostPresentParameters KWindowD3D9::presentParameters;
// Refreshed from the adapter's display mode at each open and used as the adapter format for every
// texture, render-target and depth format check.
HostFormat KWindowD3D9::desktopFormat = HD_FMT_X8R8G8B8;

namespace {

const char* supportText(bool supported) { return supported ? "supported" : "NOT supported"; }

// Widened to 64 bits so that adding 1023 to a count near 4 GiB cannot wrap; 1025 bytes gives 2,
// 1024 gives 1 and 0 gives 0.
unsigned roundUpKb(uint32_t bytes) { return static_cast<unsigned>((static_cast<uint64_t>(bytes) + 1023) / 1024); }

// Rounds up to whole megabytes the same way: a single byte counts as 1 MB and 0 stays 0.
unsigned roundUpMb(uint32_t bytes) {
  return static_cast<unsigned>((static_cast<uint64_t>(bytes) + 1024 * 1024 - 1) / (1024 * 1024));
}

}  // namespace

// Starts the stored view and every transform stack slot at identity rather than at zeroed
// matrices.
KWindowD3D9::KWindowD3D9() {
  storedView = matrixIdentity();
  for (KMatrix& m : transformStack) m = matrixIdentity();
}

// Shuts the device down first, since that step can still need the device to write the last frame,
// then clears each global pointer only if it names this window, so another window's registration
// survives.
KWindowD3D9::~KWindowD3D9() {
  shutdownDevice();
  if (g_currentWindow == this) g_currentWindow = nullptr;
  if (g_messageBoxWindow == this) g_messageBoxWindow = nullptr;
}

void KWindowD3D9::setAspectCorrection(bool on) { aspectCorrection = on ? 1 : 0; }

// Only stores the limits; openGameWindow checks them after the device exists, so they must be set
// before opening.
void KWindowD3D9::setMinimumRequirements(int minTexture, int minMemory, int flags) {
  minTextureSize = minTexture;
  minVideoMemory = minMemory;
  requirementFlags = flags;
}

int KWindowD3D9::desktopWidth() { return hostDisplayInfo().width; }

int KWindowD3D9::desktopHeight() { return hostDisplayInfo().height; }

// Full screen gives the rate captured from the desktop at open; windowed asks the host again on
// each call.
int KWindowD3D9::refreshRate() { return fullScreen ? refreshRate_ : hostDisplayInfo().refreshRate; }

bool KWindowD3D9::windowFitsScreen(int clientWidth, int clientHeight) {
  return hostWindowFitsScreen(clientWidth, clientHeight);
}

bool KWindowD3D9::isDisplayModeAvailable(int width, int height) {
  HostDisplayInfo info = hostDisplayInfo();
  // Rejects early only when both dimensions exceed the desktop: 2000x600 on a 1920x1080 desktop
  // still falls through to the search, which needs an exact match in the mode list.
  if (width > info.width && height > info.height) return false;
  for (const auto& mode : info.modes)
    if (mode.first == width && mode.second == height) return true;
  return false;
}

// The presentation rule shared by opening, resets and mode changes.
void KWindowD3D9::presentationRule() {
  // A negative maxFrameRate means immediate presentation with a discarded swap; otherwise frames
  // wait for one refresh interval and full screen copies. For example, windowed at a rate of 60
  // gives discard with interval one.
  presentParameters.swapEffect = fullScreen && maxFrameRate >= 0 ? HD_SWAPEFFECT_COPY : HD_SWAPEFFECT_DISCARD;
  presentParameters.presentationInterval = maxFrameRate < 0 ? HD_PRESENT_INTERVAL_IMMEDIATE : HD_PRESENT_INTERVAL_ONE;
}

void KWindowD3D9::setViewportToView() {
  HostViewport vp{static_cast<uint32_t>(viewX), static_cast<uint32_t>(viewY), static_cast<uint32_t>(viewWidth_),
                  static_cast<uint32_t>(viewHeight_), 0.0f, 1.0f};
  // Both viewport setters do nothing before a device exists.
  if (device) device->setViewport(&vp);
}

void KWindowD3D9::setViewportToBackBuffer() {
  HostViewport vp{0, 0, presentParameters.backBufferWidth, presentParameters.backBufferHeight, 0.0f, 1.0f};
  if (device) device->setViewport(&vp);
}

// Dereferences the device without a check, so it runs only after device creation, and it opens and
// closes its own scenes, so no scene may be open when it is called.
void KWindowD3D9::clearTwoBlackFrames(uint32_t colour) {
  for (int i = 0; i < 2; ++i) {
    device->beginScene();
    device->clear(0, nullptr, HD_CLEAR_TARGET | HD_CLEAR_ZBUFFER, colour, 1.0f, 0);
    device->endScene();
    device->present();
  }
}

bool KWindowD3D9::openGameWindow(int width, int height, int depth, bool windowed, const char* titleText, int) {
  const char* className = instanceClassName();
  // Tears down any window and device from an earlier call before building new ones.
  shutdownDevice();
  logMessage("D3D9: creating %dx%d game window (%s mode)", width, height, windowed ? "windowed" : "fullscreen");
  if (className) hostListenForFront(className);

  // A malformed input script stops the run before anything is shown.
  if (!hostCheckInputScript()) {
    logError("Host: HO_INPUT_SCRIPT cannot be used, stopping");
    // Ends the process with exit code 2 rather than returning false.
    exit(2);
  }

  HostDisplayInfo desktop = hostDisplayInfo();
  gameWidth_ = viewWidth_ = width;
  gameHeight_ = viewHeight_ = height;
  viewX = viewY = 0;
  barsActive = 0;
  sideBars = 0;
  viewScale = 1.0f;
  fullScreen = windowed ? 0 : 1;
  returnToFullScreen = skipNextWait = 0;
  requestedDepth = colourDepth_ = depth;
  // A windowed size never set means the game size.
  if (windowedWidth <= 0 || windowedHeight <= 0) {
    windowedWidth = width;
    windowedHeight = height;
  }
  // Full screen sizes the back buffer to the desktop and windowed mode to the windowed size; a
  // game of 800x600 with no windowed size set gets an 800x600 back buffer windowed, or 1920x1080
  // full screen on such a desktop.
  int backWidth = fullScreen ? desktop.width : windowedWidth;
  int backHeight = fullScreen ? desktop.height : windowedHeight;
  viewWidth_ = backWidth;
  viewHeight_ = backHeight;
  // With aspect correction, the game size and desktop size are passed to fitToDesktop, and
  // whatever it writes back becomes the back buffer size.
  if (fullScreen && aspectCorrection) {
    // Full screen keeps the game's proportions when asked to (the layout of a size change).
    backWidth = width;
    backHeight = height;
    fitToDesktop(desktop.width, desktop.height, &backWidth, &backHeight);
  }
  // A requested depth of -1 means the desktop's bits per pixel.
  if (requestedDepth == -1) requestedDepth = colourDepth_ = desktop.bitsPerPixel;
  refreshRate_ = desktop.refreshRate;
  if (fullScreen) logMessage("DirectX: switched to fullscreen mode, %dx%dx%d", desktop.width, desktop.height, requestedDepth);

  int clientWidth = fullScreen ? desktop.width : backWidth;
  int clientHeight = fullScreen ? desktop.height : backHeight;
  accelerators = 1;
  // The title is also kept in wide form, at most 256 units.
  utf8ToWide(title, titleText ? titleText : "", 256);
  hwnd = HostWindow::create(titleText ? titleText : "", clientWidth, clientHeight, fullScreen != 0);
  if (!hwnd) {
    logError("D3D9: CreateWindowEx ERROR");
    shutdownDevice();
    return false;
  }
  g_currentWindow = this;

  HostDisplayMode mode;
  HostDevice::getAdapterDisplayMode(&mode);
  desktopFormat = mode.format;
  // Resets to defaults before filling in, so no field from an earlier open carries over.
  presentParameters = HostPresentParameters();
  presentParameters.backBufferWidth = static_cast<uint32_t>(backWidth);
  presentParameters.backBufferHeight = static_cast<uint32_t>(backHeight);
  presentParameters.backBufferFormat = desktopFormat;
  presentParameters.backBufferCount = 1;
  presentParameters.deviceWindow = hwnd;
  presentParameters.windowed = !fullScreen;
  presentParameters.enableAutoDepthStencil = true;
  presentParameters.autoDepthStencilFormat = HD_FMT_D24S8;
  presentParameters.flags = HD_PRESENTFLAG_LOCKABLE_BACKBUFFER;
  presentParameters.fullScreenRefreshRate = 0;
  // Runs after the base fields because it overwrites the swap effect and the presentation
  // interval.
  presentationRule();
  adapterDescription_[0] = 0;
  // Only full screen searches for a back buffer format; windowed keeps the desktop format.
  if (fullScreen) chooseBackBufferFormat();
  int depthBits = 0;
  // Without the search, the fixed D24S8 depth format set above is used unchecked and the log
  // reports 0 depth bits.
  if (depthSearch) {
    depthBits = chooseDepthFormat();
    if (depthBits == 0) {
      logError("D3D9: couldn't find suitable depth buffer format for backbuffer format 0x%X, ERROR",
                 static_cast<unsigned>(presentParameters.backBufferFormat));
      shutdownDevice();
      return false;
    }
  }

  HostCaps caps;
  HostResult result = HostDevice::getAdapterCaps(&caps);
  if (hdFailed(result)) {
    logError("D3D9: GetDeviceCaps returned 0x%X, ERROR", static_cast<unsigned>(result));
    return false;
  }
  // Software vertex processing is chosen when the caps report no vertex processing support or when
  // the adapter description contains the listed adapter name.
  uint32_t behaviour = (caps.vertexProcessingCaps && !strstr(adapterDescription_, "Mobile Intel(R) 965"))
                           ? HD_CREATE_HARDWARE_VERTEXPROCESSING
                           : HD_CREATE_SOFTWARE_VERTEXPROCESSING;
  behaviour |= HD_CREATE_MULTITHREADED;
  result = HostDevice::create(hwnd, behaviour, &presentParameters, &device);
  if (hdFailed(result)) {
    logError("D3D9: CreateDevice returned 0x%08X, ERROR", static_cast<unsigned>(result));
    return false;
  }
  logMessage("D3D9: device created successfully");
  HostFormat format = presentParameters.backBufferFormat;
  // Derived from the format finally used: 32 for the two 8-bit-per-channel formats and 16 for
  // anything else, so R5G6B5 gives 16.
  colourDepth_ = format == HD_FMT_R8G8B8 || format == HD_FMT_X8R8G8B8 ? 32 : 16;
  if (fullScreen)
    logMessage("D3D9: switched to fullscreen mode, %dx%dx%d", static_cast<int>(presentParameters.backBufferWidth),
               static_cast<int>(presentParameters.backBufferHeight), colourDepth_);
  logMessage("D3D9: created %d bits depth buffer", depthBits);
  uint32_t created = 0;
  device->getCreationParameters(&created);
  logMessage(created & HD_CREATE_HARDWARE_VERTEXPROCESSING ? "D3D9: display adapter uses hardware vertex processing"
                                                            : "D3D9: display adapter uses software vertex processing");

  result = device->getDeviceCaps(&caps);
  if (hdFailed(result)) {
    logError("D3D9: GetDeviceCaps returned 0x%X, ERROR", static_cast<unsigned>(result));
    return false;
  }
  // Non-square textures count as supported unless the caps carry the square-only flag.
  nonSquareTextures = (caps.textureCaps & HD_PTEXTURECAPS_SQUAREONLY) ? 0 : 1;
  logMessage("D3D9: non-square textures are %s", supportText(nonSquareTextures));
  maxTextureWidth = caps.maxTextureWidth;
  maxTextureHeight = caps.maxTextureHeight;
  logMessage("D3D9: display adapter supports %dx%d textures", static_cast<int>(maxTextureWidth),
             static_cast<int>(maxTextureHeight));
  // Measured once here; videoMemoryKb and the minimum-memory check below both use this value.
  availableTextureMemory = device->getAvailableTextureMem();
  logMessage("D3D9: %u bytes (%u MB) of VRAM available", availableTextureMemory, roundUpMb(availableTextureMemory));
  static const HostFormat formats[4] = {HD_FMT_X8R8G8B8, HD_FMT_A8R8G8B8, HD_FMT_DXT1, HD_FMT_DXT5};
  static const char* const names[4] = {"'X8R8G8B8'", "'A8R8G8B8'", "'DXT1'", "'DXT5'"};
  uint8_t* textureFlags[4] = {&supportsTextureX8R8G8B8, &supportsTextureA8R8G8B8, &supportsTextureDXT1,
                              &supportsTextureDXT5};
  uint8_t* targetFlags[4] = {&supportsTargetX8R8G8B8, &supportsTargetA8R8G8B8, &supportsTargetDXT1,
                             &supportsTargetDXT5};
  // Each of the four formats is checked first as a texture, then as a render target, against the
  // desktop format, and the results are stored in byte flags.
  for (int i = 0; i < 4; ++i) {
    *textureFlags[i] = !hdFailed(HostDevice::checkDeviceFormat(desktopFormat, 0, HD_RTYPE_TEXTURE, formats[i]));
    logMessage("D3D9: %s textures are %s", names[i], supportText(*textureFlags[i]));
  }
  for (int i = 0; i < 4; ++i) {
    *targetFlags[i] =
        !hdFailed(HostDevice::checkDeviceFormat(desktopFormat, HD_USAGE_RENDERTARGET, HD_RTYPE_TEXTURE, formats[i]));
    logMessage("D3D9: %s render targets are %s", names[i], supportText(*targetFlags[i]));
  }

  hwnd->show();
  hwnd->raiseAndFocus();
  applyDefaultRenderStates();
  // Projection sizes start, and are saved, at the game size rather than the back buffer size.
  projWidth = savedProjWidth = static_cast<float>(gameWidth_);
  projHeight = savedProjHeight = static_cast<float>(gameHeight_);
  renderTargetMode = 0;

  clearTwoBlackFrames(0);
  HostViewport vp{static_cast<uint32_t>(viewX), static_cast<uint32_t>(viewY), static_cast<uint32_t>(viewWidth_),
                  static_cast<uint32_t>(viewHeight_), 0.0f, 1.0f};
  result = device->setViewport(&vp);
  if (hdFailed(result)) {
    logError("D3D9: SetViewport returned 0x%X, ERROR", static_cast<unsigned>(result));
    return false;
  }
  resetView();
  hwnd->clipPointer(false);

  attachGraphicsLayer();
  initInput(this);
  g_messageBoxWindow = this;
  // Scales view pixels to game units: a game 800 wide shown in a view 1600 wide gives 0.5
  // horizontally.
  setPointerMapping(viewX, viewY, static_cast<float>(width) / static_cast<float>(viewWidth_),
                    static_cast<float>(height) / static_cast<float>(viewHeight_));

  // Skipped when the caps report no size; otherwise a minimum of 2048 fails against a maximum of
  // 2048x1024.
  if (maxTextureWidth >= 1 && maxTextureHeight >= 1 &&
      (static_cast<int>(maxTextureWidth) < minTextureSize || static_cast<int>(maxTextureHeight) < minTextureSize)) {
    logError("D3D9: minimum requirement of %dx%d textures not met, ERROR", minTextureSize, minTextureSize);
    return false;
  }
  // A reported memory of 0 skips this check.
  if (availableTextureMemory && availableTextureMemory < static_cast<uint32_t>(minVideoMemory)) {
    logError("D3D9: minimum requirement of %d MB of VRAM not met, ERROR",
               static_cast<int>(roundUpMb(static_cast<uint32_t>(minVideoMemory))));
    return false;
  }
  // Bit 0 of the flags asks for a trial 256x256 render target, which is deleted straight after the
  // check.
  if (requirementFlags & 1) {
    KGraphic* probe = createGraphic();
    bool ok = probe && probe->createRenderTarget(256, 256, true, true, false);
    delete probe;
    logMessage("D3D9: render targets are %s", supportText(ok));
    if (!ok) {
      logError("D3D9: minimum requirement of render targets support not met, ERROR");
      shutdownDevice();
      return false;
    }
  }

  // Keeps presented frames so that writePresentedFrame can read them for a screenshot or an input
  // script.
  if (!hostAutomation().screenshotPath.empty() || !hostAutomation().inputScriptPath.empty())
    device->keepPresentedFrame(true);
  logMessage("D3D9: game window successfully created, actual size is %dx%d", viewWidth_, viewHeight_);
  resetFrameTiming();
  pumpMessages();
  // A successful open leaves a scene already begun, with inScene set to match.
  device->beginScene();
  inScene = 1;
  if (fullScreen) setAeroPreviewImage(true);
  return true;
}

void KWindowD3D9::chooseBackBufferFormat() {
  // Tried in order, and the first format the device accepts wins; because each candidate is stored
  // before it is checked, the last one stays set when none passes, and a depth other than 24 or 32
  // tries only the two 16-bit formats.
  static const HostFormat deep[] = {HD_FMT_X8R8G8B8, HD_FMT_R8G8B8, HD_FMT_R5G6B5, HD_FMT_X1R5G5B5};
  static const HostFormat shallow[] = {HD_FMT_R5G6B5, HD_FMT_X1R5G5B5};
  bool isDeep = requestedDepth == 24 || requestedDepth == 32;
  const HostFormat* candidates = isDeep ? deep : shallow;
  int count = isDeep ? 4 : 2;
  for (int i = 0; i < count; ++i) {
    presentParameters.backBufferFormat = candidates[i];
    if (!hdFailed(HostDevice::checkDeviceType(candidates[i], candidates[i], false))) return;
  }
}

int KWindowD3D9::chooseDepthFormat() {
  // A format wins only if it is usable as a depth-stencil surface and matches the back buffer
  // format; the list starts with 16-bit formats, and the bit counts run parallel to it.
  static const HostFormat formats[] = {HD_FMT_D16, HD_FMT_D15S1, HD_FMT_D24X8, HD_FMT_D32, HD_FMT_D24S8, HD_FMT_D24X4S4};
  static const int bits[] = {16, 15, 24, 32, 24, 24};
  HostFormat backFormat = presentParameters.backBufferFormat;
  for (int i = 0; i < 6; ++i) {
    if (hdFailed(HostDevice::checkDeviceFormat(desktopFormat, HD_USAGE_DEPTHSTENCIL, HD_RTYPE_SURFACE, formats[i])))
      continue;
    if (hdFailed(HostDevice::checkDepthStencilMatch(desktopFormat, backFormat, formats[i]))) continue;
    presentParameters.enableAutoDepthStencil = true;
    presentParameters.autoDepthStencilFormat = formats[i];
    return bits[i];
  }
  // No match turns automatic depth buffers off and returns 0, which openGameWindow treats as
  // failure.
  presentParameters.enableAutoDepthStencil = false;
  return 0;
}

// Turns off blending, dithering, specular, lighting, depth testing and culling, makes stage 0
// alpha the texture alpha times the current alpha, disables stage 1 and removes any pixel shader.
// Does nothing without a device.
void KWindowD3D9::applyDefaultRenderStates() {
  if (!device) return;
  device->setRenderState(HD_RS_ALPHABLENDENABLE, 0);
  device->setRenderState(HD_RS_DITHERENABLE, 0);
  device->setRenderState(HD_RS_SPECULARENABLE, 0);
  device->setRenderState(HD_RS_LIGHTING, 0);
  device->setRenderState(HD_RS_COLORVERTEX, 1);
  device->setRenderState(HD_RS_ZENABLE, 0);
  device->setRenderState(HD_RS_ZWRITEENABLE, 0);
  device->setRenderState(HD_RS_CULLMODE, HD_CULL_NONE);
  device->setTextureStageState(0, HD_TSS_ALPHAOP, HD_TOP_MODULATE);
  device->setTextureStageState(0, HD_TSS_ALPHAARG1, HD_TA_TEXTURE);
  device->setTextureStageState(0, HD_TSS_ALPHAARG2, HD_TA_CURRENT);
  device->setTextureStageState(0, HD_TSS_TEXCOORDINDEX, 0);
  device->setTextureStageState(1, HD_TSS_COLOROP, HD_TOP_DISABLE);
  device->setTextureStageState(1, HD_TSS_ALPHAOP, HD_TOP_DISABLE);
  device->setTextureStageState(1, HD_TSS_TEXCOORDINDEX, 1);
  device->setPixelShader(nullptr);
}

void KWindowD3D9::shutdownDevice() {
  if (hwnd) hwnd->clipPointer(false);
  // The last frame is written while the device still exists, the shared text batch and input go
  // before the graphics resources and the device, and the window is destroyed last; the device and
  // window steps are skipped when their pointers are already null.
  if (device && !hostAutomation().screenshotPath.empty()) writePresentedFrame(hostAutomation().screenshotPath);
  KTrueText::deleteSharedBatch();
  shutdownInput();
  releaseGraphicsResources(true);
  if (device) {
    device->release();
    device = nullptr;
  }
  accelerators = 0;
  inScene = 0;
  resetting = 0;
  if (hwnd) {
    hwnd->destroy();
    hwnd = nullptr;
    logMessage("D3D9: cleaned up");
  }
}

void KWindowD3D9::setWindowTitle(const char* text) {
  // 8-bit text, at most 255 characters, widened byte by byte.
  char narrow[256];
  int n = 0;
  for (; text && text[n] && n < 255; ++n) {
    title[n] = static_cast<unsigned char>(text[n]);
    narrow[n] = text[n];
  }
  // The stored title is updated even before a window exists; only the native title change needs
  // one.
  title[n] = 0;
  narrow[n] = 0;
  if (!hwnd) return;
  // The host window takes UTF-8: each byte becomes the code point of the same value.
  char utf8[512];
  int o = 0;
  for (int i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(narrow[i]);
    if (c < 0x80) {
      utf8[o++] = static_cast<char>(c);
    } else {
      // A byte of 0x80 or more becomes two bytes: 0xE9 becomes 0xC3 0xA9.
      utf8[o++] = static_cast<char>(0xC0 | (c >> 6));
      utf8[o++] = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  utf8[o] = 0;
  hwnd->setTitle(utf8);
}

void KWindowD3D9::setBrightness(float factor) { brightness = factor; }

const char* KWindowD3D9::clipboardText() { return hostClipboardText(); }

bool KWindowD3D9::quitRequested() { return quitFlag != 0; }

void KWindowD3D9::setQuitRequested(bool quit) {
  quitFlag = quit ? 1 : 0;
  if (quit) holdScreenshotFrame();
}

void KWindowD3D9::requestQuit() {
  quitFlag = 1;
  holdScreenshotFrame();
  if (hwnd) hwnd->postQuit();
}

// HO_SCREENSHOT: the window is closing, so from here on each presented frame stays readable however the next
// one is drawn (until then it is read, without a copy, from the back buffer it was presented from).
void KWindowD3D9::holdScreenshotFrame() {
  if (device && !hostAutomation().screenshotPath.empty()) device->holdPresentedFrame();
}

bool KWindowD3D9::isForegroundActive() { return hwnd && hwnd->isForegroundActive(); }

void* KWindowD3D9::windowHandle() { return hwnd; }

bool KWindowD3D9::hasSideBars() { return sideBars != 0; }

void KWindowD3D9::minimiseWindow() {
  if (hwnd) hwnd->minimise();
}

void KWindowD3D9::restoreWindow() {
  if (hwnd) hwnd->restore();
}

unsigned KWindowD3D9::videoMemoryKb() { return roundUpKb(availableTextureMemory); }

unsigned KWindowD3D9::freeTextureMemoryKb() { return device ? roundUpKb(device->getAvailableTextureMem()) : 0; }

void KWindowD3D9::adapterDescription(char* buffer, int length) {
  // A null buffer or a length of zero or less writes nothing; otherwise snprintf truncates to
  // length and always terminates.
  if (!buffer || length <= 0) return;
  snprintf(buffer, static_cast<size_t>(length), "%s", adapterDescription_);
}

bool KWindowD3D9::maxTextureSize(int* width, int* height) {
  if (width) *width = static_cast<int>(maxTextureWidth);
  if (height) *height = static_cast<int>(maxTextureHeight);
  return true;
}

void KWindowD3D9::enableSoftwareCursor(bool on) { softwareCursor = on ? 1 : 0; }

bool KWindowD3D9::pointerInActiveArea() { return !pointerOverFrame && isForegroundActive(); }

void KWindowD3D9::setTouchEmulation(bool on) {
  touchEmulation_ = on ? 1 : 0;
  // The flag is mirrored into the global input state, which reads it from there.
  g_input.touchEmulation = on;
}

void KWindowD3D9::leaveFullScreenBriefly() {
  if (!fullScreen) return;
  // Switches first and sets the flag only afterwards.
  toggleFullScreen(false, 0);
  returnToFullScreen = 1;
}

bool KWindowD3D9::saveBackBuffer(const char* path, int imageType, int width, int height) {
  // A zero width or height means the game size; the capture is then rescaled to the final size.
  if (width == 0) width = gameWidth_;
  if (height == 0) height = gameHeight_;
  KPixelImage image;
  if (!getBackBufferAsImage(width, height, &image)) return false;
  // The capture holds red in bits 0-7, as the other encoders read an image without alpha; the PVR encoder
  // reads red from bits 16-23.
  if (imageType == 6) {
    for (size_t i = 0, n = (size_t)image.width * image.height; i < n; i++) {
      const uint32_t p = image.pixels[i];
      // Swaps bits 0-7 with bits 16-23 and keeps alpha and green, so 0xFF112233 becomes
      // 0xFF332211.
      image.pixels[i] = (p & 0xFF00FF00u) | (p & 0xFF) << 16 | ((p >> 16) & 0xFF);
    }
  }
  unsigned char* data = nullptr;
  size_t size = 0;
  // Types outside 0-6 are rejected before encode is reached and reported as the same encoding
  // failure.
  if (imageType > 6 || imageType < 0 || !image.encode(&data, &size, imageType)) {
    logError("D3D9: failed to encode image in format %d for saveBackBuffer", imageType);
    return false;
  }
  // An unwritten or short file is a failure.
  FILE* file = openFileUtf8(path, "wb");
  bool written = false;
  if (file) {
    written = fwrite(data, 1, size, file) == size;
    // The fclose result counts too, since buffered data can still fail to be written at close.
    written = fclose(file) == 0 && written;
  }
  // The encoded buffer is freed whether or not the write succeeded.
  delete[] data;
  return written;
}

namespace {

// Converts device pixels (alpha 24-31, red 16-23, green 8-15, blue 0-7) of the view rectangle into
// bytes R, G, B, A in memory with alpha 255, as a new[] array of width x height words.
uint32_t* viewPixels(const uint32_t* source, int pitchWords, int x, int y, int width, int height) {
  // The caller owns the returned array. For example, device pixel 0x80102030 becomes 0xFF302010:
  // red 0x10 moves to bits 0-7, blue 0x30 to bits 16-23, and alpha is forced to 255.
  uint32_t* out = new uint32_t[static_cast<size_t>(width) * static_cast<size_t>(height)];
  for (int row = 0; row < height; ++row) {
    // Rows start pitchWords apart, which can exceed the image width, and only the columns from x
    // onward are read.
    const uint32_t* in = source + static_cast<size_t>(y + row) * static_cast<size_t>(pitchWords) + x;
    uint32_t* dst = out + static_cast<size_t>(row) * static_cast<size_t>(width);
    for (int col = 0; col < width; ++col) {
      uint32_t p = in[col];
      dst[col] = 0xFF000000u | ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
    }
  }
  return out;
}

}  // namespace

// Copies the back buffer into a system-memory surface, locks it read-only, takes only the view
// rectangle and rescales it to width x height. Each failure releases whatever surfaces it holds
// before returning false.
bool KWindowD3D9::getBackBufferAsImage(int width, int height, KPixelImage* image) {
  if (!device || !image) return false;
  HostSurface* back = nullptr;
  HostResult result = device->getBackBuffer(0, 0, &back);
  if (hdFailed(result)) {
    logError("D3D9: GetBackBuffer returned 0x%X for getBackBufferAsImage, ERROR", static_cast<unsigned>(result));
    return false;
  }
  HostSurfaceDesc desc;
  result = back->getDesc(&desc);
  if (hdFailed(result)) {
    logError("D3D9: GetDesc returned 0x%X for getBackBufferAsImage, ERROR", static_cast<unsigned>(result));
    back->release();
    return false;
  }
  HostSurface* copy = nullptr;
  result = device->createOffscreenPlainSurface(desc.width, desc.height, desc.format, HD_POOL_SYSTEMMEM, &copy);
  if (!hdFailed(result)) result = device->getRenderTargetData(back, copy);
  // The back buffer is released whether or not the copy succeeded.
  back->release();
  if (hdFailed(result)) {
    logError("D3D9: CreateTexture returned 0x%X for getBackBufferAsImage, ERROR", static_cast<unsigned>(result));
    if (copy) copy->release();
    return false;
  }
  HostLockedRect locked;
  result = copy->lockRect(&locked, HD_LOCK_READONLY);
  if (hdFailed(result)) {
    logError("D3D9: LockRect returned 0x%X for getBackBufferAsImage, ERROR", static_cast<unsigned>(result));
    copy->release();
    return false;
  }
  // Only the two 32-bit formats can be read; this check comes after the lock, so the surface is
  // unlocked before it is released.
  if (desc.format != HD_FMT_X8R8G8B8 && desc.format != HD_FMT_A8R8G8B8) {
    logError("D3D9: unsupported backbuffer format 0x%X in getBackBufferAsImage, ERROR",
               static_cast<unsigned>(desc.format));
    copy->unlockRect();
    copy->release();
    return false;
  }
  int w = viewWidth_, h = viewHeight_;
  uint32_t* pixels = viewPixels(static_cast<const uint32_t*>(locked.bits), locked.pitch / 4, viewX, viewY, w, h);
  copy->unlockRect();
  copy->release();
  // Frees any old pixels before the image takes ownership of the new array.
  image->freePixels();
  image->format = 1;
  image->width = w;
  image->height = h;
  image->hasAlpha = 0;
  image->highQuality = 1;
  image->pixels = pixels;
  image->rescale(width, height);
  return true;
}

// Only logs, whatever is passed, when a window exists.
void KWindowD3D9::setAeroPreviewImage(bool) {
  if (!hwnd) return;
  // The desktop offers no iconic thumbnails here.
  logMessage("Cannot change aero state in KWindowD3D9Ex::setAeroPreviewImage");
}

bool KWindowD3D9::copyBackBufferToClipboard() {
  KPixelImage image;
  // Captures at the view size, so the rescale keeps the captured size.
  if (!getBackBufferAsImage(viewWidth_, viewHeight_, &image)) return false;
  hostSetClipboardImage(image.pixels, image.width, image.height);
  return true;
}

// The last presented frame, as PNG: HO_SCREENSHOT when the window closes, a "shot" line of HO_INPUT_SCRIPT
// right after the frame it names is presented.
void KWindowD3D9::writePresentedFrame(const std::string& path) {
  std::vector<uint32_t> frame;
  uint32_t w = 0, h = 0;
  // Needs a device, which shutdownDevice checks before calling; the frame read covers the whole
  // presented frame, not just the view rectangle.
  if (!device->readPresentedFrame(frame, &w, &h)) {
    logWarning("Host: no presented frame to write to %s", path.c_str());
    return;
  }
  KPixelImage image;
  image.format = 1;
  image.width = static_cast<int32_t>(w);
  image.height = static_cast<int32_t>(h);
  image.hasAlpha = 0;
  // The frame is tightly packed, so its pitch in words equals its width.
  image.pixels = viewPixels(frame.data(), static_cast<int>(w), 0, 0, static_cast<int>(w), static_cast<int>(h));
  unsigned char* data = nullptr;
  size_t size = 0;
  bool ok = image.encode(&data, &size, 3);
  // The file is opened only if encoding succeeded; any failure is logged once at the end.
  FILE* file = ok ? openFileUtf8(path.c_str(), "wb") : nullptr;
  if (file) {
    ok = fwrite(data, 1, size, file) == size;
    ok = fclose(file) == 0 && ok;
  } else {
    ok = false;
  }
  delete[] data;
  if (!ok) logError("Host: could not write the screenshot %s", path.c_str());
}
