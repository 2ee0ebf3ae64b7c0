// The video playback layer on generated clips: frame colours and numbers in both containers, the clock
// deciding which frame is due, seeking, the end and looping, packed alpha, and sources that are not clips.
#include "host/video/HostVideo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/video/HostVideoLibrary.h"
#include "support/TempFolder.h"
#include "support/VideoClips.h"

namespace {

const std::vector<ClipColour> kColours = {
    {200, 30, 40}, {20, 180, 60}, {40, 60, 200}, {230, 230, 40}, {120, 120, 120}, {20, 200, 200},
};

// A data source over bytes in memory that counts its reads.
class MemorySource : public HostVideoDataSource {
 public:
  MemorySource(std::string bytes, std::string name) : data(std::move(bytes)), label(std::move(name)) {}
  int read(void* buffer, int count) override {
    const int left = static_cast<int>(data.size() - position);
    const int n = count < left ? count : left;
    std::memcpy(buffer, data.data() + position, n);
    position += n;
    return n;
  }
  const char* getName() override { return label.c_str(); }
  void seek(uint64_t to) override { position = to < data.size() ? to : data.size(); }
  uint64_t getSize() override { return data.size(); }
  uint64_t getPosition() override { return position; }

  std::string data;
  std::string label;
  uint64_t position = 0;
};

struct Pixel {
  int r, g, b, a;
};

Pixel pixelAt(const HostVideoFrame* frame, int x, int y) {
  const uint8_t* p = frame->pixels + (size_t(y) * frame->width + x) * frame->bytesPerPixel;
  return Pixel{p[0], p[1], p[2], frame->bytesPerPixel == 4 ? p[3] : 255};
}

void expectColour(const HostVideoFrame* frame, const ClipColour& c, int alpha = 255) {
  for (auto [x, y] : {std::pair{0, 0}, std::pair{frame->width / 2, frame->height / 2},
                      std::pair{frame->width - 1, frame->height - 1}}) {
    Pixel p = pixelAt(frame, x, y);
    EXPECT_TRUE(nearColour(p.r, c.r) && nearColour(p.g, c.g) && nearColour(p.b, c.b) && nearColour(p.a, alpha))
        << "frame " << frame->number << " at " << x << "," << y << ": " << p.r << " " << p.g << " " << p.b << " "
        << p.a << " instead of " << int(c.r) << " " << int(c.g) << " " << int(c.b) << " " << alpha;
  }
}

class HostVideoTest : public ::testing::TestWithParam<const char*> {
 protected:
  // Writes a 12-frame 64x48 clip at 25 frames per second (key frames every 5) and opens it.
  HostVideoClip* open(const std::string& name, const FlatClip& paint, int mode, int frames = 12) {
    const std::string path = folder / name;
    HostClipSpec spec;
    spec.width = 64;
    spec.height = 48;
    spec.fps = 25;
    spec.frames = frames;
    spec.keyInterval = 5;
    EXPECT_EQ(writeFlatClip(path, spec, paint), "");
    HostVideoFileSource* source = HostVideoFileSource::open(path.c_str());
    EXPECT_NE(source, nullptr);
    HostVideoClip* clip = manager.createClip(source, mode);
    EXPECT_NE(clip, nullptr) << manager.lastError();
    return clip;
  }

  const HostVideoFrame* waitFrame(HostVideoClip* clip) {
    EXPECT_TRUE(clip->waitForFrame(10000));
    return clip->getNextFrame();
  }

  TempFolder folder;
  HostVideoManager manager{1};
};

TEST_P(HostVideoTest, ReportsThePictureAndPlaysFramesAsTheClockReachesThem) {
  FlatClip paint{kColours};
  HostVideoClip* clip = open(std::string("flat.") + GetParam(), paint, HOST_VIDEO_RGB);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->getWidth(), 64);
  EXPECT_EQ(clip->getHeight(), 48);
  EXPECT_EQ(clip->getFrameWidth(), 64);
  EXPECT_FALSE(clip->hasPackedAlpha());
  EXPECT_EQ(clip->getFrameCount(), 12);
  EXPECT_DOUBLE_EQ(clip->getFps(), 25.0);
  EXPECT_DOUBLE_EQ(clip->getDuration(), 12 / 25.0);
  EXPECT_TRUE(clip->isPaused());

  // Frame 0 is due at once; frame 1 only once the clock reached 40 ms.
  const HostVideoFrame* frame = waitFrame(clip);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->number, 0);
  EXPECT_EQ(frame->bytesPerPixel, 3);
  expectColour(frame, kColours[0]);
  clip->popFrame();
  clip->play();
  for (int n = 1; n < 12; n++) {
    manager.update(0.03);
    ASSERT_TRUE(clip->waitForFrame(10000));
    EXPECT_EQ(clip->getNextFrame(), nullptr) << "frame " << n << " shown 10 ms early";
    manager.update(0.01);
    frame = clip->getNextFrame();
    ASSERT_NE(frame, nullptr) << "frame " << n;
    EXPECT_EQ(frame->number, n);
    expectColour(frame, kColours[n % kColours.size()]);
    clip->popFrame();
  }
  EXPECT_EQ(clip->getDroppedFrames(), 0);
  EXPECT_EQ(clip->getDisplayedFrames(), 12);
  clip->waitForFrame(10000);
  EXPECT_TRUE(clip->isDone());
  EXPECT_EQ(clip->getError(), "");
}

TEST_P(HostVideoTest, LateFramesAreDroppedAndPausedClocksStand) {
  FlatClip paint{kColours};
  HostVideoClip* clip = open(std::string("late.") + GetParam(), paint, HOST_VIDEO_RGB);
  ASSERT_NE(clip, nullptr);
  manager.update(1.0);  // paused: nothing moves
  EXPECT_DOUBLE_EQ(clip->getTimePosition(), 0.0);
  clip->play();
  manager.update(0.125);  // frames 0 to 3 are due; only the latest is shown
  ASSERT_TRUE(clip->waitForFrames(4, 10000));  // the queue holds four frames
  const HostVideoFrame* frame = clip->getNextFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->number, 3);
  EXPECT_EQ(clip->getDroppedFrames(), 3);
  expectColour(frame, kColours[3]);
}

TEST_P(HostVideoTest, SeekingShowsTheFrameAskedFor) {
  FlatClip paint{kColours};
  HostVideoClip* clip = open(std::string("seek.") + GetParam(), paint, HOST_VIDEO_RGB);
  ASSERT_NE(clip, nullptr);
  for (int target : {7, 2, 11, 0, 5}) {
    clip->seekToFrame(target);
    EXPECT_NEAR(clip->getTimePosition(), target / 25.0, 1e-9);
    const HostVideoFrame* frame = waitFrame(clip);
    ASSERT_NE(frame, nullptr) << "frame " << target;
    EXPECT_EQ(frame->number, target);
    expectColour(frame, kColours[target % kColours.size()]);
  }
  // A time between frames shows the frame before it.
  clip->seek(0.35);
  const HostVideoFrame* frame = waitFrame(clip);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->number, 8);
  // Past the last frame: nothing to show, the clip is done.
  clip->seekToFrame(12);
  EXPECT_FALSE(clip->waitForFrame(10000));
  EXPECT_EQ(clip->getNextFrame(), nullptr);
  EXPECT_TRUE(clip->isDone());
  // A seek after the end starts again.
  clip->seekToFrame(0);
  EXPECT_FALSE(clip->isDone());
  frame = waitFrame(clip);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->number, 0);
}

TEST_P(HostVideoTest, LoopingClipsStartAgainAfterTheirLastFrame) {
  FlatClip paint{kColours};
  HostVideoClip* clip = open(std::string("loop.") + GetParam(), paint, HOST_VIDEO_RGB, 6);
  ASSERT_NE(clip, nullptr);
  clip->setLooping(true);
  clip->play();
  std::vector<int> shown;
  for (int tick = 0; tick < 60; tick++) {  // 0.6 s: one and a half passes of 0.24 s
    clip->waitForFrame(10000);
    if (const HostVideoFrame* frame = clip->getNextFrame()) {
      shown.push_back(frame->number);
      clip->popFrame();
    }
    manager.update(0.01);
  }
  const std::vector<int> expected = {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 0, 1, 2};
  EXPECT_EQ(shown, expected);
  EXPECT_FALSE(clip->isDone());
  EXPECT_NEAR(clip->getTimePosition(), 0.6 - 0.48, 1e-6);
}

TEST_P(HostVideoTest, PackedAlphaClipsGiveHalfWidthFramesWithTheirAlpha) {
  FlatClip paint{{{200, 40, 40, 128}, {30, 200, 90, 255}, {10, 20, 220, 0}}, true};
  HostVideoClip* clip = open(std::string("glow_a.") + GetParam(), paint, HOST_VIDEO_RGBA, 3);
  ASSERT_NE(clip, nullptr);
  EXPECT_TRUE(clip->hasPackedAlpha());
  EXPECT_EQ(clip->getWidth(), 64);
  EXPECT_EQ(clip->getFrameWidth(), 32);
  for (int n = 0; n < 3; n++) {
    clip->seekToFrame(n);
    const HostVideoFrame* frame = waitFrame(clip);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width, 32);
    EXPECT_EQ(frame->bytesPerPixel, 4);
    expectColour(frame, paint.colours[n], paint.colours[n].alpha);
  }
}

TEST_P(HostVideoTest, ColourOutputWithAlphaIsOpaqueWithoutPackedAlpha) {
  FlatClip paint{kColours};
  HostVideoClip* clip = open(std::string("opaque.") + GetParam(), paint, HOST_VIDEO_RGBA, 2);
  ASSERT_NE(clip, nullptr);
  const HostVideoFrame* frame = waitFrame(clip);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->width, 64);
  expectColour(frame, kColours[0], 255);
}

TEST_P(HostVideoTest, ClipsReadThroughAnyDataSource) {
  FlatClip paint{kColours};
  const std::string path = folder / (std::string("memory.") + GetParam());
  HostClipSpec spec;
  spec.frames = 4;
  ASSERT_EQ(writeFlatClip(path, spec, paint), "");
  std::unique_ptr<HostVideoFileSource> file(HostVideoFileSource::open(path.c_str()));
  ASSERT_TRUE(file);
  std::string bytes(file->getSize(), '\0');
  ASSERT_EQ(file->read(bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size()));
  HostVideoClip* clip = manager.createClip(new MemorySource(bytes, "clip"), HOST_VIDEO_RGB);
  ASSERT_NE(clip, nullptr) << manager.lastError();
  clip->seekToFrame(3);
  const HostVideoFrame* frame = waitFrame(clip);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->number, 3);
  expectColour(frame, kColours[3]);
  EXPECT_EQ(manager.clipCount(), 1);
  manager.destroyClip(clip);  // frees the source too (the sanitizer build checks)
  EXPECT_EQ(manager.clipCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Containers, HostVideoTest, ::testing::Values("ogv", "mp4"));

TEST(HostVideoSourceTest, RepeatedFramesTheoraLeavesOutShowThePictureBeforeThem) {
  TempFolder folder;
  // Frames 1 and 3 repeat the frame before them: the Theora stream holds no packet for them.
  FlatClip paint{{kColours[0], kColours[0], kColours[1], kColours[1], kColours[2]}};
  const std::string path = folder / "repeats.ogv";
  HostClipSpec spec;
  spec.frames = 5;
  ASSERT_EQ(writeFlatClip(path, spec, paint), "");
  HostVideoManager manager;
  HostVideoClip* clip = manager.createClip(HostVideoFileSource::open(path.c_str()), HOST_VIDEO_RGB);
  ASSERT_NE(clip, nullptr) << manager.lastError();
  EXPECT_EQ(clip->getFrameCount(), 5);
  for (int target : {1, 3, 0, 4}) {
    clip->seekToFrame(target);
    ASSERT_TRUE(clip->waitForFrame(10000)) << "frame " << target;
    const HostVideoFrame* frame = clip->getNextFrame();
    ASSERT_NE(frame, nullptr) << "frame " << target;
    EXPECT_EQ(frame->number, target);
    expectColour(frame, paint.colours[target]);
  }
  // Played through, the frames that are there come in order; each stays until the next one is due.
  clip->seekToFrame(0);
  clip->play();
  std::vector<int> shown;
  for (int tick = 0; tick < 30; tick++) {
    clip->waitForFrame(10000);
    if (const HostVideoFrame* frame = clip->getNextFrame()) {
      shown.push_back(frame->number);
      clip->popFrame();
    }
    manager.update(0.01);
  }
  EXPECT_EQ(shown, (std::vector<int>{0, 2, 4}));
}

TEST(HostVideoSourceTest, DataThatIsNoClipMakesNoClipAndStaysTheCallers) {
  HostVideoManager manager;
  struct Case {
    std::string bytes;
    const char* why;
  };
  const Case cases[] = {
      {"", "is not a video file"},
      {std::string(4096, 'x'), "is not a video file"},
      {std::string("OggS") + std::string(200, '\0'), "is not a video file"},
  };
  for (const Case& c : cases) {
    MemorySource source(c.bytes, "broken.ogv");
    EXPECT_EQ(manager.createClip(&source, HOST_VIDEO_RGB), nullptr);
    const std::string error = manager.lastError();
    EXPECT_NE(error.find("'broken.ogv'"), std::string::npos) << error;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
  }
  EXPECT_EQ(manager.createClip(nullptr, HOST_VIDEO_RGB), nullptr);
  EXPECT_EQ(manager.clipCount(), 0);
}

TEST(HostVideoSourceTest, DamagedClipsShowWhatTheyCanThenEnd) {
  TempFolder folder;
  FlatClip paint{kColours};
  HostVideoManager manager;
  struct Case {
    const char* name;
    double from, to;  // the part of the file overwritten with garbage, as fractions of its size (the
                      // headers of a Theora clip of flat colours take most of it)
  };
  const Case cases[] = {{"cut.ogv", 0.9, 1.0}, {"middle.ogv", 0.88, 0.95}, {"middle.mp4", 0.2, 0.5}};
  for (const Case& c : cases) {
    const std::string path = folder / c.name;
    HostClipSpec spec;
    spec.frames = 48;
    spec.keyInterval = 4;
    ASSERT_EQ(writeFlatClip(path, spec, paint), "");
    std::unique_ptr<HostVideoFileSource> file(HostVideoFileSource::open(path.c_str()));
    std::string bytes(file->getSize(), '\0');
    file->read(bytes.data(), static_cast<int>(bytes.size()));
    const size_t from = size_t(bytes.size() * c.from), to = size_t(bytes.size() * c.to);
    for (size_t i = from; i < to; i++) bytes[i] = static_cast<char>(0x5a ^ (i * 7));
    HostVideoClip* clip = manager.createClip(new MemorySource(bytes, c.name), HOST_VIDEO_RGB);
    ASSERT_NE(clip, nullptr) << c.name << ": " << manager.lastError();
    clip->play();
    int shown = 0;
    for (int i = 0; i < 100 && !clip->isDone(); i++) {
      clip->waitForFrame(10000);
      if (clip->getNextFrame()) {
        clip->popFrame();
        shown++;
      }
      manager.update(0.04);
    }
    EXPECT_TRUE(clip->isDone()) << c.name;
    EXPECT_LE(shown, 48) << c.name;
    manager.destroyClip(clip);
  }
}

}  // namespace

namespace {

// The CRC of an Ogg page (polynomial 0x04C11DB7, no reflection, initial value 0) with its CRC field zero.
uint32_t oggPageCrc(const std::string& page) {
  uint32_t crc = 0;
  for (size_t i = 0; i < page.size(); i++) {
    const uint8_t byte = i >= 22 && i < 26 ? 0 : static_cast<uint8_t>(page[i]);
    crc ^= uint32_t(byte) << 24;
    for (int bit = 0; bit < 8; bit++) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

// A Theora clip whose identification header says width x height (both multiples of 16): the header
// sits alone on the first Ogg page, whose CRC is made again.
std::string theoraClaiming(const std::string& clip, int width, int height) {
  std::string bytes = clip;
  const size_t id = bytes.find("\x80theora");
  if (id == std::string::npos || bytes.compare(0, 4, "OggS") != 0) return std::string();
  auto put = [&](size_t at, uint32_t value, int count) {
    for (int i = 0; i < count; i++) bytes[at + i] = static_cast<char>(value >> (8 * (count - 1 - i)));
  };
  put(id + 10, static_cast<uint32_t>(width / 16), 2);  // frame width and height in macroblocks
  put(id + 12, static_cast<uint32_t>(height / 16), 2);
  put(id + 14, static_cast<uint32_t>(width), 3);  // picture width and height
  put(id + 17, static_cast<uint32_t>(height), 3);
  bytes[id + 20] = bytes[id + 21] = 0;  // picture offset
  const size_t segments = static_cast<uint8_t>(bytes[26]);
  size_t length = 27 + segments;
  for (size_t i = 0; i < segments; i++) length += static_cast<uint8_t>(bytes[27 + i]);
  const uint32_t crc = oggPageCrc(bytes.substr(0, length));
  for (int i = 0; i < 4; i++) bytes[22 + i] = static_cast<char>(crc >> (8 * i));
  return bytes;
}

}  // namespace

TEST(HostVideoSourceTest, PicturesBeyondTheMovieLimitAreRefusedBeforeAnyFrameIsDecoded) {
  TempFolder folder;
  const std::string path = folder / "small.ogv";
  ASSERT_EQ(writeSmallClip(path, FlatClip{kColours}, 2), "");
  std::unique_ptr<HostVideoFileSource> file(HostVideoFileSource::open(path.c_str()));
  ASSERT_NE(file, nullptr);
  std::string clip(file->getSize(), '\0');
  file->read(clip.data(), static_cast<int>(clip.size()));
  HostVideoManager manager(2);
  // The same few kilobytes claiming bigger pictures: 8192 x 8192 and 4112 x 16 (a side too long) are
  // refused; 4096 x 2048 is the largest picture and is opened.
  struct Case {
    int width, height;
    bool refused;
  } cases[] = {{8192, 8192, true}, {4112, 16, true}, {4096, 2064, true}, {4096, 2048, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const std::string claiming = theoraClaiming(clip, c.width, c.height);
    ASSERT_FALSE(claiming.empty());
    // A clip that is not made leaves the source to its caller.
    auto source = std::make_unique<MemorySource>(claiming, "huge.ogv");
    HostVideoClip* opened = manager.createClip(source.get(), HOST_VIDEO_RGBA);
    if (opened) source.release();
    if (c.refused) {
      EXPECT_EQ(opened, nullptr);
      EXPECT_NE(manager.lastError().find("has an unsupported picture size " + std::to_string(c.width) + "x" +
                                         std::to_string(c.height)),
                std::string::npos)
          << manager.lastError();
    } else {
      ASSERT_NE(opened, nullptr) << manager.lastError();
      EXPECT_EQ(opened->getWidth(), c.width);
      EXPECT_EQ(opened->getHeight(), c.height);
      // 32 MB a frame: two of them fill the queue's 64 MB.
      EXPECT_EQ(opened->getQueueSize(), 2);
      manager.destroyClip(opened);
    }
  }
}

TEST(HostVideoSourceTest, TheQueueOfAClipHoldsAtMost64MegabytesOfFrames) {
  TempFolder folder;
  const std::string path = folder / "square.ogv";
  HostClipSpec spec;
  spec.width = 1024;
  spec.height = 1024;
  spec.frames = 3;
  ASSERT_EQ(writeFlatClip(path, spec, FlatClip{kColours}), "");
  HostVideoManager manager(1);
  // 4 MB a frame with alpha, 3 MB without: 16 and 21 frames of the 100 asked for; 4 asked, 4 given; never
  // fewer than two.
  struct Case {
    int mode, asked, expected;
  } cases[] = {{HOST_VIDEO_RGBA, 100, 16}, {HOST_VIDEO_RGB, 100, 21}, {HOST_VIDEO_RGBA, 4, 4}, {HOST_VIDEO_RGB, 1, 2}};
  for (const Case& c : cases) {
    HostVideoClip* clip = manager.createClip(HostVideoFileSource::open(path.c_str()), c.mode, c.asked);
    ASSERT_NE(clip, nullptr) << manager.lastError();
    EXPECT_EQ(clip->getQueueSize(), c.expected) << c.mode << " " << c.asked;
    manager.destroyClip(clip);
  }
}

// A damaged container can claim a sample table of gigabytes (an mp4 of 3 KB asked for 1.2 GB): once the
// movie libraries are loaded, no single block of theirs may pass 64 MB, while a converted frame of the
// largest picture (32 MB) still fits.
TEST(HostVideoSourceTest, TheMovieLibrariesAllocateNoBlockOver64Megabytes) {
  std::string why;
  const HostVideoLibrary* av = hostVideoLibrary(&why);
  ASSERT_NE(av, nullptr) << why;
  void* tooLarge = av->av_malloc((size_t(64) << 20) + 1);
  EXPECT_EQ(tooLarge, nullptr);
  av->av_free(tooLarge);
  void* frame = av->av_malloc(size_t(4096) * 2048 * 4);
  EXPECT_NE(frame, nullptr);
  av->av_free(frame);
}
