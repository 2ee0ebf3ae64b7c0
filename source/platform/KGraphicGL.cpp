// OpenGL graphics: loading, textures (uploaded on the window's thread), back-buffer capture, render targets
// on framebuffer objects, releasing, and the list of graphics.
#include "platform/KGraphicGL.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/d3d/HostDevice.h"
#include "host/d3d/HostGL.h"
#include "platform/KObjectList.h"
#include "platform/KResourceArchive.h"
#include "platform/KPixelImage.h"
#include "platform/KSystem.h"
#include "platform/KWindowGL.h"

namespace {

// Guards g_graphics; it is recursive so that code holding the lock through listLock() can still
// call graphicCount or the target walks below without deadlocking.
std::recursive_mutex g_listLock;
KObjectList<KGraphicGL> g_graphics;

// Texture names given up off the window's thread, deleted at the next drawing.
std::mutex g_releasedLock;
std::vector<unsigned> g_releasedTextures;

// The current render target and the three before it.
KGraphicGL* g_targetStack[4] = {};

// Smallest power of two at or above n, capped at 1 << 30. For example, 300 gives 512, 64 stays 64,
// and 0 or any negative n gives 1.
int powerOfTwoNotBelow(int n) {
  int p = 1;
  while (p < n && p < (1 << 30)) p <<= 1;
  return p;
}

// GL calls may be made directly only when this is true; otherwise the work is deferred to
// prepareDrawing or to the first bind.
bool onGLThread() {
  KWindowGL* window = KGraphicGL::boundWindow;
  return window && window->onGLThread();
}

}  // namespace

KWindowGL* KGraphicGL::boundWindow = nullptr;

std::recursive_mutex& KGraphicGL::listLock() { return g_listLock; }

int KGraphicGL::graphicCount() {
  std::lock_guard<std::recursive_mutex> lock(g_listLock);
  return g_graphics.count;
}

// Each graphic enters the shared list on construction, so the render-target walks in
// releaseTargetSurfaces and restoreTargetSurfaces reach it.
KGraphicGL::KGraphicGL()
    : filter(hgl::kNearest),
      sourceBlend(hgl::kSrcAlpha),
      destinationBlend(hgl::kOneMinusSrcAlpha),
      wrap(hgl::kClampToEdge),
      target(hgl::kTexture2D) {
  std::lock_guard<std::recursive_mutex> lock(g_listLock);
  g_graphics.append(this);
}

// Unlinked before release, so a list walk on another thread cannot reach the graphic while it is
// being torn down.
KGraphicGL::~KGraphicGL() {
  {
    std::lock_guard<std::recursive_mutex> lock(g_listLock);
    g_graphics.unlink(this);
  }
  release();
  delete[] keptPixels;
  keptPixels = nullptr;
  image_.freePixels();
}

// A new window's GL state is unknown, so any open targets are forgotten and the draw-state cache
// is dropped.
void KGraphicGL::attachWindow(KWindowGL* window) {
  boundWindow = window;
  std::fill(g_targetStack, g_targetStack + 4, nullptr);
  resetDrawStateCache();
}

bool KGraphicGL::prepareDrawing() {
  KWindowGL* window = boundWindow;
  if (!window || !window->prepareGL()) return false;
  std::vector<unsigned> released;
  {
    std::lock_guard<std::mutex> lock(g_releasedLock);
    // The pending names are swapped out under the lock so that DeleteTextures runs without holding
    // it; new releases start a fresh vector.
    released.swap(g_releasedTextures);
  }
  if (!released.empty()) {
    hostGL().DeleteTextures(static_cast<int>(released.size()), released.data());
    // A deleted name may still be recorded as bound in the cache, so the cache is reset.
    resetDrawStateCache();
  }
  return true;
}

// Mode 0 decodes and uploads, mode 1 only decodes into image_, and mode 2 uploads pixels already
// decoded and reads no file.
bool KGraphicGL::loadImageFile(const char* filePath, int mode) {
  if (mode < 0 || mode > 2 || !filePath) return false;
  if (mode == 2) return loadImageMemory(filePath, nullptr, 0, 2);
  char* data = nullptr;
  uint32_t size = 0;
  if (!readWholeResource(filePath, &data, &size)) {
    notePictureProblem("there is no such file");
    return false;
  }
  // Copied only after the read succeeds; snprintf truncates to the 260-byte field and always
  // terminates it.
  snprintf(path, sizeof path, "%s", filePath);
  const bool ok = loadImageMemory(filePath, reinterpret_cast<const unsigned char*>(data), size, mode);
  delete[] data;
  return ok;
}

bool KGraphicGL::loadImageMemory(const char* name, const unsigned char* data, size_t size, int mode) {
  if (mode < 0 || mode > 2) return false;
  // A decode replaces everything first: release also frees any earlier decoded pixels in image_.
  if (mode == 0 || mode == 1) {
    release();
    imageType = name ? imageTypeOfPath(name) : -1;
    if (!image_.decode(imageType, data, size)) return false;
    // Format 1 always counts as high quality; other formats take the decoder's flag.
    highQuality = image_.format == 1 ? 1 : image_.highQuality;
    hasAlpha = image_.hasAlpha;
    imageWidth_ = static_cast<float>(static_cast<uint32_t>(image_.width));
    imageHeight_ = static_cast<float>(static_cast<uint32_t>(image_.height));
  }
  if (mode == 0 || mode == 2) {
    // Formats 2 and 3 are passed on as compressed blocks, uploaded as DXT5 when hasAlpha is set
    // and as DXT1 otherwise.
    const bool compressed = image_.format == 2 || image_.format == 3;
    const bool ok = image_.pixels &&
                    uploadPixels(image_.pixels, image_.width, image_.height, compressed,
                                 compressed ? dxtBlockBytes(image_.format, image_.width, image_.height) : 0);
    // The decoded pixels are freed after every upload attempt, so a second mode-2 call without a
    // new decode finds no pixels and returns false.
    image_.freePixels();
    return ok;
  }
  return true;
}

// The unnamed quality argument is ignored; pixel-created graphics always count as high quality.
bool KGraphicGL::createFromPixels(const uint32_t* pixels, int width, int height, bool, bool alpha) {
  if (!pixels || width <= 0 || height <= 0) return false;
  release();
  highQuality = 1;
  hasAlpha = alpha ? 1 : 0;
  imageWidth_ = static_cast<float>(width);
  imageHeight_ = static_cast<float>(height);
  return uploadPixels(pixels, width, height, false, 0);
}

// The pixels go into a buffer of the texture size (rows of the image width, the texture's row length apart);
// the GL upload happens on the window's thread (at once there, else at the first bind).
bool KGraphicGL::uploadPixels(const uint32_t* pixels, int width, int height, bool compressed, size_t bytes) {
  KWindowGL* window = boundWindow;
  if (!window || width <= 0 || height <= 0) return false;
  // Compressed data keeps the image size, since the blocks cannot be padded.
  int tw = width, th = height;
  unsigned newTarget = hgl::kTexture2D;
  if (compressed) {
    if (!window->compressedTextures) {
      logError("OpenGL: compressed textures are not supported for %s, ERROR", path);
      return false;
    }
  } else if (window->nonSquareTexturesGL) {
    // Each side is rounded on its own. For example, 300×100 becomes 512×128, and because the sides
    // differ the texture becomes a rectangle texture.
    tw = powerOfTwoNotBelow(width);
    th = powerOfTwoNotBelow(height);
    newTarget = tw == th ? hgl::kTexture2D : hgl::kTextureRectangle;
  } else {
    // Without that support, the texture is a square of the larger side: 300×100 becomes 512×512.
    tw = th = powerOfTwoNotBelow(std::max(width, height));
  }
  std::vector<uint8_t> buffer;
  if (compressed) {
    buffer.assign(reinterpret_cast<const uint8_t*>(pixels), reinterpret_cast<const uint8_t*>(pixels) + bytes);
  } else {
    // Zero-filled, so padding texels outside the image and the repeated edge are transparent
    // black.
    buffer.assign(static_cast<size_t>(tw) * th * 4, 0);
    uint32_t* words = reinterpret_cast<uint32_t*>(buffer.data());
    for (int y = 0; y < height; y++) {
      uint32_t* row = words + static_cast<size_t>(y) * tw;
      memcpy(row, pixels + static_cast<size_t>(y) * width, static_cast<size_t>(width) * 4);
      // Smoothed draws reach half a texel past the image: the texel beyond its last column repeats it.
      if (width < tw) row[width] = row[width - 1];
    }
    // The row below the image repeats the last row, covering width + 1 texels so that the repeated
    // corner texel is included, but never more than the texture row.
    if (height < th) memcpy(words + static_cast<size_t>(height) * tw, words + static_cast<size_t>(height - 1) * tw,
                            static_cast<size_t>(std::min(width + 1, tw)) * 4);
  }
  pendingPixels.swap(buffer);
  pendingCompressed = compressed;
  compressedBytes = bytes;
  target = newTarget;
  textureWidth_ = static_cast<float>(tw);
  textureHeight_ = static_cast<float>(th);
  textureCount = 1;
  uploadPending = true;
  // Off the window's thread, the buffer waits in pendingPixels until bindTexture or selectState
  // sees uploadPending.
  if (onGLThread()) uploadNow();
  return true;
}

void KGraphicGL::uploadNow() {
  if (!uploadPending) return;
  uploadPending = false;
  const HostGL& gl = hostGL();
  const int tw = static_cast<int>(textureWidth_), th = static_cast<int>(textureHeight_);
  unsigned format;
  if (pendingCompressed) format = hasAlpha ? hgl::kCompressedDXT5 : hgl::kCompressedDXT1;
  else format = hasAlpha ? hgl::kRGBA : hgl::kRGB;
  gl.PixelStorei(hgl::kUnpackAlignment, 1);
  gl.PixelStorei(hgl::kUnpackRowLength, 0);
  // An existing texture is refilled in place only for uncompressed data of the same internal
  // format; otherwise it is deleted and a new name is made.
  const bool reuse = textureName && internalFormat == format && !pendingCompressed;
  if (!reuse && textureName) {
    gl.DeleteTextures(1, &textureName);
    textureName = 0;
  }
  if (!textureName) gl.GenTextures(1, &textureName);
  gl.BindTexture(target, textureName);
  if (pendingCompressed) {
    gl.CompressedTexImage2D(target, 0, format, tw, th, 0, static_cast<int>(compressedBytes), pendingPixels.data());
  } else if (reuse) {
    gl.TexSubImage2D(target, 0, 0, 0, tw, th, hgl::kBGRA, hgl::kUnsignedInt8888Rev, pendingPixels.data());
  } else {
    gl.TexImage2D(target, 0, static_cast<int>(format), tw, th, 0, hgl::kBGRA, hgl::kUnsignedInt8888Rev,
                  pendingPixels.data());
  }
  internalFormat = format;
  // A new texture starts with GL's default parameters, so the graphic's filter and wrap must be
  // sent again at the next bind.
  filterChanged = wrapChanged = 1;
  // Swapping with an empty vector releases the buffer's memory, which clear() would keep.
  std::vector<uint8_t>().swap(pendingPixels);
  // The texture bound here bypassed the cache, so the cache is reset.
  resetDrawStateCache();
}

bool KGraphicGL::bindTexture() {
  if (uploadPending) uploadNow();
  unsigned name = textureName;
  unsigned bindTarget = target;
  // A render target draws from the device's texture, which is always a 2D texture, not from
  // textureName.
  if (renderTarget && targetTexture) {
    name = targetTexture->glTexture;
    bindTarget = hgl::kTexture2D;
  }
  if (!name) return false;
  const HostGL& gl = hostGL();
  gl.BindTexture(bindTarget, name);
  if (filterChanged) {
    gl.TexParameteri(bindTarget, hgl::kTextureMinFilter, static_cast<int>(filter));
    gl.TexParameteri(bindTarget, hgl::kTextureMagFilter, static_cast<int>(filter));
    filterChanged = 0;
  }
  if (wrapChanged) {
    // Rectangle textures only clamp.
    const unsigned mode = bindTarget == hgl::kTextureRectangle ? hgl::kClampToEdge : wrap;
    gl.TexParameteri(bindTarget, hgl::kTextureWrapS, static_cast<int>(mode));
    gl.TexParameteri(bindTarget, hgl::kTextureWrapT, static_cast<int>(mode));
    wrapChanged = 0;
  }
  return true;
}

// Rectangle textures take texel coordinates, so the divisor is 1. 2D textures and render targets
// divide by the texture size, giving the 0 to 1 range.
float KGraphicGL::texCoordWidth() { return target == hgl::kTextureRectangle && !renderTarget ? 1.0f : textureWidth_; }
float KGraphicGL::texCoordHeight() {
  return target == hgl::kTextureRectangle && !renderTarget ? 1.0f : textureHeight_;
}

// The filter receives pointers to blue, green and red for each pixel, with x and y in image
// pixels; the result is opaque.
bool KGraphicGL::grabBackBuffer(KPixelFilter pixelFilter) {
  KWindowGL* window = boundWindow;
  if (!window) return false;
  KPixelImage captured;
  // The view area of the back buffer, scaled to the game size when the view is scaled.
  if (!window->getBackBufferAsImage(window->gameWidth(), window->gameHeight(), &captured) || !captured.pixels)
    return false;
  const int w = captured.width, h = captured.height;
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      uint32_t& p = captured.pixels[static_cast<size_t>(y) * w + x];
      // Bytes R, G, B, A in memory; the filter sees blue, green, red.
      unsigned char red = p & 0xFF, green = (p >> 8) & 0xFF, blue = (p >> 16) & 0xFF;
      if (pixelFilter) pixelFilter(x, y, &blue, &green, &red);
      // Repacked as 0xAARRGGBB, which matches the BGRA / 8888-reversed upload format. For example,
      // 0x00332211 becomes 0xFF112233.
      p = 0xFF000000u | static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 | blue;
    }
  }
  release();
  delete[] keptPixels;
  // The graphic takes ownership of the captured array; nulling captured.pixels keeps the local
  // image from freeing it.
  keptPixels = captured.pixels;
  captured.pixels = nullptr;
  highQuality = 1;
  hasAlpha = 0;
  imageWidth_ = static_cast<float>(w);
  imageHeight_ = static_cast<float>(h);
  uploadPixels(keptPixels, w, h, false, 0);
  return true;
}

// Both paths set targetReleased to 0: render targets give up the device texture and surface, and
// the GL texture name is deleted now or queued.
void KGraphicGL::release() {
  targetReleased = 0;
  if (renderTarget) {
    for (int i = 0; i < 4; i++) {
      // Entries are cleared so that endOpenRenderTargets and endRenderToTarget never call back
      // into a released target.
      if (g_targetStack[i] == this) g_targetStack[i] = nullptr;
    }
    if (targetSurface) targetSurface->release();
    if (targetTexture) targetTexture->release();
    targetSurface = nullptr;
    targetTexture = nullptr;
    renderTarget = 0;
    // The owner learns through takeContentLost that the target's drawing is gone.
    contentLost = 1;
  }
  if (textureName) {
    if (onGLThread()) {
      hostGL().DeleteTextures(1, &textureName);
      resetDrawStateCache();
    } else {
      std::lock_guard<std::mutex> lock(g_releasedLock);
      // Deleting needs the GL thread; the name is deleted at the next prepareDrawing.
      g_releasedTextures.push_back(textureName);
    }
    textureName = 0;
  }
  std::vector<uint8_t>().swap(pendingPixels);
  uploadPending = false;
  internalFormat = 0;
  textureCount = 0;
  image_.freePixels();
}

// ---- Render targets: a framebuffer object with a texture stands in for the pbuffer ----------------------

bool KGraphicGL::createRenderTarget(int width, int height, bool highQualityWanted, bool alpha, bool) {
  KWindowGL* window = boundWindow;
  if (!window || !window->pbuffers || !window->device || width <= 0 || height <= 0) return false;
  release();
  highQuality = highQualityWanted ? 1 : 0;
  hasAlpha = alpha ? 1 : 0;
  // Each side is rounded up to a power of two and is at least 64. For example, 100×20 becomes
  // 128×64.
  const int tw = std::max(64, powerOfTwoNotBelow(width));
  const int th = std::max(64, powerOfTwoNotBelow(height));
  HostDevice* device = window->device;
  // The device texture can only be made on the device's thread; elsewhere the call fails.
  if (!device->onDeviceThread()) {
    logError("OpenGL: wglChoosePixelFormatARB ERROR");
    return false;
  }
  HostTexture* created = nullptr;
  HostResult r = device->createTexture(static_cast<uint32_t>(tw), static_cast<uint32_t>(th), 1, HD_USAGE_RENDERTARGET,
                                       alpha ? HD_FMT_A8R8G8B8 : HD_FMT_X8R8G8B8, HD_POOL_DEFAULT, &created);
  if (hdFailed(r) || !created) {
    logError("OpenGL: wglCreatePbufferARB ERROR");
    return false;
  }
  HostSurface* surface = nullptr;
  if (hdFailed(created->getSurfaceLevel(0, &surface))) {
    created->release();
    logError("OpenGL: wglCreatePbufferARB ERROR");
    return false;
  }
  targetTexture = created;
  targetSurface = surface;
  target = hgl::kTexture2D;
  textureWidth_ = static_cast<float>(tw);
  textureHeight_ = static_cast<float>(th);
  // The requested size is kept, and restoreTargetSurfaces rebuilds from it after a device reset.
  imageWidth_ = static_cast<float>(width);
  imageHeight_ = static_cast<float>(height);
  textureCount = 1;
  renderTarget = 1;
  // The first startRenderToTarget clears the new texture.
  clearPending = 1;
  contentLost = 0;
  filterChanged = wrapChanged = 1;
  return true;
}

// Reads and clears the flag, so each loss is reported once; a graphic that is not a render target
// never reports a loss.
bool KGraphicGL::takeContentLost() {
  if (!renderTarget) return false;
  const bool lost = contentLost != 0;
  contentLost = 0;
  return lost;
}

void KGraphicGL::startRenderToTarget() {
  KWindowGL* window = boundWindow;
  if (!renderTarget || !targetSurface || !window || !window->device) return;
  // Pushes this target: earlier entries move down one slot, and the oldest of four falls off.
  std::copy_backward(g_targetStack, g_targetStack + 3, g_targetStack + 4);
  g_targetStack[0] = this;
  HostDevice* device = window->device;
  device->setRenderTarget(0, targetSurface);
  HostViewport viewport{0, 0, static_cast<uint32_t>(textureWidth_), static_cast<uint32_t>(textureHeight_), 0, 1};
  device->setViewport(&viewport);
  // The window's view takes the texture size, without its clip region during the call.
  window->projWidth = window->savedProjWidth = textureWidth_;
  window->projHeight = window->savedProjHeight = textureHeight_;
  window->viewHeightGL = static_cast<int>(textureHeight_);
  window->renderTargetMode = 1;
  const uint8_t savedClip = window->clipActive;
  // The clip region and clear colour are suspended only for this setView, so the clear covers the
  // whole texture with colour 0.
  window->clipActive = 0;
  const uint32_t savedClear = window->clearColour;
  window->clearColour = 0;
  window->setView(0, 0, 0, 1, clearPending != 0);
  window->clearColour = savedClear;
  window->clipActive = savedClip;
  clearPending = 0;
  resetDrawStateCache();
}

void KGraphicGL::endRenderToTarget() {
  KWindowGL* window = boundWindow;
  if (!renderTarget || !window || !window->device) return;
  HostDevice* device = window->device;
  // Pending GL drawing is flushed before the device's render target changes, so it lands in the
  // texture.
  if (window->prepareGL()) hostGL().Flush();
  HostSurface* back = nullptr;
  if (!hdFailed(device->getBackBuffer(0, 0, &back))) {
    device->setRenderTarget(0, back);
    back->release();
  }
  HostViewport viewport{static_cast<uint32_t>(window->viewX), static_cast<uint32_t>(window->viewY),
                        static_cast<uint32_t>(window->viewWidth_), static_cast<uint32_t>(window->viewHeight_), 0, 1};
  device->setViewport(&viewport);
  window->projWidth = window->savedProjWidth = static_cast<float>(window->gameWidth_);
  window->projHeight = window->savedProjHeight = static_cast<float>(window->gameHeight_);
  window->viewHeightGL = window->gameHeight_;
  window->renderTargetMode = 0;
  window->setView(0, 0, 0, 1, false);
  resetDrawStateCache();
  // Pops this target.
  std::copy(g_targetStack + 1, g_targetStack + 4, g_targetStack);
  g_targetStack[3] = nullptr;
  // An outer target that is still open becomes current again; it is popped first because
  // startRenderToTarget pushes it back.
  if (KGraphicGL* previousTarget = g_targetStack[0]) {
    std::copy(g_targetStack + 1, g_targetStack + 4, g_targetStack);
    g_targetStack[3] = nullptr;
    previousTarget->startRenderToTarget();
  }
}

void KGraphicGL::releaseTargetSurfaces() {
  // The stack holds targets whose surfaces are released here, so it is emptied.
  std::fill(g_targetStack, g_targetStack + 4, nullptr);
  std::lock_guard<std::recursive_mutex> lock(g_listLock);
  for (KGraphicGL* g = g_graphics.head; g; g = g->next) {
    if (!g->renderTarget) continue;
    if (g->targetSurface) g->targetSurface->release();
    if (g->targetTexture) g->targetTexture->release();
    g->targetSurface = nullptr;
    g->targetTexture = nullptr;
    g->contentLost = 1;
    g->targetReleased = 1;
  }
  resetDrawStateCache();
}

void KGraphicGL::restoreTargetSurfaces() {
  std::lock_guard<std::recursive_mutex> lock(g_listLock);
  for (KGraphicGL* g = g_graphics.head; g; g = g->next) {
    if (!g->targetReleased) continue;
    g->targetReleased = 0;
    // createRenderTarget calls release and sets contentLost to 0, so the loss flag is set again
    // afterwards.
    g->createRenderTarget(static_cast<int>(g->imageWidth_), static_cast<int>(g->imageHeight_), g->highQuality != 0,
                          g->hasAlpha != 0, false);
    g->contentLost = 1;
  }
}

void KGraphicGL::endOpenRenderTargets() {
  // At most four ends, the depth of the stack; each one pops the current target and warns that it
  // was left open.
  for (int open = 0; open < 4 && g_targetStack[0]; open++) {
    logWarning("OpenGL: missing endRenderToTarget");
    g_targetStack[0]->endRenderToTarget();
  }
  std::fill(g_targetStack, g_targetStack + 4, nullptr);
}

// Returns a new[] array of textureWidth × textureHeight texels (not the image size) in the
// upload's 0xAARRGGBB layout, owned by the caller. It returns null off the GL thread or when there
// is no texture.
uint32_t* KGraphicGL::copyPixelsOut() {
  KWindowGL* window = boundWindow;
  if (!window || !onGLThread()) return nullptr;
  if (!renderTarget && !textureName && !uploadPending) return nullptr;
  // prepareDrawing deletes queued names, and bindTexture uploads pending pixels, so the read sees
  // the current texture.
  if (!prepareDrawing() || !bindTexture()) return nullptr;
  const int tw = static_cast<int>(textureWidth_), th = static_cast<int>(textureHeight_);
  uint32_t* pixels = new uint32_t[static_cast<size_t>(tw) * th];
  const HostGL& gl = hostGL();
  gl.PixelStorei(hgl::kPackAlignment, 4);
  gl.GetTexImage(renderTarget ? hgl::kTexture2D : target, 0, hgl::kBGRA, hgl::kUnsignedInt8888Rev, pixels);
  // Textures without alpha are uploaded as RGB, so alpha is forced to opaque in the copy.
  if (!hasAlpha) {
    for (size_t i = 0, n = static_cast<size_t>(tw) * th; i < n; i++) pixels[i] |= 0xFF000000u;
  }
  // The texture was bound outside the cache, so the cache is reset.
  resetDrawStateCache();
  return pixels;
}
