// Drawing: the draw-state cache, state operations, untextured primitives, blits, masked draws, polygons and
// triangle lists. Game points reach the device as (x, -y) untextured, (x - 0.5, 0.5 - y) textured.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/KGraphicD3D9.h"
#include "platform/KMatrix.h"
#include "platform/KWindowD3D9.h"

namespace {

// Sentinel that matches no real device value, so the first selectState after a cache reset always
// sends the filter, address mode and both blend factors.
constexpr uint32_t kInvalid = 0xFFFFFFFFu;
// Vertex formats for ColouredVertex, TexturedVertex and TwoTextureVertex, in that order; each must
// agree with the struct it is passed with to drawPrimitiveUP.
constexpr uint32_t kFvfColoured = HD_FVF_XYZ | HD_FVF_DIFFUSE;
constexpr uint32_t kFvfTextured = HD_FVF_XYZ | HD_FVF_DIFFUSE | HD_FVF_TEX1;
constexpr uint32_t kFvfTwoTextures = HD_FVF_XYZ | HD_FVF_DIFFUSE | HD_FVF_TEX2;

struct ColouredVertex {
  float x, y, z;
  uint32_t colour;
};
struct TexturedVertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
struct TwoTextureVertex {
  float x, y, z;
  uint32_t colour;
  float u, v, u2, v2;
};
// The strides passed to drawPrimitiveUP are these sizes, so any padding would put the device out
// of step with the vertex data.
static_assert(sizeof(TexturedVertex) == 24 && sizeof(TwoTextureVertex) == 32, "device vertex layouts");

// The draw-state cache shared by every graphic and the batches.
struct DrawStateCache {
  // Mirrors what stage 0 of the device holds, so a draw with the same texture makes no setTexture
  // call.
  HostTexture* boundTexture = nullptr;
  // Divisors that turn texel coordinates into 0..1 texture coordinates; they stay 1 while nothing
  // is bound.
  float boundWidth = 1, boundHeight = 1;
  uint32_t filter = kInvalid;
  uint32_t address = kInvalid;
  uint32_t sourceBlend = kInvalid, destinationBlend = kInvalid;
  bool alphaBlending = false;
  // Set when a transformed draw loads its own world matrix; restoreWorld puts identity back only
  // while this is set.
  bool worldReplaced = false;
};
DrawStateCache g_cache;

// Reused across calls to drawTriangles and drawMaskedTriangles; resize keeps the capacity, so a
// run of equal-sized lists allocates once.
std::vector<TexturedVertex> g_triangleScratch;
std::vector<TwoTextureVertex> g_maskedScratch;

uint32_t channel(float value) {
  // Truncated toward zero, then held to 0..255.
  int v = static_cast<int>(value * 255.0f);
  return static_cast<uint32_t>(std::clamp(v, 0, 255));
}

// Indexed by the 0..10 kinds that setBlendFactors accepts.
const uint32_t kBlendOfKind[11] = {HD_BLEND_ZERO,        HD_BLEND_ONE,         HD_BLEND_DESTCOLOR,
                                   HD_BLEND_INVDESTCOLOR, HD_BLEND_SRCALPHA,    HD_BLEND_INVSRCALPHA,
                                   HD_BLEND_DESTALPHA,   HD_BLEND_INVDESTALPHA, HD_BLEND_SRCALPHASAT,
                                   HD_BLEND_SRCCOLOR,    HD_BLEND_INVSRCCOLOR};

// Sends the render state only when it differs from the cached value.
void setAlphaBlending(HostDevice* device, bool on) {
  if (g_cache.alphaBlending == on) return;
  g_cache.alphaBlending = on;
  device->setRenderState(HD_RS_ALPHABLENDENABLE, on ? 1 : 0);
}

// Each factor is compared and sent on its own, so changing only one factor costs one device call.
void setBlendFactorsOnDevice(HostDevice* device, uint32_t source, uint32_t destination) {
  if (g_cache.sourceBlend != source) {
    g_cache.sourceBlend = source;
    device->setRenderState(HD_RS_SRCBLEND, source);
  }
  if (g_cache.destinationBlend != destination) {
    g_cache.destinationBlend = destination;
    device->setRenderState(HD_RS_DESTBLEND, destination);
  }
}

// Does nothing when the cache says stage 0 is already empty.
void unbindStage0(HostDevice* device) {
  if (!g_cache.boundTexture) return;
  device->setTexture(0, nullptr);
  g_cache.boundTexture = nullptr;
  g_cache.boundWidth = g_cache.boundHeight = 1;
}

}  // namespace

// Shared view mapping. takeViewMapping fills it from the window, and startRenderToTarget turns it
// off while drawing into a target.
bool KGraphicD3D9::viewMappingOn = false;
float KGraphicD3D9::viewMappingScale = 1.0f;
float KGraphicD3D9::viewMappingX = 0.0f;
float KGraphicD3D9::viewMappingY = 0.0f;
KWindowD3D9* KGraphicD3D9::boundWindow = nullptr;
HostDevice* KGraphicD3D9::boundDevice = nullptr;

// Packs the colour as ARGB, one byte each. For example, (1, 0.5, 0, 1) gives 0xFFFF7F00.
uint32_t KGraphicD3D9::packColour(float red, float green, float blue, float alpha) {
  return channel(alpha) << 24 | channel(red) << 16 | channel(green) << 8 | channel(blue);
}

// ---- Cache ------------------------------------------------------------------------------------------------

void KGraphicD3D9::resetDrawStateCache() {
  // Empties the cache, then puts the device into the matching state: blending off, identity world,
  // no texture. Filter, address and blend factors are left at kInvalid, so the next selectState
  // resends them.
  g_cache = DrawStateCache();
  HostDevice* device = boundDevice;
  if (!device) return;
  device->setRenderState(HD_RS_ALPHABLENDENABLE, 0);
  const KMatrix identity = matrixIdentity();
  device->setTransform(HD_TS_WORLD, &identity.m[0][0]);
  device->setTexture(0, nullptr);
}

// Changes only the cache, not the device. Use it after stage 0 was changed behind the cache's
// back, so the next selectState binds again.
void KGraphicD3D9::forgetBoundTexture() {
  g_cache.boundTexture = nullptr;
  g_cache.boundWidth = g_cache.boundHeight = 1;
}

// Lazily undoes a transformed draw's world matrix; it costs nothing when no world matrix was set.
void KGraphicD3D9::restoreWorld() {
  if (!g_cache.worldReplaced || !boundDevice) return;
  const KMatrix identity = matrixIdentity();
  boundDevice->setTransform(HD_TS_WORLD, &identity.m[0][0]);
  g_cache.worldReplaced = false;
}

// Returns false while the window is resetting or the device reports itself lost, and raises the
// window's resetting flag so later calls see the loss too.
bool KGraphicD3D9::deviceReady() {
  KWindowD3D9* window = boundWindow;
  HostDevice* device = boundDevice;
  if (!window || !device) return false;
  if (window->resetting || device->isLost()) {
    window->resetting = 1;
    return false;
  }
  return true;
}

// kind 0 means untextured and blended, kind 1 textured and opaque, kind 2 textured and blended
// with this graphic's factors. The state is sent before deviceReady is checked, so a false return
// still leaves the cache in step with the device.
bool KGraphicD3D9::selectState(int kind, bool keepWorld) {
  HostDevice* device = boundDevice;
  if (!device) return false;
  if (kind == 0) {
    unbindStage0(device);
  } else {
    // The cached size goes with the texture, so emitStretchedQuad divides by this graphic's
    // texture size.
    if (g_cache.boundTexture != texture) {
      device->setTexture(0, texture);
      g_cache.boundTexture = texture;
      g_cache.boundWidth = texture ? textureWidth_ : 1;
      g_cache.boundHeight = texture ? textureHeight_ : 1;
    }
    // The one filter value goes to the magnify, minify and mip filters together.
    if (g_cache.filter != filter) {
      g_cache.filter = filter;
      device->setSamplerState(0, HD_SAMP_MAGFILTER, filter);
      device->setSamplerState(0, HD_SAMP_MINFILTER, filter);
      device->setSamplerState(0, HD_SAMP_MIPFILTER, filter);
    }
    if (g_cache.address != addressMode) {
      g_cache.address = addressMode;
      device->setSamplerState(0, HD_SAMP_ADDRESSU, addressMode);
      device->setSamplerState(0, HD_SAMP_ADDRESSV, addressMode);
    }
  }
  // Opaque draws switch blending off but leave the cached factors alone; the next blended draw
  // sends them only if they differ.
  if (kind == 1) {
    setAlphaBlending(device, false);
  } else {
    setAlphaBlending(device, true);
    setBlendFactorsOnDevice(device, sourceBlend, destinationBlend);
  }
  // keepWorld is passed by callers that are about to load their own world matrix, which saves an
  // identity upload.
  if (!keepWorld) restoreWorld();
  return deviceReady();
}

// ---- State operations -------------------------------------------------------------------------------------

void KGraphicD3D9::setSmoothing(bool on) { filter = on ? HD_TEXF_LINEAR : HD_TEXF_POINT; }

// 0 selects clamp, 1 wrap and 2 mirror; any other value leaves the mode unchanged.
void KGraphicD3D9::setWrapMode(int mode) {
  static const uint32_t kModes[3] = {HD_TADDRESS_CLAMP, HD_TADDRESS_WRAP, HD_TADDRESS_MIRROR};
  if (mode >= 0 && mode <= 2) addressMode = kModes[mode];
}

// Components are held to 0..1 here, so packColour sees only in-range values from this source.
void KGraphicD3D9::setDrawColour(float red, float green, float blue, float alpha) {
  drawColour[0] = std::clamp(red, 0.0f, 1.0f);
  drawColour[1] = std::clamp(green, 0.0f, 1.0f);
  drawColour[2] = std::clamp(blue, 0.0f, 1.0f);
  drawColour[3] = std::clamp(alpha, 0.0f, 1.0f);
}

void KGraphicD3D9::setBlendMode(int mode) {
  static const uint32_t kModes[6][2] = {
      {HD_BLEND_SRCALPHA, HD_BLEND_ONE}, {HD_BLEND_SRCALPHA, HD_BLEND_INVSRCALPHA},
      {HD_BLEND_ONE, HD_BLEND_INVSRCALPHA}, {HD_BLEND_ZERO, HD_BLEND_INVSRCALPHA},
      {HD_BLEND_SRCALPHA, HD_BLEND_ONE}, {HD_BLEND_ZERO, HD_BLEND_SRCCOLOR}};
  // Modes outside 0..5 are ignored and the current factors stay.
  if (mode < 0 || mode > 5) return;
  sourceBlend = kModes[mode][0];
  destinationBlend = kModes[mode][1];
}

void KGraphicD3D9::setBlendFactors(int sourceKind, int destinationKind) {
  // Out-of-range kinds fall back to source alpha for the source factor and one for the destination
  // factor.
  sourceBlend = sourceKind >= 0 && sourceKind <= 10 ? kBlendOfKind[sourceKind] : HD_BLEND_SRCALPHA;
  destinationBlend = destinationKind >= 0 && destinationKind <= 10 ? kBlendOfKind[destinationKind] : HD_BLEND_ONE;
}

// ---- Untextured primitives --------------------------------------------------------------------------------

void KGraphicD3D9::drawPoint(float x, float y, float red, float green, float blue, float alpha) {
  // Untextured draws negate y only; the half-texel shift is applied to textured draws alone.
  if (!selectState(0)) return;
  const ColouredVertex v = {x, -y, 0, packColour(red, green, blue, alpha)};
  boundDevice->setFVF(kFvfColoured);
  boundDevice->drawPrimitiveUP(HD_PT_POINTLIST, 1, &v, sizeof v);
}

void KGraphicD3D9::drawLineSegment(float x1, float y1, float x2, float y2, float red, float green, float blue,
                                   float alpha) {
  if (!selectState(0)) return;
  const uint32_t c = packColour(red, green, blue, alpha);
  const ColouredVertex v[2] = {{x1, -y1, 0, c}, {x2, -y2, 0, c}};
  boundDevice->setFVF(kFvfColoured);
  // Two vertices make the one line in a line list.
  boundDevice->drawPrimitiveUP(HD_PT_LINELIST, 1, v, sizeof v[0]);
}

void KGraphicD3D9::fillRectangle(float x1, float y1, float x2, float y2, float red, float green, float blue,
                                 float alpha) {
  if (!selectState(0)) return;
  const uint32_t c = packColour(red, green, blue, alpha);
  // The strip order top-left, top-right, bottom-left, bottom-right gives two triangles that share
  // the diagonal.
  const ColouredVertex v[4] = {{x1, -y1, 0, c}, {x2, -y1, 0, c}, {x1, -y2, 0, c}, {x2, -y2, 0, c}};
  boundDevice->setFVF(kFvfColoured);
  boundDevice->drawPrimitiveUP(HD_PT_TRIANGLESTRIP, 2, v, sizeof v[0]);
}

void KGraphicD3D9::fillQuadrilateral(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                                     float red, float green, float blue, float alpha) {
  if (!selectState(0)) return;
  const uint32_t c = packColour(red, green, blue, alpha);
  // Corners go in the order 1, 2, 4, 3, so a quad given around its edge becomes a valid strip.
  const ColouredVertex v[4] = {{x1, -y1, 0, c}, {x2, -y2, 0, c}, {x4, -y4, 0, c}, {x3, -y3, 0, c}};
  boundDevice->setFVF(kFvfColoured);
  boundDevice->drawPrimitiveUP(HD_PT_TRIANGLESTRIP, 2, v, sizeof v[0]);
}

void KGraphicD3D9::fillOverlay(float x1, float y1, float x2, float y2, float opacity) {
  HostDevice* device = boundDevice;
  // Bypasses selectState: it always uses standard alpha blending, whatever this graphic's blend
  // mode is. Opacity of zero or below draws nothing.
  if (opacity <= 0 || !device) return;
  unbindStage0(device);
  setAlphaBlending(device, true);
  setBlendFactorsOnDevice(device, HD_BLEND_SRCALPHA, HD_BLEND_INVSRCALPHA);
  restoreWorld();
  if (!deviceReady()) return;
  // Black, with only the alpha byte set from the opacity, so the overlay darkens what lies below.
  const uint32_t c = channel(opacity) << 24;
  const ColouredVertex v[4] = {{x1, -y1, 0, c}, {x2, -y1, 0, c}, {x1, -y2, 0, c}, {x2, -y2, 0, c}};
  device->setFVF(kFvfColoured);
  device->drawPrimitiveUP(HD_PT_TRIANGLESTRIP, 2, v, sizeof v[0]);
}

// ---- Blits ------------------------------------------------------------------------------------------------

void KGraphicD3D9::emitQuad(float sx1, float sy1, float sx2, float sy2, float x, float y, bool flipX, bool flipY,
                            float opacity) {
  // The destination size equals the source size. Device y runs downward negated, so the bottom
  // edge is y minus the height.
  emitStretchedQuad(sx1, sy1, sx2, sy2, x, y, x + (sx2 - sx1), y - (sy2 - sy1), flipX, flipY, opacity);
}

void KGraphicD3D9::emitStretchedQuad(float sx1, float sy1, float sx2, float sy2, float x1, float y1, float x2,
                                     float y2, bool flipX, bool flipY, float opacity) {
  // Nothing is drawn without a bound texture; otherwise the texture coordinates below would be
  // divided by the placeholder size of 1.
  if (!g_cache.boundTexture) return;
  // The opacity scales only the alpha of the draw colour.
  const uint32_t c = packColour(drawColour[0], drawColour[1], drawColour[2], drawColour[3] * opacity);
  float left = x1, right = x2, top = y1, bottom = y2;
  // Flipping swaps the positions while the texture coordinates stay put, which mirrors the image
  // inside the same rectangle.
  if (flipX) std::swap(left, right);
  if (flipY) std::swap(top, bottom);
  const float tw = g_cache.boundWidth, th = g_cache.boundHeight;
  const TexturedVertex v[4] = {{left, top, 0, c, sx1 / tw, sy1 / th},
                               {right, top, 0, c, sx2 / tw, sy1 / th},
                               {left, bottom, 0, c, sx1 / tw, sy2 / th},
                               {right, bottom, 0, c, sx2 / tw, sy2 / th}};
  boundDevice->setFVF(kFvfTextured);
  boundDevice->drawPrimitiveUP(HD_PT_TRIANGLESTRIP, 2, v, sizeof v[0]);
}

void KGraphicD3D9::drawOpaque(float sx1, float sy1, float sx2, float sy2, int16_t x, int16_t y, bool flipX,
                              bool flipY) {
  drawOpaqueAt(sx1, sy1, sx2, sy2, x, y, flipX, flipY);
}

void KGraphicD3D9::drawBlended(float sx1, float sy1, float sx2, float sy2, int16_t x, int16_t y, bool flipX,
                               bool flipY) {
  drawBlendedAt(sx1, sy1, sx2, sy2, x, y, flipX, flipY);
}

void KGraphicD3D9::drawOpaqueAt(float sx1, float sy1, float sx2, float sy2, float x, float y, bool flipX,
                                bool flipY) {
  if (!selectState(1)) return;
  // Shifts the point to device space. For a 32 by 16 source at (10, 20), the quad spans x
  // 9.5..41.5 and y -19.5..-35.5.
  emitQuad(sx1, sy1, sx2, sy2, x - 0.5f, 0.5f - y, flipX, flipY, 1.0f);
}

void KGraphicD3D9::drawBlendedAt(float sx1, float sy1, float sx2, float sy2, float x, float y, bool flipX,
                                 bool flipY) {
  if (!selectState(2)) return;
  emitQuad(sx1, sy1, sx2, sy2, x - 0.5f, 0.5f - y, flipX, flipY, 1.0f);
}

void KGraphicD3D9::drawTransformed(int kind, float sx1, float sy1, float sx2, float sy2, float x, float y,
                                   float angle, float zoom, float opacity, bool flipX, bool flipY, float pivotX,
                                   float pivotY) {
  // A zoom of zero or below, or a blended draw with no opacity, draws nothing.
  if (zoom <= 0 || (kind == 2 && opacity <= 0)) return;
  // The centre of the source rectangle shifted by the pivot. The quad is emitted around it, so
  // rotation and zoom happen about that point.
  const float cx = (sx2 - sx1) / 2 + pivotX;
  const float cy = (sy2 - sy1) / 2 + pivotY;
  // keepWorld is true because the world matrix is replaced just below.
  if (!selectState(kind, true)) return;
  // Scaling, rotation with the degrees turned into radians, and translation to the pivot's place
  // on screen. With zoom 1 and angle 0, a 64 by 32 source gets cx 32 and cy 16, and the quad lands
  // where drawOpaqueAt would put it.
  const KMatrix world =
      matrixMultiply(matrixMultiply(matrixScaling(zoom, zoom, 1), matrixRotationZ(angle * 3.14159265358979f / 180)),
                     matrixTranslation(x + cx - 0.5f, 0.5f - (y + cy), 0));
  boundDevice->setTransform(HD_TS_WORLD, &world.m[0][0]);
  // Marks the matrix so the next draw that does not keep the world calls restoreWorld.
  g_cache.worldReplaced = true;
  // Opaque draws ignore the opacity argument.
  emitQuad(sx1, sy1, sx2, sy2, -cx, cy, flipX, flipY, kind == 2 ? opacity : 1.0f);
}

void KGraphicD3D9::drawOpaqueTransformed(float sx1, float sy1, float sx2, float sy2, int16_t x, int16_t y,
                                         float angle, float zoom, bool flipX, bool flipY, float pivotX,
                                         float pivotY) {
  drawTransformed(1, sx1, sy1, sx2, sy2, x, y, angle, zoom, 1, flipX, flipY, pivotX, pivotY);
}

void KGraphicD3D9::drawOpaqueTransformedAt(float sx1, float sy1, float sx2, float sy2, float x, float y,
                                           float angle, float zoom, bool flipX, bool flipY, float pivotX,
                                           float pivotY) {
  drawTransformed(1, sx1, sy1, sx2, sy2, x, y, angle, zoom, 1, flipX, flipY, pivotX, pivotY);
}

void KGraphicD3D9::drawBlendedTransformed(float sx1, float sy1, float sx2, float sy2, int16_t x, int16_t y,
                                          float angle, float zoom, float opacity, bool flipX, bool flipY,
                                          float pivotX, float pivotY) {
  drawTransformed(2, sx1, sy1, sx2, sy2, x, y, angle, zoom, opacity, flipX, flipY, pivotX, pivotY);
}

void KGraphicD3D9::drawBlendedTransformedAt(float sx1, float sy1, float sx2, float sy2, float x, float y,
                                            float angle, float zoom, float opacity, bool flipX, bool flipY,
                                            float pivotX, float pivotY) {
  drawTransformed(2, sx1, sy1, sx2, sy2, x, y, angle, zoom, opacity, flipX, flipY, pivotX, pivotY);
}

void KGraphicD3D9::drawBlendedStretched(float sx1, float sy1, float sx2, float sy2, float x1, float y1, float x2,
                                        float y2, float opacity, float angle, bool flipX, bool flipY, float pivotX,
                                        float pivotY) {
  // Here the pivot is measured from the destination rectangle's centre, not the source's.
  const float cx = (x2 - x1) / 2 + pivotX;
  const float cy = (y2 - y1) / 2 + pivotY;
  if (!selectState(2, true)) return;
  const KMatrix world = matrixMultiply(matrixRotationZ(angle * 3.14159265358979f / 180),
                                       matrixTranslation(cx + x1 - 0.5f, 0.5f - (cy + y1), 0));
  boundDevice->setTransform(HD_TS_WORLD, &world.m[0][0]);
  g_cache.worldReplaced = true;
  // The quad spans the destination size, placed relative to the pivot, and the world matrix only
  // rotates and translates it.
  emitStretchedQuad(sx1, sy1, sx2, sy2, -cx, cy, (x2 - x1) - cx, cy - (y2 - y1), flipX, flipY, opacity);
}

void KGraphicD3D9::drawBlendedToCorners(float sx1, float sy1, float sx2, float sy2, float sx3, float sy3, float sx4,
                                        float sy4, float x1, float y1, float x2, float y2, float x3, float y3,
                                        float x4, float y4) {
  // The world matrix is reset here, so the corners are final device positions after the half-texel
  // shift.
  if (!selectState(2) || !g_cache.boundTexture) return;
  const uint32_t c = packColour(drawColour[0], drawColour[1], drawColour[2], drawColour[3]);
  const float tw = g_cache.boundWidth, th = g_cache.boundHeight;
  // The same 1, 2, 4, 3 strip order as fillQuadrilateral. Each corner carries its own texture
  // point, so the image can be warped freely.
  const TexturedVertex v[4] = {{x1 - 0.5f, 0.5f - y1, 0, c, sx1 / tw, sy1 / th},
                               {x2 - 0.5f, 0.5f - y2, 0, c, sx2 / tw, sy2 / th},
                               {x4 - 0.5f, 0.5f - y4, 0, c, sx4 / tw, sy4 / th},
                               {x3 - 0.5f, 0.5f - y3, 0, c, sx3 / tw, sy3 / th}};
  boundDevice->setFVF(kFvfTextured);
  boundDevice->drawPrimitiveUP(HD_PT_TRIANGLESTRIP, 2, v, sizeof v[0]);
}

// ---- Masked draws, polygons, triangle lists ---------------------------------------------------------------

bool KGraphicD3D9::setMaskStage(KGraphicD3D9* mask) {
  HostDevice* device = boundDevice;
  // Stage 1 samples the mask with the mask graphic's own filter and address mode.
  device->setTexture(1, mask->texture);
  device->setSamplerState(1, HD_SAMP_MAGFILTER, mask->filter);
  device->setSamplerState(1, HD_SAMP_MINFILTER, mask->filter);
  device->setSamplerState(1, HD_SAMP_ADDRESSU, mask->addressMode);
  device->setSamplerState(1, HD_SAMP_ADDRESSV, mask->addressMode);
  // Colour passes through from stage 0, while alpha is stage 0's alpha times the mask's alpha. The
  // mask therefore cuts the image out without tinting it.
  device->setTextureStageState(1, HD_TSS_COLOROP, HD_TOP_SELECTARG1);
  device->setTextureStageState(1, HD_TSS_COLORARG1, HD_TA_CURRENT);
  device->setTextureStageState(1, HD_TSS_ALPHAOP, HD_TOP_MODULATE);
  device->setTextureStageState(1, HD_TSS_ALPHAARG1, HD_TA_TEXTURE);
  device->setTextureStageState(1, HD_TSS_ALPHAARG2, HD_TA_CURRENT);
  // Stage 1 reads the second coordinate pair of TwoTextureVertex.
  device->setTextureStageState(1, HD_TSS_TEXCOORDINDEX, 1);
  return true;
}

// Switches stage 1 off again, so later single-texture draws are unaffected. Every masked draw
// pairs setMaskStage with this call.
void KGraphicD3D9::clearMaskStage() {
  HostDevice* device = boundDevice;
  device->setTexture(1, nullptr);
  device->setTextureStageState(1, HD_TSS_COLOROP, HD_TOP_DISABLE);
  device->setTextureStageState(1, HD_TSS_ALPHAOP, HD_TOP_DISABLE);
}

void KGraphicD3D9::drawMasked(float sx1, float sy1, float sx2, float sy2, KGraphic* maskGraphic, float mx1,
                              float my1, float mx2, float my2, float x1, float y1, float x2, float y2, bool flipX,
                              bool flipY) {
  KGraphicD3D9* mask = dynamic_cast<KGraphicD3D9*>(maskGraphic);
  // A mask that is not a KGraphicD3D9 draws nothing.
  if (!mask || !selectState(2) || !g_cache.boundTexture) return;
  // The destination rectangle is given directly, with the half-texel shift and y negated here,
  // since emitQuad is not used.
  float left = x1 - 0.5f, right = x2 - 0.5f, top = 0.5f - y1, bottom = 0.5f - y2;
  if (flipX) std::swap(left, right);
  if (flipY) std::swap(top, bottom);
  const uint32_t c = packColour(drawColour[0], drawColour[1], drawColour[2], drawColour[3]);
  const float tw = g_cache.boundWidth, th = g_cache.boundHeight;
  // A mask without a size divides by 1, which avoids division by zero.
  const float mw = mask->textureWidth_ > 0 ? mask->textureWidth_ : 1;
  const float mh = mask->textureHeight_ > 0 ? mask->textureHeight_ : 1;
  const TwoTextureVertex v[4] = {{left, top, 0, c, sx1 / tw, sy1 / th, mx1 / mw, my1 / mh},
                                 {right, top, 0, c, sx2 / tw, sy1 / th, mx2 / mw, my1 / mh},
                                 {left, bottom, 0, c, sx1 / tw, sy2 / th, mx1 / mw, my2 / mh},
                                 {right, bottom, 0, c, sx2 / tw, sy2 / th, mx2 / mw, my2 / mh}};
  // The mask stage is set after the vertices are built and cleared right after the one draw.
  setMaskStage(mask);
  boundDevice->setFVF(kFvfTwoTextures);
  boundDevice->drawPrimitiveUP(HD_PT_TRIANGLESTRIP, 2, v, sizeof v[0]);
  clearMaskStage();
}

void KGraphicD3D9::drawPolygon(const float* texturePoints, const float* positions, int count) {
  // At most 8 points fit the fixed vertex array. Fewer than 3 make no triangle.
  if (count < 3 || count > 8 || !texturePoints || !positions || !selectState(2)) return;
  const uint32_t c = packColour(drawColour[0], drawColour[1], drawColour[2], drawColour[3]);
  const float tw = g_cache.boundWidth, th = g_cache.boundHeight;
  TexturedVertex v[8];
  for (int i = 0; i < count; i++) {
    // positions and texturePoints hold interleaved x and y pairs, one pair per point.
    v[i] = {positions[2 * i] + 0.5f, 0.5f - positions[2 * i + 1], 0, c, texturePoints[2 * i] / tw,
            texturePoints[2 * i + 1] / th};
  }
  boundDevice->setFVF(kFvfTextured);
  // A fan from the first point gives count - 2 triangles; for example, 5 points make 3 triangles.
  boundDevice->drawPrimitiveUP(HD_PT_TRIANGLEFAN, static_cast<uint32_t>(count - 2), v, sizeof v[0]);
}

void KGraphicD3D9::drawMaskedPolygon(KGraphic* maskGraphic, const float* texturePoints, const float* maskPoints,
                                     const float* positions, int count) {
  KGraphicD3D9* mask = dynamic_cast<KGraphicD3D9*>(maskGraphic);
  // Same limits and fan layout as drawPolygon, plus a third array of mask points.
  if (!mask || count < 3 || count > 8 || !texturePoints || !maskPoints || !positions || !selectState(2)) return;
  const uint32_t c = packColour(drawColour[0], drawColour[1], drawColour[2], drawColour[3]);
  const float tw = g_cache.boundWidth, th = g_cache.boundHeight;
  const float mw = mask->textureWidth_ > 0 ? mask->textureWidth_ : 1;
  const float mh = mask->textureHeight_ > 0 ? mask->textureHeight_ : 1;
  TwoTextureVertex v[8];
  for (int i = 0; i < count; i++) {
    v[i] = {positions[2 * i] + 0.5f,   0.5f - positions[2 * i + 1], 0, c, texturePoints[2 * i] / tw,
            texturePoints[2 * i + 1] / th, maskPoints[2 * i] / mw,      maskPoints[2 * i + 1] / mh};
  }
  setMaskStage(mask);
  boundDevice->setFVF(kFvfTwoTextures);
  boundDevice->drawPrimitiveUP(HD_PT_TRIANGLEFAN, static_cast<uint32_t>(count - 2), v, sizeof v[0]);
  clearMaskStage();
}

void KGraphicD3D9::drawTriangles(const float* vertices, int vertexCount, int triangleCount) {
  // Never more triangles than the vertices hold.
  triangleCount = std::min(triangleCount, vertexCount / 3);
  if (!vertices || triangleCount <= 0 || !selectState(2)) return;
  const uint32_t c = packColour(drawColour[0], drawColour[1], drawColour[2], drawColour[3]);
  const float tw = g_cache.boundWidth, th = g_cache.boundHeight;
  // Sized to vertexCount, not triangleCount * 3, because every supplied vertex is converted.
  g_triangleScratch.resize(static_cast<size_t>(vertexCount));
  for (int i = 0; i < vertexCount; i++) {
    // Each source vertex is four floats: x and y, then the texel coordinates u and v.
    const float* s = vertices + 4 * i;
    g_triangleScratch[i] = {s[0] - 0.5f, 0.5f - s[1], 0, c, s[2] / tw, s[3] / th};
  }
  boundDevice->setFVF(kFvfTextured);
  boundDevice->drawPrimitiveUP(HD_PT_TRIANGLELIST, static_cast<uint32_t>(triangleCount), g_triangleScratch.data(),
                               sizeof(TexturedVertex));
}

void KGraphicD3D9::drawMaskedTriangles(KGraphic* maskGraphic, const float* maskPoints, const float* vertices,
                                       int vertexCount, int triangleCount) {
  KGraphicD3D9* mask = dynamic_cast<KGraphicD3D9*>(maskGraphic);
  // Clipped as in drawTriangles; for example, 10 vertices with 5 triangles asked give 3.
  triangleCount = std::min(triangleCount, vertexCount / 3);
  if (!mask || !maskPoints || !vertices || triangleCount <= 0 || !selectState(2)) return;
  const uint32_t c = packColour(drawColour[0], drawColour[1], drawColour[2], drawColour[3]);
  const float tw = g_cache.boundWidth, th = g_cache.boundHeight;
  const float mw = mask->textureWidth_ > 0 ? mask->textureWidth_ : 1;
  const float mh = mask->textureHeight_ > 0 ? mask->textureHeight_ : 1;
  // A separate scratch buffer from drawTriangles, since the vertex layout differs.
  g_maskedScratch.resize(static_cast<size_t>(vertexCount));
  for (int i = 0; i < vertexCount; i++) {
    const float* s = vertices + 4 * i;
    // maskPoints holds one x and y pair per vertex, so its stride is 2 while vertices has a stride
    // of 4.
    g_maskedScratch[i] = {s[0] - 0.5f, 0.5f - s[1], 0, c, s[2] / tw, s[3] / th, maskPoints[2 * i] / mw,
                          maskPoints[2 * i + 1] / mh};
  }
  // Bound only after the vertex conversion, so an early return above leaves stage 1 untouched.
  setMaskStage(mask);
  boundDevice->setFVF(kFvfTwoTextures);
  boundDevice->drawPrimitiveUP(HD_PT_TRIANGLELIST, static_cast<uint32_t>(triangleCount), g_maskedScratch.data(),
                               sizeof(TwoTextureVertex));
  clearMaskStage();
}
