/*
 * Bridges SDL's audio callback to the HostAudioMixer: open initialises the audio subsystem,
 * allocates the device and opens SDL output with the callback pointing at it, and close undoes
 * these steps in reverse order and deletes the object. Each callback turns its byte count into
 * frames and calls fill, which mixes through the mixer. One mutex and condition variable guard the
 * metering state shared by the callback thread and callers: the granted and handed frame totals,
 * the metered and closing flags, and a mixing flag set while a period is mixed outside the lock.
 */
#include "host/sound/HostAudioDevice.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

namespace {
// Frames per SDL callback, also passed as the mixer's period, so one callback normally mixes one
// block.
constexpr int kPeriodFrames = 1024;
}

HostAudioDevice::HostAudioDevice(int periodFrames) : output(periodFrames) {}

int HostAudioDevice::open(HostAudioDevice** out, const char** error) {
  if (error) *error = "";
  if (!out) return HOST_AUDIO_INVALID_ARGUMENT;
  *out = nullptr;
  // SIGTERM and SIGINT keep their own handling (host/system/HostSignals), not SDL's quit events.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (error) *error = SDL_GetError();
    return HOST_AUDIO_NO_DEVICE;
  }
  // Allocated before the device is opened because its address is the callback's userdata.
  HostAudioDevice* device = new (std::nothrow) HostAudioDevice(kPeriodFrames);
  if (!device) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return HOST_AUDIO_NO_MEMORY;
  }
  SDL_AudioSpec want;
  SDL_AudioSpec have;
  SDL_zero(want);
  SDL_zero(have);
  want.freq = HostAudioMixer::kOutputRate;
  want.format = AUDIO_S16SYS;
  want.channels = HostAudioMixer::kOutputChannels;
  want.samples = kPeriodFrames;
  want.callback = audioCallback;
  want.userdata = device;
  // No changes allowed: SDL converts to whatever the hardware takes, so the callback always sees this spec.
  device->deviceId = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  // On failure the object and the subsystem initialisation are both undone before returning.
  if (device->deviceId == 0) {
    if (error) *error = SDL_GetError();
    delete device;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return HOST_AUDIO_NO_DEVICE;
  }
  *out = device;
  return HOST_AUDIO_OK;
}

void HostAudioDevice::close() {
  {
    std::lock_guard<std::mutex> hold(meterMutex);
    // Set before the device is closed so that a callback blocked in fill stops waiting and writes
    // silence.
    closing = true;
  }
  meterChanged.notify_all();
  SDL_CloseAudioDevice(deviceId);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  delete this;
}

void HostAudioDevice::setRunning(bool running) {
  SDL_PauseAudioDevice(deviceId, running ? 0 : 1);
}

void HostAudioDevice::setMetered(bool on) {
  {
    // A period being mixed counts as handed once it ends: wait for it, so that nothing is handed beyond
    // what was granted from here on.
    std::unique_lock<std::mutex> hold(meterMutex);
    meterChanged.wait(hold, [&] { return !mixing; });
    metered = on;
    granted = handed;
  }
  meterChanged.notify_all();
}

void HostAudioDevice::grantFrames(int64_t frames) {
  {
    std::lock_guard<std::mutex> hold(meterMutex);
    granted += frames;
  }
  meterChanged.notify_all();
}

bool HostAudioDevice::waitForFrames(int64_t frames, int timeoutMs) {
  std::unique_lock<std::mutex> hold(meterMutex);
  return meterChanged.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] { return handed >= frames; });
}

int64_t HostAudioDevice::framesOutput() {
  std::lock_guard<std::mutex> hold(meterMutex);
  return handed;
}

void HostAudioDevice::audioCallback(void* user, uint8_t* stream, int length) {
  // length is in bytes: 4096 bytes of 16-bit stereo are 4096 / (2 * 2) = 1024 frames.
  static_cast<HostAudioDevice*>(user)->fill(reinterpret_cast<int16_t*>(stream),
                                            length / (HostAudioMixer::kOutputChannels * 2));
}

void HostAudioDevice::fill(int16_t* out, int frames) {
  while (frames > 0) {
    int count = frames;
    {
      std::unique_lock<std::mutex> hold(meterMutex);
      // While metered this blocks until a grant exceeds what was handed: with granted 300, handed
      // 0 and 1024 frames asked, 300 are mixed and the loop then waits for more.
      meterChanged.wait(hold, [&] { return closing || !metered || granted > handed; });
      if (closing) {
        memset(out, 0, sizeof(int16_t) * HostAudioMixer::kOutputChannels * frames);
        return;
      }
      if (metered) count = static_cast<int>(std::min<int64_t>(frames, granted - handed));
      mixing = true;
    }
    // Mixed outside the lock so grantFrames and waitForFrames are not held up; the mixing flag
    // lets setMetered wait for this period.
    output.mix(out, count);
    {
      std::lock_guard<std::mutex> hold(meterMutex);
      handed += count;
      mixing = false;
    }
    meterChanged.notify_all();
    out += count * HostAudioMixer::kOutputChannels;
    frames -= count;
  }
}
