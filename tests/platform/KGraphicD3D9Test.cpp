// Golden pixels of the graphic layer: texel patterns made here are drawn through each operation and the
// back buffer read back is compared with values computed from the drawing rules (pixel placement with the
// half-pixel convention, flips, rotation and zoom, blend formulas, colour modulation, clipping, stencil,
// masks, render targets, device loss). The renderer-neutral ones run on both renderers: the Direct3D-9-shaped
// device and OpenGL.
#include "support/TestWindow.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/d3d/HostGL.h"
#include "host/d3dx/ShaderCompiler.h"
#include "platform/KBatchD3D9.h"
#include "platform/KBatchGL.h"
#include "platform/KGraphicD3D9.h"
#include "platform/KGraphicGL.h"
#include "platform/KPixelShaderD3D9.h"
#include "platform/KSystem.h"
#include "platform/KWindowD3D9.h"
#include "support/FreshProcess.h"
#include "support/TempFolder.h"

namespace {

// The test window's size. Every back buffer read must hold exactly this many pixels.
constexpr int kWidth = 128;
constexpr int kHeight = 96;
// Opaque, with three different channel values, so each channel of a blend result can be told
// apart.
constexpr uint32_t kBackground = 0xFF204060;

// Channel extractors for 0xAARRGGBB words.
int red(uint32_t p) { return (p >> 16) & 0xFF; }
int green(uint32_t p) { return (p >> 8) & 0xFF; }
int blue(uint32_t p) { return p & 0xFF; }

// A pattern where every texel differs: red from x, green from y, blue fixed, alpha given.
uint32_t patternTexel(int x, int y, int a = 255) {
  // Red is x * 7 + 3 and green is y * 5 + 9. They stay below 256 for x up to 36 and y up to 49;
  // beyond that they spill into the next channel up.
  return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(x * 7 + 3) << 16 |
         static_cast<uint32_t>(y * 5 + 9) << 8 | 0x40;
}

std::vector<uint32_t> pattern(int w, int h, int a = 255) {
  // Rows top first, y * w + x, the same order as the back buffer read.
  std::vector<uint32_t> p(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) p[static_cast<size_t>(y) * w + x] = patternTexel(x, y, a);
  return p;
}

std::vector<uint32_t> solid(int w, int h, uint32_t colour) {
  return std::vector<uint32_t>(static_cast<size_t>(w) * h, colour);
}

// src over dst with factor a (0..255) for the source and 255 - a for the destination.
int over(int src, int dst, int a) { return (src * a + dst * (255 - a)) / 255; }

::testing::AssertionResult near(uint32_t actual, int r, int g, int b, int tolerance = 1) {
  // Alpha is not compared. Only red, green and blue are, each within the tolerance.
  if (std::abs(red(actual) - r) <= tolerance && std::abs(green(actual) - g) <= tolerance &&
      std::abs(blue(actual) - b) <= tolerance)
    return ::testing::AssertionSuccess();
  // The failure text gives both triples, so a mismatch can be read off directly.
  char text[128];
  snprintf(text, sizeof text, "got %d,%d,%d expected %d,%d,%d", red(actual), green(actual), blue(actual), r, g, b);
  return ::testing::AssertionFailure() << text;
}

template <typename R>
class GraphicTest : public ::testing::Test {
 protected:
  // One window per renderer, opened once and shared by every test of the suite. Each test must
  // therefore leave clip, stencil and other render states as it found them.
  static void SetUpTestSuite() {
    window = openTestWindow(kWidth, kHeight, "graphics", R::gl);
    ASSERT_NE(window, nullptr);
  }
  static void TearDownTestSuite() {
    delete window;
    window = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(window, nullptr);
    clearBackground();
  }
  // A test that fails between a start and an end of rendering to a target would otherwise leave
  // the next test drawing into that target.
  void TearDown() override { R::Graphic::endOpenRenderTargets(); }

  static void clearBackground(uint32_t colour = kBackground) {
    // Stencil goes to 0 and depth to 1, so the stencil tests begin with an empty stencil.
    window->device->clear(0, nullptr, HD_CLEAR_TARGET | HD_CLEAR_STENCIL | HD_CLEAR_ZBUFFER, colour, 1.0f, 0);
  }

  // The back buffer as words, rows top first.
  static std::vector<uint32_t> readBack() {
    // The size check catches a window that did not open at the requested size.
    std::vector<uint32_t> pixels = readBackBuffer(window);
    EXPECT_EQ(pixels.size(), static_cast<size_t>(kWidth) * kHeight);
    return pixels;
  }
  static uint32_t at(const std::vector<uint32_t>& p, int x, int y) { return p[static_cast<size_t>(y) * kWidth + x]; }

  static std::unique_ptr<typename R::Graphic> makeGraphic(const std::vector<uint32_t>& pixels, int w, int h,
                                                           bool hasAlpha = true) {
    auto g = std::make_unique<typename R::Graphic>();
    // With hasAlpha false an opaque texture format is chosen, as TextureSizes checks.
    EXPECT_TRUE(g->createFromPixels(pixels.data(), w, h, true, hasAlpha));
    return g;
  }

  // Every pixel of the frame is either the expected value inside `inside` or the background.
  static void expectPicture(const std::vector<uint32_t>& frame,
                            const std::function<bool(int x, int y, uint32_t* expected)>& inside) {
    // At most five failing pixels are reported, so a misplaced picture does not flood the output.
    int failures = 0;
    for (int y = 0; y < kHeight && failures < 5; y++) {
      for (int x = 0; x < kWidth && failures < 5; x++) {
        uint32_t expected = kBackground;
        // The callback's return value is not read. Only a value written to expected changes what
        // the pixel must be, so leaving it unwritten means background.
        inside(x, y, &expected);
        // Red, green and blue must match exactly, with no tolerance.
        if (!near(at(frame, x, y), red(expected), green(expected), blue(expected), 0)) {
          ADD_FAILURE() << "pixel " << x << "," << y << ": " << near(at(frame, x, y), red(expected),
                                                                        green(expected), blue(expected), 0)
                                                                       .message();
          failures++;
        }
      }
    }
  }

  // Defined once per renderer instantiation below.
  static KWindowD3D9* window;
};

template <typename R>
KWindowD3D9* GraphicTest<R>::window = nullptr;

// The renderers the renderer-neutral drawing tests run on.
struct D3D9Renderer {
  using Graphic = KGraphicD3D9;
  using Batch = KBatchD3D9;
  // Passed to openTestWindow to choose OpenGL.
  static constexpr bool gl = false;
  // A Direct3D graphic has a texture once its texture object exists.
  static bool hasTexture(const Graphic& g) { return g.texture != nullptr; }
  static bool holdsDxt1(const Graphic& g) { return g.textureFormat == HD_FMT_DXT1; }
};
struct GLRenderer {
  using Graphic = KGraphicGL;
  using Batch = KBatchGL;
  static constexpr bool gl = true;
  // An OpenGL graphic counts as holding a texture while its upload is still pending, as well as
  // once it has a texture name.
  static bool hasTexture(const Graphic& g) { return g.textureName != 0 || g.uploadPending; }
  static bool holdsDxt1(const Graphic& g) { return g.internalFormat == hgl::kCompressedDXT1; }
};
using Renderers = ::testing::Types<D3D9Renderer, GLRenderer>;
// Each TYPED_TEST below runs once per renderer.
TYPED_TEST_SUITE(GraphicTest, Renderers);

// What only the Direct3D-9-shaped renderer has (stencil, screen reads, device loss, its batch ring, HLSL).
class GraphicD3D9Test : public GraphicTest<D3D9Renderer> {};

// ---- Placement ----------------------------------------------------------------------------------------------

TYPED_TEST(GraphicTest, BlendedBlitPutsEachTexelOnItsPixel) {
  auto g = this->makeGraphic(pattern(32, 32), 32, 32);
  // The 32 x 32 picture at (10, 20) must fill columns 10 to 41 and rows 20 to 51, with texel (0,
  // 0) on (10, 20). A half-pixel placement error would shift or mix texels.
  g->drawBlended(0, 0, 32, 32, 10, 20, false, false);
  this->expectPicture(this->readBack(), [](int x, int y, uint32_t* e) {
    if (x < 10 || x >= 42 || y < 20 || y >= 52) return false;
    *e = patternTexel(x - 10, y - 20);
    return true;
  });
}

TYPED_TEST(GraphicTest, SourceRectangleFlipsAndFloatPositions) {
  struct Case {
    bool flipX, flipY;
  };
  for (Case c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
    this->clearBackground();
    auto g = this->makeGraphic(pattern(40, 40), 40, 40);
    // texels 4..19 x 8..23 at (50.0, 30.0)
    g->drawBlendedAt(4, 8, 20, 24, 50.0f, 30.0f, c.flipX, c.flipY);
    this->expectPicture(this->readBack(), [&](int x, int y, uint32_t* e) {
      if (x < 50 || x >= 66 || y < 30 || y >= 46) return false;
      int i = x - 50, j = y - 30;
      // A flip mirrors within the 16-texel source rectangle: pixel offset i shows texel offset 15
      // - i.
      if (c.flipX) i = 15 - i;
      if (c.flipY) j = 15 - j;
      *e = patternTexel(4 + i, 8 + j);
      return true;
    });
  }
}

TYPED_TEST(GraphicTest, TransformedBlitsRotateAndZoomAboutTheCentreOrPivot) {
  auto g = this->makeGraphic(pattern(32, 32), 32, 32);
  // Angle 0, zoom 1: as drawBlended.
  g->drawBlendedTransformed(0, 0, 32, 32, 10, 20, 0, 1, 1, false, false, 0, 0);
  this->expectPicture(this->readBack(), [](int x, int y, uint32_t* e) {
    if (x < 10 || x >= 42 || y < 20 || y >= 52) return false;
    *e = patternTexel(x - 10, y - 20);
    return true;
  });
  // 90 degrees: a quarter turn counter-clockwise on screen about the centre: texel (i, j) lands on
  // (x + j, y + 31 - i).
  this->clearBackground();
  g->drawBlendedTransformed(0, 0, 32, 32, 10, 20, 90, 1, 1, false, false, 0, 0);
  this->expectPicture(this->readBack(), [](int x, int y, uint32_t* e) {
    if (x < 10 || x >= 42 || y < 20 || y >= 52) return false;
    // This inverts the mapping above: the column offset gives j, and the row counted up from the
    // bottom gives i.
    int j = x - 10, i = 31 - (y - 20);
    *e = patternTexel(i, j);
    return true;
  });
  // Zoom 2 about the centre of a 16 x 16 rectangle: each texel covers 2 x 2 pixels from (x - 8, y - 8).
  this->clearBackground();
  // Placed at (40, 40), the 16 x 16 rectangle has its centre at (48, 48). Doubling gives 32 x 32
  // pixels, from 32 to 63 on both axes.
  g->drawOpaqueTransformedAt(0, 0, 16, 16, 40, 40, 0, 2, false, false, 0, 0);
  this->expectPicture(this->readBack(), [](int x, int y, uint32_t* e) {
    if (x < 32 || x >= 64 || y < 32 || y >= 64) return false;
    *e = patternTexel((x - 32) / 2, (y - 32) / 2);
    return true;
  });
  // A pivot (-8, -8) on a 16 x 16 rectangle turns it about its top-left corner: 180 degrees puts texel
  // (i, j) on (x - 1 - i, y - 1 - j).
  this->clearBackground();
  // Without the pivot the turning point would be the centre (68, 58). The pivot moves it to (60,
  // 50).
  g->drawBlendedTransformedAt(0, 0, 16, 16, 60, 50, 180, 1, 1, false, false, -8, -8);
  this->expectPicture(this->readBack(), [](int x, int y, uint32_t* e) {
    if (x < 44 || x >= 60 || y < 34 || y >= 50) return false;
    *e = patternTexel(59 - x, 49 - y);
    return true;
  });
}

TYPED_TEST(GraphicTest, ZoomOrOpacityAtZeroDrawsNothingAndThePointAfterwardsUsesIdentity) {
  auto g = this->makeGraphic(pattern(16, 16), 16, 16);
  // Zoom 0, then opacity 0, then zoom -1.
  g->drawBlendedTransformed(0, 0, 16, 16, 10, 10, 30, 0, 1, false, false, 0, 0);
  g->drawBlendedTransformed(0, 0, 16, 16, 10, 10, 30, 1, 0, false, false, 0, 0);
  g->drawOpaqueTransformed(0, 0, 16, 16, 10, 10, 30, -1, false, false, 0, 0);
  // A transformed blit, then a point: the point is placed without the blit's world transform.
  g->drawBlendedTransformed(0, 0, 16, 16, 100, 70, 45, 1.5f, 1, false, false, 0, 0);
  // The clear discards whatever those blits drew, so the picture only checks the point.
  this->clearBackground();
  // An opaque red point on the single pixel (5, 6).
  g->drawPoint(5, 6, 1, 0, 0, 1);
  this->expectPicture(this->readBack(), [](int x, int y, uint32_t* e) {
    if (x != 5 || y != 6) return false;
    *e = 0xFFFF0000;
    return true;
  });
}

TYPED_TEST(GraphicTest, StretchedAndCornerBlits) {
  auto g = this->makeGraphic(pattern(8, 8), 8, 8);
  // 8 x 8 texels stretched over 32 x 16 pixels: 4 x 2 pixels per texel.
  g->drawBlendedStretched(0, 0, 8, 8, 20, 30, 52, 46, 1, 0, false, false, 0, 0);
  // To corners: the upright picture on the rectangle (70, 10)-(78, 18).
  g->drawBlendedToCorners(0, 0, 8, 0, 8, 8, 0, 8, 70, 10, 78, 10, 78, 18, 70, 18);
  this->expectPicture(this->readBack(), [](int x, int y, uint32_t* e) {
    if (x >= 20 && x < 52 && y >= 30 && y < 46) {
      *e = patternTexel((x - 20) / 4, (y - 30) / 2);
      return true;
    }
    if (x >= 70 && x < 78 && y >= 10 && y < 18) {
      *e = patternTexel(x - 70, y - 10);
      return true;
    }
    return false;
  });
}

// A smoothed, clamped picture stretched over the screen samples half a texel past its last row and column; the
// power-of-two texture's spare texels there must not darken the edges.
TYPED_TEST(GraphicTest, SmoothedStretchKeepsTheLastRowAndColumn) {
  for (bool alpha : {true, false}) {
    SCOPED_TRACE(alpha ? "with alpha" : "without alpha");
    this->clearBackground();
    auto g = this->makeGraphic(solid(12, 6, 0xFF1B2A4Au), 12, 6, alpha);  // texture 16 x 16
    g->setSmoothing(true);
    g->setWrapMode(0);
    // 12 x 6 texels over 48 x 24 pixels: four pixels per texel each way.
    g->drawBlendedStretched(0, 0, 12, 6, 10, 10, 58, 34, 1, 0, false, false, 0, 0);
    // The colour is solid, so every pixel of the rectangle must equal it exactly, edge pixels
    // included.
    this->expectPicture(this->readBack(), [](int x, int y, uint32_t* e) {
      if (x < 10 || x >= 58 || y < 10 || y >= 34) return false;
      *e = 0xFF1B2A4Au;
      return true;
    });
  }
}

// ---- Colours and blending -----------------------------------------------------------------------------------

TYPED_TEST(GraphicTest, BlendModesFollowTheirFormulas) {
  const uint32_t texel = 0x80C06020;  // alpha 128
  const int a = 128;
  const int sr = 0xC0, sg = 0x60, sb = 0x20;
  const int dr = red(kBackground), dg = green(kBackground), db = blue(kBackground);
  struct Case {
    int mode;
    int r, g, b;
  };
  // Mode 1 mixes source over destination. Mode 0 adds the source weighted by alpha. Mode 2 adds
  // the unweighted source to the destination weighted by 255 - a. Mode 3 keeps only the
  // destination weighted by 255 - a. Mode 5 multiplies the channels. Mode 1's red is (192 * 128 +
  // 32 * 127) / 255 = 112.
  const Case cases[] = {
      {1, over(sr, dr, a), over(sg, dg, a), over(sb, db, a)},
      {0, std::min(255, dr + sr * a / 255), std::min(255, dg + sg * a / 255), std::min(255, db + sb * a / 255)},
      {2, std::min(255, sr + dr * (255 - a) / 255), std::min(255, sg + dg * (255 - a) / 255),
       std::min(255, sb + db * (255 - a) / 255)},
      {3, dr * (255 - a) / 255, dg * (255 - a) / 255, db * (255 - a) / 255},
      {5, dr * sr / 255, dg * sg / 255, db * sb / 255},
  };
  for (const Case& c : cases) {
    this->clearBackground();
    auto g = this->makeGraphic(solid(4, 4, texel), 4, 4);
    g->setBlendMode(c.mode);
    g->drawBlended(0, 0, 4, 4, 8, 8, false, false);
    auto frame = this->readBack();
    // (9, 9) lies inside the 4 x 4 blit at (8, 8). The tolerance of 2 covers the renderers'
    // rounding.
    EXPECT_TRUE(near(this->at(frame, 9, 9), c.r, c.g, c.b, 2)) << "mode " << c.mode;
    // (12, 12) is the first pixel past the blit on both axes.
    EXPECT_EQ(this->at(frame, 12, 12) & 0xFFFFFF, kBackground & 0xFFFFFF);
  }
  // Opaque blits ignore alpha; mode 6 keeps the previous factors; factors (4, 1) equal mode 0.
  this->clearBackground();
  auto g = this->makeGraphic(solid(4, 4, texel), 4, 4);
  // This blit must show the texel's colour exactly at (8, 8), despite its alpha of 128.
  g->drawOpaque(0, 0, 4, 4, 8, 8, false, false);
  g->setBlendFactors(4, 1);
  g->setBlendMode(6);
  g->drawBlended(0, 0, 4, 4, 20, 8, false, false);
  auto frame = this->readBack();
  EXPECT_TRUE(near(this->at(frame, 9, 9), sr, sg, sb, 0));
  // Mode 6 after factors (4, 1) must give the additive mode 0 result from the table.
  EXPECT_TRUE(near(this->at(frame, 21, 9), cases[1].r, cases[1].g, cases[1].b, 2));
}

TYPED_TEST(GraphicTest, DrawColourModulatesAndIsClamped) {
  auto g = this->makeGraphic(solid(4, 4, 0xFFC08040), 4, 4);
  // Each component is held to 0..1, so 2 becomes 1 and -1 becomes 0.
  g->setDrawColour(2, -1, 0.5f, 1);
  EXPECT_EQ(g->drawColour[0], 1.0f);
  EXPECT_EQ(g->drawColour[1], 0.0f);
  EXPECT_EQ(g->drawColour[2], 0.5f);
  g->drawBlended(0, 0, 4, 4, 4, 4, false, false);
  // Opacity multiplies the alpha of the draw colour.
  g->setDrawColour(1, 1, 1, 1);
  g->drawBlendedTransformed(0, 0, 4, 4, 20, 4, 0, 1, 0.25f, false, false, 0, 0);
  auto frame = this->readBack();
  // Red 0xC0 is kept and green becomes 0. Blue 0x40 is scaled by 0.5, taken as 127 / 255: 64 * 127
  // / 255 = 31.
  EXPECT_TRUE(near(this->at(frame, 5, 5), 0xC0, 0, 0x40 * 127 / 255, 1));
  const int a = 63;  // 0.25 x 255 truncated
  // With the opacity as alpha, the texel mixes over the background as in mode 1 with a = 63.
  EXPECT_TRUE(near(this->at(frame, 21, 5), over(0xC0, red(kBackground), a), over(0x80, green(kBackground), a),
                   over(0x40, blue(kBackground), a), 2));
}

TYPED_TEST(GraphicTest, UntexturedPrimitives) {
  // A graphic without a picture is enough for untextured shapes.
  typename TypeParam::Graphic g;
  // Rectangles run from the first corner up to, but not including, the second: (5, 6)-(15, 10)
  // covers columns 5 to 14 and rows 6 to 9.
  g.fillRectangle(5, 6, 15, 10, 1, 0, 0, 1);
  g.fillQuadrilateral(30, 5, 40, 5, 40, 15, 30, 15, 0, 1, 0, 1);
  // A horizontal line at y 20.5 runs through the centres of row 20 and covers columns 50 to 59.
  g.drawLineSegment(50, 20.5f, 60, 20.5f, 0, 0, 1, 1);
  // Out-of-range alpha is held to opaque, not wrapped.
  g.fillRectangle(70, 5, 80, 15, 1, 1, 1, 1.5f);
  auto frame = this->readBack();
  this->expectPicture(frame, [](int x, int y, uint32_t* e) {
    // The comma expression writes the colour and yields true in one return.
    if (x >= 5 && x < 15 && y >= 6 && y < 10) return *e = 0xFFFF0000, true;
    if (x >= 30 && x < 40 && y >= 5 && y < 15) return *e = 0xFF00FF00, true;
    if (x >= 50 && x < 60 && y == 20) return *e = 0xFF0000FF, true;
    if (x >= 70 && x < 80 && y >= 5 && y < 15) return *e = 0xFFFFFFFF, true;
    return false;
  });
}

// ---- Clipping, stencil, masks -------------------------------------------------------------------------------

TYPED_TEST(GraphicTest, ClipRegionLimitsDrawing) {
  typename TypeParam::Graphic g;
  // The clip is given by its corners, and its right and bottom edges are left out, as the picture
  // below shows.
  this->window->setClipRegion(true, 20, 10, 60, 40);
  g.fillRectangle(0, 0, kWidth, kHeight, 1, 1, 0, 1);
  // Turned off before any check, since the window and its clip are shared with later tests.
  this->window->setClipRegion(false, 0, 0, 0, 0);
  this->expectPicture(this->readBack(), [](int x, int y, uint32_t* e) {
    if (x < 20 || x >= 60 || y < 10 || y >= 40) return false;
    *e = 0xFFFFFF00;
    return true;
  });
}

void stencilWrite(HostDevice* d) {
  // The stencil test always passes and writes the reference 1 into every covered pixel. Colour
  // writes are off, so the shape leaves no colour.
  d->setRenderState(HD_RS_STENCILENABLE, 1);
  d->setRenderState(HD_RS_STENCILFUNC, HD_CMP_ALWAYS);
  d->setRenderState(HD_RS_STENCILPASS, HD_STENCILOP_REPLACE);
  d->setRenderState(HD_RS_STENCILREF, 1);
  d->setRenderState(HD_RS_STENCILMASK, 0xFF);
  d->setRenderState(HD_RS_STENCILWRITEMASK, 0xFF);
  d->setRenderState(HD_RS_COLORWRITEENABLE, 0);
}

void stencilTest(HostDevice* d) {
  // Colour writes come back on. Only pixels whose stencil equals the reference 1 pass, and the
  // stencil itself is kept.
  d->setRenderState(HD_RS_COLORWRITEENABLE, 0xF);
  d->setRenderState(HD_RS_STENCILFUNC, HD_CMP_EQUAL);
  d->setRenderState(HD_RS_STENCILPASS, HD_STENCILOP_KEEP);
}

void stencilOff(HostDevice* d) {
  // Restores the shared window's state for later draws.
  d->setRenderState(HD_RS_STENCILENABLE, 0);
  d->setRenderState(HD_RS_COLORWRITEENABLE, 0xF);
}

TEST_F(GraphicD3D9Test, StencilCropsDrawingToTheShapeWritten) {
  KGraphicD3D9 shape;
  auto picture = makeGraphic(pattern(64, 64), 64, 64);
  stencilWrite(window->device);
  shape.fillRectangle(20, 20, 30, 28, 1, 1, 1, 1);  // colour writes off: only the stencil changes
  stencilTest(window->device);
  // The whole 64 x 64 picture at (0, 0), so each pixel that passes, (x, y), shows texel (x, y).
  // Only the 10 x 8 stencilled rectangle passes.
  picture->drawBlended(0, 0, 64, 64, 0, 0, false, false);
  stencilOff(window->device);
  expectPicture(readBack(), [](int x, int y, uint32_t* e) {
    if (x < 20 || x >= 30 || y < 20 || y >= 28) return false;
    *e = patternTexel(x, y);
    return true;
  });
}

TYPED_TEST(GraphicTest, MaskedDrawsMultiplyAlphaByTheMask) {
  // Picture opaque; mask alpha by column: 255 for x < 4, 0 for x >= 4 (an 8 x 8 mask).
  std::vector<uint32_t> maskPixels(64);
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) maskPixels[y * 8 + x] = x < 4 ? 0xFF000000 : 0x00FFFFFF;
  auto picture = this->makeGraphic(pattern(8, 8), 8, 8);
  auto mask = this->makeGraphic(maskPixels, 8, 8);
  // At (10, 10)-(18, 18), the picture's left four columns show and its right four leave the
  // background.
  picture->drawMasked(0, 0, 8, 8, mask.get(), 0, 0, 8, 8, 10, 10, 18, 18, false, false);
  // Flip x mirrors the picture but the mask keeps its place in the rectangle.
  picture->drawMasked(0, 0, 8, 8, mask.get(), 0, 0, 8, 8, 30, 10, 38, 18, true, false);
  const float texturePoints[8] = {0, 0, 8, 0, 8, 8, 0, 8};
  const float maskPoints[8] = {0, 0, 8, 0, 8, 8, 0, 8};
  const float positions[8] = {50, 10, 58, 10, 58, 18, 50, 18};
  // The same picture and mask, drawn as a four-point polygon over (50, 10)-(58, 18).
  picture->drawMaskedPolygon(mask.get(), texturePoints, maskPoints, positions, 4);
  picture->drawMasked(0, 0, 8, 8, nullptr, 0, 0, 8, 8, 70, 10, 78, 18, false, false);  // no mask: nothing
  // Where the polygon's left column lands, as the note in the picture below explains.
  const int polygonLeft = TypeParam::gl ? 50 : 51;
  this->expectPicture(this->readBack(), [polygonLeft](int x, int y, uint32_t* e) {
    if (y < 10 || y >= 18) return false;
    if (x >= 10 && x < 14) return *e = patternTexel(x - 10, y - 10), true;
    if (x >= 30 && x < 38) {
      // The flip exchanges the corners: texel and mask coordinates both run right to left.
      int i = 37 - x;
      if (i >= 4) return false;
      return *e = patternTexel(i, y - 10), true;
    }
    // The device's polygons sit at (x + 0.5, 0.5 - y), so their pixels are shifted one to the right of a
    // blit's; OpenGL's are where a blit's are.
    if (x >= polygonLeft && x < polygonLeft + 4) return *e = patternTexel(x - polygonLeft, y - 10), true;
    return false;
  });
}

TYPED_TEST(GraphicTest, PolygonsAndTriangleLists) {
  auto g = this->makeGraphic(pattern(16, 16), 16, 16);
  const float tex[8] = {0, 0, 16, 0, 16, 16, 0, 16};
  const float pos[8] = {20, 20, 36, 20, 36, 36, 20, 36};
  g->drawPolygon(tex, pos, 4);
  g->drawPolygon(tex, pos, 2);  // out of range: nothing
  float nine[18] = {};
  // Nine points, all at the origin, must leave the picture as it was.
  g->drawPolygon(nine, nine, 9);
  // Two triangles making the square (60, 20)-(76, 36).
  const float v[24] = {60, 20, 0, 0, 76, 20, 16, 0, 60, 36, 0, 16, 76, 20, 16, 0, 76, 36, 16, 16, 60, 36, 0, 16};
  // Six vertices of four floats each, x, y, u and v, form two triangles.
  g->drawTriangles(v, 6, 2);
  g->drawTriangles(v, 6, 5);  // more triangles than vertices: only the two that exist
  // The device's polygons take +0.5 where its other draws take -0.5: one pixel right of the triangles.
  // OpenGL places them as every other draw.
  const int left = TypeParam::gl ? 20 : 21;
  this->expectPicture(this->readBack(), [left](int x, int y, uint32_t* e) {
    if (y < 20 || y >= 36) return false;
    if (x >= left && x < left + 16) return *e = patternTexel(x - left, y - 20), true;
    if (x >= 60 && x < 76) return *e = patternTexel(x - 60, y - 20), true;
    return false;
  });
}

// ---- Textures -----------------------------------------------------------------------------------------------

TEST_F(GraphicD3D9Test, TextureSizes) {
  // 100 x 50 is rounded up to power-of-two sides: 128 wide, and 64 high, or 128 where the device
  // needs square textures.
  auto g = makeGraphic(pattern(100, 50), 100, 50);
  EXPECT_EQ(g->imageWidth(), 100);
  EXPECT_EQ(g->textureWidth(), 128);
  EXPECT_EQ(g->textureHeight(), window->nonSquareTextures ? 64 : 128);
  // Texture coordinates count texels of the whole texture, so their width equals the texture
  // width.
  EXPECT_EQ(g->texCoordWidth(), g->textureWidth());
  auto one = makeGraphic(pattern(1, 1), 1, 1);
  // Sides already a power of two, 1 and 64 included, are kept.
  EXPECT_EQ(one->textureWidth(), 1);
  auto pow2 = makeGraphic(pattern(64, 64), 64, 64);
  EXPECT_EQ(pow2->textureWidth(), 64);
  EXPECT_EQ(g->textureFormat, HD_FMT_A8R8G8B8);
  auto opaque = makeGraphic(pattern(4, 4), 4, 4, false);
  // A picture without alpha gets the format whose alpha byte goes unused.
  EXPECT_EQ(opaque->textureFormat, HD_FMT_X8R8G8B8);
}

std::vector<unsigned char> ddsFile(const char* code, int w, int h, const std::vector<unsigned char>& blocks) {
  // The DDS layout is a 4-byte magic and a 124-byte header, so the blocks start at 128. Everything
  // not set stays zero.
  std::vector<unsigned char> f(128 + blocks.size(), 0);
  memcpy(f.data(), "DDS ", 4);
  auto put = [&](int offset, uint32_t v) { memcpy(&f[offset], &v, 4); };
  // Header size 124 at offset 4, height at 12, width at 16.
  put(4, 124);
  put(12, static_cast<uint32_t>(h));
  put(16, static_cast<uint32_t>(w));
  // The pixel format's own size, 32, at offset 76; flags 4 at 80 mark a four-character code, which
  // sits at 84.
  put(76, 32);
  put(80, 4);
  memcpy(&f[84], code, 4);
  std::copy(blocks.begin(), blocks.end(), f.begin() + 128);
  return f;
}

TYPED_TEST(GraphicTest, DxtBlocksUploadAndDraw) {
  // DXT1, 8 x 4: two blocks. Block 0: every index 0 -> colour 0 (pure red, 0xF800); block 1: every index 1
  // -> colour 1 (pure blue, 0x001F).
  std::vector<unsigned char> blocks = {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0,
                                       0x00, 0xF8, 0x1F, 0x00, 0x55, 0x55, 0x55, 0x55};
  auto dds = ddsFile("DXT1", 8, 4, blocks);
  typename TypeParam::Graphic g;
  ASSERT_TRUE(g.loadImageMemory("blocks.dds", dds.data(), dds.size(), 0));
  // The blocks must reach the texture still compressed, not decoded to 32-bit.
  EXPECT_TRUE(TypeParam::holdsDxt1(g));
  // 8 x 4 already has power-of-two sides, so the texture keeps the image's size.
  EXPECT_EQ(g.textureWidth(), 8);
  EXPECT_EQ(g.textureHeight(), 4);
  g.drawBlended(0, 0, 8, 4, 10, 10, false, false);
  this->expectPicture(this->readBack(), [](int x, int y, uint32_t* e) {
    if (x < 10 || x >= 18 || y < 10 || y >= 14) return false;
    *e = x < 14 ? 0xFFFF0000 : 0xFF0000FF;
    return true;
  });
}

// Writes a raw BID image (quality code 4: 32-bit texture) of w x h words.
void writeBid(const std::string& path, int32_t w, int32_t h, const std::vector<uint32_t>& words) {
  // A 24-byte header: the 3-byte magic, then width, height, quality and data size as 32-bit values
  // at offsets 7, 11, 15 and 19.
  std::vector<unsigned char> bid(24, 0);
  memcpy(bid.data(), "BID", 3);
  const int32_t quality = 4, size = w * h * 4;
  memcpy(&bid[7], &w, 4);
  memcpy(&bid[11], &h, 4);
  memcpy(&bid[15], &quality, 4);
  memcpy(&bid[19], &size, 4);
  bid[23] = 1;
  // The words follow the header in the machine's byte order, size bytes of them.
  bid.insert(bid.end(), reinterpret_cast<const unsigned char*>(words.data()),
             reinterpret_cast<const unsigned char*>(words.data()) + size);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bid.data()), bid.size());
}

TYPED_TEST(GraphicTest, DecodeThenUploadEqualsOneLoad) {
  TempFolder folder;
  const std::string path = folder / "img.bid";
  // Four by two texels, so pixels[5] below is column 1 of row 1.
  writeBid(path, 4, 2, pattern(4, 2));

  typename TypeParam::Graphic twoStep;
  // Mode 1 decodes into image().pixels without making a texture.
  ASSERT_TRUE(twoStep.loadImageFile(path.c_str(), 1));
  ASSERT_NE(twoStep.image().pixels, nullptr);
  EXPECT_EQ(twoStep.image().pixels[5], patternTexel(1, 1));
  EXPECT_FALSE(TypeParam::hasTexture(twoStep));
  // Mode 2 uploads the decoded pixels and then lets them go.
  ASSERT_TRUE(twoStep.loadImageFile(path.c_str(), 2));
  EXPECT_EQ(twoStep.image().pixels, nullptr);
  typename TypeParam::Graphic oneStep;
  // Mode 0 decodes and uploads in one call and records the path.
  ASSERT_TRUE(oneStep.loadImageFile(path.c_str(), 0));
  EXPECT_STREQ(oneStep.path, path.c_str());
  // Mode 3 is refused.
  EXPECT_FALSE(oneStep.loadImageFile(path.c_str(), 3));
  EXPECT_FALSE(oneStep.loadImageFile((folder / "missing.png").c_str(), 0));
  EXPECT_TRUE(TypeParam::hasTexture(oneStep));  // an unreadable file leaves the graphic as it was
  twoStep.drawBlended(0, 0, 4, 2, 10, 10, false, false);
  oneStep.drawBlended(0, 0, 4, 2, 20, 10, false, false);
  auto frame = this->readBack();
  for (int y = 0; y < 2; y++) {
    for (int x = 0; x < 4; x++) {
      // The pattern is compared without alpha. The two draws must then match exactly, alpha
      // included.
      EXPECT_EQ(this->at(frame, 10 + x, 10 + y) & 0xFFFFFF, patternTexel(x, y) & 0xFFFFFF);
      EXPECT_EQ(this->at(frame, 20 + x, 10 + y), this->at(frame, 10 + x, 10 + y));
    }
  }
}

TEST_F(GraphicD3D9Test, ReadScreenRegionClipsToTheBackBuffer) {
  KGraphicD3D9 g;
  g.fillRectangle(0, 0, kWidth, kHeight, 0, 0, 1, 1);
  std::vector<uint32_t> out(16 * 8, 0x12345678);
  // Starting four columns before the right edge, only columns 0 to 3 of the 16-wide output lie on
  // the screen. The rest of the output keeps its fill value.
  ASSERT_TRUE(g.readScreenRegion(kWidth - 4, 2, 16, 8, out.data()));
  for (int y = 0; y < 8; y++) {
    for (int x = 0; x < 16; x++) EXPECT_EQ(out[y * 16 + x], x < 4 ? 0xFF0000FFu : 0x12345678u) << x << "," << y;
  }
  std::fill(out.begin(), out.end(), 0x12345678);
  // From (-3, -2), the output is filled only from column 3 and row 2 on.
  ASSERT_TRUE(g.readScreenRegion(-3, -2, 16, 8, out.data()));
  for (int y = 0; y < 8; y++) {
    for (int x = 0; x < 16; x++) {
      EXPECT_EQ(out[y * 16 + x], (x >= 3 && y >= 2) ? 0xFF0000FFu : 0x12345678u) << x << "," << y;
    }
  }
}

TYPED_TEST(GraphicTest, GrabbedBackBufferDrawsBackWithTheSameColours) {
  typename TypeParam::Graphic g;
  // Green 0.5 becomes 127 in the back buffer, the value checked after the grab is drawn back.
  g.fillRectangle(0, 0, 64, 48, 1, 0.5f, 0, 1);
  typename TypeParam::Graphic grab;
  // A null argument grabs the whole back buffer, as the width check shows.
  ASSERT_TRUE(grab.grabBackBuffer(nullptr));
  EXPECT_EQ(grab.imageWidth(), kWidth);
  this->clearBackground(0xFF000000);
  // The grab's top-left 64 x 48 is drawn at (64, 48), so (70, 50) shows the orange rectangle and
  // (10, 10) keeps the black clear.
  grab.drawOpaque(0, 0, 64, 48, 64, 48, false, false);
  auto frame = this->readBack();
  EXPECT_TRUE(near(this->at(frame, 70, 50), 255, 127, 0, 1));
  EXPECT_TRUE(near(this->at(frame, 10, 10), 0, 0, 0, 0));
}

// ---- Render targets and device loss -------------------------------------------------------------------------

TYPED_TEST(GraphicTest, RenderTargetCollectsDrawingAndDrawsBack) {
  typename TypeParam::Graphic target;
  // 10 x 300 has its height rounded up to 512. The width comes out as 64 with non-square textures,
  // or 512 for a square texture.
  ASSERT_TRUE(target.createRenderTarget(10, 300, true, true, false));
  EXPECT_EQ(target.imageWidth(), 10);
  EXPECT_EQ(target.textureWidth(), this->window->nonSquareTextures ? 64 : 512);
  EXPECT_EQ(target.textureHeight(), 512);
  typename TypeParam::Graphic square;
  ASSERT_TRUE(square.createRenderTarget(40, 40, true, true, false));
  auto picture = this->makeGraphic(pattern(16, 16), 16, 16);
  square.startRenderToTarget();
  picture->drawBlended(0, 0, 16, 16, 4, 6, false, false);
  square.endRenderToTarget();
  // Read back: drawn texels, transparent black elsewhere (a new target is cleared).
  std::unique_ptr<uint32_t[]> pixels(square.copyPixelsOut());
  ASSERT_NE(pixels, nullptr);
  const int tw = static_cast<int>(square.textureWidth());
  // The picture was drawn at (4, 6) inside the target.
  EXPECT_EQ(pixels[6 * tw + 4], patternTexel(0, 0));
  EXPECT_EQ(pixels[(6 + 15) * tw + 4 + 15], patternTexel(15, 15));
  EXPECT_EQ(pixels[0], 0u);
  // Drawn back onto the back buffer: the texels where they were put, the background through the rest.
  square.drawBlended(0, 0, 40, 40, 50, 20, false, false);
  this->expectPicture(this->readBack(), [](int x, int y, uint32_t* e) {
    if (x < 54 || x >= 70 || y < 26 || y >= 42) return false;
    *e = patternTexel(x - 54, y - 26);
    return true;
  });
  // A later start keeps the content unless a clear is requested.
  square.startRenderToTarget();
  square.endRenderToTarget();
  pixels.reset(square.copyPixelsOut());
  EXPECT_EQ(pixels[6 * tw + 4], patternTexel(0, 0));
  square.requestTargetClear();
  square.startRenderToTarget();
  square.endRenderToTarget();
  pixels.reset(square.copyPixelsOut());
  // The requested clear takes effect at the next start and empties the target.
  EXPECT_EQ(pixels[6 * tw + 4], 0u);
  typename TypeParam::Graphic plain;
  // A graphic that is not a render target gives no pixels and reports no lost content.
  EXPECT_EQ(plain.copyPixelsOut(), nullptr);
  EXPECT_FALSE(plain.takeContentLost());
}

TEST_F(GraphicD3D9Test, OutOfVideoMemoryFlushesLoadedTexturesOldestFirst) {
  TempFolder folder;
  const std::string path = folder / "green.bid";
  // Loaded from a file, so each texture can be loaded again after being released.
  writeBid(path, 2, 2, solid(2, 2, 0xFF00FF00));
  KGraphicD3D9 first, second;
  ASSERT_TRUE(first.loadImageFile(path.c_str(), 0));
  ASSERT_TRUE(second.loadImageFile(path.c_str(), 0));
  clearLogBuffer();
  // Two refusals: the first loaded texture is released, the retry is refused, the second is released.
  window->device->refuseTargetsOutOfMemory = 2;
  KGraphicD3D9 target;
  ASSERT_TRUE(target.createRenderTarget(16, 16, true, true, false));
  char log[4096];
  logBufferText(log, sizeof log);
  // The 16 x 16 target is logged as 64 x 64.
  EXPECT_NE(strstr(log, "D3D9: out of VRAM for render target, size 64x64, pixel format 21, flushing"), nullptr)
      << log;
  EXPECT_NE(strstr(log, "D3D9: render target created after flushing 2 textures"), nullptr) << log;
  // Both were loaded again from their files.
  first.drawOpaque(0, 0, 2, 2, 4, 4, false, false);
  second.drawOpaque(0, 0, 2, 2, 8, 4, false, false);
  auto frame = readBack();
  // (4, 4) and (9, 5) lie inside the first and the second 2 x 2 blit.
  EXPECT_EQ(at(frame, 4, 4), 0xFF00FF00u);
  EXPECT_EQ(at(frame, 9, 5), 0xFF00FF00u);
  // Refused every time: the creation fails with the flush message.
  window->device->refuseTargetsOutOfMemory = 100;
  clearLogBuffer();
  KGraphicD3D9 refused;
  EXPECT_FALSE(refused.createRenderTarget(16, 16, true, true, false));
  // Reset at once, so later tests in the suite get their targets.
  window->device->refuseTargetsOutOfMemory = 0;
  logBufferText(log, sizeof log);
  EXPECT_NE(strstr(log, "after flushing managed textures, size 64x64, pixel format 21, ERROR"), nullptr) << log;
}

TEST_F(GraphicD3D9Test, StencilWorksInsideRenderTargets) {
  KGraphicD3D9 target;
  ASSERT_TRUE(target.createRenderTarget(64, 64, true, true, false));
  KGraphicD3D9 shape;
  target.startRenderToTarget();
  // Cleared after the start, so this clears the target's stencil and not the back buffer's.
  window->device->clear(0, nullptr, HD_CLEAR_STENCIL, 0, 1, 0);
  stencilWrite(window->device);
  shape.fillRectangle(8, 8, 16, 12, 1, 1, 1, 1);
  stencilTest(window->device);
  // The red fill over the whole target passes only in the 8 x 4 stencilled rectangle at (8, 8).
  shape.fillRectangle(0, 0, 64, 64, 1, 0, 0, 1);
  stencilOff(window->device);
  target.endRenderToTarget();
  std::unique_ptr<uint32_t[]> pixels(target.copyPixelsOut());
  ASSERT_NE(pixels, nullptr);
  const int tw = static_cast<int>(target.textureWidth());
  // (10, 10) is inside it. (20, 10) and (10, 4) are outside and keep the new target's transparent
  // black.
  EXPECT_EQ(pixels[10 * tw + 10], 0xFFFF0000u);
  EXPECT_EQ(pixels[10 * tw + 20], 0u);
  EXPECT_EQ(pixels[4 * tw + 10], 0u);
}

TYPED_TEST(GraphicTest, NestedTargetsAndTheFifthLevel) {
  typename TypeParam::Graphic targets[5];
  for (auto& t : targets) ASSERT_TRUE(t.createRenderTarget(16, 16, true, true, false));
  typename TypeParam::Graphic shape;
  targets[0].startRenderToTarget();
  targets[1].startRenderToTarget();
  targets[1].endRenderToTarget();
  shape.fillRectangle(0, 0, 4, 4, 0, 1, 0, 1);  // back in target 0
  targets[0].endRenderToTarget();
  std::unique_ptr<uint32_t[]> p0(targets[0].copyPixelsOut());
  // The fill at (0, 0) lands on target 0's first pixel.
  EXPECT_EQ(p0[0], 0xFF00FF00u);
  // Five levels: after four ends drawing is on the back buffer.
  for (auto& t : targets) t.startRenderToTarget();
  // Ends run innermost first, from target 4 down to target 1. The fixture's TearDown closes
  // whatever stays open.
  for (int i = 0; i < 4; i++) targets[4 - i].endRenderToTarget();
  shape.fillRectangle(0, 0, 4, 4, 1, 0, 0, 1);
  EXPECT_EQ(this->readBack()[0], 0xFFFF0000u);
}

TYPED_TEST(GraphicTest, FrameEndClosesOpenTargets) {
  typename TypeParam::Graphic target;
  ASSERT_TRUE(target.createRenderTarget(16, 16, true, true, false));
  clearLogBuffer();
  target.startRenderToTarget();
  // The frame-end call logs the missing end for the open target and sends drawing back to the back
  // buffer.
  TypeParam::Graphic::endOpenRenderTargets();
  char log[4096];
  logBufferText(log, sizeof log);
  EXPECT_NE(strstr(log, TypeParam::gl ? "OpenGL: missing endRenderToTarget" : "D3D9: missing endRenderToTarget"),
            nullptr);
  typename TypeParam::Graphic shape;
  shape.fillRectangle(0, 0, 4, 4, 1, 0, 0, 1);
  EXPECT_EQ(this->readBack()[0], 0xFFFF0000u);
}

TEST_F(GraphicD3D9Test, DeviceLossRebuildsTargetsAndKeepsManagedTextures) {
  auto picture = makeGraphic(pattern(16, 16), 16, 16);
  picture->drawBlended(0, 0, 16, 16, 0, 0, false, false);  // uploaded before the loss
  KGraphicD3D9 target;
  ASSERT_TRUE(target.createRenderTarget(32, 32, true, true, false));
  KBatchD3D9 batch;
  // A batch made before the loss, so it can be told of lost content.
  ASSERT_TRUE(batch.reserveQuads(8));
  window->device->simulateDeviceLoss(1);
  // While lost, draws leave the back buffer alone and set `resetting`.
  window->flipBackBuffer(false);
  clearBackground();
  window->flipBackBuffer(false);
  // At most four more flips, until the reset has finished.
  for (int i = 0; i < 4 && window->resetting; i++) window->flipBackBuffer(false);
  ASSERT_FALSE(window->resetting);
  // Lost content is reported once; reading the flag clears it.
  EXPECT_TRUE(target.takeContentLost());
  EXPECT_FALSE(target.takeContentLost());
  EXPECT_TRUE(batch.takeContentLost());
  EXPECT_FALSE(batch.takeContentLost());
  // The target's texture exists again after the reset.
  EXPECT_NE(target.texture, nullptr);
  clearBackground();
  // The texture uploaded before the loss still draws its pattern after the reset.
  picture->drawBlended(0, 0, 16, 16, 30, 30, false, false);
  expectPicture(readBack(), [](int x, int y, uint32_t* e) {
    if (x < 30 || x >= 46 || y < 30 || y >= 46) return false;
    *e = patternTexel(x - 30, y - 30);
    return true;
  });
}

TEST_F(GraphicD3D9Test, DrawsWhileLostTouchNothing) {
  KGraphicD3D9 g;
  clearBackground();
  window->device->simulateDeviceLoss(1000);
  g.fillRectangle(0, 0, 10, 10, 1, 1, 1, 1);
  // The refused draw sets resetting.
  EXPECT_TRUE(window->resetting);
  // The white square was never drawn: the back buffer (read with the loss lifted for a moment) still holds
  // the background.
  const int lost = window->device->lostState;
  window->device->lostState = 0;
  const std::vector<uint32_t> frame = readBack();
  window->device->lostState = lost;
  for (int y = 0; y < 12; y++)
    for (int x = 0; x < 12; x++) ASSERT_EQ(at(frame, x, y), kBackground) << x << "," << y;
  // The loss is lifted and resetting cleared, then three flips, so later tests get a working
  // device.
  window->device->simulateDeviceLoss(0);
  window->resetting = 0;
  for (int i = 0; i < 3; i++) window->flipBackBuffer(false);
}

TYPED_TEST(GraphicTest, GraphicsMadeOnAnotherThreadDrawOnTheMainThread) {
  // The content-change thread creates, fills and deletes graphics while the main thread draws.
  std::unique_ptr<typename TypeParam::Graphic> made;
  // Fifty graphics are made and destroyed on the loader thread while the main thread keeps
  // drawing.
  std::thread loader([&] {
    for (int i = 0; i < 50; i++) {
      typename TypeParam::Graphic scratch;
      auto p = pattern(8, 8);
      scratch.createFromPixels(p.data(), 8, 8, true, true);
    }
    // The one kept is read on the main thread only after join returns.
    made = this->makeGraphic(pattern(16, 16), 16, 16);
  });
  typename TypeParam::Graphic shape;
  for (int i = 0; i < 50; i++) shape.fillRectangle(0, 0, 2, 2, 0, 0, 0, 1);
  loader.join();
  ASSERT_NE(made, nullptr);
  this->clearBackground();
  made->drawBlended(0, 0, 16, 16, 8, 8, false, false);
  std::thread([&] { made.reset(); }).join();  // released away from the device thread
  auto frame = this->readBack();
  // (9, 9) shows texel (1, 1) of the blit at (8, 8).
  EXPECT_EQ(this->at(frame, 9, 9) & 0xFFFFFF, patternTexel(1, 1) & 0xFFFFFF);
  typename TypeParam::Graphic after;
  after.fillRectangle(0, 0, 2, 2, 1, 0, 0, 1);  // queued GL names are deleted with this draw
  EXPECT_EQ(this->readBack()[0], 0xFFFF0000u);
}

// ---- Sprite batch -------------------------------------------------------------------------------------------

TYPED_TEST(GraphicTest, BatchSpritesLandWhereBlitsDo) {
  auto g = this->makeGraphic(pattern(32, 32), 32, 32);
  typename TypeParam::Batch batch;
  ASSERT_TRUE(batch.reserveQuads(4));
  // Six vertices per quad, so four quads need 24.
  EXPECT_EQ(batch.capacity, 24);
  batch.beginWith(g.get());
  batch.addSpriteFlipped(0, 0, 16, 16, 10, 10, false, false);
  // Flipped at (30, 10), the 16 texels are mirrored, so pixel x shows texel 45 - x.
  batch.addSpriteFlipped(0, 0, 16, 16, 30, 10, true, false);
  // The 8 x 8 rectangle at (60, 10), scaled by 2 about its centre (64, 14), covers columns 56 to
  // 71 and rows 6 to 21.
  batch.addSpriteScaled(0, 0, 8, 8, 60, 10, 2, 1, 0, 0);
  // Turned 90 degrees about its centre, pixel (x, y) shows texel (25 - y, x - 90).
  batch.addSpriteTransformed(0, 0, 16, 16, 90, 10, 90, 1, 1, false, false, 0, 0);
  batch.flushQuads();
  // Coloured shapes take the top-left texel (white here) times their colour.
  auto white = this->makeGraphic(solid(2, 2, 0xFFFFFFFF), 2, 2);
  batch.beginWith(white.get());
  batch.addColouredRectangle(10, 40, 20, 50, 1, 0, 0, 1);
  // The triangle (30, 40), (40, 40), (30, 50) covers the pixels whose centres lie inside it, those
  // with (x - 30) + (y - 40) below 9.
  batch.addColouredTriangle(30, 40, 40, 40, 30, 50, 0, 0, 1, 1);
  batch.flushQuads();
  this->expectPicture(this->readBack(), [](int x, int y, uint32_t* e) {
    if (y >= 10 && y < 26 && x >= 10 && x < 26) return *e = patternTexel(x - 10, y - 10), true;
    if (y >= 10 && y < 26 && x >= 30 && x < 46) return *e = patternTexel(45 - x, y - 10), true;
    if (y >= 6 && y < 22 && x >= 56 && x < 72) return *e = patternTexel((x - 56) / 2, (y - 6) / 2), true;
    if (y >= 10 && y < 26 && x >= 90 && x < 106) return *e = patternTexel(25 - y, x - 90), true;
    if (y >= 40 && y < 50 && x >= 10 && x < 20) return *e = 0xFFFF0000, true;
    if (y >= 40 && y < 50 && x >= 30 && (x - 30) + (y - 40) < 9) return *e = 0xFF0000FF, true;
    return false;
  });
}

TEST_F(GraphicD3D9Test, BatchRingAppendsThenWraps) {
  auto g = makeGraphic(pattern(4, 4), 4, 4);
  KBatchD3D9 batch;
  // Room for 12 vertices, which is two quads.
  ASSERT_TRUE(batch.reserveVertices(12, 1));
  batch.beginWith(g.get());
  batch.addColouredRectangle(0, 0, 4, 4, 1, 1, 1, 1);
  batch.addColouredRectangle(0, 0, 4, 4, 1, 1, 1, 1);
  EXPECT_EQ(batch.count, 12);
  // The ring is full after two quads, so they are drawn and the ring starts over at 0 holding the
  // new quad's 6 vertices.
  batch.addColouredRectangle(0, 0, 4, 4, 1, 1, 1, 1);  // third quad: the first two are drawn
  EXPECT_EQ(batch.start, 0);
  EXPECT_EQ(batch.count, 6);
  batch.flushQuads();
  // The next batch appends after the 6 vertices just drawn.
  EXPECT_EQ(batch.start, 6);
  batch.beginWith(g.get());
  batch.addColouredRectangle(0, 0, 4, 4, 1, 1, 1, 0);  // alpha 0: ignored
  EXPECT_EQ(batch.count, 0);
  batch.addSpriteFlipped(0, 0, 4, 4, 8, 8, false, false);
  batch.flushQuads();
  // 6 + 6 reaches the ring's end, so the next start is back at 0.
  EXPECT_EQ(batch.start, 0);
  batch.beginWith(g.get());
  batch.addSpriteFlipped(0, 0, 4, 4, 8, 8, false, false);
  batch.beginWith(g.get());  // pending vertices are dropped
  EXPECT_EQ(batch.count, 0);
  // A refused reservation leaves the kind at -1.
  EXPECT_FALSE(batch.reserveVertices(6, 3));
  EXPECT_EQ(batch.kind, -1);
}

TEST_F(GraphicD3D9Test, RefusedVertexBufferFailsAndComesBackAfterReset) {
  KBatchD3D9 batch;
  window->device->simulateDeviceLoss(1);
  window->flipBackBuffer(false);  // the device is lost now
  ASSERT_TRUE(window->device->isLost());
  // While the device is lost the buffer cannot be made, yet capacity and kind are kept for the
  // rebuild.
  EXPECT_FALSE(batch.reserveQuads(4));
  EXPECT_EQ(batch.capacity, 24);
  EXPECT_EQ(batch.kind, 1);
  EXPECT_EQ(batch.vertexBuffer, nullptr);
  for (int i = 0; i < 4 && (window->resetting || window->device->isLost()); i++) window->flipBackBuffer(false);
  ASSERT_FALSE(window->resetting);
  // After the reset the kept request has been honoured.
  EXPECT_NE(batch.vertexBuffer, nullptr);
}

TYPED_TEST(GraphicTest, ScreenSpaceBatchDrawsProjectedTriangles) {
  auto white = this->makeGraphic(solid(2, 2, 0xFFFFFFFF), 2, 2);
  typename TypeParam::Batch batch;
  ASSERT_TRUE(batch.reserveVertices(12, 0));
  batch.beginWith(white.get());
  // Every vertex samples texel (0, 0), the white corner.
  const float uv[6] = {0, 0, 0, 0, 0, 0};
  // Shaded: half the draw colour; tinted: red only; w = 1 keeps the positions as pixels.
  const float shaded[15] = {10, 10, 0, 1, 0.5f, 30, 10, 0, 1, 0.5f, 10, 30, 0, 1, 0.5f};
  // Seven floats per vertex: x, y, z, w, then red, green and blue.
  const float tinted[21] = {40, 10, 0, 1, 1, 0, 0, 60, 10, 0, 1, 1, 0, 0, 40, 30, 0, 1, 1, 0, 0};
  batch.addShadedProjectedTriangle(uv, shaded);
  batch.addTintedProjectedTriangle(uv, tinted);
  batch.flushQuads();
  auto frame = this->readBack();
  // Half of white: 255 * 0.5 taken as 127, give or take 1.
  EXPECT_TRUE(near(this->at(frame, 12, 12), 127, 127, 127, 1));
  EXPECT_TRUE(near(this->at(frame, 42, 12), 255, 0, 0, 0));
  // (28, 28) lies beyond the first triangle's long edge, and (9, 12) lies left of its left edge.
  EXPECT_EQ(this->at(frame, 28, 28) & 0xFFFFFF, kBackground & 0xFFFFFF);
  EXPECT_EQ(this->at(frame, 9, 12) & 0xFFFFFF, kBackground & 0xFFFFFF);
}

TEST_F(GraphicD3D9Test, StaticStoreReversesTrianglesAndClampsRanges) {
  KBatchD3D9 batch;
  ASSERT_TRUE(batch.reserveVertices(30, 2));
  batch.lockVertices();
  ASSERT_NE(batch.lockedPointer, nullptr);
  // Each triangle's vertices are stored in reverse: vertex i goes to slot 3 * (i / 3) + 2 - i % 3,
  // so 0 lands in slot 2 and 3 in slot 5.
  for (int i = 0; i < 6; i++) batch.setVertex(i, static_cast<float>(i), 0, 0, 0, 0, 1, 0, 0);
  EXPECT_EQ(batch.lockedPointer[2].x, 0);
  EXPECT_EQ(batch.lockedPointer[1].x, 1);
  EXPECT_EQ(batch.lockedPointer[0].x, 2);
  EXPECT_EQ(batch.lockedPointer[5].x, 3);
  // Index 30 equals the count, one past the last slot.
  batch.setVertex(30, 9, 9, 9, 0, 0, 0, 0, 0);  // outside: ignored
  batch.unlockVertices();
  // Unlocking also clears the pointer.
  EXPECT_EQ(batch.lockedPointer, nullptr);
}

// ---- Pixel shaders ------------------------------------------------------------------------------------------

TEST_F(GraphicD3D9Test, CompiledShaderTintsWithItsConstant) {
  TempFolder folder;
  const std::string path = folder / "tint.psh";
  // The test sets constant register 0 and expects tint to read it. unused is declared but never
  // read.
  std::ofstream(path) << "sampler2D tex0 : register(s0);\n"
                         "float4 tint;\n"
                         "float unused;\n"
                         "float4 main(float2 uv : TEXCOORD0, float4 col : COLOR0) : COLOR\n"
                         "{ return tex2D(tex0, uv) * tint; }\n";
  KPixelShaderD3D9 shader;
  ASSERT_TRUE(shader.compileFile(path.c_str()));
  ASSERT_NE(shader.shader, nullptr);
  auto g = makeGraphic(solid(8, 8, 0xFFC08040), 8, 8);
  window->bindPixelShader(&shader);
  // Tint (0.5, 1, 0, 1): red halves, green stays and blue goes to zero.
  window->setPixelShaderConstant(0, 0.5f, 1.0f, 0.0f, 1.0f);
  g->drawOpaque(0, 0, 8, 8, 10, 10, false, false);
  window->bindPixelShader(nullptr);
  // With the shader unbound, this blit shows the texel unchanged.
  g->drawOpaque(0, 0, 8, 8, 30, 10, false, false);
  auto frame = readBack();
  // 0xC0 * 0.5 = 0x60, 0x80 is kept, and 0x40 * 0 = 0.
  EXPECT_TRUE(near(at(frame, 12, 12), 0x60, 0x80, 0, 1));
  EXPECT_TRUE(near(at(frame, 32, 12), 0xC0, 0x80, 0x40, 0));
  // Device loss: the shader is rebuilt from its code.
  window->device->simulateDeviceLoss(1);
  // At least two flips, then up to five in all while the reset runs.
  for (int i = 0; i < 5 && (i < 2 || window->resetting); i++) window->flipBackBuffer(false);
  EXPECT_NE(shader.shader, nullptr);
}

TEST_F(GraphicD3D9Test, ShaderSyntaxErrorIsLogged) {
  TempFolder folder;
  const std::string path = folder / "bad.psh";
  std::ofstream(path) << "float4 main(float2 uv : TEXCOORD0) : COLOR { return missingValue; }\n";
  KPixelShaderD3D9 shader;
  clearLogBuffer();
  EXPECT_FALSE(shader.compileFile(path.c_str()));
  // A missing file must be refused too. The search below expects a second failure line after the
  // first.
  EXPECT_FALSE(shader.compileFile((folder / "absent.psh").c_str()));
  char log[4096];
  logBufferText(log, sizeof log);
  const char* first = strstr(log, "D3DX: Shader compilation failed with error: ");
  ASSERT_NE(first, nullptr) << log;
  EXPECT_NE(strstr(first, "missingValue"), nullptr) << log;
  EXPECT_NE(strstr(first + 1, "D3DX: Shader compilation failed with error: "), nullptr) << log;
  EXPECT_EQ(shader.shader, nullptr);
}

// A pixel shader the compiler made, written to the folder; its path.
std::string compiledShaderFile(const TempFolder& folder) {
  // Colour from the texture coordinate, compiled for ps_2_0 so the device accepts it.
  const char* source = "float4 main(float2 uv : TEXCOORD0) : COLOR { return float4(uv, 0, 1); }";
  std::vector<unsigned char> code;
  std::string errors;
  EXPECT_TRUE(d3dx::compileShaderSource(source, strlen(source), "uv.psh", "main", "ps_2_0", code, errors)) << errors;
  const std::string path = folder / "uv.pso";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(code.data()), code.size());
  return path;
}

TEST_F(GraphicD3D9Test, LoadCompiledCode) {
  TempFolder folder;
  const std::string empty = folder / "empty.pso";
  std::ofstream(empty).close();
  const std::string junk = folder / "junk.pso";
  std::ofstream(junk) << "not shader code";
  KPixelShaderD3D9 shader;
  // An empty file and a missing one are both refused outright.
  EXPECT_FALSE(shader.loadCompiled(empty.c_str()));
  EXPECT_FALSE(shader.loadCompiled((folder / "none.pso").c_str()));
  // Refused by the device: still loaded, without a device object.
  EXPECT_TRUE(shader.loadCompiled(junk.c_str()));
  EXPECT_EQ(shader.shader, nullptr);
  EXPECT_NE(shader.byteCode, nullptr);
  // releaseShader also drops the kept byte code.
  shader.releaseShader();
  EXPECT_EQ(shader.byteCode, nullptr);

  // Code the compiler made: accepted by the device.
  const std::string good = compiledShaderFile(folder);
  KPixelShaderD3D9 a;
  EXPECT_TRUE(a.loadCompiled(good.c_str()));
  EXPECT_NE(a.shader, nullptr);
  EXPECT_NE(a.byteCode, nullptr);
}

// The support line is written once per run: a fresh process.
TEST_F(GraphicD3D9Test, PixelShaderSupportIsLoggedOncePerRun) {
  // Two loads of the same code must leave a single support line between them.
  EXPECT_IN_FRESH_PROCESS({
    TempFolder folder;
    const std::string good = compiledShaderFile(folder);
    clearLogBuffer();
    KPixelShaderD3D9 a, b;
    EXPECT_TRUE(a.loadCompiled(good.c_str()));
    EXPECT_TRUE(b.loadCompiled(good.c_str()));
    EXPECT_NE(a.shader, nullptr);
    EXPECT_NE(b.shader, nullptr);
    char log[4096];
    logBufferText(log, sizeof log);
    const char* line = strstr(log, "D3D9: pixel shaders are supported");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(strstr(line + 1, "D3D9: pixel shaders are supported"), nullptr);
  });
}

// A picture wider than the display's largest texture (after the side is rounded up to a power of two) is
// refused before any texture is made, and the reason names both sizes.
TEST_F(GraphicD3D9Test, APictureLargerThanTheLargestTextureIsRefusedWithTheReason) {
  TempFolder folder;
  const std::string path = folder / "wide.bid";
  // One past the largest width, so the picture is too wide whatever size the device reports.
  const int side = static_cast<int>(window->maxTextureWidth) + 1;
  ASSERT_GT(side, 1);
  writeBid(path, side, 1, std::vector<uint32_t>(static_cast<size_t>(side), 0xFF00FF00u));
  int texture = 1;
  while (texture < side) texture <<= 1;
  // With square textures only, the single row is padded to a square as well.
  const int rows = window->nonSquareTextures ? 1 : texture;
  KGraphicD3D9 graphic;
  clearPictureProblem();
  EXPECT_FALSE(graphic.loadImageFile(path.c_str(), 0));
  EXPECT_EQ(std::string(pictureProblem()),
            std::to_string(side) + " x 1 pixels (a texture of " + std::to_string(texture) + " x " +
                std::to_string(rows) + "): larger than the display's largest texture, " +
                std::to_string(window->maxTextureWidth) + " x " + std::to_string(window->maxTextureHeight));
  clearPictureProblem();
  EXPECT_FALSE(graphic.loadImageFile((folder / "missing.png").c_str(), 0));
  // A missing file sets its own reason.
  EXPECT_STREQ(pictureProblem(), "there is no such file");
  // Cleared so the next test starts without a reason.
  clearPictureProblem();
}

}  // namespace
