// Video playback on FFmpeg (loaded when the first clip is made, HostVideoLibrary.h): a manager makes clips
// from data sources (the caller's read, seek and size callbacks, so clips come from archives as well as
// files), each clip decodes on a worker thread into a small queue of converted frames, and a clock per clip
// (play, pause, seek, advanced by the manager's update) decides which frame is due. A clip whose source name
// holds "_a.ogv" or "_a.mp4" carries its alpha packed beside the picture: the left half of each decoded
// frame is the colour, the right half the alpha as grey; such clips give frames of half the decoded width.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// True when a clip of that name packs its alpha beside its picture ("_a.ogv" or "_a.mp4").
bool hostVideoNameHasPackedAlpha(const char* name);

// What a clip reads from. A clip made from a source owns it from then on and deletes it with itself; the
// worker thread calls these.
class HostVideoDataSource {
 public:
  virtual ~HostVideoDataSource() = default;
  // Reads up to `count` bytes; the number read, 0 at the end. Bytes of the buffer past that number must stay
  // as they were: the decoder keeps earlier data there.
  virtual int read(void* buffer, int count) = 0;
  virtual const char* getName() = 0;
  // Moves to an absolute position.
  virtual void seek(uint64_t position) = 0;
  virtual uint64_t getSize() = 0;
  virtual uint64_t getPosition() = 0;
};

// Output modes: 3 bytes per pixel (red, green, blue) or 4 (red, green, blue, alpha; 255 without packed
// alpha).
enum HostVideoOutputMode { HOST_VIDEO_RGB = 1, HOST_VIDEO_RGBA = 2 };

// A decoded, converted frame in the clip's queue: rows of width x bytes-per-pixel bytes, no padding.
struct HostVideoFrame {
  uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int bytesPerPixel = 3;
  int number = 0;     // frame number from 0 in the file
  double time = 0;    // when it is due on the clip's clock, in seconds
  double loopBase = 0;  // the clock time at which the pass of the clip that holds it began
};

// The frame as 32-bit words, alpha << 24 | red << 16 | green << 8 | blue (alpha 255 for 3-byte frames).
void hostVideoFrameToWords(const HostVideoFrame* frame, uint32_t* out);

class HostVideoManager;

class HostVideoClip {
 public:
  ~HostVideoClip();
  HostVideoClip(const HostVideoClip&) = delete;
  HostVideoClip& operator=(const HostVideoClip&) = delete;

  // The decoded picture (both halves for packed alpha) and what the container reports.
  int getWidth() const;
  int getHeight() const;
  bool hasPackedAlpha() const;
  // Where the picture lies inside the decoded frame (the decoder crops, so 0).
  int getSubFrameX() const { return 0; }
  int getSubFrameY() const { return 0; }
  // Width and height of the frames handed out.
  int getFrameWidth() const;
  int getOutputMode() const;
  int getFrameCount() const;
  // Frames decoded ahead at most: the size asked for, within the queue's bytes (64 MB), at least 2.
  int getQueueSize() const;
  double getFps() const;
  // Frame count / fps.
  double getDuration() const;
  const char* getName() const;

  // The frame due on the clock (a later frame already due makes the earlier ones dropped), or null. It
  // stays valid until popFrame, seek or the clip's destruction.
  HostVideoFrame* getNextFrame();
  // Counts the head frame as displayed and removes it from the queue.
  void popFrame();
  // Waits until `count` frames (at most the queue's size) are queued or the decoding has ended; true when
  // they are.
  bool waitForFrames(int count, int timeoutMs);
  bool waitForFrame(int timeoutMs) { return waitForFrames(1, timeoutMs); }
  // The decoding reached the end and the last frame was shown or its time has passed.
  bool isDone();
  // A decoding failure stopped the clip: its message, else empty.
  std::string getError();
  int getDisplayedFrames();
  int getDroppedFrames();

  // Clock.
  void play();
  void pause();
  bool isPaused();
  // Seconds since the start of the current pass (looping clips restart at 0).
  double getTimePosition();
  // Moves the clock and the decoding to a time (the frame at or before it) or to a frame; the queue is
  // emptied and the end mark cleared.
  void seek(double seconds);
  void seekToFrame(int frame);
  // A looping clip starts again from its first frame after its last.
  void setLooping(bool looping);
  bool isLooping();
  // The clock runs at this many seconds per second of the manager's updates (1 at first).
  void setPlaybackSpeed(double speed);
  double getPlaybackSpeed();

 private:
  friend class HostVideoManager;
  struct State;
  explicit HostVideoClip(std::unique_ptr<State> state);
  void advance(double seconds);

  std::unique_ptr<State> state;
};

class HostVideoManager {
 public:
  // `decoderThreads`: threads each clip's decoder may use (0: the decoder's own choice; always 1 under the
  // thread sanitizer).
  explicit HostVideoManager(int decoderThreads = 1);
  // Destroys every clip still alive.
  ~HostVideoManager();
  HostVideoManager(const HostVideoManager&) = delete;
  HostVideoManager& operator=(const HostVideoManager&) = delete;

  // A new paused clip at time 0 whose worker starts decoding at once, or null (the source stays the caller's;
  // lastError says why, naming the clip, also when the movie libraries cannot be loaded). `queueSize` frames
  // are decoded ahead (at least 2).
  HostVideoClip* createClip(HostVideoDataSource* source, int outputMode, int queueSize = 4);
  // Stops the clip's worker and deletes the clip with its data source.
  void destroyClip(HostVideoClip* clip);
  // Advances the clock of every clip that is not paused.
  void update(double seconds);
  std::string lastError();
  int clipCount();

 private:
  std::mutex m_lock;
  std::vector<HostVideoClip*> m_clips;
  std::string m_lastError;
  int m_decoderThreads;
};

// A data source over a plain file (tools and tests).
class HostVideoFileSource : public HostVideoDataSource {
 public:
  // Null when the file cannot be opened.
  static HostVideoFileSource* open(const char* path);
  ~HostVideoFileSource() override;
  int read(void* buffer, int count) override;
  const char* getName() override { return m_name.c_str(); }
  void seek(uint64_t position) override;
  uint64_t getSize() override { return m_size; }
  uint64_t getPosition() override;

 private:
  HostVideoFileSource(void* file, const char* name, uint64_t size);
  void* m_file;
  std::string m_name;
  uint64_t m_size;
};
