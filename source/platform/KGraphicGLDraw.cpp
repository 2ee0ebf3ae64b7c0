// OpenGL drawing: the draw-state cache, state operations, untextured primitives, blits, masked draws and
// polygons. Game points reach GL as (x, view height - y), without a half-pixel offset.
#include <algorithm>
#include <cmath>
#include <vector>

#include "host/d3d/HostGL.h"
#include "platform/KGraphicGL.h"
#include "platform/KGraphicGLCache.h"
#include "platform/KWindowGL.h"

// The single record of what GL holds; reset whenever code binds or changes GL state behind its
// back.
KGraphicGLCache g_glCache;

namespace {

// Indexed by blend kind 0 to 10; setBlendFactors uses it and falls back to fixed factors outside
// that range.
const unsigned kBlendOfKind[11] = {hgl::kZero,      hgl::kOne,         hgl::kDstColor,         hgl::kOneMinusDstColor,
                                   hgl::kSrcAlpha,  hgl::kOneMinusSrcAlpha, hgl::kDstAlpha,    hgl::kOneMinusDstAlpha,
                                   hgl::kSrcAlphaSaturate, hgl::kSrcColor, hgl::kOneMinusSrcColor};

// Game y grows downward and GL y upward; positions are flipped against this height, which is 0
// without a window.
float viewHeight() { return KGraphicGL::boundWindow ? static_cast<float>(KGraphicGL::boundWindow->viewHeightGL) : 0; }

// Reused by drawTriangles, so repeated draws do not allocate once it has grown.
std::vector<float> g_triangleScratch;

}  // namespace

void KGraphicGLCache::setTexturing(unsigned newTarget) {
  const HostGL& gl = hostGL();
  // At most one texture target is enabled at a time. Switching between 2D and rectangle disables
  // the old one first.
  if (textureTarget == newTarget) return;
  if (textureTarget) gl.Disable(textureTarget);
  if (newTarget) gl.Enable(newTarget);
  textureTarget = newTarget;
}

void KGraphicGLCache::setBlending(bool on, unsigned source, unsigned destination) {
  const HostGL& gl = hostGL();
  // blending starts at -1 after a reset, so the first call always sends the enable state.
  if (blending != (on ? 1 : 0)) {
    if (on) gl.Enable(hgl::kBlend);
    else gl.Disable(hgl::kBlend);
    blending = on ? 1 : 0;
  }
  // Factors are sent only while blending is on; the cached pair stays the last pair sent, so a
  // later enable compares against it.
  if (on && (sourceBlend != source || destinationBlend != destination)) {
    gl.BlendFunc(source, destination);
    sourceBlend = source;
    destinationBlend = destination;
  }
}

void KGraphicGLCache::setColour(float r, float g, float b, float a) {
  // colourKnown is false after a reset, so the first colour is always sent.
  if (colourKnown && colour[0] == r && colour[1] == g && colour[2] == b && colour[3] == a) return;
  hostGL().Color4f(r, g, b, a);
  colour[0] = r, colour[1] = g, colour[2] = b, colour[3] = a;
  colourKnown = true;
}

// The graphics' own client arrays: two-float positions and texture coordinates, no colours.
void KGraphicGLCache::installGraphicArrays(const float* positions, const float* texCoords) {
  const HostGL& gl = hostGL();
  // After a reset, or after a batch installed its own arrays (a non-null owner), the colour and
  // normal arrays are turned off and any array buffer is unbound, so the pointers below address
  // client memory.
  if (arraysOwner) {
    gl.DisableClientState(hgl::kColorArray);
    gl.DisableClientState(hgl::kNormalArray);
    if (gl.BindBuffer) gl.BindBuffer(hgl::kArrayBuffer, 0);
    arraysOwner = nullptr;
    texCoordsOn = -1;
  }
  // The pointers are set on every call because callers pass short-lived local arrays that
  // DrawArrays reads immediately.
  gl.VertexPointer(2, hgl::kFloat, 0, positions);
  if (texCoords) {
    gl.TexCoordPointer(2, hgl::kFloat, 0, texCoords);
    if (texCoordsOn != 1) gl.EnableClientState(hgl::kTextureCoordArray);
    texCoordsOn = 1;
  } else if (texCoordsOn != 0) {
    gl.DisableClientState(hgl::kTextureCoordArray);
    texCoordsOn = 0;
  }
}

void KGraphicGL::resetDrawStateCache() { g_glCache = KGraphicGLCache(); }

// Kinds 0 and 2 enable blending with the graphic's factors; only kind 1 draws without blending.
bool KGraphicGL::selectState(int kind) {
  if (!prepareDrawing()) return false;
  KGraphicGLCache& c = g_glCache;
  if (kind == 0) {
    c.setTexturing(0);
  } else {
    const unsigned name = renderTarget && targetTexture ? targetTexture->glTexture : textureName;
    const unsigned bindTarget = renderTarget ? hgl::kTexture2D : target;
    // Binds again only when the cache shows another texture, or when an upload or parameter change
    // is pending.
    if (c.boundTexture != name || c.boundTarget != bindTarget || uploadPending || filterChanged || wrapChanged) {
      if (!bindTexture()) return false;
      // Read again after bindTexture, because an upload there may have made a new textureName.
      c.boundTexture = renderTarget && targetTexture ? targetTexture->glTexture : textureName;
      c.boundTarget = bindTarget;
    }
    // The divisors turn source rectangles in image pixels into texture coordinates. For example,
    // 64 on a 128-wide 2D texture gives 0.5, while a rectangle texture keeps 64.
    c.divisorX = bindTarget == hgl::kTextureRectangle ? 1.0f : textureWidth_;
    c.divisorY = bindTarget == hgl::kTextureRectangle ? 1.0f : textureHeight_;
    c.setTexturing(bindTarget);
  }
  c.setBlending(kind != 1, sourceBlend, destinationBlend);
  return true;
}

// The draw colour when tinted (opacity multiplies its alpha); white with that alpha otherwise.
void KGraphicGL::sendColour(float opacity) {
  // For example, a draw alpha of 0.5 with an opacity of 0.5 sends an alpha of 0.25.
  if (tinted) g_glCache.setColour(drawColour[0], drawColour[1], drawColour[2], drawColour[3] * opacity);
  else g_glCache.setColour(1, 1, 1, opacity);
}

// ---- State operations -------------------------------------------------------------------------------------

void KGraphicGL::setSmoothing(bool on) {
  const unsigned wanted = on ? hgl::kLinear : hgl::kNearest;
  // Only a real change marks the filter, and it is sent at the next bindTexture.
  if (filter != wanted) filterChanged = 1;
  filter = wanted;
}

void KGraphicGL::setWrapMode(int mode) {
  // Modes 0, 1 and 2 are clamp, repeat and mirrored repeat; other values are ignored. Rectangle
  // textures still clamp at bind time.
  static const unsigned kModes[3] = {hgl::kClampToEdge, hgl::kRepeat, hgl::kMirroredRepeat};
  if (mode < 0 || mode > 2) return;
  if (wrap != kModes[mode]) wrapChanged = 1;
  wrap = kModes[mode];
}

void KGraphicGL::setDrawColour(float red, float green, float blue, float alpha) {
  drawColour[0] = std::clamp(red, 0.0f, 1.0f);
  drawColour[1] = std::clamp(green, 0.0f, 1.0f);
  drawColour[2] = std::clamp(blue, 0.0f, 1.0f);
  drawColour[3] = std::clamp(alpha, 0.0f, 1.0f);
  // Any channel below 1 makes the graphic tinted; full white and opaque uses the untinted colour
  // path.
  tinted = drawColour[0] < 1 || drawColour[1] < 1 || drawColour[2] < 1 || drawColour[3] < 1 ? 1 : 0;
}

void KGraphicGL::setBlendMode(int mode) {
  // Entries 0 and 4 give the same factor pair.
  static const unsigned kModes[6][2] = {{hgl::kSrcAlpha, hgl::kOne},  {hgl::kSrcAlpha, hgl::kOneMinusSrcAlpha},
                                        {hgl::kOne, hgl::kOneMinusSrcAlpha}, {hgl::kZero, hgl::kOneMinusSrcAlpha},
                                        {hgl::kSrcAlpha, hgl::kOne},  {hgl::kZero, hgl::kSrcColor}};
  if (mode < 0 || mode > 5) return;
  sourceBlend = kModes[mode][0];
  destinationBlend = kModes[mode][1];
}

void KGraphicGL::setBlendFactors(int sourceKind, int destinationKind) {
  // Out-of-range kinds give source alpha for the source and one for the destination.
  sourceBlend = sourceKind >= 0 && sourceKind <= 10 ? kBlendOfKind[sourceKind] : hgl::kSrcAlpha;
  destinationBlend = destinationKind >= 0 && destinationKind <= 10 ? kBlendOfKind[destinationKind] : hgl::kOne;
}

// ---- Untextured primitives: nothing when the alpha is not above 0 ---------------------------------------

void KGraphicGL::drawPoint(float x, float y, float red, float green, float blue, float alpha) {
  if (alpha <= 0 || !selectState(0)) return;
  // The point's centre: GL pixel centres lie half a pixel in.
  const float p[2] = {x + 0.5f, viewHeight() - y - 0.5f};
  // Untextured draws always go through selectState(0), which keeps blending on, so alpha takes
  // effect.
  g_glCache.setColour(red, green, blue, alpha);
  g_glCache.installGraphicArrays(p, nullptr);
  hostGL().DrawArrays(hgl::kPoints, 0, 1);
}

void KGraphicGL::drawLineSegment(float x1, float y1, float x2, float y2, float red, float green, float blue,
                                 float alpha) {
  if (alpha <= 0 || !selectState(0)) return;
  const float h = viewHeight();
  // Both ends move to pixel centres, the same way as a point.
  const float p[4] = {x1 + 0.5f, h - y1 - 0.5f, x2 + 0.5f, h - y2 - 0.5f};
  g_glCache.setColour(red, green, blue, alpha);
  g_glCache.installGraphicArrays(p, nullptr);
  hostGL().DrawArrays(hgl::kLines, 0, 2);
}

void KGraphicGL::fillRectangle(float x1, float y1, float x2, float y2, float red, float green, float blue,
                               float alpha) {
  if (alpha <= 0 || !selectState(0)) return;
  const float h = viewHeight();
  // There is no half-pixel offset, so the edges fall on pixel boundaries. For example, y1 = 10 at
  // view height 480 gives GL y 470.
  const float p[8] = {x1, h - y1, x2, h - y1, x2, h - y2, x1, h - y2};
  g_glCache.setColour(red, green, blue, alpha);
  g_glCache.installGraphicArrays(p, nullptr);
  hostGL().DrawArrays(hgl::kQuads, 0, 4);
}

void KGraphicGL::fillQuadrilateral(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                                   float red, float green, float blue, float alpha) {
  if (alpha <= 0 || !selectState(0)) return;
  const float h = viewHeight();
  const float p[8] = {x1, h - y1, x2, h - y2, x3, h - y3, x4, h - y4};
  g_glCache.setColour(red, green, blue, alpha);
  g_glCache.installGraphicArrays(p, nullptr);
  hostGL().DrawArrays(hgl::kQuads, 0, 4);
}

// ---- Blits ------------------------------------------------------------------------------------------------

// A quad of the source rectangle at GL corners (x1, y1) top-left and (x2, y2) bottom-right.
void KGraphicGL::emitQuad(float sx1, float sy1, float sx2, float sy2, float x1, float y1, float x2, float y2,
                          bool flipX, bool flipY, float opacity) {
  if (flipX) std::swap(x1, x2);
  if (flipY) std::swap(y1, y2);
  // Divisors come from the preceding selectState, so every caller selects the state first.
  const float dx = g_glCache.divisorX, dy = g_glCache.divisorY;
  // Flips swap the position corners, while the texture coordinates stay in place.
  const float p[8] = {x1, y1, x2, y1, x2, y2, x1, y2};
  const float t[8] = {sx1 / dx, sy1 / dy, sx2 / dx, sy1 / dy, sx2 / dx, sy2 / dy, sx1 / dx, sy2 / dy};
  sendColour(opacity);
  g_glCache.installGraphicArrays(p, t);
  hostGL().DrawArrays(hgl::kQuads, 0, 4);
}

void KGraphicGL::drawOpaque(float sx1, float sy1, float sx2, float sy2, int16_t x, int16_t y, bool flipX,
                            bool flipY) {
  // Integer positions forward to the float version.
  drawOpaqueAt(sx1, sy1, sx2, sy2, x, y, flipX, flipY);
}

void KGraphicGL::drawBlended(float sx1, float sy1, float sx2, float sy2, int16_t x, int16_t y, bool flipX,
                             bool flipY) {
  drawBlendedAt(sx1, sy1, sx2, sy2, x, y, flipX, flipY);
}

void KGraphicGL::drawOpaqueAt(float sx1, float sy1, float sx2, float sy2, float x, float y, bool flipX,
                              bool flipY) {
  if (!selectState(1)) return;
  const float h = viewHeight();
  // The top edge is h - y, and the bottom edge is the source height below it. For example, h =
  // 600, y = 100 and a 32-high source give 500 and 468.
  emitQuad(sx1, sy1, sx2, sy2, x, h - y, x + (sx2 - sx1), h - y - (sy2 - sy1), flipX, flipY, 1.0f);
}

void KGraphicGL::drawBlendedAt(float sx1, float sy1, float sx2, float sy2, float x, float y, bool flipX,
                               bool flipY) {
  if (!selectState(2)) return;
  const float h = viewHeight();
  emitQuad(sx1, sy1, sx2, sy2, x, h - y, x + (sx2 - sx1), h - y - (sy2 - sy1), flipX, flipY, 1.0f);
}

// Model-view pushed, translated to (x + cx, view height - y - cy), rotated about z, scaled by the zoom; the
// quad drawn about the origin.
void KGraphicGL::drawTransformed(int kind, float sx1, float sy1, float sx2, float sy2, float x, float y,
                                 float angle, float zoom, float opacity, bool flipX, bool flipY, float pivotX,
                                 float pivotY) {
  // A zoom of 0 or less draws nothing, and for blended kinds so does an opacity of 0 or less.
  if (zoom <= 0 || (kind == 2 && opacity <= 0)) return;
  if (!selectState(kind)) return;
  // The pivot offsets the rotation centre from the source rectangle's middle. For example, a 64×32
  // source with pivot (0, 0) gives cx 32 and cy 16.
  const float cx = (sx2 - sx1) / 2 + pivotX;
  const float cy = (sy2 - sy1) / 2 + pivotY;
  const HostGL& gl = hostGL();
  gl.PushMatrix();
  gl.Translatef(x + cx, viewHeight() - y - cy, 0);
  gl.Rotatef(angle, 0, 0, 1);
  gl.Scalef(zoom, zoom, 1);
  // Corners are placed relative to the pivot. With the example above, the quad spans (-32, 16) to
  // (32, -16) before rotation and zoom.
  emitQuad(sx1, sy1, sx2, sy2, -cx, cy, (sx2 - sx1) - cx, cy - (sy2 - sy1), flipX, flipY,
           kind == 2 ? opacity : 1.0f);
  // Restoring the matrix keeps the transform off later draws.
  gl.PopMatrix();
}

void KGraphicGL::drawOpaqueTransformed(float sx1, float sy1, float sx2, float sy2, int16_t x, int16_t y, float angle,
                                       float zoom, bool flipX, bool flipY, float pivotX, float pivotY) {
  drawTransformed(1, sx1, sy1, sx2, sy2, x, y, angle, zoom, 1, flipX, flipY, pivotX, pivotY);
}

void KGraphicGL::drawOpaqueTransformedAt(float sx1, float sy1, float sx2, float sy2, float x, float y, float angle,
                                         float zoom, bool flipX, bool flipY, float pivotX, float pivotY) {
  drawTransformed(1, sx1, sy1, sx2, sy2, x, y, angle, zoom, 1, flipX, flipY, pivotX, pivotY);
}

void KGraphicGL::drawBlendedTransformed(float sx1, float sy1, float sx2, float sy2, int16_t x, int16_t y,
                                        float angle, float zoom, float opacity, bool flipX, bool flipY, float pivotX,
                                        float pivotY) {
  drawTransformed(2, sx1, sy1, sx2, sy2, x, y, angle, zoom, opacity, flipX, flipY, pivotX, pivotY);
}

void KGraphicGL::drawBlendedTransformedAt(float sx1, float sy1, float sx2, float sy2, float x, float y, float angle,
                                          float zoom, float opacity, bool flipX, bool flipY, float pivotX,
                                          float pivotY) {
  drawTransformed(2, sx1, sy1, sx2, sy2, x, y, angle, zoom, opacity, flipX, flipY, pivotX, pivotY);
}

void KGraphicGL::drawBlendedStretched(float sx1, float sy1, float sx2, float sy2, float x1, float y1, float x2,
                                      float y2, float opacity, float angle, bool flipX, bool flipY, float pivotX,
                                      float pivotY) {
  if (opacity <= 0 || !selectState(2)) return;
  // The centre comes from the destination size, so the source is stretched to fill it; there is no
  // zoom here.
  const float cx = (x2 - x1) / 2 + pivotX;
  const float cy = (y2 - y1) / 2 + pivotY;
  const HostGL& gl = hostGL();
  gl.PushMatrix();
  gl.Translatef(x1 + cx, viewHeight() - y1 - cy, 0);
  gl.Rotatef(angle, 0, 0, 1);
  emitQuad(sx1, sy1, sx2, sy2, -cx, cy, (x2 - x1) - cx, cy - (y2 - y1), flipX, flipY, opacity);
  gl.PopMatrix();
}

void KGraphicGL::drawBlendedToCorners(float sx1, float sy1, float sx2, float sy2, float sx3, float sy3, float sx4,
                                      float sy4, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                                      float y4) {
  // All four texture points and positions are taken as given, and there is no opacity check.
  if (!selectState(2)) return;
  const float h = viewHeight();
  const float dx = g_glCache.divisorX, dy = g_glCache.divisorY;
  const float p[8] = {x1, h - y1, x2, h - y2, x3, h - y3, x4, h - y4};
  const float t[8] = {sx1 / dx, sy1 / dy, sx2 / dx, sy2 / dy, sx3 / dx, sy3 / dy, sx4 / dx, sy4 / dy};
  sendColour(1.0f);
  g_glCache.installGraphicArrays(p, t);
  hostGL().DrawArrays(hgl::kQuads, 0, 4);
}

// ---- Masked draws: unit 1 holds the mask; colour from unit 0, alpha the product ---------------------------

bool KGraphicGL::setMaskUnit(KGraphicGL* mask) {
  KWindowGL* window = boundWindow;
  // Without multitexturing, masked draws do nothing.
  if (!window || !window->multitexturing) return false;
  const HostGL& gl = hostGL();
  gl.ActiveTexture(hgl::kTexture1);
  if (!mask->bindTexture()) {
    // Unit 0 is made active again on failure, so later binds and arrays go to the right unit.
    gl.ActiveTexture(hgl::kTexture0);
    return false;
  }
  // A render-target mask is always a 2D texture.
  const unsigned maskTarget = mask->renderTarget ? hgl::kTexture2D : mask->target;
  gl.Enable(maskTarget);
  gl.TexEnvi(hgl::kTextureEnv, hgl::kTextureEnvMode, static_cast<int>(hgl::kCombine));
  // The colour passes unchanged from unit 0, and the alpha becomes the mask's alpha multiplied by
  // unit 0's alpha.
  gl.TexEnvi(hgl::kTextureEnv, hgl::kCombineRGB, static_cast<int>(hgl::kReplace));
  gl.TexEnvi(hgl::kTextureEnv, hgl::kSource0RGB, static_cast<int>(hgl::kPrevious));
  gl.TexEnvi(hgl::kTextureEnv, hgl::kOperand0RGB, static_cast<int>(hgl::kSrcColor));
  gl.TexEnvi(hgl::kTextureEnv, hgl::kCombineAlpha, static_cast<int>(hgl::kModulate));
  gl.TexEnvi(hgl::kTextureEnv, hgl::kSource0Alpha, static_cast<int>(hgl::kTexture));
  gl.TexEnvi(hgl::kTextureEnv, hgl::kOperand0Alpha, static_cast<int>(hgl::kSrcAlpha));
  gl.TexEnvi(hgl::kTextureEnv, hgl::kSource1Alpha, static_cast<int>(hgl::kPrevious));
  gl.TexEnvi(hgl::kTextureEnv, hgl::kOperand1Alpha, static_cast<int>(hgl::kSrcAlpha));
  gl.ActiveTexture(hgl::kTexture0);
  return true;
}

void KGraphicGL::clearMaskUnit() {
  const HostGL& gl = hostGL();
  gl.ActiveTexture(hgl::kTexture1);
  // Both targets are disabled because the mask may have been either kind.
  gl.Disable(hgl::kTexture2D);
  gl.Disable(hgl::kTextureRectangle);
  gl.TexEnvi(hgl::kTextureEnv, hgl::kTextureEnvMode, static_cast<int>(hgl::kModulate));
  gl.ActiveTexture(hgl::kTexture0);
  // Unit 1's coordinate array is turned off so that later single-texture draws do not read a stale
  // pointer.
  gl.ClientActiveTexture(hgl::kTexture1);
  gl.DisableClientState(hgl::kTextureCoordArray);
  gl.ClientActiveTexture(hgl::kTexture0);
}

static void drawWithMask(KGraphicGL* mask, const float* positions, const float* texCoords, const float* maskCoords,
                         int count, unsigned mode) {
  const HostGL& gl = hostGL();
  g_glCache.installGraphicArrays(positions, texCoords);
  gl.ClientActiveTexture(hgl::kTexture1);
  gl.TexCoordPointer(2, hgl::kFloat, 0, maskCoords);
  gl.EnableClientState(hgl::kTextureCoordArray);
  // The client unit returns to 0, so installGraphicArrays' coordinate calls keep addressing unit
  // 0.
  gl.ClientActiveTexture(hgl::kTexture0);
  gl.DrawArrays(mode, 0, count);
  (void)mask;
}

void KGraphicGL::drawMasked(float sx1, float sy1, float sx2, float sy2, KGraphic* maskGraphic, float mx1, float my1,
                            float mx2, float my2, float x1, float y1, float x2, float y2, bool flipX, bool flipY) {
  KGraphicGL* mask = dynamic_cast<KGraphicGL*>(maskGraphic);
  // selectState binds this graphic on unit 0 before setMaskUnit switches units, and it also sets
  // the divisors used below.
  if (!mask || !boundWindow || !boundWindow->multitexturing || !selectState(2)) return;
  const float h = viewHeight();
  float left = x1, right = x2, top = h - y1, bottom = h - y2;
  if (flipX) std::swap(left, right);
  if (flipY) std::swap(top, bottom);
  const float dx = g_glCache.divisorX, dy = g_glCache.divisorY;
  // A mask without size falls back to a divisor of 1, avoiding a division by zero.
  const float mdx = mask->texCoordWidth() > 0 ? mask->texCoordWidth() : 1;
  const float mdy = mask->texCoordHeight() > 0 ? mask->texCoordHeight() : 1;
  const float p[8] = {left, top, right, top, right, bottom, left, bottom};
  const float t[8] = {sx1 / dx, sy1 / dy, sx2 / dx, sy1 / dy, sx2 / dx, sy2 / dy, sx1 / dx, sy2 / dy};
  const float m[8] = {mx1 / mdx, my1 / mdy, mx2 / mdx, my1 / mdy, mx2 / mdx, my2 / mdy, mx1 / mdx, my2 / mdy};
  if (!setMaskUnit(mask)) return;
  sendColour(1.0f);
  drawWithMask(mask, p, t, m, 4, hgl::kQuads);
  // Must follow the draw, or unit 1 would stay enabled for every later draw.
  clearMaskUnit();
}

void KGraphicGL::drawPolygon(const float* texturePoints, const float* positions, int count) {
  // Up to eight points fit the 16-float arrays; they are drawn as a fan from the first point.
  if (count < 3 || count > 8 || !texturePoints || !positions || !selectState(2)) return;
  const float h = viewHeight();
  const float dx = g_glCache.divisorX, dy = g_glCache.divisorY;
  float p[16], t[16];
  for (int i = 0; i < count; i++) {
    p[2 * i] = positions[2 * i];
    p[2 * i + 1] = h - positions[2 * i + 1];
    t[2 * i] = texturePoints[2 * i] / dx;
    t[2 * i + 1] = texturePoints[2 * i + 1] / dy;
  }
  sendColour(1.0f);
  g_glCache.installGraphicArrays(p, t);
  hostGL().DrawArrays(hgl::kTriangleFan, 0, count);
}

void KGraphicGL::drawMaskedPolygon(KGraphic* maskGraphic, const float* texturePoints, const float* maskPoints,
                                   const float* positions, int count) {
  KGraphicGL* mask = dynamic_cast<KGraphicGL*>(maskGraphic);
  if (!mask || count < 3 || count > 8 || !texturePoints || !maskPoints || !positions || !boundWindow ||
      !boundWindow->multitexturing || !selectState(2))
    return;
  const float h = viewHeight();
  const float dx = g_glCache.divisorX, dy = g_glCache.divisorY;
  const float mdx = mask->texCoordWidth() > 0 ? mask->texCoordWidth() : 1;
  const float mdy = mask->texCoordHeight() > 0 ? mask->texCoordHeight() : 1;
  float p[16], t[16], m[16];
  for (int i = 0; i < count; i++) {
    p[2 * i] = positions[2 * i];
    p[2 * i + 1] = h - positions[2 * i + 1];
    t[2 * i] = texturePoints[2 * i] / dx;
    t[2 * i + 1] = texturePoints[2 * i + 1] / dy;
    m[2 * i] = maskPoints[2 * i] / mdx;
    m[2 * i + 1] = maskPoints[2 * i + 1] / mdy;
  }
  if (!setMaskUnit(mask)) return;
  sendColour(1.0f);
  drawWithMask(mask, p, t, m, count, hgl::kTriangleFan);
  clearMaskUnit();
}

void KGraphicGL::drawTriangles(const float* vertices, int vertexCount, int triangleCount) {
  // Clipped to the vertices supplied. For example, 7 vertices with 5 triangles requested draws 2
  // triangles, using 6 vertices.
  triangleCount = std::min(triangleCount, vertexCount / 3);
  if (!vertices || triangleCount <= 0 || !selectState(2)) return;
  const float h = viewHeight();
  const float dx = g_glCache.divisorX, dy = g_glCache.divisorY;
  const size_t n = static_cast<size_t>(triangleCount) * 3;
  g_triangleScratch.resize(n * 4);
  float* p = g_triangleScratch.data();
  // The scratch buffer holds n positions followed by n texture coordinates, two floats each.
  float* t = p + n * 2;
  for (size_t i = 0; i < n; i++) {
    // Each input vertex is 4 floats (x, y, u, v); u and v are divided like a blit's source points.
    const float* s = vertices + 4 * i;
    p[2 * i] = s[0];
    p[2 * i + 1] = h - s[1];
    t[2 * i] = s[2] / dx;
    t[2 * i + 1] = s[3] / dy;
  }
  sendColour(1.0f);
  g_glCache.installGraphicArrays(p, t);
  hostGL().DrawArrays(hgl::kTriangles, 0, static_cast<int>(n));
}
