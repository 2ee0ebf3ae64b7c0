// The movie resource on generated clips: frames into pixels and texture as the clip's clock reaches them,
// alpha movies, play after the end, pause and the window's pause, movies from archives, the data source's
// reads at the end of a file, and movies that cannot be opened or decoded.
#include "core/HoVideo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/HoApplication.h"
#include "core/HoConfiguration.h"
#include "core/HoResourceManager.h"
#include "host/video/HostVideo.h"
#include "platform/KGraphicD3D9.h"
#include "platform/KResourceArchive.h"
#include "platform/KResourceArchiveZipWriter.h"
#include "platform/KSystem.h"
#include "platform/KWindowD3D9.h"
#include "support/DataFolderTest.h"
#include "support/TarArchive.h"
#include "support/TestWindow.h"
#include "support/VideoClips.h"

namespace {

// Frame colours; a FlatClip cycles through them, so frame 11 of a 12-frame clip is kColours[11 %
// 4], the fourth.
const std::vector<ClipColour> kColours = {{200, 30, 40}, {20, 180, 60}, {40, 60, 200}, {230, 230, 40}};

// Packs a colour as alpha, red, green, blue from the top byte down, the layout the video's pixel
// words are compared in; alpha defaults to opaque 255.
uint32_t word(const ClipColour& c, int alpha = 255) {
  return uint32_t(alpha) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

// Compares all four bytes of two pixel words, lowest first, each through nearColour, so a single
// byte outside its tolerance fails the match.
bool nearWord(uint32_t actual, uint32_t expected) {
  for (int shift = 0; shift < 32; shift += 8)
    if (!nearColour(int(actual >> shift & 0xFF), int(expected >> shift & 0xFF))) return false;
  return true;
}

class HoVideoTest : public DataFolderTest {
 protected:
  // The window is opened and an empty content.cfg written before the application initialises; the
  // error callback appends each report's text to the reports vector given as its context, which
  // the tests compare at the end.
  void SetUp() override {
    DataFolderTest::SetUp();
    window = openTestWindow(64, 64, "video");
    ASSERT_NE(window, nullptr);
    writeFile("data/content.cfg", "");
    application = std::make_unique<HoApplication>(nullptr);
    application->initialize();
    ASSERT_NE(application->videoManager, nullptr);
    manager = application->resourceManager;
    application->errorCallback = [](const char* text, void* context) {
      static_cast<std::vector<std::string>*>(context)->push_back(text);
    };
    application->errorContext = &reports;
  }
  // The application is destroyed before the window is deleted and before the data folder is
  // removed.
  void TearDown() override {
    application.reset();
    delete window;
    DataFolderTest::TearDown();
  }

  // Writes a 12-frame clip of 64x48 at 25 frames per second into the data folder.
  void writeClip(const std::string& relative, const FlatClip& paint, int frames = 12) {
    ASSERT_EQ(writeSmallClip(folder.path() / relative, paint, frames), "");
  }

  // Reads a whole file through the host video file source, giving an empty string when it cannot
  // be opened; the archive test uses it to copy generated clips into archive entries.
  std::string readBack(const std::string& relative) {
    std::unique_ptr<HostVideoFileSource> file(HostVideoFileSource::open((folder / relative).c_str()));
    std::string bytes(file ? file->getSize() : 0, '\0');
    if (file) file->read(bytes.data(), static_cast<int>(bytes.size()));
    return bytes;
  }

  // getVideo only finds or makes the resource for the name; acquire is what loads it and creates
  // the clip, as the last test shows with a use count of 0 before acquiring.
  HoVideo* load(const char* name) {
    HoVideo* video = manager->getVideo(name);
    manager->acquire(video);
    return video;
  }

  // One logic tick: the manager's clocks advance 10 ms, then the frame that is due (if any) is taken.
  void tick(HoVideo* video) {
    application->videoManager->update(0.01);
    // Waiting for the decoder before taking the frame keeps the check from racing it.
    video->clip->waitForFrame(10000);
    video->updateFrame();
  }

  KWindowD3D9* window = nullptr;
  std::unique_ptr<HoApplication> application;
  HoResourceManager* manager = nullptr;
  std::vector<std::string> reports;
};

TEST_F(HoVideoTest, FramesReachThePixelsAndTheTextureAsTheClockRuns) {
  writeClip("data/movies/intro.mp4", FlatClip{kColours});
  HoVideo* video = load("data/movies/intro.mp4");
  ASSERT_NE(video->clip, nullptr);
  EXPECT_EQ(video->alpha, 0);
  EXPECT_EQ(video->pixelCount, 64 * 48);
  EXPECT_TRUE(video->clip->isPaused());
  EXPECT_FALSE(video->isPlaying());
  EXPECT_EQ(video->shownFrame, -1);

  // Frame 0 is due before the clock runs.
  ASSERT_TRUE(video->clip->waitForFrame(10000));
  video->updateFrame();
  // shownFrame counts from 1: taking frame 0 sets it to 1, while -1 meant nothing shown yet.
  EXPECT_EQ(video->shownFrame, 1);
  EXPECT_EQ(video->newFrame, 1);
  EXPECT_TRUE(nearWord(video->pixels[0], word(kColours[0])));
  EXPECT_TRUE(nearWord(video->pixels[64 * 48 - 1], word(kColours[0])));
  ASSERT_NE(video->texture, nullptr);
  EXPECT_EQ(video->texture->imageWidth(), 64);
  EXPECT_EQ(static_cast<KGraphicD3D9*>(video->texture)->hasAlpha, 0);

  // Playing: frame n shows once 40 ms x n have passed.
  video->newFrame = 0;
  video->play();
  EXPECT_TRUE(video->isPlaying());
  // Each tick adds 10 ms, so frame n is due at tick 4n: at t = 6 (60 ms) due is 1 and shownFrame
  // is 2. At t = 48 the due frame would be 12, past the last frame 11, so the loop stops instead
  // of checking.
  for (int t = 1; t <= 12 * 4; t++) {
    tick(video);
    const int due = t / 4;
    if (due >= 12) break;
    EXPECT_EQ(video->shownFrame, due + 1) << "after " << t * 10 << " ms";
  }
  EXPECT_TRUE(nearWord(video->pixels[100], word(kColours[11 % kColours.size()])));
  // No frame was skipped, and after the last frame the clip reports done and the video stops
  // counting as playing.
  EXPECT_EQ(video->clip->getDroppedFrames(), 0);
  EXPECT_TRUE(video->clip->isDone());
  EXPECT_FALSE(video->isPlaying());
  // Releasing the only use frees the clip, and the manager then holds no clips.
  manager->release(video);
  EXPECT_EQ(video->clip, nullptr);
  EXPECT_EQ(application->videoManager->clipCount(), 0);
  EXPECT_TRUE(reports.empty());
}

TEST_F(HoVideoTest, AnAlphaMovieGivesWordsWithAlphaAndATextureWithAlpha) {
  FlatClip paint{{{200, 40, 40, 128}, {30, 200, 90, 0}}, true};
  writeClip("data/movies/glow_a.ogv", paint, 2);
  HoVideo* video = load("data/movies/glow_a.ogv");
  ASSERT_NE(video->clip, nullptr);
  EXPECT_EQ(video->alpha, 1);
  // The alpha movie's frames are half as wide as the written 64-pixel clip, giving 32 x 48 pixel
  // words.
  EXPECT_EQ(video->frameWidth, 32);
  EXPECT_EQ(video->pixelCount, 32 * 48);
  ASSERT_TRUE(video->clip->waitForFrame(10000));
  video->updateFrame();
  EXPECT_TRUE(nearWord(video->pixels[0], word(paint.colours[0], 128)));
  EXPECT_TRUE(nearWord(video->pixels[32 * 48 - 1], word(paint.colours[0], 128)));
  EXPECT_EQ(video->texture->imageWidth(), 32);
  EXPECT_EQ(static_cast<KGraphicD3D9*>(video->texture)->hasAlpha, 1);
  // Frame 1 checks that a fully transparent alpha of 0 still comes through in the word.
  video->clip->seekToFrame(1);
  ASSERT_TRUE(video->clip->waitForFrame(10000));
  video->updateFrame();
  EXPECT_TRUE(nearWord(video->pixels[5], word(paint.colours[1], 0)));
  manager->release(video);
}

TEST_F(HoVideoTest, PlayAfterTheReportedEndStartsAgainFromTheFirstFrame) {
  writeClip("data/movies/short.ogv", FlatClip{kColours}, 4);
  HoVideo* video = load("data/movies/short.ogv");
  ASSERT_NE(video->clip, nullptr);
  video->play();
  // Up to 100 ticks is far more than the four frames need; the loop stops as soon as the clip
  // reports done.
  for (int t = 0; t < 100 && !video->clip->isDone(); t++) tick(video);
  ASSERT_TRUE(video->clip->isDone());
  EXPECT_EQ(video->shownFrame, 4);
  EXPECT_TRUE(nearWord(video->pixels[0], word(kColours[3])));
  // Without the ended mark nothing restarts; the element sets it when it reports the end.
  video->ended = 1;
  video->play();
  // play clears the ended mark and rewinds, so the first frame is due again before any tick:
  // shownFrame back to 1 and the first colour.
  EXPECT_EQ(video->ended, 0);
  EXPECT_TRUE(video->isPlaying());
  ASSERT_TRUE(video->clip->waitForFrame(10000));
  video->updateFrame();
  EXPECT_EQ(video->shownFrame, 1);
  EXPECT_TRUE(nearWord(video->pixels[0], word(kColours[0])));
  manager->release(video);
}

TEST_F(HoVideoTest, PauseAndTheWindowsPause) {
  writeClip("data/movies/loop.mp4", FlatClip{kColours});
  HoVideo* video = load("data/movies/loop.mp4");
  ASSERT_NE(video->clip, nullptr);
  // Pause on a video that is not playing changes nothing: the clock stays as it was.
  video->pause();
  EXPECT_EQ(video->playing, 0);
  EXPECT_TRUE(video->clip->isPaused());
  video->clip->play();  // a running clock without the playing mark
  // pause acts only on the playing mark, so this running clock is left running.
  video->pause();
  EXPECT_FALSE(video->clip->isPaused());
  video->clip->pause();

  video->play();
  EXPECT_FALSE(video->clip->isPaused());
  video->pause();
  EXPECT_EQ(video->playing, 0);
  EXPECT_TRUE(video->clip->isPaused());

  // The window's pause takes only videos that really play, and gives back only those.
  HoVideo* other = load("data/movies/loop.mp4#2");  // no such file: no clip
  EXPECT_EQ(other->clip, nullptr);
  video->play();
  // pauseVideos marks pausedBySystem and stops the clock but leaves playing at 1, which is how
  // resumeVideos knows what to restart.
  manager->pauseVideos();
  EXPECT_EQ(video->pausedBySystem, 1);
  EXPECT_EQ(video->playing, 1);
  EXPECT_TRUE(video->clip->isPaused());
  EXPECT_FALSE(video->isPlaying());
  manager->resumeVideos();
  EXPECT_EQ(video->pausedBySystem, 0);
  EXPECT_TRUE(video->isPlaying());
  // A video a script paused stays paused.
  video->pause();
  manager->pauseVideos();
  // The script's pause cleared playing, so the window's pause does not take this video and the
  // resume gives nothing back.
  manager->resumeVideos();
  EXPECT_EQ(video->pausedBySystem, 0);
  EXPECT_FALSE(video->isPlaying());
  manager->release(video);
  manager->release(other);
}

TEST_F(HoVideoTest, MoviesPlayFromArchives) {
  writeClip("build/in_tar.ogv", FlatClip{{kColours[0], kColours[1]}}, 2);
  writeClip("build/in_zip.mp4", FlatClip{{kColours[3], kColours[2]}}, 2);
  std::string tar;
  appendTarEntry(tar, "data/movies/in_tar.ogv", readBack("build/in_tar.ogv"));
  // Two 512-byte zero blocks end the tar archive.
  tar.append(1024, '\0');
  writeFile("movies.tar", tar);
  KResourceArchiveZipWriter zip;
  const std::string zipped = readBack("build/in_zip.mp4");
  ASSERT_TRUE(zip.create((folder / "movies.pak").c_str()));
  ASSERT_TRUE(zip.addFile("data/movies/in_zip.mp4", zipped.data(), zipped.size(), nullptr, 1700000000));
  ASSERT_TRUE(zip.close());
  ASSERT_EQ(mountArchive((folder / "movies.tar").c_str(), nullptr), K_RES_OK);
  ASSERT_EQ(mountArchive((folder / "movies.pak").c_str(), nullptr), K_RES_OK);
  // The build copies are removed so both movies can come only from the mounted archives.
  std::filesystem::remove_all(folder.path() / "build");

  struct Case {
    const char* name;
    ClipColour colour;
  };
  for (const Case& c : {Case{"data/movies/in_tar.ogv", kColours[1]}, Case{"data/movies/in_zip.mp4", kColours[2]}}) {
    HoVideo* video = load(c.name);
    ASSERT_NE(video->clip, nullptr) << c.name;
    // Frame 1 of each clip is the second colour written into it, which is the colour each case
    // expects.
    video->clip->seekToFrame(1);
    ASSERT_TRUE(video->clip->waitForFrame(10000)) << c.name;
    video->updateFrame();
    EXPECT_EQ(video->shownFrame, 2);
    EXPECT_TRUE(nearWord(video->pixels[7], word(c.colour))) << c.name;
    manager->release(video);
  }
}

TEST_F(HoVideoTest, AReadPastTheEndReturnsWhatWasLeft) {
  std::string bytes(1000, '\0');
  // Byte i holds i*13 cut to a char, so a read from the wrong offset shows as a mismatch.
  for (size_t i = 0; i < bytes.size(); i++) bytes[i] = static_cast<char>(i * 13);
  writeFile("data/movies/plain.bin", bytes);
  std::string tar;
  appendTarEntry(tar, "data/movies/tarred.bin", bytes);
  tar.append(1024, '\0');
  writeFile("data.tar", tar);
  ASSERT_EQ(mountArchive((folder / "data.tar").c_str(), nullptr), K_RES_OK);
  KResourceArchiveZipWriter zip;
  ASSERT_TRUE(zip.create((folder / "data.pak").c_str()));
  ASSERT_TRUE(zip.addFile("data/movies/zipped.bin", bytes.data(), bytes.size(), nullptr, 1700000000));
  ASSERT_TRUE(zip.close());
  ASSERT_EQ(mountArchive((folder / "data.pak").c_str(), nullptr), K_RES_OK);

  for (const char* path : {"data/movies/plain.bin", "data/movies/tarred.bin", "data/movies/zipped.bin"}) {
    SCOPED_TRACE(path);
    HoTheoraResourceDataSource source(path);
    ASSERT_TRUE(source.open());
    // Set to the 1000 bytes written; the end-of-file cases below are measured against it.
    source.size = 1000;
    EXPECT_STREQ(source.getName(), path);
    char buffer[100];
    source.seek(400);
    ASSERT_EQ(source.read(buffer, 100), 100);
    EXPECT_EQ(std::string(buffer, 100), bytes.substr(400, 100));
    EXPECT_EQ(source.getPosition(), 500u);
    // What was left, and nothing written past it (the decoder keeps earlier data there).
    source.seek(990);
    std::memset(buffer, 0xEE, sizeof buffer);
    // From 990 only 10 of the 1000 bytes remain, so the read returns 10 and leaves the buffer's
    // 0xEE fill untouched after them.
    ASSERT_EQ(source.read(buffer, 100), 10);
    EXPECT_EQ(std::string(buffer, 10), bytes.substr(990, 10));
    EXPECT_EQ(std::string(buffer + 10, 90), std::string(90, '\xEE'));
    EXPECT_EQ(source.getPosition(), 1000u);
    // At the end, and after seeking past it, a read returns 0.
    EXPECT_EQ(source.read(buffer, 100), 0);
    source.seek(1200);
    EXPECT_EQ(source.read(buffer, 4), 0);
  }
  // A source that failed to open reads nothing.
  HoTheoraResourceDataSource missing("data/movies/none.bin");
  EXPECT_FALSE(missing.open());
  char c;
  EXPECT_EQ(missing.read(&c, 1), 0);
}

TEST_F(HoVideoTest, MoviesThatCannotPlayDrawNothingAndReportWhy) {
  writeFile("data/movies/bad.ogv", std::string(5000, 'z'));
  // A directory carrying a movie's name.
  std::filesystem::create_directories(folder.path() / "data/movies/folder.ogv");
  HoVideo* bad = load("data/movies/bad.ogv");
  HoVideo* notAFile = load("data/movies/folder.ogv");
  HoVideo* missing = load("data/movies/missing.ogv");
  // None of the three has a clip or pixels; updating and playing them must leave them stopped with
  // no new frame.
  for (HoVideo* video : {bad, notAFile, missing}) {
    EXPECT_EQ(video->clip, nullptr);
    EXPECT_EQ(video->pixels, nullptr);
    video->updateFrame();
    video->play();
    EXPECT_FALSE(video->isPlaying());
    EXPECT_EQ(video->newFrame, 0);
  }
  // A missing file is never loaded (its time reads 0), so it reports nothing.
  const std::vector<std::string> expected = {"Can't create video although its open.", "Can't open video."};
  // Reports follow load order: the garbage file first, then the directory.
  EXPECT_EQ(reports, expected);
  EXPECT_EQ(application->videoManager->clipCount(), 0);
  for (HoVideo* video : {bad, notAFile, missing}) manager->release(video);
}

TEST_F(HoVideoTest, TheGetterKeepsOneVideoPerName) {
  HoVideo* video = manager->getVideo("data/movies/a.ogv");
  // The same name gives back the same resource.
  EXPECT_EQ(manager->getVideo("data/movies/a.ogv"), video);
  EXPECT_EQ(video->useCount, 0);  // loaded only when acquired
  EXPECT_EQ(video->seekRequest, -1);
  EXPECT_EQ(video->rangeRequest, -1);
  EXPECT_EQ(video->rangeStart, -1);
  // A configuration under the same name is a separate resource; the video getter makes its own
  // video kind instead of returning it.
  HoResource* configuration = manager->getConfiguration("data/movies/b.ogv", false);
  HoVideo* b = manager->getVideo("data/movies/b.ogv");
  EXPECT_NE(static_cast<HoResource*>(b), configuration);
  EXPECT_EQ(b->kind, HO_RESOURCE_VIDEO);
}

}  // namespace
