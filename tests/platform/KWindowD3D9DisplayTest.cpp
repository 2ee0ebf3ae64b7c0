// Full-screen layouts, display modes, mode and size changes, the pointer mapping with and without bars,
// and what the frame draws around and over the game area.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/window/HostWindow.h"
#include "platform/KInput.h"
#include "platform/KPixelImage.h"
#include "platform/KSystem.h"
#include "platform/KWindowD3D9.h"
#include "support/FileBytes.h"

namespace {

// Fills a 65536-byte array from the log buffer and returns the characters before the first zero
// byte, so the log text is cut to that many bytes.
std::string logText() {
  std::vector<char> text(1 << 16);
  logBufferText(text.data(), static_cast<int>(text.size()));
  return std::string(text.data());
}

// One row of the layout table: the desktop size and the aspect flag go in; the back buffer size,
// the view rectangle, the bar flags, the view scale and the desktop log line are expected out.
struct LayoutCase {
  int desktopWidth, desktopHeight;
  bool aspect;
  int backWidth, backHeight;
  int viewX, viewY, viewWidth, viewHeight;
  int sideBars, barsActive;
  float scale;
  const char* logLine;  // null: no desktop line
};

// Worked rows, with a 1024x768 game. On 1920x1080 the 4:3 view is 1440x1080, centred at x
// (1920-1440)/2 = 240, with scale 1080/768 = 1.40625. On 1280x1024 it is 1280x960 at y 32, with
// scale 1.25. On portrait 1080x1920 it is 1080x810 at y (1920-810)/2 = 555. The 3840x1080 row
// keeps the back buffer at the game size.
TEST(FitToDesktop, LayoutTable) {
  const LayoutCase cases[] = {
      {1920, 1080, true, 1920, 1080, 240, 0, 1440, 1080, 1, 1, 1.40625f,
       "D3D9: desktop dimensions are 1920x1080: widescreen"},
      {1280, 1024, true, 1280, 1024, 0, 32, 1280, 960, 0, 1, 1.25f, "D3D9: desktop dimensions are 1280x1024: narrow"},
      {1024, 768, true, 1024, 768, 0, 0, 1024, 768, 0, 0, 1.0f, "D3D9: desktop dimensions are 1024x768: 4:3 screen"},
      {3840, 1080, true, 1024, 768, 0, 0, 1024, 768, 0, 0, 1.0f, "D3D9: desktop dimensions are 3840x1080: 4:3 screen"},
      {1080, 1920, true, 1080, 1920, 0, 555, 1080, 810, 0, 1, 1.0546875f, nullptr},
      {1920, 1080, false, 1920, 1080, 0, 0, 1920, 1080, 0, 1, 1080.0f / 768.0f, "D3D9: stretch game window: 1920 x 1080"},
  };
  for (const LayoutCase& c : cases) {
    KWindowD3D9 window;
    window.fullScreen = 1;
    window.setAspectCorrection(c.aspect);
    // Clearing the log first means only this call's lines are searched below.
    clearLogBuffer();
    // These start as the game size; fitToDesktop overwrites them with the back buffer size it
    // chooses.
    int bw = 1024, bh = 768;
    window.fitToDesktop(c.desktopWidth, c.desktopHeight, &bw, &bh);
    // Labels any failure in this iteration with the desktop size of its row.
    SCOPED_TRACE(std::to_string(c.desktopWidth) + "x" + std::to_string(c.desktopHeight));
    EXPECT_EQ(bw, c.backWidth);
    EXPECT_EQ(bh, c.backHeight);
    EXPECT_EQ(window.viewX, c.viewX);
    EXPECT_EQ(window.viewY, c.viewY);
    EXPECT_EQ(window.viewWidth(), c.viewWidth);
    EXPECT_EQ(window.viewHeight(), c.viewHeight);
    EXPECT_EQ(window.sideBars, c.sideBars);
    EXPECT_EQ(window.barsActive, c.barsActive);
    EXPECT_FLOAT_EQ(window.viewScale, c.scale);
    std::string log = logText();
    // A null logLine checks that no desktop-dimensions line was written at all, as in the portrait
    // row.
    if (c.logLine) EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
    else EXPECT_EQ(log.find("desktop dimensions"), std::string::npos) << log;
  }
}

// In a window the back buffer and the view keep the game size, with no bars, even with aspect
// correction on.
TEST(FitToDesktop, WindowedKeepsTheGameSize) {
  KWindowD3D9 window;
  window.fullScreen = 0;
  window.setAspectCorrection(true);
  int bw = 800, bh = 600;
  window.fitToDesktop(1920, 1080, &bw, &bh);
  EXPECT_EQ(bw, 800);
  EXPECT_EQ(window.viewWidth(), 800);
  EXPECT_EQ(window.barsActive, 0);
}

class DisplayTest : public ::testing::Test {
 protected:
  // The fake host display is 1920x1080 at 75 Hz and lists exactly three modes; the queries and the
  // full-screen layouts below all rest on it.
  void SetUp() override {
    hostSetAutomation(HostAutomation());
    HostDisplayInfo display;
    display.width = 1920;
    display.height = 1080;
    display.refreshRate = 75;
    display.modes = {{1024, 768}, {1280, 720}, {1920, 1080}};
    hostSetTestDisplay(&display);
  }
  // The device is shut down before the test display is removed.
  void TearDown() override {
    window.shutdownDevice();
    hostSetTestDisplay(nullptr);
  }
  // Pixel words of the whole back buffer, rows top first.
  std::vector<uint32_t> backBuffer(uint32_t* width) {
    // The back buffer is copied into a system-memory surface of the same size and format with
    // getRenderTargetData, and that copy's words are returned. Both surfaces are released before
    // returning.
    HostSurface* back = nullptr;
    window.device->getBackBuffer(0, 0, &back);
    HostSurfaceDesc desc;
    back->getDesc(&desc);
    HostSurface* copy = nullptr;
    window.device->createOffscreenPlainSurface(desc.width, desc.height, desc.format, HD_POOL_SYSTEMMEM, &copy);
    EXPECT_EQ(window.device->getRenderTargetData(back, copy), HD_OK);
    std::vector<uint32_t> pixels = copy->memory;
    copy->release();
    back->release();
    *width = desc.width;
    return pixels;
  }
  KWindowD3D9 window;
};

TEST_F(DisplayTest, DisplayModeQueries) {
  EXPECT_EQ(window.desktopWidth(), 1920);
  EXPECT_EQ(window.desktopHeight(), 1080);
  EXPECT_EQ(window.refreshRate(), 75);
  EXPECT_TRUE(window.isDisplayModeAvailable(1280, 720));
  EXPECT_FALSE(window.isDisplayModeAvailable(800, 600));
  EXPECT_FALSE(window.isDisplayModeAvailable(2560, 1440));
  // A 1024x768 window plus its frame fits the 1920x1080 desktop.
  EXPECT_TRUE(window.windowFitsScreen(1024, 768));
  EXPECT_FALSE(window.windowFitsScreen(1920, 1080));  // the caption does not fit
}

TEST_F(DisplayTest, OpeningFullScreenWithAspectCorrectionKeepsTheProportions) {
  window.setAspectCorrection(true);
  // The -1 and false here open the window full screen, which brings in the 1920-wide layout
  // checked below.
  ASSERT_TRUE(window.openGameWindow(1024, 768, -1, false, "display", 0));
  EXPECT_EQ(window.viewX, 240);
  EXPECT_EQ(window.viewWidth(), 1440);
  EXPECT_EQ(window.viewHeight(), 1080);
  EXPECT_TRUE(window.hasSideBars());
  EXPECT_EQ(KWindowD3D9::presentParameters.backBufferWidth, 1920u);
  // The pointer mapping of the layout: client x 240 is game x 0, client x 1679 is game x 1023.
  window.hwnd->warpPointer(240, 0);
  EXPECT_EQ(pointerGameX(), 0);
  // Client x 1679 is 1439 pixels into the view; 1439 / 1.40625 is about 1023.3, so game x is 1023.
  // Client y 1079 / 1.40625 is about 767.3, so game y is 767.
  window.hwnd->warpPointer(1679, 1079);
  EXPECT_EQ(pointerGameX(), 1023);
  EXPECT_EQ(pointerGameY(), 767);
}

TEST_F(DisplayTest, BarsAreBlackAndTheClearStaysInsideTheView) {
  window.setAspectCorrection(true);
  ASSERT_TRUE(window.openGameWindow(1024, 768, -1, false, "display", 0));
  window.setClearColour(1, 0, 0, 1);
  // The clear fills only the view rectangle; the bars outside it are left black.
  window.setView(0, 0, 0, 1, true);
  window.flipBackBuffer(false);
  uint32_t width = 0;
  std::vector<uint32_t> pixels = backBuffer(&width);
  ASSERT_EQ(width, 1920u);
  // Masks off the alpha byte so only the colour is compared.
  auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF; };
  // Columns 239 and 1680 are the last bar column before the view and the first after it; the view
  // spans x 240 to 1679.
  EXPECT_EQ(at(100, 500), 0x000000u);
  EXPECT_EQ(at(239, 500), 0x000000u);
  EXPECT_EQ(at(240, 500), 0xFF0000u);
  EXPECT_EQ(at(1679, 0), 0xFF0000u);
  EXPECT_EQ(at(1679, 1079), 0xFF0000u);
  EXPECT_EQ(at(1680, 500), 0x000000u);
  EXPECT_EQ(at(1919, 1079), 0x000000u);
}

TEST_F(DisplayTest, WindowedPointerMappingScalesByTheView) {
  window.setWindowedSize(640, 480);
  ASSERT_TRUE(window.openGameWindow(1024, 768, -1, true, "display", 0));
  EXPECT_EQ(window.viewWidth(), 640);
  EXPECT_EQ(window.barsActive, 0);
  EXPECT_EQ(KWindowD3D9::presentParameters.backBufferWidth, 640u);
  window.hwnd->warpPointer(320, 240);
  EXPECT_EQ(pointerGameX(), 512);  // (320 + 0.5) x 1.6
  EXPECT_EQ(pointerGameY(), 384);
  window.hwnd->warpPointer(0, 0);
  EXPECT_EQ(pointerGameX(), 0);
}

// The game opens windowed; the first toggle asks for windowed, so nothing changes.
TEST_F(DisplayTest, ToggleAndChangeGameSize) {
  window.setAspectCorrection(true);
  ASSERT_TRUE(window.openGameWindow(1024, 768, -1, true, "display", 0));
  EXPECT_TRUE(window.toggleFullScreen(false, 0));  // already windowed: nothing changes
  EXPECT_EQ(window.viewWidth(), 1024);
  int presents = window.device->presentedFrames();
  EXPECT_TRUE(window.toggleFullScreen(true, 0));
  // Switching to full screen presents two frames, and afterwards a scene is open again and the
  // reset flag is cleared.
  EXPECT_EQ(window.device->presentedFrames(), presents + 2);
  EXPECT_EQ(window.fullScreen, 1);
  EXPECT_EQ(window.viewX, 240);
  EXPECT_EQ(window.viewWidth(), 1440);
  EXPECT_EQ(window.barsActive, 1);
  EXPECT_EQ(window.inScene, 1);
  EXPECT_EQ(window.resetting, 0);
  // Going back to a window restores the 1024-wide back buffer and removes the bars.
  EXPECT_TRUE(window.toggleFullScreen(false, 0));
  EXPECT_EQ(window.fullScreen, 0);
  EXPECT_EQ(window.viewX, 0);
  EXPECT_EQ(window.viewWidth(), 1024);
  EXPECT_EQ(window.barsActive, 0);
  EXPECT_EQ(KWindowD3D9::presentParameters.backBufferWidth, 1024u);
  // Changing the game size in a window resizes the back buffer and the device viewport to match.
  EXPECT_TRUE(window.changeGameSize(800, 600));
  EXPECT_EQ(window.gameWidth(), 800);
  EXPECT_EQ(window.viewWidth(), 800);
  EXPECT_EQ(KWindowD3D9::presentParameters.backBufferHeight, 600u);
  HostViewport vp;
  window.device->getViewport(&vp);
  EXPECT_EQ(vp.width, 800u);
  // A frame still flips after the size change.
  window.flipBackBuffer(false);
}

TEST_F(DisplayTest, StretchedFullScreenWithoutAspectCorrection) {
  // Without setAspectCorrection, the full-screen view stretches over the whole 1920x1080 desktop.
  ASSERT_TRUE(window.openGameWindow(1024, 768, -1, false, "display", 0));
  EXPECT_EQ(window.viewWidth(), 1920);
  EXPECT_EQ(window.viewHeight(), 1080);
  EXPECT_EQ(window.viewX, 0);
  EXPECT_FALSE(window.hasSideBars());
}

TEST_F(DisplayTest, BrightnessDarkensTheWholeGameArea) {
  // Opened windowed at 64x48, the back buffer is 64x48, which the size check below relies on.
  ASSERT_TRUE(window.openGameWindow(64, 48, -1, true, "display", 0));
  window.setClearColour(1, 1, 1, 1);
  window.setView(0, 0, 0, 1, true);
  window.setBrightness(0.5f);
  window.flipBackBuffer(false);
  uint32_t width = 0;
  std::vector<uint32_t> pixels = backBuffer(&width);
  ASSERT_EQ(pixels.size(), 64u * 48u);
  uint32_t first = pixels[0] & 0xFFFFFF;
  // White at brightness 0.5 gives about 0x80 per channel; the bounds allow for rounding.
  EXPECT_GE(first & 0xFF, 0x7Eu);
  EXPECT_LE(first & 0xFF, 0x81u);
  // Every pixel must equal the first, so the darkening covers the whole game area evenly.
  for (uint32_t p : pixels) ASSERT_EQ(p & 0xFFFFFF, first);
}

TEST_F(DisplayTest, SaveBackBufferWritesTheViewAndRefusesBadTypesAndPaths) {
  ASSERT_TRUE(window.openGameWindow(64, 48, -1, true, "display", 0));
  window.setClearColour(0.2f, 0.4f, 0.6f, 1);
  window.setView(0, 0, 0, 1, true);
  window.flipBackBuffer(false);
  std::string path = std::string(HO_BINARY_DIR) + "/display_test_shot.png";
  // Format 3 is PNG here; the zero sizes keep the game's 64x48.
  ASSERT_TRUE(window.saveBackBuffer(path.c_str(), 3, 0, 0));
  const std::string data = readFileBytes(path);
  ASSERT_FALSE(data.empty());
  KPixelImage image;
  ASSERT_TRUE(image.decode(3, reinterpret_cast<const unsigned char*>(data.data()), data.size()));
  EXPECT_EQ(image.width, 64);
  EXPECT_EQ(image.height, 48);
  // The clear colour 0.2, 0.4, 0.6 times 255 gives 51, 102, 153, and the alpha is opaque.
  uint32_t expected = 0xFF000000u | 51u << 16 | 102u << 8 | 153u;
  for (int i = 0; i < 64 * 48; ++i) ASSERT_EQ(image.pixels[i], expected) << i;
  clearLogBuffer();
  // Format 7 is refused, and the failure is logged.
  EXPECT_FALSE(window.saveBackBuffer(path.c_str(), 7, 0, 0));
  EXPECT_NE(logText().find("D3D9: failed to encode image in format 7 for saveBackBuffer"), std::string::npos);
  // A path inside a folder that does not exist also fails.
  EXPECT_FALSE(window.saveBackBuffer((std::string(HO_BINARY_DIR) + "/no/such/folder/x.png").c_str(), 3, 0, 0));
}

TEST_F(DisplayTest, SaveBackBufferWritesPvrOfPowerOfTwoSizes) {
  ASSERT_TRUE(window.openGameWindow(64, 48, -1, true, "display", 0));
  window.setClearColour(0.2f, 0.4f, 0.6f, 1);
  window.setView(0, 0, 0, 1, true);
  window.flipBackBuffer(false);
  std::string path = std::string(HO_BINARY_DIR) + "/display_test_shot.pvr";
  // Removes any earlier file, so a stale file cannot satisfy the checks below.
  std::remove(path.c_str());
  // Format 6 is PVR, written at an explicit 64x32 size.
  ASSERT_TRUE(window.saveBackBuffer(path.c_str(), 6, 64, 32));
  const std::string data = readFileBytes(path);
  std::remove(path.c_str());
  // A 52-byte header plus half a byte per pixel: 64 * 32 / 2 = 1024 bytes, 1076 in all.
  ASSERT_EQ(data.size(), 52u + 64 * 32 / 2);
  KPixelImage image;
  ASSERT_TRUE(image.decode(6, reinterpret_cast<const unsigned char*>(data.data()), data.size()));
  EXPECT_EQ(image.width, 64);
  EXPECT_EQ(image.height, 32);
  // The clear colour 51, 102, 153 (not swapped), opaque; a solid opaque colour is kept within the 5-bit
  // fields' precision (4).
  for (int i = 0; i < 64 * 32; ++i) {
    const uint32_t p = image.pixels[i];
    ASSERT_EQ(p, image.pixels[0]) << i;
    EXPECT_EQ(p >> 24, 255u);
    EXPECT_LE(std::abs((int)((p >> 16) & 0xFF) - 51), 4);
    EXPECT_LE(std::abs((int)((p >> 8) & 0xFF) - 102), 4);
    EXPECT_LE(std::abs((int)(p & 0xFF) - 153), 4);
  }
  // The game's 64 x 48 is not a PVRTC size.
  clearLogBuffer();
  // With zero sizes the game's 64x48 is used, and the encoder rejects it; both the encoder and
  // saveBackBuffer log the failure.
  EXPECT_FALSE(window.saveBackBuffer(path.c_str(), 6, 0, 0));
  EXPECT_NE(logText().find("PVR: cannot encode a 64x48 image"), std::string::npos) << logText();
  EXPECT_NE(logText().find("D3D9: failed to encode image in format 6 for saveBackBuffer"), std::string::npos);
}

}  // namespace
