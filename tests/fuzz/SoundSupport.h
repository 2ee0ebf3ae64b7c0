// Loads the input as a sound sample (WAV or Ogg Vorbis) through the sound layer on SDL's dummy driver, with
// the output paused so that nothing is mixed.
#pragma once

#include <cstdlib>
#include <cstring>

#include "FuzzData.h"
#include "host/sound/HostAudioDevice.h"
#include "platform/KSound.h"

namespace fuzz {

inline void loadSound(int type, const uint8_t* data, size_t size) {
  static KSound* opener = [] {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    initPlatform();
    auto* sound = new KSound();  // the first sound opens the device
    if (soundDevice()) soundDevice()->setRunning(false);
    return sound;
  }();
  (void)opener;
  char* copy = new char[size + 1];
  if (size) std::memcpy(copy, data, size);
  KSound sound;
  sound.loadSample(copy, static_cast<uint32_t>(size), type, 100, false, 2);
}

}  // namespace fuzz
