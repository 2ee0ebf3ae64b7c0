// One secondary sound buffer of the host mixer: PCM bytes of any supported format, a play position,
// volume and pan. Buffers are made by HostAudioMixer and ended with release().
#pragma once

#include <cstdint>
#include <memory>

class HostAudioMixer;

// PCM layout of a buffer: 8-bit unsigned or 16-bit signed little-endian samples, 1 or 2 channels.
struct HostPcmFormat {
  int channels = 2;
  int sampleRate = 44100;
  int bitsPerSample = 16;
  int blockAlign = 4;         // bytes per frame
  int bytesPerSecond = 176400;
};

// Result codes of the buffer and mixer calls.
enum HostAudioResult : int {
  HOST_AUDIO_OK = 0,
  HOST_AUDIO_INVALID_ARGUMENT = 0x7001,
  HOST_AUDIO_NO_MEMORY = 0x7002,
  HOST_AUDIO_NO_MIXER = 0x7003,
  HOST_AUDIO_NO_DEVICE = 0x7004,
};

// Status bits of a buffer.
enum : uint32_t {
  HOST_SOUND_PLAYING = 0x01,
  HOST_SOUND_LOOPING = 0x04,
  HOST_SOUND_IN_SOFTWARE = 0x10,  // reported with PLAYING: the host mixer plays it
};

// Volume and pan in hundredths of a decibel.
constexpr int HOST_VOLUME_MIN = -10000;  // silent
constexpr int HOST_VOLUME_MAX = 0;
constexpr int HOST_PAN_LEFT = -10000;   // right channel silent
constexpr int HOST_PAN_RIGHT = 10000;   // left channel silent

class HostSoundBuffer {
 public:
  HostSoundBuffer(const HostSoundBuffer&) = delete;
  HostSoundBuffer& operator=(const HostSoundBuffer&) = delete;

  // Maps `bytes` bytes from `offset` (both taken modulo the size; 0 bytes means the whole buffer) for
  // writing: the first region up to the end of the buffer, the rest from its start in the second
  // region (null and 0 when the range does not wrap).
  int lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
           uint32_t* secondBytes);
  int unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes);

  // Plays from the current position; a buffer that does not loop stops at its end and returns to 0.
  int play(bool looping);
  int stop();
  // Byte position of the next frame to play (rounded down to a whole frame).
  int setPosition(uint32_t bytes);
  // The play cursor (start of the block mixed last) and the write cursor one mixing period ahead of it,
  // both in bytes within the buffer; a null pointer skips that cursor.
  int getPosition(uint32_t* play, uint32_t* write);
  uint32_t status();
  int setVolume(int hundredthsDb);
  int volume();
  int setPan(int hundredthsDb);
  int pan();

  uint32_t size() const { return bytes; }
  const HostPcmFormat& format() const { return pcm; }

  // Stops the buffer and deletes it; its data is freed with the last buffer that shares it.
  void release();

 private:
  friend class HostAudioMixer;
  HostSoundBuffer() = default;
  ~HostSoundBuffer() = default;
  void updateGains();

  HostAudioMixer* mixer = nullptr;
  std::shared_ptr<uint8_t[]> data;  // shared with duplicates
  uint32_t bytes = 0;
  uint32_t frames = 0;
  HostPcmFormat pcm;
  uint64_t position = 0;  // source frames, 32.32 fixed point
  uint64_t step = 0;      // source frames per output frame, 32.32
  uint32_t playFrame = 0;
  bool playing = false;
  bool looping = false;
  int volumeDb = 0;
  int panDb = 0;
  int32_t gainLeft = 65536;  // 16.16
  int32_t gainRight = 65536;
  int playingIndex = -1;  // slot in the mixer's playing list
  HostSoundBuffer* prevBuffer = nullptr;  // the mixer's list of every buffer
  HostSoundBuffer* nextBuffer = nullptr;
};
