// A sprite batch of the OpenGL renderer: quads (four vertices, drawn as GL quads) and triangles in system
// arrays of positions (four floats), texture coordinates (two) and colours (four), drawn from client arrays;
// the static 3-D store (STAT3D) as 32-byte vertices in a vertex buffer object when the window has them.
#pragma once

#include "platform/KBatch.h"

class KGraphicGL;

class KBatchGL : public KBatch {
 public:
  KBatchGL();
  ~KBatchGL() override;
  bool reserveQuads(int quads) override;
  bool reserveVertices(int count, int kind) override;
  void releaseVertices() override;
  void beginWith(KGraphic* graphic) override;
  void flushQuads() override;
  void addColouredTriangle(float x1, float y1, float x2, float y2, float x3, float y3, float red, float green,
                           float blue, float alpha) override;
  void addColouredRectangle(float x1, float y1, float x2, float y2, float red, float green, float blue,
                            float alpha) override;
  void addSpriteFlipped(float sx1, float sy1, float sx2, float sy2, float x, float y, bool flipX,
                        bool flipY) override;
  void addSpriteTransformed(float sx1, float sy1, float sx2, float sy2, float x, float y, float angle, float zoom,
                            float opacity, bool flipX, bool flipY, float pivotX, float pivotY) override;
  void addSpriteScaled(float sx1, float sy1, float sx2, float sy2, float x, float y, float zoom, float opacity,
                       float pivotX, float pivotY) override;
  void addQuadFromArrays(const float* source, const float* corners, const float* colours) override;
  void addSpriteToCorners(const float* points) override;
  void addProjectedTriangle(const float* uv, const float* vertices) override;
  void addShadedProjectedTriangle(const float* uv, const float* vertices) override;
  void addTintedProjectedTriangle(const float* uv, const float* vertices) override;
  void lockVertices() override;
  void setVertex(int index, float x, float y, float z, float normalX, float normalY, float normalZ, float u,
                 float v) override;
  void unlockVertices() override;
  void drawVertexRange(int first, int count, KGraphic* graphic) override;
  bool takeContentLost() override { return false; }

  struct StaticVertex {
    float x, y, z, normalX, normalY, normalZ, u, v;
  };

  // ---- Fields ----
  KBatchGL* previous = nullptr;
  KBatchGL* next = nullptr;
  int capacity = 0;
  int kind = -1;
  int quadVertices = 0;
  int triangleVertices = 0;
  bool begun = false;
  KGraphicGL* graphic = nullptr;
  float divisorX = 1, divisorY = 1;
  float* positions = nullptr;   // four floats a vertex
  float* texCoords = nullptr;   // two
  float* colours = nullptr;     // four
  StaticVertex* staticVertices = nullptr;
  unsigned vertexBufferObject = 0;  // 0: none
  bool editing = false;

 private:
  bool makeRoom(bool quad, int vertices);
  void put(float x, float y, float z, float w, const float* colour, float u, float v);
  void putQuad(const float* xs, const float* ys, const float* us, const float* vs, const float* colour4x4);
  void addProjected(const float* uv, const float* vertices, int stride, int shade, int tint);
  void installArrays();
};
