// Views, clip regions, the transform stack and the 3D states of the window, checked on the device's state and
// on drawn pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "host/window/HostWindow.h"
#include "platform/KGraphic.h"
#include "platform/KSystem.h"
#include "platform/KWindowD3D9.h"

namespace {

// Each test gets a freshly opened 200 x 100 window and a graphic from createGraphic, so the pixel
// helpers below index the back buffer as 200 columns by 100 rows.
class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hostSetAutomation(HostAutomation());
    // g_rendererType is set before openGameWindow, the call that opens the device.
    g_rendererType = 3;
    ASSERT_TRUE(window.openGameWindow(200, 100, -1, true, "view", 0));
    graphic.reset(createGraphic());
    ASSERT_NE(graphic, nullptr);
    // With opaque black as the background, only drawn white pixels read as 0xFFFFFF in whiteBox.
    window.setClearColour(0, 0, 0, 1);
  }
  void TearDown() override {
    // The graphic is released while the device still exists; shutdownDevice comes last.
    graphic.reset();
    window.shutdownDevice();
  }
  // Copies the back buffer into a system-memory surface with getRenderTargetData and returns it
  // row by row, so pixel (x, y) sits at y * 200 + x.
  std::vector<uint32_t> pixels() {
    HostSurface* back = nullptr;
    window.device->getBackBuffer(0, 0, &back);
    HostSurface* copy = nullptr;
    window.device->createOffscreenPlainSurface(200, 100, HD_FMT_X8R8G8B8, HD_POOL_SYSTEMMEM, &copy);
    EXPECT_EQ(window.device->getRenderTargetData(back, copy), HD_OK);
    std::vector<uint32_t> result = copy->memory;
    copy->release();
    back->release();
    // Clears the top byte of each pixel, leaving 0xRRGGBB for comparisons.
    for (uint32_t& p : result) p &= 0xFFFFFF;
    return result;
  }
  // The bounding box of white pixels: left, top, right, bottom (exclusive); all -1 when none.
  std::vector<int> whiteBox() {
    std::vector<uint32_t> p = pixels();
    // The start values lie outside the surface, so the first white pixel replaces them. Right and
    // bottom take x + 1 and y + 1, so a white run over columns 10 to 29 gives left 10 and right
    // 30.
    int l = 1000, t = 1000, r = -1, b = -1;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x)
        if (p[y * 200 + x] == 0xFFFFFF) {
          l = std::min(l, x);
          t = std::min(t, y);
          r = std::max(r, x + 1);
          b = std::max(b, y + 1);
        }
    // r is still -1 only when no pixel was white.
    if (r < 0) return {-1, -1, -1, -1};
    return {l, t, r, b};
  }
  HostViewport viewport() {
    HostViewport vp;
    window.device->getViewport(&vp);
    return vp;
  }
  KMatrix deviceView() {
    KMatrix m;
    // Read back from the device, so the test checks the matrix that was actually set; row 3 holds
    // the translation, which is where the stack tests look.
    window.device->getTransform(HD_TS_VIEW, &m.m[0][0]);
    return m;
  }
  // Compares element by element within 1e-4, since the matrices come from float products.
  static bool same(const KMatrix& a, const KMatrix& b) {
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        if (std::fabs(a.m[i][j] - b.m[i][j]) > 1e-4f) return false;
    return true;
  }
  KWindowD3D9 window;
  std::unique_ptr<KGraphic> graphic;
};

TEST_F(ViewTest, PlainViewMapsGameUnitsOntoPixels) {
  window.setView(0, 0, 0, 1, true);
  // With no offset, angle 0 and zoom 1, a game unit is one pixel, so the box equals the
  // rectangle's corners.
  graphic->fillRectangle(10, 20, 30, 25, 1, 1, 1, 1);
  EXPECT_EQ(whiteBox(), (std::vector<int>{10, 20, 30, 25}));
}

TEST_F(ViewTest, RotationAndZoomActAboutTheCentreAndTheOffsetComesAfter) {
  // A 20 x 10 rectangle centred on the game's centre (100, 50).
  window.setView(0, 0, 90, 2, true);
  graphic->fillRectangle(90, 45, 110, 55, 1, 1, 1, 1);
  // Turning 90 degrees about (100, 50) makes the 20 x 10 rectangle 10 x 20, and zoom 2 makes it 20
  // x 40 around the same centre: 90 to 110 across, 30 to 70 down.
  EXPECT_EQ(whiteBox(), (std::vector<int>{90, 30, 110, 70}));  // turned upright, doubled
  // setView clears to the clear colour, so only the second rectangle remains. Zoom 2 gives 80 to
  // 120 by 40 to 60, and the offset then adds 10 pixels, not 20.
  window.setView(10, 0, 0, 2, true);
  graphic->fillRectangle(90, 45, 110, 55, 1, 1, 1, 1);
  EXPECT_EQ(whiteBox(), (std::vector<int>{90, 40, 130, 60}));  // the offset is not zoomed
}

TEST_F(ViewTest, ClipRegionLimitsDrawingWithoutMovingIt) {
  window.setView(0, 0, 0, 1, true);
  // The clip becomes the device viewport: top left at 50, 25, size 100 x 50.
  window.setClipRegion(true, 50, 25, 150, 75);
  HostViewport vp = viewport();
  EXPECT_EQ(vp.x, 50u);
  EXPECT_EQ(vp.y, 25u);
  EXPECT_EQ(vp.width, 100u);
  EXPECT_EQ(vp.height, 50u);
  graphic->fillRectangle(0, 0, 200, 100, 1, 1, 1, 1);
  // The full-game fill is cut at the clip's edges, not squeezed into it, so pixels keep their game
  // positions.
  EXPECT_EQ(whiteBox(), (std::vector<int>{50, 25, 150, 75}));
  window.setView(0, 0, 0, 1, true);  // a new view removes the clip
  EXPECT_EQ(window.clipActive, 0);
  window.setClipRegion(true, 50, 25, 150, 75);
  graphic->fillRectangle(60, 30, 70, 40, 1, 1, 1, 1);
  EXPECT_EQ(whiteBox(), (std::vector<int>{60, 30, 70, 40}));
  window.setClipRegion(false, 0, 0, 0, 0);
  EXPECT_EQ(viewport().width, 200u);
  graphic->fillRectangle(0, 0, 5, 5, 1, 1, 1, 1);
  // Nothing clears between these draws, so the box joins the earlier 60..70 by 30..40 rectangle
  // with the new one at the origin.
  EXPECT_EQ(whiteBox(), (std::vector<int>{0, 0, 70, 40}));
}

TEST_F(ViewTest, ClipRectanglesAreClampedAndMayBeEmpty) {
  // Each edge is clamped to the window: -50 and -10 become 0 and 300 becomes 200, leaving a 200 x
  // 40 viewport, and clipRight keeps the clamped value.
  window.setClipRegion(true, -50, -10, 300, 40);
  HostViewport vp = viewport();
  EXPECT_EQ(vp.x, 0u);
  EXPECT_EQ(vp.y, 0u);
  EXPECT_EQ(vp.width, 200u);
  EXPECT_EQ(vp.height, 40u);
  EXPECT_EQ(window.clipRight, 200.0f);
  // Left equal to right gives a viewport of width 0, under which a fill draws nothing.
  window.setClipRegion(true, 50, 10, 50, 90);
  EXPECT_EQ(viewport().width, 0u);
  window.setView(0, 0, 0, 1, true);
  window.setClipRegion(true, 50, 10, 50, 90);
  graphic->fillRectangle(0, 0, 200, 100, 1, 1, 1, 1);
  EXPECT_EQ(whiteBox(), (std::vector<int>{-1, -1, -1, -1}));
  // Nothing happens while the device is being reset.
  window.setClipRegion(false, 0, 0, 0, 0);
  // While resetting is set, setClipRegion changes nothing, so clipActive stays 0 from the call
  // before.
  window.resetting = 1;
  window.setClipRegion(true, 10, 10, 20, 20);
  EXPECT_EQ(window.clipActive, 0);
  window.resetting = 0;
}

TEST_F(ViewTest, TransformStackHoldsThirtyNineLevels) {
  window.resetView();
  KMatrix base = deviceView();
  // Thirty-nine translations by 1 move the view's x by 39, so each level adds onto the one below.
  for (int i = 0; i < 39; ++i) window.pushTranslation(1, 0, 0);
  EXPECT_EQ(window.transformDepth(), 39);
  KMatrix deepest = deviceView();
  EXPECT_FLOAT_EQ(deepest.m[3][0], base.m[3][0] + 39);
  window.pushTranslation(1, 0, 0);
  window.pushScale(2, 2, 1);
  window.pushTransform(5, 5, 1, 1, 0, 0);
  // Past level 39 every kind of push is dropped whole: neither the depth nor the device's view
  // changes.
  EXPECT_EQ(window.transformDepth(), 39);
  EXPECT_TRUE(same(deviceView(), deepest));
  window.popTransform();
  // Popping from 39 uncovers level 38, which is one unit less.
  EXPECT_FLOAT_EQ(deviceView().m[3][0], base.m[3][0] + 38);
  window.resetView();
  EXPECT_EQ(window.transformDepth(), 0);
  window.popTransform();  // nothing at level 0
  EXPECT_TRUE(same(deviceView(), base));
}

TEST_F(ViewTest, PushTransformOrdersAndTranslationNegatesY) {
  window.resetView();
  KMatrix base = deviceView();
  window.pushTranslation(3, 4, 0);
  // pushTranslation negates y, so 4 becomes -4 in the device's view.
  EXPECT_FLOAT_EQ(deviceView().m[3][1], base.m[3][1] - 4);
  window.popTransform();
  // Scale then translate (order 0) does not scale the translation; translate then scale (order 4) does.
  window.pushTransform(10, 0, 2, 2, 0, 0);
  float scaledFirst = deviceView().m[3][0];
  window.popTransform();
  window.pushTransform(10, 0, 2, 2, 0, 4);
  float translatedFirst = deviceView().m[3][0];
  window.popTransform();
  EXPECT_FLOAT_EQ(scaledFirst, base.m[3][0] + 10);
  // With order 0 the translation of 10 goes on unscaled; with order 4 it is multiplied by the
  // scale of 2, giving 20.
  EXPECT_FLOAT_EQ(translatedFirst, base.m[3][0] + 2 * 10);
  // An unknown order raises the level and leaves the device alone.
  window.pushTranslation(7, 0, 0);
  KMatrix before = deviceView();
  window.pushTransform(1, 1, 3, 3, 45, 9);
  // Order 9 still counts as a level, so the depth is 2 counting the translation below it, yet
  // neither the device nor currentViewMatrix moves.
  EXPECT_EQ(window.transformDepth(), 2);
  EXPECT_TRUE(same(deviceView(), before));
  EXPECT_TRUE(same(window.currentViewMatrix(), before));
}

TEST_F(ViewTest, DeviceTransformsAndThreeDStates) {
  KMatrix m = matrixScaling(2, 3, 4);
  window.setDeviceTransform(0, m);
  KMatrix projection;
  window.device->getTransform(HD_TS_PROJECTION, &projection.m[0][0]);
  // Index 0 sets the projection to the product of matrixHalfPixel and m rather than to m alone.
  EXPECT_TRUE(same(projection, matrixMultiply(matrixHalfPixel(), m)));
  KMatrix view = deviceView();
  // Index 3 leaves the view as it was.
  window.setDeviceTransform(3, matrixScaling(9, 9, 9));
  EXPECT_TRUE(same(deviceView(), view));
  // Index 1 writes m to the view as given.
  window.setDeviceTransform(1, m);
  EXPECT_TRUE(same(deviceView(), m));

  auto state = [&](HostRenderState s) {
    uint32_t v = 0;
    window.device->getRenderState(s, &v);
    return v;
  };
  window.setDepthState(true, true, 2);
  // setDepthState(true, true, 2) turns on the depth test and depth writes and selects
  // counter-clockwise culling.
  EXPECT_EQ(state(HD_RS_ZENABLE), 1u);
  EXPECT_EQ(state(HD_RS_ZWRITEENABLE), 1u);
  EXPECT_EQ(state(HD_RS_CULLMODE), static_cast<uint32_t>(HD_CULL_CCW));
  window.enableLighting(1, 0.5f, 0, 1);
  EXPECT_EQ(state(HD_RS_LIGHTING), 1u);
  // Channels are scaled by 255 and truncated: 0.5 gives 127.5, stored as 0x7F, and 1 gives 0xFF.
  EXPECT_EQ(state(HD_RS_AMBIENT), 0xFFFF7F00u);
  KWindowLight light{1, {1, 1, 1, 1}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
  window.setLight(2, &light);
  // Slot 2 is switched on and filled as a directional light whose z direction on the device is -1.
  EXPECT_TRUE(window.device->lightEnabled[2]);
  EXPECT_EQ(window.device->lights[2].type, HD_LIGHT_DIRECTIONAL);
  EXPECT_EQ(window.device->lights[2].direction[2], -1.0f);
  window.setLight(8, &light);  // ignored
  // A null light switches the slot off.
  window.setLight(2, nullptr);
  EXPECT_FALSE(window.device->lightEnabled[2]);
  window.reset3dState();
  // reset3dState turns depth and lighting off, sets culling to none and sets the ambient colour to
  // 0.
  EXPECT_EQ(state(HD_RS_ZENABLE), 0u);
  EXPECT_EQ(state(HD_RS_LIGHTING), 0u);
  EXPECT_EQ(state(HD_RS_CULLMODE), static_cast<uint32_t>(HD_CULL_NONE));
  EXPECT_EQ(state(HD_RS_AMBIENT), 0u);
}

TEST_F(ViewTest, ClearColourPacksTruncatedChannels) {
  window.setClearColour(1, 0.5f, 0.25f, 1);
  // 1 gives 0xFF, 0.5 gives 127.5 truncated to 0x7F and 0.25 gives 63.75 truncated to 0x3F, packed
  // with alpha on top.
  EXPECT_EQ(window.clearColour, 0xFFFF7F3Fu);
  window.setView(0, 0, 0, 1, true);
  // setView clears the back buffer to that colour. Pixel 5000 is row 25, column 0, and pixels()
  // has already dropped the alpha.
  EXPECT_EQ(pixels()[5000], 0xFF7F3Fu);
}

}  // namespace
