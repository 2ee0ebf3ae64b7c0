/*
 * Implements the per-buffer calls of a sound buffer owned by a HostAudioMixer. Calls that read or
 * change what the mixer uses take the mixer's mutex. Once the mixer is destroyed these calls fail
 * with HOST_AUDIO_NO_MIXER, except status, volume and pan, which return 0 or the stored value.
 * Cursors are kept in frames and converted to bytes with the block align. Volume and pan in
 * hundredths of a decibel become the 16.16 channel gains that mixInto applies.
 */
#include "host/sound/HostSoundBuffer.h"

#include <algorithm>
#include <cmath>

#include "host/sound/HostAudioMixer.h"

namespace {

// 16.16 gain of an attenuation in hundredths of a decibel; -10000 and below is silence.
int32_t gainOf(int hundredthsDb) {
  if (hundredthsDb <= HOST_VOLUME_MIN) return 0;
  if (hundredthsDb >= 0) return 65536;
  // -2000 hundredths (-20 dB) gives 65536 * 10^-1 = 6554; -1000 gives about 20724.
  return static_cast<int32_t>(std::lround(65536.0 * std::pow(10.0, hundredthsDb / 2000.0)));
}

}  // namespace

int HostSoundBuffer::lock(uint32_t offset, uint32_t count, void** first, uint32_t* firstBytes, void** second,
                          uint32_t* secondBytes) {
  if (!first || !firstBytes) return HOST_AUDIO_INVALID_ARGUMENT;
  *first = nullptr;
  *firstBytes = 0;
  if (second) *second = nullptr;
  if (secondBytes) *secondBytes = 0;
  if (!mixer) return HOST_AUDIO_NO_MIXER;
  // A count of 0 locks the whole buffer.
  if (count == 0) count = bytes;
  if (count > bytes) return HOST_AUDIO_INVALID_ARGUMENT;
  // The region wraps at the end: with 1000 bytes, offset 900 and count 300, the first part is
  // bytes 900..999 and the second 0..199.
  offset %= bytes;
  const uint32_t head = std::min(count, bytes - offset);
  // A region that wraps needs both second outputs.
  if (head < count && (!second || !secondBytes)) return HOST_AUDIO_INVALID_ARGUMENT;
  *first = data.get() + offset;
  *firstBytes = head;
  if (head < count) {
    *second = data.get();
    *secondBytes = count - head;
  }
  return HOST_AUDIO_OK;
}

int HostSoundBuffer::unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes) {
  if (!mixer) return HOST_AUDIO_NO_MIXER;
  // The mixer reads the data under its lock: taking the lock here orders what was written before its next
  // read.
  std::lock_guard<std::mutex> hold(mixer->mutex);
  const uint8_t* begin = data.get();
  const auto inside = [&](const void* region, uint32_t count) {
    const uint8_t* p = static_cast<const uint8_t*>(region);
    // A null region is accepted only with a zero count.
    return !region ? count == 0 : (p >= begin && p + count <= begin + bytes);
  };
  return inside(first, firstBytes) && inside(second, secondBytes) ? HOST_AUDIO_OK : HOST_AUDIO_INVALID_ARGUMENT;
}

int HostSoundBuffer::play(bool loop) {
  if (!mixer) return HOST_AUDIO_NO_MIXER;
  std::lock_guard<std::mutex> hold(mixer->mutex);
  looping = loop;
  // Set now so getPosition is correct before the first block is mixed.
  playFrame = static_cast<uint32_t>(position >> 32);
  mixer->startPlaying(this);
  return HOST_AUDIO_OK;
}

int HostSoundBuffer::stop() {
  if (!mixer) return HOST_AUDIO_NO_MIXER;
  std::lock_guard<std::mutex> hold(mixer->mutex);
  mixer->stopPlaying(this);
  return HOST_AUDIO_OK;
}

int HostSoundBuffer::setPosition(uint32_t byteOffset) {
  if (!mixer) return HOST_AUDIO_NO_MIXER;
  if (byteOffset >= bytes) return HOST_AUDIO_INVALID_ARGUMENT;
  std::lock_guard<std::mutex> hold(mixer->mutex);
  // Rounds down to a whole frame: offset 7 at block align 4 is frame 1, and the fractional
  // position is cleared.
  playFrame = byteOffset / pcm.blockAlign;
  position = static_cast<uint64_t>(playFrame) << 32;
  return HOST_AUDIO_OK;
}

int HostSoundBuffer::getPosition(uint32_t* play, uint32_t* write) {
  if (!mixer) return HOST_AUDIO_NO_MIXER;
  std::lock_guard<std::mutex> hold(mixer->mutex);
  // The write cursor leads the play cursor by the source frames one period consumes, rounded up:
  // period 1024 at step 2^31 is 512 frames.
  const uint64_t ahead = (static_cast<uint64_t>(mixer->period) * step + 0xFFFFFFFFu) >> 32;
  if (play) *play = playFrame * pcm.blockAlign;
  if (write) *write = static_cast<uint32_t>((playFrame + ahead) % frames) * pcm.blockAlign;
  return HOST_AUDIO_OK;
}

uint32_t HostSoundBuffer::status() {
  if (!mixer) return 0;
  std::lock_guard<std::mutex> hold(mixer->mutex);
  if (!playing) return 0;
  const uint32_t loopBit = looping ? HOST_SOUND_LOOPING : 0u;
  return HOST_SOUND_PLAYING | HOST_SOUND_IN_SOFTWARE | loopBit;
}

int HostSoundBuffer::setVolume(int hundredthsDb) {
  if (!mixer) return HOST_AUDIO_NO_MIXER;
  if (hundredthsDb < HOST_VOLUME_MIN || hundredthsDb > HOST_VOLUME_MAX) return HOST_AUDIO_INVALID_ARGUMENT;
  std::lock_guard<std::mutex> hold(mixer->mutex);
  volumeDb = hundredthsDb;
  updateGains();
  return HOST_AUDIO_OK;
}

int HostSoundBuffer::volume() {
  if (!mixer) return volumeDb;
  std::lock_guard<std::mutex> hold(mixer->mutex);
  return volumeDb;
}

int HostSoundBuffer::setPan(int hundredthsDb) {
  if (!mixer) return HOST_AUDIO_NO_MIXER;
  if (hundredthsDb < HOST_PAN_LEFT || hundredthsDb > HOST_PAN_RIGHT) return HOST_AUDIO_INVALID_ARGUMENT;
  std::lock_guard<std::mutex> hold(mixer->mutex);
  panDb = hundredthsDb;
  updateGains();
  return HOST_AUDIO_OK;
}

int HostSoundBuffer::pan() {
  if (!mixer) return panDb;
  std::lock_guard<std::mutex> hold(mixer->mutex);
  return panDb;
}

// A pan to the right attenuates the left channel and the other way round.
void HostSoundBuffer::updateGains() {
  // Only the channel opposite the pan loses the pan amount: volume -1000 with pan 500 gives left
  // gainOf(-1500) and right gainOf(-1000).
  gainLeft = gainOf(volumeDb - std::max(panDb, 0));
  gainRight = gainOf(volumeDb + std::min(panDb, 0));
}

void HostSoundBuffer::release() {
  if (mixer) {
    std::lock_guard<std::mutex> hold(mixer->mutex);
    // Taken off the playing list before deletion so the mixer never reaches a freed buffer.
    mixer->stopPlaying(this);
    if (prevBuffer)
      prevBuffer->nextBuffer = nextBuffer;
    else
      mixer->firstBuffer = nextBuffer;
    if (nextBuffer) nextBuffer->prevBuffer = prevBuffer;
  }
  // A detached buffer has nothing to unlink and is simply deleted.
  delete this;
}
