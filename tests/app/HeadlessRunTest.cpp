// The sample game played headless, as the end-to-end checks and unattended runs play it: over 3,000 frames
// its resident size stays within 1.5 times the size at frame 500 (the renderer's queued work does not pile
// up frame after frame).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "app/HoProgram.h"
#include "core/HoGame.h"
#include "core/HoSplashSequence.h"
#include "host/system/HostRandom.h"
#include "host/window/HostWindow.h"
#include "platform/KGame.h"
#include "platform/KSystem.h"
#include "support/TempFolder.h"

namespace {

// VmRSS of this process in bytes, 0 when it cannot be read.
long long residentBytes() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      long long kilobytes = 0;
      status >> kilobytes;
      return kilobytes * 1024;
    }
    status.ignore(1 << 20, '\n');
  }
  return 0;
}

// The game with the resident size taken after given frames.
class SampledGame : public HoGame {
 public:
  bool frame() override {
    const bool more = HoGame::frame();
    frames++;
    if (frames == kEarly) early = residentBytes();
    if (frames == kLate) late = residentBytes();
    return more;
  }
  static constexpr int kEarly = 500, kLate = 3000;
  int frames = 0;
  long long early = 0, late = 0;
};

}  // namespace

TEST(HeadlessRun, ResidentSizeHoldsSteadyOverThreeThousandFrames) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's quarantine keeps freed memory resident";
#endif
  TempFolder temp;
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("XDG_DATA_HOME", (temp / "share").c_str(), 1);
  setDataPath(HO_SOURCE_DIR "/samples/demo");
  HostAutomation automation;
  automation.fixedFrameMs = 16;
  automation.quitAfterFrames = SampledGame::kLate;
  hostSetAutomation(automation);
  HoSplashSequence::rewind();
  installProgramServices();
  runtimeSeedRand(1);
  long long early = 0, late = 0;
  {
    SampledGame game;
    createStatePath();
    game.run();
    ASSERT_FALSE(game.openFailed);
    EXPECT_EQ(game.frames, SampledGame::kLate);
    early = game.early;
    late = game.late;
  }
  hostSetAutomation(HostAutomation());
  ASSERT_GT(early, 0) << "no resident size at frame 500";
  ASSERT_GT(late, 0) << "no resident size at frame 3000";
  EXPECT_LE(late, early * 3 / 2) << "frame 500: " << early / 1024 << " KB, frame 3000: " << late / 1024 << " KB";
}
