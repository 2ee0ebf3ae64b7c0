// Host window services: the front request between instances, the pointer show count, the test display, and
// SDL loaded when the first window opens.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "host/window/HostWindow.h"
#include "support/FreshProcess.h"
#include "support/MappedFiles.h"

namespace {

TEST(HostFront, ASecondInstanceReachesTheRunningOne) {
  // A name no other test run uses, in this process or one beside it.
  std::string name = "__kwin_wclass_front_test_" + std::to_string(std::random_device{}()) + "_" +
                     std::to_string(std::random_device{}());
  EXPECT_FALSE(hostRequestFront(name.c_str()));
  hostListenForFront(name.c_str());
  EXPECT_TRUE(hostRequestFront(name.c_str()));
  EXPECT_FALSE(hostRequestFront((name + "_other").c_str()));
}

TEST(HostDisplay, TestDisplayAnswersQueries) {
  HostDisplayInfo info;
  info.width = 800;
  info.height = 600;
  info.refreshRate = 50;
  info.modes = {{640, 480}};
  hostSetTestDisplay(&info);
  EXPECT_EQ(hostDisplayInfo().width, 800);
  EXPECT_EQ(hostDisplayInfo().modes.size(), 1u);
  EXPECT_TRUE(hostWindowFitsScreen(640, 480));
  EXPECT_FALSE(hostWindowFitsScreen(800, 600));
  hostSetTestDisplay(nullptr);
  EXPECT_GT(hostDisplayInfo().width, 0);  // the offscreen driver's desktop
}

TEST(HostPointer, ShowCountIsACounter) {
  int start = hostPointerShowCount();
  EXPECT_EQ(hostShowPointer(false), start - 1);
  EXPECT_EQ(hostShowPointer(false), start - 2);
  EXPECT_EQ(hostShowPointer(true), start - 1);
  EXPECT_EQ(hostShowPointer(true), start);
}

// A process that opens no window, audio device or message box never maps SDL (nor the X11, Wayland and
// sound-server clients it depends on) nor a GL library.
TEST(HostWindowLibraries, SdlAndGLAreLoadedWhenTheFirstWindowOpens) {
  EXPECT_IN_FRESH_PROCESS({
    for (const char* name : {"libSDL2", "libGL", "libOpenGL", "libEGL", "libX11"}) EXPECT_FALSE(processHasMapped(name)) << name;
    HostWindow* window = HostWindow::create("libraries", 32, 32, false);
    ASSERT_NE(window, nullptr) << hostLastError();
    EXPECT_TRUE(processHasMapped("libSDL2"));
    EXPECT_TRUE(processHasMapped("libGLdispatch")) << "the context's GL";
    window->destroy();
  });
}

}  // namespace
