// A picture that can be drawn: a texture made from an image file, an image in memory, caller pixels or the
// back buffer, or a render target that drawing can be redirected into. createGraphic (KSystem.h) makes the
// implementation of the process's renderer type.
#pragma once

#include <cstddef>
#include <cstdint>

class KPixelImage;

// The texture side every display is taken to allow (a device that does not report its largest texture is
// given this); a larger picture shows only on displays that take it.
constexpr int kAssuredTextureSide = 8192;

// Called for every pixel of a back-buffer capture with its colour values by address (may change them).
using KPixelFilter = void (*)(int x, int y, unsigned char* blue, unsigned char* green, unsigned char* red);

class KGraphic {
 public:
  KGraphic() = default;
  KGraphic(const KGraphic&) = delete;
  KGraphic& operator=(const KGraphic&) = delete;

  virtual ~KGraphic() = default;
  // mode 0: decode and upload; 1: decode only (pixels stay in image()); 2: upload what mode 1 decoded.
  virtual bool loadImageFile(const char* path, int mode) = 0;
  // `name`'s extension gives the image type.
  virtual bool loadImageMemory(const char* name, const unsigned char* data, size_t size, int mode) = 0;
  // width x height 32-bit words (alpha 24-31, red 16-23, green 8-15, blue 0-7); the caller keeps them.
  virtual bool createFromPixels(const uint32_t* pixels, int width, int height, bool highQuality, bool hasAlpha) = 0;
  virtual void release() = 0;

  virtual bool createRenderTarget(int width, int height, bool highQuality, bool hasAlpha, bool withDepth) = 0;
  virtual void requestTargetClear() = 0;
  virtual void startRenderToTarget() = 0;
  virtual void endRenderToTarget() = 0;
  virtual bool takeContentLost() = 0;
  virtual bool grabBackBuffer(KPixelFilter filter) = 0;
  // A render target's pixels: a new[] array of its texture width x height words (delete[]); null on failure.
  virtual uint32_t* copyPixelsOut() = 0;

  virtual float imageWidth() = 0;
  virtual float imageHeight() = 0;
  virtual float textureWidth() = 0;
  virtual float textureHeight() = 0;

  virtual void setSmoothing(bool on) = 0;
  virtual void setBlendMode(int mode) = 0;
  virtual void setBlendFactors(int sourceKind, int destinationKind) = 0;
  virtual void setWrapMode(int mode) = 0;
  virtual void setDrawColour(float red, float green, float blue, float alpha) = 0;

  virtual void drawPoint(float x, float y, float red, float green, float blue, float alpha) = 0;
  virtual void drawLineSegment(float x1, float y1, float x2, float y2, float red, float green, float blue,
                               float alpha) = 0;
  virtual void fillRectangle(float x1, float y1, float x2, float y2, float red, float green, float blue,
                             float alpha) = 0;
  virtual void fillQuadrilateral(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                                 float red, float green, float blue, float alpha) = 0;

  // Source rectangles are x1, y1, x2, y2 in image pixels; destinations in game coordinates.
  virtual void drawOpaque(float sx1, float sy1, float sx2, float sy2, int16_t x, int16_t y, bool flipX,
                          bool flipY) = 0;
  virtual void drawOpaqueTransformed(float sx1, float sy1, float sx2, float sy2, int16_t x, int16_t y, float angle,
                                     float zoom, bool flipX, bool flipY, float pivotX, float pivotY) = 0;
  virtual void drawBlended(float sx1, float sy1, float sx2, float sy2, int16_t x, int16_t y, bool flipX,
                           bool flipY) = 0;
  virtual void drawBlendedTransformed(float sx1, float sy1, float sx2, float sy2, int16_t x, int16_t y,
                                      float angle, float zoom, float opacity, bool flipX, bool flipY, float pivotX,
                                      float pivotY) = 0;
  // Four source points then four destination corners, x and y each, in order around the quad.
  virtual void drawBlendedToCorners(float sx1, float sy1, float sx2, float sy2, float sx3, float sy3, float sx4,
                                    float sy4, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                                    float y4) = 0;
  virtual void drawBlendedStretched(float sx1, float sy1, float sx2, float sy2, float x1, float y1, float x2,
                                    float y2, float opacity, float angle, bool flipX, bool flipY, float pivotX,
                                    float pivotY) = 0;
  virtual void drawOpaqueAt(float sx1, float sy1, float sx2, float sy2, float x, float y, bool flipX,
                            bool flipY) = 0;
  virtual void drawOpaqueTransformedAt(float sx1, float sy1, float sx2, float sy2, float x, float y, float angle,
                                       float zoom, bool flipX, bool flipY, float pivotX, float pivotY) = 0;
  virtual void drawBlendedAt(float sx1, float sy1, float sx2, float sy2, float x, float y, bool flipX,
                             bool flipY) = 0;
  virtual void drawBlendedTransformedAt(float sx1, float sy1, float sx2, float sy2, float x, float y, float angle,
                                        float zoom, float opacity, bool flipX, bool flipY, float pivotX,
                                        float pivotY) = 0;
  virtual void drawMasked(float sx1, float sy1, float sx2, float sy2, KGraphic* mask, float mx1, float my1,
                          float mx2, float my2, float x1, float y1, float x2, float y2, bool flipX, bool flipY) = 0;
  // texturePoints and positions hold count x, y pairs; count 3 to 8.
  virtual void drawPolygon(const float* texturePoints, const float* positions, int count) = 0;
  virtual void drawMaskedPolygon(KGraphic* mask, const float* texturePoints, const float* maskPoints,
                                 const float* positions, int count) = 0;

  virtual float texCoordWidth() = 0;
  virtual float texCoordHeight() = 0;
  virtual uintptr_t nativeTexture() = 0;
  virtual KPixelImage& image() = 0;
  // Copies the back buffer's rectangle into `out` (width words per row); places outside it keep their values.
  virtual bool readScreenRegion(int x, int y, int width, int height, uint32_t* out) = 0;
};
