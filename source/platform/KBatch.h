// A sprite batch: many small shapes of one graphic drawn with one device call.
#pragma once

#include <cmath>
#include <utility>

class KGraphic;

// The corners of a transformed sprite (clockwise from the top left) and their texture coordinates: the source
// rectangle zoomed about its centre moved by the pivot, turned counter-clockwise on screen (y down) by
// `angle` degrees about the centre of the zoomed rectangle, and flipped in the texture.
inline void spriteCorners(float sx1, float sy1, float sx2, float sy2, float x, float y, float angle, float zoom,
                          bool flipX, bool flipY, float pivotX, float pivotY, float xs[4], float ys[4], float us[4],
                          float vs[4]) {
  const float w = sx2 - sx1, h = sy2 - sy1;
  const float cx = w / 2 + pivotX, cy = h / 2 + pivotY;
  const float left = x + cx - cx * zoom, top = y + cy - cy * zoom;
  const float right = left + w * zoom, bottom = top + h * zoom;
  xs[0] = left, xs[1] = right, xs[2] = right, xs[3] = left;
  ys[0] = top, ys[1] = top, ys[2] = bottom, ys[3] = bottom;
  if (angle != 0) {
    const float mx = (left + right) / 2, my = (top + bottom) / 2;
    const float radians = angle * 3.14159265358979f / 180;
    const float c = std::cos(radians), s = std::sin(radians);
    for (int k = 0; k < 4; k++) {
      const float dx = xs[k] - mx, dy = ys[k] - my;
      xs[k] = mx + dx * c + dy * s;
      ys[k] = my - dx * s + dy * c;
    }
  }
  float u1 = sx1, u2 = sx2, v1 = sy1, v2 = sy2;
  if (flipX) std::swap(u1, u2);
  if (flipY) std::swap(v1, v2);
  us[0] = u1, us[1] = u2, us[2] = u2, us[3] = u1;
  vs[0] = v1, vs[1] = v1, vs[2] = v2, vs[3] = v2;
}

class KBatch {
 public:
  KBatch() = default;
  KBatch(const KBatch&) = delete;
  KBatch& operator=(const KBatch&) = delete;

  virtual ~KBatch() = default;
  virtual bool reserveQuads(int quads) = 0;
  // kind 0: screen-space vertices (DYNTL), 1: game-space vertices (DYNL), 2: static 3-D store (STAT3D).
  virtual bool reserveVertices(int count, int kind) = 0;
  virtual void releaseVertices() = 0;
  virtual void beginWith(KGraphic* graphic) = 0;
  virtual void flushQuads() = 0;

  virtual void addColouredTriangle(float x1, float y1, float x2, float y2, float x3, float y3, float red,
                                   float green, float blue, float alpha) = 0;
  virtual void addColouredRectangle(float x1, float y1, float x2, float y2, float red, float green, float blue,
                                    float alpha) = 0;
  virtual void addSpriteFlipped(float sx1, float sy1, float sx2, float sy2, float x, float y, bool flipX,
                                bool flipY) = 0;
  virtual void addSpriteTransformed(float sx1, float sy1, float sx2, float sy2, float x, float y, float angle,
                                    float zoom, float opacity, bool flipX, bool flipY, float pivotX,
                                    float pivotY) = 0;
  virtual void addSpriteScaled(float sx1, float sy1, float sx2, float sy2, float x, float y, float zoom,
                               float opacity, float pivotX, float pivotY) = 0;
  // source: x1, y1, x2, y2; corners: four x, y pairs around the quad; colours: four r, g, b, a or null.
  virtual void addQuadFromArrays(const float* source, const float* corners, const float* colours) = 0;
  // points: four source x, y then four destination x, y.
  virtual void addSpriteToCorners(const float* points) = 0;
  // uv: three u, v; vertices: three x, y, z, w.
  virtual void addProjectedTriangle(const float* uv, const float* vertices) = 0;
  // vertices: three x, y, z, w, shade.
  virtual void addShadedProjectedTriangle(const float* uv, const float* vertices) = 0;
  // vertices: three x, y, z, w, red, green, blue.
  virtual void addTintedProjectedTriangle(const float* uv, const float* vertices) = 0;

  virtual void lockVertices() = 0;
  virtual void setVertex(int index, float x, float y, float z, float normalX, float normalY, float normalZ, float u,
                         float v) = 0;
  virtual void unlockVertices() = 0;
  virtual void drawVertexRange(int first, int count, KGraphic* graphic) = 0;
  virtual bool takeContentLost() = 0;
  // Game-space shapes added from now on are cut to the convex polygon of `count` game points (drawn where a
  // filled polygon of those points would cover), until a call with count 0. False when the batch cannot cut.
  virtual bool setClipPolygon(const float* points, int count) {
    (void)points;
    return count == 0;
  }
};

// A batch of the process's renderer type, or null when that type has no batch class.
KBatch* createBatch();
