// Sound resources: the marks of a name, the file each name resolves to, numbered variants, loading as
// sample or stream, the volume rules, and what happens without a content or with a broken file.
#include "core/HoSound.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/HoApplication.h"
#include "core/HoConfiguration.h"
#include "core/HoResourceManager.h"
#include "core/HoTexture.h"
#include "platform/KSound.h"
#include "support/DataFolderTest.h"
#include "support/SoundSignals.h"

namespace {

// Builds a short WAVE file as a byte string for writeFile; the tests use it wherever a name must
// resolve to a .wav file that loads as a sample.
std::string wavBytes() {
  const std::vector<uint8_t> wav =
      soundtest::wavFile(1, 22050, 16, soundtest::pcmBytes(soundtest::sineFrames(440, 22050, 2205, 1, 8000)));
  return std::string(wav.begin(), wav.end());
}

// Builds an Ogg Vorbis file as a byte string; the tests use it wherever a name must resolve to
// .ogg and load as a stream.
std::string oggBytes() {
  const std::vector<uint8_t> ogg = soundtest::oggVorbisFile(soundtest::sineFrames(440, 22050, 4410, 1, 8000), 1, 22050);
  return std::string(ogg.begin(), ogg.end());
}

class HoSoundTest : public DataFolderTest {
 protected:
  // Both owners are reset before the base fixture's own teardown runs, so every sound they hold is
  // released before that cleanup starts.
  void TearDown() override {
    application.reset();
    manager.reset();
    DataFolderTest::TearDown();
  }
  // A manager with a null owner. Tests that need error reports or playback build a HoApplication
  // instead and use its resourceManager.
  HoResourceManager* makeManager() {
    manager = std::make_unique<HoResourceManager>(nullptr);
    return manager.get();
  }

  std::unique_ptr<HoResourceManager> manager;
  std::unique_ptr<HoApplication> application;
};

// Both door.ogg and door.wav exist, so "door@" also checks which extension wins when a name
// matches two files.
TEST_F(HoSoundTest, NameMarksChooseFileKindAndFlags) {
  writeFile("data/sounds/door.ogg", oggBytes());
  writeFile("data/sounds/door.wav", wavBytes());  // the Ogg Vorbis file is preferred
  writeFile("data/sounds/x.wav", wavBytes());
  writeFile("data/voice/line_1.ogg", oggBytes());
  writeFile("data/music/theme.ogg", oggBytes());
  HoResourceManager* m = makeManager();
  struct Case {
    const char* name;
    const char* path;
    int loadKind, looping, voice, music;
  };
  // "@" sets looping, "!" sets voice, and a name under data/music is flagged as music. A name with
  // no file ("absent") still gets a .wav path and the sample kind. In "data/sounds/d@o@or!!", only
  // the first "@" and the first "!" are removed, which leaves "do@or!" with looping=1 and voice=1.
  const Case cases[] = {
      {"data/sounds/door@", "data/sounds/door.ogg", HO_SOUND_STREAM, 1, 0, 0},
      {"data/voice/line_1!", "data/voice/line_1.ogg", HO_SOUND_STREAM, 0, 1, 0},
      {"data/music/theme", "data/music/theme.ogg", HO_SOUND_STREAM, 0, 0, 1},
      {"data/sounds/x", "data/sounds/x.wav", HO_SOUND_SAMPLE, 0, 0, 0},
      {"data/sounds/absent", "data/sounds/absent.wav", HO_SOUND_SAMPLE, 0, 0, 0},
      // Only the first of each mark goes.
      {"data/sounds/d@o@or!!", "data/sounds/do@or!.wav", HO_SOUND_SAMPLE, 1, 1, 0},
      // A ':' without a digit after it: no variants and no extension; any other extension streams.
      {"data/sounds/clip:x", "data/sounds/clip:x", HO_SOUND_STREAM, 0, 0, 0},
      {"data/sounds/a:b.caf", "data/sounds/a:b.caf", HO_SOUND_CAF_SAMPLE, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The second argument false means the sound is only looked up or created, not loaded. The
    // plain names here report load mode 1 and no variants.
    HoSound* sound = m->getSound(c.name, false);
    ASSERT_NE(sound, nullptr);
    EXPECT_STREQ(sound->name, c.name);
    EXPECT_STREQ(sound->path, c.path) << c.name;
    EXPECT_EQ(sound->loadKind, c.loadKind) << c.name;
    EXPECT_EQ(sound->looping, c.looping) << c.name;
    EXPECT_EQ(sound->voice, c.voice) << c.name;
    EXPECT_EQ(sound->music, c.music) << c.name;
    EXPECT_EQ(sound->getVariantCount(), 0) << c.name;
    EXPECT_EQ(sound->getLoadMode(), 1) << c.name;
    // A second lookup under the same name must return the same object, not a new resource.
    EXPECT_EQ(m->getSound(c.name, false), sound) << "one resource per name";
  }
}

// ":3" expands into three variants named with a two-digit index. Each variant resolves its own
// file: 01 finds .ogg, 02 finds .wav, and 03 has no file, so it falls back to the .wav path.
TEST_F(HoSoundTest, NumberedVariantsAreSoundsOfTheirOwn) {
  writeFile("data/sounds/step_01.ogg", oggBytes());
  writeFile("data/sounds/step_02.wav", wavBytes());
  HoResourceManager* m = makeManager();
  HoSound* holder = m->getSound("data/sounds/step_:3", false);
  // A holder with variants reports load mode 2.
  ASSERT_EQ(holder->getVariantCount(), 3);
  EXPECT_EQ(holder->getLoadMode(), 2);
  const char* names[3] = {"data/sounds/step_01", "data/sounds/step_02", "data/sounds/step_03"};
  const char* paths[3] = {"data/sounds/step_01.ogg", "data/sounds/step_02.wav", "data/sounds/step_03.wav"};
  for (int i = 0; i < 3; i++) {
    HoSound* variant = holder->getVariant(i);
    ASSERT_NE(variant, nullptr);
    EXPECT_STREQ(variant->name, names[i]);
    EXPECT_STREQ(variant->path, paths[i]);
    EXPECT_EQ(m->getSound(names[i], false), variant);
  }
  // Indexes run from 0 to count-1; index 3 is past the end and yields null.
  EXPECT_EQ(holder->getVariant(3), nullptr);
  // The rest of the name after the digit stays.
  HoSound* tails = m->getSound("data/sounds/hit:2_big", false);
  ASSERT_EQ(tails->getVariantCount(), 2);
  EXPECT_STREQ(tails->getVariant(1)->name, "data/sounds/hit02_big");

  // Loading the holder acquires every variant; it has no platform sound of its own.
  m->acquire(holder);
  EXPECT_FALSE(holder->hasPlatformSound());
  for (int i = 0; i < 3; i++) EXPECT_EQ(holder->getVariant(i)->useCount, 1);
  ASSERT_TRUE(holder->getVariant(0)->hasPlatformSound());
  EXPECT_TRUE(holder->getVariant(0)->platformSound->isStream);
  ASSERT_TRUE(holder->getVariant(1)->hasPlatformSound());
  EXPECT_FALSE(holder->getVariant(1)->platformSound->isStream);
  EXPECT_FALSE(holder->getVariant(2)->hasPlatformSound());  // no file
  // Releasing it releases them; a second first use acquires them again (load mode 2).
  m->release(holder);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(holder->getVariant(i)->useCount, 0);
    EXPECT_FALSE(holder->getVariant(i)->hasPlatformSound());
  }
  // Acquiring the holder again reloads variant 02, so freeing the variants does not stop them
  // loading again later.
  m->acquire(holder);
  EXPECT_TRUE(holder->getVariant(1)->hasPlatformSound());
  m->release(holder);
}

TEST_F(HoSoundTest, SamplesAndStreamsLoadWithTheirLoopingMark) {
  writeFile("data/sounds/x.wav", wavBytes());
  writeFile("data/sounds/wind.ogg", oggBytes());
  HoResourceManager* m = makeManager();
  // Passing true loads the sound at once. The "@" mark carries through to the platform sample's
  // looping flag.
  HoSound* sample = m->getSound("data/sounds/x@", true);
  ASSERT_TRUE(sample->hasPlatformSound());
  EXPECT_FALSE(sample->platformSound->isStream);
  EXPECT_TRUE(sample->platformSound->looping);
  HoSound* stream = m->getSound("data/sounds/wind", true);
  ASSERT_TRUE(stream->hasPlatformSound());
  EXPECT_TRUE(stream->platformSound->isStream);
  // One release undoes the load done by getSound(..., true) and frees the platform sound.
  m->release(sample);
  EXPECT_FALSE(sample->hasPlatformSound());
}

TEST_F(HoSoundTest, VolumeRules) {
  // volumes.cfg maps a file name to a factor. Only door_open matches under data/sounds, so "tick"
  // gets no fileVolume.
  writeFile("data/sounds/volumes.cfg", "door_open.ogg=0.8\nline_2.ogg=0.5\ntheme.ogg=0.9\n");
  writeFile("data/sounds/door_open.ogg", oggBytes());
  writeFile("data/voice/line_2.ogg", oggBytes());
  writeFile("data/music/theme.ogg", oggBytes());
  HoResourceManager* m = makeManager();
  HoSound* effect = m->getSound("data/sounds/door_open", false);
  HoSound* plain = m->getSound("data/sounds/tick", false);
  HoSound* voice = m->getSound("data/voice/line_2!", false);
  HoSound* music = m->getSound("data/music/theme", false);
  ASSERT_NE(effect->fileVolume, nullptr);
  EXPECT_EQ(plain->fileVolume, nullptr);
  struct Case {
    HoSound* sound;
    bool exempt;
    float volume, sfx, voiceOption, fade;
    int expected;
  };
  // platformVolume yields a whole number from 0 to 100. For effects the product is volume × file
  // factor × sfx option × fade, rounded. Voice uses the voice option in place of sfx: 1.0 × 0.5 ×
  // 0.3 = 0.15, giving 15. Music uses only volume × file factor: 0.5 × 0.9 = 0.45, giving 45; the
  // options and the fade are ignored.
  const Case cases[] = {
      {effect, false, 0.5f, 0.75f, 0.3f, 1.0f, 30},   // 0.5 x 0.8 x 0.75
      {effect, false, 0.5f, 0.75f, 0.3f, 0.5f, 15},   // the content's fade
      {effect, true, 0.5f, 0.75f, 0.3f, 0.5f, 30},    // exempt from the fade
      {plain, false, 0.125f, 1.0f, 0.0f, 1.0f, 13},   // 12.5 rounds away from zero
      {voice, false, 1.0f, 0.75f, 0.3f, 1.0f, 15},    // 0.5 x the voice option
      {music, false, 0.5f, 0.75f, 0.3f, 0.2f, 45},    // music: the file factor only
      {plain, false, 0.8f, 0.0f, 1.0f, 1.0f, 0},      // sfx option 0 silences effects
  };
  for (const Case& c : cases) {
    // volumeExempt stays on the sound object, so every case sets it again before its call.
    c.sound->volumeExempt = c.exempt;
    EXPECT_EQ(c.sound->platformVolume(c.volume, c.sfx, c.voiceOption, c.fade), c.expected) << c.sound->name;
  }
}

TEST_F(HoSoundTest, WithoutACurrentContentNothingPlays) {
  writeFile("data/sounds/x.wav", wavBytes());
  // A HoApplication with no current content, which is the state this test covers.
  application = std::make_unique<HoApplication>(nullptr);
  HoResourceManager* m = application->resourceManager;
  HoSound* sound = m->getSound("data/sounds/x", true);
  ASSERT_TRUE(sound->hasPlatformSound());
  // A marker value; if anything wrote the platform volume, 77 would change.
  sound->platformSound->volume = 77;
  // With no content, play queues no one-shot sound and starts nothing. applyVolume then leaves the
  // platform volume untouched.
  sound->play(application.get(), 0.5f, false, false);
  sound->applyVolume(application.get(), 0.25f);
  EXPECT_EQ(m->oneShotSounds.count, 0);
  EXPECT_FALSE(sound->isPlaying());
  EXPECT_EQ(sound->platformSound->volume, 77);
  EXPECT_FLOAT_EQ(sound->baseVolume(), 1.0f);
  m->release(sound);
}

TEST_F(HoSoundTest, ABrokenSampleFileIsReportedAMissingOneIsNot) {
  // The length 12 is passed explicitly so the embedded zero bytes are kept; without it the string
  // would end at the first '\0'. The file has a RIFF WAVE header and nothing after it.
  writeFile("data/sounds/broken.wav", std::string("RIFF\x04\0\0\0WAVE", 12));
  writeFile("data/sounds/broken_stream.ogg", "OggS but not really");
  application = std::make_unique<HoApplication>(nullptr);
  std::vector<std::string> reports;
  // The lambda captures nothing, so it converts to a plain function pointer. The report vector
  // comes back through errorContext.
  application->errorCallback = [](const char* text, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(text);
  };
  application->errorContext = &reports;
  HoResourceManager* m = application->resourceManager;
  HoSound* broken = m->getSound("data/sounds/broken", true);
  EXPECT_FALSE(broken->hasPlatformSound());
  // A failed load leaves modificationTime at 0.
  EXPECT_EQ(broken->modificationTime, 0);
  HoSound* stream = m->getSound("data/sounds/broken_stream", true);
  EXPECT_FALSE(stream->hasPlatformSound());
  HoSound* missing = m->getSound("data/sounds/missing", true);
  EXPECT_FALSE(missing->hasPlatformSound());
  // Exactly two reports are expected: one for each broken file. The missing file adds none.
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0], "Error loading sound data/sounds/broken.wav: it has no format chunk");
  EXPECT_EQ(reports[1], "Error loading sound data/sounds/broken_stream.ogg: it is not an Ogg Vorbis file");
}

// The reason a sound cannot play, from the file itself: as the game loads it, and as a file is checked
// without a sound device.
TEST_F(HoSoundTest, ASoundThatCannotPlayIsReportedWithItsReason) {
  // Builds a RIFF WAVE file with a 16-byte fmt chunk. The format tag goes at offset 0, the channel
  // count at 2, the low 16 bits of 22050 at 4, and the bits per sample at 14. Every other fmt
  // field stays zero, and a 16-byte data chunk follows. Tag 1 is PCM under the WAVE format.
  auto wave = [](uint16_t tag, uint16_t channels, uint16_t bits) {
    std::string fmt(16, '\0');
    auto put16 = [&fmt](size_t at, uint16_t v) { fmt[at] = char(v & 0xFF), fmt[at + 1] = char(v >> 8); };
    put16(0, tag);
    put16(2, channels);
    put16(4, 22050 & 0xFFFF);
    put16(14, bits);
    const std::string samples(16, '\0');
    std::string file = "RIFF" + std::string("\x34\0\0\0", 4) + "WAVEfmt " + std::string("\x10\0\0\0", 4) + fmt +
                       "data" + std::string("\x10\0\0\0", 4) + samples;
    return file;
  };
  struct Case {
    const char* file;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"data/sounds/float.wav", wave(3, 1, 32), "its samples are not PCM (format tag 3); the engine plays PCM WAVE"},
      {"data/sounds/mp3.wav", wave(85, 2, 0), "its samples are not PCM (format tag 85); the engine plays PCM WAVE"},
      {"data/sounds/notwave.wav", "not a wave at all", "it is not a RIFF WAVE file"},
      {"data/sounds/notogg.ogg", "OggS but not really", "it is not an Ogg Vorbis file"},
  };
  application = std::make_unique<HoApplication>(nullptr);
  std::vector<std::string> reports;
  application->errorCallback = [](const char* text, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(text);
  };
  application->errorContext = &reports;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    writeFile(c.file, c.bytes);
    std::string reason;
    // probeFile checks a file without a sound device. It must give the same reason text that the
    // game's loader reports.
    EXPECT_FALSE(KSound::probeFile(c.file, &reason));
    EXPECT_EQ(reason, c.reason);
    // Cleared for each case, so each load must add exactly one report.
    reports.clear();
    std::string name(c.file);
    // Drops the four-character ".wav" or ".ogg" so the resource name resolves back to the same
    // file.
    name.resize(name.size() - 4);
    HoSound* sound = application->resourceManager->getSound(name.c_str(), true);
    EXPECT_FALSE(sound->hasPlatformSound());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], std::string("Error loading sound ") + c.file + ": " + c.reason);
    // Released so this case's sound does not stay loaded while the later cases run.
    application->resourceManager->release(sound);
  }
  // Tag 1, mono, 16 bits passes the probe. On failure the reason is printed.
  writeFile("data/sounds/good.wav", wave(1, 1, 16));
  std::string reason;
  EXPECT_TRUE(KSound::probeFile("data/sounds/good.wav", &reason)) << reason;
  // A missing file probes false and still gets a reason.
  EXPECT_FALSE(KSound::probeFile("data/sounds/none.wav", &reason));
  EXPECT_EQ(reason, "there is no such file");
}

// The texture is created first under the same name. getSound must not hand it out; it creates a
// separate sound resource. Later sound lookups return that sound.
TEST_F(HoSoundTest, AnotherKindUnderTheNameIsNeverASound) {
  HoResourceManager* m = makeManager();
  HoTexture* texture = m->getTexture("data/sounds/shared", 0, true);
  HoSound* sound = m->getSound("data/sounds/shared", false);
  EXPECT_NE(static_cast<HoResource*>(sound), static_cast<HoResource*>(texture));
  EXPECT_EQ(sound->kind, HO_RESOURCE_SOUND);
  EXPECT_EQ(m->getSound("data/sounds/shared", false), sound);
}

}  // namespace
