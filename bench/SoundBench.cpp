// The host mixer with 32 playing buffers of mixed formats: the cost of mixing one second of output.
// Budget: under 20 ms of one core per second of audio.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/sound/HostAudioMixer.h"

namespace {

constexpr int kBuffers = 32;
constexpr int kPeriod = 1024;

void BM_MixOneSecond32Buffers(benchmark::State& state) {
  HostAudioMixer mixer(kPeriod);
  const int rates[] = {11025, 22050, 44100, 48000};
  std::vector<HostSoundBuffer*> buffers;
  for (int i = 0; i < kBuffers; i++) {
    HostPcmFormat format;
    // Bits of i pick the format: bit 0 the channels, bit 1 the sample size and bits 2–3 the rate.
    // For example, i = 5 gives 2 channels, 16 bits and 22050 Hz, so blockAlign is 4 and
    // bytesPerSecond is 88200.
    format.channels = 1 + (i & 1);
    format.bitsPerSample = (i & 2) ? 8 : 16;
    format.sampleRate = rates[(i >> 2) & 3];
    format.blockAlign = format.channels * format.bitsPerSample / 8;
    format.bytesPerSecond = format.sampleRate * format.blockAlign;
    const uint32_t bytes = static_cast<uint32_t>(format.bytesPerSecond) * 2 / 3;  // shorter than the run: wraps
    HostSoundBuffer* buffer = nullptr;
    if (mixer.createBuffer(format, bytes, &buffer) != HOST_AUDIO_OK) {
      state.SkipWithError("cannot create a buffer");
      return;
    }
    void* data;
    uint32_t size;
    buffer->lock(0, 0, &data, &size, nullptr, nullptr);
    // Each buffer gets a byte pattern offset by its index, so no two buffers hold the same data.
    for (uint32_t b = 0; b < size; b++) static_cast<uint8_t*>(data)[b] = static_cast<uint8_t>(b * 7 + i);
    buffer->unlock(data, size, nullptr, 0);
    // Volume runs from 0 down to -2999, since i = 31 gives -3007 % 3000 = -7; pan runs from -2000
    // to 1999.
    buffer->setVolume(-(i * 97) % 3000);
    buffer->setPan((i * 613) % 4000 - 2000);
    buffer->play(true);
    buffers.push_back(buffer);
  }

  std::vector<int16_t> out(static_cast<size_t>(kPeriod) * 2);
  // The extra period makes the mixed span at least one second, whether or not kOutputRate divides
  // evenly by kPeriod.
  const int periods = HostAudioMixer::kOutputRate / kPeriod + 1;
  for (auto _ : state) {
    for (int p = 0; p < periods; p++) mixer.mix(out.data(), kPeriod);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["buffers"] = mixer.playingCount();
  // Items are output frames, periods × kPeriod per iteration.
  state.SetItemsProcessed(state.iterations() * periods * kPeriod);
  for (HostSoundBuffer* buffer : buffers) buffer->release();
}

}  // namespace

BENCHMARK(BM_MixOneSecond32Buffers)->Unit(benchmark::kMillisecond);
