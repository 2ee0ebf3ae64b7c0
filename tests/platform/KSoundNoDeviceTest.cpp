// Without an audio device the sound card warning comes once per process, the device is not tried again in
// the process, and the game goes on silent. The process is a fresh one, whose first sound tries the device.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/KSound.h"
#include "platform/KSystem.h"
#include "support/FreshProcess.h"
#include "support/SoundSignals.h"
#include "support/TempFolder.h"

namespace {

std::string logText() {
  std::vector<char> text(16384);
  logBufferText(text.data(), static_cast<int>(text.size()));
  return text.data();
}

int occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) count++;
  return count;
}

TEST(KSoundNoDevice, WarnsOnceTriesOnceAndPlaysNothing) {
  EXPECT_IN_FRESH_PROCESS({
    setenv("SDL_AUDIODRIVER", "nonexistent", 1);
    initPlatform();
    clearLogBuffer();
    TempFolder folder;
    const std::string wav = folder / "a.wav";
    const std::string ogg = folder / "a.ogg";
    const std::vector<int16_t> tone = soundtest::sineFrames(440, 44100, 4410, 2, 9000);
    ASSERT_TRUE(soundtest::writeFile(wav, soundtest::wavFile(2, 44100, 16, soundtest::pcmBytes(tone))));
    ASSERT_TRUE(soundtest::writeFile(ogg, soundtest::oggVorbisFile(tone, 2, 44100)));

    EXPECT_FALSE(isSoundDisabled());  // not known before the first sound
    {
      KSound sound;
      EXPECT_TRUE(isSoundDisabled());
      EXPECT_EQ(soundDevice(), nullptr);
      EXPECT_FALSE(openSampleFile(&sound, wav.c_str(), false));
      EXPECT_FALSE(openSampleFile(&sound, ogg.c_str(), false));
      EXPECT_FALSE(sound.openStreamFile(ogg.c_str()));
      sound.startSample();
      sound.startStream(true, false);
      sound.setPaused(true);
      EXPECT_FALSE(sound.isSamplePlaying());
      refillPlayingStreams();
      pauseAllSounds();
      resumeAllSounds(false);
      KSound second;  // the device is tried once per initialisation
    }
    std::string log = logText();
    EXPECT_EQ(occurrences(log, "Sound card is disabled or not available"), 1) << log;
    EXPECT_EQ(occurrences(log, "Sound: DirectSoundCreate returned 0x"), 1) << log;
    EXPECT_EQ(occurrences(log, "Sound: DirectSound initialized"), 0) << log;

    // After a shutdown (a new application) the next sound does not try the device again: the game stays
    // silent, without a second warning or a second failed open.
    shutdownSound();
    EXPECT_FALSE(isSoundDisabled());
    {
      KSound again;
      EXPECT_TRUE(isSoundDisabled());
      EXPECT_EQ(soundDevice(), nullptr);
    }
    log = logText();
    EXPECT_EQ(occurrences(log, "Sound card is disabled or not available"), 1) << log;
    EXPECT_EQ(occurrences(log, "Sound: DirectSoundCreate returned 0x"), 1) << log;
    EXPECT_EQ(occurrences(log, "Sound: DirectSound released"), 0) << log;

    // Told to forget the failure, the device is tried again.
    shutdownSound();
    forgetSoundDeviceFailure();
    {
      KSound retried;
      EXPECT_TRUE(isSoundDisabled());
    }
    EXPECT_EQ(occurrences(logText(), "Sound: DirectSoundCreate returned 0x"), 2);
  });
}

}  // namespace
