// A sprite batch on a device vertex buffer used as a ring: shapes go into a system-memory array, each
// flush copies the pending run into the buffer and draws it with one call.
#pragma once

#include <cstdint>

#include "platform/KBatch.h"

class HostVertexBuffer;
class KGraphicD3D9;
class KWindowD3D9;

class KBatchD3D9 : public KBatch {
 public:
  KBatchD3D9();
  ~KBatchD3D9() override;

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
  bool takeContentLost() override;
  bool setClipPolygon(const float* points, int count) override;

  // ---- Used by the window ----
  static void attachWindow(KWindowD3D9* window);
  static void releaseAllVertexBuffers();
  static bool createVertexBuffer(KBatchD3D9* batch);
  // createVertexBuffer on every batch (after a device reset).
  static void createAllVertexBuffers();
  // End of frame: each batch's ring starts again at vertex 0 with its next flush (which discards).
  static void clearAllFrameCounters();
  // Every batch, oldest first (follow `next`).
  static KBatchD3D9* firstBatch();

  // Vertex layouts.
  struct ScreenVertex {  // DYNTL, 28 bytes
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
  };
  struct GameVertex {  // DYNL, 24 bytes
    float x, y, z;
    uint32_t colour;
    float u, v;
  };
  struct StaticVertex {  // STAT3D, 32 bytes
    float x, y, z, nx, ny, nz, u, v;
  };

  // ---- Fields ----
  KBatchD3D9* previous = nullptr;
  KBatchD3D9* next = nullptr;
  int32_t capacity = 0;
  int32_t kind = -1;
  HostVertexBuffer* vertexBuffer = nullptr;
  ScreenVertex* screenVertices = nullptr;
  GameVertex* gameVertices = nullptr;
  StaticVertex* lockedPointer = nullptr;
  uint8_t begun = 0;
  KGraphicD3D9* graphic = nullptr;
  float textureWidth = 1, textureHeight = 1;
  int32_t start = 0;
  int32_t count = 0;
  uint8_t contentLost = 0;
  // The clip polygon in vertex space (x, -y), at most four points; 0: none.
  int32_t clipCount = 0;
  float clipPoints[8] = {};
  float clipOrientation = 0;

 private:
  bool makeRoom(int vertices);
  // One corner of a 2-D shape at game point (x, y), in the kind's layout, at the next pending place.
  void put(float x, float y, uint32_t colour, float u, float v);
  void putQuad(const float* xs, const float* ys, const float* us, const float* vs, const uint32_t* colours);
  // putQuad of a game-space quad through the clip polygon.
  void putClippedQuad(const float* xs, const float* ys, const float* us, const float* vs, const uint32_t* colours);
  void putProjected(float x, float y, float z, float w, uint32_t colour, float u, float v);
  // Three vertices of `stride` floats (x, y, z, w, ...); `shade` or `tint` is the index of the factors, 0 none.
  void addProjected(const float* uv, const float* vertices, int stride, int shade, int tint);
  uint32_t drawColour(float opacity) const;
};
