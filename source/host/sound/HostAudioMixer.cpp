/*
 * Keeps every created buffer on a doubly linked list and the playing ones in a vector, both
 * guarded by one mutex that HostSoundBuffer methods also take. mix splits a request into
 * period-sized blocks; mixBlock clears a 32-bit stereo accumulator, hands each playing buffer to
 * the mixInto instance for its bit depth and channel count, and drops buffers that ended. mixInto
 * reads samples at a 32.32 fixed-point position advanced by the buffer's step, interpolates
 * linearly between neighbouring frames and scales by 16.16 gains; the sums are then clamped to 16
 * bits.
 */
#include "host/sound/HostAudioMixer.h"

#include <algorithm>
#include <cstring>
#include <new>

HostAudioMixer::HostAudioMixer(int periodFrames)
    : period(std::clamp(periodFrames, 64, 16384)), accumulator(static_cast<size_t>(period) * kOutputChannels) {
  playing.reserve(64);
}

HostAudioMixer::~HostAudioMixer() {
  std::lock_guard<std::mutex> hold(mutex);
  // Buffers are not freed here: each is unlinked and loses its mixer pointer, so its later calls
  // see a null mixer.
  for (HostSoundBuffer* buffer = firstBuffer; buffer;) {
    HostSoundBuffer* next = buffer->nextBuffer;
    buffer->mixer = nullptr;
    buffer->playing = false;
    buffer->playingIndex = -1;
    buffer->prevBuffer = buffer->nextBuffer = nullptr;
    buffer = next;
  }
  firstBuffer = nullptr;
  playing.clear();
}

int HostAudioMixer::createBuffer(const HostPcmFormat& format, uint32_t bytes, HostSoundBuffer** out) {
  if (!out) return HOST_AUDIO_INVALID_ARGUMENT;
  *out = nullptr;
  if ((format.channels != 1 && format.channels != 2) || (format.bitsPerSample != 8 && format.bitsPerSample != 16) ||
      format.sampleRate < 100 || format.sampleRate > 200000)
    return HOST_AUDIO_INVALID_ARGUMENT;
  const int blockAlign = format.channels * format.bitsPerSample / 8;
  if (bytes < static_cast<uint32_t>(blockAlign)) return HOST_AUDIO_INVALID_ARGUMENT;

  HostSoundBuffer* buffer = new (std::nothrow) HostSoundBuffer();
  if (!buffer) return HOST_AUDIO_NO_MEMORY;
  uint8_t* data = new (std::nothrow) uint8_t[bytes]();
  if (!data) {
    delete buffer;
    return HOST_AUDIO_NO_MEMORY;
  }
  buffer->data.reset(data);
  buffer->bytes = bytes;
  // Trailing bytes short of a whole frame are never played: 1001 bytes at block align 4 give 250
  // frames.
  buffer->frames = bytes / blockAlign;
  buffer->pcm = format;
  buffer->pcm.blockAlign = blockAlign;
  buffer->pcm.bytesPerSecond = format.sampleRate * blockAlign;
  // Source frames per output frame in 32.32 fixed point: 22050 Hz gives (22050 << 32) / 44100 =
  // 2^31, half a frame.
  buffer->step = (static_cast<uint64_t>(format.sampleRate) << 32) / kOutputRate;

  std::lock_guard<std::mutex> hold(mutex);
  buffer->mixer = this;
  buffer->nextBuffer = firstBuffer;
  if (firstBuffer) firstBuffer->prevBuffer = buffer;
  firstBuffer = buffer;
  *out = buffer;
  return HOST_AUDIO_OK;
}

int HostAudioMixer::duplicateBuffer(HostSoundBuffer* source, HostSoundBuffer** out) {
  if (!out) return HOST_AUDIO_INVALID_ARGUMENT;
  *out = nullptr;
  if (!source || source->mixer != this) return HOST_AUDIO_INVALID_ARGUMENT;
  HostSoundBuffer* buffer = new (std::nothrow) HostSoundBuffer();
  if (!buffer) return HOST_AUDIO_NO_MEMORY;

  std::lock_guard<std::mutex> hold(mutex);
  // The sample bytes are shared rather than copied; position, looping and play state keep their
  // defaults.
  buffer->data = source->data;
  buffer->bytes = source->bytes;
  buffer->frames = source->frames;
  buffer->pcm = source->pcm;
  buffer->step = source->step;
  buffer->volumeDb = source->volumeDb;
  buffer->panDb = source->panDb;
  buffer->gainLeft = source->gainLeft;
  buffer->gainRight = source->gainRight;
  buffer->mixer = this;
  buffer->nextBuffer = firstBuffer;
  if (firstBuffer) firstBuffer->prevBuffer = buffer;
  firstBuffer = buffer;
  *out = buffer;
  return HOST_AUDIO_OK;
}

int64_t HostAudioMixer::framesMixed() {
  std::lock_guard<std::mutex> hold(mutex);
  return mixedFrames;
}

int HostAudioMixer::playingCount() {
  std::lock_guard<std::mutex> hold(mutex);
  return static_cast<int>(playing.size());
}

// Called with the mutex held.
void HostAudioMixer::startPlaying(HostSoundBuffer* buffer) {
  buffer->playing = true;
  // An index of 0 or more means the buffer is already in the vector, so a second play adds no
  // second entry.
  if (buffer->playingIndex >= 0) return;
  buffer->playingIndex = static_cast<int>(playing.size());
  playing.push_back(buffer);
}

// Called with the mutex held.
void HostAudioMixer::stopPlaying(HostSoundBuffer* buffer) {
  buffer->playing = false;
  buffer->playFrame = static_cast<uint32_t>(buffer->position >> 32);
  const int index = buffer->playingIndex;
  if (index < 0) return;
  // Removal swaps in the last entry and pops it, fixing the moved buffer's index, so nothing after
  // it shifts.
  HostSoundBuffer* moved = playing.back();
  playing[index] = moved;
  moved->playingIndex = index;
  playing.pop_back();
  buffer->playingIndex = -1;
}

namespace {

template <int Bits, int Channels>
inline void readFrame(const uint8_t* data, uint32_t frame, int32_t& left, int32_t& right) {
  if constexpr (Bits == 16) {
    const int16_t* sample = reinterpret_cast<const int16_t*>(data) + static_cast<size_t>(frame) * Channels;
    left = sample[0];
    right = Channels == 2 ? sample[1] : sample[0];
  } else {
    const uint8_t* sample = data + static_cast<size_t>(frame) * Channels;
    // 8-bit data is unsigned: 255 becomes (255 - 128) << 8 = 32512 and 0 becomes -32768, matching
    // the 16-bit range.
    left = (static_cast<int32_t>(sample[0]) - 128) << 8;
    right = Channels == 2 ? (static_cast<int32_t>(sample[1]) - 128) << 8 : left;
  }
}

}  // namespace

template <int Bits, int Channels>
bool HostAudioMixer::mixInto(HostSoundBuffer& buffer, int32_t* sum, int frames) {
  const uint8_t* data = buffer.data.get();
  const uint64_t end = static_cast<uint64_t>(buffer.frames) << 32;
  const uint32_t last = buffer.frames - 1;
  const uint64_t step = buffer.step;
  const bool looping = buffer.looping;
  const int32_t gainLeft = buffer.gainLeft;
  const int32_t gainRight = buffer.gainRight;
  uint64_t position = buffer.position;

  for (int i = 0; i < frames; ++i) {
    if (position >= end) {
      if (!looping) {
        buffer.position = 0;
        return false;
      }
      position %= end;
    }
    const uint32_t frame = static_cast<uint32_t>(position >> 32);
    // The interpolation partner wraps to frame 0 when looping; otherwise the last frame pairs with
    // itself.
    const uint32_t next = frame < last ? frame + 1 : (looping ? 0 : frame);
    // The top 15 bits of the fractional part: position 0x180000000 gives frame 1 and fraction
    // 0x4000, halfway to frame 2.
    const int32_t fraction = static_cast<int32_t>((position >> 17) & 0x7FFF);  // 1.15
    int32_t left0, right0, left1, right1;
    readFrame<Bits, Channels>(data, frame, left0, right0);
    readFrame<Bits, Channels>(data, next, left1, right1);
    // The difference is at most 65535 and the fraction below 32768, so the product fits in int32,
    // as does a sample times a gain of at most 65536.
    const int32_t left = left0 + (((left1 - left0) * fraction) >> 15);
    const int32_t right = right0 + (((right1 - right0) * fraction) >> 15);
    sum[2 * i] += (left * gainLeft) >> 16;
    sum[2 * i + 1] += (right * gainRight) >> 16;
    position += step;
  }
  // Checked after the last step too, so the stored position stays inside the buffer and a sound
  // ending exactly here stops in this block.
  if (position >= end) {
    if (!looping) {
      buffer.position = 0;
      return false;
    }
    position %= end;
  }
  buffer.position = position;
  return true;
}

// Called with the mutex held; `frames` is at most one period. Each block starts the play cursors anew.
void HostAudioMixer::mixBlock(int16_t* out, int frames) {
  int32_t* sum = accumulator.data();
  memset(sum, 0, sizeof(int32_t) * kOutputChannels * frames);
  for (size_t i = 0; i < playing.size();) {
    HostSoundBuffer& buffer = *playing[i];
    // Records where this block starts; getPosition reports it as the play cursor.
    buffer.playFrame = static_cast<uint32_t>(buffer.position >> 32);
    bool goesOn;
    // createBuffer admits only 8 or 16 bits with 1 or 2 channels, so the default case is 8-bit
    // mono (kind 33).
    const int kind = buffer.pcm.bitsPerSample * 4 + buffer.pcm.channels;
    switch (kind) {
      case 16 * 4 + 2: goesOn = mixInto<16, 2>(buffer, sum, frames); break;
      case 16 * 4 + 1: goesOn = mixInto<16, 1>(buffer, sum, frames); break;
      case 8 * 4 + 2: goesOn = mixInto<8, 2>(buffer, sum, frames); break;
      default: goesOn = mixInto<8, 1>(buffer, sum, frames); break;
    }
    // When a buffer ends, i stays put, because slot i then holds another buffer that still needs
    // this block.
    if (goesOn) {
      ++i;
    } else {
      stopPlaying(&buffer);  // moves the last playing buffer into slot i
      buffer.playFrame = 0;
    }
  }
  // Several buffers can sum beyond 16 bits, so each sample saturates instead of wrapping.
  for (int i = 0; i < frames * kOutputChannels; ++i)
    out[i] = static_cast<int16_t>(std::clamp(sum[i], -32768, 32767));
}

void HostAudioMixer::mix(int16_t* out, int frames) {
  std::lock_guard<std::mutex> hold(mutex);
  while (frames > 0) {
    const int block = std::min(frames, period);
    mixBlock(out, block);
    out += block * kOutputChannels;
    frames -= block;
    mixedFrames += block;
  }
}
