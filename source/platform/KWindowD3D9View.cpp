// The 2D view onto the view rectangle, clip regions, the view-transform stack, 3D states and pixel shaders.
#include "platform/KPixelShaderD3D9.h"
#include "platform/KWindowD3D9.h"

namespace {

// Each channel is scaled by 255, truncated, and masked to 8 bits, then packed as ARGB. Example:
// (1, 0.5, 0, 1) gives 0xFFFF7F00, since 127.5 truncates to 0x7F. Values outside 0..1 wrap through
// the mask: 1.2 gives 306 & 0xFF = 50.
uint32_t packColour(float r, float g, float b, float a) {
  auto channel = [](float v) { return static_cast<uint32_t>(static_cast<int>(v * 255.0f)) & 0xFFu; };
  return channel(a) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
}

HostColourValue colourValue(float r, float g, float b, float a) { return HostColourValue{r, g, b, a}; }

}  // namespace

void KWindowD3D9::setDeviceView(const KMatrix& view) {
  if (device) device->setTransform(HD_TS_VIEW, &view.m[0][0]);
}

// The viewport of the view rectangle (at 0,0 while drawing into a render target), outside any open scene.
void KWindowD3D9::restoreViewViewport() {
  if (!device) return;
  // The viewport is changed between ending and reopening the open scene. In render-target mode its
  // origin is 0,0.
  if (inScene) device->endScene();
  HostViewport vp{renderTargetMode ? 0u : static_cast<uint32_t>(viewX),
                  renderTargetMode ? 0u : static_cast<uint32_t>(viewY), static_cast<uint32_t>(viewWidth_),
                  static_cast<uint32_t>(viewHeight_), 0.0f, 1.0f};
  device->setViewport(&vp);
  if (inScene) device->beginScene();
}

void KWindowD3D9::setClearColour(float r, float g, float b, float a) { clearColour = packColour(r, g, b, a); }

// The translation that centres the projected area on the game area (zero outside render targets).
static KMatrix centring(const KWindowD3D9& w) {
  // Example: a game area of 800x600 with a projected area of 1024x768 gives a translation of (400
  // - 512, 384 - 300) = (-112, 84).
  return matrixTranslation(static_cast<float>(w.gameWidth_) / 2.0f - w.projWidth / 2.0f,
                           w.projHeight / 2.0f - static_cast<float>(w.gameHeight_) / 2.0f, 0.0f);
}

static KMatrix gameOrigin(const KWindowD3D9& w) {
  // Moves the origin to the game area's top-left corner in a y-up space, using integer halving: a
  // width of 801 gives -400.
  return matrixTranslation(-static_cast<float>(w.gameWidth_ / 2), static_cast<float>(w.gameHeight_ / 2), 0.0f);
}

void KWindowD3D9::setView(float offsetX, float offsetY, float degrees, float zoom, bool clear) {
  // An open clip is closed first so the view rectangle's viewport is back before the new
  // transforms are set.
  if (clipActive) {
    restoreViewViewport();
    clipActive = 0;
  }
  KMatrix projection = matrixOrthoLH(projWidth, projHeight, 0.0f, 1.0f);
  // The view is composed as origin shift, rotation, zoom, then offset. 0.0055555557 is 1/180, so
  // this converts degrees to radians.
  KMatrix view = matrixMultiply(gameOrigin(*this), matrixRotationZ(degrees * 3.1415927f * 0.0055555557f));
  view = matrixMultiply(view, matrixScaling(zoom, zoom, 1.0f));
  view = matrixMultiply(view, matrixTranslation(offsetX, offsetY, 0.0f));
  // storedView keeps the view without centring. The clip code and clip disabling rebuild from it.
  storedView = view;
  KMatrix finalView = matrixMultiply(view, centring(*this));
  // The transform stack restarts at this view, discarding any levels pushed before.
  transformStack[0] = finalView;
  transformLevel = 0;
  // Without a device only the stored view and the stack change.
  if (!device) return;
  KMatrix world = matrixIdentity();
  device->setTransform(HD_TS_PROJECTION, &projection.m[0][0]);
  device->setTransform(HD_TS_VIEW, &finalView.m[0][0]);
  device->setTransform(HD_TS_WORLD, &world.m[0][0]);
  // Clears both the target and the depth buffer, using the packed clear colour and a depth of 1.0.
  if (clear) device->clear(0, nullptr, HD_CLEAR_TARGET | HD_CLEAR_ZBUFFER, clearColour, 1.0f, 0);
}

void KWindowD3D9::resetView() { setView(0.0f, 0.0f, 0.0f, 1.0f, false); }

void KWindowD3D9::setViewMatrix(const KMatrix& matrix) {
  // The caller's matrix is applied before the origin shift. The transform stack is not touched, so
  // later pushes still build on the setView base.
  KMatrix view = matrixMultiply(matrix, gameOrigin(*this));
  storedView = view;
  // While clipping, the view is shifted by the clip's offset. Example: projWidth 800 with a clip
  // from 100 to 500 gives x = (800 - 500) * 0.5 - 100 * 0.5 = 100.
  if (clipActive)
    view = matrixMultiply(view, matrixTranslation((projWidth - clipRight) * 0.5f - clipLeft * 0.5f,
                                                  clipTop * 0.5f - (projHeight - clipBottom) * 0.5f, 0.0f));
  setDeviceView(matrixMultiply(view, centring(*this)));
}

void KWindowD3D9::setClipRegion(bool enable, float left, float top, float right, float bottom) {
  // Calls are ignored while the device is resetting, and the clip state is left unchanged.
  if (resetting) return;
  if (!enable) {
    // Disabling restores the view viewport and the full projection with storedView. If no clip was
    // active, nothing on the device changes.
    if (clipActive && device) {
      restoreViewViewport();
      KMatrix projection = matrixOrthoLH(projWidth, projHeight, 0.0f, 1.0f);
      KMatrix view = matrixMultiply(storedView, centring(*this));
      device->setTransform(HD_TS_PROJECTION, &projection.m[0][0]);
      device->setTransform(HD_TS_VIEW, &view.m[0][0]);
    }
    clipActive = 0;
    return;
  }
  // Edges are clamped to the projected area. Example: a left of -20 becomes 0, and a right of 900
  // with projWidth 800 becomes 800.
  auto clamp = [](float v, float high) { return v < 0.0f ? 0.0f : v > high ? high : v; };
  left = clamp(left, projWidth);
  right = clamp(right, projWidth);
  top = clamp(top, projHeight);
  bottom = clamp(bottom, projHeight);
  int x0, y0, x1, y1;
  // Outside render targets, edges are truncated and scaled to view pixels with integer arithmetic.
  // Example: projWidth 800, viewWidth_ 1600, viewX 40 and left 100.7 give 100 * 1600 / 800 + 40 =
  // 240. In render-target mode, projected units are used as pixels.
  if (!renderTargetMode) {
    int pw = static_cast<int>(projWidth), ph = static_cast<int>(projHeight);
    x0 = static_cast<int>(left) * viewWidth_ / pw + viewX;
    x1 = static_cast<int>(right) * viewWidth_ / pw + viewX;
    y0 = viewY + static_cast<int>(top) * viewHeight_ / ph;
    y1 = viewY + static_cast<int>(bottom) * viewHeight_ / ph;
  } else {
    x0 = static_cast<int>(left);
    x1 = static_cast<int>(right);
    y0 = static_cast<int>(top);
    y1 = static_cast<int>(bottom);
  }
  if (device) {
    if (inScene) device->endScene();
    // An inverted or empty rectangle gets a width or height of zero instead of a wrapped unsigned
    // value.
    HostViewport vp{static_cast<uint32_t>(x0), static_cast<uint32_t>(y0), static_cast<uint32_t>(x1 > x0 ? x1 - x0 : 0),
                    static_cast<uint32_t>(y1 > y0 ? y1 - y0 : 0), 0.0f, 1.0f};
    device->setViewport(&vp);
    if (inScene) device->beginScene();
  }
  clipLeft = left;
  clipTop = top;
  clipRight = right;
  clipBottom = bottom;
  float width = right - left, height = bottom - top;
  // The projection covers only the clip rectangle, and a width or height of zero or less is
  // replaced by 1.
  KMatrix projection = matrixOrthoLH(width > 0.0f ? width : 1.0f, height > 0.0f ? height : 1.0f, 0.0f, 1.0f);
  // Moves the clip's top-left corner to the origin, then centres the clip-sized area on the game
  // area the way centring does for the whole projected area.
  KMatrix view = matrixMultiply(storedView, matrixTranslation(-left, top, 0.0f));
  view = matrixMultiply(view, matrixTranslation(static_cast<float>(gameWidth_) / 2.0f - width * 0.5f,
                                                height * 0.5f - static_cast<float>(gameHeight_) / 2.0f, 0.0f));
  if (device) {
    device->setTransform(HD_TS_PROJECTION, &projection.m[0][0]);
    device->setTransform(HD_TS_VIEW, &view.m[0][0]);
  }
  // Makes setView, setViewMatrix and disabling take their clip paths.
  clipActive = 1;
}

void KWindowD3D9::setDepthState(bool clear, bool depthWrite, int cullKind) {
  if (!device) return;
  // The depth test is always switched on here. cullKind 1 selects clockwise culling, 2
  // counter-clockwise, and any other value none. Only depth is cleared, to 1.0.
  device->setRenderState(HD_RS_ZENABLE, 1);
  device->setRenderState(HD_RS_ZWRITEENABLE, depthWrite ? 1 : 0);
  device->setRenderState(HD_RS_CULLMODE, cullKind == 1 ? HD_CULL_CW : cullKind == 2 ? HD_CULL_CCW : HD_CULL_NONE);
  if (clear) device->clear(0, nullptr, HD_CLEAR_ZBUFFER, 0, 1.0f, 0);
}

void KWindowD3D9::setDeviceTransform(int kind, const KMatrix& matrix) {
  if (!device) return;
  if (kind == 0) {
    // Projections get the half-pixel matrix first. View and world matrices pass unchanged, and any
    // other kind is ignored.
    KMatrix projection = matrixMultiply(matrixHalfPixel(), matrix);
    device->setTransform(HD_TS_PROJECTION, &projection.m[0][0]);
  } else if (kind == 1) {
    device->setTransform(HD_TS_VIEW, &matrix.m[0][0]);
  } else if (kind == 2) {
    device->setTransform(HD_TS_WORLD, &matrix.m[0][0]);
  }
}

static void setWhiteMaterial(HostDevice* device, const HostColourValue& diffuse) {
  HostMaterial material;
  // Only the diffuse colour varies: ambient and specular stay white, with no emission and a power
  // of 0.
  material.diffuse = diffuse;
  material.ambient = colourValue(1, 1, 1, 1);
  material.specular = colourValue(1, 1, 1, 1);
  material.emissive = colourValue(0, 0, 0, 0);
  material.power = 0;
  device->setMaterial(&material);
}

void KWindowD3D9::enableLighting(float r, float g, float b, float a) {
  if (!device) return;
  device->setRenderState(HD_RS_LIGHTING, 1);
  device->setRenderState(HD_RS_AMBIENT, packColour(r, g, b, a));
  setWhiteMaterial(device, colourValue(1, 1, 1, 1));
}

void KWindowD3D9::setLight(int index, const KWindowLight* record) {
  // Only indices 0 to 7 are accepted. A null record switches the light off and leaves its settings
  // as they were.
  if (!device || index < 0 || index > 7) return;
  if (!record) {
    device->lightEnable(static_cast<uint32_t>(index), false);
    return;
  }
  HostLight light;
  // kind 1 selects a directional light, and any other value a point light. The record's direction
  // is negated, and theta and phi are zero.
  light.type = record->kind == 1 ? HD_LIGHT_DIRECTIONAL : HD_LIGHT_POINT;
  light.diffuse = colourValue(record->diffuse[0], record->diffuse[1], record->diffuse[2], record->diffuse[3]);
  light.specular = colourValue(1, 1, 1, 1);
  light.ambient = colourValue(0, 0, 0, 0);
  for (int i = 0; i < 3; ++i) {
    light.position[i] = record->position[i];
    light.direction[i] = -record->direction[i];
  }
  light.range = 1.8446743e19f;
  light.falloff = 1.0f;
  light.attenuation0 = record->attenuation[0];
  light.attenuation1 = record->attenuation[1];
  light.attenuation2 = record->attenuation[2];
  light.theta = light.phi = 0.0f;
  device->setLight(static_cast<uint32_t>(index), &light);
  device->lightEnable(static_cast<uint32_t>(index), true);
  // Setting a light also switches lighting on, even without enableLighting.
  device->setRenderState(HD_RS_LIGHTING, 1);
}

void KWindowD3D9::setMaterialColour(float r, float g, float b, float a) {
  if (device) setWhiteMaterial(device, colourValue(r, g, b, a));
}

void KWindowD3D9::reset3dState() {
  if (!device) return;
  // Undoes setDepthState, enableLighting and material colours. Lights switched on by setLight stay
  // enabled.
  device->setRenderState(HD_RS_ZENABLE, 0);
  device->setRenderState(HD_RS_ZWRITEENABLE, 0);
  device->setRenderState(HD_RS_CULLMODE, HD_CULL_NONE);
  device->setRenderState(HD_RS_LIGHTING, 0);
  device->setRenderState(HD_RS_AMBIENT, 0);
  setWhiteMaterial(device, colourValue(1, 1, 1, 1));
}

void KWindowD3D9::bindPixelShader(KPixelShaderD3D9* shader) {
  // The shader is remembered even without a device.
  currentPixelShader = shader;
  if (!device) return;
  if (!shader) {
    device->setPixelShader(nullptr);
    return;
  }
  // A shader compiled on another thread gets its device object at its first use here.
  if (!shader->shader && shader->byteCode) shader->createFromByteCode();
  // If no device shader exists after the creation attempt, the previously bound device shader
  // stays in place.
  if (shader->shader) device->setPixelShader(shader->shader);
}

void KWindowD3D9::setPixelShaderConstant(int reg, float x, float y, float z, float w) {
  if (!device || reg < 0) return;
  const float values[4] = {x, y, z, w};
  // One four-float register per call. Negative registers are ignored.
  device->setPixelShaderConstantF(static_cast<uint32_t>(reg), values, 1);
}

void KWindowD3D9::pushTransform(float x, float y, float scaleX, float scaleY, float degrees, int order) {
  // Levels run from 0 to 39, and a push at level 39 is ignored without changing anything.
  if (transformLevel >= 39) return;
  transformStack[transformLevel + 1] = transformStack[transformLevel];
  ++transformLevel;
  // y is negated, matching the y-up space set up by gameOrigin.
  KMatrix t = matrixTranslation(x, -y, 0.0f);
  KMatrix s = matrixScaling(scaleX, scaleY, 1.0f);
  KMatrix r = matrixRotationZ(degrees * 0.01745329f);
  KMatrix local;
  // Any order outside 0 to 5 still leaves the new level pushed, so a matching popTransform is
  // still needed.
  switch (order) {
    case 0: local = matrixMultiply(matrixMultiply(s, r), t); break;
    case 1: local = matrixMultiply(matrixMultiply(s, t), r); break;
    case 2: local = matrixMultiply(matrixMultiply(r, s), t); break;
    case 3: local = matrixMultiply(matrixMultiply(r, t), s); break;
    case 4: local = matrixMultiply(matrixMultiply(t, s), r); break;
    case 5: local = matrixMultiply(matrixMultiply(t, r), s); break;
    default: return;  // the copied matrix stays, the device is not touched
  }
  // The local matrix comes before the parent level in the product.
  transformStack[transformLevel] = matrixMultiply(local, transformStack[transformLevel - 1]);
  setDeviceView(transformStack[transformLevel]);
}

void KWindowD3D9::pushLocal(const KMatrix& local) {
  if (transformLevel >= 39) return;
  ++transformLevel;
  // The slot is written directly from the level below, so pushLocal needs no copy step.
  transformStack[transformLevel] = matrixMultiply(local, transformStack[transformLevel - 1]);
  setDeviceView(transformStack[transformLevel]);
}

void KWindowD3D9::pushRotation(float degrees, float axisX, float axisY, float axisZ) {
  pushLocal(matrixRotationAxis(axisX, axisY, axisZ, degrees * 0.01745329f));
}

void KWindowD3D9::pushTranslation(float x, float y, float z) { pushLocal(matrixTranslation(x, -y, z)); }

void KWindowD3D9::pushScale(float x, float y, float z) { pushLocal(matrixScaling(x, y, z)); }

void KWindowD3D9::popTransform() {
  // The base level 0 set by setView is never popped.
  if (transformLevel <= 0) return;
  --transformLevel;
  setDeviceView(transformStack[transformLevel]);
}
