// Crop through the stencil buffer and masks clipped on the CPU.
#include "SceneObjects/ESceneMaskClip.h"

#include <cmath>
#include <cstring>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoTexture.h"
#include "platform/KBatch.h"
#include "platform/KGraphicD3D9.h"
#include "platform/KSystem.h"

// setMask fills these statics, and maskCoordinates, drawClipped, drawQuad and drawPoints read
// them, so one mask is in effect for all callers at a time.
ESceneElement* ESceneMaskClip::mask = nullptr;
float ESceneMaskClip::maskTime = 0;
float ESceneMaskClip::quad[8] = {};
float ESceneMaskClip::source[4] = {};
// Until a mask is set, cosine 1 and sine 0 give an unrotated frame, and zero texel scales.
float ESceneMaskClip::texelsX = 0, ESceneMaskClip::texelsY = 0, ESceneMaskClip::sine = 0,
      ESceneMaskClip::cosine = 1, ESceneMaskClip::k1 = 0, ESceneMaskClip::k2 = 0;
KGraphic* ESceneMaskClip::graphic = nullptr;
ESceneElement* ESceneCrop::current = nullptr;

namespace {

// Both clipping buffers hold this many points; put drops any point beyond it.
constexpr int kMaxPoints = 32;

float sideOf(float px, float py, const float* e0, const float* e1) {
  // The sign of the cross product of (e1 - e0) with (p - e1): +1 on one side, -1 on the other, 0
  // on the line.
  const float v = (py - e1[1]) * (e1[0] - e0[0]) - (px - e1[0]) * (e1[1] - e0[1]);
  return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f);
}

// One Sutherland-Hodgman step against the edge e0 -> e1 of a polygon of orientation o.
int clipAgainstEdge(const float* in, int count, const float* e0, const float* e1, float o, float* out) {
  int n = 0;
  const float dx = e1[0] - e0[0], dy = e1[1] - e0[1];
  const float* prev = in + 2 * (count - 1);
  float prevSide = sideOf(prev[0], prev[1], e0, e1);
  auto put = [&](float x, float y) {
    if (n < kMaxPoints) {
      out[2 * n] = x;
      out[2 * n + 1] = y;
      n++;
    }
  };
  // A point is dropped only when strictly on the side opposite o (side + o == 0). Points on the
  // edge line, side 0, are kept while o is nonzero.
  if (prevSide + o != 0) put(prev[0], prev[1]);
  for (int i = 0; i < count; i++) {
    const float* cur = in + 2 * i;
    const float curSide = sideOf(cur[0], cur[1], e0, e1);
    // Only a strict change of side crosses the edge. A near-parallel segment with |f| under 1e-8
    // adds no intersection point.
    if (prevSide * curSide < 0) {
      const float f = dy * (cur[0] - prev[0]) - dx * (cur[1] - prev[1]);
      if (std::fabs(f) >= 1e-8f) {
        // t is the crossing's position along prev → cur; values outside [1e-8, 1) add no point.
        const float t = ((e0[0] - prev[0]) * dy - (e0[1] - prev[1]) * dx) / f;
        if (t >= 1e-8f && t < 1) put(prev[0] + t * (cur[0] - prev[0]), prev[1] + t * (cur[1] - prev[1]));
      }
    }
    // The last point was appended first as the walk's previous point.
    if (i < count - 1 && curSide + o != 0) put(cur[0], cur[1]);
    prev = cur;
    prevSide = curSide;
  }
  return n;
}

HostDevice* device() { return g_rendererType == 0 || g_rendererType == 3 ? KGraphicD3D9::boundDevice : nullptr; }

KGraphic* stencilGraphic() {
  static KGraphic* graphic = nullptr;
  if (!graphic) graphic = createGraphic();
  return graphic;
}

}  // namespace

int ESceneMaskClip::clipPolygon(const float* subject, int count, const float* clip, int clipCount, float* out,
                                int capacity) {
  // Yields 0 points for null input, fewer than 3 clip points, or a subject over 32 points, which
  // would not fit the buffers.
  if (!subject || !clip || count < 1 || clipCount < 3 || count > kMaxPoints) return 0;
  const float* c0 = clip;
  const float* c1 = clip + 2;
  const float* c2 = clip + 4;
  // The clip polygon's orientation comes from its first three points only; collinear ones give o =
  // 0.
  const float cross = (c2[1] - c1[1]) * (c1[0] - c0[0]) - (c2[0] - c1[0]) * (c1[1] - c0[1]);
  const float o = cross > 0 ? 1.0f : (cross < 0 ? -1.0f : 0.0f);
  float buffers[2][2 * kMaxPoints];
  std::memcpy(buffers[0], subject, sizeof(float) * 2 * count);
  int n = count, from = 0;
  // Edges run from the previous clip point to the current one, beginning with last → first. The
  // two buffers swap roles each step, and the loop stops once nothing is left.
  for (int e = 0; e < clipCount && n > 0; e++) {
    const float* e0 = e == 0 ? clip + 2 * (clipCount - 1) : clip + 2 * (e - 1);
    const float* e1 = e == 0 ? clip : clip + 2 * e;
    n = clipAgainstEdge(buffers[from], n, e0, e1, o, buffers[1 - from]);
    from = 1 - from;
  }
  // The result is cut to the caller's capacity.
  if (n > capacity) n = capacity;
  std::memcpy(out, buffers[from], sizeof(float) * 2 * n);
  return n;
}

void ESceneMaskClip::setMask(ESceneElement* element) {
  mask = element;
  // graphic is cleared first, so any early return leaves the draw calls unmasked.
  graphic = nullptr;
  if (!element) return;
  maskTime = element->currentTime;
  HoRenderable* picture = element->renderable;
  if (!picture) return;
  element->getQuad(quad);
  graphic = picture->getGraphic();
  if (!graphic) return;
  float rect[4] = {0, 0, 0, 0};
  // The source rect is taken at maskTime rounded to an integer.
  picture->getSourceRect(static_cast<float>(roundToInt(maskTime)), rect);
  if (HoTexture* texture = picture->getTexture()) {
    float ignored[8];
    // mapSourceRect works on a copy, so whatever it writes to its second argument leaves quad as
    // getQuad filled it.
    std::memcpy(ignored, quad, sizeof ignored);
    texture->mapSourceRect(rect, ignored);
  }
  std::memcpy(source, rect, sizeof source);
  const float angle = element->transform.absAngle.number;
  sine = std::sin(angle * 0.017453292f);
  cosine = std::cos(angle * 0.017453292f);
  const float w = element->transform.w.number, h = element->transform.h.number;
  // Texels per unit of the mask's width and height; a zero size gives a scale of 0.
  texelsX = w != 0 ? (source[2] - source[0]) / w : 0;
  texelsY = h != 0 ? (source[3] - source[1]) / h : 0;
  // The mask's first corner rotated once here. maskCoordinates subtracts it, so that corner maps
  // exactly to (source[0], source[1]).
  k1 = cosine * quad[0] - sine * quad[1];
  k2 = cosine * quad[1] + sine * quad[0];
}

void ESceneMaskClip::maskCoordinates(float x, float y, float* u, float* v) {
  *u = (x * cosine - y * sine - k1) * texelsX + source[0];
  *v = (y * cosine + x * sine - k2) * texelsY + source[1];
}

int ESceneMaskClip::clipQuad(const float* elementQuad, float* out) {
  // The mask quad clips the element quad; capacity 8 points matches the 16 floats drawClipped
  // passes.
  return clipPolygon(elementQuad, 4, quad, 4, out, 8);
}

void ESceneMaskClip::drawClipped(KGraphic* target, const float* rect, const float* elementQuad) {
  if (!target) return;
  float points[16];
  const int count = clipQuad(elementQuad, points);
  // Fewer than 3 points left means nothing of the element overlaps the mask.
  if (count < 3) return;
  const float* tl = elementQuad;
  // The element's own UVs use the same rotate-and-scale as the mask. Its angle comes from the top
  // edge (corner 0 → 1), and the scales from the top and side (corner 0 → 3) lengths against rect.
  const float a = std::atan2(elementQuad[3] - tl[1], elementQuad[2] - tl[0]);
  const float c = std::cos(-a), s = std::sin(-a);
  const float top = std::hypot(elementQuad[2] - tl[0], elementQuad[3] - tl[1]);
  const float side = std::hypot(elementQuad[6] - tl[0], elementQuad[7] - tl[1]);
  const float su = top > 0 ? (rect[2] - rect[0]) / top : 0, sv = side > 0 ? (rect[3] - rect[1]) / side : 0;
  float uv[16], maskUv[16];
  for (int i = 0; i < count; i++) {
    const float x = points[2 * i], y = points[2 * i + 1];
    uv[2 * i] = (x * c - y * s - (tl[0] * c - tl[1] * s)) * su + rect[0];
    uv[2 * i + 1] = (y * c + x * s - (tl[1] * c + tl[0] * s)) * sv + rect[1];
    maskCoordinates(x, y, &maskUv[2 * i], &maskUv[2 * i + 1]);
  }
  // Without a mask graphic, the clipped polygon is drawn plain.
  if (graphic)
    target->drawMaskedPolygon(graphic, uv, maskUv, points, count);
  else
    target->drawPolygon(uv, points, count);
}

void ESceneMaskClip::drawQuad(KGraphic* target, const float* uv, const float* corners) {
  if (!target) return;
  // With no mask set, the quad is drawn without mask coordinates.
  if (!graphic) {
    target->drawPolygon(uv, corners, 4);
    return;
  }
  float maskUv[8];
  for (int i = 0; i < 4; i++) maskCoordinates(corners[2 * i], corners[2 * i + 1], &maskUv[2 * i], &maskUv[2 * i + 1]);
  graphic->setBlendFactors(4, 5);
  target->drawMaskedPolygon(graphic, uv, maskUv, corners, 4);
}

void ESceneMaskClip::drawPoints(KGraphic* target, const float* vertices, int count) {
  // Only the Direct3D 9 graphic draws masked triangles. Other targets, no mask, or fewer than 3
  // vertices draw nothing. Vertices are 4 floats each, x and y first.
  auto* d3d = dynamic_cast<KGraphicD3D9*>(target);
  if (!d3d || !graphic || count < 3) return;
  static float* maskUv = nullptr;
  static int capacity = 0;
  // The static buffer only grows and is reused across calls.
  if (count > capacity) {
    delete[] maskUv;
    capacity = count;
    maskUv = new float[2 * static_cast<size_t>(capacity)];
  }
  for (int i = 0; i < count; i++)
    maskCoordinates(vertices[4 * i], vertices[4 * i + 1], &maskUv[2 * i], &maskUv[2 * i + 1]);
  graphic->setBlendFactors(4, 5);
  d3d->drawMaskedTriangles(graphic, maskUv, vertices, count, count / 3);
}

void ESceneCrop::apply(ESceneElement* element) {
  // Pending batched draws are flushed before the stencil state changes.
  if (HoApplication* application = HoApplication::instance()) application->flushBatch();
  current = element->cropElement;
  HoScene* scene = element->scene;
  // With a crop element, the stencil is rewritten for its quad. With none, stenciling is switched
  // off only when this scene marked it in use.
  if (current) {
    float cropQuad[8];
    current->getQuad(cropQuad);
    beginStencilMask(cropQuad);
    if (scene) scene->stencilUsed = 1;
  } else if (scene && scene->stencilUsed) {
    end();
    scene->stencilUsed = 0;
  }
}

bool ESceneCrop::clipBatch(ESceneElement* element) {
  HoApplication* application = HoApplication::instance();
  KBatch* batch = application ? application->batch : nullptr;
  // False when there is no batch, no crop element, or the batch refuses the polygon.
  if (!batch || !element->cropElement) return false;
  float cropQuad[8];
  element->cropElement->getQuad(cropQuad);
  if (!batch->setClipPolygon(cropQuad, 4)) return false;
  // An active stencil crop is flushed and ended so it no longer applies, and the scene's flag is
  // cleared.
  if (current) {
    application->flushBatch();
    end();
    if (element->scene) element->scene->stencilUsed = 0;
  }
  return true;
}

void ESceneCrop::clearBatchClip() {
  HoApplication* application = HoApplication::instance();
  if (KBatch* batch = application ? application->batch : nullptr) batch->setClipPolygon(nullptr, 0);
}

void ESceneCrop::beginStencilMask(const float* q) {
  HostDevice* d = device();
  if (!d) return;
  // Each quad is written with its own reference value, so the buffer is cleared only when the values run
  // out instead of for every crop (a full-screen clear each time on a software renderer).
  static uint32_t reference = 255;
  static HostDevice* cleared = nullptr;
  // Also clears when the bound device differs from the one last cleared. The first call clears and
  // uses 1, the 255th uses 255, and the 256th clears again and uses 1.
  if (reference >= 255 || cleared != d) {
    cleared = d;
    d->clear(0, nullptr, HD_CLEAR_STENCIL, 0, 1.0f, 0);
    reference = 0;
  }
  reference++;
  // Colour writes are off while the quad is drawn, so only the stencil changes: ALWAYS passes and
  // REPLACE writes this reference.
  d->setRenderState(HD_RS_COLORWRITEENABLE, 0);
  d->setRenderState(HD_RS_STENCILENABLE, 1);
  d->setRenderState(HD_RS_STENCILFUNC, HD_CMP_ALWAYS);
  d->setRenderState(HD_RS_STENCILREF, reference);
  d->setRenderState(HD_RS_STENCILMASK, 0xFF);
  d->setRenderState(HD_RS_STENCILFAIL, HD_STENCILOP_KEEP);
  d->setRenderState(HD_RS_STENCILZFAIL, HD_STENCILOP_KEEP);
  d->setRenderState(HD_RS_STENCILPASS, HD_STENCILOP_REPLACE);
  if (KGraphic* fill = stencilGraphic()) fill->fillQuadrilateral(q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7], 1, 1, 1, 1);
  // From here on only pixels whose stencil equals this quad's reference pass, and the stencil is
  // kept as it is.
  d->setRenderState(HD_RS_STENCILFUNC, HD_CMP_EQUAL);
  d->setRenderState(HD_RS_COLORWRITEENABLE, 15);
  d->setRenderState(HD_RS_STENCILPASS, HD_STENCILOP_KEEP);
}

void ESceneCrop::end() {
  // Clearing current tells clipBatch no stencil crop is active.
  current = nullptr;
  if (HostDevice* d = device()) d->setRenderState(HD_RS_STENCILENABLE, 0);
}
