// A graphic of the OpenGL renderer (renderer type 1): textures made through the GL loader of the host layer,
// drawn with OpenGL's fixed function into the window's current render target. Positions go to GL as
// (x, view height - y) without a half-pixel offset. Files: KGraphicGL.cpp (textures, capture, render targets,
// the list of graphics), KGraphicGLDraw.cpp (the draw-state cache and the drawing operations).
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/KGraphic.h"
#include "platform/KPixelImage.h"

class KWindowGL;
class HostTexture;
class HostSurface;

class KGraphicGL : public KGraphic {
 public:
  KGraphicGL();
  ~KGraphicGL() override;

  bool loadImageFile(const char* path, int mode) override;
  bool loadImageMemory(const char* name, const unsigned char* data, size_t size, int mode) override;
  bool createFromPixels(const uint32_t* pixels, int width, int height, bool highQuality, bool hasAlpha) override;
  void release() override;
  bool createRenderTarget(int width, int height, bool highQuality, bool hasAlpha, bool withDepth) override;
  void requestTargetClear() override { clearPending = 1; }
  void startRenderToTarget() override;
  void endRenderToTarget() override;
  bool takeContentLost() override;
  bool grabBackBuffer(KPixelFilter filter) override;
  uint32_t* copyPixelsOut() override;
  float imageWidth() override { return imageWidth_; }
  float imageHeight() override { return imageHeight_; }
  float textureWidth() override { return textureWidth_; }
  float textureHeight() override { return textureHeight_; }
  void setSmoothing(bool on) override;
  void setBlendMode(int mode) override;
  void setBlendFactors(int sourceKind, int destinationKind) override;
  void setWrapMode(int mode) override;
  void setDrawColour(float red, float green, float blue, float alpha) override;
  void drawPoint(float x, float y, float red, float green, float blue, float alpha) override;
  void drawLineSegment(float x1, float y1, float x2, float y2, float red, float green, float blue,
                       float alpha) override;
  void fillRectangle(float x1, float y1, float x2, float y2, float red, float green, float blue,
                     float alpha) override;
  void fillQuadrilateral(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float red,
                         float green, float blue, float alpha) override;
  void drawOpaque(float sx1, float sy1, float sx2, float sy2, int16_t x, int16_t y, bool flipX,
                  bool flipY) override;
  void drawOpaqueTransformed(float sx1, float sy1, float sx2, float sy2, int16_t x, int16_t y, float angle,
                             float zoom, bool flipX, bool flipY, float pivotX, float pivotY) override;
  void drawBlended(float sx1, float sy1, float sx2, float sy2, int16_t x, int16_t y, bool flipX,
                   bool flipY) override;
  void drawBlendedTransformed(float sx1, float sy1, float sx2, float sy2, int16_t x, int16_t y, float angle,
                              float zoom, float opacity, bool flipX, bool flipY, float pivotX,
                              float pivotY) override;
  void drawBlendedToCorners(float sx1, float sy1, float sx2, float sy2, float sx3, float sy3, float sx4, float sy4,
                            float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                            float y4) override;
  void drawBlendedStretched(float sx1, float sy1, float sx2, float sy2, float x1, float y1, float x2, float y2,
                            float opacity, float angle, bool flipX, bool flipY, float pivotX,
                            float pivotY) override;
  void drawOpaqueAt(float sx1, float sy1, float sx2, float sy2, float x, float y, bool flipX, bool flipY) override;
  void drawOpaqueTransformedAt(float sx1, float sy1, float sx2, float sy2, float x, float y, float angle,
                               float zoom, bool flipX, bool flipY, float pivotX, float pivotY) override;
  void drawBlendedAt(float sx1, float sy1, float sx2, float sy2, float x, float y, bool flipX, bool flipY) override;
  void drawBlendedTransformedAt(float sx1, float sy1, float sx2, float sy2, float x, float y, float angle,
                                float zoom, float opacity, bool flipX, bool flipY, float pivotX,
                                float pivotY) override;
  void drawMasked(float sx1, float sy1, float sx2, float sy2, KGraphic* mask, float mx1, float my1, float mx2,
                  float my2, float x1, float y1, float x2, float y2, bool flipX, bool flipY) override;
  void drawPolygon(const float* texturePoints, const float* positions, int count) override;
  void drawMaskedPolygon(KGraphic* mask, const float* texturePoints, const float* maskPoints,
                         const float* positions, int count) override;
  float texCoordWidth() override;
  float texCoordHeight() override;
  uintptr_t nativeTexture() override { return textureName; }
  KPixelImage& image() override { return image_; }
  // Not offered by this renderer.
  bool readScreenRegion(int, int, int, int, uint32_t*) override { return false; }

  // Each vertex: x, y, u, v (u, v in image pixels).
  void drawTriangles(const float* vertices, int vertexCount, int triangleCount);

  // ---- Graphic layer, used by the window and the batch ----
  static void attachWindow(KWindowGL* window);
  // Main thread, before GL drawing: the window's state is in GL, textures waiting for upload are uploaded.
  // False when nothing may be drawn.
  static bool prepareDrawing();
  // The draw-state cache forgets what GL holds.
  static void resetDrawStateCache();
  // Selects this graphic's state: 0 untextured, 1 opaque, 2 blended. False when nothing may be drawn.
  bool selectState(int kind);
  // Binds this graphic's texture on the active unit (uploading pending pixels first); false when it has none.
  bool bindTexture();
  static KWindowGL* boundWindow;
  static void endOpenRenderTargets();
  // Around a reset of the window's device: render targets give up their framebuffers (their owners learn
  // that the content was lost) and get new ones afterwards.
  static void releaseTargetSurfaces();
  static void restoreTargetSurfaces();
  static std::recursive_mutex& listLock();
  static int graphicCount();

  // ---- Fields ----
  KGraphicGL* previous = nullptr;
  KGraphicGL* next = nullptr;
  KPixelImage image_;
  uint32_t* keptPixels = nullptr;
  float imageWidth_ = 0, imageHeight_ = 0;
  uint8_t highQuality = 1;
  uint8_t hasAlpha = 0;
  float drawColour[4] = {1, 1, 1, 1};
  int32_t textureCount = 0;
  uint8_t clearPending = 0;
  char path[260] = {};
  int32_t imageType = -1;
  unsigned filter;        // GL value
  unsigned sourceBlend, destinationBlend;
  unsigned wrap;
  uint8_t tinted = 0;
  // The texture (room for one).
  unsigned textureName = 0;
  unsigned internalFormat = 0;
  float textureWidth_ = 0, textureHeight_ = 0;
  unsigned target;
  uint8_t filterChanged = 1, wrapChanged = 1;
  // Pixels waiting for their upload on the main thread (the texture size, rows top first; DXT blocks as one run).
  std::vector<uint8_t> pendingPixels;
  bool uploadPending = false;
  bool pendingCompressed = false;
  size_t compressedBytes = 0;
  // Render target: a framebuffer object with a texture (the device's render-target texture).
  HostTexture* targetTexture = nullptr;
  HostSurface* targetSurface = nullptr;
  uint8_t renderTarget = 0;
  uint8_t contentLost = 0;
  uint8_t targetReleased = 0;  // a render target whose framebuffer was given up for a device reset

 private:
  bool uploadPixels(const uint32_t* pixels, int width, int height, bool compressed, size_t compressedSize);
  void uploadNow();
  void emitQuad(float sx1, float sy1, float sx2, float sy2, float x1, float y1, float x2, float y2, bool flipX,
                bool flipY, float opacity);
  void drawTransformed(int kind, float sx1, float sy1, float sx2, float sy2, float x, float y, float angle,
                       float zoom, float opacity, bool flipX, bool flipY, float pivotX, float pivotY);
  void sendColour(float opacity);
  bool setMaskUnit(KGraphicGL* mask);
  void clearMaskUnit();
};
