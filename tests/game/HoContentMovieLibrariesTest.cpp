// The movie libraries are loaded when a scene's first movie opens, so that a process that plays no movie
// never maps them; without them a movie fails with a log line naming the clip and the scene goes on. Each
// case runs in a fresh process, where no earlier test has loaded the libraries.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "core/HoVideo.h"
#include "host/video/HostVideo.h"
#include "script/HoScriptContext.h"
#include "support/FreshProcess.h"
#include "support/GameFolderTest.h"
#include "support/LogText.h"
#include "support/MappedFiles.h"
#include "support/ScopedEnv.h"
#include "support/VideoClips.h"

namespace {

const char* const kMovieLibraries[] = {"libavformat.so", "libavcodec.so", "libswscale.so", "libavutil.so", "libyuv.so"};

int movieLibrariesMapped() {
  int count = 0;
  for (const char* name : kMovieLibraries) count += processHasMapped(name) ? 1 : 0;
  return count;
}

class ContentMovieLibraries : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    writeFile("data/ch1/scenes.cfg", "a/b/data/scenes/room/room\n");
    // The screen plays a clip of three flat frames, the first (200,40,60); the script goes on past the
    // movie's command and runs a closure half a second later.
    writeFile("a/b/data/scenes/room/room.scene", "O screen:clip.ogv\nW 64\nH 48\n");
    writeFile("a/b/data/scenes/room/room.script",
              "init {\n  video screen 1\n  set #after_video 1\n  set #later 0\n  after 0.5 { set #later 1 }\n}\n");
    std::filesystem::copy_file(std::filesystem::path(HO_SOURCE_DIR) / "tests/data/movies/three-colours.ogv",
                               folder.path() / "a/b/data/scenes/room/clip.ogv");
  }
  // The content loaded with a video manager, as the application's initialisation makes it.
  void loadWithVideos() {
    loadContent();
    application->videoManager = new HostVideoManager(1);
    room = content->findScene(HoApplication::intern("room"));
    ASSERT_NE(room, nullptr);
  }
  // Goes to the room, which opens its movie; its screen element.
  ESceneElement* showRoom() {
    content->gotoScene(room, nullptr);
    content->tick();
    ESceneElement* screen = room->findElement(HoApplication::intern("screen"));
    EXPECT_NE(screen, nullptr);
    EXPECT_NE(screen ? screen->video : nullptr, nullptr);
    return screen && screen->video ? screen : nullptr;
  }
  float number(const char* name) {
    return room->scriptContext->getVariable(HoApplication::intern(name))->value->number;
  }

  HoScene* room = nullptr;
};

TEST_F(ContentMovieLibraries, AreLoadedWhenTheFirstMovieOpens) {
  EXPECT_IN_FRESH_PROCESS({
    EXPECT_EQ(movieLibrariesMapped(), 0) << "mapped at start";
    loadWithVideos();
    EXPECT_EQ(movieLibrariesMapped(), 0) << "mapped by a content with no movie in play";
    ESceneElement* screen = showRoom();
    ASSERT_NE(screen, nullptr);
    HoVideo* video = screen->video;
    ASSERT_NE(video->clip, nullptr) << logText();
    EXPECT_EQ(movieLibrariesMapped(), 5);
    EXPECT_EQ(video->clip->getFrameCount(), 3);
    ASSERT_TRUE(video->clip->waitForFrame(10000));
    video->updateFrame();
    const uint32_t word = video->pixels[100];
    EXPECT_TRUE(nearColour(word >> 16 & 0xFF, 200) && nearColour(word >> 8 & 0xFF, 40) && nearColour(word & 0xFF, 60))
        << std::hex << word;
  });
}

TEST_F(ContentMovieLibraries, WithoutThemAMovieFailsWithALogLineNamingTheClipAndTheSceneGoesOn) {
  const std::string missing = (folder.path() / "no-libraries").string();
  EXPECT_IN_FRESH_PROCESS({
    ScopedEnv libraries("HO_VIDEO_LIBRARY_DIR", missing);
    loadWithVideos();
    ESceneElement* screen = showRoom();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->video->clip, nullptr);
    const std::string log = logText();
    EXPECT_NE(log.find("Video: 'a/b/data/scenes/room/clip.ogv' cannot be played: the movie libraries cannot be "
                       "loaded (" + missing + "/libavutil.so."),
              std::string::npos)
        << log;
    EXPECT_EQ(movieLibrariesMapped(), 0);

    // The script ran past the movie's command, and its closure runs when its time comes.
    EXPECT_EQ(number("#after_video"), 1);
    for (int i = 0; i < 40; i++) content->tick();
    EXPECT_EQ(number("#later"), 0);
    for (int i = 0; i < 20; i++) content->tick();
    EXPECT_EQ(number("#later"), 1);
  });
}

}  // namespace
