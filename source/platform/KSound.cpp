/*
 * Plays WAVE and Ogg Vorbis sounds through the host audio device, either as whole samples or as
 * streams. A sample is decoded into the shared scratch buffer, copied into one or more device
 * buffers and played on them in turn. A stream owns one looping device buffer of two halves, which
 * a background thread refills every 20 ms from the Ogg decoder or a fill callback. The first
 * KSound constructed opens the device, starts that thread and registers shutdownSound at exit.
 * Each sound sits in either the idle list or the playing-stream list, both guarded by g_soundLock.
 * While all sounds are paused, starting, halting, pausing and volume calls do nothing.
 */
#include "platform/KSound.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "host/sound/HostAudioDevice.h"
#include "host/system/HostClock.h"
#include "host/system/HostLock.h"
#include "host/system/HostRandom.h"
#include "platform/KObjectList.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"
#include "platform/KThreadRunner.h"

namespace {

// The scratch buffer starts at 12 MB and grows in 1 MB steps.
constexpr uint32_t kScratchSize = 0xC00000;
constexpr uint32_t kScratchStep = 0x100000;
constexpr uint32_t kPlayingStatus = 0x1D;  // playing, looping, location

using SoundList = KObjectList<KSound>;

HostAudioDevice* g_device = nullptr;
// Set once the first KSound has tried the device, even when the open failed, so later sounds do
// not try again; isSoundDisabled depends on it.
bool g_initialised = false;
bool g_warned = false;
bool g_deviceFailed = false;  // an open failed: the device is not tried again in this process
bool g_allPaused = false;
// Guards both sound lists and the stream state that the sound thread refills.
HostLock g_soundLock;
KThreadRunner g_soundThread;
std::atomic<bool> g_stopThread{false};
// Each KSound is in exactly one of these two lists; the sound thread walks only g_playingStreams.
SoundList g_idleSounds;
SoundList g_playingStreams;
// Decode area shared by all sounds: a sample's PCM lives here only between decoding and the copy
// into its device buffers.
uint8_t* g_scratch = nullptr;
uint32_t g_scratchSize = 0;
// Attenuation values indexed by volume 0 to 99, and by pan -100 to 100 shifted by 100; fillTables
// fills them when the device opens.
int g_volumeTable[100];
int g_panTable[201];
ov_callbacks g_oggCallbacks;

// Memory callbacks of the Ogg decoder, over the sound's file data.
size_t oggMemoryRead(void* destination, size_t size, size_t count, void* source) {
  KSound* sound = static_cast<KSound*>(source);
  if (!sound->data || size == 0) return 0;
  const size_t left = sound->dataSize - sound->readPosition;
  // Only whole elements are returned: with size 4, count 10 and 9 bytes left, it copies 8 bytes
  // and returns 2.
  const size_t bytes = std::min(size * count, left) / size * size;
  memcpy(destination, sound->data + sound->readPosition, bytes);
  sound->readPosition += static_cast<uint32_t>(bytes);
  return bytes / size;
}

int oggMemorySeek(void* source, ogg_int64_t offset, int origin) {
  KSound* sound = static_cast<KSound*>(source);
  ogg_int64_t position = offset;
  if (origin == SEEK_CUR)
    position += sound->readPosition;
  else if (origin == SEEK_END)
    position += sound->dataSize;
  // Seeks are clamped to the data and always succeed.
  sound->readPosition = static_cast<uint32_t>(std::clamp<ogg_int64_t>(position, 0, sound->dataSize));
  return 0;
}

int oggMemoryClose(void* source) {
  // Closing only rewinds; the file data belongs to the sound and unload frees it.
  static_cast<KSound*>(source)->readPosition = 0;
  return 0;
}

long oggMemoryTell(void* source) { return static_cast<long>(static_cast<KSound*>(source)->readPosition); }

// Volume i maps to -100*ln(i/100)/ln(0.92), so 50 gives -831; entry 0 is forced to -10000 because
// ln 0 is undefined. Negative pan p uses the same form with 0.954999 applied to 100+p, and
// positive pan uses its negation applied to 100-p. So -50 gives -1505 and 50 gives 1505. Pan -99
// comes out at -10001, and the two end entries are forced to -10000 and 10000.
void fillTables() {
  g_volumeTable[0] = -10000;
  for (int i = 1; i < 100; i++)
    g_volumeTable[i] = std::max(-10000, static_cast<int>(-100.0 * std::log(i / 100.0) / std::log(0.92)));
  const auto m = [](int i) { return static_cast<int>(-100.0 * std::log(i / 100.0) / std::log(0.954999)); };
  for (int p = -99; p <= 0; p++) g_panTable[p + 100] = m(100 + p);
  for (int p = 0; p <= 99; p++) g_panTable[p + 100] = -m(100 - p);
  g_panTable[0] = -10000;
  g_panTable[200] = 10000;
}

// Runs on the sound thread: every 20 ms it refills the playing streams, until shutdownSound sets
// g_stopThread.
void soundThread(void*, int) {
  while (!g_stopThread.load()) {
    hostSleepMs(20);
    refillPlayingStreams();
  }
}

void openSoundDevice() {
  // Opening a missing device can take tens of milliseconds: a failure is not repeated for every
  // initialisation (every content the game loads, every restart).
  if (g_deviceFailed) return;
  const char* reason = nullptr;
  const int result = HostAudioDevice::open(&g_device, &reason);
  if (result != HOST_AUDIO_OK) {
    g_device = nullptr;
    g_deviceFailed = true;
    if (!g_warned) {
      g_warned = true;
      showWarningBox("Error", "Sound card is disabled or not available");
    }
    logError("Sound: DirectSoundCreate returned 0x%X, ERROR", static_cast<unsigned>(result));
    return;
  }
  fillTables();
  logMessage("Sound: DirectSound initialized");
  g_device->setRunning(true);
  logMessage("Sound: primary buffer started");
}

// The first call allocates the 12 MB base whatever needed is. Growth rounds up to whole 1 MB steps
// and copies the old contents, because callers append at an offset: needing 0xC80000 bytes grows
// the buffer to 0xD00000.
bool ensureScratch(uint32_t needed) {
  if (!g_scratch) {
    g_scratch = new (std::nothrow) uint8_t[kScratchSize];
    if (!g_scratch) return false;
    g_scratchSize = kScratchSize;
  }
  if (needed <= g_scratchSize) return true;
  const uint64_t grown = (static_cast<uint64_t>(needed) + kScratchStep - 1) / kScratchStep * kScratchStep;
  // A size that would not fit in 32 bits is refused.
  if (grown > 0xFFFFFFFFu) return false;
  uint8_t* bigger = new (std::nothrow) uint8_t[grown];
  if (!bigger) return false;
  memcpy(bigger, g_scratch, g_scratchSize);
  delete[] g_scratch;
  g_scratch = bigger;
  g_scratchSize = static_cast<uint32_t>(grown);
  return true;
}

// Reads little-endian values; the top byte is widened before its shift so that it cannot reach the
// sign bit of int.
uint32_t readLe32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t readLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Silence of a PCM format: 0x80 for 8-bit samples, 0 for 16-bit ones.
int silenceByte(const KSoundFormat& format) { return format.bitsPerSample == 8 ? 0x80 : 0; }

}  // namespace

// Out-of-range values are clamped: volume 150 reads entry 99, and pan 300 reads the +10000 end.
int soundVolumeDb(int volume) { return g_volumeTable[std::clamp(volume, 0, 99)]; }
int soundPanDb(int pan) { return g_panTable[std::clamp(pan, -100, 100) + 100]; }
// False until a KSound has been constructed, and again after shutdownSound.
bool isSoundDisabled() { return g_initialised && !g_device; }
// The device is retried at the next initialisation, which happens only while g_initialised is
// false.
void forgetSoundDeviceFailure() { g_deviceFailed = false; }
HostAudioDevice* soundDevice() { return g_device; }

// The first KSound, and the first one after shutdownSound, opens the device and, if it opened,
// starts the sound thread; g_initialised is set even when the open failed.
KSound::KSound() {
  if (!g_initialised) {
    static bool exitHandler = false;
    if (!exitHandler) {  // the sound thread and the device must end before the process's statics go
      exitHandler = true;
      atexit(shutdownSound);
    }
    openSoundDevice();
    if (g_device) {
      g_oggCallbacks = {oggMemoryRead, oggMemorySeek, oggMemoryClose, oggMemoryTell};
      g_stopThread.store(false);
      g_soundThread.start(soundThread, nullptr);
    }
    g_initialised = true;
  }
  // Each sound has its own decoder object and starts out in the idle list.
  decoder = new OggVorbis_File();
  HostLockGuard hold(g_soundLock);
  g_idleSounds.append(this);
}

KSound::~KSound() {
  {
    // The sound leaves its list under the lock before unload, so the sound thread can no longer
    // reach it.
    HostLockGuard hold(g_soundLock);
    if (playing)
      g_playingStreams.unlink(this);
    else
      g_idleSounds.unlink(this);
    playing = 0;
  }
  unload();
  delete decoder;
}

int soundTypeOfPath(const char* path) {
  // Only a four-character extension counts, compared without regard to case: "a.WAV" gives 0,
  // "a.Ogg" gives 1, and "a.wave" or "a" give -1.
  const char* dot = path ? strrchr(path, '.') : nullptr;
  if (!dot || strlen(dot) != 4) return -1;
  char extension[5] = {};
  for (int i = 0; i < 4; i++) extension[i] = static_cast<char>(tolower(static_cast<unsigned char>(dot[i])));
  if (!strcmp(extension, ".wav")) return 0;
  if (!strcmp(extension, ".ogg")) return 1;
  return -1;
}

bool openSampleFile(KSound* sound, const char* path, bool loop) {
  char* fileData = nullptr;
  uint32_t size = 0;
  if (!sound) return false;
  if (!readWholeResource(path, &fileData, &size)) {
    sound->problem = "there is no such file";
    return false;
  }
  // loadSample takes ownership of the data whether or not it succeeds; a sample opened this way
  // gets volume 100 and one buffer.
  return sound->loadSample(fileData, size, soundTypeOfPath(path), 100, loop, 1);
}

bool KSound::openStreamFile(const char* path) {
  problem.clear();
  if (!g_device) {
    problem = "there is no sound device";
    return false;
  }
  char* fileData = nullptr;
  uint32_t size = 0;
  if (!readWholeResource(path, &fileData, &size)) {
    problem = "there is no such file";
    return false;
  }
  // The whole file stays in memory; from here setupMemoryStream owns it.
  return setupMemoryStream(fileData, size);
}

void KSound::setStreamSource(int channels, int bitsPerSample, int sampleRate, KSoundStartCallback start,
                             KSoundFillCallback fill, void* userPointer, int chunkBytes) {
  unload();
  // Without a fill callback, or with a chunk size of zero or less, the sound stays unloaded.
  if (!fill || chunkBytes <= 0) return;
  format = KSoundFormat();
  format.channels = static_cast<uint16_t>(channels);
  format.sampleRate = static_cast<uint32_t>(sampleRate);
  format.bitsPerSample = static_cast<uint16_t>(bitsPerSample);
  format.blockAlign = static_cast<uint16_t>(channels * bitsPerSample / 8);
  format.bytesPerSecond = format.sampleRate * format.blockAlign;
  dataType = 1;
  // Each half holds at least four mixing periods of the source, so that the refill, which never writes the
  // half being mixed, always finds a moment to write the other one.
  const int64_t period = g_device ? g_device->mixer().periodFrames() : 1024;
  // With P output frames per mixing period, this is ceil(4*P*sampleRate/kOutputRate) source
  // frames, and a smaller chunkBytes is raised to that many bytes. Without a device, P is taken as
  // 1024.
  const int64_t frames = (4 * period * sampleRate + HostAudioMixer::kOutputRate - 1) / HostAudioMixer::kOutputRate;
  chunkSize = static_cast<int>(std::max<int64_t>(chunkBytes, frames * format.blockAlign));
  startCallback = start;
  fillCallback = fill;
  user = userPointer;
  createStreamBuffer();
}

void KSound::releaseBuffers() {
  for (int i = 0; i < K_SOUND_MAX_BUFFERS; i++) {
    if (buffers[i]) buffers[i]->release();
    buffers[i] = nullptr;
    duplicated[i] = 0;
  }
}

// Returns the sound to its empty state. Under the lock it leaves the playing list, closes a file
// stream's decoder and releases its buffers, so any refill running on the sound thread finishes
// first. The file data is freed afterwards. Volume, pan, format and the reload settings are kept.
void KSound::unload() {
  {
    // A stream leaves the playing list even while all sounds are paused: its buffer and decoder go now.
    HostLockGuard hold(g_soundLock);
    if (playing) {
      g_playingStreams.unlink(this);
      g_idleSounds.append(this);
      playing = 0;
    }
    // Only a file stream has a decoder open at this point: a sample's decoder is cleared right
    // after decoding, and a callback stream never opens one.
    if (isStream && !fillCallback) ov_clear(decoder);
    releaseBuffers();
  }
  delete[] decodeBuffer;
  decodeBuffer = nullptr;
  delete[] data;
  data = nullptr;
  dataSize = 0;
  readPosition = 0;
  dataType = -1;
  loaded = paused = pausedByAll = ending = isStream = streamLoops = restarted = 0;
  bufferCount = 0;
  nextBuffer = 0;
  startCallback = nullptr;
  fillCallback = nullptr;
  user = nullptr;
}

bool KSound::openOggDecoder() {
  // The decoder reads through g_oggCallbacks starting at readPosition, so reading must start at
  // the beginning of the data.
  readPosition = 0;
  if (ov_open_callbacks(this, decoder, nullptr, 0, g_oggCallbacks) != 0) {
    problem = "it is not an Ogg Vorbis file";
    return false;
  }
  const vorbis_info* info = ov_info(decoder, -1);
  if (!info || info->channels < 1 || info->channels > 2) {
    problem = "it has " + std::to_string(info ? info->channels : 0) + " channels (1 or 2)";
    ov_clear(decoder);
    return false;
  }
  format = KSoundFormat();
  format.channels = static_cast<uint16_t>(info->channels);
  format.sampleRate = static_cast<uint32_t>(info->rate);
  // The output is always 16-bit, matching the word size of 2 that every ov_read call here uses.
  format.bitsPerSample = 16;
  format.blockAlign = static_cast<uint16_t>(info->channels * 2);
  format.bytesPerSecond = format.sampleRate * format.blockAlign;
  return true;
}

// Decodes the whole stream into scratch, chunkSize bytes at a time, as little-endian signed 16-bit
// samples, growing scratch before each read. The decoder is always cleared, and pcmSize reports
// what was decoded even on failure.
bool KSound::decodeOggWhole(uint32_t* pcmSize) {
  uint32_t size = 0;
  bool ok = true;
  for (;;) {
    if (!ensureScratch(size + chunkSize)) {
      ok = false;
      break;
    }
    int bitstream = 0;
    const long got = ov_read(decoder, reinterpret_cast<char*>(g_scratch + size), chunkSize, 0, 2, 1, &bitstream);
    if (got == 0) break;
    if (got < 0) {
      problem = "its audio data is damaged";
      ok = false;
      break;
    }
    size += static_cast<uint32_t>(got);
  }
  ov_clear(decoder);
  *pcmSize = size;
  return ok;
}

namespace {

// RIFF WAVE with PCM data: the format tag must be PCM (1, or 0xFFFE with the PCM sub-format), a chunk is
// clamped to the end of the data and an odd-sized chunk is followed by a pad byte. With `copy` the data
// chunks go into the scratch buffer. False with the reason.
bool readWave(const uint8_t* bytes, uint32_t dataSize, bool copy, KSoundFormat* format, uint32_t* pcmSize,
              std::string* reason) {
  *pcmSize = 0;
  if (dataSize < 12 || memcmp(bytes, "RIFF", 4) != 0 || memcmp(bytes + 8, "WAVE", 4) != 0) {
    *reason = "it is not a RIFF WAVE file";
    return false;
  }
  // The chunk walk ends at the RIFF size plus 8 or at the end of the data, whichever comes first:
  // a header size of 1000 in a 600-byte file ends it at 600.
  const uint64_t end = std::min<uint64_t>(static_cast<uint64_t>(readLe32(bytes + 4)) + 8, dataSize);
  static const uint8_t kPcmSubFormat[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
  bool haveFormat = false, haveData = false;
  uint64_t position = 12;
  uint32_t size = 0;
  // The walk stops once both a format chunk and a data chunk have been seen. Every data chunk met
  // before that point is joined, and anything after it is ignored.
  while (position + 8 <= end && !(haveFormat && haveData)) {
    const uint8_t* chunk = bytes + position;
    const uint64_t body = position + 8;
    const uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(readLe32(chunk + 4), end - body));
    if (!memcmp(chunk, "fmt ", 4)) {
      if (length < 16) {
        *reason = "its format chunk is shorter than 16 bytes";
        return false;
      }
      const uint8_t* fmt = bytes + body;
      const uint16_t tag = readLe16(fmt);
      // The extensible tag needs a chunk of at least 40 bytes whose sub-format, 24 bytes in, holds
      // 1 followed by the fixed table.
      const bool pcm = tag == 1 || (tag == 0xFFFE && length >= 40 && readLe16(fmt + 24) == 1 &&
                                    !memcmp(fmt + 26, kPcmSubFormat, sizeof kPcmSubFormat));
      if (!pcm) {
        *reason = "its samples are not PCM (format tag " + std::to_string(tag) + "); the engine plays PCM WAVE";
        return false;
      }
      *format = KSoundFormat();
      format->channels = readLe16(fmt + 2);
      format->sampleRate = readLe32(fmt + 4);
      format->bitsPerSample = readLe16(fmt + 14);
      // Block alignment is derived rather than read: 2 channels of 16 bits give 4 bytes.
      format->blockAlign = static_cast<uint16_t>(uint32_t{format->channels} * format->bitsPerSample / 8);
      format->bytesPerSecond = format->sampleRate * format->blockAlign;
      haveFormat = true;
    } else if (!memcmp(chunk, "data", 4)) {
      if (copy) {
        if (!ensureScratch(size + length)) {
          *reason = "there is no memory for its samples";
          return false;
        }
        memcpy(g_scratch + size, bytes + body, length);
      }
      size += length;
      haveData = true;
    }
    // An odd-sized chunk is followed by a pad byte: a 7-byte body at offset 20 puts the next chunk
    // at 28.
    position = body + length + (length & 1);
  }
  *pcmSize = size;
  // A file without a data chunk is accepted with zero samples.
  if (!haveFormat) *reason = "it has no format chunk";
  return haveFormat;
}

// The Ogg decoder's reads over bytes in memory, for a file checked without a sound.
struct MemoryReader {
  const uint8_t* data;
  size_t size;
  size_t position;
};

size_t readerRead(void* destination, size_t size, size_t count, void* source) {
  auto* reader = static_cast<MemoryReader*>(source);
  if (size == 0) return 0;
  const size_t bytes = std::min(size * count, reader->size - reader->position) / size * size;
  memcpy(destination, reader->data + reader->position, bytes);
  reader->position += bytes;
  return bytes / size;
}

int readerSeek(void* source, ogg_int64_t offset, int origin) {
  auto* reader = static_cast<MemoryReader*>(source);
  ogg_int64_t position = offset;
  if (origin == SEEK_CUR)
    position += static_cast<ogg_int64_t>(reader->position);
  else if (origin == SEEK_END)
    position += static_cast<ogg_int64_t>(reader->size);
  reader->position = static_cast<size_t>(std::clamp<ogg_int64_t>(position, 0, static_cast<ogg_int64_t>(reader->size)));
  return 0;
}

long readerTell(void* source) { return static_cast<long>(static_cast<MemoryReader*>(source)->position); }

}  // namespace

bool KSound::parseWave(uint32_t* pcmSize) {
  // Copies the data chunks into scratch and reads the format into the sound.
  return readWave(reinterpret_cast<const uint8_t*>(data), dataSize, true, &format, pcmSize, &problem);
}

// Checks a file without needing a device or a sound. A WAVE file is parsed without copying; an Ogg
// file is decoded to its end into a throwaway buffer, so damaged audio is found. The WAVE limit
// compares the file size with the 12 MB base, while loadSample compares it with the scratch size
// at that moment.
bool KSound::probeFile(const char* path, std::string* reason) {
  char* fileData = nullptr;
  uint32_t size = 0;
  char fullPath[260];
  if (!readWholeResource(makeDataPath(path, fullPath), &fileData, &size)) {
    *reason = "there is no such file";
    return false;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(fileData);
  bool ok = false;
  const int type = soundTypeOfPath(path);
  if (type == 0) {
    KSoundFormat format;
    uint32_t pcmSize = 0;
    ok = readWave(bytes, size, false, &format, &pcmSize, reason);
    if (ok && size > kScratchSize) {
      *reason = "it is larger than 12 MB, the largest sample the engine loads";
      ok = false;
    }
  } else if (type == 1) {
    MemoryReader reader{bytes, size, 0};
    OggVorbis_File file;
    // There is no close callback: the file data is freed below, after ov_clear.
    const ov_callbacks callbacks = {readerRead, readerSeek, nullptr, readerTell};
    if (ov_open_callbacks(&reader, &file, nullptr, 0, callbacks) != 0) {
      *reason = "it is not an Ogg Vorbis file";
    } else {
      const vorbis_info* info = ov_info(&file, -1);
      if (!info || info->channels < 1 || info->channels > 2) {
        *reason = "it has " + std::to_string(info ? info->channels : 0) + " channels (1 or 2)";
      } else {
        ok = true;
        char buffer[4096];
        for (;;) {
          int bitstream = 0;
          const long got = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &bitstream);
          if (got == 0) break;
          if (got < 0) {
            *reason = "its audio data is damaged";
            ok = false;
            break;
          }
        }
      }
      ov_clear(&file);
    }
  } else {
    *reason = "it is neither .wav nor .ogg";
  }
  delete[] fileData;
  return ok;
}

bool KSound::loadSample(char* fileData, uint32_t size, int type, int volumeLevel, bool loop, int count) {
  problem.clear();
  // These checks come before unload, so a rejected file leaves the sound's previous content
  // loaded; the file data is freed either way. The limit applies to the file size, not the decoded
  // size.
  if (!ensureScratch(0) || size > g_scratchSize || !g_device) {
    problem = !g_device                 ? "there is no sound device"
              : size > g_scratchSize    ? "it is larger than 12 MB, the largest sample the engine loads"
                                        : "there is no memory for its samples";
    delete[] fileData;
    return false;
  }
  unload();
  reloadLoop = loop;
  reloadCount = count;
  dataType = type;
  data = fileData;
  dataSize = size;
  readPosition = 0;

  uint32_t pcmSize = 0;
  bool decoded = false;
  if (type == 1)
    decoded = openOggDecoder() && decodeOggWhole(&pcmSize);
  else if (type == 0)
    decoded = parseWave(&pcmSize);
  else
    problem = "it is neither .wav nor .ogg";
  if (!decoded) {
    unload();
    return false;
  }

  // The count is clamped to 0 to K_SOUND_MAX_BUFFERS; a count of 0 loads the sound with no
  // buffers, so startSample does nothing.
  count = std::clamp(count, 0, K_SOUND_MAX_BUFFERS);
  for (int i = 0; i < count; i++) {
    bool made = false;
    if (i > 0) {
      // Buffers after the first are duplicates of buffer 0 where the mixer allows it; a failed
      // duplicate gets its own buffer, which is filled from scratch below.
      made = g_device->mixer().duplicateBuffer(buffers[0], &buffers[i]) == HOST_AUDIO_OK;
      duplicated[i] = made;
    }
    if (!made && !createSecondaryBuffer(pcmSize, i)) {
      unload();
      return false;
    }
  }
  bufferCount = count;
  volume = volumeLevel;
  for (int i = 0; i < count; i++) {
    if (!duplicated[i]) {  // a duplicate shares the data of buffer 0
      void* region = nullptr;
      uint32_t regionBytes = 0;
      // Each buffer of its own is filled with the PCM still in scratch, which the next load
      // overwrites.
      const int result = buffers[i]->lock(0, pcmSize, &region, &regionBytes, nullptr, nullptr);
      if (result != HOST_AUDIO_OK) {
        logError("Sound: Lock (sample) returned 0x%X, ERROR", static_cast<unsigned>(result));
        unload();
        return false;
      }
      memcpy(region, g_scratch, regionBytes);
      buffers[i]->unlock(region, regionBytes, nullptr, 0);
    }
    setBufferVolumeAndPan(buffers[i]);
  }
  looping = loop;
  loaded = 1;
  return true;
}

// Replaces the buffer at index with a new one of size bytes in the sound's format, and fills the
// region that a zero-size lock returns with the format's silence byte.
bool KSound::createSecondaryBuffer(uint32_t size, int index) {
  if (buffers[index]) buffers[index]->release();
  buffers[index] = nullptr;
  duplicated[index] = 0;
  HostPcmFormat pcm;
  pcm.channels = format.channels;
  pcm.sampleRate = static_cast<int>(format.sampleRate);
  pcm.bitsPerSample = format.bitsPerSample;
  pcm.blockAlign = format.blockAlign;
  pcm.bytesPerSecond = static_cast<int>(format.bytesPerSecond);
  int result = g_device ? g_device->mixer().createBuffer(pcm, size, &buffers[index]) : HOST_AUDIO_NO_DEVICE;
  if (result != HOST_AUDIO_OK) {
    logError("Sound: CreateSoundBuffer (secondary) returned 0x%X, ERROR", static_cast<unsigned>(result));
    return false;
  }
  void* region = nullptr;
  uint32_t regionBytes = 0;
  result = buffers[index]->lock(0, 0, &region, &regionBytes, nullptr, nullptr);
  if (result != HOST_AUDIO_OK) {
    logError("Sound: Lock (create secondary) returned 0x%X, ERROR", static_cast<unsigned>(result));
    buffers[index]->release();
    buffers[index] = nullptr;
    return false;
  }
  memset(region, silenceByte(format), regionBytes);
  buffers[index]->unlock(region, regionBytes, nullptr, 0);
  return true;
}

void KSound::setBufferVolumeAndPan(HostSoundBuffer* buffer) {
  buffer->setVolume(soundVolumeDb(volume));
  // The table's entries next to the ends go one hundredth beyond the full attenuation.
  buffer->setPan(std::clamp(soundPanDb(pan), HOST_PAN_LEFT, HOST_PAN_RIGHT));
}

// Plays the buffers in turn so that plays can overlap: with 3 buffers, successive calls use 0, 1,
// 2, 0, and the fourth call restarts buffer 0 from the start.
void KSound::startSample() {
  if (!loaded || paused || g_allPaused || isStream || bufferCount <= 0) return;
  HostSoundBuffer* buffer = buffers[nextBuffer];
  setBufferVolumeAndPan(buffer);
  buffer->setPosition(0);
  const int result = buffer->play(looping);
  if (result != HOST_AUDIO_OK)
    logWarning("Sound: Play returned 0x%X for sample when playing, WARNING", static_cast<unsigned>(result));
  nextBuffer = (nextBuffer + 1) % bufferCount;
}

void KSound::haltSample() {
  if (!loaded || g_allPaused) return;
  for (int i = 0; i < bufferCount; i++) buffers[i]->stop();
  // Clearing paused lets a sample that was paused and then halted start again.
  paused = 0;
}

// Takes ownership of fileData; on success the decoder stays open over it for the refills.
bool KSound::setupMemoryStream(char* fileData, uint32_t size) {
  unload();
  data = fileData;
  dataSize = size;
  chunkSize = K_SOUND_CHUNK_SIZE;
  dataType = 1;
  if (!openOggDecoder()) {
    unload();
    return false;
  }
  isStream = 1;  // the decoder is open: unload closes it
  return createStreamBuffer();
}

// A stream has one device buffer made of two halves of chunkSize bytes; for example, 4096 gives
// 8192 bytes with halves at 0 and 4096. decodeBuffer stages one half at a time.
bool KSound::createStreamBuffer() {
  delete[] decodeBuffer;
  decodeBuffer = new (std::nothrow) uint8_t[chunkSize];
  if (decodeBuffer && createSecondaryBuffer(2u * static_cast<uint32_t>(chunkSize), 0)) {
    loaded = 1;
    bufferCount = 1;
    isStream = 1;
    return true;
  }
  delete[] decodeBuffer;
  decodeBuffer = nullptr;
  loaded = 0;
  return false;
}

// A callback stream has no decoder; it is rewound by calling the start callback at the next start.
void KSound::rewindDecoder() {
  if (!fillCallback) ov_time_seek(decoder, 0);
}

void KSound::startStream(bool loop, bool randomStart) {
  // A paused stream is resumed with setPaused; while all sounds are paused nothing starts.
  if (paused || g_allPaused || !isStream) return;
  // Halting also rewinds the decoder, so every start begins at the beginning unless randomStart
  // seeks elsewhere.
  haltStream();
  if (!loaded || bufferCount <= 0 || !buffers[0]) return;

  streamTime = 0;
  playing = streamLoops = 0;
  // nextBuffer names the half that the thread writes next. Both halves are filled here, so it
  // starts at 0 and is rewritten once play has left it.
  nextBuffer = 0;
  restarted = 0;
  if (fillCallback && startCallback) startCallback(user);
  if (randomStart && !fillCallback && ov_seekable(decoder)) {
    const double total = ov_time_total(decoder, -1);
    // Seeks to runtimeRand()*total/RUNTIME_RAND_MAX seconds; only seekable file streams take a
    // random start.
    if (total > 0) ov_time_seek(decoder, runtimeRand() * total / RUNTIME_RAND_MAX);
  }

  // The loop flag holds from the first fill, so a stream shorter than the buffer wraps without a gap.
  streamLoops = loop;
  // An empty first half means there is nothing to play, so the stream is not started.
  if (!fillStreamHalf(0)) {
    streamLoops = 0;
    return;
  }
  fillStreamHalf(1);
  HostSoundBuffer* buffer = buffers[0];
  setBufferVolumeAndPan(buffer);
  buffer->setPosition(0);
  const int result = buffer->play(true);
  if (result != HOST_AUDIO_OK)
    logWarning("Sound: Play returned 0x%X for stream, WARNING", static_cast<unsigned>(result));

  // The stream joins the playing list only after both halves are filled and play has begun, so the
  // thread never refills a stream that is still being set up.
  HostLockGuard hold(g_soundLock);
  g_idleSounds.unlink(this);
  g_playingStreams.append(this);
  playing = 1;
  streamLoops = loop;
}

// Fills one half with decoded or callback bytes first and silence after, and returns whether any
// byte came. For example, a chunk of 4096 with 1000 bytes left and no loop copies 1000 bytes, pads
// 3096 and returns true; the next call returns false.
bool KSound::fillStreamHalf(int half) {
  int filled = 0;
  bool restartedEmpty = false;  // a restart that gave nothing ends the filling
  while (filled < chunkSize) {
    const int room = chunkSize - filled;
    long got;
    if (fillCallback) {
      got = std::min(fillCallback(user, decodeBuffer + filled, room), room);
    } else {
      int bitstream = 0;
      got = ov_read(decoder, reinterpret_cast<char*>(decodeBuffer + filled), room, 0, 2, 1, &bitstream);
    }
    if (got > 0) {
      filled += static_cast<int>(got);
      // streamTime counts the seconds produced since the start or the last restart.
      if (format.bytesPerSecond) streamTime += static_cast<double>(got) / format.bytesPerSecond;
      restartedEmpty = false;
      continue;
    }
    // At the end of a looping source, the decoder or callback restarts once. A restart that yields
    // nothing ends the fill, so an empty source cannot loop forever. A read error is retried the
    // same way before it fails.
    if (streamLoops && !restartedEmpty) {
      if (fillCallback) {
        if (startCallback) startCallback(user);
      } else {
        ov_time_seek(decoder, 0);
      }
      streamTime = 0;
      restarted = 1;
      restartedEmpty = true;
      continue;
    }
    if (got < 0) return false;
    break;
  }

  void* region = nullptr;
  uint32_t regionBytes = 0;
  const int result = buffers[0]->lock(static_cast<uint32_t>(half * chunkSize), static_cast<uint32_t>(chunkSize),
                                      &region, &regionBytes, nullptr, nullptr);
  if (result != HOST_AUDIO_OK) {
    logError("Sound: Lock (stream) returned 0x%X, FAILED", static_cast<unsigned>(result));
    return false;
  }
  memcpy(region, decodeBuffer, filled);
  memset(static_cast<uint8_t*>(region) + filled, silenceByte(format), regionBytes - filled);
  buffers[0]->unlock(region, regionBytes, nullptr, 0);
  return filled > 0;
}

namespace {

// Whether the span of `length` bytes from `start` in a ring of `total` bytes meets [begin, begin + size).
bool spanMeets(uint32_t start, uint32_t length, uint32_t begin, uint32_t size, uint32_t total) {
  // A span as long as the ring meets everything. Take an 8192-byte ring with half 1 at 4096. A
  // span at 1000 of 2000 bytes gives offset 3096 and misses it. A span at 3000 gives offset 1096
  // and meets it. A span starting at 5000 gives offset 7288, so the half wraps past it and the
  // start lies inside the half.
  if (length >= total) return true;
  const uint32_t offset = (begin + total - start) % total;  // where the half begins, seen from the span
  return offset < length || offset + size > total;
}

}  // namespace

// Called by the sound thread under g_soundLock. It writes the next half once the mixer's span no
// longer meets it, then switches to the other half. In an 8192-byte ring, play at 1000 with write
// at 1500 skips half 0. Play at 4200 with write at 4700 gives a span from 4200 to 5200, which
// misses half 0, so half 0 is written.
void KSound::refillStream() {
  if (!buffers[0] || paused) return;
  uint32_t play = 0, write = 0;
  buffers[0]->getPosition(&play, &write);
  if (!ending) {
    // The mixer reads from the play cursor to the write cursor, and the next period after it may begin
    // while this refill runs: a half that this span meets is not written, whatever the chunk size.
    const uint32_t halfBytes = static_cast<uint32_t>(chunkSize), total = 2 * halfBytes;
    const uint32_t ahead = (write + total - play) % total;
    const int half = nextBuffer;
    if (spanMeets(play, 2 * ahead, static_cast<uint32_t>(half) * halfBytes, halfBytes, total)) return;
    const bool gotData = fillStreamHalf(half);
    nextBuffer = 1 - half;
    // A half with data, or a looping stream, keeps the stream playing. Otherwise the stream is
    // ending: no more halves are written, and it halts once the play cursor is at or past the
    // write cursor.
    if (gotData || streamLoops) return;
    ending = 1;
  }
  if (play >= write) haltStream();
}

// Holds g_soundLock for the whole pass, so sounds cannot be unloaded or destroyed while their
// streams are refilled.
void refillPlayingStreams() {
  HostLockGuard hold(g_soundLock);
  for (KSound* sound = g_playingStreams.head; sound;) {
    KSound* next = sound->next;  // a stream that ends leaves the list
    sound->refillStream();
    sound = next;
  }
}

// Does nothing while all sounds are paused, so the pause state stays intact. Otherwise it moves
// the sound to the idle list, stops a loaded stream's buffer and rewinds its decoder. It also
// clears paused so the next start goes ahead.
void KSound::haltStream() {
  if (g_allPaused) return;
  HostLockGuard hold(g_soundLock);
  if (playing) {
    g_playingStreams.unlink(this);
    g_idleSounds.append(this);
  }
  if (isStream && loaded && bufferCount > 0 && buffers[0]) {
    buffers[0]->stop();
    rewindDecoder();
  }
  savedPositions[0] = -1;
  paused = playing = streamLoops = ending = 0;
}

// Pausing a sample saves the position of each buffer that was playing and -1 for the rest. Pausing
// a stream saves buffer 0's position and leaves the stream in the playing list, where refillStream
// skips it while paused. A stream that is not playing is not marked paused.
void KSound::setPaused(bool pause) {
  if (!loaded || g_allPaused) return;
  if (pause) {
    if (paused) return;
    if (!isStream) {
      paused = 1;
      for (int i = 0; i < bufferCount; i++) {
        savedPositions[i] = -1;
        if (buffers[i]->status() & kPlayingStatus) {
          uint32_t position = 0;
          buffers[i]->stop();
          buffers[i]->getPosition(&position, nullptr);
          savedPositions[i] = position;
        }
      }
      return;
    }
    HostLockGuard hold(g_soundLock);
    if (playing) {
      uint32_t position = 0;
      buffers[0]->stop();
      buffers[0]->getPosition(&position, nullptr);
      savedPositions[0] = position;
      paused = 1;
    }
    return;
  }

  if (!paused) return;
  if (!isStream) {
    // Every buffer that was playing when the sound was paused goes on from where it stopped.
    for (int i = 0; i < bufferCount; i++) {
      if (savedPositions[i] < 0) continue;
      setBufferVolumeAndPan(buffers[i]);
      buffers[i]->setPosition(static_cast<uint32_t>(savedPositions[i]));
      const int result = buffers[i]->play(looping);
      // A failed play leaves paused set with the remaining positions saved, so a later resume
      // retries the buffers not yet restarted.
      if (result != HOST_AUDIO_OK) {
        logWarning("Sound: Play returned 0x%X for sample when resuming, WARNING", static_cast<unsigned>(result));
        return;
      }
      savedPositions[i] = -1;
    }
    paused = 0;
    return;
  }
  HostLockGuard hold(g_soundLock);
  if (!playing) return;
  setBufferVolumeAndPan(buffers[0]);
  // Without a saved position, the stream resumes from the start of the buffer.
  buffers[0]->setPosition(static_cast<uint32_t>(std::max<int64_t>(savedPositions[0], 0)));
  const int result = buffers[0]->play(true);
  if (result != HOST_AUDIO_OK) {
    logWarning("Sound: Play returned 0x%X for stream, WARNING", static_cast<unsigned>(result));
    return;
  }
  paused = 0;
  savedPositions[0] = -1;
}

// A paused sound, or any sound while all sounds are paused, counts as not playing.
bool KSound::isSamplePlaying() {
  if (!loaded || paused || g_allPaused) return false;
  if (isStream) return playing;
  for (int i = 0; i < bufferCount; i++)
    if (buffers[i]->status() & kPlayingStatus) return true;
  return false;
}

// Only the volume is applied now; pan reaches a buffer when it is next started or resumed.
void KSound::applyVolume() {
  if (g_allPaused) return;
  for (int i = 0; i < bufferCount; i++)
    if (buffers[i]) buffers[i]->setVolume(soundVolumeDb(volume));
}

// Pauses only sounds that are playing and not already paused, and marks in pausedByAll the ones
// this call paused, so resumeAllSounds leaves individually paused sounds alone. g_allPaused is set
// last because setPaused does nothing once it is set.
void pauseAllSounds() {
  if (!g_initialised || g_allPaused || !g_device) return;
  HostLockGuard hold(g_soundLock);
  const auto pauseEach = [](SoundList& list) {
    for (KSound* sound = list.head; sound; sound = sound->next) {
      if (sound->paused || !sound->isSamplePlaying()) continue;
      sound->pausedByAll = 0;
      sound->setPaused(true);
      sound->pausedByAll = sound->paused;
    }
  };
  pauseEach(g_playingStreams);
  pauseEach(g_idleSounds);
  g_allPaused = true;
}

void resumeAllSounds(bool pause) {
  if (!g_initialised || !g_allPaused || !g_device) return;
  HostLockGuard hold(g_soundLock);
  // Cleared first so that setPaused acts again. With pause true, the marked sounds stay paused but
  // lose the mark, and become ordinary paused sounds that need setPaused(false).
  g_allPaused = false;
  for (SoundList* list : {&g_playingStreams, &g_idleSounds}) {
    for (KSound* sound = list->head; sound; sound = sound->next) {
      if (!sound->pausedByAll) continue;
      sound->setPaused(pause);
      sound->pausedByAll = 0;
    }
  }
}

// Stops and joins the sound thread before touching any sound. It then moves every stream to the
// idle list, unloads every sound, and frees scratch and the device. KSound objects stay
// registered, and g_initialised false makes the next new KSound initialise again. A recorded
// device failure still blocks retrying until forgetSoundDeviceFailure is called.
void shutdownSound() {
  if (!g_initialised) return;
  g_stopThread.store(true);
  g_soundThread.join();
  {
    HostLockGuard hold(g_soundLock);
    while (KSound* sound = g_playingStreams.head) {
      g_playingStreams.unlink(sound);
      g_idleSounds.append(sound);
      sound->playing = 0;
    }
  }
  for (KSound* sound = g_idleSounds.head; sound; sound = sound->next) sound->unload();
  delete[] g_scratch;
  g_scratch = nullptr;
  g_scratchSize = 0;
  if (g_device) {
    logMessage("Sound: primary buffer released");
    g_device->close();
    g_device = nullptr;
    logMessage("Sound: DirectSound released");
  }
  g_allPaused = false;
  g_initialised = false;
}
