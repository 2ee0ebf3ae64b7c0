// The OpenGL sprite batch.
#include "platform/KBatchGL.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/d3d/HostGL.h"
#include "platform/KGraphicGL.h"
#include "platform/KGraphicGLCache.h"
#include "platform/KObjectList.h"
#include "platform/KWindowGL.h"

namespace {

// Every live batch. The constructor appends and the destructor unlinks.
KObjectList<KBatchGL> g_batchesGL;

// Falls back to 0 when no window is bound. Game y grows downward and GL y upward: with a view
// height of 600, game y 100 becomes 500.
float viewHeight() { return KGraphicGL::boundWindow ? static_cast<float>(KGraphicGL::boundWindow->viewHeightGL) : 0; }

}  // namespace

KBatchGL::KBatchGL() { g_batchesGL.append(this); }

KBatchGL::~KBatchGL() {
  // Releasing first drops the batch's hold on the shared client-array cache before it leaves the
  // list.
  releaseVertices();
  g_batchesGL.unlink(this);
}

// Six vertices a quad asked for while a quad takes four: the batch holds half as many quads again.
bool KBatchGL::reserveQuads(int quads) { return reserveVertices(quads * 6, 1); }

// The old store is released even if the new request is refused, leaving the batch empty with kind
// -1. Kinds 0 and 1 get three parallel client arrays. Kind 2 gets the static store, plus a buffer
// object only when the window supports them and this is the GL thread.
bool KBatchGL::reserveVertices(int n, int newKind) {
  releaseVertices();
  if (newKind < 0 || newKind > 2 || n < 0) return false;
  capacity = n;
  kind = newKind;
  if (newKind == 2) {
    staticVertices = new StaticVertex[static_cast<size_t>(n)]();
    KWindowGL* window = KGraphicGL::boundWindow;
    if (window && window->vertexBufferObjects && window->onGLThread()) hostGL().GenBuffers(1, &vertexBufferObject);
  } else {
    positions = new float[static_cast<size_t>(n) * 4]();
    texCoords = new float[static_cast<size_t>(n) * 2]();
    colours = new float[static_cast<size_t>(n) * 4]();
  }
  return true;
}

void KBatchGL::releaseVertices() {
  // A non-null marker that matches no live batch, so the next installArrays re-points the client
  // arrays instead of trusting freed memory.
  if (g_glCache.arraysOwner == this) g_glCache.arraysOwner = reinterpret_cast<const KBatchGL*>(1);
  delete[] positions;
  delete[] texCoords;
  delete[] colours;
  delete[] staticVertices;
  positions = texCoords = colours = nullptr;
  staticVertices = nullptr;
  if (vertexBufferObject) {
    KWindowGL* window = KGraphicGL::boundWindow;
    if (window && window->onGLThread()) hostGL().DeleteBuffers(1, &vertexBufferObject);
    vertexBufferObject = 0;
  }
  capacity = 0;
  kind = -1;
  quadVertices = triangleVertices = 0;
  begun = false;
  editing = false;
  graphic = nullptr;
}

void KBatchGL::beginWith(KGraphic* newGraphic) {
  KGraphicGL* g = dynamic_cast<KGraphicGL*>(newGraphic);
  // Needs the client arrays, so a kind-2 batch can never begin.
  if (!g || !positions) return;
  graphic = g;
  // Texture coordinates are given in source pixels and divided by these. With a width of 512, u =
  // 256 becomes 0.5. A non-positive size falls back to 1.
  divisorX = g->texCoordWidth() > 0 ? g->texCoordWidth() : 1;
  divisorY = g->texCoordHeight() > 0 ? g->texCoordHeight() : 1;
  quadVertices = triangleVertices = 0;
  begun = true;
}

void KBatchGL::installArrays() {
  KGraphicGLCache& c = g_glCache;
  // Skips the GL calls when the pointers already point at this batch's arrays.
  if (c.arraysOwner == this) return;
  const HostGL& gl = hostGL();
  // Binding 0 makes the pointers address client memory. BindBuffer is only called when it is
  // present.
  if (gl.BindBuffer) gl.BindBuffer(hgl::kArrayBuffer, 0);
  // drawVertexRange leaves the normal array enabled, and the 2-D path has no normals.
  gl.DisableClientState(hgl::kNormalArray);
  gl.VertexPointer(4, hgl::kFloat, 0, positions);
  gl.TexCoordPointer(2, hgl::kFloat, 0, texCoords);
  gl.ColorPointer(4, hgl::kFloat, 0, colours);
  gl.EnableClientState(hgl::kTextureCoordArray);
  gl.EnableClientState(hgl::kColorArray);
  c.arraysOwner = this;
  c.texCoordsOn = 1;
  c.colourKnown = false;  // the colour array leaves the current colour undefined
}

void KBatchGL::flushQuads() {
  if (!begun) return;
  // Cleared even when nothing is pending, so the caller must call beginWith again before adding.
  begun = false;
  if (quadVertices == 0 && triangleVertices == 0) return;
  const int quads = quadVertices, triangles = triangleVertices;
  // Counters are reset before selectState, so if the state cannot be selected the pending shapes
  // are dropped rather than kept.
  quadVertices = triangleVertices = 0;
  if (!graphic || !graphic->selectState(2)) return;
  installArrays();
  const HostGL& gl = hostGL();
  // Both draws start at 0 because makeRoom never lets quads and triangles be pending together.
  if (quads) gl.DrawArrays(hgl::kQuads, 0, quads);
  if (triangles) gl.DrawArrays(hgl::kTriangles, 0, triangles);
}

bool KBatchGL::makeRoom(bool quad, int vertices) {
  // Only kinds 0 and 1 accept 2-D shapes, and a shape larger than the whole capacity is refused
  // outright.
  if (!begun || (kind != 0 && kind != 1) || vertices > capacity) return false;
  // Quads and triangles never wait together; a full batch draws and begins again with the same graphic.
  if ((quad && triangleVertices) || (!quad && quadVertices) ||
      quadVertices + triangleVertices + vertices > capacity) {
    // Example: reserveQuads(2) gives 12 vertices. Three quads fill them, so a fourth flushes those
    // 12 and starts again with the same graphic.
    KGraphicGL* g = graphic;
    flushQuads();
    beginWith(g);
  }
  return begun;
}

void KBatchGL::put(float x, float y, float z, float w, const float* colour, float u, float v) {
  // Each vertex lands right after the pending ones, whichever shape they belong to.
  const int i = quadVertices + triangleVertices;
  float* p = positions + 4 * i;
  // The position is multiplied by w, so GL's divide by w gives back (x, view height - y, z).
  p[0] = x * w;
  p[1] = (viewHeight() - y) * w;
  p[2] = z * w;
  p[3] = w;
  texCoords[2 * i] = u / divisorX;
  texCoords[2 * i + 1] = v / divisorY;
  memcpy(colours + 4 * i, colour, 4 * sizeof(float));
}

// Callers must have called makeRoom for 4 vertices. colour4x4 holds one RGBA per corner, in corner
// order.
void KBatchGL::putQuad(const float* xs, const float* ys, const float* us, const float* vs, const float* colour4x4) {
  for (int k = 0; k < 4; k++) {
    put(xs[k], ys[k], 0, 1, colour4x4 + 4 * k, us[k], vs[k]);
    ++quadVertices;
  }
}

// The graphic's draw colour, with only alpha scaled by the opacity.
static void drawColourOf(const KGraphicGL* g, float opacity, float* out) {
  out[0] = g->drawColour[0];
  out[1] = g->drawColour[1];
  out[2] = g->drawColour[2];
  out[3] = g->drawColour[3] * opacity;
}

void KBatchGL::addColouredTriangle(float x1, float y1, float x2, float y2, float x3, float y3, float red, float green,
                                   float blue, float alpha) {
  // A fully transparent triangle is dropped before makeRoom, so it never forces a flush.
  if (alpha <= 0 || !makeRoom(false, 3)) return;
  const float c[4] = {red, green, blue, alpha};
  const float xs[3] = {x1, x2, x3}, ys[3] = {y1, y2, y3};
  for (int k = 0; k < 3; k++) {
    put(xs[k], ys[k], 0, 1, c, 0, 0);
    ++triangleVertices;
  }
}

void KBatchGL::addColouredRectangle(float x1, float y1, float x2, float y2, float red, float green, float blue,
                                    float alpha) {
  if (alpha <= 0 || !makeRoom(true, 4)) return;
  const float c[16] = {red, green, blue, alpha, red, green, blue, alpha,
                       red, green, blue, alpha, red, green, blue, alpha};
  // Corners go round the perimeter, as GL quads need. The texture coordinates are all 0.
  const float xs[4] = {x1, x2, x2, x1}, ys[4] = {y1, y1, y2, y2}, zero[4] = {};
  putQuad(xs, ys, zero, zero, c);
}

void KBatchGL::addSpriteFlipped(float sx1, float sy1, float sx2, float sy2, float x, float y, bool flipX,
                                bool flipY) {
  if (!makeRoom(true, 4)) return;
  // The quad is the size of the source rectangle. Flipping swaps texture coordinates, not
  // positions.
  const float left = x, right = x + (sx2 - sx1), top = y, bottom = y + (sy2 - sy1);
  float u1 = sx1, u2 = sx2, v1 = sy1, v2 = sy2;
  if (flipX) std::swap(u1, u2);
  if (flipY) std::swap(v1, v2);
  float c[16];
  for (int k = 0; k < 4; k++) drawColourOf(graphic, 1, c + 4 * k);
  const float xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
  const float us[4] = {u1, u2, u2, u1}, vs[4] = {v1, v1, v2, v2};
  putQuad(xs, ys, us, vs, c);
}

void KBatchGL::addSpriteScaled(float sx1, float sy1, float sx2, float sy2, float x, float y, float zoom,
                               float opacity, float pivotX, float pivotY) {
  // An unrotated, unflipped transform.
  addSpriteTransformed(sx1, sy1, sx2, sy2, x, y, 0, zoom, opacity, false, false, pivotX, pivotY);
}

void KBatchGL::addSpriteTransformed(float sx1, float sy1, float sx2, float sy2, float x, float y, float angle,
                                    float zoom, float opacity, bool flipX, bool flipY, float pivotX, float pivotY) {
  // Zero or negative opacity or zoom draws nothing and does not flush.
  if (opacity <= 0 || zoom <= 0 || !makeRoom(true, 4)) return;
  float xs[4], ys[4], us[4], vs[4];
  spriteCorners(sx1, sy1, sx2, sy2, x, y, angle, zoom, flipX, flipY, pivotX, pivotY, xs, ys, us, vs);
  float col[16];
  for (int k = 0; k < 4; k++) drawColourOf(graphic, opacity, col + 4 * k);
  putQuad(xs, ys, us, vs, col);
}

void KBatchGL::addQuadFromArrays(const float* source, const float* corners, const float* colourValues) {
  if (!source || !corners || !makeRoom(true, 4)) return;
  const float xs[4] = {corners[0], corners[2], corners[4], corners[6]};
  const float ys[4] = {corners[1], corners[3], corners[5], corners[7]};
  // source is a rectangle (u1, v1, u2, v2) spread over the four arbitrary corner points. Given
  // colours are clamped to 0..1, and a null colour array means the draw colour.
  const float us[4] = {source[0], source[2], source[2], source[0]};
  const float vs[4] = {source[1], source[1], source[3], source[3]};
  float c[16];
  for (int k = 0; k < 4; k++) {
    if (colourValues) {
      for (int i = 0; i < 4; i++) c[4 * k + i] = std::clamp(colourValues[4 * k + i], 0.0f, 1.0f);
    } else {
      drawColourOf(graphic, 1, c + 4 * k);
    }
  }
  putQuad(xs, ys, us, vs, c);
}

void KBatchGL::addSpriteToCorners(const float* p) {
  if (!p || !makeRoom(true, 4)) return;
  // p holds the four source points first, then the four screen points: 16 floats.
  const float us[4] = {p[0], p[2], p[4], p[6]}, vs[4] = {p[1], p[3], p[5], p[7]};
  const float xs[4] = {p[8], p[10], p[12], p[14]}, ys[4] = {p[9], p[11], p[13], p[15]};
  float c[16];
  for (int k = 0; k < 4; k++) drawColourOf(graphic, 1, c + 4 * k);
  putQuad(xs, ys, us, vs, c);
}

void KBatchGL::addProjected(const float* uv, const float* vertices, int stride, int shade, int tint) {
  // Only kind 0 takes projected triangles, so a batch made by reserveQuads refuses them.
  if (kind != 0 || !uv || !vertices || !makeRoom(false, 3)) return;
  const float* dc = graphic->drawColour;
  for (int k = 0; k < 3; k++) {
    const float* p = vertices + stride * k;
    // A shade is one factor applied to red, green and blue alike. A tint gives three separate
    // factors. Alpha is always the draw colour's.
    const float r = shade ? p[shade] : tint ? p[tint] : 1.0f;
    const float g = shade ? p[shade] : tint ? p[tint + 1] : 1.0f;
    const float b = shade ? p[shade] : tint ? p[tint + 2] : 1.0f;
    const float c[4] = {std::clamp(dc[0] * r, 0.0f, 1.0f), std::clamp(dc[1] * g, 0.0f, 1.0f),
                        std::clamp(dc[2] * b, 0.0f, 1.0f), dc[3]};
    // x and y are screen points; w weighs the interpolation as the reciprocal the device takes.
    put(p[0], p[1], p[2], std::fabs(p[3]) > 0 ? std::fabs(p[3]) : 1.0f, c, uv[2 * k], uv[2 * k + 1]);
    ++triangleVertices;
  }
}

// The layouts are x, y, z, w; then with a shade factor at index 4 (stride 5); then with tint
// factors at 4 to 6 (stride 7).
void KBatchGL::addProjectedTriangle(const float* uv, const float* vertices) { addProjected(uv, vertices, 4, 0, 0); }
void KBatchGL::addShadedProjectedTriangle(const float* uv, const float* vertices) {
  addProjected(uv, vertices, 5, 4, 0);
}
void KBatchGL::addTintedProjectedTriangle(const float* uv, const float* vertices) {
  addProjected(uv, vertices, 7, 0, 4);
}

// ---- STAT3D ---------------------------------------------------------------------------------------------

void KBatchGL::lockVertices() {
  // Only a kind-2 store can be edited.
  if (kind == 2 && staticVertices) editing = true;
}

void KBatchGL::setVertex(int index, float x, float y, float z, float normalX, float normalY, float normalZ, float u,
                         float v) {
  // An out-of-range index is ignored.
  if (!editing || index < 0 || index >= capacity) return;
  staticVertices[index] = {x, y, z, normalX, normalY, normalZ, u, v};
}

// Uploads the whole store, capacity times 32 bytes. Without a buffer object, drawVertexRange reads
// the memory store directly.
void KBatchGL::unlockVertices() {
  if (!editing) return;
  editing = false;
  KWindowGL* window = KGraphicGL::boundWindow;
  if (!vertexBufferObject || !window || !window->onGLThread()) return;
  const HostGL& gl = hostGL();
  gl.BindBuffer(hgl::kArrayBuffer, vertexBufferObject);
  gl.BufferData(hgl::kArrayBuffer, static_cast<ptrdiff_t>(capacity) * static_cast<ptrdiff_t>(sizeof(StaticVertex)),
                staticVertices, hgl::kStaticDraw);
  gl.BindBuffer(hgl::kArrayBuffer, 0);
  if (g_glCache.arraysOwner == this) g_glCache.arraysOwner = reinterpret_cast<const KBatchGL*>(1);
}

void KBatchGL::drawVertexRange(int first, int n, KGraphic* drawGraphic) {
  KGraphicGL* g = dynamic_cast<KGraphicGL*>(drawGraphic);
  // Nothing is drawn while the store is open for editing.
  if (kind != 2 || !g || !staticVertices || editing) return;
  if (first < 0) first = 0;
  if (first >= capacity) return;
  // Example: capacity 100, first 90, n 20 becomes n = 10.
  if (first + n >= capacity) n = capacity - first;
  if (n <= 0 || !g->selectState(2)) return;
  // Without a colour array the current colour tints: the graphic's draw colour.
  g_glCache.setColour(g->drawColour[0], g->drawColour[1], g->drawColour[2], g->drawColour[3]);
  const HostGL& gl = hostGL();
  const char* base = reinterpret_cast<const char*>(staticVertices);
  if (vertexBufferObject) {
    gl.BindBuffer(hgl::kArrayBuffer, vertexBufferObject);
    // With a buffer object bound, the pointers become byte offsets into it: normals at 12, texture
    // coordinates at 24.
    base = nullptr;
  }
  const int stride = static_cast<int>(sizeof(StaticVertex));
  gl.VertexPointer(3, hgl::kFloat, stride, base);
  gl.NormalPointer(hgl::kFloat, stride, base + 12);
  gl.TexCoordPointer(2, hgl::kFloat, stride, base + 24);
  gl.EnableClientState(hgl::kNormalArray);
  gl.EnableClientState(hgl::kTextureCoordArray);
  gl.DisableClientState(hgl::kColorArray);
  // The store holds device-space points (x, -y for a game point): they take the view as the device's draws do.
  gl.PushMatrix();
  // The store keeps x and -y, so adding the view height gives the same y as put. Game y 100,
  // stored as -100, lands at 500 in a 600-high view.
  gl.Translatef(0, viewHeight(), 0);
  gl.DrawArrays(hgl::kTriangles, first, n);
  gl.PopMatrix();
  // Unbinding makes later client-array pointers address memory again.
  if (vertexBufferObject) gl.BindBuffer(hgl::kArrayBuffer, 0);
  g_glCache.arraysOwner = this;  // the pointers are this batch's static ones now
  g_glCache.texCoordsOn = 1;
}
