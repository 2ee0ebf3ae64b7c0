// What the OpenGL renderer does differently from the Direct3D-9-shaped one: the renderer setting, rectangle
// textures, no screen reads, the static store kept in order, GLSL programs with "default_vertex.vsh" and ARB
// fragment programs, and their messages. The drawing both renderers share is pinned in KGraphicD3D9Test.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/KBatchGL.h"
#include "platform/KGraphicGL.h"
#include "platform/KPixelShaderGL.h"
#include "platform/KSystem.h"
#include "platform/KWindowGL.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"
#include "support/TestWindow.h"

namespace {

// Size of the shared test window; pixel() uses kWidth as the row stride of the read-back frame, so
// it must stay equal to the window's width.
constexpr int kWidth = 64;
constexpr int kHeight = 48;

// All tests share one OpenGL window, opened once for the suite and deleted after it. Each test
// starts from a back buffer cleared to opaque black, so "nothing drawn" reads as 0xFF000000.
class GraphicGLTest : public ::testing::Test {
 protected:
  // An ASSERT in a static function only leaves that function, so SetUp asserts again and every
  // test fails instead of using a null window.
  static void SetUpTestSuite() {
    window = static_cast<KWindowGL*>(openTestWindow(kWidth, kHeight, "opengl", true));
    ASSERT_NE(window, nullptr);
  }
  static void TearDownTestSuite() {
    delete window;
    window = nullptr;
    // Puts the renderer setting back to 0 so later suites do not inherit the OpenGL selection.
    g_rendererType = 0;
  }
  void SetUp() override {
    ASSERT_NE(window, nullptr);
    window->device->clear(0, nullptr, HD_CLEAR_TARGET, 0xFF000000, 1.0f, 0);
  }
  // Reads the whole back buffer on every call; the frame is row-major with kWidth words per row,
  // and at() throws on a point outside it.
  static uint32_t pixel(int x, int y) {
    auto frame = readBackBuffer(window);
    return frame.at(static_cast<size_t>(y) * kWidth + x);
  }
  // EXPECT rather than ASSERT because the function returns a value; a failed create still hands
  // back the object.
  static std::unique_ptr<KGraphicGL> solidGraphic(int w, int h, uint32_t colour) {
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, colour);
    auto g = std::make_unique<KGraphicGL>();
    EXPECT_TRUE(g->createFromPixels(pixels.data(), w, h, true, true));
    return g;
  }
  static KWindowGL* window;
};

KWindowGL* GraphicGLTest::window = nullptr;

// Only the exact value "gl" selects type 1. An empty value, another name, and "GL " with its
// capital letters and trailing space all fall back to type 3, and each factory returns its OpenGL
// class only for type 1.
TEST(RendererSetting, GlSelectsTheOpenGLClassesAndTheDefaultStaysTheDevice) {
  const struct {
    const char* value;
    int type;
  } cases[] = {{"gl", 1}, {"", 3}, {"d3d", 3}, {"GL ", 3}};
  for (const auto& c : cases) {
    // The variable is set for this iteration only, before createGameWindow picks the renderer.
    ScopedEnv env("HO_RENDERER", c.value);
    std::unique_ptr<KWindowD3D9> window(createGameWindow());
    EXPECT_EQ(g_rendererType, c.type) << c.value;
    EXPECT_EQ(dynamic_cast<KWindowGL*>(window.get()) != nullptr, c.type == 1) << c.value;
    std::unique_ptr<KGraphic> graphic(createGraphic());
    EXPECT_EQ(dynamic_cast<KGraphicGL*>(graphic.get()) != nullptr, c.type == 1) << c.value;
    std::unique_ptr<KBatch> batch(createBatch());
    EXPECT_EQ(dynamic_cast<KBatchGL*>(batch.get()) != nullptr, c.type == 1) << c.value;
    std::unique_ptr<KPixelShader> shader(createPixelShader());
    EXPECT_EQ(dynamic_cast<KPixelShaderGL*>(shader.get()) != nullptr, c.type == 1) << c.value;
  }
  // Reset so the renderer choice made here does not reach other tests.
  g_rendererType = 0;
}

TEST_F(GraphicGLTest, WindowReportsItsCapabilities) {
  // Mesa's compatibility context has every one of them.
  EXPECT_EQ(window->nonSquareTexturesGL, 1);
  EXPECT_EQ(window->pbuffers, 1);
  EXPECT_EQ(window->multitexturing, 1);
  EXPECT_EQ(window->shaders, 1);
  EXPECT_EQ(window->vertexBufferObjects, 1);
  EXPECT_EQ(window->viewHeightGL, kHeight);
  EXPECT_NE(window->deviceContext(), nullptr);
  EXPECT_NE(window->renderingContext(), nullptr);
}

// textureW/H is the allocated size, rounded up to powers of two; coordW/H is the divisor applied
// to texel coordinates. 100x50 rounds to 128x64, unequal sides, so texel coordinates pass through
// unchanged (divisor 1); 33x40 rounds to 64x64, equal sides, so a 2D texture divides by 64.
TEST_F(GraphicGLTest, TexturesTakeTheirTargetFromTheirSides) {
  struct Case {
    int w, h;
    float textureW, textureH, coordW, coordH;
  } cases[] = {
      {100, 50, 128, 64, 1, 1},     // unequal powers of two: a rectangle texture, coordinates in texels
      {64, 64, 64, 64, 64, 64},     // equal: a 2D texture, coordinates divided by its size
      {33, 40, 64, 64, 64, 64},
  };
  for (const Case& c : cases) {
    auto g = solidGraphic(c.w, c.h, 0xFFFFFFFF);
    EXPECT_EQ(g->textureWidth(), c.textureW) << c.w << "x" << c.h;
    EXPECT_EQ(g->textureHeight(), c.textureH) << c.w << "x" << c.h;
    EXPECT_EQ(g->texCoordWidth(), c.coordW) << c.w << "x" << c.h;
    EXPECT_EQ(g->texCoordHeight(), c.coordH) << c.w << "x" << c.h;
    // Each case must also have a live texture name.
    EXPECT_NE(g->nativeTexture(), 0u);
  }
}

TEST_F(GraphicGLTest, RectangleTextureDrawsItsTexelsAndCopiesOut) {
  std::vector<uint32_t> pixels(8 * 4);
  // Red is i*8, at most 31*8 = 248, so every texel is distinct and still fits in its byte.
  for (int i = 0; i < 32; i++) pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 8) << 16 | 0x40;
  KGraphicGL g;
  ASSERT_TRUE(g.createFromPixels(pixels.data(), 8, 4, true, true));
  g.drawBlended(0, 0, 8, 4, 5, 6, false, false);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 8; x++) EXPECT_EQ(pixel(5 + x, 6 + y), pixels[y * 8 + x]) << x << "," << y;
  std::unique_ptr<uint32_t[]> copy(g.copyPixelsOut());
  ASSERT_NE(copy, nullptr);
  // Index 8+3 is row 1, column 3. It matches the source only if the copy's rows are 8 words wide,
  // and 8 stays 8 when rounded to a power of two.
  EXPECT_EQ(copy[8 + 3], pixels[8 + 3]);  // rows of the texture's width (8)
}

TEST_F(GraphicGLTest, ReadScreenRegionIsNotOffered) {
  KGraphicGL g;
  std::vector<uint32_t> out(4, 0x12345678u);
  // The call fails and must leave the buffer untouched, shown by the sentinel surviving.
  EXPECT_FALSE(g.readScreenRegion(0, 0, 2, 2, out.data()));
  EXPECT_EQ(out[0], 0x12345678u);
}

// The fill's last argument is 0; the two stretched draws differ only in the argument after the
// destination rectangle, 0 and then 1, and only the second lights (5,5).
TEST_F(GraphicGLTest, UntexturedAlphaZeroAndStretchedOpacityZeroDrawNothing) {
  auto white = solidGraphic(4, 4, 0xFFFFFFFF);
  white->fillRectangle(0, 0, 10, 10, 1, 0, 0, 0);
  white->drawBlendedStretched(0, 0, 4, 4, 0, 0, 10, 10, 0, 0, false, false, 0, 0);
  EXPECT_EQ(pixel(5, 5), 0xFF000000u);
  white->drawBlendedStretched(0, 0, 4, 4, 0, 0, 10, 10, 1, 0, false, false, 0, 0);
  EXPECT_EQ(pixel(5, 5), 0xFFFFFFFFu);
}

TEST_F(GraphicGLTest, StaticStoreKeepsVertexOrderAndDrawsFromItsBuffer) {
  KBatchGL batch;
  // Room for 6 vertices; the store must be locked before setVertex and unlocked before drawing
  // from it.
  ASSERT_TRUE(batch.reserveVertices(6, 2));
  EXPECT_NE(batch.vertexBufferObject, 0u);
  batch.lockVertices();
  // Two triangles covering (10,10)-(20,20) in game space, stored as device-space points (x, -y).
  const float corners[6][2] = {{10, 10}, {20, 10}, {10, 20}, {20, 10}, {20, 20}, {10, 20}};
  // The y coordinate is negated to give the device-space point.
  for (int i = 0; i < 6; i++)
    batch.setVertex(i, corners[i][0], -corners[i][1], 0, 0, 0, 1, 0, 0);
  EXPECT_EQ(batch.staticVertices[0].x, 10);
  EXPECT_EQ(batch.staticVertices[1].x, 20);  // no reordering
  // Valid indices are 0 to 5, so index 6 must change nothing.
  batch.setVertex(6, 1, 1, 1, 0, 0, 0, 0, 0);  // outside: ignored
  batch.unlockVertices();
  auto white = solidGraphic(2, 2, 0xFFFFFFFF);
  white->fillRectangle(40, 40, 44, 44, 1, 0, 0, 1);  // a red current colour does not tint the store
  batch.drawVertexRange(0, 6, white.get());
  // (15,15) lies inside the two triangles and (25,15) outside them.
  EXPECT_EQ(pixel(15, 15), 0xFFFFFFFFu);
  EXPECT_EQ(pixel(25, 15), 0xFF000000u);
  // No device loss happened, so the content-lost flag is clear.
  EXPECT_FALSE(batch.takeContentLost());
}

TEST_F(GraphicGLTest, BatchQuadsAndTrianglesDrawInTurn) {
  auto white = solidGraphic(2, 2, 0xFFFFFFFF);
  KBatchGL batch;
  ASSERT_TRUE(batch.reserveQuads(2));  // 12 vertices: three quads of four
  batch.beginWith(white.get());
  // Rectangles at x 0-5, 10-15 and 20-25, each adding four vertices, so 12 are pending.
  for (int i = 0; i < 3; i++) batch.addColouredRectangle(i * 10.0f, 0, i * 10.0f + 5, 5, 1, 0, 0, 1);
  EXPECT_EQ(batch.quadVertices, 12);
  // Adding a triangle first draws the 12 pending quad vertices, which is why quadVertices drops to
  // 0 and three triangle vertices are queued.
  batch.addColouredTriangle(0, 10, 8, 10, 0, 18, 0, 0, 1, 1);  // a triangle after quads: they are drawn first
  EXPECT_EQ(batch.quadVertices, 0);
  EXPECT_EQ(batch.triangleVertices, 3);
  // Draws the queued triangle; (1,11) lies inside the triangle (0,10),(8,10),(0,18) and (22,2)
  // inside the third rectangle.
  batch.flushQuads();
  EXPECT_EQ(pixel(22, 2), 0xFFFF0000u);
  EXPECT_EQ(pixel(1, 11), 0xFF0000FFu);
}

TEST_F(GraphicGLTest, DeviceResetRebuildsTargetsAndKeepsTextures) {
  auto picture = solidGraphic(4, 4, 0xFF3060C0);
  picture->drawBlended(0, 0, 4, 4, 0, 0, false, false);
  KGraphicGL target;
  ASSERT_TRUE(target.createRenderTarget(16, 16, true, true, false));
  window->device->simulateDeviceLoss(1);
  // Always flips at least twice, then keeps flipping while the reset is still in progress, for at
  // most six flips.
  for (int i = 0; i < 6 && (i < 2 || window->resetting); i++) window->flipBackBuffer(false);
  ASSERT_FALSE(window->resetting);
  // The flag is reported once and cleared by reading it, so a second read is false.
  EXPECT_TRUE(target.takeContentLost());
  EXPECT_FALSE(target.takeContentLost());
  ASSERT_NE(target.targetTexture, nullptr);
  // The rebuilt target collects drawing again; the texture made before the reset still draws.
  target.startRenderToTarget();
  picture->drawBlended(0, 0, 4, 4, 2, 2, false, false);
  target.endRenderToTarget();
  // Clears the earlier direct draw at (0,0) so the checked pixels can only come from the target.
  window->device->clear(0, nullptr, HD_CLEAR_TARGET, 0xFF000000, 1.0f, 0);
  target.drawBlended(0, 0, 16, 16, 20, 20, false, false);
  // The picture sits at (2,2)-(6,6) in the target, so at (22,22)-(26,26) on screen: (23,23) is
  // inside and (21,21) outside.
  EXPECT_EQ(pixel(23, 23), 0xFF3060C0u);
  EXPECT_EQ(pixel(21, 21), 0xFF000000u);
}

// The fragment program as text, and the vertex program beside it.
void writeShaders(const TempFolder& folder, const char* fragment, bool withVertex = true) {
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // compiled.
  std::ofstream(folder / "tint.fsh") << fragment;
  if (withVertex)
    std::ofstream(folder / "default_vertex.vsh") << "void main() { gl_TexCoord[0] = gl_MultiTexCoord0;\n"
                                                    "  gl_FrontColor = gl_Color;\n"
                                                    "  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }\n";
}

TEST_F(GraphicGLTest, GlslProgramTintsThroughItsUniforms) {
  TempFolder folder;
  writeShaders(folder, "uniform sampler2D texture; uniform vec4 tint;\n"
                       "void main() { gl_FragColor = texture2D(texture, gl_TexCoord[0].xy) * tint; }\n");
  KPixelShaderGL shader;
  std::string vertexPath;
  // The vertex path comes from the fragment path: "default_vertex.vsh" in the same folder.
  shader.defaultVertexShaderPath(vertexPath, (folder / "tint.fsh").c_str());
  EXPECT_EQ(vertexPath, folder / "default_vertex.vsh");
  ASSERT_TRUE(shader.compileFile((folder / "tint.fsh").c_str()));
  ASSERT_NE(shader.program, 0u);
  auto g = solidGraphic(8, 8, 0xFFC08040);
  // The program is bound before its uniforms are set and unbound before the second, untinted draw.
  window->bindShaderGL(&shader);
  shader.setUniformInt("texture", 0);
  shader.setUniform4("tint", 0.5f, 1.0f, 0.0f, 1.0f);
  EXPECT_LT(shader.uniformLocation("absent"), 0);
  g->drawOpaque(0, 0, 8, 8, 10, 10, false, false);
  window->bindShaderGL(nullptr);
  g->drawOpaque(0, 0, 8, 8, 30, 10, false, false);
  const uint32_t tinted = pixel(12, 12);
  // 0xC0*0.5 = 0x60, 0x80*1.0 = 0x80 and 0x40*0 = 0; NEAR allows one step of rounding.
  EXPECT_NEAR((tinted >> 16) & 0xFF, 0x60, 1);
  EXPECT_NEAR((tinted >> 8) & 0xFF, 0x80, 1);
  EXPECT_EQ(tinted & 0xFF, 0u);
  EXPECT_EQ(pixel(32, 12), 0xFFC08040u);
}

// An undefined name in the fragment shader gives a fragment error; a missing vertex file gives the
// general error and the load message. After the loop, a broken vertex shader next to the last,
// valid fragment shader gives a vertex error.
TEST_F(GraphicGLTest, GlslErrorsArePrintedWithTheirWords) {
  TempFolder folder;
  struct Case {
    const char* fragment;
    bool vertex;
    const char* words;
  } cases[] = {
      {"void main() { gl_FragColor = missingValue; }\n", true, "tint.fsh: GLSL fragment error\n"},
      {"void main() { gl_FragColor = vec4(1.0); }\n", false, "tint.fsh: GLSL error\nCannot load vertex and fragment shaders\n"},
  };
  for (const Case& c : cases) {
    // Removed before each case so that the case without a vertex shader really has none.
    std::remove((folder / "default_vertex.vsh").c_str());
    writeShaders(folder, c.fragment, c.vertex);
    KPixelShaderGL shader;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(shader.compileFile((folder / "tint.fsh").c_str()));
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find(c.words), std::string::npos) << printed;
    // A failed compile leaves no program.
    EXPECT_EQ(shader.program, 0u);
  }
  std::ofstream(folder / "default_vertex.vsh") << "void main() { gl_Position = undefinedThing; }\n";
  KPixelShaderGL shader;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(shader.compileFile((folder / "tint.fsh").c_str()));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("tint.fsh: GLSL vertex error\n"), std::string::npos);
}

TEST_F(GraphicGLTest, ArbFragmentProgramTakesItsLocalParameter) {
  TempFolder folder;
  std::ofstream(folder / "tint.fp") << "!!ARBfp1.0\nPARAM c = program.local[0];\nMOV result.color, c;\nEND\n";
  KPixelShaderGL shader;
  // A missing file is refused before the real program is loaded.
  EXPECT_FALSE(shader.loadCompiled((folder / "absent.fp").c_str()));
  ASSERT_TRUE(shader.loadCompiled((folder / "tint.fp").c_str()));
  ASSERT_NE(shader.program, 0u);
  auto g = solidGraphic(8, 8, 0xFFFFFFFF);
  window->bindShaderGL(&shader);
  // The program copies local parameter 0 to the output, so (0, 1, 0, 1) paints opaque green.
  shader.setLocalParameter(0, 0, 1, 0, 1);
  g->drawOpaque(0, 0, 8, 8, 10, 10, false, false);
  window->bindShaderGL(nullptr);
  EXPECT_EQ(pixel(12, 12), 0xFF00FF00u);
  shader.releaseShader();
  // releaseShader returns the program to 0.
  EXPECT_EQ(shader.program, 0u);
}

}  // namespace
