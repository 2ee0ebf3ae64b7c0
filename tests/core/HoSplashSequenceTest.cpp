// The splash sequence: timing, fading, the click that skips the hold, image lists, letterboxing; angle tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/HoAngleTables.h"
#include "core/HoDisplayState.h"
#include "core/HoGame.h"
#include "core/HoSplashSequence.h"
#include "host/window/HostWindow.h"
#include "platform/KGraphic.h"
#include "platform/KPixelImage.h"
#include "platform/KSystem.h"
#include "platform/KWindow.h"
#include "core/HoGameTestFolders.h"

namespace {

// Writes a width × height image filled with one opaque grey, encoded with image.encode. The
// ASSERT_TRUE returns from this helper early if encoding fails.
void writePng(const std::string& path, int width, int height) {
  KPixelImage image;
  image.width = width;
  image.height = height;
  image.hasAlpha = 1;
  image.pixels = new uint32_t[(size_t)width * height];
  for (int i = 0; i < width * height; i++) image.pixels[i] = 0xFF808080u;
  unsigned char* data = nullptr;
  size_t size = 0;
  ASSERT_TRUE(image.encode(&data, &size, 3));
  writeFile(path, std::string((const char*)data, size));
  delete[] data;
}

TEST(HoSplashTiming, TimerAdvancesByTheFrameTimeAndAClickSkipsOnlyTheHold) {
  struct Case {
    double timer, frameTime;
    bool click;
    double expected;
  };
  // A frame time of zero or less still advances by 0.01 ms. A click jumps to 3000 only when the
  // timer was below 3000 and its new value is past 1000. So 990+10 lands on exactly 1000 and stays
  // there, while 995+10 = 1005 jumps to 3000. At 3000 or later a click only adds the frame time.
  const Case cases[] = {
      {0, 16, false, 16},       {100, 0, false, 100.01},   {100, -3, false, 100.01}, {1500, 10, false, 1510},
      {1500, 10, true, 3000},   {985, 10, true, 995},      {990, 10, true, 1000},    {995, 10, true, 3000},
      {2980, 10, true, 3000},   {2990, 10, true, 3000},    {3000, 10, true, 3010},   {3500, 10, true, 3510},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.timer << " + " << c.frameTime << (c.click ? " click" : ""));
    EXPECT_DOUBLE_EQ(HoSplashSequence::advanceTimer(c.timer, c.frameTime, c.click), c.expected);
  }
}

TEST(HoSplashTiming, FadesInHoldsAndFadesOut) {
  // Opacity rises as t/1000 up to 1000 ms, holds at 1 until 3000 ms, then falls as (4000−t)/1000.
  // After 4000 ms it stays 0.
  const double timers[] = {0, 250, 999, 1000, 2000, 3000, 3250, 3999, 4000, 5000};
  const float opacities[] = {0, 0.25f, 0.999f, 1, 1, 1, 0.75f, 0.001f, 0, 0};
  for (int i = 0; i < 10; i++) EXPECT_NEAR(HoSplashSequence::opacityAt(timers[i]), opacities[i], 1e-5) << timers[i];
}

TEST(HoSplashTiming, ClickingThroughEveryHoldHalvesTheSequence) {
  double total = 0;
  // Each image takes 100 clicked frames to reach 1000, one more frame to jump to 3000, then 100
  // frames to reach 4000. That is 201 frames, or 2010 ms.
  for (int image = 0; image < 4; image++) {
    double timer = 0;
    while (timer < 4000) {
      timer = HoSplashSequence::advanceTimer(timer, 10, true);
      total += 10;
    }
  }
  EXPECT_EQ(total, 4 * 2000 + 4 * 10);  // each jump to 3000 happens on the frame after 1000 ms
}

TEST(HoSplashImages, ListsDifferOnlyInTheSecondImage) {
  EXPECT_STREQ(HoSplashSequence::imagePath(false, 0), "splash/splash.png");
  EXPECT_STREQ(HoSplashSequence::imagePath(false, 1), "data/splash/zqj.png");
  EXPECT_STREQ(HoSplashSequence::imagePath(true, 1), "data/splash/zqj_hd.png");
  EXPECT_STREQ(HoSplashSequence::imagePath(true, 2), "data/splash/brevantholm.png");
  EXPECT_STREQ(HoSplashSequence::imagePath(false, 3), "data/splash/VarnoLogoStatic.png");
  // Only index 1 depends on the HD flag; index 4 is null and ends the list.
  EXPECT_EQ(HoSplashSequence::imagePath(false, 4), nullptr);
}

TEST(HoAngleTables, HoldOneFullTurn) {
  // One full turn spans 65536 indexes, so index 16384 is a quarter turn. The cosine table sits
  // directly after the sine table.
  buildSineTables();
  EXPECT_EQ(sineTable()[0], 0);
  EXPECT_EQ(cosineTable()[0], 1);
  EXPECT_NEAR(sineTable()[16384], 1, 1e-6);
  EXPECT_NEAR(cosineTable()[16384], 0, 1e-4);
  EXPECT_NEAR(cosineTable()[32768], -1, 1e-6);
  EXPECT_NEAR(sineTable()[49152], -1, 1e-6);
  EXPECT_EQ(cosineTable(), sineTable() + 65536);
  // 30 degrees at its 16-bit index.
  EXPECT_NEAR(sineTable()[(int)(30 * 182.04445f) & 0xFFFF], 0.5f, 1e-4);
}

// A 160 × 120 screen, small enough for fast frames.
const std::string kSmall = "<ScreenWidth>160</ScreenWidth><ScreenHeight>120</ScreenHeight>";

// A game with its window open in a data folder of its own.
class SplashGame : public GameFolders {
 protected:
  void SetUp() override {
    GameFolders::SetUp();
    HostAutomation automation;
    automation.fixedFrameMs = 10;  // presents without the frame-rate limit's sleep
    hostSetAutomation(automation);
  }
  // Writes game.xml with WideScreen 0 plus the given body, then an options file with fullscreen=0
  // in the state path. readOptions must open the window.
  void open(const std::string& gameBody, const std::string& options) {
    writeFile(temp / "data/game.xml", "<Game><WideScreen>0</WideScreen>" + gameBody + "</Game>");
    game = new HoGame();
    createStatePath();
    writeFile(std::string(game->statePath) + "/options.cfg", "fullscreen=0\n" + options);
    game->readOptions();
    ASSERT_NE(game->window, nullptr);
  }
  void TearDown() override {
    if (game) {
      game->shutdown();
      delete game;
    }
    GameFolders::TearDown();
  }
  // Runs frames of 40 ms until the sequence has passed its last image; the total frame time.
  double playThrough(HoSplashSequence* splash) {
    // Each frame counts 40 ms. The loop ends once the last image index is reached with the timer
    // at 4000 or more; the cap stops a sequence that never ends.
    game->lastFrameTime = 40;
    double total = 0;
    while (!(HoSplashSequence::imageIndex() == HoSplashSequence::kImageCount && splash->timer >= 4000)) {
      splash->update();
      game->window->flipBackBuffer(false);
      total += 40;
      if (total > 100000) break;
    }
    return total;
  }

  HoGame* game = nullptr;
};

TEST_F(SplashGame, FourImagesLastSixteenSeconds) {
  // imagePath already starts with "data/" for indexes 1 to 3. That is why those files land under
  // data/data/splash.
  for (int i = 0; i < 4; i++) writePng(temp / ("data/" + std::string(HoSplashSequence::imagePath(false, i))), 8, 6);
  open("<HDResolution>0</HDResolution>" + kSmall, "");
  game->splash = new HoSplashSequence(game);
  EXPECT_NE(game->splash->graphic, nullptr);
  // Four images × 4000 ms at 40 ms per frame, with no clicks, gives 16000.
  EXPECT_EQ(playThrough(game->splash), 16000);
  EXPECT_EQ(game->splash->graphic, nullptr);
  // The game ends the sequence on the frame its timer passes 4000 ms and the application can start.
  game->lastFrameTime = 10;
  // With the sequence finished, updateSplash returns true and deletes the splash.
  EXPECT_TRUE(game->updateSplash());
  EXPECT_EQ(game->splash, nullptr);
}

TEST_F(SplashGame, WithoutImagesOnlyTheClearedFramesRemain) {
  open(kSmall, "");
  HoSplashSequence splash(game);
  EXPECT_EQ(splash.graphic, nullptr);
  // No image exists, so construction already skips to index 4. One timer cycle of 4000 ms still
  // runs.
  EXPECT_EQ(HoSplashSequence::imageIndex(), 4);
  EXPECT_EQ(playThrough(&splash), 4000);
}

TEST_F(SplashGame, HdGameShowsTheHdSecondImageOnlyWithTheHdOption) {
  writePng(temp / "data/data/splash/zqj_hd.png", 8, 6);
  open("<HDResolution>1</HDResolution>", "hd_graphics=1\n");
  {
    HoSplashSequence splash(game);
    EXPECT_TRUE(splash.hdList);
    EXPECT_EQ(HoSplashSequence::imageIndex(), 1);
    EXPECT_NE(splash.graphic, nullptr);
  }
  // rewind resets the shared image index, so the next sequence starts from the first image again.
  HoSplashSequence::rewind();
  game->options[HO_OPTION_HD_GRAPHICS].setNumber(0);
  HoSplashSequence splash(game);
  EXPECT_FALSE(splash.hdList);
  EXPECT_EQ(splash.graphic, nullptr);  // "data/splash/zqj.png" is not there
  EXPECT_EQ(HoSplashSequence::imageIndex(), 4);
}

TEST_F(SplashGame, ImagesAreLetterboxedKeepingTheirShape) {
  writePng(temp / "data/splash/splash.png", 1000, 500);
  open("<ScreenWidth>2048</ScreenWidth><ScreenHeight>1536</ScreenHeight>", "");
  HoSplashSequence splash(game);
  float x1, y1, x2, y2;
  // 1000 × 500 on a 2048 × 1536 screen: the scale is min(2.048, 3.072) = 2.048, so the image is
  // 1024 high. The bars are (1536−1024)/2 = 256 at the top and bottom.
  ASSERT_TRUE(splash.fitRect(&x1, &y1, &x2, &y2));
  EXPECT_FLOAT_EQ(x1, 0);
  EXPECT_FLOAT_EQ(y1, 256);
  EXPECT_FLOAT_EQ(x2, 2048);
  EXPECT_FLOAT_EQ(y2, 1280);
  // A tall image gets bars left and right.
  screenWidth = 1024;
  screenHeight = 768;
  writePng(temp / "data/splash/splash.png", 100, 200);
  HoSplashSequence::rewind();
  HoSplashSequence tall(game);
  ASSERT_TRUE(tall.fitRect(&x1, &y1, &x2, &y2));
  EXPECT_FLOAT_EQ(x1, 320);
  EXPECT_FLOAT_EQ(y1, 0);
  EXPECT_FLOAT_EQ(x2, 704);
  EXPECT_FLOAT_EQ(y2, 768);
}

}  // namespace
