// hotool bench quads --size WxH --quads N --frames F [--plain-gl | --compare]: N alpha-blended 256 x 256 textured
// quads per frame through the sprite batch of the renderer HO_RENDERER names, F timed frames after one warm-up
// frame; prints ms_per_frame=X. With --plain-gl the same frames are drawn by a plain OpenGL loop in a bare window,
// the reference for the engine's overhead. With --compare one run measures the three side by side: the
// Direct3D-9-shaped device, the OpenGL renderer and the plain loop, and the ratio of the OpenGL renderer to it.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "HotoolCommand.h"
#include "host/d3d/HostPlainQuads.h"
#include "host/window/HostWindow.h"
#include "platform/KBatchD3D9.h"
#include "platform/KGraphicD3D9.h"
#include "platform/KSystem.h"
#include "platform/KWindowD3D9.h"
#include "platform/KWindowGL.h"

namespace {

constexpr int kQuadSize = 256;

int usage() {
  fprintf(stderr, "usage: hotool bench quads --size WxH --quads N --frames F [--plain-gl | --compare]\n");
  return 2;
}

int runQuads(const std::vector<std::string>& args) {
  int width = 0, height = 0, quads = -1, frames = -1;
  bool plainGL = false, compare = false;
  for (size_t i = 1; i < args.size(); i++) {
    const bool hasValue = i + 1 < args.size();
    if (args[i] == "--plain-gl") {
      plainGL = true;
    } else if (args[i] == "--compare") {
      compare = true;
    } else if (args[i] == "--size" && hasValue) {
      if (sscanf(args[++i].c_str(), "%dx%d", &width, &height) != 2) return usage();
    } else if (args[i] == "--quads" && hasValue) {
      if (sscanf(args[++i].c_str(), "%d", &quads) != 1) return usage();
    } else if (args[i] == "--frames" && hasValue) {
      if (sscanf(args[++i].c_str(), "%d", &frames) != 1) return usage();
    } else {
      return usage();
    }
  }
  if (width < kQuadSize || height < kQuadSize || quads < 0 || frames < 1) return usage();

  // One texture with a varying alpha, so that every quad blends.
  std::vector<uint32_t> pixels(kQuadSize * kQuadSize);
  for (int y = 0; y < kQuadSize; y++) {
    for (int x = 0; x < kQuadSize; x++) {
      const uint32_t a = 64 + (x + y) * 191 / (2 * kQuadSize);
      pixels[y * kQuadSize + x] = a << 24 | static_cast<uint32_t>(x) << 16 | static_cast<uint32_t>(y) << 8 | 0x80;
    }
  }
  // Positions fixed in advance so that the frames differ only in timing.
  std::vector<float> positions(static_cast<size_t>(quads) * 2);
  uint32_t seed = 12345;
  auto next = [&seed](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<float>((seed >> 8) % static_cast<uint32_t>(range + 1));
  };
  for (int i = 0; i < quads; i++) {
    positions[2 * i] = next(width - kQuadSize);
    positions[2 * i + 1] = next(height - kQuadSize);
  }

  auto plainRun = [&]() -> double {
    HostWindow* bare = HostWindow::create("hotool bench", width, height, false);
    if (!bare) return -1;
    const double ms = hostPlainQuadsBench(bare, width, height, pixels.data(), kQuadSize, positions.data(), quads, frames);
    bare->destroy();
    return ms;
  };
  // The sprite batch of one renderer (OpenGL when `gl`): milliseconds per frame, negative on failure.
  auto engineRun = [&](bool gl) -> double {
    g_rendererType = gl ? 1 : 3;
    std::unique_ptr<KWindowD3D9> window(gl ? new KWindowGL() : new KWindowD3D9());
    window->setWindowedSize(width, height);
    window->setMaxFrameRate(-1);
    if (!window->openGameWindow(width, height, -1, true, "hotool bench", 0)) return -1;
    std::unique_ptr<KGraphic> texture(createGraphic());
    texture->setSmoothing(true);
    if (!texture->createFromPixels(pixels.data(), kQuadSize, kQuadSize, true, true)) return -2;
    std::unique_ptr<KBatch> batch(createBatch());
    if (!batch || !batch->reserveQuads(quads > 0 ? quads : 1)) return -3;
    auto drawFrame = [&] {
      window->device->clear(0, nullptr, HD_CLEAR_TARGET, 0xFF000000, 1.0f, 0);
      batch->beginWith(texture.get());
      for (int i = 0; i < quads; i++)
        batch->addSpriteFlipped(0, 0, kQuadSize, kQuadSize, positions[2 * i], positions[2 * i + 1], false, false);
      batch->flushQuads();
      window->flipBackBuffer(false);
    };
    drawFrame();
    hostFinishDrawing();  // the warm-up frame is finished before timing starts
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; f++) drawFrame();
    hostFinishDrawing();  // waits for the last frame, as the plain loop does
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    batch.reset();
    texture.reset();
    return ms / frames;
  };

  if (plainGL) {
    const double ms = plainRun();
    if (ms < 0) {
      fprintf(stderr, "hotool bench: no OpenGL context\n");
      return 1;
    }
    printf("ms_per_frame=%.2f\n", ms);
    return 0;
  }
  initPlatform();
  if (compare) {
    const double device = engineRun(false);
    const double gl = engineRun(true);
    const double plain = plainRun();
    if (device < 0 || gl < 0 || plain <= 0) {
      fprintf(stderr, "hotool bench: a renderer could not run (%.0f, %.0f, %.0f)\n", device, gl, plain);
      return 1;
    }
    printf("ms_per_frame_device=%.2f\nms_per_frame_gl=%.2f\nms_per_frame_plain=%.2f\ngl_over_plain=%.3f\n", device, gl,
           plain, gl / plain);
    return 0;
  }
  const double ms = engineRun(hostRendererSetting() == "gl");
  if (ms < 0) {
    fprintf(stderr, "hotool bench: cannot open the window or make the texture and batch\n");
    return 1;
  }
  printf("ms_per_frame=%.2f\n", ms);
  return 0;
}

int runBench(const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "quads") return runQuads(args);
  return usage();
}

}  // namespace

HOTOOL_COMMAND("bench", "bench quads --size WxH --quads N --frames F [--plain-gl | --compare]", runBench);
