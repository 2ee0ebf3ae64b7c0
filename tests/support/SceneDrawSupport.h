// Scenes drawn through their own draw pass into a 128x128 offscreen window: pictures and scene files written
// to a data folder, the scene loaded, entered and ticked as a game does, pixels read back and compared with
// expected colours. Header only.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneStandalone.h"
#include "commands/HoScriptCommands.h"
#include "core/HoAngleTables.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "platform/KPixelImage.h"
#include "script/HoScriptCommandDescription.h"
#include "support/WindowTest.h"

namespace scene_draw {

constexpr int kSize = 128;
constexpr uint32_t kBackground = 0xFF000000;
constexpr uint32_t R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, W = 0xFFFFFFFF;

inline int red(uint32_t p) { return (p >> 16) & 0xFF; }
inline int green(uint32_t p) { return (p >> 8) & 0xFF; }
inline int blue(uint32_t p) { return p & 0xFF; }

inline ::testing::AssertionResult near(uint32_t actual, uint32_t expected) {
  if (std::abs(red(actual) - red(expected)) <= 2 && std::abs(green(actual) - green(expected)) <= 2 &&
      std::abs(blue(actual) - blue(expected)) <= 2)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << red(actual) << "," << green(actual) << "," << blue(actual)
                                       << " expected " << red(expected) << "," << green(expected) << ","
                                       << blue(expected);
}

struct Probe {
  int x, y;
  uint32_t colour;
};

class SceneDrawFixture : public WindowDataFolderTest<kSize> {
 protected:
  void SetUp() override {
    WindowDataFolderTest::SetUp();
    strings.registerNames();
    registerMainCommandTable();
    screenWidth = wideScreenWidth = kSize;
    screenHeight = kSize;
    halfScreenWidth = halfScreenHeight = kSize / 2;
    screenOffsetX = screenOffsetY = 0;
    buildSineTables();
    application = std::make_unique<HoApplication>(nullptr);
    application->createBatch();
  }
  void TearDown() override {
    scene.reset();
    application.reset();
    DataFolderTest::TearDown();
  }

  // A picture of width x height pixels coloured by `colour(x, y)`.
  void writePicture(const std::string& relative, int width, int height,
                    const std::function<uint32_t(int, int)>& colour) {
    writeImage(relative, width, height, colour);
  }
  void writeSolid(const std::string& relative, uint32_t colour) {
    writePicture(relative, 8, 8, [colour](int, int) { return colour; });
  }

  // Loads scenes/t/t.scene, enters it and runs one tick.
  HoScene* load(const std::string& text) {
    writeFile("scenes/t/t.scene", text);
    scene.reset(makeSceneOnItsOwn("scenes/t", "t"));
    enterSceneOnItsOwn(scene.get());
    tickSceneOnItsOwn(scene.get());
    return scene.get();
  }
  std::vector<uint32_t> drawFrame() {
    window->device->clear(0, nullptr, HD_CLEAR_TARGET | HD_CLEAR_STENCIL, kBackground, 1.0f, 0);
    scene->draw(1);
    application->flushBatch();
    return readBackBuffer(window);
  }
  static uint32_t at(const std::vector<uint32_t>& pixels, int x, int y) {
    return pixels[static_cast<size_t>(y) * kSize + x];
  }
  template <size_t N>
  static void expectProbes(const std::vector<uint32_t>& pixels, const Probe (&probes)[N]) {
    for (const Probe& p : probes) EXPECT_TRUE(near(at(pixels, p.x, p.y), p.colour)) << "at " << p.x << "," << p.y;
  }

  // An element record: picture, size, position, depth, scale 1 (or the given scales), further records.
  static std::string element(const std::string& name, const std::string& picture, float w, float h, float x, float y,
                             float z, const std::string& more = "") {
    std::string text = "O " + name + "\n";
    if (!picture.empty()) text += "I " + picture + "\n";
    char numbers[256];
    std::snprintf(numbers, sizeof numbers, "W %g\nH %g\nX 1\nK %g\nY 1\nK %g\nZ 1\nK %g\n", w, h, x, y, z);
    text += numbers;
    if (more.find("R 1") == std::string::npos) text += "R 1\nK 1\nS 1\nK 1\n";
    return text + more;
  }

  std::unique_ptr<HoApplication> application;
  std::unique_ptr<HoScene> scene;
};

}  // namespace scene_draw
