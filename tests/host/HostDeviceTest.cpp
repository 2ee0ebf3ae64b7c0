// The device on GL: clears limited to the viewport, the pixel-centre and row conventions of drawing, depth,
// read-back, loss and reset.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/d3d/HostDevice.h"
#include "host/window/HostWindow.h"

namespace {

struct Vertex {
  float x, y, z;
  uint32_t colour;
};

class HostDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = HostWindow::create("device", 32, 16, false);
    ASSERT_NE(window, nullptr);
    HostPresentParameters params;
    params.backBufferWidth = 32;
    params.backBufferHeight = 16;
    ASSERT_EQ(HostDevice::create(window, HD_CREATE_MULTITHREADED, &params, &device), HD_OK);
    device->setRenderState(HD_RS_LIGHTING, 0);
    device->setRenderState(HD_RS_CULLMODE, HD_CULL_NONE);
    device->setRenderState(HD_RS_ZENABLE, 0);
  }
  void TearDown() override {
    if (device) device->release();
    if (window) window->destroy();
  }
  std::vector<uint32_t> readBack() {
    HostSurface* back = nullptr;
    EXPECT_EQ(device->getBackBuffer(0, 0, &back), HD_OK);
    HostSurface* copy = nullptr;
    EXPECT_EQ(device->createOffscreenPlainSurface(32, 16, HD_FMT_X8R8G8B8, HD_POOL_SYSTEMMEM, &copy), HD_OK);
    EXPECT_EQ(device->getRenderTargetData(back, copy), HD_OK);
    HostLockedRect locked;
    EXPECT_EQ(copy->lockRect(&locked, HD_LOCK_READONLY), HD_OK);
    EXPECT_EQ(locked.pitch, 32 * 4);
    std::vector<uint32_t> pixels(static_cast<uint32_t*>(locked.bits), static_cast<uint32_t*>(locked.bits) + 32 * 16);
    copy->unlockRect();
    copy->release();
    back->release();
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    return pixels;
  }
  // The game's 2D view: game units = pixels, y down, as the window sets it up.
  void gameView() {
    float projection[16] = {2.0f / 32, 0, 0, 0, 0, 2.0f / 16, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -16, 8, 0, 1};
    float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    device->setTransform(HD_TS_PROJECTION, projection);
    device->setTransform(HD_TS_VIEW, view);
    device->setTransform(HD_TS_WORLD, world);
  }
  void fill(float x1, float y1, float x2, float y2, uint32_t colour, float offset) {
    // Positions (x + offset, -(y + offset)) in the y-up world space.
    Vertex v[4] = {{x1 + offset, -(y1 + offset), 0, colour}, {x2 + offset, -(y1 + offset), 0, colour},
                   {x1 + offset, -(y2 + offset), 0, colour}, {x2 + offset, -(y2 + offset), 0, colour}};
    device->setFVF(HD_FVF_XYZ | HD_FVF_DIFFUSE);
    EXPECT_EQ(device->drawPrimitiveUP(HD_PT_TRIANGLESTRIP, 2, v, sizeof v[0]), HD_OK);
  }
  static int countColour(const std::vector<uint32_t>& pixels, uint32_t colour) {
    int n = 0;
    for (uint32_t p : pixels) n += p == colour;
    return n;
  }
  HostWindow* window = nullptr;
  HostDevice* device = nullptr;
};

TEST_F(HostDeviceTest, ClearIsLimitedToTheViewportAndTheRectangles) {
  EXPECT_EQ(device->clear(0, nullptr, HD_CLEAR_TARGET, 0xFF000000u, 1.0f, 0), HD_OK);
  HostViewport vp{4, 2, 8, 4, 0.0f, 1.0f};
  ASSERT_EQ(device->setViewport(&vp), HD_OK);
  EXPECT_EQ(device->clear(0, nullptr, HD_CLEAR_TARGET | HD_CLEAR_ZBUFFER, 0xFFFF0000u, 1.0f, 0), HD_OK);
  std::vector<uint32_t> pixels = readBack();
  EXPECT_EQ(countColour(pixels, 0xFF0000), 8 * 4);
  EXPECT_EQ(pixels[2 * 32 + 4], 0xFF0000u);   // row 0 is the top row
  EXPECT_EQ(pixels[5 * 32 + 11], 0xFF0000u);
  EXPECT_EQ(pixels[6 * 32 + 11], 0x000000u);
  // Rectangles are cut to the viewport.
  const int32_t rects[] = {0, 0, 6, 16};
  EXPECT_EQ(device->clear(1, rects, HD_CLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), HD_OK);
  pixels = readBack();
  EXPECT_EQ(countColour(pixels, 0x00FF00), 2 * 4);
  EXPECT_EQ(pixels[2 * 32 + 5], 0x00FF00u);
  // A viewport outside the render target is refused.
  HostViewport outside{30, 0, 8, 4, 0.0f, 1.0f};
  EXPECT_EQ(device->setViewport(&outside), HD_ERR_INVALIDCALL);
}

TEST_F(HostDeviceTest, HalfPixelShiftedQuadCoversExactlyItsPixels) {
  device->clear(0, nullptr, HD_CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  gameView();
  // The textured-draw convention: game (x, y) goes in as (x - 0.5, 0.5 - y).
  fill(2, 3, 6, 5, 0xFFFFFFFFu, -0.5f);
  std::vector<uint32_t> pixels = readBack();
  EXPECT_EQ(countColour(pixels, 0xFFFFFF), 4 * 2);
  for (int y = 3; y < 5; ++y)
    for (int x = 2; x < 6; ++x) EXPECT_EQ(pixels[y * 32 + x], 0xFFFFFFu) << x << "," << y;
}

TEST_F(HostDeviceTest, EdgesOnPixelCentresFollowTheTopLeftRule) {
  device->clear(0, nullptr, HD_CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  gameView();
  // Untextured shapes go in as (x, -y): their edges pass through pixel centres; the top and left ones count.
  fill(2, 3, 6, 5, 0xFFFFFFFFu, 0.0f);
  std::vector<uint32_t> pixels = readBack();
  EXPECT_EQ(countColour(pixels, 0xFFFFFF), 4 * 2);
  EXPECT_EQ(pixels[3 * 32 + 2], 0xFFFFFFu);
  EXPECT_EQ(pixels[4 * 32 + 5], 0xFFFFFFu);
  EXPECT_EQ(pixels[5 * 32 + 2], 0x000000u);
  EXPECT_EQ(pixels[3 * 32 + 6], 0x000000u);
}

TEST_F(HostDeviceTest, DepthRangeAndTest) {
  device->clear(0, nullptr, HD_CLEAR_TARGET | HD_CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  device->setTransform(HD_TS_PROJECTION, identity);
  device->setTransform(HD_TS_VIEW, identity);
  device->setTransform(HD_TS_WORLD, identity);
  device->setRenderState(HD_RS_ZENABLE, 1);
  device->setRenderState(HD_RS_ZWRITEENABLE, 1);
  device->setRenderState(HD_RS_ZFUNC, HD_CMP_LESSEQUAL);
  device->setFVF(HD_FVF_XYZ | HD_FVF_DIFFUSE);
  // A near red quad (z 0.25) over the left half, then a far green one (z 0.75) over everything.
  Vertex red[4] = {{-1, 1, 0.25f, 0xFFFF0000u}, {0, 1, 0.25f, 0xFFFF0000u}, {-1, -1, 0.25f, 0xFFFF0000u},
                   {0, -1, 0.25f, 0xFFFF0000u}};
  Vertex green[4] = {{-1, 1, 0.75f, 0xFF00FF00u}, {1, 1, 0.75f, 0xFF00FF00u}, {-1, -1, 0.75f, 0xFF00FF00u},
                     {1, -1, 0.75f, 0xFF00FF00u}};
  device->drawPrimitiveUP(HD_PT_TRIANGLESTRIP, 2, red, sizeof red[0]);
  device->drawPrimitiveUP(HD_PT_TRIANGLESTRIP, 2, green, sizeof green[0]);
  std::vector<uint32_t> pixels = readBack();
  EXPECT_EQ(pixels[8 * 32 + 4], 0xFF0000u);
  EXPECT_EQ(pixels[8 * 32 + 28], 0x00FF00u);
  // z beyond 1 is clipped away.
  Vertex far[4] = {{-1, 1, 1.5f, 0xFF0000FFu}, {1, 1, 1.5f, 0xFF0000FFu}, {-1, -1, 1.5f, 0xFF0000FFu},
                   {1, -1, 1.5f, 0xFF0000FFu}};
  device->setRenderState(HD_RS_ZENABLE, 0);
  device->drawPrimitiveUP(HD_PT_TRIANGLESTRIP, 2, far, sizeof far[0]);
  EXPECT_EQ(countColour(readBack(), 0x0000FF), 0);
}

TEST_F(HostDeviceTest, LossAndReset) {
  EXPECT_EQ(device->testCooperativeLevel(), HD_OK);
  device->simulateDeviceLoss(1, 1);
  EXPECT_EQ(device->testCooperativeLevel(), HD_ERR_DEVICELOST);
  EXPECT_EQ(device->present(), HD_ERR_DEVICELOST);
  HostPresentParameters params = device->params;
  EXPECT_EQ(device->reset(&params), HD_ERR_DEVICELOST);  // not resettable yet
  EXPECT_EQ(device->testCooperativeLevel(), HD_ERR_DEVICENOTRESET);
  EXPECT_EQ(device->reset(&params), HD_ERR_DEVICELOST);  // the failing reset asked for
  // A default-pool object still alive keeps the reset from working.
  HostSurface* depth = nullptr;
  ASSERT_EQ(device->createDepthStencilSurface(16, 16, HD_FMT_D24S8, &depth), HD_OK);
  EXPECT_EQ(device->reset(&params), HD_ERR_INVALIDCALL);
  depth->release();
  // So does an extra reference to the back buffer.
  HostSurface* back = nullptr;
  device->getBackBuffer(0, 0, &back);
  EXPECT_EQ(device->reset(&params), HD_ERR_INVALIDCALL);
  back->release();
  params.backBufferWidth = 20;
  params.backBufferHeight = 10;
  EXPECT_EQ(device->reset(&params), HD_OK);
  EXPECT_EQ(device->testCooperativeLevel(), HD_OK);
  HostViewport vp;
  device->getViewport(&vp);
  EXPECT_EQ(vp.width, 20u);
  uint32_t lighting = 0;
  device->getRenderState(HD_RS_LIGHTING, &lighting);
  EXPECT_EQ(lighting, 1u);  // states return to their defaults
  EXPECT_EQ(device->present(), HD_OK);
}

TEST_F(HostDeviceTest, KeptFrameIsTheLastPresentedOneUntilTheNextFrameDrawsUnlessHeld) {
  std::vector<uint32_t> frame;
  uint32_t w = 0, h = 0;
  device->clear(0, nullptr, HD_CLEAR_TARGET, 0xFF654321u, 1.0f, 0);
  device->present();
  EXPECT_FALSE(device->readPresentedFrame(frame, &w, &h));  // not keeping
  device->keepPresentedFrame(true);
  EXPECT_FALSE(device->readPresentedFrame(frame, &w, &h));  // nothing presented since
  device->clear(0, nullptr, HD_CLEAR_TARGET, 0xFF123456u, 1.0f, 0);
  device->present();
  ASSERT_TRUE(device->readPresentedFrame(frame, &w, &h));
  EXPECT_EQ(w, 32u);
  EXPECT_EQ(h, 16u);
  for (uint32_t p : frame) ASSERT_EQ(p & 0xFFFFFF, 0x123456u);
  // The next frame draws over it: without holding, it is gone rather than read half drawn.
  device->clear(0, nullptr, HD_CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  EXPECT_FALSE(device->readPresentedFrame(frame, &w, &h));
  // Held, it is set aside before the next frame draws; each present makes the new frame the one read.
  device->holdPresentedFrame();
  device->clear(0, nullptr, HD_CLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
  device->present();
  gameView();
  fill(0, 0, 32, 16, 0xFF00FF00u, 0);  // the next frame, drawn and never presented
  ASSERT_TRUE(device->readPresentedFrame(frame, &w, &h));
  for (uint32_t p : frame) ASSERT_EQ(p & 0xFFFFFF, 0x0000FFu);
  device->present();
  ASSERT_TRUE(device->readPresentedFrame(frame, &w, &h));
  for (uint32_t p : frame) ASSERT_EQ(p & 0xFFFFFF, 0x00FF00u);
  // Drawing into a render target leaves the presented frame where it is.
  HostTexture* target = nullptr;
  ASSERT_EQ(device->createTexture(8, 8, 1, HD_USAGE_RENDERTARGET, HD_FMT_A8R8G8B8, HD_POOL_DEFAULT, &target), HD_OK);
  HostSurface* targetSurface = nullptr;
  ASSERT_EQ(target->getSurfaceLevel(0, &targetSurface), HD_OK);
  HostSurface* back = nullptr;
  device->getBackBuffer(0, 0, &back);
  ASSERT_EQ(device->setRenderTarget(0, targetSurface), HD_OK);
  device->clear(0, nullptr, HD_CLEAR_TARGET, 0xFFFF0000u, 1.0f, 0);
  ASSERT_EQ(device->setRenderTarget(0, back), HD_OK);
  ASSERT_TRUE(device->readPresentedFrame(frame, &w, &h));
  for (uint32_t p : frame) ASSERT_EQ(p & 0xFFFFFF, 0x00FF00u);
  back->release();
  targetSurface->release();
  target->release();
}

TEST(HostDeviceFormats, Checks) {
  EXPECT_EQ(HostDevice::checkDeviceFormat(HD_FMT_X8R8G8B8, 0, HD_RTYPE_TEXTURE, HD_FMT_DXT5), HD_OK);
  EXPECT_EQ(HostDevice::checkDeviceFormat(HD_FMT_X8R8G8B8, HD_USAGE_RENDERTARGET, HD_RTYPE_TEXTURE, HD_FMT_DXT1),
            HD_ERR_NOTAVAILABLE);
  EXPECT_EQ(HostDevice::checkDeviceFormat(HD_FMT_X8R8G8B8, HD_USAGE_DEPTHSTENCIL, HD_RTYPE_SURFACE, HD_FMT_D24S8),
            HD_OK);
  EXPECT_EQ(HostDevice::checkDeviceFormat(HD_FMT_X8R8G8B8, HD_USAGE_DEPTHSTENCIL, HD_RTYPE_SURFACE, HD_FMT_D15S1),
            HD_ERR_NOTAVAILABLE);
  EXPECT_EQ(HostDevice::checkDeviceType(HD_FMT_X8R8G8B8, HD_FMT_X8R8G8B8, false), HD_OK);
  EXPECT_EQ(HostDevice::checkDeviceType(HD_FMT_R5G6B5, HD_FMT_R5G6B5, false), HD_ERR_NOTAVAILABLE);
}

}  // namespace
