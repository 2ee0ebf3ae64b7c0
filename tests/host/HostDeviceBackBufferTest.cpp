// The back buffer in both of its forms: the window's own framebuffer (window and back buffer of one size) and
// the offscreen one copied, scaled, to a window of another size. Rows, viewports, clears, culling, stencil, render
// targets, read-back and the kept presented frame must look the same in both.
#include <gtest/gtest.h>

#include <vector>

#include "host/d3d/HostDevice.h"
#include "host/window/HostContextGL.h"
#include "host/window/HostWindow.h"

namespace {

constexpr int kWindowWidth = 32, kWindowHeight = 16;
constexpr uint32_t kBlack = 0x000000, kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

struct ScreenVertex {
  float x, y, z, rhw;
  uint32_t colour;
};

struct Mode {
  const char* name;
  uint32_t width, height;  // of the back buffer
  bool direct;
};

class HostDeviceBackBufferTest : public ::testing::TestWithParam<Mode> {
 protected:
  void SetUp() override {
    window = HostWindow::create("back buffer", kWindowWidth, kWindowHeight, false);
    ASSERT_NE(window, nullptr);
    width_ = GetParam().width;
    height_ = GetParam().height;
    HostPresentParameters params;
    params.backBufferWidth = width_;
    params.backBufferHeight = height_;
    ASSERT_EQ(HostDevice::create(window, 0, &params, &device), HD_OK);
    device->setRenderState(HD_RS_LIGHTING, 0);
    device->setRenderState(HD_RS_ZENABLE, 0);
  }
  void TearDown() override {
    if (device) device->release();
    if (window) window->destroy();
  }
  // Rows top first, colour only.
  std::vector<uint32_t> readSurface(HostSurface* surface) {
    HostSurface* copy = nullptr;
    EXPECT_EQ(device->createOffscreenPlainSurface(width_, height_, HD_FMT_A8R8G8B8, HD_POOL_SYSTEMMEM, &copy), HD_OK);
    EXPECT_EQ(device->getRenderTargetData(surface, copy), HD_OK);
    std::vector<uint32_t> pixels = copy->memory;
    copy->release();
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    return pixels;
  }
  std::vector<uint32_t> readBack() {
    HostSurface* back = nullptr;
    EXPECT_EQ(device->getBackBuffer(0, 0, &back), HD_OK);
    std::vector<uint32_t> pixels = readSurface(back);
    back->release();
    return pixels;
  }
  // A pre-transformed rectangle covering pixels x0..x1-1, y0..y1-1 of the render target.
  void rect(float x0, float y0, float x1, float y1, uint32_t colour) {
    ScreenVertex v[4] = {{x0 - 0.5f, y0 - 0.5f, 0, 1, colour}, {x1 - 0.5f, y0 - 0.5f, 0, 1, colour},
                         {x0 - 0.5f, y1 - 0.5f, 0, 1, colour}, {x1 - 0.5f, y1 - 0.5f, 0, 1, colour}};
    device->setFVF(HD_FVF_XYZRHW | HD_FVF_DIFFUSE);
    EXPECT_EQ(device->drawPrimitiveUP(HD_PT_TRIANGLESTRIP, 2, v, sizeof v[0]), HD_OK);
  }
  // Every pixel equals `expected(x, y)`.
  template <typename F>
  void expectFrame(const std::vector<uint32_t>& pixels, F expected) {
    int failures = 0;
    for (uint32_t y = 0; y < height_ && failures < 5; ++y)
      for (uint32_t x = 0; x < width_ && failures < 5; ++x)
        if (pixels[y * width_ + x] != expected(x, y)) {
          ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << pixels[y * width_ + x] << " expected "
                        << expected(x, y);
          ++failures;
        }
  }
  HostWindow* window = nullptr;
  HostDevice* device = nullptr;
  uint32_t width_ = 0, height_ = 0;  // of the back buffer
};

// The window's own framebuffer, read and cleared with GL directly: in the direct form the device's clear
// lands there before any present; in the offscreen form the window keeps what it had.
TEST_P(HostDeviceBackBufferTest, DrawsWhereTheWindowCanShowItWithoutACopy) {
  const HostContextGL& gl = hostcontext::gl;
  ASSERT_NE(gl.GetString, nullptr) << "the window's context gave its entry points";
  const auto windowPixel = [&](bool clearToBlue) {
    GLint draw = 0, read = 0;
    gl.GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    gl.GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    const GLboolean scissor = gl.IsEnabled(GL_SCISSOR_TEST);
    gl.Disable(GL_SCISSOR_TEST);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    if (clearToBlue) {
      gl.ClearColor(0, 0, 1, 1);
      gl.Clear(GL_COLOR_BUFFER_BIT);
    }
    uint8_t rgba[4] = {};
    gl.ReadPixels(kWindowWidth / 2, kWindowHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    if (scissor) gl.Enable(GL_SCISSOR_TEST);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
    return static_cast<uint32_t>(rgba[0]) << 16 | static_cast<uint32_t>(rgba[1]) << 8 | rgba[2];
  };
  windowPixel(true);
  ASSERT_EQ(device->clear(0, nullptr, HD_CLEAR_TARGET, 0xFFFF0000u, 1, 0), HD_OK);
  EXPECT_EQ(windowPixel(false), GetParam().direct ? kRed : kBlue);
  EXPECT_EQ(device->directBackBuffer, GetParam().direct);
}

TEST_P(HostDeviceBackBufferTest, ClearsAndDrawsKeepRowsTopFirst) {
  device->clear(0, nullptr, HD_CLEAR_TARGET, 0xFF000000u, 1, 0);
  HostViewport vp{4, 2, 8, 4, 0, 1};
  ASSERT_EQ(device->setViewport(&vp), HD_OK);
  device->clear(0, nullptr, HD_CLEAR_TARGET, 0xFFFF0000u, 1, 0);  // pixels 4-11 x 2-5
  HostViewport whole{0, 0, width_, height_, 0, 1};
  device->setViewport(&whole);
  const int32_t area[4] = {18, 8, 40, 40};
  device->clear(1, area, HD_CLEAR_TARGET, 0xFF0000FFu, 1, 0);  // pixels from 18, 8 to the corner
  rect(0, 0, 2, 1, 0xFF00FF00u);  // top-left corner
  // Pre-transformed vertices are render-target pixels, clipped to the viewport.
  HostViewport lower{14, 7, 4, 4, 0, 1};
  device->setViewport(&lower);
  rect(12, 6, 15, 8, 0xFF00FF00u);  // only pixel 14, 7 is inside
  expectFrame(readBack(), [](uint32_t x, uint32_t y) {
    if ((y == 0 && x < 2) || (x == 14 && y == 7)) return kGreen;
    if (x >= 4 && x < 12 && y >= 2 && y < 6) return kRed;
    if (x >= 18 && y >= 8) return kBlue;
    return kBlack;
  });
}

TEST_P(HostDeviceBackBufferTest, CullingKeepsTheDevicesWinding) {
  device->clear(0, nullptr, HD_CLEAR_TARGET, 0xFF000000u, 1, 0);
  device->setFVF(HD_FVF_XYZRHW | HD_FVF_DIFFUSE);
  // Clockwise on the screen (y down).
  auto triangle = [&](float x, uint32_t colour) {
    ScreenVertex v[3] = {{x, 0, 0, 1, colour}, {x + 6, 0, 0, 1, colour}, {x, 6, 0, 1, colour}};
    EXPECT_EQ(device->drawPrimitiveUP(HD_PT_TRIANGLELIST, 1, v, sizeof v[0]), HD_OK);
  };
  device->setRenderState(HD_RS_CULLMODE, HD_CULL_CW);
  triangle(0, 0xFFFF0000u);  // culled
  device->setRenderState(HD_RS_CULLMODE, HD_CULL_CCW);
  triangle(12, 0xFF00FF00u);  // drawn
  std::vector<uint32_t> pixels = readBack();
  EXPECT_EQ(pixels[1 * width_ + 1], kBlack);
  EXPECT_EQ(pixels[1 * width_ + 13], kGreen);
}

TEST_P(HostDeviceBackBufferTest, StencilCropsOnTheBackBufferAndInARenderTarget) {
  HostTexture* target = nullptr;
  ASSERT_EQ(device->createTexture(width_, height_, 1, HD_USAGE_RENDERTARGET, HD_FMT_A8R8G8B8, HD_POOL_DEFAULT, &target),
            HD_OK);
  HostSurface* targetSurface = nullptr;
  ASSERT_EQ(target->getSurfaceLevel(0, &targetSurface), HD_OK);
  HostSurface* back = nullptr;
  ASSERT_EQ(device->getBackBuffer(0, 0, &back), HD_OK);
  for (HostSurface* surface : {targetSurface, back}) {
    ASSERT_EQ(device->setRenderTarget(0, surface), HD_OK);
    SCOPED_TRACE(surface == back ? "back buffer" : "render target");
    device->clear(0, nullptr, HD_CLEAR_TARGET | HD_CLEAR_STENCIL, 0xFF000000u, 1, 0);
    // Stencil 1 on the top three rows of the left half, written without colour.
    device->setRenderState(HD_RS_STENCILENABLE, 1);
    device->setRenderState(HD_RS_STENCILFUNC, HD_CMP_ALWAYS);
    device->setRenderState(HD_RS_STENCILREF, 1);
    device->setRenderState(HD_RS_STENCILPASS, HD_STENCILOP_REPLACE);
    device->setRenderState(HD_RS_COLORWRITEENABLE, 0);
    rect(0, 0, 16, 3, 0xFFFFFFFFu);
    device->setRenderState(HD_RS_COLORWRITEENABLE, 0xF);
    device->setRenderState(HD_RS_STENCILPASS, HD_STENCILOP_KEEP);
    device->setRenderState(HD_RS_STENCILFUNC, HD_CMP_EQUAL);
    rect(0, 0, width_, height_, 0xFF0000FFu);
    device->setRenderState(HD_RS_STENCILENABLE, 0);
    expectFrame(readSurface(surface), [](uint32_t x, uint32_t y) { return x < 16 && y < 3 ? kBlue : kBlack; });
    if (surface == targetSurface) {
      ASSERT_EQ(device->setRenderTarget(0, back), HD_OK);
    }
  }
  back->release();
  targetSurface->release();
  target->release();
}

TEST_P(HostDeviceBackBufferTest, KeptFrameHasRowsTopFirst) {
  // Read from the back buffer it was presented from, and from the copy set aside while held.
  device->keepPresentedFrame(true);
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "held" : "in the back buffer");
    if (held) device->holdPresentedFrame();
    device->clear(0, nullptr, HD_CLEAR_TARGET, 0xFF000000u, 1, 0);
    rect(0, 0, 3, 2, 0xFFFF0000u);
    ASSERT_EQ(device->present(), HD_OK);
    if (held) device->clear(0, nullptr, HD_CLEAR_TARGET, 0xFF0000FFu, 1, 0);
    std::vector<uint32_t> frame;
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(device->readPresentedFrame(frame, &w, &h));
    ASSERT_EQ(w, width_);
    ASSERT_EQ(h, height_);
    for (uint32_t& p : frame) p &= 0xFFFFFF;
    expectFrame(frame, [](uint32_t x, uint32_t y) { return x < 3 && y < 2 ? kRed : kBlack; });
  }
}

TEST_P(HostDeviceBackBufferTest, ResetChoosesTheFormForTheNewSize) {
  // Across a reset to the other form and back, drawing keeps its rows.
  const Mode other = GetParam().direct ? Mode{"", 24, 12, false} : Mode{"", kWindowWidth, kWindowHeight, true};
  for (const Mode& mode : {other, GetParam()}) {
    HostPresentParameters params = device->params;
    params.backBufferWidth = width_ = mode.width;
    params.backBufferHeight = height_ = mode.height;
    ASSERT_EQ(device->reset(&params), HD_OK);
    EXPECT_EQ(device->directBackBuffer, mode.direct);
    device->setRenderState(HD_RS_LIGHTING, 0);
    device->setRenderState(HD_RS_ZENABLE, 0);
    device->clear(0, nullptr, HD_CLEAR_TARGET, 0xFF000000u, 1, 0);
    const uint32_t w = width_, h = height_;
    rect(static_cast<float>(w - 2), static_cast<float>(h - 1), static_cast<float>(w), static_cast<float>(h),
         0xFF00FF00u);  // bottom-right corner
    expectFrame(readBack(), [w, h](uint32_t x, uint32_t y) { return x >= w - 2 && y == h - 1 ? kGreen : kBlack; });
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, HostDeviceBackBufferTest,
                         ::testing::Values(Mode{"window", kWindowWidth, kWindowHeight, true},
                                           Mode{"offscreen", 24, 12, false}),
                         [](const ::testing::TestParamInfo<Mode>& info) { return std::string(info.param.name); });

}  // namespace
