// Device creation, back buffer, presentation, clearing, viewports, transforms, render states, lights,
// scenes, loss and reset, surfaces and read-back.
#include "host/d3d/HostDevice.h"

#include <EGL/egl.h>
#include "host/window/HostContextGL.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "host/d3d/HostDeviceInternal.h"
#include "host/system/HostSharedLibrary.h"
#include "host/window/HostWindow.h"

using hostcontext::gl;

namespace {

// Set by each create() and compared by onDeviceThread(). With several devices, the thread that
// created the last one is the one that counts.
std::thread::id deviceThread;

// Reported as is by getAvailableTextureMem: 512 MiB, whatever the driver has.
constexpr uint32_t kTextureMemory = 512u * 1024u * 1024u;

void identity(float* m) {
  memset(m, 0, 16 * sizeof(float));
  m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// r = a x b for row vectors.
void multiply(const float* a, const float* b, float* r) {
  // The product goes through a local copy first, so `r` may be the same array as `a` or `b`.
  float t[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      t[i * 4 + j] = a[i * 4] * b[j] + a[i * 4 + 1] * b[4 + j] + a[i * 4 + 2] * b[8 + j] + a[i * 4 + 3] * b[12 + j];
  memcpy(r, t, sizeof t);
}

// Blend values outside the listed ones fall back to GL_ONE.
GLenum blendFactor(uint32_t blend) {
  switch (blend) {
    case HD_BLEND_ZERO: return GL_ZERO;
    case HD_BLEND_ONE: return GL_ONE;
    case HD_BLEND_SRCCOLOR: return GL_SRC_COLOR;
    case HD_BLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case HD_BLEND_SRCALPHA: return GL_SRC_ALPHA;
    case HD_BLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case HD_BLEND_DESTALPHA: return GL_DST_ALPHA;
    case HD_BLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case HD_BLEND_DESTCOLOR: return GL_DST_COLOR;
    case HD_BLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case HD_BLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
  }
}

GLenum compareFunc(uint32_t func) {
  switch (func) {
    case HD_CMP_NEVER: return GL_NEVER;
    case HD_CMP_LESS: return GL_LESS;
    case HD_CMP_EQUAL: return GL_EQUAL;
    case HD_CMP_LESSEQUAL: return GL_LEQUAL;
    case HD_CMP_GREATER: return GL_GREATER;
    case HD_CMP_NOTEQUAL: return GL_NOTEQUAL;
    case HD_CMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

// The device's saturating operations map to GL_INCR and GL_DECR, which clamp. The wrapping ones
// map to the _WRAP variants. Unknown values keep the stencil.
GLenum stencilOp(uint32_t op) {
  switch (op) {
    case HD_STENCILOP_ZERO: return GL_ZERO;
    case HD_STENCILOP_REPLACE: return GL_REPLACE;
    case HD_STENCILOP_INCRSAT: return GL_INCR;
    case HD_STENCILOP_DECRSAT: return GL_DECR;
    case HD_STENCILOP_INVERT: return GL_INVERT;
    case HD_STENCILOP_INCR: return GL_INCR_WRAP;
    case HD_STENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
  }
}

// Splits a packed 0xAARRGGBB colour into RGBA floats. For example, 0x80FF0000 gives {1, 0, 0,
// 128/255 ≈ 0.502}.
void colourOf(uint32_t argb, float* out) {
  out[0] = ((argb >> 16) & 0xFF) / 255.0f;
  out[1] = ((argb >> 8) & 0xFF) / 255.0f;
  out[2] = (argb & 0xFF) / 255.0f;
  out[3] = ((argb >> 24) & 0xFF) / 255.0f;
}

bool isColourFormat(HostFormat f) {
  return f == HD_FMT_X8R8G8B8 || f == HD_FMT_A8R8G8B8;
}

bool isDepthFormat(HostFormat f) {
  return f == HD_FMT_D16 || f == HD_FMT_D24X8 || f == HD_FMT_D24S8 || f == HD_FMT_D32;
}

// D24S8, and any format not listed, gets a combined depth-stencil store.
// bindRenderTargetFramebuffer relies on this when it attaches one renderbuffer at both points.
GLenum depthInternalFormat(HostFormat f) {
  switch (f) {
    case HD_FMT_D16: return GL_DEPTH_COMPONENT16;
    case HD_FMT_D24X8: return GL_DEPTH_COMPONENT24;
    case HD_FMT_D32: return GL_DEPTH_COMPONENT32;
    default: return GL_DEPTH24_STENCIL8;
  }
}

// Only D24S8 has a stencil attached. D24X8, D16 and D32 give depth alone.
bool hasStencil(HostFormat f) { return f == HD_FMT_D24S8; }

// EGL's surface queries, from the library (the one SDL loads for a context on EGL) loaded on first use; null
// without it.
struct SurfaceQueries {
  decltype(&eglGetCurrentDisplay) currentDisplay = nullptr;
  decltype(&eglGetCurrentSurface) currentSurface = nullptr;
  decltype(&eglQuerySurface) query = nullptr;
};

const SurfaceQueries* surfaceQueries() {
  // Resolved once, on the first call. A function-local static is initialised only once, even with
  // several threads.
  static const SurfaceQueries queries = [] {
    SurfaceQueries found;
    if (void* egl = hostLoadLibrary(HO_SONAME_EGL, nullptr)) {
      found.currentDisplay =
          reinterpret_cast<decltype(found.currentDisplay)>(hostLibrarySymbol(egl, "eglGetCurrentDisplay"));
      found.currentSurface =
          reinterpret_cast<decltype(found.currentSurface)>(hostLibrarySymbol(egl, "eglGetCurrentSurface"));
      found.query = reinterpret_cast<decltype(found.query)>(hostLibrarySymbol(egl, "eglQuerySurface"));
    }
    return found;
  }();
  // Returns null unless all three symbols were found. Callers then fall back to the window's size.
  return queries.currentDisplay && queries.currentSurface && queries.query ? &queries : nullptr;
}

// The size of the window's GL surface. An offscreen window's surface (an EGL pbuffer) keeps the size it was made
// with when the window is resized, so EGL is asked first; windows on GLX answer through the window.
void surfaceSize(HostWindow* window, int* width, int* height) {
  const SurfaceQueries* egl = surfaceQueries();
  EGLDisplay display = egl ? egl->currentDisplay() : EGL_NO_DISPLAY;
  EGLSurface surface = egl ? egl->currentSurface(EGL_DRAW) : EGL_NO_SURFACE;
  EGLint w = 0, h = 0;
  // A query only counts when both width and height succeed. Otherwise the size comes from the
  // window.
  if (display != EGL_NO_DISPLAY && surface != EGL_NO_SURFACE && egl->query(display, surface, EGL_WIDTH, &w) &&
      egl->query(display, surface, EGL_HEIGHT, &h)) {
    *width = w;
    *height = h;
    return;
  }
  window->drawableSize(width, height);
}

}  // namespace

// ---- Objects ---------------------------------------------------------------------------------------------

uint32_t HostObject::release() {
  // fetch_sub returns the count before the decrement, so `left` is the count after it. The object
  // deletes itself when that reaches zero.
  uint32_t left = refs.fetch_sub(1) - 1;
  if (left == 0) delete this;
  return left;
}

HostSurface::~HostSurface() {
  // Only depth-stencil surfaces own a renderbuffer. The default-pool count drops only for surfaces
  // made by createDepthStencilSurface, which set countsInDefaultPool; the auto depth-stencil does
  // not.
  if (kind == DepthStencil) {
    if (renderbuffer) gl.DeleteRenderbuffers(1, &renderbuffer);
    if (device && countsInDefaultPool) device->trackDefaultPool(-1);
  }
  if (texture) texture->release();
}

HostResult HostSurface::getDesc(HostSurfaceDesc* out) const {
  if (!out) return HD_ERR_INVALIDCALL;
  *out = desc;
  return HD_OK;
}

HostResult HostSurface::lockRect(HostLockedRect* out, uint32_t) {
  // Only offscreen plain surfaces can be locked, and only once until unlockRect. The flags are
  // ignored and the whole surface is exposed.
  if (kind != OffscreenPlain || locked || !out) return HD_ERR_INVALIDCALL;
  locked = true;
  // Four bytes per pixel, since `memory` holds one 32-bit value per pixel. For example, width 100
  // gives a pitch of 400.
  out->pitch = static_cast<int32_t>(desc.width * 4);
  out->bits = memory.data();
  return HD_OK;
}

HostResult HostSurface::unlockRect() {
  if (!locked) return HD_ERR_INVALIDCALL;
  locked = false;
  return HD_OK;
}

// ---- Adapter queries -------------------------------------------------------------------------------------

HostResult HostDevice::getAdapterDisplayMode(HostDisplayMode* mode) {
  if (!mode) return HD_ERR_INVALIDCALL;
  HostDisplayInfo info = hostDisplayInfo();
  mode->width = static_cast<uint32_t>(info.width);
  mode->height = static_cast<uint32_t>(info.height);
  mode->refreshRate = static_cast<uint32_t>(info.refreshRate);
  // A 16-bit display reports R5G6B5. Any other depth reports X8R8G8B8.
  mode->format = info.bitsPerPixel == 16 ? HD_FMT_R5G6B5 : HD_FMT_X8R8G8B8;
  return HD_OK;
}

HostResult HostDevice::checkDeviceFormat(HostFormat, uint32_t usage, HostResourceType type, HostFormat format) {
  // The usage bits decide before the resource type: depth-stencil usage accepts only the four
  // depth formats, and render targets only the two 32-bit colour formats.
  if (usage & HD_USAGE_DEPTHSTENCIL) return isDepthFormat(format) ? HD_OK : HD_ERR_NOTAVAILABLE;
  if (usage & HD_USAGE_RENDERTARGET) return isColourFormat(format) ? HD_OK : HD_ERR_NOTAVAILABLE;
  if (type == HD_RTYPE_TEXTURE || type == HD_RTYPE_SURFACE)
    return isColourFormat(format) || format == HD_FMT_DXT1 || format == HD_FMT_DXT5 ? HD_OK : HD_ERR_NOTAVAILABLE;
  return HD_ERR_NOTAVAILABLE;
}

HostResult HostDevice::checkDeviceType(HostFormat displayFormat, HostFormat backBufferFormat, bool) {
  if (displayFormat != HD_FMT_X8R8G8B8 && displayFormat != HD_FMT_UNKNOWN) return HD_ERR_NOTAVAILABLE;
  return isColourFormat(backBufferFormat) ? HD_OK : HD_ERR_NOTAVAILABLE;
}

HostResult HostDevice::checkDepthStencilMatch(HostFormat, HostFormat renderTargetFormat, HostFormat depthFormat) {
  return isColourFormat(renderTargetFormat) && isDepthFormat(depthFormat) ? HD_OK : HD_ERR_NOTAVAILABLE;
}

HostResult HostDevice::getAdapterCaps(HostCaps* out) {
  if (!out) return HD_ERR_INVALIDCALL;
  HostCaps caps;
  caps.devCaps = HD_DEVCAPS_HWTRANSFORMANDLIGHT;
  caps.textureCaps = 0;  // any size, not square-only
  caps.vertexProcessingCaps = HD_VTXPCAPS_DIRECTIONALLIGHTS;
  GLint size = 0;
  // The texture size is asked of GL only when a context answers GL_VERSION. Otherwise, or on a
  // zero answer, 8192 is assumed.
  if (gl.GetString && gl.GetString(GL_VERSION)) gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  caps.maxTextureWidth = caps.maxTextureHeight = size > 0 ? static_cast<uint32_t>(size) : 8192u;
  caps.maxActiveLights = 8;
  caps.maxSimultaneousTextures = kStages;
  caps.pixelShaderVersion = 0xFFFF0200u;
  *out = caps;
  return HD_OK;
}

// ---- Creation --------------------------------------------------------------------------------------------

HostResult HostDevice::create(HostWindow* window, uint32_t behaviourFlags, HostPresentParameters* params,
                              HostDevice** out) {
  if (!window || !params || !out) return HD_ERR_INVALIDCALL;
  *out = nullptr;
  // Needs a current GL context. Without one, nothing is allocated.
  if (!gl.GetString || !gl.GetString(GL_VERSION)) return HD_ERR_NOTAVAILABLE;
  HostDevice* device = new HostDevice();
  device->window = window;
  device->behaviourFlags = behaviourFlags;
  device->params = *params;
  // A zero width or height takes both from the window's client size, as in reset().
  if (device->params.backBufferWidth == 0 || device->params.backBufferHeight == 0) {
    int w = 0, h = 0;
    window->clientSize(&w, &h);
    device->params.backBufferWidth = static_cast<uint32_t>(w);
    device->params.backBufferHeight = static_cast<uint32_t>(h);
  }
  getAdapterCaps(&device->caps);
  deviceThread = std::this_thread::get_id();
  // On a framebuffer that is not complete, the new device is deleted and no device is returned.
  if (!device->makeBackBuffer()) {
    delete device;
    return HD_ERR_NOTAVAILABLE;
  }
  device->setDefaultStates();
  // The new context starts with all client array switches off, so the cache in hostdevice must not
  // think any are on.
  hostdevice::forgetClientArrays();  // a new context: the array switches start off
  window->setBackBufferSize(static_cast<int>(device->params.backBufferWidth),
                            static_cast<int>(device->params.backBufferHeight));
  window->setSwapInterval(device->params.presentationInterval == HD_PRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
  *params = device->params;
  *out = device;
  return HD_OK;
}

void HostDevice::release() { delete this; }

HostDevice::~HostDevice() {
  freeBackBuffer();
  // The clip origin is put back to GL's default, so later users of the context see the usual
  // orientation.
  if (clipUpperLeft) gl.ClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
  if (keptFrameFramebuffer) gl.DeleteFramebuffers(1, &keptFrameFramebuffer);
  if (keptFrameRenderbuffer) gl.DeleteRenderbuffers(1, &keptFrameRenderbuffer);
}

bool HostDevice::makeBackBuffer() {
  // The size is read before any surface exists. The offscreen texture and the depth renderbuffer
  // both take it.
  GLsizei w = static_cast<GLsizei>(params.backBufferWidth), h = static_cast<GLsizei>(params.backBufferHeight);
  backBuffer = new HostSurface();
  backBuffer->kind = HostSurface::BackBuffer;
  backBuffer->device = this;
  // Any back-buffer format other than A8R8G8B8 is recorded as X8R8G8B8.
  backBuffer->desc.format = params.backBufferFormat == HD_FMT_A8R8G8B8 ? HD_FMT_A8R8G8B8 : HD_FMT_X8R8G8B8;
  backBuffer->desc.usage = HD_USAGE_RENDERTARGET;
  backBuffer->desc.width = params.backBufferWidth;
  backBuffer->desc.height = params.backBufferHeight;
  if (params.enableAutoDepthStencil) {
    // Render targets draw with it; so does the offscreen back buffer.
    autoDepthStencil = new HostSurface();
    autoDepthStencil->kind = HostSurface::DepthStencil;
    autoDepthStencil->device = this;
    HostFormat depthFormat = isDepthFormat(params.autoDepthStencilFormat) ? params.autoDepthStencilFormat
                                                                            : HD_FMT_D24S8;
    autoDepthStencil->desc.format = depthFormat;
    autoDepthStencil->desc.usage = HD_USAGE_DEPTHSTENCIL;
    autoDepthStencil->desc.width = params.backBufferWidth;
    autoDepthStencil->desc.height = params.backBufferHeight;
    // The auto depth-stencil gets its own renderbuffer at the back-buffer size. It is not counted
    // in the default pool, so reset() does not wait for it.
    gl.GenRenderbuffers(1, &autoDepthStencil->renderbuffer);
    gl.BindRenderbuffer(GL_RENDERBUFFER, autoDepthStencil->renderbuffer);
    gl.RenderbufferStorage(GL_RENDERBUFFER, depthInternalFormat(depthFormat), w, h);
    gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
  }
  currentRenderTarget = backBuffer;
  currentDepthStencil = autoDepthStencil;
  // Zero makes windowFitsBackBuffer ask GL about the window's buffers again for this back buffer.
  windowBuffersKnown = 0;
  // `directBackBuffer` is set to the opposite of the wanted mode. useDirectBackBuffer returns
  // early on an equal value, and the call below must run to set the back buffer's framebuffer.
  directBackBuffer = !canDrawIntoWindow();  // so that the call below switches
  useDirectBackBuffer(!directBackBuffer);
  bindRenderTargetFramebuffer();
  // Checks whichever framebuffer bindRenderTargetFramebuffer left bound: the window's or the
  // offscreen one with its depth attachment.
  bool complete = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  viewport = HostViewport{0, 0, params.backBufferWidth, params.backBufferHeight, 0.0f, 1.0f};
  applyViewport();
  return complete;
}

// The window's framebuffer can serve as the back buffer: same size, and the buffers an offscreen one would have
// (those are asked of GL once per back buffer).
bool HostDevice::windowFitsBackBuffer() {
  int dw = 0, dh = 0;
  surfaceSize(window, &dw, &dh);
  // A window of a different size cannot stand in for the back buffer, because present would then
  // need to scale.
  if (static_cast<uint32_t>(dw) != params.backBufferWidth || static_cast<uint32_t>(dh) != params.backBufferHeight)
    return false;
  // `windowBuffersKnown` holds 0 (not asked yet), 1 (fits) or 2 (does not fit). The GL queries
  // then run once per back buffer, not once per frame.
  if (windowBuffersKnown == 0) {
    const char* extensions = reinterpret_cast<const char*>(gl.GetString(GL_EXTENSIONS));
    GLint major = 0;
    gl.GetIntegerv(GL_MAJOR_VERSION, &major);
    GLint minor = 0;
    gl.GetIntegerv(GL_MINOR_VERSION, &minor);
    // Clip control is needed to flip the window's rows in bindRenderTargetFramebuffer. It comes
    // with GL 4.5 or from GL_ARB_clip_control.
    const bool clipControl = major > 4 || (major == 4 && minor >= 5) ||
                             (extensions && strstr(extensions, "GL_ARB_clip_control"));
    GLint bound = 0, alpha = 0, depth = 0, stencil = 0;
    // The bit counts belong to framebuffer 0. The window's framebuffer is bound only for the
    // queries, and the previous binding is put back.
    gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.GetIntegerv(GL_ALPHA_BITS, &alpha);
    gl.GetIntegerv(GL_DEPTH_BITS, &depth);
    gl.GetIntegerv(GL_STENCIL_BITS, &stencil);
    gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    // The window must offer alpha, a 24-bit depth and an 8-bit stencil, as the offscreen back
    // buffer with the D24S8 default would.
    windowBuffersKnown = clipControl && alpha >= 8 && depth >= 24 && stencil >= 8 ? 1 : 2;
  }
  return windowBuffersKnown == 1;
}

bool HostDevice::canDrawIntoWindow() {
  // With kept frames, drawing into the window needs a swap that keeps the back buffer. Otherwise
  // readPresentedFrame would read undefined pixels.
  return windowFitsBackBuffer() && (!keepFrames || window->swapKeepsBackBuffer());
}

bool HostDevice::makeOffscreenBackBuffer() {
  // The texture and framebuffer are made once per back buffer and reused across switches.
  // freeBackBuffer deletes them.
  if (backBufferFramebuffer) return true;
  GLsizei w = static_cast<GLsizei>(params.backBufferWidth), h = static_cast<GLsizei>(params.backBufferHeight);
  gl.GenTextures(1, &backBufferTexture);
  gl.BindTexture(GL_TEXTURE_2D, backBufferTexture);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // BGRA with 8_8_8_8_REV stores each pixel as one 32-bit 0xAARRGGBB value, the layout the
  // device's colours and read-backs use.
  gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
  gl.BindTexture(GL_TEXTURE_2D, 0);
  // Binding and unbinding GL_TEXTURE_2D changed the active unit. All eight stage bits are set so
  // each stage's texture is bound again at the next draw.
  stagesDirty = 0xFF;  // the unit's binding changed behind the stage cache
  GLint bound = 0;
  // The framebuffer binding is saved and restored, so making the back buffer does not move the
  // current render target.
  gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  gl.GenFramebuffers(1, &backBufferFramebuffer);
  gl.BindFramebuffer(GL_FRAMEBUFFER, backBufferFramebuffer);
  gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backBufferTexture, 0);
  gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
  return true;
}

// Switches the back buffer between the window's framebuffer and the offscreen one. The contents do not carry
// over: they are undefined after a present anyway.
void HostDevice::useDirectBackBuffer(bool direct) {
  if (direct == directBackBuffer) return;
  directBackBuffer = direct;
  if (direct) {
    // Framebuffer 0 is the window's. bindRenderTargetFramebuffer reads this field.
    backBuffer->framebuffer = 0;
    GLint bound = 0;
    gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.ReadBuffer(GL_BACK);  // an offscreen window's surface reads GL_FRONT by default
    gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
  } else {
    makeOffscreenBackBuffer();
    backBuffer->framebuffer = backBufferFramebuffer;
  }
  // Rebinds only when the back buffer is the current target. Another render target stays bound,
  // and the back buffer's new framebuffer takes effect when setRenderTarget selects it.
  if (currentRenderTarget == backBuffer) {
    bindRenderTargetFramebuffer();
    applyViewport();
  }
}

// The GL row of the lowest of `height` rows starting at row `top` of the current render target.
int HostDevice::glRow(int top, int height) const {
  // With flipped rows, for example a target 600 rows high, top 10 and height 20 give GL row 570.
  return targetFlipped() ? static_cast<int>(currentRenderTarget->desc.height) - top - height : top;
}

void HostDevice::freeBackBuffer() {
  if (backBuffer) {
    // The framebuffer field is cleared before release. A surface the caller still holds then
    // points at the window rather than at a framebuffer about to be deleted.
    backBuffer->framebuffer = 0;
    backBuffer->release();
    backBuffer = nullptr;
  }
  if (backBufferFramebuffer) gl.DeleteFramebuffers(1, &backBufferFramebuffer);
  backBufferFramebuffer = 0;
  if (backBufferTexture) gl.DeleteTextures(1, &backBufferTexture);
  backBufferTexture = 0;
  // Records that no offscreen back buffer exists any more. The next makeBackBuffer chooses the
  // mode afresh.
  directBackBuffer = false;
  if (autoDepthStencil) {
    autoDepthStencil->release();
    autoDepthStencil = nullptr;
  }
  // The current targets are cleared because they may be the surfaces just released.
  currentRenderTarget = nullptr;
  currentDepthStencil = nullptr;
}

// Binds the current render target's framebuffer with the current depth-stencil attached when it covers it.
void HostDevice::bindRenderTargetFramebuffer() {
  if (!currentRenderTarget) return;
  gl.BindFramebuffer(GL_FRAMEBUFFER, currentRenderTarget->framebuffer);
  // The window's rows run bottom up: its framebuffer takes clip space upside down, which keeps the projection,
  // the winding and the rasteriser's top-left rule of the framebuffers whose row 0 is the top one.
  if (targetFlipped() != clipUpperLeft) {
    clipUpperLeft = !clipUpperLeft;
    gl.ClipControl(clipUpperLeft ? GL_UPPER_LEFT : GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
  }
  if (targetFlipped()) return;  // the window's own depth and stencil buffers
  GLuint depth = 0;
  bool stencil = false;
  // A depth-stencil smaller than the render target in either direction is detached instead of
  // attached. Drawing then runs without depth.
  if (currentDepthStencil && currentDepthStencil->desc.width >= currentRenderTarget->desc.width &&
      currentDepthStencil->desc.height >= currentRenderTarget->desc.height) {
    depth = currentDepthStencil->renderbuffer;
    stencil = hasStencil(currentDepthStencil->desc.format);
  }
  gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  // For D24S8 the same renderbuffer also serves as the stencil attachment. Other formats detach
  // any stencil that was attached.
  gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil ? depth : 0);
}

HostResult HostDevice::getDeviceCaps(HostCaps* out) {
  if (!out) return HD_ERR_INVALIDCALL;
  *out = caps;
  return HD_OK;
}

uint32_t HostDevice::getAvailableTextureMem() { return kTextureMemory; }

HostResult HostDevice::getCreationParameters(uint32_t* flags) {
  if (!flags) return HD_ERR_INVALIDCALL;
  *flags = behaviourFlags;
  return HD_OK;
}

bool HostDevice::onDeviceThread() const { return std::this_thread::get_id() == deviceThread; }

uint32_t HostDevice::depthStencilRenderbuffer() const {
  return autoDepthStencil ? autoDepthStencil->renderbuffer : 0;
}

// ---- Loss and reset --------------------------------------------------------------------------------------

void HostDevice::simulateDeviceLoss(int lostChecks, int failingResets) {
  // `lostState` is 0 when working, 1 when lost, and 2 when it may be reset. Losing also ends any
  // open scene.
  lostState = 1;
  lostChecksLeft = lostChecks;
  failingResetsLeft = failingResets;
  inScene = false;
}

// For example, simulateDeviceLoss(2, 0) gives DEVICELOST on two calls, then DEVICENOTRESET until
// reset() succeeds.
HostResult HostDevice::testCooperativeLevel() {
  if (lostState == 1) {
    if (lostChecksLeft > 0) {
      --lostChecksLeft;
      return HD_ERR_DEVICELOST;
    }
    lostState = 2;
  }
  return lostState == 2 ? HD_ERR_DEVICENOTRESET : HD_OK;
}

HostResult HostDevice::reset(HostPresentParameters* newParams) {
  if (!newParams) return HD_ERR_INVALIDCALL;
  // A device still in state 1 cannot be reset. testCooperativeLevel has to be called until it
  // reports DEVICENOTRESET.
  if (lostState == 1) return HD_ERR_DEVICELOST;
  // Each simulated failing reset uses up one count and leaves the device waiting for another
  // reset.
  if (failingResetsLeft > 0) {
    --failingResetsLeft;
    lostState = 2;
    return HD_ERR_DEVICELOST;
  }
  // Default-pool objects and extra references to the back buffer must be gone, as the real device demands.
  if (defaultPoolObjects.load() > 0 || (backBuffer && backBuffer->references() > 1)) {
    lostState = 2;
    return HD_ERR_INVALIDCALL;
  }
  HostPresentParameters next = *newParams;
  if (next.backBufferWidth == 0 || next.backBufferHeight == 0) {
    int w = 0, h = 0;
    window->clientSize(&w, &h);
    next.backBufferWidth = static_cast<uint32_t>(w);
    next.backBufferHeight = static_cast<uint32_t>(h);
  }
  // Framebuffer 0 is bound before the old framebuffers are deleted, so no deleted name stays
  // bound.
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  freeBackBuffer();
  params = next;
  // If the new back buffer is incomplete, the device stays in state 2 and can be reset again with
  // other parameters.
  if (!makeBackBuffer()) {
    lostState = 2;
    return HD_ERR_NOTAVAILABLE;
  }
  // Reset returns every render state, transform, light and stage to its defaults, as at creation.
  setDefaultStates();
  window->setBackBufferSize(static_cast<int>(params.backBufferWidth), static_cast<int>(params.backBufferHeight));
  window->setSwapInterval(params.presentationInterval == HD_PRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
  // Frames presented before the reset are gone, so readPresentedFrame returns false until the next
  // present.
  presentedInBackBuffer = false;
  frameKept = false;
  lostState = 0;
  inScene = false;
  *newParams = params;
  return HD_OK;
}

// ---- Scenes and presentation -----------------------------------------------------------------------------

HostResult HostDevice::beginScene() {
  if (inScene) return HD_ERR_INVALIDCALL;
  inScene = true;
  return HD_OK;
}

HostResult HostDevice::endScene() {
  if (!inScene) return HD_ERR_INVALIDCALL;
  inScene = false;
  return HD_OK;
}

HostResult HostDevice::present() {
  // State changed by another drawer is taken back first, so a present without a draw in between
  // still leaves GL in the device's state.
  if (foreignDrawing) takeBackFromForeignDrawing();
  // A lost device neither blits nor swaps.
  if (lostState != 0) return HD_ERR_DEVICELOST;
  GLint bw = static_cast<GLint>(params.backBufferWidth), bh = static_cast<GLint>(params.backBufferHeight);
  // The scissor would limit the blit, so it is switched off for the copy to the window.
  gl.Disable(GL_SCISSOR_TEST);
  if (!directBackBuffer) {
    // Row 0 of the back buffer is the top row; the window's row 0 is the bottom one.
    int dw = 0, dh = 0;
    surfaceSize(window, &dw, &dh);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, backBuffer->framebuffer);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The destination rows run from dh down to 0, which turns the top-first back buffer upright in
    // the window. Linear filtering is used only when the sizes differ.
    gl.BlitFramebuffer(0, 0, bw, bh, 0, dh, dw, 0, GL_COLOR_BUFFER_BIT,
                      dw == bw && dh == bh ? GL_NEAREST : GL_LINEAR);
  }
  window->swapBuffers();
  // Records which buffer holds the frame just shown: the window's or the offscreen one.
  // readPresentedFrame and setPresentedFrameAside read from it.
  if (keepFrames) {
    presentedInBackBuffer = true;
    presentedFromWindow = directBackBuffer;
    frameKept = false;
  }
  // The window may have changed size: the next frame draws where it can be shown without a copy if possible.
  useDirectBackBuffer(canDrawIntoWindow());
  bindRenderTargetFramebuffer();
  ++presentCount;
  return HD_OK;
}

void HostDevice::keepPresentedFrame(bool on) {
  keepFrames = on;
  // Turning keeping off also drops any held or stored frame, so readPresentedFrame returns false.
  if (!on) {
    holdFrames = presentedInBackBuffer = frameKept = false;
  } else if (backBuffer) {
    // canDrawIntoWindow depends on `keepFrames`. Turning keeping on may force drawing offscreen
    // when the swap does not keep the window's back buffer.
    useDirectBackBuffer(canDrawIntoWindow());
  }
}

void HostDevice::holdPresentedFrame() { holdFrames = true; }

void HostDevice::setPresentedFrameAside() {
  // The presented frame counts as gone from the back buffer. Only a held frame is copied aside
  // first.
  presentedInBackBuffer = false;
  if (!holdFrames) return;
  const GLint bw = static_cast<GLint>(params.backBufferWidth), bh = static_cast<GLint>(params.backBufferHeight);
  // The copy's storage is made on first use and remade when the back-buffer size has changed.
  if (!keptFrameFramebuffer || keptFrameWidth != params.backBufferWidth || keptFrameHeight != params.backBufferHeight) {
    if (!keptFrameFramebuffer) gl.GenFramebuffers(1, &keptFrameFramebuffer);
    if (!keptFrameRenderbuffer) gl.GenRenderbuffers(1, &keptFrameRenderbuffer);
    gl.BindRenderbuffer(GL_RENDERBUFFER, keptFrameRenderbuffer);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, bw, bh);
    gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, keptFrameFramebuffer);
    gl.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, keptFrameRenderbuffer);
    keptFrameWidth = params.backBufferWidth;
    keptFrameHeight = params.backBufferHeight;
  }
  // The copy stores rows top first, like the offscreen back buffer.
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, presentedFromWindow ? 0 : backBufferFramebuffer);
  gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, keptFrameFramebuffer);
  // A frame taken from the window is flipped so the copy stores rows top first, as the offscreen
  // back buffer does.
  if (presentedFromWindow) gl.BlitFramebuffer(0, 0, bw, bh, 0, bh, bw, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  else gl.BlitFramebuffer(0, 0, bw, bh, 0, 0, bw, bh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  frameKept = true;
  // The draw and read bindings changed above, so the current render target is bound again.
  bindRenderTargetFramebuffer();
}

bool HostDevice::readPresentedFrame(std::vector<uint32_t>& pixels, uint32_t* width, uint32_t* height) {
  // Reads nothing unless keeping is on and the back buffer still holds the frame or a copy was
  // stored.
  if (!keepFrames || (!presentedInBackBuffer && !frameKept)) return false;
  const uint32_t w = presentedInBackBuffer ? params.backBufferWidth : keptFrameWidth;
  const uint32_t h = presentedInBackBuffer ? params.backBufferHeight : keptFrameHeight;
  // The back buffer is preferred while it still holds the frame: the window (0) or the offscreen
  // framebuffer. Otherwise the stored copy is read.
  const GLuint source = !presentedInBackBuffer ? keptFrameFramebuffer : presentedFromWindow ? 0 : backBufferFramebuffer;
  pixels.resize(static_cast<size_t>(w) * h);
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, source);
  gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
  // Pixels arrive as 32-bit 0xAARRGGBB values, the same layout as offscreen plain surfaces.
  gl.ReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
               pixels.data());
  bindRenderTargetFramebuffer();
  if (presentedInBackBuffer && presentedFromWindow) {
    // The window's rows run bottom up.
    uint32_t* rows = pixels.data();
    // The `h > 0` test keeps `h - 1` from wrapping for an empty frame. For h = 4 rows, 0↔3 and 1↔2
    // are swapped.
    for (uint32_t top = 0, bottom = h - 1; h > 0 && top < bottom; ++top, --bottom)
      std::swap_ranges(rows + static_cast<size_t>(top) * w, rows + static_cast<size_t>(top + 1) * w,
                       rows + static_cast<size_t>(bottom) * w);
  }
  *width = w;
  *height = h;
  return true;
}

HostResult HostDevice::clear(uint32_t rectCount, const int32_t* rects, uint32_t flags, uint32_t colour, float z,
                             uint32_t stencil) {
  // A lost device ignores clears but reports success.
  if (lostState != 0) return HD_OK;
  // Clearing depth or stencil needs a depth-stencil surface. Without one, nothing is cleared, not
  // even the colour.
  if ((flags & (HD_CLEAR_ZBUFFER | HD_CLEAR_STENCIL)) && !currentDepthStencil) return HD_ERR_INVALIDCALL;
  backBufferWillChange();
  GLbitfield mask = 0;
  if (flags & HD_CLEAR_TARGET) {
    float c[4];
    colourOf(colour, c);
    gl.ClearColor(c[0], c[1], c[2], c[3]);
    // glClear honours the write masks, so they are opened for the clear and set back from the
    // render states afterwards.
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & HD_CLEAR_ZBUFFER) {
    gl.ClearDepth(z);
    gl.DepthMask(GL_TRUE);
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (flags & HD_CLEAR_STENCIL) {
    gl.ClearStencil(static_cast<GLint>(stencil));
    gl.StencilMask(0xFFFFFFFFu);
    mask |= GL_STENCIL_BUFFER_BIT;
  }
  // The viewport limits every clear; rectangles (left, top, right, bottom) limit it further.
  int vx0 = static_cast<int>(viewport.x), vy0 = static_cast<int>(viewport.y);
  int vx1 = vx0 + static_cast<int>(viewport.width), vy1 = vy0 + static_cast<int>(viewport.height);
  // Without rectangles, one pass clears the whole viewport.
  uint32_t count = rects && rectCount ? rectCount : 1;
  for (uint32_t i = 0; i < count; ++i) {
    int x0 = vx0, y0 = vy0, x1 = vx1, y1 = vy1;
    if (rects && rectCount) {
      x0 = std::max(x0, rects[i * 4]);
      y0 = std::max(y0, rects[i * 4 + 1]);
      x1 = std::min(x1, rects[i * 4 + 2]);
      y1 = std::min(y1, rects[i * 4 + 3]);
    }
    // A rectangle that is empty after clipping is skipped. No rectangle is read past `rectCount`.
    if (x1 <= x0 || y1 <= y0) continue;
    // A clear of the whole target goes unscissored: the rasteriser then clears it without drawing.
    const bool whole = currentRenderTarget && x0 == 0 && y0 == 0 &&
                       x1 == static_cast<int>(currentRenderTarget->desc.width) &&
                       y1 == static_cast<int>(currentRenderTarget->desc.height);
    if (whole) {
      gl.Disable(GL_SCISSOR_TEST);
    } else {
      gl.Enable(GL_SCISSOR_TEST);
      // Scissor rows count from GL's bottom row on flipped targets, so the top row is turned
      // through glRow.
      gl.Scissor(x0, glRow(y0, y1 - y0), x1 - x0, y1 - y0);
    }
    gl.Clear(mask);
  }
  gl.Disable(GL_SCISSOR_TEST);
  // Put back the write masks of the render states.
  applyRenderState(HD_RS_COLORWRITEENABLE, renderStates[HD_RS_COLORWRITEENABLE]);
  applyRenderState(HD_RS_ZWRITEENABLE, renderStates[HD_RS_ZWRITEENABLE]);
  applyRenderState(HD_RS_STENCILWRITEMASK, renderStates[HD_RS_STENCILWRITEMASK]);
  return HD_OK;
}

// ---- Viewport and transforms -----------------------------------------------------------------------------

HostResult HostDevice::setViewport(const HostViewport* vp) {
  if (!vp || !currentRenderTarget) return HD_ERR_INVALIDCALL;
  // The sum is taken in 64 bits, so a huge x or width cannot wrap past the check. The viewport
  // must lie inside the render target.
  if (static_cast<uint64_t>(vp->x) + vp->width > currentRenderTarget->desc.width ||
      static_cast<uint64_t>(vp->y) + vp->height > currentRenderTarget->desc.height)
    return HD_ERR_INVALIDCALL;
  viewport = *vp;
  applyViewport();
  return HD_OK;
}

HostResult HostDevice::getViewport(HostViewport* vp) {
  if (!vp) return HD_ERR_INVALIDCALL;
  *vp = viewport;
  return HD_OK;
}

void HostDevice::applyViewport() {
  // The viewport's top is turned into GL's bottom row on flipped targets, as the scissor is in
  // clear().
  gl.Viewport(static_cast<GLint>(viewport.x), glRow(static_cast<int>(viewport.y), static_cast<int>(viewport.height)),
             static_cast<GLsizei>(viewport.width), static_cast<GLsizei>(viewport.height));
  gl.DepthRange(viewport.minZ, viewport.maxZ);
  // The pixel-centre offsets in applyTransforms depend on the viewport size, so the matrices are
  // rebuilt at the next draw.
  transformsDirty = true;
}

HostResult HostDevice::setTransform(HostTransformState state, const float* m) {
  if (!m) return HD_ERR_INVALIDCALL;
  // Only world, view and projection are kept. Any other state is refused.
  float* target = state == HD_TS_WORLD ? world : state == HD_TS_VIEW ? view : state == HD_TS_PROJECTION ? projection
                                                                                                         : nullptr;
  if (!target) return HD_ERR_INVALIDCALL;
  memcpy(target, m, 16 * sizeof(float));
  transformsDirty = true;
  // Light positions go through the view matrix, so they are set again at the next draw.
  if (state == HD_TS_VIEW) lightsDirty = true;
  return HD_OK;
}

HostResult HostDevice::getTransform(HostTransformState state, float* m) {
  const float* source = state == HD_TS_WORLD ? world : state == HD_TS_VIEW ? view
                                                     : state == HD_TS_PROJECTION ? projection : nullptr;
  if (!source || !m) return HD_ERR_INVALIDCALL;
  memcpy(m, source, 16 * sizeof(float));
  return HD_OK;
}

void HostDevice::applyTransforms(bool pretransformed) {
  // A zero width or height is taken as 1, so the scale and offset below do not divide by zero.
  float w = viewport.width ? static_cast<float>(viewport.width) : 1.0f;
  float h = viewport.height ? static_cast<float>(viewport.height) : 1.0f;
  float projectionGL[16];
  if (pretransformed) {
    // Render-target pixels (centres on integers) to the viewport's clip space, depth 0..1 to -1..1.
    identity(projectionGL);
    // Maps pixel x to 2x/w + (1 − 2·vx)/w − 1. For w = 800 and vx = 0, pixel centre 0 lands at −1
    // + 1/800, half a pixel in from the edge.
    projectionGL[0] = 2.0f / w;
    projectionGL[5] = 2.0f / h;
    // Together with the −1 below, depth z becomes 2z − 1, so 0..1 maps to GL's −1..1.
    projectionGL[10] = 2.0f;
    projectionGL[12] = (1.0f - 2.0f * static_cast<float>(viewport.x)) / w - 1.0f;
    projectionGL[13] = (1.0f - 2.0f * static_cast<float>(viewport.y)) / h - 1.0f;
    projectionGL[14] = -1.0f;
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadMatrixf(projectionGL);
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    // Leaves the matrices marked dirty, so the next draw that is not pre-transformed loads the
    // world, view and projection again.
    transformsDirty = true;  // the next untransformed draw loads the device's matrices again
    lastPretransformed = true;
    return;
  }
  // Device clip space to GL: half a pixel right and down (pixel centres on integers), y down the stored rows,
  // depth 0..1 to -1..1.
  float fix[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 2, 0, 1.0f / w, 1.0f / h, -1, 1};
  // With row vectors, projection then fix is `projection × fix`. The row-major device matrix loads
  // unchanged, since GL's column-major layout reads it as the same transform.
  multiply(projection, fix, projectionGL);
  gl.MatrixMode(GL_PROJECTION);
  gl.LoadMatrixf(projectionGL);
  float modelView[16];
  multiply(world, view, modelView);
  gl.MatrixMode(GL_MODELVIEW);
  // The lights are placed while only the view matrix is loaded, so their positions are in world
  // space. The model-view replaces it straight after.
  if (lightsDirty) {
    gl.LoadMatrixf(view);
    applyLights();
  }
  gl.LoadMatrixf(modelView);
  transformsDirty = false;
  lastPretransformed = false;
}

void HostDevice::beginForeignDrawing() {
  // Before another drawer uses GL, the current render target is bound, program and sampler objects
  // are unbound, and unit 0 is made active. The other drawer then starts from a known state.
  backBufferWillChange();
  bindRenderTargetFramebuffer();
  hostdevice::forgetProgram();
  for (int unit = 0; unit < kStages; unit++) gl.BindSampler(static_cast<GLuint>(unit), 0);
  gl.ActiveTexture(GL_TEXTURE0);
  foreignDrawing = true;
}

// The state another drawer changed goes to GL again: render states now, the rest at this draw.
void HostDevice::takeBackFromForeignDrawing() {
  // Everything a foreign drawer may have changed is marked dirty or applied again. This includes
  // the cached program and client arrays, the array buffer and the ARB fragment program.
  foreignDrawing = false;
  hostdevice::forgetProgram();
  hostdevice::forgetClientArrays();
  gl.Disable(GL_FRAGMENT_PROGRAM_ARB);
  gl.BindBuffer(GL_ARRAY_BUFFER, 0);
  for (int state = 0; state < HD_RS_COUNT; state++) applyRenderState(static_cast<HostRenderState>(state), renderStates[state]);
  stagesDirty = 0xFF;
  transformsDirty = true;
  lightsDirty = true;
  materialDirty = true;
  pixelShaderConstantsDirty = true;
  gl.MatrixMode(GL_MODELVIEW);
}

void HostDevice::prepareDraw(bool pretransformed) {
  if (foreignDrawing) takeBackFromForeignDrawing();
  backBufferWillChange();
  // A pre-transformed draw always loads its pixel matrix. A draw after one always reloads the
  // device's matrices, even if nothing else changed.
  if (pretransformed || transformsDirty || lastPretransformed) applyTransforms(pretransformed);
  if (lightsDirty && !pretransformed) {
    gl.MatrixMode(GL_MODELVIEW);
    // The model-view is pushed and popped around placing the lights, so the model-view matrix
    // loaded above stays in force.
    gl.PushMatrix();
    gl.LoadMatrixf(view);
    applyLights();
    gl.PopMatrix();
  }
  if (materialDirty) {
    float c[4];
    c[0] = material.diffuse.r, c[1] = material.diffuse.g, c[2] = material.diffuse.b, c[3] = material.diffuse.a;
    gl.Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, c);
    c[0] = material.ambient.r, c[1] = material.ambient.g, c[2] = material.ambient.b, c[3] = material.ambient.a;
    gl.Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, c);
    c[0] = material.specular.r, c[1] = material.specular.g, c[2] = material.specular.b, c[3] = material.specular.a;
    gl.Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, c);
    c[0] = material.emissive.r, c[1] = material.emissive.g, c[2] = material.emissive.b, c[3] = material.emissive.a;
    gl.Materialfv(GL_FRONT_AND_BACK, GL_EMISSION, c);
    // GL accepts shininess only from 0 to 128, so the material's power is clamped.
    gl.Materialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(material.power, 0.0f, 128.0f));
    materialDirty = false;
  }
  // Pre-transformed vertices are never lit.
  bool lit = renderStates[HD_RS_LIGHTING] != 0 && !pretransformed;
  if (lit) gl.Enable(GL_LIGHTING);
  else gl.Disable(GL_LIGHTING);
}

// ---- Render states ---------------------------------------------------------------------------------------

HostResult HostDevice::setRenderState(HostRenderState state, uint32_t value) {
  if (state < 0 || state >= HD_RS_COUNT) return HD_ERR_INVALIDCALL;
  // The value is stored before it is applied. States that work in pairs, such as the blend factors
  // or the alpha function and reference, read their partner from `renderStates`.
  renderStates[state] = value;
  applyRenderState(state, value);
  return HD_OK;
}

HostResult HostDevice::getRenderState(HostRenderState state, uint32_t* value) {
  if (state < 0 || state >= HD_RS_COUNT || !value) return HD_ERR_INVALIDCALL;
  *value = renderStates[state];
  return HD_OK;
}

void HostDevice::applyRenderState(HostRenderState state, uint32_t value) {
  const uint32_t* rs = renderStates;
  switch (state) {
    case HD_RS_ZENABLE:
      if (value) gl.Enable(GL_DEPTH_TEST);
      else gl.Disable(GL_DEPTH_TEST);
      break;
    case HD_RS_ZFUNC: gl.DepthFunc(compareFunc(value)); break;
    case HD_RS_ZWRITEENABLE: gl.DepthMask(value ? GL_TRUE : GL_FALSE); break;
    // A fill mode of 1 gives points and 2 gives lines. Any other value, including the default 3,
    // gives solid fill.
    case HD_RS_FILLMODE: gl.PolygonMode(GL_FRONT_AND_BACK, value == 1 ? GL_POINT : value == 2 ? GL_LINE : GL_FILL); break;
    case HD_RS_SHADEMODE: gl.ShadeModel(value == 1 ? GL_FLAT : GL_SMOOTH); break;
    case HD_RS_ALPHATESTENABLE:
      if (value) gl.Enable(GL_ALPHA_TEST);
      else gl.Disable(GL_ALPHA_TEST);
      break;
    case HD_RS_ALPHAREF:
    case HD_RS_ALPHAFUNC:
      // Only the low byte of the alpha reference counts. For example, 0x80 gives 128/255 ≈ 0.502.
      gl.AlphaFunc(compareFunc(rs[HD_RS_ALPHAFUNC]), static_cast<float>(rs[HD_RS_ALPHAREF] & 0xFF) / 255.0f);
      break;
    case HD_RS_SRCBLEND:
    case HD_RS_DESTBLEND:
      gl.BlendFunc(blendFactor(rs[HD_RS_SRCBLEND]), blendFactor(rs[HD_RS_DESTBLEND]));
      break;
    case HD_RS_BLENDOP: {
      // Blend operations 0 and 1 both add, and values of 6 or more also fall back to adding.
      static const GLenum ops[] = {GL_FUNC_ADD, GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
      gl.BlendEquation(value < 6 ? ops[value] : GL_FUNC_ADD);
      break;
    }
    case HD_RS_ALPHABLENDENABLE:
      if (value) gl.Enable(GL_BLEND);
      else gl.Disable(GL_BLEND);
      break;
    case HD_RS_CULLMODE:
      // Rows are stored top first, so the device's clockwise is GL's counter-clockwise.
      if (value == HD_CULL_CW || value == HD_CULL_CCW) {
        gl.Enable(GL_CULL_FACE);
        gl.CullFace(GL_BACK);
        gl.FrontFace(value == HD_CULL_CW ? GL_CW : GL_CCW);
      } else {
        gl.Disable(GL_CULL_FACE);
      }
      break;
    case HD_RS_DITHERENABLE:
      if (value) gl.Enable(GL_DITHER);
      else gl.Disable(GL_DITHER);
      break;
    case HD_RS_STENCILENABLE:
      if (value) gl.Enable(GL_STENCIL_TEST);
      else gl.Disable(GL_STENCIL_TEST);
      break;
    case HD_RS_STENCILFUNC:
    case HD_RS_STENCILREF:
    case HD_RS_STENCILMASK:
      gl.StencilFunc(compareFunc(rs[HD_RS_STENCILFUNC]), static_cast<GLint>(rs[HD_RS_STENCILREF]),
                    rs[HD_RS_STENCILMASK]);
      break;
    case HD_RS_STENCILFAIL:
    case HD_RS_STENCILZFAIL:
    case HD_RS_STENCILPASS:
      gl.StencilOp(stencilOp(rs[HD_RS_STENCILFAIL]), stencilOp(rs[HD_RS_STENCILZFAIL]),
                  stencilOp(rs[HD_RS_STENCILPASS]));
      break;
    case HD_RS_STENCILWRITEMASK: gl.StencilMask(value); break;
    case HD_RS_COLORWRITEENABLE:
      gl.ColorMask((value & 1) != 0, (value & 2) != 0, (value & 4) != 0, (value & 8) != 0);
      break;
    case HD_RS_AMBIENT: {
      float c[4];
      colourOf(value, c);
      gl.LightModelfv(GL_LIGHT_MODEL_AMBIENT, c);
      break;
    }
    case HD_RS_NORMALIZENORMALS:
      if (value) gl.Enable(GL_NORMALIZE);
      else gl.Disable(GL_NORMALIZE);
      break;
    case HD_RS_COLORVERTEX:
    case HD_RS_DIFFUSEMATERIALSOURCE:
      // Vertex colours feed the diffuse material when asked to (used by draws whose vertices carry colour).
      if (rs[HD_RS_COLORVERTEX] && rs[HD_RS_DIFFUSEMATERIALSOURCE] == HD_MCS_COLOR1) {
        gl.ColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
        gl.Enable(GL_COLOR_MATERIAL);
      } else {
        gl.Disable(GL_COLOR_MATERIAL);
      }
      break;
    case HD_RS_SPECULARENABLE:
      gl.LightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, value ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR);
      break;
    default:
      break;  // kept for getRenderState and the draw code (lighting, texture factor)
  }
}

void HostDevice::setDefaultStates() {
  // All render states are zeroed first, so any state not set below starts at 0.
  memset(renderStates, 0, sizeof renderStates);
  // Depth testing starts on only when the device made its own depth-stencil.
  renderStates[HD_RS_ZENABLE] = params.enableAutoDepthStencil ? 1 : 0;
  renderStates[HD_RS_FILLMODE] = 3;
  renderStates[HD_RS_SHADEMODE] = 2;
  renderStates[HD_RS_ZWRITEENABLE] = 1;
  renderStates[HD_RS_SRCBLEND] = HD_BLEND_ONE;
  renderStates[HD_RS_DESTBLEND] = HD_BLEND_ZERO;
  renderStates[HD_RS_CULLMODE] = HD_CULL_CCW;
  renderStates[HD_RS_ZFUNC] = HD_CMP_LESSEQUAL;
  renderStates[HD_RS_ALPHAFUNC] = HD_CMP_ALWAYS;
  renderStates[HD_RS_STENCILFAIL] = renderStates[HD_RS_STENCILZFAIL] = renderStates[HD_RS_STENCILPASS] =
      HD_STENCILOP_KEEP;
  renderStates[HD_RS_STENCILFUNC] = HD_CMP_ALWAYS;
  renderStates[HD_RS_STENCILMASK] = renderStates[HD_RS_STENCILWRITEMASK] = 0xFFFFFFFFu;
  renderStates[HD_RS_TEXTUREFACTOR] = 0xFFFFFFFFu;
  renderStates[HD_RS_LIGHTING] = 1;
  renderStates[HD_RS_COLORVERTEX] = 1;
  renderStates[HD_RS_DIFFUSEMATERIALSOURCE] = HD_MCS_COLOR1;
  renderStates[HD_RS_AMBIENTMATERIALSOURCE] = HD_MCS_MATERIAL;
  renderStates[HD_RS_COLORWRITEENABLE] = 0xF;
  // A blend operation of 1 selects adding in applyRenderState.
  renderStates[HD_RS_BLENDOP] = 1;
  // Each state is pushed to GL once, so GL matches the table whatever the context held before.
  for (int s = 0; s < HD_RS_COUNT; ++s) applyRenderState(static_cast<HostRenderState>(s), renderStates[s]);
  gl.LightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);

  identity(world);
  identity(view);
  identity(projection);
  transformsDirty = true;
  // Each of the eight lights starts directional and white, with zero alpha, and disabled.
  for (int i = 0; i < 8; ++i) {
    lights[i] = HostLight();
    lights[i].type = HD_LIGHT_DIRECTIONAL;
    lights[i].diffuse = HostColourValue{1, 1, 1, 0};
    lightEnabled[i] = false;
  }
  lightsDirty = true;
  material = HostMaterial();
  materialDirty = true;

  // Texture stages and samplers: stage 0 modulates texture and diffuse, the others are off.
  for (int s = 0; s < kStages; ++s) {
    stageTextures[s] = nullptr;
    memset(stageStates[s], 0, sizeof stageStates[s]);
    stageStates[s][HD_TSS_COLOROP] = s == 0 ? HD_TOP_MODULATE : HD_TOP_DISABLE;
    stageStates[s][HD_TSS_COLORARG1] = HD_TA_TEXTURE;
    stageStates[s][HD_TSS_COLORARG2] = HD_TA_CURRENT;
    stageStates[s][HD_TSS_ALPHAOP] = s == 0 ? HD_TOP_SELECTARG1 : HD_TOP_DISABLE;
    stageStates[s][HD_TSS_ALPHAARG1] = HD_TA_TEXTURE;
    stageStates[s][HD_TSS_ALPHAARG2] = HD_TA_CURRENT;
    stageStates[s][HD_TSS_TEXCOORDINDEX] = static_cast<uint32_t>(s);
    memset(samplerStates[s], 0, sizeof samplerStates[s]);
    samplerStates[s][HD_SAMP_ADDRESSU] = samplerStates[s][HD_SAMP_ADDRESSV] = HD_TADDRESS_WRAP;
    samplerStates[s][HD_SAMP_MAGFILTER] = samplerStates[s][HD_SAMP_MINFILTER] = HD_TEXF_POINT;
    samplerStates[s][HD_SAMP_MIPFILTER] = HD_TEXF_NONE;
  }
  // All eight stage bits are set, so every stage's texture and sampler state is applied at the
  // next draw.
  stagesDirty = 0xFF;
  fvf = 0;
  streamSource = nullptr;
  streamOffset = streamStride = 0;
  pixelShader = nullptr;
  pixelShaderConstantsDirty = true;
  gl.Disable(GL_SCISSOR_TEST);
}

// ---- Lights and material ---------------------------------------------------------------------------------

HostResult HostDevice::setLight(uint32_t index, const HostLight* light) {
  // Only the eight lights that GL's fixed pipeline offers are accepted.
  if (index >= 8 || !light) return HD_ERR_INVALIDCALL;
  lights[index] = *light;
  lightsDirty = true;
  return HD_OK;
}

HostResult HostDevice::lightEnable(uint32_t index, bool enable) {
  if (index >= 8) return HD_ERR_INVALIDCALL;
  lightEnabled[index] = enable;
  lightsDirty = true;
  return HD_OK;
}

HostResult HostDevice::setMaterial(const HostMaterial* m) {
  if (!m) return HD_ERR_INVALIDCALL;
  material = *m;
  materialDirty = true;
  return HD_OK;
}

// GL takes light positions through the model-view matrix in force: the caller loads the view matrix first.
void HostDevice::applyLights() {
  for (int i = 0; i < 8; ++i) {
    GLenum id = GL_LIGHT0 + static_cast<GLenum>(i);
    // Disabled lights are turned off in GL each time, so a light disabled since the last draw does
    // not stay lit.
    if (!lightEnabled[i]) {
      gl.Disable(id);
      continue;
    }
    const HostLight& l = lights[i];
    float c[4] = {l.diffuse.r, l.diffuse.g, l.diffuse.b, l.diffuse.a};
    gl.Lightfv(id, GL_DIFFUSE, c);
    float s[4] = {l.specular.r, l.specular.g, l.specular.b, l.specular.a};
    gl.Lightfv(id, GL_SPECULAR, s);
    float a[4] = {l.ambient.r, l.ambient.g, l.ambient.b, l.ambient.a};
    gl.Lightfv(id, GL_AMBIENT, a);
    if (l.type == HD_LIGHT_DIRECTIONAL) {
      // The device's direction is where the light travels; GL wants the direction towards the light.
      float p[4] = {-l.direction[0], -l.direction[1], -l.direction[2], 0.0f};
      gl.Lightfv(id, GL_POSITION, p);
      gl.Lightf(id, GL_CONSTANT_ATTENUATION, 1.0f);
      gl.Lightf(id, GL_LINEAR_ATTENUATION, 0.0f);
      gl.Lightf(id, GL_QUADRATIC_ATTENUATION, 0.0f);
    } else {
      float p[4] = {l.position[0], l.position[1], l.position[2], 1.0f};
      gl.Lightfv(id, GL_POSITION, p);
      gl.Lightf(id, GL_CONSTANT_ATTENUATION, l.attenuation0);
      gl.Lightf(id, GL_LINEAR_ATTENUATION, l.attenuation1);
      gl.Lightf(id, GL_QUADRATIC_ATTENUATION, l.attenuation2);
    }
    // A cutoff of 180 degrees turns off GL's spot cone, so every light shines in all directions.
    gl.Lightf(id, GL_SPOT_CUTOFF, 180.0f);
    gl.Enable(id);
  }
  lightsDirty = false;
}

// ---- Surfaces --------------------------------------------------------------------------------------------

HostResult HostDevice::getBackBuffer(uint32_t swapChain, uint32_t index, HostSurface** surface) {
  // Only swap chain 0 and buffer 0 exist. The reference added here is the caller's to release, and
  // reset() refuses while it is held.
  if (!surface || swapChain != 0 || index != 0 || !backBuffer) return HD_ERR_INVALIDCALL;
  backBuffer->addRef();
  *surface = backBuffer;
  return HD_OK;
}

HostResult HostDevice::getRenderTarget(uint32_t index, HostSurface** surface) {
  if (!surface || index != 0 || !currentRenderTarget) return HD_ERR_INVALIDCALL;
  currentRenderTarget->addRef();
  *surface = currentRenderTarget;
  return HD_OK;
}

HostResult HostDevice::setRenderTarget(uint32_t index, HostSurface* surface) {
  if (foreignDrawing) takeBackFromForeignDrawing();
  // A target needs a framebuffer of its own. The back buffer is the exception, as its framebuffer
  // is 0 when drawing goes straight into the window.
  if (index != 0 || !surface || (!surface->framebuffer && surface != backBuffer)) return HD_ERR_INVALIDCALL;
  currentRenderTarget = surface;
  bindRenderTargetFramebuffer();
  // A new render target takes a viewport covering it.
  viewport = HostViewport{0, 0, surface->desc.width, surface->desc.height, 0.0f, 1.0f};
  applyViewport();
  return HD_OK;
}

HostResult HostDevice::getDepthStencilSurface(HostSurface** surface) {
  if (!surface) return HD_ERR_INVALIDCALL;
  if (!currentDepthStencil) return HD_ERR_NOTFOUND;
  currentDepthStencil->addRef();
  *surface = currentDepthStencil;
  return HD_OK;
}

HostResult HostDevice::setDepthStencilSurface(HostSurface* surface) {
  // Null is accepted and detaches the depth-stencil at the next bind. Any other surface must be a
  // depth-stencil.
  if (surface && surface->kind != HostSurface::DepthStencil) return HD_ERR_INVALIDCALL;
  currentDepthStencil = surface;
  bindRenderTargetFramebuffer();
  return HD_OK;
}

HostResult HostDevice::createDepthStencilSurface(uint32_t width, uint32_t height, HostFormat format,
                                                 HostSurface** surface) {
  if (!surface || width == 0 || height == 0) return HD_ERR_INVALIDCALL;
  if (!isDepthFormat(format)) return HD_ERR_NOTAVAILABLE;
  HostSurface* s = new HostSurface();
  s->kind = HostSurface::DepthStencil;
  s->device = this;
  s->desc.format = format;
  s->desc.usage = HD_USAGE_DEPTHSTENCIL;
  s->desc.width = width;
  s->desc.height = height;
  gl.GenRenderbuffers(1, &s->renderbuffer);
  gl.BindRenderbuffer(GL_RENDERBUFFER, s->renderbuffer);
  gl.RenderbufferStorage(GL_RENDERBUFFER, depthInternalFormat(format), static_cast<GLsizei>(width),
                        static_cast<GLsizei>(height));
  gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
  // Counted in the default pool: reset() refuses with INVALIDCALL until each such surface has been
  // released.
  trackDefaultPool(1);
  s->countsInDefaultPool = true;
  *surface = s;
  return HD_OK;
}

HostResult HostDevice::createOffscreenPlainSurface(uint32_t width, uint32_t height, HostFormat format, HostPool pool,
                                                   HostSurface** surface) {
  if (!surface || width == 0 || height == 0) return HD_ERR_INVALIDCALL;
  if (!isColourFormat(format)) return HD_ERR_NOTAVAILABLE;
  HostSurface* s = new HostSurface();
  s->kind = HostSurface::OffscreenPlain;
  s->device = this;
  s->desc.format = format;
  s->desc.pool = pool;
  s->desc.width = width;
  s->desc.height = height;
  // One zeroed 32-bit value per pixel. lockRect hands this buffer out, and getRenderTargetData
  // fills it.
  s->memory.assign(static_cast<size_t>(width) * height, 0);
  *surface = s;
  return HD_OK;
}

HostResult HostDevice::getRenderTargetData(HostSurface* renderTarget, HostSurface* destination) {
  // Source and destination must be the same size, because the read-back copies the whole target
  // without scaling.
  if (!renderTarget || !destination || (!renderTarget->framebuffer && renderTarget != backBuffer) ||
      destination->kind != HostSurface::OffscreenPlain || destination->desc.width != renderTarget->desc.width ||
      destination->desc.height != renderTarget->desc.height)
    return HD_ERR_INVALIDCALL;
  if (lostState != 0) return HD_ERR_DEVICELOST;
  // The back buffer's framebuffer is 0 while drawing goes into the window, so the read then comes
  // from the window's buffer.
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, renderTarget->framebuffer);
  gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
  const GLsizei w = static_cast<GLsizei>(renderTarget->desc.width), h = static_cast<GLsizei>(renderTarget->desc.height);
  gl.ReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, destination->memory.data());
  bindRenderTargetFramebuffer();
  // Only the window's rows run bottom up. An offscreen back buffer or a render target already
  // stores its rows top first.
  if (renderTarget == backBuffer && directBackBuffer) {
    // The window's rows run bottom up.
    uint32_t* rows = destination->memory.data();
    for (GLsizei top = 0, bottom = h - 1; top < bottom; ++top, --bottom)
      std::swap_ranges(rows + static_cast<size_t>(top) * w, rows + static_cast<size_t>(top + 1) * w,
                       rows + static_cast<size_t>(bottom) * w);
  }
  return HD_OK;
}
