#include "platform/KSound.h"

#include <gtest/gtest.h>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/sound/HostAudioDevice.h"
#include "host/system/HostRandom.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"
#include "support/SoundSignals.h"
#include "support/TempFolder.h"

namespace {

using soundtest::pcmBytes;
using soundtest::wavFile;

// Gain of the volume table's entry for volume 100 (-12 hundredths of a decibel).
const double kFullGain = std::pow(10.0, -12 / 2000.0);

class KSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    initPlatform();
    { KSound opener; }  // the first sound opens the device; it stays open until shutdownSound
    ASSERT_NE(soundDevice(), nullptr);
    soundDevice()->setRunning(false);  // the tests drive the mixer themselves
  }

  std::string file(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = folder / name;
    EXPECT_TRUE(soundtest::writeFile(path, bytes));
    return path;
  }

  static std::vector<int16_t> mix(int frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    soundDevice()->mixer().mix(out.data(), frames);
    return out;
  }

  // Mixes period by period with a sound-thread pass after each until `frames` frames or the sound stops;
  // returns what was mixed.
  static std::vector<int16_t> playStream(KSound& sound, int frames) {
    const int period = soundDevice()->mixer().periodFrames();
    std::vector<int16_t> out;
    for (int done = 0; done < frames && sound.isSamplePlaying(); done += period) {
      const std::vector<int16_t> block = mix(period);
      out.insert(out.end(), block.begin(), block.end());
      refillPlayingStreams();
    }
    return out;
  }

  TempFolder folder;
};

TEST_F(KSoundTest, VolumeAndPanTables) {
  const struct {
    int volume, db;
  } volumes[] = {{0, -10000}, {-5, -10000}, {50, -831}, {99, -12}, {100, -12}, {250, -12}, {1, -5523}, {92, -100}};
  for (const auto& c : volumes) EXPECT_EQ(soundVolumeDb(c.volume), c.db) << c.volume;
  // Each 8 % less loudness is one decibel more attenuation.
  for (int v = 2; v < 100; v++) ASSERT_LE(soundVolumeDb(v - 1), soundVolumeDb(v)) << v;

  const struct {
    int pan, db;
  } pans[] = {{0, 0}, {50, 1505}, {-50, -1505}, {-100, -10000}, {100, 10000}, {-300, -10000}, {300, 10000},
              {99, 10001}, {-99, -10001}, {1, 21}, {-1, -21}};
  for (const auto& c : pans) EXPECT_EQ(soundPanDb(c.pan), c.db) << c.pan;
  for (int p = -99; p <= 99; p++) ASSERT_EQ(soundPanDb(p), -soundPanDb(-p)) << p;
}

TEST_F(KSoundTest, TypeOfPath) {
  const struct {
    const char* path;
    int type;
  } cases[] = {{"a/b.wav", 0}, {"B.WAV", 0}, {"x.Ogg", 1}, {"x.ogg.txt", -1}, {"noext", -1}, {"x.wave", -1},
               {"dir.ogg/file", -1}, {"", -1}};
  for (const auto& c : cases) EXPECT_EQ(soundTypeOfPath(c.path), c.type) << c.path;
}

// 8 and 16 bits, mono and stereo, any rate, with or without an odd-sized chunk before the data: the format is
// read and the sample plays its constant values for exactly its length.
TEST_F(KSoundTest, WavFormats) {
  struct Case {
    int channels, rate, bits;
    bool listChunk;
    std::vector<uint8_t> frame;
    int left, right;
  };
  const Case cases[] = {
      {2, 44100, 16, true, {0x10, 0x27, 0xF0, 0xD8}, 10000, -10000},
      {2, 44100, 16, false, {0x10, 0x27, 0xF0, 0xD8}, 10000, -10000},
      {1, 22050, 16, true, {0x30, 0xF8}, -2000, -2000},
      {1, 11025, 8, false, {0xC0}, 16384, 16384},
      {2, 44100, 8, true, {0x40, 0xC0}, -16384, 16384},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " ch " << c.rate << " Hz " << c.bits << " bit");
    const int frames = 500;
    std::vector<uint8_t> pcm;
    for (int i = 0; i < frames; i++) pcm.insert(pcm.end(), c.frame.begin(), c.frame.end());
    const std::string path = file("s.wav", wavFile(c.channels, c.rate, c.bits, pcm, c.listChunk));
    KSound sound;
    ASSERT_TRUE(openSampleFile(&sound, path.c_str(), false));
    EXPECT_EQ(sound.format.channels, c.channels);
    EXPECT_EQ(sound.format.sampleRate, static_cast<uint32_t>(c.rate));
    EXPECT_EQ(sound.format.bitsPerSample, c.bits);
    EXPECT_EQ(sound.format.blockAlign, c.channels * c.bits / 8);
    EXPECT_EQ(sound.format.bytesPerSecond, static_cast<uint32_t>(c.rate * c.channels * c.bits / 8));
    EXPECT_EQ(sound.bufferCount, 1);
    EXPECT_EQ(sound.dataType, 0);
    ASSERT_EQ(sound.buffers[0]->size(), pcm.size());

    sound.startSample();
    EXPECT_TRUE(sound.isSamplePlaying());
    const int expectedFrames = frames * 44100 / c.rate;
    const std::vector<int16_t> out = mix(expectedFrames + 300);
    EXPECT_NEAR(out[0], c.left * kFullGain, 2);
    EXPECT_NEAR(out[1], c.right * kFullGain, 2);
    EXPECT_NEAR(out[2 * (expectedFrames - 2)], c.left * kFullGain, 2);
    EXPECT_EQ(out[2 * expectedFrames], 0);
    EXPECT_FALSE(sound.isSamplePlaying());
  }
}

// Damaged or lying WAV files are refused, or read only as far as the file goes.
TEST_F(KSoundTest, DamagedWavFiles) {
  using namespace soundtest;
  const std::vector<uint8_t> pcm(400, 0x90);
  const std::vector<uint8_t> good = wavFile(1, 8000, 8, pcm);
  const auto withChunks = [&](const std::vector<std::pair<const char*, std::vector<uint8_t>>>& list) {
    std::vector<uint8_t> chunks;
    for (const auto& [id, body] : list) putChunk(chunks, id, body);
    return riffWave(chunks);
  };
  std::vector<uint8_t> extensible = fmtChunk(1, 8000, 8, 0xFFFE);
  putLe(extensible, 22, 2);
  putLe(extensible, 8, 2);
  putLe(extensible, 4, 4);
  const uint8_t pcmGuid[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
  extensible.insert(extensible.end(), pcmGuid, pcmGuid + 16);
  std::vector<uint8_t> floatExtensible = extensible;
  std::vector<uint8_t> shortFormat = fmtChunk(1, 8000, 8);
  shortFormat.resize(14);
  floatExtensible[24] = 3;

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int expectedBytes;  // -1: refused
  };
  std::vector<Case> cases = {
      {"good", good, 400},
      {"big-endian RIFX", good, -1},
      {"no WAVE mark", good, -1},
      {"cut inside the format chunk", std::vector<uint8_t>(good.begin(), good.begin() + 30), -1},
      {"data chunk longer than the file", good, 400},
      {"RIFF size beyond the file", good, 400},
      {"RIFF size ending before the data", good, -1},
      {"compressed format tag", withChunks({{"fmt ", fmtChunk(1, 8000, 8, 2)}, {"data", pcm}}), -1},
      {"short format chunk", withChunks({{"fmt ", shortFormat}, {"data", pcm}}), -1},
      {"no format chunk", withChunks({{"data", pcm}}), -1},
      {"data before format", withChunks({{"data", pcm}, {"fact", {1, 2, 3}}, {"fmt ", fmtChunk(1, 8000, 8)}}), 400},
      {"extensible PCM", withChunks({{"fmt ", extensible}, {"data", pcm}}), 400},
      {"extensible float", withChunks({{"fmt ", floatExtensible}, {"data", pcm}}), -1},
      {"24-bit samples", withChunks({{"fmt ", fmtChunk(1, 8000, 24)}, {"data", pcm}}), -1},
      {"empty data", withChunks({{"fmt ", fmtChunk(1, 8000, 8)}, {"data", {}}}), -1},
      {"too short for a header", std::vector<uint8_t>(good.begin(), good.begin() + 11), -1},
  };
  cases[1].bytes[3] = 'X';
  cases[2].bytes[8] = 'V';
  cases[4].bytes[42] = 0x40;  // data size 0x400190 in a file that holds 400 bytes
  cases[5].bytes[6] = 0x10;
  cases[6].bytes[4] = 30;  // ends inside the format chunk's neighbour
  cases[6].bytes[5] = 0;

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = file("d.wav", c.bytes);
    KSound sound;
    const bool loaded = openSampleFile(&sound, path.c_str(), false);
    EXPECT_EQ(loaded, c.expectedBytes >= 0);
    if (loaded) {
      EXPECT_EQ(sound.buffers[0]->size(), static_cast<uint32_t>(c.expectedBytes));
    } else {
      EXPECT_FALSE(sound.loaded);
      EXPECT_EQ(sound.data, nullptr);
      sound.startSample();
      EXPECT_FALSE(sound.isSamplePlaying());
    }
  }
}

TEST_F(KSoundTest, BufferCountsAndRoundRobin) {
  std::vector<int16_t> ramp;
  for (int i = 0; i < 4000; i++) ramp.insert(ramp.end(), {static_cast<int16_t>(i), static_cast<int16_t>(i)});
  const std::vector<uint8_t> wav = wavFile(2, 44100, 16, pcmBytes(ramp));
  const auto copy = [&] {
    char* bytes = new char[wav.size() + 1];
    memcpy(bytes, wav.data(), wav.size());
    return bytes;
  };

  KSound many;
  ASSERT_TRUE(many.loadSample(copy(), static_cast<uint32_t>(wav.size()), 0, 100, false, 20));
  EXPECT_EQ(many.bufferCount, 16);
  EXPECT_EQ(many.reloadCount, 20);
  for (int i = 1; i < 16; i++) EXPECT_TRUE(many.duplicated[i]) << i;
  EXPECT_FALSE(many.duplicated[0]);

  KSound none;
  ASSERT_TRUE(none.loadSample(copy(), static_cast<uint32_t>(wav.size()), 0, 100, false, -1));
  EXPECT_EQ(none.bufferCount, 0);
  none.startSample();
  EXPECT_FALSE(none.isSamplePlaying());

  // Three buffers overlap; a fourth play restarts the first.
  KSound three;
  ASSERT_TRUE(three.loadSample(copy(), static_cast<uint32_t>(wav.size()), 0, 100, false, 3));
  three.startSample();
  mix(1000);
  three.startSample();
  mix(1000);
  three.startSample();
  mix(1000);
  EXPECT_EQ(soundDevice()->mixer().playingCount(), 3);
  uint32_t play = 0;
  three.buffers[0]->getPosition(&play, nullptr);
  EXPECT_EQ(play, 4u * 2000);  // the start of the block mixed last
  three.startSample();
  three.buffers[0]->getPosition(&play, nullptr);
  EXPECT_EQ(play, 0u);
  const std::vector<int16_t> out = mix(1);
  // Buffers at 0, 2000 and 1000 frames sum (with the volume 100 gain).
  EXPECT_NEAR(out[0], (0 + 2000 + 1000) * kFullGain, 3);
  three.haltSample();
  EXPECT_FALSE(three.isSamplePlaying());
  EXPECT_EQ(soundDevice()->mixer().playingCount(), 0);
}

TEST_F(KSoundTest, OneBufferSamplePlayedTwiceRestarts) {
  std::vector<int16_t> ramp;
  for (int i = 0; i < 3000; i++) ramp.insert(ramp.end(), {static_cast<int16_t>(i * 10), 0});
  const std::string path = file("r.wav", wavFile(2, 44100, 16, pcmBytes(ramp)));
  KSound sound;
  ASSERT_TRUE(openSampleFile(&sound, path.c_str(), false));
  sound.volume = 0;  // table entry 0: silent
  sound.startSample();
  EXPECT_EQ(mix(1500)[2 * 1000], 0);
  sound.volume = 100;
  sound.startSample();
  const std::vector<int16_t> out = mix(3);
  EXPECT_EQ(out[0], 0);
  EXPECT_NEAR(out[4], 20 * kFullGain, 1);
  EXPECT_EQ(soundDevice()->mixer().playingCount(), 1);
  sound.applyVolume();
  EXPECT_EQ(sound.buffers[0]->volume(), -12);
  sound.volume = 50;
  sound.pan = -50;
  sound.applyVolume();
  EXPECT_EQ(sound.buffers[0]->volume(), -831);
  EXPECT_EQ(sound.buffers[0]->pan(), 0);  // applyVolume sets the volume only
  sound.haltSample();
}

TEST_F(KSoundTest, OggVorbisSample) {
  const std::vector<int16_t> tone = soundtest::sineFrames(440, 44100, 22050, 2, 9000);
  const std::string path = file("tone.ogg", soundtest::oggVorbisFile(tone, 2, 44100));
  KSound sound;
  ASSERT_TRUE(openSampleFile(&sound, path.c_str(), true));
  EXPECT_EQ(sound.dataType, 1);
  EXPECT_EQ(sound.format.channels, 2);
  EXPECT_EQ(sound.format.sampleRate, 44100u);
  EXPECT_EQ(sound.format.bitsPerSample, 16);
  EXPECT_EQ(sound.buffers[0]->size(), 22050u * 4);  // the decoder trims to the exact length
  EXPECT_TRUE(sound.looping);
  sound.startSample();
  const std::vector<int16_t> out = mix(44100);
  EXPECT_TRUE(sound.isSamplePlaying());  // looping
  EXPECT_DOUBLE_EQ(soundtest::strongestTone(out.data(), 44100, 2, 0, 44100), 440);
  EXPECT_DOUBLE_EQ(soundtest::strongestTone(out.data(), 44100, 2, 1, 44100), 440);
  sound.haltSample();

  // A file that is not Ogg Vorbis under an .ogg name is refused.
  const std::string fake = file("fake.ogg", std::vector<uint8_t>(5000, 'O'));
  KSound refused;
  EXPECT_FALSE(openSampleFile(&refused, fake.c_str(), false));
  EXPECT_FALSE(refused.loaded);
  EXPECT_FALSE(openSampleFile(&refused, (folder / "missing.wav").c_str(), false));
  EXPECT_FALSE(refused.openStreamFile(fake.c_str()));
  EXPECT_FALSE(refused.openStreamFile((folder / "missing.ogg").c_str()));
}

// A non-looping stream plays its whole file through the two halves and halts by itself once its last
// half has played.
TEST_F(KSoundTest, StreamEndsByItself) {
  const int frames = 30000;  // more than three half buffers
  const std::vector<int16_t> tone = soundtest::sineFrames(440, 44100, frames, 2, 9000);
  const std::string path = file("stream.ogg", soundtest::oggVorbisFile(tone, 2, 44100));
  KSound sound;
  ASSERT_TRUE(sound.openStreamFile(path.c_str()));
  EXPECT_TRUE(sound.isStream);
  EXPECT_EQ(sound.bufferCount, 1);
  EXPECT_EQ(sound.buffers[0]->size(), 2u * K_SOUND_CHUNK_SIZE);
  sound.startStream(false, false);
  EXPECT_TRUE(sound.playing);
  EXPECT_TRUE(sound.isSamplePlaying());

  const std::vector<int16_t> out = playStream(sound, 10 * 44100);
  const int mixed = static_cast<int>(out.size() / 2);
  EXPECT_FALSE(sound.playing);
  EXPECT_FALSE(sound.isSamplePlaying());
  EXPECT_FALSE(sound.ending);
  // It stops within the half after the data ended, and every frame of the file was heard.
  const int halfFrames = K_SOUND_CHUNK_SIZE / 4;
  EXPECT_GE(mixed, frames);
  EXPECT_LE(mixed, (frames / halfFrames + 2) * halfFrames);
  EXPECT_GT(std::abs(out[2 * (frames - 30)]), 0);
  EXPECT_LE(soundtest::longestQuietRun(out.data(), frames, 2, 0, 300), 3u);
  EXPECT_DOUBLE_EQ(soundtest::strongestTone(out.data(), frames, 2, 0, 44100), 440);
  EXPECT_NEAR(sound.streamTime, frames / 44100.0, 1e-9);
  EXPECT_EQ(soundDevice()->mixer().playingCount(), 0);

  // It can be started again from the beginning.
  sound.startStream(false, false);
  const std::vector<int16_t> again = mix(2000);
  EXPECT_LT(std::abs(again[0]), 300);
  EXPECT_GT(soundtest::toneEnergy(again.data(), 2000, 2, 0, 440, 44100), 0);
  sound.haltStream();
  EXPECT_FALSE(sound.playing);
  EXPECT_EQ(sound.savedPositions[0], -1);
}

// A looping stream, shorter than one half buffer, wraps again and again without a gap or a click.
TEST_F(KSoundTest, LoopingStreamWrapsWithoutGapOrClick) {
  const int frames = 4410;  // 0.1 s: 44 whole periods of 440 Hz
  const double amplitude = 9000;
  const std::vector<int16_t> tone = soundtest::sineFrames(440, 44100, frames, 2, amplitude);
  const std::string path = file("loop.ogg", soundtest::oggVorbisFile(tone, 2, 44100, 0.6f));
  KSound sound;
  ASSERT_TRUE(sound.openStreamFile(path.c_str()));
  sound.startStream(true, false);
  const std::vector<int16_t> out = playStream(sound, 44100);
  ASSERT_GE(out.size(), 2u * 44100);
  EXPECT_TRUE(sound.playing);
  EXPECT_TRUE(sound.restarted);

  const double sineStep = amplitude * 2 * M_PI * 440 / 44100;  // largest step of the pure tone
  EXPECT_LT(soundtest::largestStep(out.data(), 44100, 2, 0), sineStep * 1.6);
  EXPECT_LE(soundtest::longestQuietRun(out.data(), 44100, 2, 0, 400), 4u);
  EXPECT_DOUBLE_EQ(soundtest::strongestTone(out.data(), 44100, 2, 0, 44100), 440);
  // Every wrap lands on the start of the file again: the output repeats with the file's period.
  for (int k = 1; k < 9; k++)
    EXPECT_NEAR(out[2 * (k * frames + 100)], out[2 * 100], 40) << "wrap " << k;
  sound.haltStream();
  EXPECT_FALSE(sound.restarted && sound.playing);
}

TEST_F(KSoundTest, RandomStartSeeksIntoTheStream) {
  const std::vector<int16_t> tone = soundtest::sineFrames(440, 44100, 88200, 2, 9000);
  const std::string path = file("long.ogg", soundtest::oggVorbisFile(tone, 2, 44100, 0.1f));
  KSound sound;
  ASSERT_TRUE(sound.openStreamFile(path.c_str()));
  runtimeSeedRand(77);
  const int pick = runtimeRand();
  runtimeSeedRand(77);
  sound.startStream(false, true);
  const double decoded = 2.0 * K_SOUND_CHUNK_SIZE / 4 / 44100;
  EXPECT_NEAR(ov_time_tell(sound.decoder), std::min(pick * 2.0 / RUNTIME_RAND_MAX + decoded, 2.0), 0.01);
  sound.haltStream();
  EXPECT_NEAR(ov_time_tell(sound.decoder), 0.0, 1e-9);  // halting rewinds
}

TEST_F(KSoundTest, PauseAndResumeOfASample) {
  std::vector<int16_t> ramp;
  for (int i = 0; i < 8000; i++) ramp.insert(ramp.end(), {static_cast<int16_t>(i * 4), static_cast<int16_t>(i * 4)});
  const std::string path = file("p.wav", wavFile(2, 44100, 16, pcmBytes(ramp)));
  KSound sound;
  ASSERT_TRUE(openSampleFile(&sound, path.c_str(), false));
  sound.setPaused(true);  // not playing: marked paused, nothing saved
  EXPECT_TRUE(sound.paused);
  sound.startSample();
  EXPECT_FALSE(sound.isSamplePlaying());
  sound.setPaused(false);
  EXPECT_FALSE(sound.paused);
  EXPECT_EQ(soundDevice()->mixer().playingCount(), 0);  // a sample that was not playing stays silent

  sound.startSample();
  mix(3000);
  sound.setPaused(true);
  EXPECT_FALSE(sound.isSamplePlaying());
  EXPECT_EQ(sound.savedPositions[0], 4 * 3000);
  EXPECT_EQ(mix(100)[0], 0);
  sound.setPaused(false);
  EXPECT_TRUE(sound.isSamplePlaying());
  EXPECT_NEAR(mix(1)[0], 3000 * 4 * kFullGain, 2);  // goes on where it stopped
  sound.setPaused(false);  // resuming a sound that is not paused does nothing
  EXPECT_NEAR(mix(1)[0], 3001 * 4 * kFullGain, 2);
  sound.haltSample();
}

TEST_F(KSoundTest, PauseAndResumeOfAStream) {
  const std::vector<int16_t> tone = soundtest::sineFrames(440, 44100, 44100, 2, 9000);
  const std::string path = file("ps.ogg", soundtest::oggVorbisFile(tone, 2, 44100));
  KSound sound;
  ASSERT_TRUE(sound.openStreamFile(path.c_str()));
  sound.setPaused(true);  // a stream that is not playing is not paused
  EXPECT_FALSE(sound.paused);
  sound.startStream(false, false);
  playStream(sound, 10000);
  sound.setPaused(true);
  EXPECT_TRUE(sound.paused);
  EXPECT_TRUE(sound.playing);  // stays in the playing list
  EXPECT_FALSE(sound.isSamplePlaying());
  const int next = sound.nextBuffer;
  for (int i = 0; i < 20; i++) {
    EXPECT_EQ(mix(1024)[0], 0);
    refillPlayingStreams();
  }
  EXPECT_EQ(sound.nextBuffer, next);
  sound.startStream(false, false);  // a paused stream is resumed with setPaused only
  EXPECT_TRUE(sound.paused);
  sound.setPaused(false);
  EXPECT_FALSE(sound.paused);
  EXPECT_EQ(sound.savedPositions[0], -1);
  const std::vector<int16_t> out = playStream(sound, 44100 * 2);
  EXPECT_FALSE(sound.playing);  // ran to its end
  EXPECT_DOUBLE_EQ(soundtest::strongestTone(out.data(), 20000, 2, 0, 44100), 440);
}

// The game's pause: sounds playing are paused and marked; a sound paused on its own stays paused; loads still
// work, and starting or halting does nothing until the resume.
TEST_F(KSoundTest, PauseAllAndResumeAll) {
  std::vector<int16_t> level(8000 * 2, 1000);
  const std::string path = file("level.wav", wavFile(2, 44100, 16, pcmBytes(level)));
  const std::vector<int16_t> tone = soundtest::sineFrames(440, 44100, 44100, 2, 9000);
  const std::string oggPath = file("music.ogg", soundtest::oggVorbisFile(tone, 2, 44100));
  KSound playingSample, ownPause, idle, music;
  ASSERT_TRUE(openSampleFile(&playingSample, path.c_str(), true));
  ASSERT_TRUE(openSampleFile(&ownPause, path.c_str(), true));
  ASSERT_TRUE(openSampleFile(&idle, path.c_str(), false));
  ASSERT_TRUE(music.openStreamFile(oggPath.c_str()));
  playingSample.startSample();
  ownPause.startSample();
  ownPause.setPaused(true);
  music.startStream(true, false);
  mix(500);

  pauseAllSounds();
  EXPECT_TRUE(playingSample.paused && playingSample.pausedByAll);
  EXPECT_TRUE(music.paused && music.pausedByAll);
  EXPECT_TRUE(ownPause.paused);
  EXPECT_FALSE(ownPause.pausedByAll);
  EXPECT_FALSE(idle.paused || idle.pausedByAll);
  EXPECT_EQ(soundDevice()->mixer().playingCount(), 0);

  // While all sounds are paused: loads succeed, plays, halts and volume changes do nothing.
  KSound late;
  EXPECT_TRUE(openSampleFile(&late, path.c_str(), false));
  late.startSample();
  idle.startSample();
  EXPECT_FALSE(late.isSamplePlaying());
  KSound lateStream;
  EXPECT_TRUE(lateStream.openStreamFile(oggPath.c_str()));
  lateStream.startStream(false, false);
  EXPECT_FALSE(lateStream.playing);
  music.haltStream();
  EXPECT_TRUE(music.playing);
  playingSample.haltSample();
  playingSample.setPaused(false);
  EXPECT_TRUE(playingSample.paused);
  EXPECT_EQ(soundDevice()->mixer().playingCount(), 0);
  pauseAllSounds();  // already paused: nothing

  resumeAllSounds(false);
  EXPECT_FALSE(playingSample.paused || playingSample.pausedByAll);
  EXPECT_FALSE(music.paused || music.pausedByAll);
  EXPECT_TRUE(playingSample.isSamplePlaying());
  EXPECT_TRUE(music.isSamplePlaying());
  EXPECT_TRUE(ownPause.paused);
  EXPECT_EQ(soundDevice()->mixer().playingCount(), 2);

  // With the pause flag the marked sounds stay paused on their own.
  pauseAllSounds();
  resumeAllSounds(true);
  EXPECT_TRUE(playingSample.paused);
  EXPECT_FALSE(playingSample.pausedByAll);
  EXPECT_TRUE(music.paused);
  EXPECT_EQ(soundDevice()->mixer().playingCount(), 0);
  playingSample.setPaused(false);
  music.setPaused(false);
  EXPECT_EQ(soundDevice()->mixer().playingCount(), 2);
  playingSample.haltSample();
  music.haltStream();
  ownPause.haltSample();
  EXPECT_FALSE(ownPause.paused);
}

// Callback streams: the start callback runs at each (re)start, a fill callback that runs dry ends the stream,
// and the unfilled rest of an 8-bit half is silence.
TEST_F(KSoundTest, CallbackStreams) {
  struct Feed {
    int starts = 0;
    int left = 0;
    int total = 0;
  };
  const auto start = [](void* user) {
    Feed* feed = static_cast<Feed*>(user);
    feed->starts++;
    feed->left = feed->total;
  };
  const auto fill = [](void* user, void* destination, int room) {
    Feed* feed = static_cast<Feed*>(user);
    const int count = std::min(room, feed->left);
    memset(destination, 0xA0, count);
    feed->left -= count;
    return count;
  };
  Feed feed;
  feed.total = 3000;
  KSound sound;
  sound.setStreamSource(1, 8, 22050, start, fill, &feed, 2048);
  ASSERT_TRUE(sound.loaded);
  EXPECT_EQ(sound.buffers[0]->size(), 4096u);
  EXPECT_EQ(sound.format.bytesPerSecond, 22050u);
  sound.startStream(false, false);
  EXPECT_EQ(feed.starts, 1);
  std::vector<int16_t> out = playStream(sound, 44100);
  EXPECT_FALSE(sound.playing);
  const int heard = 3000 * 2;  // 3000 bytes at 22050 Hz
  EXPECT_NEAR(out[2 * 10], (0xA0 - 0x80) * 256 * kFullGain, 2);
  EXPECT_NEAR(out[2 * (heard - 4)], (0xA0 - 0x80) * 256 * kFullGain, 2);
  for (size_t i = 2 * (heard + 2); i < out.size(); i++) ASSERT_EQ(out[i], 0) << i;
  EXPECT_NEAR(sound.streamTime, 3000 / 22050.0, 1e-9);

  feed.starts = 0;
  sound.startStream(true, false);
  playStream(sound, 44100);
  EXPECT_TRUE(sound.playing);
  EXPECT_TRUE(sound.restarted);
  EXPECT_GE(feed.starts, 44100 / 2 / 3000);
  sound.haltStream();

  // A looping source that never gives data does not hang the refill.
  Feed empty;
  KSound dry;
  dry.setStreamSource(2, 16, 44100, start, fill, &empty, 4096);
  dry.startStream(true, false);
  EXPECT_FALSE(dry.playing);

  KSound none;
  none.setStreamSource(2, 16, 44100, start, nullptr, &feed, 4096);
  EXPECT_FALSE(none.loaded);
  none.setStreamSource(2, 16, 44100, start, fill, &feed, 0);
  EXPECT_FALSE(none.loaded);
}

// A callback stream asking for chunks smaller than a mixing period still plays its source in order: the
// halves hold four periods at least and the refill never writes the half being mixed (with 512-byte
// halves the mixer went round the buffer four times a period and played old data).
TEST_F(KSoundTest, SmallChunksPlayInOrder) {
  struct Ramp {
    int16_t next = -30000;
  };
  const auto fill = [](void* user, void* destination, int room) {
    Ramp* ramp = static_cast<Ramp*>(user);
    int16_t* frames = static_cast<int16_t*>(destination);
    const int count = room / 4;
    for (int i = 0; i < count; i++, ramp->next++) frames[2 * i] = frames[2 * i + 1] = ramp->next;
    return count * 4;
  };
  Ramp ramp;
  KSound sound;
  sound.setStreamSource(2, 16, 44100, nullptr, fill, &ramp, 512);
  ASSERT_TRUE(sound.loaded);
  const int period = soundDevice()->mixer().periodFrames();
  EXPECT_EQ(sound.chunkSize, 4 * period * 4);
  sound.startStream(false, false);
  const std::vector<int16_t> out = playStream(sound, 44100);
  ASSERT_EQ(out.size(), 2u * 44100u + 2u * (period - 44100 % period));
  // The ramp rises by one a frame (times the volume's gain of 0.9986): never a step back, and risen by the
  // frames played.
  for (size_t i = 2; i < out.size(); i += 2) ASSERT_GE(out[i], out[i - 2]) << i / 2;
  EXPECT_NEAR(out[out.size() - 2] - out[0], (out.size() / 2 - 1) * kFullGain, 2);
  sound.haltStream();
}

// Deleting or unloading a playing stream takes it out of the sound thread's list, also while all sounds
// are paused.
TEST_F(KSoundTest, UnloadTakesAStreamOutOfThePlayingList) {
  const std::vector<int16_t> tone = soundtest::sineFrames(440, 44100, 44100, 1, 9000);
  const std::string path = file("u.ogg", soundtest::oggVorbisFile(tone, 1, 44100));
  KSound* sound = new KSound();
  ASSERT_TRUE(sound->openStreamFile(path.c_str()));
  sound->startStream(true, false);
  pauseAllSounds();
  sound->unload();
  EXPECT_FALSE(sound->playing);
  EXPECT_FALSE(sound->loaded);
  resumeAllSounds(false);
  refillPlayingStreams();
  ASSERT_TRUE(sound->openStreamFile(path.c_str()));
  sound->startStream(true, false);
  delete sound;
  refillPlayingStreams();
  EXPECT_EQ(soundDevice()->mixer().playingCount(), 0);
}

}  // namespace
