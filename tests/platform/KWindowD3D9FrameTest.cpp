// Frame presentation: the frame-rate limiter and the frame-time average on a fake clock, the fixed frame
// time setting, presentation changes of setMaxFrameRate, the inactive wait and the close-after-frames setting.
#include <gtest/gtest.h>

#include <vector>

#include "host/window/HostWindow.h"
#include "platform/KWindowD3D9.h"

namespace {

int fakeNow = 0;
int sleeps = 0;
int fakeClock() { return fakeNow; }
void fakeSleep(int ms) {
  fakeNow += ms;
  ++sleeps;
}

std::vector<KWindowEvent> received;
KWindowD3D9* activeWindow = nullptr;
int deactivations = 0;
bool quitOnFirstDeactivation = false;
bool armed = false;  // react to deactivations (those of the inactive wait)

bool record(KWindowEvent* event) {
  received.push_back(*event);
  if (armed && event->type == KEV_DEACTIVATED && activeWindow && activeWindow->hwnd) {
    ++deactivations;
    if (quitOnFirstDeactivation) {
      activeWindow->setQuitRequested(true);
    } else {
      // Each wait finds one message; the third deactivation gives the focus back.
      activeWindow->hwnd->postMessage(HostMessage{HW_WM_MOUSEMOVE, 0, 0});
      if (deactivations == 3) activeWindow->hwnd->simulateFocus(true);
    }
  }
  return true;
}

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hostSetAutomation(HostAutomation());
    fakeNow = 1000;
    sleeps = 0;
    received.clear();
    deactivations = 0;
    quitOnFirstDeactivation = false;
    armed = false;
    KWindowD3D9::setClockForTesting(fakeClock, fakeSleep);
    ASSERT_TRUE(window.openGameWindow(320, 240, -1, true, "frames", 0));
    activeWindow = &window;
  }
  void TearDown() override {
    activeWindow = nullptr;
    window.shutdownDevice();
    KWindowD3D9::setClockForTesting(nullptr, nullptr);
    hostSetAutomation(HostAutomation());
  }
  // One frame of `work` milliseconds; returns the frame time recorded.
  double frame(int work) {
    fakeNow += work;
    window.flipBackBuffer(true);
    return window.frameTimes[7];
  }
  KWindowD3D9 window;
};

TEST_F(FrameTest, LimiterAtSixtyKeepsTheAverageAtSixteenPointSixSeven) {
  window.setMaxFrameRate(60);
  frame(5);  // the first frame after opening measures 0
  EXPECT_EQ(window.frameTimes[7], 0.0);
  int total = 0;
  for (int i = 0; i < 30; ++i) {
    double t = frame(5);
    EXPECT_TRUE(t == 16.0 || t == 17.0) << t;
    total += static_cast<int>(t);
  }
  EXPECT_NEAR(total / 30.0, 1000.0 / 60.0, 0.05);
  EXPECT_NEAR(window.averageFrameTime(), 1000.0 / 60.0, 0.2);
  EXPECT_GT(sleeps, 0);
}

TEST_F(FrameTest, ASlowFrameIsMadeUpByFramesThatDoNotSleep) {
  window.setMaxFrameRate(50);
  frame(5);
  frame(5);
  EXPECT_EQ(window.frameTimes[7], 20.0);
  EXPECT_EQ(frame(50), 50.0);
  int before = sleeps;
  EXPECT_EQ(frame(12), 12.0);  // the carry of -30 lets the next frames run early
  EXPECT_EQ(sleeps, before);
}

TEST_F(FrameTest, StallIsClampedAndResetGivesAZeroFrame) {
  frame(10);
  EXPECT_EQ(frame(3000), 2000.0);
  window.resetFrameTiming();
  EXPECT_EQ(window.averageFrameTime(), 16.666666666666668);
  EXPECT_EQ(frame(10), 0.0);
  EXPECT_EQ(window.averageFrameTime(), 16.666666666666668);
  EXPECT_EQ(frame(10), 10.0);
  EXPECT_EQ(window.averageFrameTime(), 5.0);  // only the frames since the reset count
  for (int i = 0; i < 10; ++i) frame(8);
  EXPECT_EQ(window.frameTimeCount, 8);
  EXPECT_EQ(window.averageFrameTime(), 8.0);
}

TEST_F(FrameTest, FixedFrameTimeNeverSleeps) {
  HostAutomation settings;
  settings.fixedFrameMs = 25;
  hostSetAutomation(settings);
  window.setMaxFrameRate(60);
  frame(1);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(frame(1), 25.0);
  EXPECT_EQ(sleeps, 0);
  EXPECT_EQ(window.averageFrameTime(), 25.0);
}

TEST_F(FrameTest, OnlyCrossingZeroChangesThePresentation) {
  window.setMaxFrameRate(60);
  int presents = window.device->presentedFrames();
  window.setMaxFrameRate(30);
  EXPECT_EQ(window.device->presentedFrames(), presents);
  window.setMaxFrameRate(-1);
  EXPECT_EQ(window.device->presentedFrames(), presents + 2);  // two black frames after the reset
  EXPECT_EQ(KWindowD3D9::presentParameters.presentationInterval, HD_PRESENT_INTERVAL_IMMEDIATE);
  EXPECT_EQ(window.inScene, 1);
  EXPECT_EQ(window.resetting, 0);
  window.setMaxFrameRate(0);
  EXPECT_EQ(KWindowD3D9::presentParameters.presentationInterval, HD_PRESENT_INTERVAL_ONE);
}

TEST_F(FrameTest, HeadlessWindowCountsAsActive) {
  EXPECT_TRUE(window.isForegroundActive());
  frame(5);
  EXPECT_EQ(deactivations, 0);
}

TEST_F(FrameTest, InactiveWaitSendsOneDeactivationPerMessageUntilActive) {
  window.setEventCallback(record);
  window.hwnd->simulateFocus(false);
  frame(5);  // losing the focus in a window skips the next wait once
  EXPECT_FALSE(window.isForegroundActive());
  received.clear();
  armed = true;
  frame(5);
  EXPECT_EQ(deactivations, 3);
  int moves = 0;
  for (const KWindowEvent& e : received) moves += e.type == KEV_POINTER_MOVE;
  EXPECT_EQ(moves, 3);
  EXPECT_TRUE(window.isForegroundActive());
  EXPECT_EQ(window.frameTimes[7], 0.0);  // every message waited for resets the timing
}

TEST_F(FrameTest, QuitEndsTheInactiveWait) {
  window.setEventCallback(record);
  window.hwnd->simulateFocus(false);
  frame(5);
  armed = true;
  quitOnFirstDeactivation = true;
  EXPECT_EQ(window.flipBackBuffer(true), 0);
  EXPECT_EQ(deactivations, 1);
}

TEST_F(FrameTest, QuitAfterFramesClosesTheWindowAfterThatManyPresents) {
  HostAutomation settings;
  settings.quitAfterFrames = 3;
  hostSetAutomation(settings);
  frame(5);
  frame(5);
  EXPECT_FALSE(window.quitRequested());
  frame(5);
  EXPECT_TRUE(window.quitRequested());
}

}  // namespace
