/*
 * Tests drive the software mixer and the audio device through their public calls alone. Helpers
 * build a PCM format, create a buffer through the mixer and fill it through a whole-buffer lock,
 * then mix a block of interleaved 16-bit stereo output and compare exact sample values. The mixer
 * tests cover format conversion, decibel gains, saturation, end of buffer, cursors, locking,
 * duplicates, resampling and buffers that outlive their mixer. The device tests open a device, run
 * it, meter its output with grantFrames and waitForFrames, and close it.
 */
#include "host/sound/HostAudioMixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/sound/HostAudioDevice.h"
#include "support/ScopedEnv.h"
#include "support/SoundSignals.h"

namespace {

// Frames per mixing block given to every mixer here; the cursor tests expect positions to move in
// whole blocks of this size.
constexpr int kPeriod = 256;

// Derives the byte fields from the three inputs: 2 channels of 16 bits at 44100 Hz give blockAlign
// 4 and bytesPerSecond 176400, and 1 channel of 8 bits at 8000 Hz gives 1 and 8000, as the lock
// test checks.
HostPcmFormat pcmFormat(int channels, int rate, int bits) {
  HostPcmFormat format;
  format.channels = channels;
  format.sampleRate = rate;
  format.bitsPerSample = bits;
  format.blockAlign = channels * bits / 8;
  format.bytesPerSecond = rate * format.blockAlign;
  return format;
}

// A buffer holding `bytes`, copied in through a whole-buffer lock.
HostSoundBuffer* filledBuffer(HostAudioMixer& mixer, const HostPcmFormat& format, const void* bytes, uint32_t size) {
  HostSoundBuffer* buffer = nullptr;
  // Returns nullptr when creation is refused, so callers that need the buffer assert on the
  // result.
  if (mixer.createBuffer(format, size, &buffer) != HOST_AUDIO_OK) return nullptr;
  void* first;
  uint32_t firstBytes;
  // An offset and size of 0 ask for the whole buffer, which the next line checks, so a single
  // region is expected and no second-region pointers are passed.
  EXPECT_EQ(buffer->lock(0, 0, &first, &firstBytes, nullptr, nullptr), HOST_AUDIO_OK);
  EXPECT_EQ(firstBytes, size);
  memcpy(first, bytes, size);
  EXPECT_EQ(buffer->unlock(first, firstBytes, nullptr, 0), HOST_AUDIO_OK);
  return buffer;
}

// Each stereo 16-bit frame is 4 bytes, so 100 frames give a 400-byte buffer.
HostSoundBuffer* constantBuffer16(HostAudioMixer& mixer, int16_t left, int16_t right, int frames, int rate = 44100) {
  std::vector<int16_t> samples;
  for (int i = 0; i < frames; ++i) samples.insert(samples.end(), {left, right});
  return filledBuffer(mixer, pcmFormat(2, rate, 16), samples.data(), static_cast<uint32_t>(samples.size() * 2));
}

std::vector<int16_t> mixFrames(HostAudioMixer& mixer, int frames) {
  // Prefilled with 0x5555 so any sample the mixer leaves unwritten shows up as nonzero rather than
  // passing as silence.
  std::vector<int16_t> out(static_cast<size_t>(frames) * 2, 0x5555);
  mixer.mix(out.data(), frames);
  return out;
}

// The buffer exists but is never played, so all 700 frames, more than two blocks, must be zero
// while framesMixed still counts them.
TEST(HostAudioMixer, SilentWithoutPlayingBuffersAndCountsFrames) {
  HostAudioMixer mixer(kPeriod);
  HostSoundBuffer* idle = constantBuffer16(mixer, 1000, 1000, 100);
  const std::vector<int16_t> out = mixFrames(mixer, 700);
  for (int16_t s : out) ASSERT_EQ(s, 0);
  EXPECT_EQ(mixer.framesMixed(), 700);
  EXPECT_EQ(mixer.playingCount(), 0);
  idle->release();
}

// Every PCM layout reaches the left and right outputs with the right value.
TEST(HostAudioMixer, ReadsEveryPcmLayout) {
  struct Case {
    int channels, bits;
    std::vector<uint8_t> frame;
    int left, right;
  };
  // Eight-bit samples are unsigned: 0x80 maps to 0 and 0xFF to (255 - 128) << 8 = 32512; mono
  // cases expect the same value on both outputs.
  const Case cases[] = {
      {2, 16, {0x10, 0x27, 0xF0, 0xD8}, 10000, -10000},  // 10000, -10000
      {1, 16, {0x30, 0xF8}, -2000, -2000},
      {2, 8, {0xC0, 0x40}, 64 << 8, -64 << 8},
      {1, 8, {0x80}, 0, 0},
      {1, 8, {0xFF}, 127 << 8, 127 << 8},
  };
  for (const Case& c : cases) {
    HostAudioMixer mixer(kPeriod);
    std::vector<uint8_t> bytes;
    // Only 64 frames are stored while 100 are mixed, so looping must wrap and still give the same
    // value on every frame.
    for (int i = 0; i < 64; ++i) bytes.insert(bytes.end(), c.frame.begin(), c.frame.end());
    HostSoundBuffer* buffer =
        filledBuffer(mixer, pcmFormat(c.channels, 44100, c.bits), bytes.data(), static_cast<uint32_t>(bytes.size()));
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(buffer->play(true), HOST_AUDIO_OK);
    const std::vector<int16_t> out = mixFrames(mixer, 100);
    for (int i = 0; i < 100; ++i) {
      ASSERT_EQ(out[2 * i], c.left) << c.channels << " ch " << c.bits << " bit, frame " << i;
      ASSERT_EQ(out[2 * i + 1], c.right) << c.channels << " ch " << c.bits << " bit, frame " << i;
    }
    buffer->release();
  }
}

// Volume and pan in hundredths of a decibel: -600 halves the amplitude, -10000 silences, and a pan attenuates
// the opposite channel only.
TEST(HostAudioMixer, VolumeAndPanGains) {
  struct Case {
    int volume, pan;
    double left, right;  // expected gains
  };
  // Gain is 10^(dB/20) with dB = hundredths / 100: -600 gives 10^-0.3, about 0.501. A positive pan
  // lowers only the left side, so volume -600 with pan 600 gives 10^-0.6 left and 10^-0.3 right.
  const Case cases[] = {
      {0, 0, 1.0, 1.0},
      {-600, 0, std::pow(10.0, -0.3), std::pow(10.0, -0.3)},
      {-10000, 0, 0.0, 0.0},
      {0, 2000, 0.1, 1.0},
      {0, -2000, 1.0, 0.1},
      {0, 10000, 0.0, 1.0},
      {0, -10000, 1.0, 0.0},
      {-600, 600, std::pow(10.0, -0.6), std::pow(10.0, -0.3)},
  };
  for (const Case& c : cases) {
    HostAudioMixer mixer(kPeriod);
    HostSoundBuffer* buffer = constantBuffer16(mixer, 20000, -20000, 32);
    ASSERT_EQ(buffer->setVolume(c.volume), HOST_AUDIO_OK);
    ASSERT_EQ(buffer->setPan(c.pan), HOST_AUDIO_OK);
    EXPECT_EQ(buffer->volume(), c.volume);
    EXPECT_EQ(buffer->pan(), c.pan);
    buffer->play(true);
    const std::vector<int16_t> out = mixFrames(mixer, 64);
    // Index 20 is frame 10, well inside the first block; the tolerance of 2 allows for rounding of
    // the scaled sample.
    EXPECT_NEAR(out[20], 20000 * c.left, 2.0) << c.volume << "/" << c.pan;
    EXPECT_NEAR(out[21], -20000 * c.right, 2.0) << c.volume << "/" << c.pan;
    buffer->release();
  }
  HostAudioMixer mixer(kPeriod);
  HostSoundBuffer* buffer = constantBuffer16(mixer, 1, 1, 4);
  // Valid volumes run from -10000 to 0 and pans from -10000 to 10000; a value one past either end
  // is refused.
  EXPECT_EQ(buffer->setVolume(1), HOST_AUDIO_INVALID_ARGUMENT);
  EXPECT_EQ(buffer->setVolume(-10001), HOST_AUDIO_INVALID_ARGUMENT);
  EXPECT_EQ(buffer->setPan(10001), HOST_AUDIO_INVALID_ARGUMENT);
  buffer->release();
}

TEST(HostAudioMixer, SumsWithSaturation) {
  HostAudioMixer mixer(kPeriod);
  HostSoundBuffer* a = constantBuffer16(mixer, 30000, -30000, 16);
  HostSoundBuffer* b = constantBuffer16(mixer, 30000, -30000, 16);
  HostSoundBuffer* c = constantBuffer16(mixer, -5000, 5000, 16);
  a->play(true);
  b->play(true);
  std::vector<int16_t> out = mixFrames(mixer, 8);
  // 30000 + 30000 = 60000 clips to 32767, and -60000 clips to -32768.
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[1], -32768);
  c->play(true);
  a->stop();
  out = mixFrames(mixer, 8);
  // With a stopped and c started, only b and c sum: 30000 - 5000 = 25000.
  EXPECT_EQ(out[0], 25000);
  EXPECT_EQ(out[1], -25000);
  a->release();
  b->release();
  c->release();
}

// A buffer that does not loop stops at its end and returns to position 0; one that loops wraps without losing
// a frame.
TEST(HostAudioMixer, EndOfBufferStopsOrWraps) {
  HostAudioMixer mixer(kPeriod);
  std::vector<int16_t> ramp;
  // Left rises by 10 per frame and right by 1, so right equals the frame index: 300 frames of 4
  // bytes fill the 1200-byte buffer.
  for (int i = 0; i < 300; ++i) ramp.insert(ramp.end(), {static_cast<int16_t>(i * 10), static_cast<int16_t>(i)});
  HostSoundBuffer* once = filledBuffer(mixer, pcmFormat(2, 44100, 16), ramp.data(), 1200);
  ASSERT_EQ(once->play(false), HOST_AUDIO_OK);
  EXPECT_EQ(once->status(), HOST_SOUND_PLAYING | HOST_SOUND_IN_SOFTWARE);
  std::vector<int16_t> out = mixFrames(mixer, 500);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(out[2 * i], i * 10);
  // Past frame 300 the non-looping buffer contributes nothing.
  for (int i = 300; i < 500; ++i) ASSERT_EQ(out[2 * i], 0);
  EXPECT_EQ(once->status(), 0u);
  uint32_t play = 1, write = 1;
  once->getPosition(&play, nullptr);
  EXPECT_EQ(play, 0u);

  HostSoundBuffer* loop = once;
  ASSERT_EQ(loop->play(true), HOST_AUDIO_OK);
  EXPECT_EQ(loop->status(), HOST_SOUND_PLAYING | HOST_SOUND_IN_SOFTWARE | HOST_SOUND_LOOPING);
  out = mixFrames(mixer, 1000);
  // The right channel must read i % 300 on every frame, so the wrap neither skips nor repeats a
  // frame.
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(out[2 * i + 1], i % 300) << i;
  loop->getPosition(&play, &write);
  // Traced: blocks of 256 in 1000 frames start last at 768; 768 % 300 = 168 frames, or 672 bytes.
  EXPECT_EQ(play, (1000 - 1000 % kPeriod) % 300 * 4u);  // start of the last mixed block
  loop->release();
}

// The play cursor is the start of the block mixed last; the write cursor one period ahead, wrapping.
TEST(HostAudioMixer, CursorsTrackMixedBlocks) {
  HostAudioMixer mixer(kPeriod);
  HostSoundBuffer* buffer = constantBuffer16(mixer, 0, 0, 1000);
  // 403 bytes falls inside frame 100, so play reads 400 and write 4 * (100 + 256) = 1424.
  buffer->setPosition(4 * 100 + 3);  // rounded down to a frame
  uint32_t play, write;
  buffer->getPosition(&play, &write);
  EXPECT_EQ(play, 400u);
  EXPECT_EQ(write, 4u * (100 + kPeriod));
  buffer->play(true);
  mixFrames(mixer, kPeriod);
  buffer->getPosition(&play, &write);
  // After one block the play cursor still marks that block's start, 400.
  EXPECT_EQ(play, 400u);
  mixFrames(mixer, kPeriod * 3);
  buffer->getPosition(&play, &write);
  // After four blocks the last started at frame 100 + 768 = 868, byte 3472; write is (100 + 1024)
  // % 1000 = 124 frames, byte 496.
  EXPECT_EQ(play, 4u * (100 + 3 * kPeriod));
  EXPECT_EQ(write, 4u * ((100 + 4 * kPeriod) % 1000));
  // Stopping leaves the position where mixing stopped; playing again goes on from there.
  buffer->stop();
  buffer->getPosition(&play, nullptr);
  // Stopping leaves play at the write cursor's frame, 124, where the fourth block ended.
  EXPECT_EQ(play, 4u * ((100 + 4 * kPeriod) % 1000));
  // 4000 bytes equals the buffer size, so a position must lie strictly below it.
  EXPECT_EQ(buffer->setPosition(4000), HOST_AUDIO_INVALID_ARGUMENT);
  buffer->release();

  // A buffer at half the output rate moves its cursors half as fast.
  HostSoundBuffer* slow = constantBuffer16(mixer, 0, 0, 5000, 22050);
  slow->play(true);
  mixFrames(mixer, 2 * kPeriod);
  slow->getPosition(&play, &write);
  // 512 output frames consume 256 source frames at half rate; the last block began at source frame
  // 128, byte 512, and write is one block ahead in source frames, 256, byte 1024.
  EXPECT_EQ(play, 4u * kPeriod / 2);
  EXPECT_EQ(write, 4u * kPeriod);
  slow->release();
}

TEST(HostAudioMixer, LockGivesTwoRegionsWhenWrapping) {
  HostAudioMixer mixer(kPeriod);
  HostSoundBuffer* buffer = nullptr;
  // Mono 8-bit, so each byte is a frame and the 100-byte buffer holds 100 frames.
  ASSERT_EQ(mixer.createBuffer(pcmFormat(1, 8000, 8), 100, &buffer), HOST_AUDIO_OK);
  EXPECT_EQ(buffer->format().blockAlign, 1);
  EXPECT_EQ(buffer->format().bytesPerSecond, 8000);
  void *first, *second;
  uint32_t firstBytes, secondBytes;
  // 80 + 50 passes the end at 100: the first region is bytes 80..99 (20) and the second the first
  // 30 bytes.
  ASSERT_EQ(buffer->lock(80, 50, &first, &firstBytes, &second, &secondBytes), HOST_AUDIO_OK);
  EXPECT_EQ(firstBytes, 20u);
  EXPECT_EQ(secondBytes, 30u);
  for (uint32_t i = 0; i < firstBytes; ++i) EXPECT_EQ(static_cast<uint8_t*>(first)[i], 0);  // created zeroed
  // The second region starts at the buffer's start, 80 bytes before the first.
  EXPECT_EQ(static_cast<uint8_t*>(second) + 80, static_cast<uint8_t*>(first));
  EXPECT_EQ(buffer->unlock(first, firstBytes, second, secondBytes), HOST_AUDIO_OK);
  ASSERT_EQ(buffer->lock(10, 50, &first, &firstBytes, &second, &secondBytes), HOST_AUDIO_OK);
  EXPECT_EQ(firstBytes, 50u);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(secondBytes, 0u);
  EXPECT_EQ(buffer->lock(0, 101, &first, &firstBytes, &second, &secondBytes), HOST_AUDIO_INVALID_ARGUMENT);
  // A lock that would wrap is refused when no second region is asked for.
  EXPECT_EQ(buffer->lock(80, 50, &first, &firstBytes, nullptr, nullptr), HOST_AUDIO_INVALID_ARGUMENT);
  buffer->release();

  HostSoundBuffer* refused = nullptr;
  // Refused: three channels, 24-bit samples, and a size of 3 bytes, which is less than one 4-byte
  // frame; the out-pointer stays null.
  EXPECT_EQ(mixer.createBuffer(pcmFormat(3, 44100, 16), 600, &refused), HOST_AUDIO_INVALID_ARGUMENT);
  EXPECT_EQ(mixer.createBuffer(pcmFormat(2, 44100, 24), 600, &refused), HOST_AUDIO_INVALID_ARGUMENT);
  EXPECT_EQ(mixer.createBuffer(pcmFormat(2, 44100, 16), 3, &refused), HOST_AUDIO_INVALID_ARGUMENT);
  EXPECT_EQ(refused, nullptr);
}

// Duplicates share the data (a write through one is heard through the other) and keep it alive, but play,
// stop and position on their own.
TEST(HostAudioMixer, DuplicatesShareData) {
  HostAudioMixer mixer(kPeriod);
  HostSoundBuffer* original = constantBuffer16(mixer, 100, 100, 64);
  // The duplicate starts with this volume, as the next check shows, yet changing it later leaves
  // the original's volume alone.
  original->setVolume(-600);
  HostSoundBuffer* copy = nullptr;
  ASSERT_EQ(mixer.duplicateBuffer(original, &copy), HOST_AUDIO_OK);
  EXPECT_EQ(copy->volume(), -600);
  EXPECT_EQ(copy->size(), original->size());
  void* first;
  uint32_t firstBytes;
  original->lock(0, 0, &first, &firstBytes, nullptr, nullptr);
  for (uint32_t i = 0; i < firstBytes / 2; ++i) static_cast<int16_t*>(first)[i] = 8000;
  original->unlock(first, firstBytes, nullptr, 0);
  // The original is released before playing, so the samples heard below are kept alive by the
  // copy.
  original->release();
  copy->setVolume(0);
  copy->play(false);
  EXPECT_EQ(mixer.playingCount(), 1);
  const std::vector<int16_t> out = mixFrames(mixer, 100);
  EXPECT_EQ(out[0], 8000);
  // The buffer holds 64 frames and does not loop: frame 63 sounds and frame 64 is silent.
  EXPECT_EQ(out[2 * 63], 8000);
  EXPECT_EQ(out[2 * 64], 0);
  copy->release();
}

// A 440 Hz tone stored at 22050 Hz comes out resampled at 440 Hz with no steps beyond those of the sine.
TEST(HostAudioMixer, ResamplesToTheOutputRate) {
  HostAudioMixer mixer(kPeriod);
  const std::vector<int16_t> tone = soundtest::sineFrames(440, 22050, 22050, 1, 12000);
  HostSoundBuffer* buffer =
      filledBuffer(mixer, pcmFormat(1, 22050, 16), tone.data(), static_cast<uint32_t>(tone.size() * 2));
  buffer->play(false);
  // 1000 frames beyond the tone's length at the output rate are mixed, so its end and the silence
  // after it are both checked.
  const std::vector<int16_t> out = mixFrames(mixer, 44100 + 1000);
  EXPECT_DOUBLE_EQ(soundtest::strongestTone(out.data(), 44100, 2, 0, 44100, 100, 2000, 5), 440);
  // A sine of amplitude 12000 at 440 Hz sampled at 44100 Hz moves at most about 12000 · 2π · 440 /
  // 44100 ≈ 752 per frame; 10% margin is allowed.
  EXPECT_LT(soundtest::largestStep(out.data(), 44100, 2, 1), 12000 * 2 * M_PI * 440 / 44100 * 1.1);
  EXPECT_EQ(buffer->status(), 0u);
  for (int i = 44100; i < 44100 + 1000; ++i) ASSERT_EQ(out[2 * i], 0) << i;
  buffer->release();
}

TEST(HostAudioMixer, BuffersOutlivingTheMixerAreDetached) {
  HostSoundBuffer* buffer = nullptr;
  {
    HostAudioMixer mixer(kPeriod);
    buffer = constantBuffer16(mixer, 1, 1, 8);
    buffer->play(true);
  }
  // Once its mixer is destroyed the buffer refuses to play and reports no status, but it can still
  // be released.
  EXPECT_EQ(buffer->play(true), HOST_AUDIO_NO_MIXER);
  EXPECT_EQ(buffer->status(), 0u);
  buffer->release();
}

// Metering switched on while the device mixes a period: that period is counted before the switch, so a
// baseline taken from the frames output is met by the frames granted after it (a period handed beyond
// what was granted made the next wait never end).
TEST(HostAudioDevice, MeteringStartsAfterThePeriodBeingMixed) {
  HostAudioDevice* device = nullptr;
  const char* error = nullptr;
  ASSERT_EQ(HostAudioDevice::open(&device, &error), HOST_AUDIO_OK) << error;
  device->setRunning(true);
  for (int round = 0; round < 20; round++) {
    device->setMetered(false);
    // With metering off, waiting for one more frame makes sure the device is mixing when metering
    // is switched on.
    ASSERT_TRUE(device->waitForFrames(device->framesOutput() + 1, 5000));
    device->setMetered(true);
    const int64_t base = device->framesOutput();
    device->grantFrames(256);
    ASSERT_TRUE(device->waitForFrames(base + 256, 5000)) << round;
    // Exactly the 256 granted frames must be output, none beyond them.
    EXPECT_EQ(device->framesOutput(), base + 256);
  }
  device->close();
}

// The default driver of the tests (dummy) opens; an unknown driver fails with a reason and leaves no device.
TEST(HostAudioDevice, OpensOrFailsCleanly) {
  HostAudioDevice* device = nullptr;
  const char* error = nullptr;
  ASSERT_EQ(HostAudioDevice::open(&device, &error), HOST_AUDIO_OK) << error;
  HostSoundBuffer* buffer = nullptr;
  ASSERT_EQ(device->mixer().createBuffer(pcmFormat(2, 44100, 16), 4096, &buffer), HOST_AUDIO_OK);
  device->setMetered(true);
  device->setRunning(true);
  device->grantFrames(3000);
  EXPECT_TRUE(device->waitForFrames(3000, 5000));
  EXPECT_EQ(device->framesOutput(), 3000);
  // The mixer's frame count matches the device's output, so every output frame passed through the
  // mixer.
  EXPECT_EQ(device->mixer().framesMixed(), 3000);
  device->close();
  buffer->release();

  ScopedEnv driver("SDL_AUDIODRIVER", "nonexistent");
  // A non-null starting value shows that a failed open writes nullptr back.
  device = reinterpret_cast<HostAudioDevice*>(1);
  EXPECT_EQ(HostAudioDevice::open(&device, &error), HOST_AUDIO_NO_DEVICE);
  EXPECT_EQ(device, nullptr);
  EXPECT_STRNE(error, "");
}

}  // namespace
