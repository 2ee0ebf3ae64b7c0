// Loading, texture creation and upload, back-buffer capture and screen reading, releasing, and the list of
// all graphics.
#include "platform/KGraphicD3D9.h"
#include "platform/KGraphicGL.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/KObjectList.h"
#include "platform/KResourceArchive.h"
#include "platform/KPixelImage.h"
#include "platform/KSystem.h"
#include "platform/KWindowD3D9.h"

namespace {

// The list of all graphics, oldest first. Graphics are made and deleted on the content-change thread too,
// so every insert, unlink and walk holds this lock.
std::recursive_mutex g_listLock;
// Graphics are appended as they are constructed, so the head is the oldest. graphicCount reads the
// count under the lock.
KObjectList<KGraphicD3D9> g_graphics;

// Smallest power of two that is at least n, capped at 2^30; any n of 1 or less gives 1. Example:
// 300 gives 512, and 512 stays 512.
int powerOfTwoNotBelow(int n) {
  int p = 1;
  while (p < n && p < (1 << 30)) p <<= 1;
  return p;
}

}  // namespace

// Renderer types 0 and 3 both get the D3D9 graphic, 1 gets GL, and any other type gets null. The
// caller owns the new object.
KGraphic* createGraphic() {
  if (g_rendererType == 0 || g_rendererType == 3) return new KGraphicD3D9();
  if (g_rendererType == 1) return new KGraphicGL();
  return nullptr;
}

std::recursive_mutex& KGraphicD3D9::listLock() { return g_listLock; }
// Returns the head without locking; a caller walking the list through `next` must already hold
// listLock().
KGraphicD3D9* KGraphicD3D9::oldest() { return g_graphics.head; }

void KGraphicD3D9::linkGraphic(KGraphicD3D9* graphic) {
  std::lock_guard<std::recursive_mutex> lock(g_listLock);
  g_graphics.append(graphic);
}

void KGraphicD3D9::unlinkGraphic(KGraphicD3D9* graphic) {
  std::lock_guard<std::recursive_mutex> lock(g_listLock);
  g_graphics.unlink(graphic);
}

int KGraphicD3D9::graphicCount() {
  std::lock_guard<std::recursive_mutex> lock(g_listLock);
  return g_graphics.count;
}

// Every graphic sits in the list from construction until its destructor unlinks it.
KGraphicD3D9::KGraphicD3D9() { linkGraphic(this); }

KGraphicD3D9::~KGraphicD3D9() {
  // Unlinked first, so that a walk on the other thread never reaches a graphic being torn down.
  unlinkGraphic(this);
  release();
  delete[] keptPixels;
  keptPixels = nullptr;
  image_.freePixels();
}

// Mode 2 reads no file and leaves `path` alone: it only uploads what an earlier mode-1 call
// decoded into image_.
bool KGraphicD3D9::loadImageFile(const char* filePath, int mode) {
  if (mode < 0 || mode > 2 || !filePath) return false;
  if (mode == 2) return loadImageMemory(filePath, nullptr, 0, 2);
  char* data = nullptr;
  uint32_t size = 0;
  if (!readWholeResource(filePath, &data, &size)) {
    notePictureProblem("there is no such file");
    return false;
  }
  // `path` is set before decoding, so it stays set even when decoding fails. A non-empty path
  // marks the graphics that createTexture's out-of-memory flush may release and restore.
  snprintf(path, sizeof path, "%s", filePath);
  bool ok = loadImageMemory(filePath, reinterpret_cast<const unsigned char*>(data), size, mode);
  delete[] data;
  return ok;
}

// Modes 0 and 1 release first, so the old texture and pixels are gone even if the new data fails
// to decode. Modes 0 and 2 free the decoded pixels after the upload, whether it worked or not.
// Mode 2 with nothing decoded fails.
bool KGraphicD3D9::loadImageMemory(const char* name, const unsigned char* data, size_t size, int mode) {
  if (mode < 0 || mode > 2) return false;
  if (mode == 0 || mode == 1) {
    release();
    if (!image_.decode(imageTypeOfPath(name), data, size)) return false;
    // 32-bit pixel words always go into a 32-bit texture; only DXT blocks make a DXT texture.
    highQuality = image_.format == 1 ? 1 : image_.highQuality;
    hasAlpha = image_.hasAlpha;
    imageWidth_ = static_cast<float>(static_cast<uint32_t>(image_.width));
    imageHeight_ = static_cast<float>(static_cast<uint32_t>(image_.height));
  }
  if (mode == 0 || mode == 2) {
    bool ok = image_.pixels && uploadPixels(image_.pixels, image_.width, image_.height);
    image_.freePixels();
    return ok;
  }
  return true;
}

// The caller's words are copied into keptPixels, uploaded, then freed. highQuality is forced to 1
// so the texture is always 32-bit.
bool KGraphicD3D9::createFromPixels(const uint32_t* pixels, int width, int height, bool highQualityWanted,
                                    bool alpha) {
  if (!pixels || width <= 0 || height <= 0) return false;
  (void)highQualityWanted;  // the words are 32-bit texels whatever the caller allows
  const size_t words = static_cast<size_t>(width) * height;
  delete[] keptPixels;
  keptPixels = new uint32_t[words];
  memcpy(keptPixels, pixels, words * 4);
  highQuality = 1;
  hasAlpha = alpha ? 1 : 0;
  imageWidth_ = static_cast<float>(width);
  imageHeight_ = static_cast<float>(height);
  bool ok = uploadPixels(keptPixels, width, height);
  delete[] keptPixels;
  keptPixels = nullptr;
  return ok;
}

// Only 32-bit textures are rounded up to powers of two; DXT textures keep the image size. Example:
// a 300 x 100 image gets 512 x 128 when the window allows non-square textures, else 512 x 512.
bool KGraphicD3D9::uploadPixels(const uint32_t* pixels, int width, int height) {
  KWindowD3D9* window = boundWindow;
  int tw = width;
  int th = height;
  if (highQuality) {
    if (window && window->nonSquareTextures) {
      tw = powerOfTwoNotBelow(width);
      th = powerOfTwoNotBelow(height);
    } else {
      tw = th = powerOfTwoNotBelow(std::max(width, height));
    }
  }
  // The old texture goes before the size check, so a failed upload leaves the graphic with no
  // texture.
  if (texture) {
    texture->release();
    texture = nullptr;
  }
  textureFormat = -1;
  textureCount = 1;
  // The size check is skipped when there is no window or when its largest texture is unknown (0).
  if (window && window->maxTextureWidth > 0 &&
      (static_cast<uint32_t>(tw) > window->maxTextureWidth || static_cast<uint32_t>(th) > window->maxTextureHeight)) {
    notePictureProblem("%d x %d pixels (a texture of %d x %d): larger than the display's largest texture, %u x %u",
                       width, height, tw, th, window->maxTextureWidth, window->maxTextureHeight);
    return false;
  }
  if (!createTexture(tw, th, false)) {
    notePictureProblem("the display cannot make a texture of %d x %d", tw, th);
    return false;
  }
  textureWidth_ = static_cast<float>(tw);
  textureHeight_ = static_cast<float>(th);
  // A texture whose copy failed holds undefined pixels: the upload fails.
  return preparePixels(pixels, width, height, texture, width, height);
}

// The format comes from highQuality and hasAlpha, and the window must report support for it in
// texture or target use. Without a window, `supported` stays 0 and creation fails. Images go in
// the managed pool and targets in the default pool. An image failure returns at once; for a
// target, only out-of-video-memory leads to the flush.
bool KGraphicD3D9::createTexture(int width, int height, bool target) {
  KWindowD3D9* window = boundWindow;
  HostDevice* device = boundDevice;
  HostFormat format;
  uint8_t supported = 0;
  if (highQuality) {
    format = hasAlpha ? HD_FMT_A8R8G8B8 : HD_FMT_X8R8G8B8;
    if (window) {
      supported = hasAlpha ? (target ? window->supportsTargetA8R8G8B8 : window->supportsTextureA8R8G8B8)
                           : (target ? window->supportsTargetX8R8G8B8 : window->supportsTextureX8R8G8B8);
    }
  } else {
    format = hasAlpha ? HD_FMT_DXT5 : HD_FMT_DXT1;
    if (window) {
      supported = hasAlpha ? (target ? window->supportsTargetDXT5 : window->supportsTextureDXT5)
                           : (target ? window->supportsTargetDXT1 : window->supportsTextureDXT1);
    }
  }
  if (!supported || !device) {
    logMessage("D3D9: cannot determine format for %s, %s alpha channel, %s quality",
               target ? "render target" : "image", hasAlpha ? "with" : "without", highQuality ? "high" : "low");
    return false;
  }
  // Released before creating, so on failure the graphic has no texture.
  if (texture) {
    texture->release();
    texture = nullptr;
  }
  textureFormat = -1;
  HostTexture* created = nullptr;
  HostResult r = device->createTexture(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1,
                                       target ? uint32_t{HD_USAGE_RENDERTARGET} : 0u, format,
                                       target ? HD_POOL_DEFAULT : HD_POOL_MANAGED, &created);
  if (hdFailed(r) && !target) return false;
  if (hdFailed(r) && r != HD_ERR_OUTOFVIDEOMEMORY) {
    logError("D3D9: CreateSurface returned 0x%08X for a render target, size %dx%d, pixel format %d, ERROR",
               static_cast<unsigned>(r), width, height, static_cast<int>(format));
    return false;
  }
  if (hdFailed(r)) {
    logMessage("D3D9: out of VRAM for render target, size %dx%d, pixel format %d, flushing", width, height,
               static_cast<int>(format));
    // The walk starts at the oldest graphic. It releases each path-loaded graphic that is not a
    // render target and not this one, retrying the target after every release. It stops at the
    // first result other than out-of-video-memory, whether that is success or another error.
    std::lock_guard<std::recursive_mutex> lock(g_listLock);
    int released = 0;
    KGraphicD3D9* walked = nullptr;  // the last graphic walked over
    for (KGraphicD3D9* g = g_graphics.head; g; g = g->next) {
      walked = g;
      if (g->renderTarget || !g->path[0] || g == this) continue;
      g->release();
      released++;
      r = device->createTexture(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1,
                                HD_USAGE_RENDERTARGET, format, HD_POOL_DEFAULT, &created);
      if (r != HD_ERR_OUTOFVIDEOMEMORY) break;
    }
    // This loop restores exactly the graphics the first loop released: same test, and it stops at
    // the last one walked. They are restored after the target was created.
    for (KGraphicD3D9* g = g_graphics.head; g; g = g->next) {
      if (!g->renderTarget && g->path[0] && g != this) g->restoreContent();
      if (g == walked) break;
    }
    if (hdFailed(r)) {
      logError(
          "D3D9: CreateSurface (render target) returned 0x%X after flushing managed textures, size %dx%d, pixel "
          "format %d, ERROR",
          static_cast<unsigned>(r), width, height, static_cast<int>(format));
      return false;
    }
    // Example: 1 texture flushed logs "texture", and 2 or more log "textures".
    logMessage("D3D9: render target created after flushing %d texture%s", released, released >= 2 ? "s" : "");
  }
  texture = created;
  textureFormat = format;
  return true;
}

// Level 0 is locked with discard. Rows are addressed by the locked pitch in bytes, which may
// exceed width x 4. Once the lock succeeds, every path unlocks.
bool KGraphicD3D9::preparePixels(const uint32_t* pixels, int sourceWidth, int sourceHeight, HostTexture* target,
                                 int width, int rows) {
  HostSurfaceDesc desc;
  HostResult r = target->getLevelDesc(0, &desc);
  if (hdFailed(r)) {
    logError("D3D9: GetLevelDesc returned 0x%X for preparePixels, ERROR", static_cast<unsigned>(r));
    return false;
  }
  HostLockedRect locked;
  r = target->lockRect(0, &locked, HD_LOCK_DISCARD);
  if (hdFailed(r)) {
    logError("D3D9: LockRect returned 0x%X for preparePixels, ERROR", static_cast<unsigned>(r));
    return false;
  }
  bool ok = true;
  if (desc.format == HD_FMT_A8R8G8B8 || desc.format == HD_FMT_X8R8G8B8) {
    // Example: a 300 x 100 image in a 512 x 128 texture copies 300 words into each of 100 rows.
    // Texel 300 of each row repeats texel 299, and row 100 repeats the first 301 words of row 99.
    const int copyWidth = std::min<int>(width, static_cast<int>(desc.width));
    const int copyRows = std::min<int>(rows, static_cast<int>(desc.height));
    for (int y = 0; y < copyRows; y++) {
      uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch);
      memcpy(row, pixels + static_cast<size_t>(y) * sourceWidth, static_cast<size_t>(copyWidth) * 4);
      // Smoothed draws reach half a texel past the image: the texel beyond its last column repeats it.
      if (copyWidth > 0 && copyWidth < static_cast<int>(desc.width)) row[copyWidth] = row[copyWidth - 1];
    }
    // And the row beyond its last row.
    if (copyRows > 0 && copyRows < static_cast<int>(desc.height)) {
      const int edgeWidth = std::min<int>(copyWidth + 1, static_cast<int>(desc.width));
      memcpy(static_cast<uint8_t*>(locked.bits) + static_cast<size_t>(copyRows) * locked.pitch,
             static_cast<uint8_t*>(locked.bits) + static_cast<size_t>(copyRows - 1) * locked.pitch,
             static_cast<size_t>(edgeWidth) * 4);
    }
  } else if (desc.format == HD_FMT_DXT1 || desc.format == HD_FMT_DXT5) {
    // Whole 4 x 4 blocks: ceil(w / 4) x ceil(h / 4) of 8 (DXT1) or 16 (DXT5) bytes.
    const int kind = desc.format == HD_FMT_DXT1 ? 2 : 3;
    // The source is already block data. Example from the block sizes: 300 x 100 in DXT1 is 75 x 25
    // blocks x 8 = 15000 bytes, and the smaller of the source and texture sizes is copied.
    size_t bytes = std::min(dxtBlockBytes(kind, sourceWidth, sourceHeight),
                            dxtBlockBytes(kind, static_cast<int>(desc.width), static_cast<int>(desc.height)));
    memcpy(locked.bits, pixels, bytes);
  } else {
    logError("D3D9: unsupported texture format %d for preparePixels, ERROR", static_cast<int>(desc.format));
    ok = false;
  }
  target->unlockRect(0);
  return ok;
}

// The filter is ignored. The capture is the game-sized back buffer, and alpha is forced to 255.
// Returns true even when the upload fails.
bool KGraphicD3D9::grabBackBuffer(KPixelFilter filter) {
  (void)filter;
  KWindowD3D9* window = boundWindow;
  if (!window) return false;
  KPixelImage captured;
  if (!window->getBackBufferAsImage(window->gameWidth(), window->gameHeight(), &captured) || !captured.pixels)
    return false;
  // The capture holds bytes R, G, B, A (the encoders' order); texels are words with red in bits 16-23.
  const size_t words = static_cast<size_t>(captured.width) * captured.height;
  for (size_t i = 0; i < words; i++) {
    uint32_t p = captured.pixels[i];
    // Example: word 0x44332211 (red 0x11, green 0x22, blue 0x33) becomes 0xFF112233.
    captured.pixels[i] = 0xFF000000u | (p & 0xFF) << 16 | (p & 0xFF00) | ((p >> 16) & 0xFF);
  }
  delete[] keptPixels;
  // Ownership of the converted pixels moves to keptPixels. Unlike createFromPixels, they stay
  // after the upload, until replaced or until the destructor.
  keptPixels = captured.pixels;
  captured.pixels = nullptr;
  highQuality = 1;
  hasAlpha = 0;
  imageWidth_ = static_cast<float>(captured.width);
  imageHeight_ = static_cast<float>(captured.height);
  uploadPixels(keptPixels, captured.width, captured.height);
  return true;
}

// The back buffer is copied into a system-memory surface with getRenderTargetData and read from
// there. Only 32-bit back buffers are read; any other format returns false.
bool KGraphicD3D9::readScreenRegion(int x, int y, int width, int height, uint32_t* out) {
  HostDevice* device = boundDevice;
  if (!device || !out) return false;
  HostSurface* back = nullptr;
  if (hdFailed(device->getBackBuffer(0, 0, &back))) return false;
  HostSurfaceDesc desc;
  back->getDesc(&desc);
  bool ok = false;
  HostSurface* copy = nullptr;
  if ((desc.format == HD_FMT_A8R8G8B8 || desc.format == HD_FMT_X8R8G8B8) &&
      !hdFailed(device->createOffscreenPlainSurface(desc.width, desc.height, HD_FMT_A8R8G8B8, HD_POOL_SYSTEMMEM,
                                                    &copy)) &&
      !hdFailed(device->getRenderTargetData(back, copy))) {
    HostLockedRect locked;
    if (!hdFailed(copy->lockRect(&locked, HD_LOCK_READONLY))) {
      // An X8R8G8B8 back buffer has undefined top bytes, so its words get full alpha; A8R8G8B8
      // words keep their own.
      const uint32_t alpha = desc.format == HD_FMT_X8R8G8B8 ? 0xFF000000u : 0;
      // Only the part of the rectangle inside the back buffer is read; the other places keep their values.
      const int x0 = std::max(x, 0), y0 = std::max(y, 0);
      // The 64-bit sum keeps x + width from overflowing int. Example: x = -10, width = 50 on an
      // 800-wide buffer gives columns 0 to 39 written to out[10] to out[49] of each row.
      const int x1 = std::min<int64_t>(static_cast<int64_t>(x) + width, desc.width);
      const int y1 = std::min<int64_t>(static_cast<int64_t>(y) + height, desc.height);
      for (int row = y0; row < y1; row++) {
        const uint32_t* src =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.bits) + row * locked.pitch);
        uint32_t* dst = out + static_cast<size_t>(row - y) * width;
        for (int col = x0; col < x1; col++) dst[col - x] = src[col] | alpha;
      }
      copy->unlockRect();
      ok = true;
    }
  }
  // The copy is released only when it was created; the back buffer is always released once
  // getBackBuffer succeeded.
  if (copy) copy->release();
  back->release();
  return ok;
}

// The depth surface is released only together with a target surface, and contentLost is raised
// only then. `path` and the image and texture sizes are kept, so the graphic can be filled again
// later.
void KGraphicD3D9::release() {
  if (targetSurface) {
    if (depthSurface) {
      depthSurface->release();
      depthSurface = nullptr;
    }
    contentLost = 1;
    targetSurface->release();
    targetSurface = nullptr;
  }
  if (texture) {
    texture->release();
    texture = nullptr;
  }
  textureFormat = -1;
  textureCount = 0;
  image_.freePixels();
}
