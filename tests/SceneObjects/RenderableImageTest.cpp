// Renderable images: sprite-sheet frames by time, ".anim" files read into named animations, frame timing,
// the errors they report and the files they refuse.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SceneObjects/HoRenderable.h"
#include "core/HoApplication.h"
#include "core/HoTexture.h"
#include "support/DataFolderTest.h"
#include "support/LogText.h"

namespace {

// Each test gets a fresh application whose error callback appends every reported message to
// reports, plus an emptied log buffer, so reports and logText() hold only what that test caused.
class RenderableImageTest : public DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    strings.registerNames();
    application = std::make_unique<HoApplication>(nullptr);
    // A captureless lambda, so it converts to the plain callback type; the vector arrives through
    // errorContext, which is set just below.
    application->errorCallback = [](const char* text, void* context) {
      static_cast<std::vector<std::string>*>(context)->push_back(text);
    };
    application->errorContext = &reports;
    clearLogBuffer();
  }
  void TearDown() override {
    // The application goes before the data folder fixture tears down, the reverse of the order in
    // SetUp.
    application.reset();
    DataFolderTest::TearDown();
  }
  // A sheet on a 64x32 texture that reports itself loaded.
  HoSceneImage* sheet(int columns, int rows, float frameRate, int delay, int startFrame = 0) {
    // Every call rewrites the one fixture image and texture, so a pointer from an earlier call
    // sees the newest settings; the casts narrow into the image's byte and short fields, and every
    // value used here fits them.
    image.columns = static_cast<uint8_t>(columns);
    image.rows = static_cast<uint8_t>(rows);
    image.frameRate = frameRate;
    image.delay = static_cast<int16_t>(delay);
    image.startFrame = static_cast<uint8_t>(startFrame);
    texture.width = 64;
    texture.height = 32;
    image.texture = &texture;
    return &image;
  }
  // Maps the left and top of the source rectangle back to a frame index, counting row by row: on a
  // 4 x 2 sheet the cells are 16 x 16, so a left of 32 and a top of 0 give 0 x 4 + 2 = frame 2.
  int frameAt(HoSceneImage* picture, float time) {
    float rect[4];
    picture->getSourceRect(time, rect);
    const float w = 64.0f / picture->columns, h = 32.0f / picture->rows;
    return static_cast<int>(rect[1] / h) * picture->columns + static_cast<int>(rect[0] / w);
  }
  HoAnimatedImage* anim(const std::string& text) {
    // Replaces, and so destroys, any image read earlier; frame names come out under this folder,
    // and the path given to readText appears in the errors and log lines.
    animated = std::make_unique<HoAnimatedImage>();
    animated->folder = HoApplication::intern("anims");
    animated->fileName = HoApplication::intern("walk.anim");
    animated->readText(text.data(), static_cast<uint32_t>(text.size()), "anims/walk.anim");
    return animated.get();
  }
  // Frame names in animation order, so tests compare expansions and repeats exactly.
  static std::vector<std::string> frameNames(HoAnimatedImage::Animation* animation) {
    std::vector<std::string> names;
    for (int i = 0; i < animation->frames.count; i++) names.push_back(animation->frames.data[i]->name);
    return names;
  }

  std::unique_ptr<HoApplication> application;
  // Texts delivered to the error callback, in the order they arrived.
  std::vector<std::string> reports;
  HoSceneImage image;
  HoTexture texture;
  std::unique_ptr<HoAnimatedImage> animated;
};

TEST_F(RenderableImageTest, SheetFramesFollowTheLoop) {
  // 4 x 2 at 8 frames a second: a loop of 100 centiseconds, frame = 8 t / 100.
  HoSceneImage* plain = sheet(4, 2, 8, 0);
  const struct {
    float time;
    int frame;
  } plainCases[] = {{0, 0}, {12, 0}, {13, 1}, {30, 2}, {-30, 5}, {99, 7}, {100, 0}, {-100, 0}};
  for (const auto& c : plainCases) EXPECT_EQ(frameAt(plain, c.time), c.frame) << "t " << c.time;
  float rect[4];
  plain->getSourceRect(30, rect);
  // The rectangle is left, top, right, bottom in texture pixels: frame 2 of 16 x 16 cells spans 32
  // to 48 across and 0 to 16 down.
  EXPECT_EQ(rect[0], 32);
  EXPECT_EQ(rect[1], 0);
  EXPECT_EQ(rect[2], 48);
  EXPECT_EQ(rect[3], 16);
  // With a delay of 50 the loop is 150: frame 0 during [0, 50), then 8 (t - 50) / 100.
  HoSceneImage* delayed = sheet(4, 2, 8, 50);
  const struct {
    float time;
    int frame;
  } delayedCases[] = {{0, 0}, {49, 0}, {50, 0}, {63, 1}, {149, 7}, {150, 0}, {199, 0}};
  for (const auto& c : delayedCases) EXPECT_EQ(frameAt(delayed, c.time), c.frame) << "t " << c.time;
  // A start frame of 3 on a 2 x 2 sheet at 4 frames a second: 3, 0, 1, 2.
  HoSceneImage* started = sheet(2, 2, 4, 0, 3);
  EXPECT_EQ(frameAt(started, 0), 3);
  EXPECT_EQ(frameAt(started, 25), 0);
  EXPECT_EQ(frameAt(started, 50), 1);
  EXPECT_EQ(frameAt(started, 75), 2);
  int position = -1;
  // plain now carries the start-frame sheet's settings, whose loop is also 100, so 130 reports 30.
  EXPECT_TRUE(plain->getFrameInfo(130, &position));
  EXPECT_EQ(position, 30);
}

TEST_F(RenderableImageTest, ZeroLengthLoopsShowTheFirstFrame) {
  // round(2 x 100 / 1000) = 0 with no delay: no loop to divide by.
  HoSceneImage* fast = sheet(2, 1, 1000, 0);
  EXPECT_EQ(frameAt(fast, 37), 0);
  int position = -1;
  EXPECT_FALSE(fast->getFrameInfo(37, &position));
  HoSceneImage* negative = sheet(2, 1, 8, -1);
  EXPECT_EQ(frameAt(negative, 30), 0);
  // With no Duration line the two frames get no time: the index stays 0 and getFrameInfo returns
  // false.
  HoAnimatedImage* noDuration = anim("a.png\nb.png\n");
  float rect[4] = {1, 1, 1, 1};
  noDuration->getSourceRect(55, rect);
  EXPECT_EQ(noDuration->current->frameIndex, 0);
  EXPECT_FALSE(noDuration->getFrameInfo(55, &position));
}

TEST_F(RenderableImageTest, AnimFilesListFramesByRangesAndRepeats) {
  // Lines before any Animation= line fill the first animation, named default. Both \r\n and \n end
  // a line, xx expands to zero-padded numbers over a range, xN repeats a frame N times, and
  // backslashes become slashes under the folder.
  HoAnimatedImage* a = anim(
      "idle.png\r\nDuration=1\r\nAnimation=walk\r\nDuration=0.5\nLoops=0\nstep_xx.png=1:3\nrest.png=x3\n"
      "Animation=default\nsub\\hop_xx.png=7\nAnimation=jump\nplain.png=2\nup.png=-1\n");
  ASSERT_EQ(a->animations.count, 3);
  HoAnimatedImage::Animation* first = a->animations.data[0];
  HoAnimatedImage::Animation* walk = a->animations.data[1];
  HoAnimatedImage::Animation* jump = a->animations.data[2];
  EXPECT_STREQ(first->name, "default");
  EXPECT_EQ(a->current, first) << "the first animation is current after reading";
  EXPECT_EQ(frameNames(first), std::vector<std::string>{"anims/idle.png"});
  EXPECT_EQ(first->duration, 1);
  EXPECT_STREQ(walk->name, "walk");
  EXPECT_EQ(walk->duration, 0.5f);
  EXPECT_EQ(walk->loops, 0);
  // "Animation=default" adds nothing and leaves walk current.
  EXPECT_EQ(frameNames(walk),
            (std::vector<std::string>{"anims/step_01.png", "anims/step_02.png", "anims/step_03.png", "anims/rest.png",
                                      "anims/rest.png", "anims/rest.png", "anims/sub/hop_07.png"}));
  // A path without xx reports and adds nothing; a negative start adds the path once.
  EXPECT_EQ(frameNames(jump), std::vector<std::string>{"anims/up.png"});
  // The only report comes from plain.png=2, a numbered frame whose name has no xx.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0],
            "ERROR FOR AIMATION DEFINITION IN anims/walk.anim: Texture name must have defined xx substring.");
}

TEST_F(RenderableImageTest, AnimationTimingSelectionAndMissingFrames) {
  // The file opens with Animation=once, so the implicit default animation is left with no frames.
  HoAnimatedImage* a = anim("Animation=once\nDuration=1\nLoops=0\nf_xx.png=0:3\nAnimation=loop\nDuration=1\n"
                            "g_xx.png=0:3\n");
  EXPECT_FALSE(a->selectAnimation("nothing"));
  EXPECT_STREQ(a->current->name, "default");
  // The empty "default" animation has no frame to draw.
  EXPECT_EQ(a->getTexture(), nullptr);
  // By this point exactly one error has been reported, naming the image's file name without its
  // folder.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "Error i anim file: walk.anim");

  ASSERT_TRUE(a->selectAnimation("once"));
  float rect[4];
  const struct {
    float time;
    int index;
  } once[] = {{0, 0}, {24, 0}, {25, 1}, {74, 2}, {75, 3}, {10, 3}, {0, 3}};
  for (const auto& c : once) {
    a->getSourceRect(c.time, rect);
    EXPECT_EQ(a->current->frameIndex, c.index) << "t " << c.time << ": stays on the last frame once it is reached";
  }
  ASSERT_TRUE(a->selectAnimation("loop"));
  a->getSourceRect(75, rect);
  EXPECT_EQ(a->current->frameIndex, 3);
  // 110 wraps past the loop of 100 to 10, which falls inside frame 0.
  a->getSourceRect(110, rect);
  EXPECT_EQ(a->current->frameIndex, 0) << "a looping animation goes round";
  ASSERT_TRUE(a->selectAnimation("once"));
  EXPECT_EQ(a->current->frameIndex, 0);
  EXPECT_EQ(a->current->finished, 0) << "selection starts it again";
  // Frames of unloaded textures give an empty rectangle.
  EXPECT_EQ(rect[2], 0);
}

TEST_F(RenderableImageTest, HugeFrameCountsAreRefused) {
  // 0:99999 asks for 100000 frames and x999999 for 999999; both lines are logged and skipped,
  // while reading carries on to ok_xx.png.
  HoAnimatedImage* a = anim("many_xx.png=0:99999\nrepeat.png=x999999\nok_xx.png=1:2\n");
  EXPECT_EQ(frameNames(a->current), (std::vector<std::string>{"anims/ok_01.png", "anims/ok_02.png"}));
  EXPECT_NE(logText().find("anims/walk.anim: frames 0 to 99999 of many_xx.png, too many"), std::string::npos);
  EXPECT_NE(logText().find("anims/walk.anim: frame repeat.png repeated 999999 times"), std::string::npos);
}

TEST_F(RenderableImageTest, FramesOfOneFileAreBoundedAndRangesNearTheLargestNumberEnd) {
  // Eleven lines of a thousand repeats: the file's first 10000 frames are kept, over its animations.
  std::string text;
  // The sixth line starts the second animation, so lines one to five fill default with 5000
  // frames; the second animation takes five more lines to reach 10000, and the eleventh line is
  // dropped.
  for (int i = 0; i < 11; i++) text += (i == 5 ? "Animation=second\n" : "") + std::string("f.png=x1000\n");
  HoAnimatedImage* a = anim(text);
  ASSERT_EQ(a->animations.count, 2);
  EXPECT_EQ(a->animations.data[0]->frames.count, 5000);
  EXPECT_EQ(a->animations.data[1]->frames.count, 5000);
  EXPECT_NE(logText().find("anims/walk.anim: more than 10000 frames, the rest not added"), std::string::npos);
  // A range that ends at the largest int, and one that runs backwards from it, each end.
  clearLogBuffer();
  // Numbers wider than two digits are written in full; the backwards range adds no frame, so only
  // the two e frames reach the animation.
  HoAnimatedImage* edge = anim("e_xx.png=2147483646:2147483647\nb_xx.png=1:-2147483648\n");
  EXPECT_EQ(frameNames(edge->current), (std::vector<std::string>{"anims/e_2147483646.png", "anims/e_2147483647.png"}));
}

}  // namespace
