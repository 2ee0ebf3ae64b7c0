// hotool window: opens the game window, clears and presents frames, optionally saves the back buffer.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "HotoolCommand.h"
#include "host/system/HostClock.h"
#include "platform/KSystem.h"
#include "platform/KWindowD3D9.h"

namespace {

const char kUsage[] = "window --size WxH [--fullscreen] --frames N [--clear RRGGBB] [--shot FILE]";

int usage() {
  fprintf(stderr, "usage: hotool %s\n", kUsage);
  return 2;
}

// Options may come in any order, and a repeated option overrides the earlier value.
int runWindow(const std::vector<std::string>& args) {
  int width = 0, height = 0, frames = -1;
  bool fullScreen = false;
  unsigned colour = 0;
  std::string shot;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool hasValue = i + 1 < args.size();
    if (a == "--size" && hasValue) {
      char tail = 0;
      // The %c tail rejects trailing characters such as "800x600x"; unlike text draw, no upper
      // size limit is checked.
      if (sscanf(args[++i].c_str(), "%dx%d%c", &width, &height, &tail) != 2 || width <= 0 || height <= 0)
        return usage();
    } else if (a == "--frames" && hasValue) {
      char* end = nullptr;
      long n = strtol(args[++i].c_str(), &end, 10);
      // --frames 0 is accepted: the window opens but nothing is presented. Because frames starts
      // at -1, leaving out --frames fails the check below.
      if (*end || n < 0) return usage();
      frames = static_cast<int>(n);
    } else if (a == "--clear" && hasValue) {
      const std::string& text = args[++i];
      char* end = nullptr;
      unsigned long value = strtoul(text.c_str(), &end, 16);
      // Exactly six hex digits are required, for example "FF8000" becomes 0xFF8000, red 255, green
      // 128, blue 0.
      if (text.size() != 6 || *end) return usage();
      colour = static_cast<unsigned>(value);
    } else if (a == "--shot" && hasValue) {
      shot = args[++i];
    } else if (a == "--fullscreen") {
      fullScreen = true;
    } else {
      return usage();
    }
  }
  if (width <= 0 || frames < 0) return usage();

  initPlatform();
  g_rendererType = 3;
  KWindowD3D9 window;
  window.setWindowedSize(width, height);
  // The window is windowed unless --fullscreen was given, since the flag is passed negated.
  if (!window.openGameWindow(width, height, -1, !fullScreen, "hotool window", 0)) {
    fprintf(stderr, "hotool window: the window could not be opened\n");
    return 1;
  }
  // +0.5 so that the packing's truncation gives back the same byte.
  window.setClearColour((((colour >> 16) & 0xFF) + 0.5f) / 255.0f, (((colour >> 8) & 0xFF) + 0.5f) / 255.0f,
                        ((colour & 0xFF) + 0.5f) / 255.0f, 1.0f);
  // The timing covers only the present loop: 60 frames in 1000 ms print avg_ms=16.67.
  double start = hostClockMs();
  int presented = 0;
  // A quit request ends the loop early, so the count printed can be lower than --frames.
  while (presented < frames && !window.quitRequested()) {
    window.setView(0, 0, 0, 1, true);
    window.flipBackBuffer(true);
    ++presented;
  }
  double elapsed = hostClockMs() - start;
  int status = 0;
  // A failed save sets the exit status to 1, but the frame statistics are still printed.
  if (!shot.empty() && !window.saveBackBuffer(shot.c_str(), 3, 0, 0)) {
    fprintf(stderr, "hotool window: could not write %s\n", shot.c_str());
    status = 1;
  }
  // When nothing was presented, this prints 0 instead of dividing by zero.
  printf("frames=%d avg_ms=%.2f\n", presented, presented ? elapsed / presented : 0.0);
  return status;
}

}  // namespace

HOTOOL_COMMAND("window", kUsage, runWindow);
