// The OpenGL window: opening (the GL loader, the capability flags), the hand-over of GL from the device, the
// projection of the view, and the renderer setting.
#include "platform/KWindowGL.h"

#include <cstdio>
#include <cstring>

#include "host/d3d/HostGL.h"
#include "platform/KGraphicGL.h"
#include "platform/KMatrix.h"
#include "platform/KPixelShaderGL.h"
#include "platform/KSystem.h"

KWindowD3D9* createGameWindow() {
  // The "gl" setting selects the GL window with renderer type 1. Any other setting selects the
  // D3D9 window with type 3.
  if (hostRendererSetting() == "gl") {
    g_rendererType = 1;
    return new KWindowGL();
  }
  g_rendererType = 3;
  return new KWindowD3D9();
}

KWindowGL::KWindowGL() = default;

KWindowGL::~KWindowGL() {
  // Closes open render targets, ends the device's foreign drawing, and detaches from KGraphicGL
  // only if this window is the bound one.
  KGraphicGL::endOpenRenderTargets();
  if (device) device->endForeignDrawing();
  if (KGraphicGL::boundWindow == this) KGraphicGL::attachWindow(nullptr);
}

bool KWindowGL::openGameWindow(int width, int height, int depth, bool windowed, const char* title, int unused) {
  // The base window opens first. glThread records the opening thread, which onGLThread later
  // compares against.
  if (!KWindowD3D9::openGameWindow(width, height, depth, windowed, title, unused)) return false;
  glThread = std::this_thread::get_id();
  viewHeightGL = gameHeight_;
  // If the GL load fails, false is returned with the base window already open.
  if (!hostLoadGL()) {
    logError("OpenGL: cannot load the OpenGL entry points, ERROR");
    return false;
  }
  const HostGL& gl = hostGL();
  // The unit count stays 1 if the query leaves it untouched, which turns multitexturing off.
  int units = 1;
  gl.GetIntegerv(hgl::kMaxTextureUnits, &units);
  nonSquareTexturesGL = hostGLHasExtension("GL_ARB_texture_rectangle") ||
                                hostGLHasExtension("GL_EXT_texture_rectangle")
                            ? 1
                            : 0;
  pbuffers = hostGLHasExtension("GL_ARB_framebuffer_object") || hostGLHasExtension("GL_EXT_framebuffer_object")
                 ? 1
                 : 0;
  multitexturing = units >= 2 ? 1 : 0;
  // Shaders need the extension and all three program entry points.
  shaders = hostGLHasExtension("GL_ARB_fragment_program") && gl.CreateProgram && gl.ProgramStringARB &&
                    gl.UseProgram
                ? 1
                : 0;
  vertexBufferObjects = gl.GenBuffers && gl.BufferData ? 1 : 0;
  compressedTextures = hostGLHasExtension("GL_EXT_texture_compression_s3tc") ? 1 : 0;
  logMessage("OpenGL: %s, non-square textures %d, pbuffers %d, multitexturing %d, shaders %d, vbo %d",
             reinterpret_cast<const char*>(gl.GetString(0x1F01)), nonSquareTexturesGL, pbuffers, multitexturing,
             shaders, vertexBufferObjects);
  KGraphicGL::attachWindow(this);
  return true;
}

void KWindowGL::adapterDescription(char* buffer, int length) {
  // A missing renderer string gives an empty buffer. Longer names are truncated to length.
  if (!buffer || length <= 0) return;
  const HostGL& gl = hostGL();
  const char* renderer = gl.GetString ? reinterpret_cast<const char*>(gl.GetString(0x1F01)) : nullptr;
  snprintf(buffer, static_cast<size_t>(length), "%s", renderer ? renderer : "");
}

int KWindowGL::flipBackBuffer(bool waitWhileInactive) {
  // Open render targets are closed before the base class flips the back buffer.
  KGraphicGL::endOpenRenderTargets();
  return KWindowD3D9::flipBackBuffer(waitWhileInactive);
}

bool KWindowGL::prepareGL() {
  // GL is only prepared with a device and window, outside a reset, with the device not lost, and
  // on the GL thread.
  if (!device || !hwnd || resetting || device->isLost() || !onGLThread()) return false;
  const HostGL& gl = hostGL();
  if (!gl.Enable) return false;
  // The first call after device drawing hands GL over. It begins foreign drawing, drops
  // KGraphicGL's cached draw state, and puts both texture units, the client arrays and the buffer
  // binding into a fixed state.
  if (!device->foreignDrawing) {
    device->beginForeignDrawing();
    KGraphicGL::resetDrawStateCache();
    gl.Disable(hgl::kDepthTest);
    gl.Disable(hgl::kCullFace);
    gl.Disable(hgl::kLighting);
    gl.Disable(hgl::kAlphaTest);
    gl.Disable(hgl::kStencilTest);
    gl.Disable(hgl::kScissorTest);
    gl.Disable(hgl::kNormalize);
    gl.Disable(hgl::kFragmentProgram);
    gl.ActiveTexture(hgl::kTexture1);
    gl.Disable(hgl::kTexture2D);
    gl.Disable(hgl::kTextureRectangle);
    gl.TexEnvi(hgl::kTextureEnv, hgl::kTextureEnvMode, static_cast<int>(hgl::kModulate));
    gl.ActiveTexture(hgl::kTexture0);
    gl.Disable(hgl::kTexture2D);
    gl.Disable(hgl::kTextureRectangle);
    gl.TexEnvi(hgl::kTextureEnv, hgl::kTextureEnvMode, static_cast<int>(hgl::kModulate));
    gl.ClientActiveTexture(hgl::kTexture1);
    gl.DisableClientState(hgl::kTextureCoordArray);
    gl.ClientActiveTexture(hgl::kTexture0);
    gl.DisableClientState(hgl::kNormalArray);
    gl.DisableClientState(hgl::kColorArray);
    gl.DisableClientState(hgl::kTextureCoordArray);
    gl.EnableClientState(hgl::kVertexArray);
    if (gl.BindBuffer) gl.BindBuffer(hgl::kArrayBuffer, 0);
    gl.MatrixMode(hgl::kModelview);
    gl.LoadIdentity();
    // -1 never equals a view height, so the matrices are uploaded below after each hand-over.
    sentViewHeight = -1;
    // The fragment program was disabled above, so the current shader is applied again.
    if (currentShaderGL) currentShaderGL->apply();
  }
  float matrices[48];
  device->getTransform(HD_TS_WORLD, matrices);
  device->getTransform(HD_TS_VIEW, matrices + 16);
  device->getTransform(HD_TS_PROJECTION, matrices + 32);
  // The projection is rebuilt only when one of the 48 matrix floats or the view height changed
  // since the last upload.
  if (sentViewHeight != viewHeightGL || memcmp(matrices, sentMatrices, sizeof matrices) != 0) {
    memcpy(sentMatrices, matrices, sizeof matrices);
    sentViewHeight = viewHeightGL;
    // GL positions (x, view height - y) to the device's space (x, -y), then the device's world, view and
    // projection, then y down the stored rows and depth 0..1 to -1..1 (GL's own pixel centres: no offset).
    KMatrix world, view, projection;
    memcpy(&world.m[0][0], matrices, 64);
    memcpy(&view.m[0][0], matrices + 16, 64);
    memcpy(&projection.m[0][0], matrices + 32, 64);
    KMatrix fix = matrixIdentity();
    fix.m[1][1] = -1;
    // Together with the next line this maps z to 2z - 1. For example, a depth of 0.25 becomes
    // -0.5.
    fix.m[2][2] = 2;
    fix.m[3][2] = -1;
    KMatrix m = matrixTranslation(0, -static_cast<float>(viewHeightGL), 0);
    m = matrixMultiply(m, world);
    m = matrixMultiply(m, view);
    m = matrixMultiply(m, projection);
    m = matrixMultiply(m, fix);
    gl.MatrixMode(hgl::kProjection);
    gl.LoadMatrixf(&m.m[0][0]);
    gl.MatrixMode(hgl::kModelview);
  }
  return true;
}

void KWindowGL::bindShaderGL(KPixelShaderGL* shader) {
  // Binding the same shader again does nothing.
  if (currentShaderGL == shader) return;
  KPixelShaderGL* previousShader = currentShaderGL;
  currentShaderGL = shader;
  // The new shader is recorded even without a device or off the GL thread. It is applied at the
  // next hand-over.
  if (!device || !onGLThread()) return;
  if (!device->foreignDrawing) {
    prepareGL();  // the hand-over applies the current shader
    return;
  }
  // Once GL is handed over, the previous shader is unapplied before the new one is applied.
  if (previousShader) previousShader->unapply();
  if (shader) shader->apply();
}
