// The software mixer behind the host audio device: it owns the secondary buffers and mixes the playing
// ones into 44100 Hz 16-bit stereo, resampling each to the output rate, applying its volume and pan gains
// and summing with saturation. Every call is safe from any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "host/sound/HostSoundBuffer.h"

class HostAudioMixer {
 public:
  static constexpr int kOutputRate = 44100;
  static constexpr int kOutputChannels = 2;

  // `periodFrames`: output frames of one mixing period (the device's callback size).
  explicit HostAudioMixer(int periodFrames = 1024);
  // Buffers not yet released are detached: their calls then fail with HOST_AUDIO_NO_MIXER.
  ~HostAudioMixer();
  HostAudioMixer(const HostAudioMixer&) = delete;
  HostAudioMixer& operator=(const HostAudioMixer&) = delete;

  // A zeroed buffer of `bytes` bytes (at least one frame) in `format` (8 or 16 bits, 1 or 2 channels,
  // 100 to 200000 Hz; block align and bytes per second are derived).
  int createBuffer(const HostPcmFormat& format, uint32_t bytes, HostSoundBuffer** out);
  // A new buffer sharing the data of `source`, stopped at position 0, with its volume and pan.
  int duplicateBuffer(HostSoundBuffer* source, HostSoundBuffer** out);

  // Mixes `frames` frames of interleaved stereo into `out` and advances the playing buffers.
  void mix(int16_t* out, int frames);

  int periodFrames() const { return period; }
  // Output frames mixed so far.
  int64_t framesMixed();
  int playingCount();

 private:
  friend class HostSoundBuffer;
  void startPlaying(HostSoundBuffer* buffer);
  void stopPlaying(HostSoundBuffer* buffer);
  void mixBlock(int16_t* out, int frames);
  // Adds `frames` output frames of one buffer to the accumulator; false when a buffer that does not loop
  // reached its end.
  template <int Bits, int Channels>
  static bool mixInto(HostSoundBuffer& buffer, int32_t* sum, int frames);

  std::mutex mutex;
  int period;
  int64_t mixedFrames = 0;
  std::vector<HostSoundBuffer*> playing;
  HostSoundBuffer* firstBuffer = nullptr;
  std::vector<int32_t> accumulator;  // one period of stereo sums
};
