// A simulated device loss: frames skip presentation while lost, one reset per frame once resettable, render
// targets learn that their content was lost, failed resets are retried, mode changes wait for the device.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/window/HostWindow.h"
#include "platform/KGraphic.h"
#include "platform/KSystem.h"
#include "platform/KWindowD3D9.h"

namespace {

// Copies at most 64 KiB of the log buffer. The tests search the result for messages.
std::string logText() {
  std::vector<char> text(1 << 16);
  logBufferText(text.data(), static_cast<int>(text.size()));
  return std::string(text.data());
}

class DeviceLossTest : public ::testing::Test {
 protected:
  // Automation is reset before the 128 x 96 window opens, and the log is cleared afterwards, so
  // each test sees only its own messages.
  void SetUp() override {
    hostSetAutomation(HostAutomation());
    g_rendererType = 3;
    ASSERT_TRUE(window.openGameWindow(128, 96, -1, true, "loss", 0));
    clearLogBuffer();
  }
  void TearDown() override { window.shutdownDevice(); }
  KWindowD3D9 window;
};

TEST_F(DeviceLossTest, LostFramesAreNotPresentedAndTheDeviceIsResetOnce) {
  std::unique_ptr<KGraphic> target(createGraphic());
  ASSERT_TRUE(target->createRenderTarget(64, 64, true, true, false));
  EXPECT_TRUE(target->takeContentLost() == false);
  int presents = window.device->presentedFrames();
  window.device->simulateDeviceLoss(2);
  // The first lost flip only marks the window as resetting. No reset is logged until a flip finds
  // the device resettable, which here is the third.
  window.flipBackBuffer(false);
  EXPECT_EQ(window.resetting, 1);
  window.flipBackBuffer(false);
  EXPECT_EQ(window.device->presentedFrames(), presents);
  EXPECT_EQ(logText().find("D3D9: device lost, resetting"), std::string::npos);
  window.flipBackBuffer(false);  // now resettable
  EXPECT_NE(logText().find("D3D9: device lost, resetting"), std::string::npos);
  EXPECT_EQ(window.resetting, 0);
  EXPECT_EQ(window.inScene, 1);
  EXPECT_EQ(window.device->presentedFrames(), presents + 3);  // two black frames, then the frame
  // takeContentLost reports the loss once and then clears it.
  EXPECT_TRUE(target->takeContentLost());
  EXPECT_FALSE(target->takeContentLost());
  // Drawing works again on the rebuilt target and the back buffer.
  target->startRenderToTarget();
  target->endRenderToTarget();
  window.flipBackBuffer(false);
  EXPECT_EQ(window.device->presentedFrames(), presents + 4);
}

TEST_F(DeviceLossTest, AFailedResetIsRetriedNextFrame) {
  // The second argument makes one reset fail. The failure is logged under the caller's name, and
  // the next flip retries and succeeds.
  window.device->simulateDeviceLoss(0, 1);
  window.flipBackBuffer(false);
  EXPECT_NE(logText().find("D3D9: Reset returned 0x88760868 for flipBackBuffer, ERROR"), std::string::npos);
  EXPECT_EQ(window.resetting, 1);
  window.flipBackBuffer(false);
  EXPECT_EQ(window.resetting, 0);
  EXPECT_FALSE(window.device->isLost());
}

TEST_F(DeviceLossTest, SetMaxFrameRateLeavesAFailedResetToTheNextFrame) {
  window.device->simulateDeviceLoss(0);  // lost: a reset fails until the device reports it can be reset
  // The reset for the new interval fails while the device is lost, so the window stays resetting
  // and out of a scene. The next flip completes the reset, and the immediate interval chosen by -1
  // is kept.
  window.setMaxFrameRate(-1);
  EXPECT_NE(logText().find("D3D9: Reset returned 0x88760868 for setMaxFrameRate, ERROR"), std::string::npos);
  EXPECT_EQ(window.resetting, 1);
  EXPECT_EQ(window.inScene, 0);
  window.flipBackBuffer(false);
  EXPECT_EQ(window.resetting, 0);
  EXPECT_EQ(window.inScene, 1);
  EXPECT_EQ(KWindowD3D9::presentParameters.presentationInterval, HD_PRESENT_INTERVAL_IMMEDIATE);
}

TEST_F(DeviceLossTest, ToggleWaitsForTheDeviceAndLogsTheFirstWait) {
  window.device->simulateDeviceLoss(3);
  // toggleFullScreen waits for the lost device instead of failing. It logs only the first failed
  // check, then switches the mode.
  EXPECT_TRUE(window.toggleFullScreen(true, 0));
  std::string log = logText();
  EXPECT_NE(log.find("D3D8: waiting for device in toggleFullScreen, TestCooperativeLevel returned 0x88760868"),
            std::string::npos);
  EXPECT_EQ(log.find("TestCooperativeLevel returned", log.find("TestCooperativeLevel returned") + 1),
            std::string::npos);  // only the first failed try
  EXPECT_NE(log.find("D3D9: toggling display mode to fullscreen, depth 32"), std::string::npos);
  EXPECT_FALSE(window.device->isLost());
  EXPECT_EQ(window.resetting, 0);
  EXPECT_EQ(window.fullScreen, 1);
}

TEST_F(DeviceLossTest, ClipRegionsAreLeftAloneWhileResetting) {
  window.device->simulateDeviceLoss(5);
  window.flipBackBuffer(false);
  ASSERT_EQ(window.resetting, 1);
  // While the window is resetting, the clip region stays inactive.
  window.setClipRegion(true, 0, 0, 10, 10);
  EXPECT_EQ(window.clipActive, 0);
}

}  // namespace
