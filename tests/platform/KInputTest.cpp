// Input state: pointer mapping and polling, the keyboard-driven cursor, pointer visibility, warping and the
// software cursor.
#include <gtest/gtest.h>

#include <vector>

#include "host/window/HostWindow.h"
#include "platform/KInput.h"
#include "platform/KPixelImage.h"
#include "platform/KSystem.h"
#include "platform/KWindowD3D9.h"

namespace {

TEST(InputWithoutWindow, PointerIsZeroAndMappingReportsChanges) {
  // With no window bound, both pointer readers return 0. setPointerMapping returns true only when
  // its values change: the repeated call returns false, and changing the last value from 0.5 to
  // 0.25 returns true again.
  g_input.window = nullptr;
  EXPECT_EQ(pointerGameX(), 0);
  EXPECT_EQ(mouseY(), 0);
  EXPECT_TRUE(setPointerMapping(3, 4, 0.5f, 0.5f));
  EXPECT_FALSE(setPointerMapping(3, 4, 0.5f, 0.5f));
  EXPECT_TRUE(setPointerMapping(3, 4, 0.5f, 0.25f));
  warpPointer(10, 10);  // nothing without a window
}

TEST(InputWithoutWindow, ConcealTwiceRevealOnceLeavesThePointerVisible) {
  // Two conceals and one reveal end with the host show count at or above zero and pointerHidden
  // false, so a second conceal does not need a second reveal.
  concealPointer();
  EXPECT_LT(hostPointerShowCount(), 0);
  concealPointer();
  EXPECT_TRUE(g_input.pointerHidden);
  revealPointer();
  EXPECT_GE(hostPointerShowCount(), 0);
  EXPECT_FALSE(g_input.pointerHidden);
}

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hostSetAutomation(HostAutomation());
    g_rendererType = 3;
    // A 512 x 384 window against a 1024 x 768 game gives a scale of 2 on each axis. The latches
    // are cleared so a press from an earlier test cannot carry over.
    window.setWindowedSize(512, 384);
    ASSERT_TRUE(window.openGameWindow(1024, 768, -1, true, "input", 0));
    g_input.latchedLeft = g_input.latchedRight = 0;
  }
  void TearDown() override {
    window.shutdownDevice();
    // Shutting the device down must unbind the shared input state from the window.
    EXPECT_EQ(g_input.window, nullptr);
  }
  KWindowD3D9 window;
};

TEST_F(InputTest, MouseModeReadsTheScaledPointer) {
  EXPECT_EQ(g_input.window, &window);
  EXPECT_FLOAT_EQ(g_input.scaleX, 2.0f);
  window.hwnd->warpPointer(100, 50);
  EXPECT_EQ(mouseX(), 200);
  EXPECT_EQ(mouseY(), 100);
  EXPECT_EQ(pointerGameX(), 201);  // (100 + 0.5) x 2
  // warpPointer takes game units and divides them by the scale, so 600 x 300 lands at 300 x 150 on
  // the host.
  warpPointer(600, 300);
  int x = 0, y = 0;
  window.hwnd->pointerPosition(&x, &y);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 150);
}

TEST_F(InputTest, KeyboardCursorMovesByTheSpeedAndStaysInside) {
  g_input.mouseMode = false;
  g_input.cursorSpeed = 5.5f;
  g_input.virtualX = 12;
  window.hwnd->setKeyHeld(HW_VK_LEFT, true);
  // 12 - 5.5 = 6.5 would pass the 10-unit margin, so the cursor stops at 10, and a second poll
  // keeps it there.
  EXPECT_EQ(mouseX(), 10);
  EXPECT_EQ(mouseX(), 10);
  window.hwnd->setKeyHeld(HW_VK_LEFT, false);
  window.hwnd->setKeyHeld(HW_VK_RIGHT, true);
  // 10 + 5.5 = 15.5, kept as 15.
  EXPECT_EQ(mouseX(), 15);
  window.hwnd->setKeyHeld(HW_VK_RIGHT, false);
  g_input.virtualY = 755;
  window.hwnd->setKeyHeld(HW_VK_DOWN, true);
  EXPECT_EQ(mouseY(), 758);  // gameHeight - 10
  window.hwnd->setKeyHeld(HW_VK_DOWN, false);
  // The system pointer follows the keyboard cursor.
  int x = 0, y = 0;
  window.hwnd->pointerPosition(&x, &y);
  EXPECT_EQ(x, 7);  // 15 / 2
  EXPECT_EQ(y, 379);
  EXPECT_EQ(pointerGameX(), 15);
  // Return stands for the button.
  EXPECT_FALSE(mouseButtonDown());
  window.hwnd->setKeyHeld(HW_VK_RETURN, true);
  EXPECT_TRUE(mouseButtonDown());
  window.hwnd->setKeyHeld(HW_VK_RETURN, false);
  // g_input is global, so mouse mode is restored for the tests that follow.
  g_input.mouseMode = true;
}

TEST_F(InputTest, LatchedPressOutlivesTheRelease) {
  window.handleMessage(HW_WM_LBUTTONDOWN, HW_MK_LBUTTON, 0);
  // The release arrives before the poll, and the latch keeps the press visible.
  window.handleMessage(HW_WM_LBUTTONUP, 0, 0);
  EXPECT_TRUE(mouseButtonDown());
  g_input.latchedLeft = 0;  // the end of a logic tick
  EXPECT_FALSE(mouseButtonDown());
}

TEST_F(InputTest, SoftwareCursorIsDrawnOnePixelUpAndLeftOfThePointer) {
  window.changeGameSize(512, 384);  // one game unit per pixel
  window.enableSoftwareCursor(true);
  window.setClearColour(0.5f, 0.5f, 0.5f, 1);
  window.setView(0, 0, 0, 1, true);
  window.hwnd->warpPointer(50, 40);
  window.flipBackBuffer(false);
  KPixelImage shot;
  ASSERT_TRUE(window.getBackBufferAsImage(512, 384, &shot));
  auto at = [&](int x, int y) { return shot.pixels[y * 512 + x] & 0xFFFFFF; };
  // Black outline at the hot spot, white inside, the background around it.
  EXPECT_EQ(at(49, 39), 0x000000u);
  EXPECT_EQ(at(50, 41), 0xFFFFFFu);
  EXPECT_EQ(at(48, 39), 0x7F7F7Fu);
  EXPECT_EQ(at(49, 38), 0x7F7F7Fu);
}

}  // namespace
