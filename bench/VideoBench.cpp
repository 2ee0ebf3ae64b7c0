// Decoding a generated 1024x768 clip through the video playback layer (data source, decode worker, colour
// conversion to RGB, frame queue) against FFmpeg's decoder alone on the same file, in the same run.
// Goal: the layer takes at most 1.2 times the decoder's time per frame. Rounds run side by side (the layer,
// the decoder alone, ...), for decoder threads 1 and 2 (the application's setting). Reported: the median wall
// time per frame of each and their median ratio, and the same for the processor time of the whole process
// per frame (the layer's worker included), which a busy machine disturbs less.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>

#include "host/video/HostVideo.h"
#include "host/video/HostVideoPlainDecode.h"
#include "host/video/HostVideoWriter.h"
#include "SideBySide.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768, kFrames = 50, kFps = 25;
constexpr int kRounds = 9;

// A moving pattern with detail everywhere, so that the decoder has real work.
void paintPattern(int frame, uint8_t* rgb, int width, int height, void*) {
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      uint8_t* p = rgb + (size_t(y) * width + x) * 3;
      const double t = frame * 0.15;
      p[0] = uint8_t(127.5 + 127.5 * std::sin(x * 0.031 + t) * std::cos(y * 0.017 - t));
      p[1] = uint8_t((x * 3 + y * 5 + frame * 9) & 0xFF);
      p[2] = uint8_t(127.5 + 127.5 * std::sin((x + y) * 0.011 + 2 * t));
    }
}

// The clip of a kind, written once per run.
const std::string& clipPath(const std::string& extension) {
  static std::string paths[2];
  std::string& path = paths[extension == "mp4" ? 1 : 0];
  if (path.empty()) {
    path = (std::filesystem::temp_directory_path() / ("ho_video_bench." + extension)).string();
    HostClipSpec spec;
    spec.width = kWidth;
    spec.height = kHeight;
    spec.fps = kFps;
    spec.frames = kFrames;
    spec.keyInterval = 25;
    std::string error;
    if (!hostWriteClip(path.c_str(), spec, paintPattern, nullptr, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      path.clear();
    }
  }
  return path;
}

// Wall and processor milliseconds per frame of one pass over the clip; false when not every frame came out.
struct Pass {
  double wallMs = 0, cpuMs = 0;
  bool complete = false;
};

template <class F>
Pass timePass(F decode) {
  const std::clock_t cpu = std::clock();
  const auto start = std::chrono::steady_clock::now();
  const int frames = decode();
  Pass pass;
  pass.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kFrames;
  pass.cpuMs = 1000.0 * double(std::clock() - cpu) / CLOCKS_PER_SEC / kFrames;
  pass.complete = frames == kFrames;
  return pass;
}

// The frames that came out of one pass through the playback layer.
int decodeThroughLayer(HostVideoManager& manager, const std::string& path) {
  HostVideoClip* clip = manager.createClip(HostVideoFileSource::open(path.c_str()), HOST_VIDEO_RGB);
  if (!clip) return -1;
  int frames = 0;
  while (clip->waitForFrame(60000)) {
    clip->popFrame();
    frames++;
  }
  manager.destroyClip(clip);
  return frames;
}

void layerAgainstDecoder(benchmark::State& state, const std::string& extension) {
  const std::string& path = clipPath(extension);
  const int threads = static_cast<int>(state.range(0));
  if (path.empty()) {
    state.SkipWithError("cannot write the clip");
    return;
  }
  HostVideoManager manager(threads);
  SideBySide wall, cpu;
  bool complete = true;
  for (auto _ : state) {
    const Pass layer = timePass([&] { return decodeThroughLayer(manager, path); });
    const Pass plain = timePass([&] { return hostPlainDecodeFrames(path.c_str(), threads); });
    complete = complete && layer.complete && plain.complete;
    wall.add(layer.wallMs, plain.wallMs);
    cpu.add(layer.cpuMs, plain.cpuMs);
  }
  if (!complete) state.SkipWithError("not every frame came out");
  wall.report(state, "frame_ms", "plain_frame_ms", "wall_ratio");
  cpu.report(state, "frame_cpu_ms", "plain_frame_cpu_ms", "cpu_ratio");
}

void BM_TheoraLayerAgainstDecoder(benchmark::State& state) { layerAgainstDecoder(state, "ogv"); }
void BM_H264LayerAgainstDecoder(benchmark::State& state) { layerAgainstDecoder(state, "mp4"); }

}  // namespace

BENCHMARK(BM_TheoraLayerAgainstDecoder)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRounds);
BENCHMARK(BM_H264LayerAgainstDecoder)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRounds);
