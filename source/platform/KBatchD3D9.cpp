/*
 * Implements the sprite batch on the Direct3D 9 host device. A screen- or game-kind batch builds
 * vertices in a CPU array between beginWith and flushQuads. Each flush copies the pending run into
 * a device vertex buffer of the same capacity, at the same offset, and draws it as a triangle
 * list; the start offset then moves on like a ring. The static 3-D kind has no CPU array: it is
 * written through lockVertices, setVertex and unlockVertices and drawn with drawVertexRange. Every
 * live batch sits in one global list, so all their buffers can be released and made again
 * together.
 */
#include "platform/KBatchD3D9.h"
#include "platform/KBatchGL.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/d3d/HostDevice.h"
#include "platform/KGraphicD3D9.h"
#include "platform/KMatrix.h"
#include "platform/KObjectList.h"
#include "platform/KSystem.h"
#include "platform/KWindowD3D9.h"

namespace {

// Every constructed batch, linked in by the constructor and out by the destructor; the all-batch
// functions walk it.
KObjectList<KBatchD3D9> g_batches;
KWindowD3D9* g_window = nullptr;
// Set by attachWindow; while it is null, buffer creation fails, so no batch can begin or draw.
HostDevice* g_device = nullptr;
KMatrix g_identity = matrixIdentity();

// Vertex format and size per kind, indexed by kind 0 to 2; the static_assert ties the sizes to the
// vertex structs.
constexpr uint32_t kFvf[3] = {HD_FVF_XYZRHW | HD_FVF_DIFFUSE | HD_FVF_TEX1, HD_FVF_XYZ | HD_FVF_DIFFUSE | HD_FVF_TEX1,
                              HD_FVF_XYZ | HD_FVF_NORMAL | HD_FVF_TEX1};
constexpr uint32_t kStride[3] = {sizeof(KBatchD3D9::ScreenVertex), sizeof(KBatchD3D9::GameVertex),
                                 sizeof(KBatchD3D9::StaticVertex)};
const char* const kKindName[3] = {"DYNTL", "DYNL", "STAT3D"};
static_assert(sizeof(KBatchD3D9::ScreenVertex) == 28 && sizeof(KBatchD3D9::GameVertex) == 24 &&
                  sizeof(KBatchD3D9::StaticVertex) == 32,
              "batch vertex layouts");

uint32_t packColour(float r, float g, float b, float a) { return KGraphicD3D9::packColour(r, g, b, a); }

bool resetting() { return g_window && g_window->resetting; }

}  // namespace

// Renderer types 0 and 3 use this class, type 1 the GL batch, and any other type gets none.
KBatch* createBatch() {
  if (g_rendererType == 0 || g_rendererType == 3) return new KBatchD3D9();
  if (g_rendererType == 1) return new KBatchGL();
  return nullptr;
}

KBatchD3D9::KBatchD3D9() { g_batches.append(this); }

KBatchD3D9::~KBatchD3D9() {
  releaseVertices();
  g_batches.unlink(this);
}

KBatchD3D9* KBatchD3D9::firstBatch() { return g_batches.head; }

void KBatchD3D9::attachWindow(KWindowD3D9* window) {
  g_window = window;
  g_device = window ? window->device : nullptr;
  g_identity = matrixIdentity();
}

// Six game-kind vertices per quad as two separate triangles, so 100 quads reserve 600 vertices.
bool KBatchD3D9::reserveQuads(int quads) { return reserveVertices(quads * 6, 1); }

// Always releases what the batch held first. Only kinds 0 and 1 get a CPU array. A count of 0
// creates no buffer and returns true, but makeRoom then refuses every shape.
bool KBatchD3D9::reserveVertices(int n, int newKind) {
  releaseVertices();
  if (newKind < 0 || newKind > 2 || n < 0) return false;
  if (newKind == 0) screenVertices = new ScreenVertex[n];
  if (newKind == 1) gameVertices = new GameVertex[n];
  capacity = n;
  kind = newKind;
  start = 0;
  count = 0;
  begun = 0;
  // A refused buffer fails the call; capacity and kind stay so that a device reset can make it later.
  return createVertexBuffer(this);
}

void KBatchD3D9::releaseVertices() {
  if (lockedPointer && vertexBuffer) vertexBuffer->unlock();
  lockedPointer = nullptr;
  if (vertexBuffer) {
    vertexBuffer->release();
    vertexBuffer = nullptr;
  }
  delete[] screenVertices;
  screenVertices = nullptr;
  delete[] gameVertices;
  gameVertices = nullptr;
  capacity = 0;
  kind = -1;
  start = 0;
  count = 0;
  begun = 0;
  graphic = nullptr;
}

// Takes the batch as a parameter so createAllVertexBuffers can run it over every listed batch. Any
// old buffer is dropped first. The static kind's buffer is write-only; the others are also
// dynamic, since each flush locks and rewrites them.
bool KBatchD3D9::createVertexBuffer(KBatchD3D9* batch) {
  if (batch->capacity == 0) return true;
  if (batch->kind < 0 || batch->kind > 2) return false;
  if (batch->lockedPointer && batch->vertexBuffer) batch->vertexBuffer->unlock();
  batch->lockedPointer = nullptr;
  if (batch->vertexBuffer) {
    batch->vertexBuffer->release();
    batch->vertexBuffer = nullptr;
  }
  const uint32_t usage = batch->kind == 2 ? uint32_t{HD_USAGE_WRITEONLY} : uint32_t{HD_USAGE_DYNAMIC | HD_USAGE_WRITEONLY};
  HostResult r = g_device ? g_device->createVertexBuffer(static_cast<uint32_t>(batch->capacity) * kStride[batch->kind],
                                                         usage, kFvf[batch->kind], HD_POOL_DEFAULT,
                                                         &batch->vertexBuffer)
                          : HD_ERR_INVALIDCALL;
  if (hdFailed(r)) {
    batch->vertexBuffer = nullptr;
    logError("D3D9: CreateVertexBuffer returned 0x%X for %d %s vertices, error", static_cast<unsigned>(r),
               batch->capacity, kKindName[batch->kind]);
    return false;
  }
  return true;
}

// Remakes the buffer of every batch that still has a capacity; static contents are not restored,
// which the contentLost flag reports.
void KBatchD3D9::createAllVertexBuffers() {
  for (KBatchD3D9* b = g_batches.head; b; b = b->next) createVertexBuffer(b);
}

// A batch with nothing pending goes back to offset 0, so its next flush locks with discard.
void KBatchD3D9::clearAllFrameCounters() {
  for (KBatchD3D9* b = g_batches.head; b; b = b->next) {
    if (b->count == 0) b->start = 0;
  }
}

// Drops every device buffer but keeps the arrays, capacity and kind for createAllVertexBuffers,
// and marks the contents lost.
void KBatchD3D9::releaseAllVertexBuffers() {
  for (KBatchD3D9* b = g_batches.head; b; b = b->next) {
    b->contentLost = 1;
    if (b->lockedPointer && b->vertexBuffer) b->vertexBuffer->unlock();
    b->lockedPointer = nullptr;
    if (b->vertexBuffer) {
      b->vertexBuffer->release();
      b->vertexBuffer = nullptr;
    }
  }
}

// Reads and clears the flag, so each loss is reported once, for instance for the owner to write
// static vertices again.
bool KBatchD3D9::takeContentLost() {
  bool lost = contentLost != 0;
  contentLost = 0;
  return lost;
}

// Needs a graphic of this renderer and an existing buffer, or the call does nothing. Pending
// vertices are dropped, not drawn. Texture sizes below 1 become 1 so the divisions in put stay
// finite.
void KBatchD3D9::beginWith(KGraphic* newGraphic) {
  KGraphicD3D9* g = dynamic_cast<KGraphicD3D9*>(newGraphic);
  if (!g || !vertexBuffer) return;
  graphic = g;
  textureWidth = g->textureWidth();
  textureHeight = g->textureHeight();
  if (textureWidth <= 0) textureWidth = 1;
  if (textureHeight <= 0) textureHeight = 1;
  count = 0;
  begun = 1;
}

// Copies only the pending run into the buffer at its own offset and draws it as count/3 triangles.
// A run at offset 0 locks with discard, and later ones lock with no-overwrite so earlier triangles
// in the buffer are left alone. If the lock fails, the vertices stay pending but begun is cleared.
void KBatchD3D9::flushQuads() {
  if (!begun || count == 0) return;
  KGraphicD3D9::restoreWorld();
  graphic->selectState(2);
  if (!resetting() && vertexBuffer) {
    const uint32_t stride = kStride[kind];
    void* data = nullptr;
    const uint32_t flags = start > 0 ? HD_LOCK_NOOVERWRITE : HD_LOCK_DISCARD;
    if (!hdFailed(vertexBuffer->lock(0, 0, &data, flags)) && data) {
      const void* pending = kind == 0 ? static_cast<const void*>(screenVertices + start)
                                      : static_cast<const void*>(gameVertices + start);
      memcpy(static_cast<uint8_t*>(data) + static_cast<size_t>(start) * stride, pending,
             static_cast<size_t>(count) * stride);
      vertexBuffer->unlock();
      if (!resetting() && KGraphicD3D9::deviceReady()) {
        g_device->setFVF(kFvf[kind]);
        g_device->setStreamSource(0, vertexBuffer, 0, stride);
        g_device->drawPrimitive(HD_PT_TRIANGLELIST, static_cast<uint32_t>(start), static_cast<uint32_t>(count / 3));
      }
      // The ring offset moves on: capacity 600, start 540 and count 60 give 0.
      start = (start + count) % capacity;
      count = 0;
    }
  }
  begun = 0;
}

// Must succeed before vertices are written. It needs begun and a dynamic kind, and fails when the
// request exceeds the whole capacity. A run that would pass the end is flushed and restarted at
// offset 0 with the same graphic. For example, with capacity 600, start 540 and count 48, 6 more
// fit in place but 18 more only fit after a flush.
bool KBatchD3D9::makeRoom(int vertices) {
  if (!begun || (kind != 0 && kind != 1) || vertices > capacity) return false;
  if (start + count + vertices > capacity) {
    KGraphicD3D9* g = graphic;
    flushQuads();
    start = 0;
    beginWith(g);
  }
  return begun && start + count + vertices <= capacity;
}

uint32_t KBatchD3D9::drawColour(float opacity) const {
  const float* c = graphic->drawColour;
  return packColour(c[0], c[1], c[2], c[3] * opacity);
}

// Writes at start + count without a bound check, so makeRoom must have made room. Positions shift
// by half a unit; game vertices also negate y, and screen vertices go through the view mapping
// when it is on. Texture points are divided by the texture size, so u 64 on a 128-wide texture
// gives 0.5.
void KBatchD3D9::put(float x, float y, uint32_t colour, float u, float v) {
  const int i = start + count++;
  if (kind == 1) {
    gameVertices[i] = {x - 0.5f, 0.5f - y, 0, colour, u / textureWidth, v / textureHeight};
    return;
  }
  float sx = x - 0.5f, sy = y - 0.5f;
  if (KGraphicD3D9::viewMappingOn) {
    sx = sx * KGraphicD3D9::viewMappingScale + KGraphicD3D9::viewMappingX;
    sy = sy * KGraphicD3D9::viewMappingScale + KGraphicD3D9::viewMappingY;
  }
  screenVertices[i] = {sx, sy, 0, 1, colour, u / textureWidth, v / textureHeight};
}

// Corners run clockwise from the top left and become triangles 0-1-3 and 1-2-3; game-kind quads go
// through the clip polygon while one is set.
void KBatchD3D9::putQuad(const float* xs, const float* ys, const float* us, const float* vs,
                         const uint32_t* colours) {
  if (clipCount > 0 && kind == 1) {
    putClippedQuad(xs, ys, us, vs, colours);
    return;
  }
  static const int kOrder[6] = {0, 1, 3, 1, 2, 3};
  for (int k : kOrder) put(xs[k], ys[k], colours[k], us[k], vs[k]);
}

// Each call first turns clipping off, so a refused polygon leaves none. Only the game kind with 3
// or 4 points is taken, with y negated as put does for game vertices. The sign of the shoelace
// area records the winding, so either point order works. A zero area leaves orientation 0, which
// makes clipped quads draw nothing.
bool KBatchD3D9::setClipPolygon(const float* points, int n) {
  clipCount = 0;
  if (n == 0) return true;
  if (kind != 1 || !points || n < 3 || n > 4) return false;
  float area = 0;
  for (int i = 0; i < n; i++) {
    const int j = (i + 1) % n;
    clipPoints[2 * i] = points[2 * i];
    clipPoints[2 * i + 1] = -points[2 * i + 1];
    area += points[2 * i] * -points[2 * j + 1] - points[2 * j] * -points[2 * i + 1];
  }
  clipOrientation = area > 0 ? 1.0f : area < 0 ? -1.0f : 0.0f;
  clipCount = n;
  return true;
}

namespace {

// A corner in vertex space with its texture point and colour bytes, as the clipping carries it.
struct ClipVertex {
  float x, y, u, v, colour[4];
};

ClipVertex lerp(const ClipVertex& a, const ClipVertex& b, float t) {
  ClipVertex r;
  r.x = a.x + (b.x - a.x) * t;
  r.y = a.y + (b.y - a.y) * t;
  r.u = a.u + (b.u - a.u) * t;
  r.v = a.v + (b.v - a.v) * t;
  for (int c = 0; c < 4; c++) r.colour[c] = a.colour[c] + (b.colour[c] - a.colour[c]) * t;
  return r;
}

// Rounds and clamps each channel to a byte and places channel c at bits 8c, the reverse of the
// unpacking in putClippedQuad.
uint32_t packBytes(const float* bytes) {
  uint32_t packed = 0;
  for (int c = 0; c < 4; c++)
    packed |= static_cast<uint32_t>(std::clamp(std::lround(bytes[c]), 0L, 255L)) << (8 * c);
  return packed;
}

}  // namespace

// The quad cut to the clip polygon (Sutherland-Hodgman in vertex space, so that its edges are the very edges
// of the polygon a stencil fill would draw), as a fan; a quad wholly inside goes in unchanged.
void KBatchD3D9::putClippedQuad(const float* xs, const float* ys, const float* us, const float* vs,
                                const uint32_t* colours) {
  constexpr int kMax = 8;  // a quad cut by four edges
  ClipVertex polygon[2][kMax + 4];
  int n = 4;
  for (int k = 0; k < 4; k++) {
    ClipVertex& p = polygon[0][k];
    p = {xs[k] - 0.5f, 0.5f - ys[k], us[k] / textureWidth, vs[k] / textureHeight, {}};
    for (int c = 0; c < 4; c++) p.colour[c] = static_cast<float>((colours[k] >> (8 * c)) & 0xFF);
  }
  if (clipOrientation == 0) return;  // an empty polygon covers nothing
  bool inside = true;
  int from = 0;
  for (int e = 0; e < clipCount && n > 0; e++) {
    const float* e0 = clipPoints + 2 * e;
    const float* e1 = clipPoints + 2 * ((e + 1) % clipCount);
    const float dx = e1[0] - e0[0], dy = e1[1] - e0[1];
    float side[kMax + 4];
    bool allIn = true;
    for (int i = 0; i < n; i++) {
      const ClipVertex& p = polygon[from][i];
      // Cross product of the edge with the vertex, signed by the winding so that 0 or more means
      // inside.
      side[i] = (dx * (p.y - e0[1]) - dy * (p.x - e0[0])) * clipOrientation;
      if (side[i] < 0) allIn = false;
    }
    if (allIn) continue;
    inside = false;
    ClipVertex* out = polygon[1 - from];
    int m = 0;
    for (int i = 0; i < n && m < kMax; i++) {
      const int j = (i + 1) % n;
      const ClipVertex& a = polygon[from][i];
      // Inside vertices are kept, and a point is added where an edge crosses, at t = side[i] /
      // (side[i] - side[j]); sides 2 and -6 give t 0.25. A vertex exactly on the edge counts as
      // inside and adds no crossing.
      if (side[i] >= 0) out[m++] = a;
      if ((side[i] < 0) != (side[j] < 0) && side[i] != 0 && side[j] != 0 && m < kMax)
        out[m++] = lerp(a, polygon[from][j], side[i] / (side[i] - side[j]));
    }
    n = m;
    from = 1 - from;
  }
  // No edge touched the quad, so the six vertices the caller made room for go in through put.
  if (inside) {
    static const int kOrder[6] = {0, 1, 3, 1, 2, 3};
    for (int k : kOrder) put(xs[k], ys[k], colours[k], us[k], vs[k]);
    return;
  }
  // The cut polygon becomes a fan of n - 2 triangles; 5 corners give 3 triangles and 9 vertices,
  // and makeRoom may flush first. The corners are already in vertex space, so they are written
  // directly rather than through put.
  if (n < 3 || !makeRoom(3 * (n - 2))) return;
  const ClipVertex* p = polygon[from];
  for (int i = 1; i + 1 < n; i++)
    for (const ClipVertex* q : {&p[0], &p[i], &p[i + 1]})
      gameVertices[start + count++] = {q->x, q->y, 0, packBytes(q->colour), q->u, q->v};
}

// Skipped when alpha is 0 or less; its vertices go through put, so the clip polygon never applies.
void KBatchD3D9::addColouredTriangle(float x1, float y1, float x2, float y2, float x3, float y3, float red,
                                     float green, float blue, float alpha) {
  if (alpha <= 0 || !makeRoom(3)) return;
  const uint32_t c = packColour(red, green, blue, alpha);
  put(x1, y1, c, 0, 0);
  put(x2, y2, c, 0, 0);
  put(x3, y3, c, 0, 0);
}

void KBatchD3D9::addColouredRectangle(float x1, float y1, float x2, float y2, float red, float green, float blue,
                                      float alpha) {
  if (alpha <= 0 || !makeRoom(6)) return;
  const uint32_t c = packColour(red, green, blue, alpha);
  const float xs[4] = {x1, x2, x2, x1}, ys[4] = {y1, y1, y2, y2}, zero[4] = {};
  const uint32_t colours[4] = {c, c, c, c};
  putQuad(xs, ys, zero, zero, colours);
}

// A sprite the size of its source rectangle with its top left at x, y; flipping swaps texture
// coordinates, not positions.
void KBatchD3D9::addSpriteFlipped(float sx1, float sy1, float sx2, float sy2, float x, float y, bool flipX,
                                  bool flipY) {
  if (!makeRoom(6)) return;
  const float left = x, right = x + (sx2 - sx1), top = y, bottom = y + (sy2 - sy1);
  float u1 = sx1, u2 = sx2, v1 = sy1, v2 = sy2;
  if (flipX) std::swap(u1, u2);
  if (flipY) std::swap(v1, v2);
  const uint32_t c = drawColour(1);
  const float xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
  const float us[4] = {u1, u2, u2, u1}, vs[4] = {v1, v1, v2, v2};
  const uint32_t colours[4] = {c, c, c, c};
  putQuad(xs, ys, us, vs, colours);
}

void KBatchD3D9::addSpriteScaled(float sx1, float sy1, float sx2, float sy2, float x, float y, float zoom,
                                 float opacity, float pivotX, float pivotY) {
  addSpriteTransformed(sx1, sy1, sx2, sy2, x, y, 0, zoom, opacity, false, false, pivotX, pivotY);
}

void KBatchD3D9::addSpriteTransformed(float sx1, float sy1, float sx2, float sy2, float x, float y, float angle,
                                      float zoom, float opacity, bool flipX, bool flipY, float pivotX,
                                      float pivotY) {
  if (opacity <= 0 || zoom <= 0 || !makeRoom(6)) return;
  float xs[4], ys[4], us[4], vs[4];
  spriteCorners(sx1, sy1, sx2, sy2, x, y, angle, zoom, flipX, flipY, pivotX, pivotY, xs, ys, us, vs);
  const uint32_t col = drawColour(opacity);
  const uint32_t colours[4] = {col, col, col, col};
  putQuad(xs, ys, us, vs, colours);
}

// The source rectangle is axis-aligned while the four corners are free; per-corner colours come as
// r, g, b, a, and a null array uses the draw colour for all four.
void KBatchD3D9::addQuadFromArrays(const float* source, const float* corners, const float* colours) {
  if (!source || !corners || !makeRoom(6)) return;
  const float xs[4] = {corners[0], corners[2], corners[4], corners[6]};
  const float ys[4] = {corners[1], corners[3], corners[5], corners[7]};
  const float us[4] = {source[0], source[2], source[2], source[0]};
  const float vs[4] = {source[1], source[1], source[3], source[3]};
  uint32_t packed[4];
  for (int k = 0; k < 4; k++) {
    packed[k] = colours ? packColour(colours[4 * k], colours[4 * k + 1], colours[4 * k + 2], colours[4 * k + 3])
                        : drawColour(1);
  }
  putQuad(xs, ys, us, vs, packed);
}

void KBatchD3D9::addSpriteToCorners(const float* p) {
  if (!p || !makeRoom(6)) return;
  const float us[4] = {p[0], p[2], p[4], p[6]}, vs[4] = {p[1], p[3], p[5], p[7]};
  const float xs[4] = {p[8], p[10], p[12], p[14]}, ys[4] = {p[9], p[11], p[13], p[15]};
  const uint32_t c = drawColour(1);
  const uint32_t colours[4] = {c, c, c, c};
  putQuad(xs, ys, us, vs, colours);
}

// Screen vertex with depth z and reciprocal w taken as |1/w|, so w -2 gives 0.5.
void KBatchD3D9::putProjected(float x, float y, float z, float w, uint32_t colour, float u, float v) {
  float sx = x - 0.5f, sy = y - 0.5f;
  if (KGraphicD3D9::viewMappingOn) {
    sx = sx * KGraphicD3D9::viewMappingScale + KGraphicD3D9::viewMappingX;
    sy = sy * KGraphicD3D9::viewMappingScale + KGraphicD3D9::viewMappingY;
  }
  screenVertices[start + count++] = {sx, sy, z, std::fabs(1.0f / w), colour, u / textureWidth, v / textureHeight};
}

// Screen kind only. stride is the number of floats per vertex. shade is the index of one factor
// for all three channels, tint the index of three separate factors, and 0 means neither, which
// cannot clash with the position at 0 to 3.
void KBatchD3D9::addProjected(const float* uv, const float* vertices, int stride, int shade, int tint) {
  if (kind != 0 || !uv || !vertices || !makeRoom(3)) return;
  const float* dc = graphic->drawColour;
  for (int k = 0; k < 3; k++) {
    const float* p = vertices + stride * k;
    // The draw colour's red, green and blue times the vertex's shade or tint factors (alpha unchanged).
    const float r = shade ? p[shade] : tint ? p[tint] : 1.0f;
    const float g = shade ? p[shade] : tint ? p[tint + 1] : 1.0f;
    const float b = shade ? p[shade] : tint ? p[tint + 2] : 1.0f;
    putProjected(p[0], p[1], p[2], p[3], packColour(dc[0] * r, dc[1] * g, dc[2] * b, dc[3]), uv[2 * k],
                 uv[2 * k + 1]);
  }
}

void KBatchD3D9::addProjectedTriangle(const float* uv, const float* vertices) { addProjected(uv, vertices, 4, 0, 0); }

void KBatchD3D9::addShadedProjectedTriangle(const float* uv, const float* vertices) {
  addProjected(uv, vertices, 5, 4, 0);
}

void KBatchD3D9::addTintedProjectedTriangle(const float* uv, const float* vertices) {
  addProjected(uv, vertices, 7, 0, 4);
}

// Static kind only; locks the whole buffer once, and a failed lock leaves lockedPointer null so
// setVertex ignores writes.
void KBatchD3D9::lockVertices() {
  if (kind != 2 || lockedPointer || !vertexBuffer) return;
  void* data = nullptr;
  if (!hdFailed(vertexBuffer->lock(0, 0, &data, 0))) lockedPointer = static_cast<StaticVertex*>(data);
}

void KBatchD3D9::setVertex(int index, float x, float y, float z, float normalX, float normalY, float normalZ,
                           float u, float v) {
  if (index < 0 || index >= capacity || !lockedPointer) return;
  // Each triangle's vertices are stored in reverse order, index 3 at 5 and 5 at 3, which flips
  // their winding.
  const int place = 3 * (index / 3) + (2 - index % 3);
  // The last, incomplete triangle can map past the end: with capacity 7, index 6 maps to 8 and is
  // dropped.
  if (place >= capacity) return;
  lockedPointer[place] = {x, y, z, normalX, normalY, normalZ, u, v};
}

void KBatchD3D9::unlockVertices() {
  if (!lockedPointer) return;
  if (vertexBuffer) vertexBuffer->unlock();
  lockedPointer = nullptr;
}

// Draws static vertices from first, cut at the end of the buffer: capacity 300, first 290 and n 30
// give 10 vertices, or 3 triangles. Nothing is drawn while the vertices are locked, during a
// reset, or when the graphic's state cannot be selected.
void KBatchD3D9::drawVertexRange(int first, int n, KGraphic* drawGraphic) {
  KGraphicD3D9* g = dynamic_cast<KGraphicD3D9*>(drawGraphic);
  if (kind != 2 || !g || !vertexBuffer) return;
  if (first < 0) first = 0;
  if (first >= capacity) return;
  if (first + n >= capacity) n = capacity - first;
  if (resetting() || lockedPointer || n <= 0) return;
  if (!g->selectState(2, true)) return;
  g_device->setFVF(kFvf[2]);
  g_device->setStreamSource(0, vertexBuffer, 0, kStride[2]);
  g_device->drawPrimitive(HD_PT_TRIANGLELIST, static_cast<uint32_t>(first), static_cast<uint32_t>(n / 3));
}
