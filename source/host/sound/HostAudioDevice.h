// The audio output: SDL audio opened at 44100 Hz, 16-bit stereo, fed by a HostAudioMixer from the
// SDL audio callback. The audio subsystem is initialised on its own, apart from video.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "host/sound/HostAudioMixer.h"

class HostAudioDevice {
 public:
  // Opens the default output device, paused. HOST_AUDIO_OK, or HOST_AUDIO_NO_DEVICE with `*error` (when
  // given) pointing at the reason.
  static int open(HostAudioDevice** out, const char** error);
  // Stops the output, closes the device and quits the audio subsystem; buffers left are detached.
  void close();

  // Starts (or pauses) pulling mixed audio.
  void setRunning(bool running);

  HostAudioMixer& mixer() { return output; }

  // Metered output, for capture tools: while on, the device mixes only frames granted with grantFrames and
  // waits for more (the output blocks instead of inserting silence).
  void setMetered(bool metered);
  void grantFrames(int64_t frames);
  // Waits until `frames` frames in total were handed to the device or `timeoutMs` passed; true when reached.
  bool waitForFrames(int64_t frames, int timeoutMs);
  int64_t framesOutput();

 private:
  explicit HostAudioDevice(int periodFrames);
  ~HostAudioDevice() = default;
  static void audioCallback(void* user, uint8_t* stream, int length);
  void fill(int16_t* out, int frames);

  uint32_t deviceId = 0;
  HostAudioMixer output;
  std::mutex meterMutex;
  std::condition_variable meterChanged;
  bool metered = false;
  bool closing = false;
  bool mixing = false;  // the callback mixes frames not yet counted in `handed`
  int64_t granted = 0;
  int64_t handed = 0;
};
