// The sample game played headless, as the end-to-end checks and unattended runs play it: over 3,000 frames
// its resident size stays within 1.5 times the size at frame 500 (the renderer's queued work does not pile
// up frame after frame).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "app/HoProgram.h"
#include "core/HoGame.h"
#include "host/system/HostRandom.h"
#include "host/window/HostWindow.h"
#include "platform/KGame.h"
#include "platform/KSystem.h"
#include "support/FreshProcess.h"
#include "support/ScopedEnv.h"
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
  // Under the address sanitizer the run keeps a small quarantine of freed memory, which would otherwise stay
  // resident up to its default 256 MB (the setting is read when the process starts; ignored without it).
  const char* sanitizer = getenv("ASAN_OPTIONS");
  ScopedEnv quarantine("ASAN_OPTIONS", std::string(sanitizer && *sanitizer ? std::string(sanitizer) + ":" : "") +
                                           "quarantine_size_mb=4");
  // A fresh process: the resident size is this run's alone, and the run's settings end with the process.
  EXPECT_IN_FRESH_PROCESS({
    TempFolder temp;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("XDG_DATA_HOME", (temp / "share").c_str(), 1);
    setDataPath(HO_SOURCE_DIR "/samples/demo");
    HostAutomation automation;
    automation.fixedFrameMs = 16;
    automation.quitAfterFrames = SampledGame::kLate;
    hostSetAutomation(automation);
    installProgramServices();
    runtimeSeedRand(1);
    SampledGame game;
    createStatePath();
    game.run();
    ASSERT_FALSE(game.openFailed);
    EXPECT_EQ(game.frames, SampledGame::kLate);
    ASSERT_GT(game.early, 0) << "no resident size at frame 500";
    ASSERT_GT(game.late, 0) << "no resident size at frame 3000";
    EXPECT_LE(game.late, game.early * 3 / 2)
        << "frame 500: " << game.early / 1024 << " KB, frame 3000: " << game.late / 1024 << " KB";
  });
}
