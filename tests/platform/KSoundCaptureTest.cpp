// End to end: hotool plays files through KSound and the host mixer into SDL's disk driver; the captured
// output is checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/SoundSignals.h"
#include "support/TempFolder.h"

namespace {

// Holds one run of hotool: its exit code, or -1 when it did not exit normally, its standard
// output, and the raw samples SDL's disk driver wrote.
struct Capture {
  int exitCode = -1;
  std::string output;
  std::vector<int16_t> samples;  // interleaved stereo at 44100 Hz
  size_t first = 0, last = 0;    // the first and one past the last frame above the noise floor

  // Gives the span between the first and last loud frames. sound() skips two samples for each
  // leading quiet frame.
  size_t frames() const { return last - first; }
  const int16_t* sound() const { return samples.data() + 2 * first; }
};

class KSoundCaptureTest : public ::testing::Test {
 protected:
  Capture play(const std::string& arguments) {
    const std::string raw = folder / "capture.raw";
    const std::string out = folder / "out.txt";
    // The disk driver writes to capture.raw with no delay. Standard output goes to out.txt and
    // standard error is discarded.
    const std::string command = "SDL_AUDIODRIVER=disk SDL_DISKAUDIODELAY=0 SDL_DISKAUDIOFILE='" + raw + "' '" +
                                HO_BINARY_DIR + "/hotool' sound play " + arguments + " > '" + out + "' 2>/dev/null";
    Capture capture;
    const int status = std::system(command.c_str());
    // WIFEXITED and WEXITSTATUS unpack the status that std::system returns on POSIX.
    capture.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream text(out);
    std::stringstream buffer;
    buffer << text.rdbuf();
    capture.output = buffer.str();
    const std::vector<uint8_t> bytes = soundtest::readFile(raw);
    // Each sample takes two bytes, so an odd trailing byte is dropped.
    capture.samples.resize(bytes.size() / 2);
    if (!capture.samples.empty()) memcpy(capture.samples.data(), bytes.data(), capture.samples.size() * 2);
    const size_t frames = capture.samples.size() / 2;
    // A frame is loud when either channel passes 150 in magnitude.
    const auto loud = [&](size_t i) { return std::abs(capture.samples[2 * i]) > 150 || std::abs(capture.samples[2 * i + 1]) > 150; };
    size_t i = 0;
    while (i < frames && !loud(i)) i++;
    capture.first = i;
    size_t j = frames;
    while (j > i && !loud(j - 1)) j--;
    capture.last = j;
    return capture;
  }

  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = folder / name;
    EXPECT_TRUE(soundtest::writeFile(path, bytes));
    // The path comes back single-quoted, ready for the command line.
    return "'" + path + "'";
  }

  TempFolder folder;
};

// A 440 Hz tone played through the stand-in comes out with its energy at 440 Hz, for its whole length.
TEST_F(KSoundCaptureTest, ToneSampleAt440Hz) {
  // 11025 frames at 22050 Hz is half a second, about 22050 frames at the 44100 Hz output.
  const std::vector<int16_t> tone = soundtest::sineFrames(440, 22050, 11025, 1, 9000);
  const std::string wav = write("tone.wav", soundtest::wavFile(1, 22050, 16, soundtest::pcmBytes(tone)));
  const Capture capture = play(wav);
  ASSERT_EQ(capture.exitCode, 0);
  EXPECT_EQ(capture.output, "played_ms=500\n");
  ASSERT_GT(capture.frames(), 0u);
  EXPECT_NEAR(static_cast<double>(capture.frames()), 22050, 30);
  for (int channel = 0; channel < 2; channel++) {
    EXPECT_DOUBLE_EQ(soundtest::strongestTone(capture.sound(), capture.frames(), 2, channel, 44100, 50, 4000, 5), 440);
    const double at440 = soundtest::toneEnergy(capture.sound(), capture.frames(), 2, channel, 440, 44100);
    // 440 Hz must carry over 1000 times the energy of each nearby or harmonic frequency.
    for (double other : {220.0, 330.0, 550.0, 880.0, 1320.0})
      EXPECT_GT(at440, 1000 * soundtest::toneEnergy(capture.sound(), capture.frames(), 2, channel, other, 44100));
  }
  // No quiet run inside the sound may be longer than 4 frames, so the tone has no gaps.
  EXPECT_LE(soundtest::longestQuietRun(capture.sound(), capture.frames(), 2, 0, 200), 4u);
}

// Volume and pan reach the output: volume 50 is -8.31 dB, and pan 100 silences the left channel.
TEST_F(KSoundCaptureTest, VolumeAndPan) {
  const std::vector<int16_t> tone = soundtest::sineFrames(440, 44100, 8820, 2, 20000);
  const std::string wav = write("tone.wav", soundtest::wavFile(2, 44100, 16, soundtest::pcmBytes(tone)));
  const auto peak = [](const Capture& capture, int channel) {
    int largest = 0;
    for (size_t i = capture.first; i < capture.last; i++) largest = std::max(largest, std::abs(capture.samples[2 * i + channel]));
    return largest;
  };
  const Capture full = play(wav);
  const Capture half = play(wav + " --volume 50");
  const Capture right = play(wav + " --pan 100 --seconds 0.1");
  ASSERT_EQ(full.exitCode, 0);
  // Levels are in hundredths of a decibel, with amplitude 10^(level / 2000). Full volume at -0.12
  // dB gives 20000 x 10^(-12 / 2000), about 19726; volume 50 at -8.31 dB gives about 7684.
  EXPECT_NEAR(peak(full, 0), 20000 * std::pow(10.0, -12 / 2000.0), 30);
  EXPECT_NEAR(peak(half, 0), 20000 * std::pow(10.0, -831 / 2000.0), 30);
  EXPECT_EQ(right.output, "played_ms=100\n");
  EXPECT_EQ(peak(right, 0), 0);
  EXPECT_NEAR(peak(right, 1), 20000 * std::pow(10.0, -12 / 2000.0), 30);
  // 0.1 s at 44100 Hz is 4410 frames.
  EXPECT_NEAR(static_cast<double>(right.frames()), 4410, 30);
}

// An Ogg Vorbis stream plays through the sound thread's refills without gaps and stops at its length.
TEST_F(KSoundCaptureTest, OggStream) {
  const std::vector<int16_t> tone = soundtest::sineFrames(440, 44100, 33075, 2, 9000);  // 0.75 s
  const std::string ogg = write("tone.ogg", soundtest::oggVorbisFile(tone, 2, 44100));
  const Capture capture = play(ogg + " --stream");
  ASSERT_EQ(capture.exitCode, 0);
  EXPECT_EQ(capture.output, "played_ms=750\n");
  EXPECT_NEAR(static_cast<double>(capture.frames()), 33075, 60);
  EXPECT_DOUBLE_EQ(soundtest::strongestTone(capture.sound(), capture.frames(), 2, 0, 44100, 50, 4000, 5), 440);
  EXPECT_LE(soundtest::longestQuietRun(capture.sound(), capture.frames(), 2, 0, 300), 4u);

  // The same file is played as a sample and cut to 0.25 s, which is 11025 frames.
  const Capture sample = play(ogg + " --seconds 0.25");
  EXPECT_EQ(sample.output, "played_ms=250\n");
  EXPECT_NEAR(static_cast<double>(sample.frames()), 11025, 60);
}

TEST_F(KSoundCaptureTest, RefusalsAndNoDevice) {
  const std::string wav = write("tone.wav", soundtest::wavFile(1, 22050, 16, {0, 1, 2, 3}));
  // Exit code 1 marks a file hotool refuses: a non-Ogg stream or a missing file. Code 2 marks a
  // bad command line, such as volume 101 or no file at all.
  EXPECT_EQ(play(wav + " --stream").exitCode, 1);  // a stream must be Ogg Vorbis
  EXPECT_EQ(play("'" + (folder / "missing.wav") + "'").exitCode, 1);
  EXPECT_EQ(play(wav + " --volume 101").exitCode, 2);
  EXPECT_EQ(play("").exitCode, 2);
  // With an audio driver that does not exist, hotool still exits 0 and reports 0 ms played.
  const std::string command = std::string("SDL_AUDIODRIVER=nonexistent '") + HO_BINARY_DIR + "/hotool' sound play " +
                              wav + " > '" + (folder / "out.txt") + "' 2>/dev/null";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(soundtest::readFile(folder / "out.txt"), std::vector<uint8_t>({'p', 'l', 'a', 'y', 'e', 'd', '_', 'm', 's', '=', '0', '\n'}));
}

}  // namespace
