// Sound samples and streams on the host audio device. A sample is a WAV or Ogg Vorbis file decoded whole
// into up to 16 buffers played round robin; a stream is an Ogg Vorbis file kept compressed in memory (or a
// caller's fill function) decoded chunk by chunk into a two-half looping buffer that the sound thread
// refills every 20 ms. The first sound opens the device; shutdownSound closes it. A device that failed to open
// is not tried again in the process.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

class HostAudioDevice;
class HostSoundBuffer;
struct OggVorbis_File;

constexpr int K_SOUND_MAX_BUFFERS = 16;
constexpr int K_SOUND_CHUNK_SIZE = 32768;

// PCM wave format of a sound.
struct KSoundFormat {
  uint16_t formatTag = 1;
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint32_t bytesPerSecond = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  uint16_t extraSize = 18;
};

// Callback streams: the start callback runs when the stream (re)starts; the fill callback writes up to
// `room` bytes of PCM to `destination` and returns the count, 0 at the end of data or below 0 on error.
using KSoundStartCallback = void (*)(void* user);
using KSoundFillCallback = int (*)(void* user, void* destination, int room);

class KSoundBase {};

class KSound final : public KSoundBase {
 public:
  KSound();
  ~KSound();
  KSound(const KSound&) = delete;
  KSound& operator=(const KSound&) = delete;

  // Plays a loaded stream from its start (or from a random place of a decoded stream).
  virtual void startStream(bool loop, bool randomStart);
  // Stops a stream and rewinds it.
  virtual void haltStream();
  // Makes this sound a stream fed by `fill` in the given PCM format, `chunkBytes` per half buffer.
  virtual void setStreamSource(int channels, int bitsPerSample, int sampleRate, KSoundStartCallback start,
                               KSoundFillCallback fill, void* user, int chunkBytes);
  // Pauses (true) or resumes (false) a sample or stream, keeping its position.
  virtual void setPaused(bool pause);

  // Loads an Ogg Vorbis file as a stream; false without a device or when the file cannot be read or decoded.
  bool openStreamFile(const char* path);
  // Reads and decodes the WAV or Ogg Vorbis file at a data-relative path as loading it would, without a sound
  // device; false with the reason when the engine could not play it.
  static bool probeFile(const char* path, std::string* reason);
  // Why the last open or load failed ("" when no reason is known).
  std::string problem;
  // Decodes a WAV (type 0) or Ogg Vorbis (type 1) file held in `fileData` (new[], owned from then on, also
  // on failure) into `count` buffers (0 to 16).
  bool loadSample(char* fileData, uint32_t size, int type, int volume, bool loop, int count);
  void unload();
  void startSample();
  void haltSample();
  bool isSamplePlaying();
  // Sets every buffer's volume from `volume`.
  void applyVolume();

  // Sound thread: one refill of a playing stream (called with the sound lock held).
  void refillStream();

  // Process-wide lists: every sound is in the idle list or in the playing-streams list.
  KSound* next = nullptr;
  KSound* previous = nullptr;

  int chunkSize = K_SOUND_CHUNK_SIZE;
  OggVorbis_File* decoder = nullptr;
  KSoundFormat format;
  HostSoundBuffer* buffers[K_SOUND_MAX_BUFFERS] = {};
  uint8_t duplicated[K_SOUND_MAX_BUFFERS] = {};
  int64_t savedPositions[K_SOUND_MAX_BUFFERS] = {};
  uint8_t loaded = 0;
  // Written by the sound thread when a stream ends and read by the game without the sound lock.
  std::atomic<uint8_t> paused{0};
  uint8_t pausedByAll = 0;
  uint8_t ending = 0;
  bool looping = false;
  int volume = 100;  // 0-100
  int pan = 0;       // -100..100
  int bufferCount = 0;
  int nextBuffer = 0;
  uint8_t isStream = 0;
  std::atomic<uint8_t> playing{0};
  uint8_t streamLoops = 0;
  bool reloadLoop = false;
  int reloadCount = 0;
  int dataType = -1;  // -1 none, 0 WAV, 1 Ogg Vorbis or callback stream
  char* data = nullptr;
  uint32_t dataSize = 0;
  uint32_t readPosition = 0;
  uint8_t* decodeBuffer = nullptr;
  uint8_t restarted = 0;
  double streamTime = 0;  // seconds decoded since the (re)start
  void* user = nullptr;
  KSoundStartCallback startCallback = nullptr;
  KSoundFillCallback fillCallback = nullptr;

 private:
  bool openOggDecoder();
  bool decodeOggWhole(uint32_t* pcmSize);
  bool parseWave(uint32_t* pcmSize);
  bool setupMemoryStream(char* fileData, uint32_t size);
  bool createSecondaryBuffer(uint32_t size, int index);
  bool createStreamBuffer();
  bool fillStreamHalf(int half);
  void rewindDecoder();
  void setBufferVolumeAndPan(HostSoundBuffer* buffer);
  void releaseBuffers();
};

// 0 for ".wav", 1 for ".ogg" (any case), else -1.
int soundTypeOfPath(const char* path);
// Loads a WAV or Ogg Vorbis file as a one-buffer sample at volume 100.
bool openSampleFile(KSound* sound, const char* path, bool loop);

// The game's pause: pauses every playing sound and marks it; resumeAllSounds(pause) resumes the marked ones
// (or leaves them paused on their own when `pause` is true).
void pauseAllSounds();
void resumeAllSounds(bool pause);
// Stops the sound thread, unloads every sound and closes the device.
void shutdownSound();

// True once a sound found no audio device: the game plays silently.
bool isSoundDisabled();
// Test switch: the next first sound tries to open the device again even though an open failed before.
void forgetSoundDeviceFailure();
// The attenuation in hundredths of a decibel of a volume (0-100) and of a pan (-100..100).
int soundVolumeDb(int volume);
int soundPanDb(int pan);
// One pass of the sound thread: refills every playing stream under the sound lock.
void refillPlayingStreams();
// The open audio device, or null (for tools and tests that drive the mixer).
HostAudioDevice* soundDevice();
