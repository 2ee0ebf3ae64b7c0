// A sprite batch: many small shapes of one graphic drawn with one device call.
#pragma once

class KGraphic;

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
