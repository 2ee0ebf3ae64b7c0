// The screenshot a script asks for: written from the back buffer once the frame is drawn, as a PNG of the
// game area (its width with the horizontal screen offset).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/HoDisplayState.h"
#include "game/HoContent.h"
#include "platform/KGraphicD3D9.h"
#include "platform/KPixelImage.h"
#include "support/TestContent.h"
#include "support/WindowTest.h"

namespace {

class Screenshot : public WindowDataFolderTest<64, 48> {
 protected:
  void SetUp() override {
    WindowDataFolderTest::SetUp();
    saved[0] = screenWidth;
    saved[1] = screenHeight;
    saved[2] = screenOffsetX;
    content = makeTestContent();
  }
  void TearDown() override {
    destroyTestContent(content);
    screenWidth = saved[0];
    screenHeight = saved[1];
    screenOffsetX = saved[2];
    WindowDataFolderTest::TearDown();
  }

  HoContent* content = nullptr;
  float saved[3] = {};
};

TEST_F(Screenshot, TheRequestedFileHoldsTheGameAreaOfTheBackBuffer) {
  screenWidth = 40;
  screenOffsetX = 8;
  screenHeight = 30;
  KGraphicD3D9 graphic;
  graphic.fillRectangle(0, 0, 64, 48, 0, 0, 1, 1);
  graphic.fillRectangle(0, 0, 10, 10, 1, 0, 0, 1);
  const std::string path = folder / "shot.png";
  EXPECT_FALSE(content->writeRequestedScreenshot()) << "nothing was asked for";
  content->requestScreenshot(path.c_str());
  // The frame's drawing (nothing to draw in an empty content) ends by writing the file.
  content->render();
  EXPECT_TRUE(content->screenshotPath.empty());
  ASSERT_TRUE(std::filesystem::exists(path));

  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  KPixelImage image;
  ASSERT_TRUE(image.decode(3, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
  EXPECT_EQ(image.width, 48);  // 40 + 8
  EXPECT_EQ(image.height, 30);
  EXPECT_EQ(image.pixels[0], 0xFFFF0000u);
  EXPECT_EQ(image.pixels[9 * 48 + 9], 0xFFFF0000u);
  EXPECT_EQ(image.pixels[10 * 48 + 10], 0xFF0000FFu);
  EXPECT_EQ(image.pixels[29 * 48 + 47], 0xFF0000FFu);
}

TEST_F(Screenshot, AFileThatCannotBeWrittenIsSilentlyDropped) {
  screenWidth = 16;
  screenOffsetX = 0;
  screenHeight = 16;
  content->requestScreenshot((folder / "missing/folder/shot.png").c_str());
  EXPECT_FALSE(content->writeRequestedScreenshot());
  EXPECT_TRUE(content->screenshotPath.empty());
}

}  // namespace
