// Decoding a generated 1024x768 clip through the video playback layer (data source, decode worker, colour
// conversion to RGB, frame queue) against FFmpeg's decoder alone on the same file, in the same run.
// Goal: the layer takes at most 1.2 times the decoder's time per frame. Besides the wall time per frame, each
// benchmark reports the processor time of the whole process per frame (the layer's worker included), which
// a busy machine disturbs less.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "host/video/HostVideo.h"
#include "host/video/HostVideoPlainDecode.h"
#include "host/video/HostVideoWriter.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768, kFrames = 50, kFps = 25;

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

// Frames per second, and wall and processor milliseconds per frame.
void report(benchmark::State& state, int frames, std::clock_t cpu) {
  state.SetItemsProcessed(state.iterations() * frames);
  const double decoded = double(state.iterations()) * frames;
  state.counters["frame_ms"] = benchmark::Counter(double(frames) / 1000.0, benchmark::Counter::kIsIterationInvariantRate |
                                                                           benchmark::Counter::kInvert);
  state.counters["frame_cpu_ms"] = decoded > 0 ? 1000.0 * double(cpu) / CLOCKS_PER_SEC / decoded : 0;
}

void decodeThroughLayer(benchmark::State& state, const std::string& extension) {
  const std::string& path = clipPath(extension);
  const int threads = static_cast<int>(state.range(0));
  if (path.empty()) {
    state.SkipWithError("cannot write the clip");
    return;
  }
  HostVideoManager manager(threads);
  int frames = 0;
  const std::clock_t start = std::clock();
  for (auto _ : state) {
    HostVideoClip* clip = manager.createClip(HostVideoFileSource::open(path.c_str()), HOST_VIDEO_RGB);
    if (!clip) {
      state.SkipWithError("cannot open the clip");
      return;
    }
    frames = 0;
    while (clip->waitForFrame(60000)) {
      clip->popFrame();
      frames++;
    }
    manager.destroyClip(clip);
  }
  const std::clock_t cpu = std::clock() - start;
  if (frames != kFrames) state.SkipWithError("not every frame came out");
  report(state, frames, cpu);
}

void decodePlain(benchmark::State& state, const std::string& extension) {
  const std::string& path = clipPath(extension);
  const int threads = static_cast<int>(state.range(0));
  if (path.empty()) {
    state.SkipWithError("cannot write the clip");
    return;
  }
  int frames = 0;
  const std::clock_t start = std::clock();
  for (auto _ : state) frames = hostPlainDecodeFrames(path.c_str(), threads);
  const std::clock_t cpu = std::clock() - start;
  if (frames != kFrames) state.SkipWithError("not every frame came out");
  report(state, frames, cpu);
}

void BM_LayerTheora(benchmark::State& state) { decodeThroughLayer(state, "ogv"); }
void BM_PlainTheora(benchmark::State& state) { decodePlain(state, "ogv"); }
void BM_LayerH264(benchmark::State& state) { decodeThroughLayer(state, "mp4"); }
void BM_PlainH264(benchmark::State& state) { decodePlain(state, "mp4"); }

}  // namespace

// Decoder threads 1 and 2 (the application's setting), each pair side by side.
BENCHMARK(BM_PlainTheora)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LayerTheora)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainH264)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LayerH264)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
