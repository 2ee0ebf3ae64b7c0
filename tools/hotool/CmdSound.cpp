// hotool sound play FILE [--seconds S] [--volume V] [--pan P] [--stream]: plays a WAV or Ogg Vorbis file as a
// sample (or an Ogg Vorbis file as a stream) through KSound for S seconds (default: its length) and prints
// played_ms=N. The output is metered period by period, so a capture driver that runs faster than real time
// (SDL_AUDIODRIVER=disk with SDL_DISKAUDIODELAY=0) records exactly what was played.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "HotoolCommand.h"
#include "host/sound/HostAudioDevice.h"
#include "platform/KSound.h"
#include "platform/KSystem.h"

namespace {

int usage() {
  fprintf(stderr, "usage: hotool sound play FILE [--seconds S] [--volume V] [--pan P] [--stream]\n");
  return 2;
}

bool parseNumber(const std::string& text, double* out) {
  char* end = nullptr;
  *out = strtod(text.c_str(), &end);
  return !text.empty() && end && *end == 0 && std::isfinite(*out);
}

int play(const std::vector<std::string>& args) {
  std::string path;
  double seconds = -1, volume = 100, pan = 0;
  bool stream = false;
  for (size_t i = 1; i < args.size(); i++) {
    const bool hasValue = i + 1 < args.size();
    if (args[i] == "--seconds" && hasValue) {
      if (!parseNumber(args[++i], &seconds) || seconds < 0) return usage();
    } else if (args[i] == "--volume" && hasValue) {
      if (!parseNumber(args[++i], &volume) || volume < 0 || volume > 100) return usage();
    } else if (args[i] == "--pan" && hasValue) {
      if (!parseNumber(args[++i], &pan) || pan < -100 || pan > 100) return usage();
    } else if (args[i] == "--stream") {
      stream = true;
    } else if (path.empty() && args[i].rfind("--", 0) != 0) {
      path = args[i];
    } else {
      return usage();
    }
  }
  if (path.empty()) return usage();

  initPlatform();
  KSound* sound = new KSound();
  if (isSoundDisabled()) {
    fprintf(stderr, "hotool sound: no audio device, nothing played\n");
    printf("played_ms=0\n");
    delete sound;
    shutdownSound();
    return 0;
  }
  // Metered from the start: a capture driver never races ahead writing silence while the file loads.
  HostAudioDevice* device = soundDevice();
  device->setMetered(true);
  const bool loaded = stream ? sound->openStreamFile(path.c_str()) : openSampleFile(sound, path.c_str(), false);
  if (!loaded) {
    fprintf(stderr, "hotool sound: cannot load '%s'%s\n", path.c_str(), stream ? " as an Ogg Vorbis stream" : "");
    delete sound;
    shutdownSound();
    return 1;
  }
  sound->volume = static_cast<int>(std::lround(volume));
  sound->pan = static_cast<int>(std::lround(pan));

  // The length of the file: the sample's PCM, or the stream's total time (unknown: until it ends).
  double length = -1;
  if (!stream && sound->bufferCount > 0 && sound->format.bytesPerSecond)
    length = static_cast<double>(sound->buffers[0]->size()) / sound->format.bytesPerSecond;
  else if (stream)
    length = ov_time_total(sound->decoder, -1);
  if (seconds < 0) seconds = length >= 0 ? length : 1e9;

  const int period = device->mixer().periodFrames();
  const int64_t base = device->framesOutput();
  if (stream)
    sound->startStream(false, false);
  else
    sound->startSample();

  const int64_t target = std::llround(seconds * HostAudioMixer::kOutputRate);
  int64_t played = 0;
  bool ok = true;
  while (played < target && sound->isSamplePlaying()) {
    const int64_t step = std::min<int64_t>(period, target - played);
    device->grantFrames(step);
    if (!device->waitForFrames(base + played + step, 30000)) {
      ok = false;
      break;
    }
    played += step;
    refillPlayingStreams();
  }
  // A sound that ended by itself played its length, not the whole last period.
  if (!sound->isSamplePlaying() && length >= 0)
    played = std::min<int64_t>(played, std::llround(length * HostAudioMixer::kOutputRate));
  if (stream)
    sound->haltStream();
  else
    sound->haltSample();
  delete sound;
  shutdownSound();
  if (!ok) {
    fprintf(stderr, "hotool sound: the audio device stopped taking data\n");
    return 1;
  }
  printf("played_ms=%lld\n", static_cast<long long>(std::llround(played * 1000.0 / HostAudioMixer::kOutputRate)));
  return 0;
}

int soundCommand(const std::vector<std::string>& args) {
  if (args.empty() || args[0] != "play") return usage();
  return play(args);
}

}  // namespace

HOTOOL_COMMAND("sound", "sound play FILE [--seconds S] [--volume V] [--pan P] [--stream]", soundCommand);
