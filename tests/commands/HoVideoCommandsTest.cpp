// The video commands of scene scripts on a generated clip: "video" (restart, loop, speed), "video_seek",
// "video_play" with a frame range and "video_pause", and their reports.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "commands/HoScriptCommands.h"
#include "core/HoApplication.h"
#include "core/HoResourceManager.h"
#include "core/HoVideo.h"
#include "host/video/HostVideo.h"
#include "platform/KWindowD3D9.h"
#include "script/HoScriptBlock.h"
#include "script/HoScriptContext.h"
#include "support/DataFolderTest.h"
#include "support/TestWindow.h"
#include "support/VideoClips.h"

namespace {

// Frame n shows kColours[n % 4]. Twelve frames at 25 fps make a clip 0.48 s long.
const std::vector<ClipColour> kColours = {{200, 30, 40}, {20, 180, 60}, {40, 60, 200}, {230, 230, 40}};
constexpr int kFrames = 12;
constexpr double kFps = 25;

class VideoCommands : public DataFolderTest {
 protected:
  // The clip file is written before the application is initialized. Reports from the script state
  // are collected into reports through errorUserData. The screen's video must have a decoded clip,
  // or every test here is void.
  void SetUp() override {
    DataFolderTest::SetUp();
    window = openTestWindow(64, 64, "video commands");
    ASSERT_NE(window, nullptr);
    writeFile("data/content.cfg", "");
    ASSERT_EQ(writeSmallClip(folder.path() / "data/movies/clip.ogv", FlatClip{kColours}, kFrames), "");
    application = std::make_unique<HoApplication>(nullptr);
    application->initialize();
    registerMainCommandTable();
    manager = application->resourceManager;
    scene = std::make_unique<HoScene>(nullptr);
    scene->fullName = HoApplication::intern("room");
    context = scene->getScriptContext();
    context->state()->errorCallback = [](const char* text, void* user) {
      static_cast<std::vector<std::string>*>(user)->push_back(text);
    };
    context->state()->errorUserData = &reports;
    screen = addElement("screen");
    screen->video = manager->getVideo("data/movies/clip.ogv");
    manager->acquire(screen->video);
    ASSERT_NE(screen->video->clip, nullptr);
    clip = screen->video->clip;
  }
  // The video is released before the scene and the application are torn down.
  void TearDown() override {
    manager->release(screen->video);
    scene.reset();
    application.reset();
    delete window;
    DataFolderTest::TearDown();
  }
  // An element is added to both elements and updateList, then attached under its name so scripts
  // can reach it.
  ESceneElement* addElement(const char* name) {
    ESceneElement* element = scene->elementPool.allocate();
    scene->elements.add(element);
    scene->updateList.add(element);
    element->attach(scene.get(), name);
    return element;
  }
  // The command count is cleared after each run so the next run does not execute earlier lines
  // again.
  void run(const std::string& lines) {
    const std::string script = "init {\n" + lines + "}\n";
    context->compileText(script.c_str(), context->topLevelBlock, "test", false);
    context->compileScripts();
    context->runInitBlocks();
    context->topLevelBlock->commands.count = 0;
  }
  // The colour of the frame the clip shows once its clock reaches it.
  ClipColour shownColour() {
    // Playing the video and waiting for a decoded frame makes updateFrame copy it into pixels.
    HoVideo* video = screen->video;
    video->play();
    EXPECT_TRUE(clip->waitForFrame(10000));
    video->updateFrame();
    // The pixel's low 24 bits are read as red, green and blue, from high to low.
    const uint32_t word = video->pixels[100];
    return ClipColour{uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)};
  }

  KWindowD3D9* window = nullptr;
  std::unique_ptr<HoApplication> application;
  HoResourceManager* manager = nullptr;
  std::unique_ptr<HoScene> scene;
  HoScriptContext* context = nullptr;
  ESceneElement* screen = nullptr;
  HostVideoClip* clip = nullptr;
  std::vector<std::string> reports;
};

// Colours are compared channel by channel with nearColour rather than exactly.
bool sameColour(const ClipColour& a, const ClipColour& b) {
  return nearColour(a.r, b.r) && nearColour(a.g, b.g) && nearColour(a.b, b.b);
}

// The clock is moved to 0.2 s, and the video is marked ended and paused. Flags 1 1 2 then restart,
// loop and set speed 2, so a later 0.1 s update moves the clip to 0.2 s.
TEST_F(VideoCommands, VideoRestartsLoopsAndSetsTheSpeed) {
  screen->video->play();
  application->videoManager->update(0.2);
  ASSERT_NEAR(clip->getTimePosition(), 0.2, 1e-6);
  screen->video->ended = 1;
  screen->video->paused = 1;
  run("video screen 1 1 2\n");
  EXPECT_EQ(screen->changed, 1);
  EXPECT_EQ(screen->active.number, 1);
  EXPECT_EQ(screen->video->paused, 0);
  EXPECT_NEAR(clip->getTimePosition(), 0.0, 1e-6) << "restarted";
  EXPECT_TRUE(clip->isLooping());
  EXPECT_EQ(screen->video->ended, 0) << "looping clears the end";
  EXPECT_DOUBLE_EQ(clip->getPlaybackSpeed(), 2.0);
  // The clock runs at that speed.
  application->videoManager->update(0.1);
  EXPECT_NEAR(clip->getTimePosition(), 0.2, 1e-6);
  // Without the flags: no restart, no loop, speed 1.
  run("video screen\n");
  EXPECT_NEAR(clip->getTimePosition(), 0.2, 1e-6);
  EXPECT_FALSE(clip->isLooping());
  EXPECT_DOUBLE_EQ(clip->getPlaybackSpeed(), 1.0);
  EXPECT_TRUE(reports.empty());
}

// Speed 1 on a video with no clip passes silently, while any other speed is reported with the
// element's name.
TEST_F(VideoCommands, ASpeedForAVideoWithoutClipIsReported) {
  ESceneElement* still = addElement("still");
  still->video = manager->getVideo("data/movies/missing.ogv");
  manager->acquire(still->video);
  ASSERT_EQ(still->video->clip, nullptr);
  run("video still 0 0 1\n");
  EXPECT_TRUE(reports.empty()) << "speed 1 needs no clip";
  EXPECT_EQ(still->active.number, 1);
  run("video still 0 0 2\n");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("still: Video not loaded. Video speed cannot be set until video is loaded."),
            std::string::npos)
      << reports[0];
  // An element without a video only gets its changed mark.
  ESceneElement* lamp = addElement("lamp");
  run("video lamp 1 1 2\nvideo_play lamp 3\nvideo_pause lamp\n");
  EXPECT_EQ(lamp->changed, 1);
  // The lamp's active value may be none or non-zero, but never zero.
  EXPECT_TRUE(lamp->active.isNone() || lamp->active.number != 0);
  manager->release(still->video);
}

// Frame 5 is at 0.2 s with colour kColours[1]. 2.5 lands on frame 3 and -4 on frame 0. Each seek
// also clears ended.
TEST_F(VideoCommands, SeekShowsTheFrameAndClampsToTheClip) {
  struct Case {
    const char* frame;
    int shown;  // the frame whose colour shows next
  };
  const Case cases[] = {{"5", 5}, {"2.5", 3}, {"-4", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    screen->video->ended = 1;
    run(std::string("video_seek screen ") + c.frame + "\n");
    EXPECT_EQ(screen->video->ended, 0);
    EXPECT_NEAR(clip->getTimePosition(), c.shown / kFps, 1e-6);
    EXPECT_TRUE(sameColour(shownColour(), kColours[c.shown % kColours.size()]));
    screen->video->pause();
  }
  // Past the end: the frame count.
  run("video_seek screen 99\n");
  EXPECT_NEAR(clip->getTimePosition(), kFrames / kFps, 1e-6);
  EXPECT_TRUE(reports.empty());
  run("video_seek screen\nvideo_seek screen later\n");
  EXPECT_EQ(reports, (std::vector<std::string>{"Error: Missing or invalid frame number", "Error: Missing or invalid frame number"}));
}

// Playing a range sets rangeStart to -1 and stores the from and to frames as requests rather than
// seeking at once.
TEST_F(VideoCommands, PlayARangeThenPause) {
  screen->video->rangeStart = 8;
  run("video_play screen 3 6\n");
  EXPECT_EQ(screen->video->rangeStart, -1) << "the end marker";
  EXPECT_EQ(screen->video->seekRequest, 3);
  EXPECT_EQ(screen->video->rangeRequest, 6);
  EXPECT_EQ(screen->active.number, 1);
  EXPECT_TRUE(screen->video->isPlaying());
  EXPECT_FALSE(clip->isPaused());
  run("video_pause screen\n");
  EXPECT_EQ(screen->active.number, 0);
  EXPECT_EQ(screen->video->paused, 1);
  EXPECT_FALSE(screen->video->playing);
  EXPECT_TRUE(clip->isPaused());
  // Without a from frame the range stays; the range end defaults to -1.
  run("video_play screen\n");
  EXPECT_EQ(screen->video->seekRequest, 3);
  EXPECT_EQ(screen->video->paused, 0);
  EXPECT_TRUE(screen->video->isPlaying());
  run("video_play screen 2\n");
  EXPECT_EQ(screen->video->seekRequest, 2);
  EXPECT_EQ(screen->video->rangeRequest, -1);
  // The element's update takes the request: the clip goes to frame 2.
  screen->emission.setNumber(1);
  screen->visible = 1;
  screen->update();
  EXPECT_EQ(screen->video->seekRequest, -1);
  EXPECT_NEAR(clip->getTimePosition(), 2 / kFps, 1e-6);
  EXPECT_TRUE(reports.empty());
}

}  // namespace
