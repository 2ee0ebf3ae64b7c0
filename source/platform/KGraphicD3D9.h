// A graphic on the device of host/d3d: managed-pool textures, render targets and the drawing operations.
// Files: KGraphicD3D9.cpp (loading, texture creation, capture, release), KGraphicD3D9Draw.cpp (draw-state
// cache and drawing), KGraphicD3D9Targets.cpp (render targets, device loss, binding to the window).
#pragma once

#include <cstdint>
#include <mutex>

#include "host/d3d/HostDevice.h"
#include "platform/KGraphic.h"
#include "platform/KPixelImage.h"

class KWindowD3D9;

class KGraphicD3D9 : public KGraphic {
 public:
  KGraphicD3D9();
  ~KGraphicD3D9() override;

  bool loadImageFile(const char* path, int mode) override;
  bool loadImageMemory(const char* name, const unsigned char* data, size_t size, int mode) override;
  bool createFromPixels(const uint32_t* pixels, int width, int height, bool highQuality, bool hasAlpha) override;
  void release() override;
  bool createRenderTarget(int width, int height, bool highQuality, bool hasAlpha, bool withDepth) override;
  void requestTargetClear() override;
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
  float texCoordWidth() override { return textureWidth_; }
  float texCoordHeight() override { return textureHeight_; }
  uintptr_t nativeTexture() override { return 0; }
  KPixelImage& image() override { return image_; }
  bool readScreenRegion(int x, int y, int width, int height, uint32_t* out) override;

  // Each vertex: x, y, u, v (u, v in image pixels).
  void drawTriangles(const float* vertices, int vertexCount, int triangleCount);
  // maskPoints: one u, v pair per vertex in the mask's pixels.
  void drawMaskedTriangles(KGraphic* mask, const float* maskPoints, const float* vertices, int vertexCount,
                           int triangleCount);

  // ---- Graphic layer, used by the window ----
  static void attachWindow(KWindowD3D9* window);
  static void releaseDeviceResources(bool all);
  static void restoreRenderTargets();
  static void endOpenRenderTargets();
  // A black rectangle with an opacity in the current view (bars and brightness).
  static void fillOverlay(float x1, float y1, float x2, float y2, float opacity);
  void restoreContent();

  // ---- Used by the batch and the layer's own files ----
  bool uploadPixels(const uint32_t* pixels, int width, int height);
  bool createTexture(int width, int height, bool renderTarget);
  bool preparePixels(const uint32_t* pixels, int sourceWidth, int sourceHeight, HostTexture* texture, int width,
                     int rows);
  // Draw-state selection through the cache: 0 untextured, 1 opaque, 2 blended. False when nothing may be drawn
  // (the device is lost); `keepWorld` leaves a replaced world transform in place.
  bool selectState(int kind, bool keepWorld = false);
  static void resetDrawStateCache();
  // The cache forgets its bound texture (the device's stage 0 was changed behind it).
  static void forgetBoundTexture();
  // Cache: puts back the identity world transform when a transformed draw replaced it.
  static void restoreWorld();
  // True when the device may be drawn to; sets the window's `resetting` flag when it is lost.
  static bool deviceReady();
  // The graphic layer's view mapping for pre-transformed vertices.
  static bool viewMappingOn;
  static float viewMappingScale, viewMappingX, viewMappingY;
  static KWindowD3D9* boundWindow;
  static HostDevice* boundDevice;
  static int graphicCount();
  // A colour of four floats as the device's word: each channel x 255 truncated, held to 0..255.
  static uint32_t packColour(float red, float green, float blue, float alpha);
  // The list of all graphics, oldest first (follow `next`); walk it holding listLock().
  static std::recursive_mutex& listLock();
  static KGraphicD3D9* oldest();

  // ---- Fields ----
  KGraphicD3D9* previous = nullptr;
  KGraphicD3D9* next = nullptr;
  KPixelImage image_;
  uint32_t* keptPixels = nullptr;  // new[] width x height words, or null
  float imageWidth_ = 0, imageHeight_ = 0;
  uint8_t highQuality = 1;
  uint8_t hasAlpha = 0;
  uint32_t filter = HD_TEXF_POINT;
  uint32_t sourceBlend = HD_BLEND_SRCALPHA, destinationBlend = HD_BLEND_INVSRCALPHA;
  uint32_t addressMode = HD_TADDRESS_CLAMP;
  float drawColour[4] = {1, 1, 1, 1};
  int32_t textureCount = 0;
  HostTexture* texture = nullptr;
  int32_t textureFormat = -1;
  float textureWidth_ = 0, textureHeight_ = 0;
  uint8_t renderTarget = 0;
  uint8_t clearPending = 0;
  uint8_t withDepth = 0;
  uint8_t contentLost = 0;
  HostSurface* targetSurface = nullptr;
  HostSurface* depthSurface = nullptr;
  char path[260] = {};

 private:
  void emitQuad(float sx1, float sy1, float sx2, float sy2, float x, float y, bool flipX, bool flipY,
                float opacity);
  void emitStretchedQuad(float sx1, float sy1, float sx2, float sy2, float x1, float y1, float x2, float y2,
                         bool flipX, bool flipY, float opacity);
  void drawTransformed(int kind, float sx1, float sy1, float sx2, float sy2, float x, float y, float angle,
                       float zoom, float opacity, bool flipX, bool flipY, float pivotX, float pivotY);
  bool setMaskStage(KGraphicD3D9* mask);
  void clearMaskStage();
  bool buildRenderTarget();
  static void linkGraphic(KGraphicD3D9* graphic);
  static void unlinkGraphic(KGraphicD3D9* graphic);
};
