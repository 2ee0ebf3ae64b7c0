/*
 * Plays movie clips through FFmpeg and converter functions reached via the av function table.
 * HostVideoManager::createClip builds a State, whose open probes the data source through custom
 * read and seek callbacks, chooses the best video stream and sizes a queue of frame slots; it then
 * starts one worker thread per clip. The worker (run) takes free slots, decodes and converts a
 * frame into each, and appends them to a ready ring in display order. The game thread moves each
 * clip's clock with update, and getNextFrame drops frames that are already late and returns the
 * head once it is due; popFrame hands that slot back to the worker. Seeks and loop restarts are
 * posted under the one State mutex, and the worker carries them out through restartAt outside the
 * lock.
 */
#include "host/video/HostVideo.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <thread>

#include "host/video/HostVideoLibrary.h"

namespace {

// Bytes of the read buffer handed to the custom AVIO context; once the context exists, the buffer
// is freed through io->buffer.
constexpr int kIoBufferSize = 32768;
// The largest movie picture: 4096 pixels a side and 4096 x 2048 in all (a packed-alpha movie of 2048 x 2048,
// or 3840 x 2160), refused before anything is decoded; and the bytes of converted frames queued per clip.
constexpr int kMaxSide = 4096;
constexpr int64_t kMaxPixels = int64_t(4096) * 2048;
constexpr size_t kMaxQueueBytes = size_t(64) << 20;
// Consecutive packets the decoder may refuse before the clip counts as undecodable.
constexpr int kMaxBadPackets = 64;
// Clock comparisons allow for the sum of many 10 ms steps.
constexpr double kTimeSlack = 1e-6;

// Under the thread sanitizer each clip decodes on its worker alone: FFmpeg's own frame threads share
// reference-counted buffers through atomics the sanitizer cannot see in the uninstrumented libraries.
#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif
#else
constexpr bool kThreadSanitizer = false;
#endif

// A result of zero or less, including an error from the source, is reported to FFmpeg as the end
// of the input.
int readSource(void* opaque, uint8_t* buffer, int size) {
  int got = static_cast<HostVideoDataSource*>(opaque)->read(buffer, size);
  return got > 0 ? got : AVERROR_EOF;
}

// AVSEEK_FORCE is stripped before whence is compared. An AVSEEK_SIZE query on a source of unknown
// size (0) answers -1. A target that works out negative is refused; any other target is passed to
// the source and returned as the new position.
int64_t seekSource(void* opaque, int64_t offset, int whence) {
  auto* source = static_cast<HostVideoDataSource*>(opaque);
  const int64_t size = static_cast<int64_t>(source->getSize());
  whence &= ~AVSEEK_FORCE;
  if (whence == AVSEEK_SIZE) return size > 0 ? size : -1;
  int64_t target = offset;
  if (whence == SEEK_CUR) target += static_cast<int64_t>(source->getPosition());
  else if (whence == SEEK_END) target += size;
  if (target < 0) return -1;
  source->seek(static_cast<uint64_t>(target));
  return target;
}

}  // namespace

bool hostVideoNameHasPackedAlpha(const char* name) {
  // The suffix may appear anywhere in the name, so both "intro_a.ogv" and "intro_a.ogv.bak" match.
  return name && (std::strstr(name, "_a.ogv") || std::strstr(name, "_a.mp4"));
}

// Packs each pixel as alpha in the top byte, then bytes 0, 1 and 2. For example, the bytes {10,
// 20, 30, 40} give 0x280A141E, and 3-byte pixels get alpha 0xFF. out must hold width × height
// words.
void hostVideoFrameToWords(const HostVideoFrame* frame, uint32_t* out) {
  const int count = frame->width * frame->height;
  const uint8_t* in = frame->pixels;
  if (frame->bytesPerPixel == 4) {
    for (int i = 0; i < count; i++, in += 4)
      out[i] = uint32_t(in[3]) << 24 | uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
  } else {
    for (int i = 0; i < count; i++, in += 3) out[i] = 0xFF000000u | uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
  }
}

// Everything a clip owns. Decoder fields are used only by the worker once it runs; the queue,
// clock and flags below are shared and guarded by lock.
struct HostVideoClip::State {
  // closeDecoder also runs from ~HostVideoClip. The FFmpeg free functions null their pointers, so
  // this second call finds nothing left to free.
  ~State() { closeDecoder(); }

  const HostVideoLibrary* av = nullptr;
  HostVideoDataSource* source = nullptr;
  std::string name;

  // Decoder side (worker thread once the clip runs).
  AVFormatContext* format = nullptr;
  AVIOContext* io = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* decoded = nullptr;
  // After a seek: the last frame before the target (the picture at the target when the stream holds no
  // frame of that number, as Theora drops repeated frames), and a frame decoded past it, shown next.
  AVFrame* held = nullptr;
  AVFrame* pending = nullptr;
  bool heldValid = false, pendingValid = false;
  int pendingNumber = 0;
  SwsContext* sws = nullptr;
  std::vector<uint8_t> scratch;
  int streamIndex = -1;
  double timeBase = 0;
  int64_t startPts = 0;
  bool inputEnded = false;
  // skipBelow holds the seek target: decoded frames numbered below it are not shown.
  int skipBelow = 0;
  // The number given to a frame that carries no timestamp, one past the previous frame.
  int nextNumber = 0;
  // passBase is the clock time of frame 0 in the current pass; it grows by the clip's duration
  // with each loop.
  double passBase = 0;
  // Maps the luma of a packed-alpha picture's right half to alpha; it is filled in open.
  uint8_t alphaTable[256] = {};

  // Picture.
  int width = 0, height = 0, frameWidth = 0, mode = HOST_VIDEO_RGB, bytesPerPixel = 3;
  bool packedAlpha = false;
  int frameCount = 0;
  double fps = 0, duration = 0;

  // Queue: slots are free, being decoded into, or ready (in display order).
  std::vector<HostVideoFrame> slots;
  // One allocation holding every slot's pixels; slots[i].pixels points into it.
  std::vector<uint8_t> pixelStore;
  std::vector<int> ready;  // ring
  // readyHead indexes the oldest ready slot, and the ring's tail is (readyHead + readyCount) mod
  // size.
  int readyHead = 0, readyCount = 0;
  // Used as a stack: the worker takes from the back.
  std::vector<int> freeSlots;

  std::mutex lock;
  std::condition_variable wakeWorker;
  std::condition_variable frameArrived;
  std::thread worker;
  bool stop = false;
  bool seekPending = false;
  int seekFrame = 0;
  double seekBase = 0;
  // The worker hit the end of the data (or an error) and will not decode again until a seek or
  // loop restart.
  bool ended = false;
  // The clock time at which the last queued frame stops being shown: its time plus one frame.
  double endTime = 0;
  std::string error;

  // Clock.
  double clock = 0;
  bool paused = true;
  double speed = 1.0;  // clock seconds per real second
  bool looping = false;
  // loopBase of the frame last returned by getNextFrame, so getTimePosition counts from the start
  // of the pass being shown.
  double shownBase = 0;
  int displayed = 0, dropped = 0;

  bool open(int outputMode, int queueSize, int decoderThreads, std::string* failure);
  void closeDecoder();
  void run();
  // Decodes the next frame to show into the slot; false at the end of the data or on failure.
  bool decodeInto(HostVideoFrame* slot);
  bool receiveFrame();
  void convert(const AVFrame* frame, uint8_t* out);
  void convertFallback(const AVFrame* frame, uint8_t* out);
  void restartAt(int frame, double base);

  // Only meaningful while readyCount > 0.
  int headSlot() const { return ready[readyHead]; }
  void dropHead() {
    freeSlots.push_back(ready[readyHead]);
    readyHead = (readyHead + 1) % static_cast<int>(ready.size());
    readyCount--;
  }
  void clearQueue() {
    while (readyCount > 0) dropHead();
  }
};

bool HostVideoClip::State::open(int outputMode, int queueSize, int decoderThreads, std::string* failure) {
  auto fail = [&](const std::string& why) {
    *failure = "Video: '" + name + "' " + why;
    return false;
  };
  // Objects made before a failure are not freed here; the State destructor's closeDecoder frees
  // them.
  uint8_t* buffer = static_cast<uint8_t*>(av->av_malloc(kIoBufferSize));
  if (!buffer) return fail("cannot be read (out of memory)");
  io = av->avio_alloc_context(buffer, kIoBufferSize, 0, source, readSource, nullptr, seekSource);
  if (!io) {
    av->av_free(buffer);
    return fail("cannot be read (out of memory)");
  }
  format = av->avformat_alloc_context();
  if (!format) return fail("cannot be read (out of memory)");
  format->pb = io;
  // The custom-IO flag stops avformat_close_input from freeing io, which closeDecoder frees
  // itself.
  format->flags |= AVFMT_FLAG_CUSTOM_IO;
  int result = av->avformat_open_input(&format, name.c_str(), nullptr, nullptr);
  if (result < 0) {
    format = nullptr;  // freed by the failed open
    return fail("is not a video file (" + hostVideoErrorText(*av, result) + ")");
  }
  const auto sizeRefused = [](int w, int h) {
    // 3840 × 2160 (8,294,400 pixels) passes, while 4096 × 2160 (8,847,360) exceeds the
    // 8,388,608-pixel limit.
    return w > kMaxSide || h > kMaxSide || int64_t(w) * h > kMaxPixels;
  };
  // A picture size the container states is checked before a frame is decoded.
  for (unsigned i = 0; i < format->nb_streams; i++) {
    const AVCodecParameters* parameters = format->streams[i]->codecpar;
    if (parameters->codec_type == AVMEDIA_TYPE_VIDEO && sizeRefused(parameters->width, parameters->height))
      return fail("has an unsupported picture size " + std::to_string(parameters->width) + "x" +
                  std::to_string(parameters->height));
  }
  // The probe decodes on one thread and refuses pictures beyond the limit whatever the container said.
  std::vector<AVDictionary*> probeOptions(format->nb_streams, nullptr);
  for (AVDictionary*& options : probeOptions) {
    av->av_dict_set(&options, "threads", "1", 0);
    av->av_dict_set_int(&options, "max_pixels", kMaxPixels, 0);
  }
  result = av->avformat_find_stream_info(format, probeOptions.empty() ? nullptr : probeOptions.data());
  for (AVDictionary*& options : probeOptions) av->av_dict_free(&options);
  if (result < 0) return fail("is not a video file (" + hostVideoErrorText(*av, result) + ")");
  const AVCodec* decoder = nullptr;
  streamIndex = av->av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (streamIndex < 0) return fail(streamIndex == AVERROR_DECODER_NOT_FOUND ? "has no decoder for its video"
                                                                            : "holds no video");
  AVStream* stream = format->streams[streamIndex];
  codec = av->avcodec_alloc_context3(decoder);
  if (!codec || av->avcodec_parameters_to_context(codec, stream->codecpar) < 0) return fail("cannot be decoded");
  // A count of 0 leaves the choice of thread count to FFmpeg.
  codec->thread_count = decoderThreads;
  codec->max_pixels = kMaxPixels;
  if ((result = av->avcodec_open2(codec, decoder, nullptr)) < 0)
    return fail("cannot be decoded (" + hostVideoErrorText(*av, result) + ")");

  width = codec->width;
  height = codec->height;
  // Checked again after the codec opens, because the container may not have stated a size.
  if (width <= 0 || height <= 0 || sizeRefused(width, height))
    return fail("has an unsupported picture size " + std::to_string(width) + "x" + std::to_string(height));
  packedAlpha = hostVideoNameHasPackedAlpha(name.c_str());
  // Packed alpha halves the width: a coded 4096 × 2048 picture gives 2048 × 2048 frames, and an
  // odd width such as 1281 gives 640.
  frameWidth = packedAlpha ? width / 2 : width;
  if (frameWidth <= 0) return fail("is too narrow for a packed alpha picture");
  // Any mode other than HOST_VIDEO_RGBA gives RGB.
  mode = outputMode == HOST_VIDEO_RGBA ? HOST_VIDEO_RGBA : HOST_VIDEO_RGB;
  bytesPerPixel = mode == HOST_VIDEO_RGBA ? 4 : 3;

  // The average rate is preferred, then the real base rate, then 25 fps.
  AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
  fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 25.0;
  timeBase = av_q2d(stream->time_base);
  startPts = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  double seconds = 0;
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) seconds = stream->duration * timeBase;
  else if (format->duration != AV_NOPTS_VALUE && format->duration > 0) seconds = format->duration / double(AV_TIME_BASE);
  // Without a stated frame count, the count comes from the duration. For example, 10.0 s at 29.97
  // fps gives lround(299.7) = 300 frames, and duration then becomes 300 / 29.97 ≈ 10.01 s.
  frameCount = stream->nb_frames > 0 ? static_cast<int>(stream->nb_frames) : static_cast<int>(std::lround(seconds * fps));
  duration = frameCount / fps;

  const bool fullRange = codec->color_range == AVCOL_RANGE_JPEG || codec->pix_fmt == AV_PIX_FMT_YUVJ420P ||
                         codec->pix_fmt == AV_PIX_FMT_YUVJ444P || codec->pix_fmt == AV_PIX_FMT_YUVJ422P;
  // Limited-range luma maps 16 to 0 and 235 to 255 and is clamped outside that range. For example,
  // 126 gives 110 × 255 / 219 + 0.5 ≈ 128.6, which becomes 128. Full-range luma is used as it is.
  for (int y = 0; y < 256; y++)
    alphaTable[y] = fullRange ? static_cast<uint8_t>(y)
                              : static_cast<uint8_t>(std::clamp((y - 16) * 255 / 219.0 + 0.5, 0.0, 255.0));

  packet = av->av_packet_alloc();
  decoded = av->av_frame_alloc();
  held = av->av_frame_alloc();
  pending = av->av_frame_alloc();
  if (!packet || !decoded || !held || !pending) return fail("cannot be decoded (out of memory)");

  const size_t frameBytes = size_t(frameWidth) * height * bytesPerPixel;
  // As many frames as asked within the queue's bytes, and never fewer than two.
  queueSize = std::clamp(queueSize, 2, std::max(2, static_cast<int>(kMaxQueueBytes / frameBytes)));
  pixelStore.assign(frameBytes * queueSize, 0);
  slots.resize(queueSize);
  ready.assign(queueSize, 0);
  for (int i = 0; i < queueSize; i++) {
    slots[i].pixels = pixelStore.data() + frameBytes * i;
    slots[i].width = frameWidth;
    slots[i].height = height;
    slots[i].bytesPerPixel = bytesPerPixel;
    // Pushed in reverse so the worker's first pop from the back yields slot 0.
    freeSlots.push_back(queueSize - 1 - i);
  }
  return true;
}

void HostVideoClip::State::closeDecoder() {
  if (!av) return;  // the libraries could not be loaded: nothing was made
  av->sws_freeContext(sws);
  sws = nullptr;
  av->av_frame_free(&pending);
  av->av_frame_free(&held);
  av->av_frame_free(&decoded);
  av->av_packet_free(&packet);
  av->avcodec_free_context(&codec);
  if (format) av->avformat_close_input(&format);
  if (io) {
    av->av_freep(&io->buffer);
    av->avio_context_free(&io);
  }
}

// Runs on the worker without the lock. It resets the numbering and drops any held or pending
// frame, then seeks backward to a key frame at or before the target. For example, frame 50 at 25
// fps with a 1/1000 time base targets startPts + 2000. If that seek fails it falls back to the
// stream start, and then to byte 0.
void HostVideoClip::State::restartAt(int frame, double base) {
  passBase = base;
  skipBelow = std::max(frame, 0);
  nextNumber = 0;
  inputEnded = false;
  av->av_frame_unref(held);
  av->av_frame_unref(pending);
  heldValid = pendingValid = false;
  AVStream* stream = format->streams[streamIndex];
  const int64_t target = startPts + static_cast<int64_t>(std::floor(skipBelow / fps / timeBase + 0.5));
  if (av->av_seek_frame(format, streamIndex, target, AVSEEK_FLAG_BACKWARD) < 0 &&
      av->av_seek_frame(format, streamIndex, stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0,
                    AVSEEK_FLAG_BACKWARD) < 0) {
    // No index to seek by: read again from the first byte.
    av->avio_seek(format->pb, 0, SEEK_SET);
    av->avformat_flush(format);
  }
  // Flushing the decoder keeps frames buffered from before the seek from coming out afterwards.
  av->avcodec_flush_buffers(codec);
}

// Fills `decoded`. On EAGAIN it reads and sends one more packet and tries again. Once reading
// fails it sends the null flush packet and keeps receiving until EOF, so the frames still buffered
// in the decoder are delivered. After 64 decode errors in a single call it records an error (under
// the lock, because the game thread reads it) and reports failure.
bool HostVideoClip::State::receiveFrame() {
  int badPackets = 0;
  for (;;) {
    int result = av->avcodec_receive_frame(codec, decoded);
    if (result == 0) return true;
    if (result == AVERROR_EOF) return false;
    if (result != AVERROR(EAGAIN)) {
      // A broken frame: go on with the next one.
      if (++badPackets > kMaxBadPackets) {
        std::lock_guard<std::mutex> guard(lock);
        error = "Video: '" + name + "' cannot be decoded (" + hostVideoErrorText(*av, result) + ")";
        return false;
      }
      continue;
    }
    if (inputEnded) return false;
    result = av->av_read_frame(format, packet);
    if (result < 0) {
      inputEnded = true;
      av->avcodec_send_packet(codec, nullptr);
      continue;
    }
    // Packets of other streams are discarded.
    if (packet->stream_index == streamIndex) {
      result = av->avcodec_send_packet(codec, packet);
      if (result < 0 && result != AVERROR(EAGAIN) && ++badPackets > kMaxBadPackets) {
        av->av_packet_unref(packet);
        std::lock_guard<std::mutex> guard(lock);
        error = "Video: '" + name + "' cannot be decoded (" + hostVideoErrorText(*av, result) + ")";
        return false;
      }
    }
    av->av_packet_unref(packet);
  }
}

// The frame number comes from best_effort_timestamp converted to a frame index. Frames below
// skipBelow are kept one at a time in `held`. If the first frame at or past the target skips over
// it, `held` is shown as the target and the later frame waits in `pending` for the next call. For
// example, after a seek to frame 10, a stream with frames 8 and 12 shows 8 as frame 10 and then
// shows 12.
bool HostVideoClip::State::decodeInto(HostVideoFrame* slot) {
  auto emit = [&](AVFrame* frame, int number) {
    convert(frame, slot->pixels);
    av->av_frame_unref(frame);
    slot->number = number;
    slot->loopBase = passBase;
    // On the second pass of a 10 s clip, frame 25 at 25 fps is due at 10 + 1 = 11 s.
    slot->time = passBase + number / fps;
    return true;
  };
  for (;;) {
    int number;
    if (pendingValid) {
      pendingValid = false;
      av->av_frame_move_ref(decoded, pending);
      number = pendingNumber;
    } else {
      if (!receiveFrame()) {
        // The stream ended after the last frame before the target: that picture is the target's.
        if (heldValid && skipBelow < frameCount) {
          heldValid = false;
          return emit(held, skipBelow);
        }
        heldValid = false;
        av->av_frame_unref(held);
        return false;
      }
      number = nextNumber;
      const int64_t pts = decoded->best_effort_timestamp;
      if (pts != AV_NOPTS_VALUE) number = static_cast<int>(std::lround((pts - startPts) * timeBase * fps));
      nextNumber = number + 1;
      // A frame of another size would not fit the slot buffers or the fixed conversion sizes, so
      // it is skipped.
      if (decoded->width != width || decoded->height != height) {
        // A frame of another size than the stream announced is not shown.
        av->av_frame_unref(decoded);
        continue;
      }
    }
    if (number < skipBelow) {
      av->av_frame_unref(held);
      av->av_frame_move_ref(held, decoded);
      heldValid = true;
      continue;
    }
    if (heldValid) {
      heldValid = false;
      if (number > skipBelow) {
        av->av_frame_move_ref(pending, decoded);
        pendingValid = true;
        pendingNumber = number;
        return emit(held, skipBelow);
      }
      av->av_frame_unref(held);
    }
    return emit(decoded, number);
  }
}

// Converts only the left frameWidth columns into the slot. The three listed layouts go through
// dedicated converters that return 0 on success; any other layout, or a nonzero result, goes to
// convertFallback.
void HostVideoClip::State::convert(const AVFrame* f, uint8_t* out) {
  const int w = frameWidth, h = height;
  const int stride = w * bytesPerPixel;
  const bool rgba = mode == HOST_VIDEO_RGBA;
  int done = -1;
  switch (f->format) {
    case AV_PIX_FMT_YUV420P:
      done = rgba ? av->I420ToABGR(f->data[0], f->linesize[0], f->data[1], f->linesize[1], f->data[2],
                                       f->linesize[2], out, stride, w, h)
                  : av->I420ToRAW(f->data[0], f->linesize[0], f->data[1], f->linesize[1], f->data[2],
                                      f->linesize[2], out, stride, w, h);
      break;
    case AV_PIX_FMT_YUVJ420P:
      done = rgba ? av->J420ToABGR(f->data[0], f->linesize[0], f->data[1], f->linesize[1], f->data[2],
                                       f->linesize[2], out, stride, w, h)
                  : av->J420ToRAW(f->data[0], f->linesize[0], f->data[1], f->linesize[1], f->data[2],
                                      f->linesize[2], out, stride, w, h);
      break;
    case AV_PIX_FMT_YUV444P:
      done = rgba ? av->I444ToABGR(f->data[0], f->linesize[0], f->data[1], f->linesize[1], f->data[2],
                                       f->linesize[2], out, stride, w, h)
                  : av->I444ToRAW(f->data[0], f->linesize[0], f->data[1], f->linesize[1], f->data[2],
                                      f->linesize[2], out, stride, w, h);
      break;
    default:
      break;
  }
  if (done != 0) convertFallback(f, out);
  // Alpha is only rewritten for RGBA output of a packed-alpha clip; otherwise the converted alpha
  // stays.
  if (!rgba || !packedAlpha) return;
  // The right half's luma is the alpha of the left half's pixels.
  for (int y = 0; y < h; y++) {
    // The luma sample w columns to the right, in the same row, gives the alpha. Offset 3 addresses
    // the alpha byte of each 4-byte pixel.
    const uint8_t* luma = f->data[0] + size_t(f->linesize[0]) * y + w;
    uint8_t* row = out + size_t(stride) * y + 3;
    for (int x = 0; x < w; x++) row[4 * x] = alphaTable[luma[x]];
  }
}

// Converts the whole coded width into scratch and then copies the left frameWidth columns of each
// row. The cached context is reused while the source format and sizes stay the same. With no
// context the slot is filled with zeros.
void HostVideoClip::State::convertFallback(const AVFrame* f, uint8_t* out) {
  // Any other pixel layout: the whole picture through swscale, then the colour half copied out.
  const AVPixelFormat target = mode == HOST_VIDEO_RGBA ? AV_PIX_FMT_RGBA : AV_PIX_FMT_RGB24;
  sws = av->sws_getCachedContext(sws, width, height, static_cast<AVPixelFormat>(f->format), width, height, target,
                             SWS_BILINEAR, nullptr, nullptr, nullptr);
  const int wholeStride = width * bytesPerPixel;
  scratch.resize(size_t(wholeStride) * height);
  if (!sws) {
    std::memset(out, 0, size_t(frameWidth) * height * bytesPerPixel);
    return;
  }
  uint8_t* planes[4] = {scratch.data(), nullptr, nullptr, nullptr};
  int strides[4] = {wholeStride, 0, 0, 0};
  av->sws_scale(sws, f->data, f->linesize, 0, height, planes, strides);
  const size_t rowBytes = size_t(frameWidth) * bytesPerPixel;
  for (int y = 0; y < height; y++) std::memcpy(out + rowBytes * y, scratch.data() + size_t(wholeStride) * y, rowBytes);
}

// Handles a stop first, then a pending seek, then decoding while slots are free and the data has
// not ended. The lock is released during restartAt and decodeInto so the game thread is not
// blocked.
void HostVideoClip::State::run() {
  std::unique_lock<std::mutex> guard(lock);
  for (;;) {
    wakeWorker.wait(guard, [&] { return stop || seekPending || (!ended && !freeSlots.empty()); });
    if (stop) return;
    if (seekPending) {
      const int frame = seekFrame;
      const double base = seekBase;
      seekPending = false;
      guard.unlock();
      restartAt(frame, base);
      guard.lock();
      continue;
    }
    const int slot = freeSlots.back();
    freeSlots.pop_back();
    guard.unlock();
    const bool got = decodeInto(&slots[slot]);
    guard.lock();
    // A seek posted during decoding makes this frame stale, so its slot goes back unused.
    if (seekPending) {
      freeSlots.push_back(slot);
      continue;
    }
    if (got) {
      ready[(readyHead + readyCount) % static_cast<int>(ready.size())] = slot;
      readyCount++;
      endTime = slots[slot].time + 1.0 / fps;
    } else {
      freeSlots.push_back(slot);
      // A loop restarts only when there was no error and this pass produced at least one frame
      // (nextNumber > 0). Without that check, an empty stream would restart forever. The new
      // pass's frame 0 is due at passBase + duration.
      if (looping && error.empty() && nextNumber > 0) {
        const double base = passBase + duration;
        guard.unlock();
        restartAt(0, base);
        guard.lock();
      } else {
        ended = true;
      }
    }
    // Wakes waitForFrames on a new frame and at the end alike.
    frameArrived.notify_all();
  }
}

HostVideoClip::HostVideoClip(std::unique_ptr<State> s) : state(std::move(s)) {}

// The stop flag is set under the lock so the worker's wait cannot miss it. The worker is joined
// before the decoder it uses is closed. The source passed to createClip belongs to the clip from
// then on and is deleted here.
HostVideoClip::~HostVideoClip() {
  {
    std::lock_guard<std::mutex> guard(state->lock);
    state->stop = true;
  }
  state->wakeWorker.notify_all();
  if (state->worker.joinable()) state->worker.join();
  state->closeDecoder();
  delete state->source;
  state->source = nullptr;
}

int HostVideoClip::getWidth() const { return state->width; }
int HostVideoClip::getHeight() const { return state->height; }
bool HostVideoClip::hasPackedAlpha() const { return state->packedAlpha; }
int HostVideoClip::getFrameWidth() const { return state->frameWidth; }
int HostVideoClip::getOutputMode() const { return state->mode; }
int HostVideoClip::getFrameCount() const { return state->frameCount; }
int HostVideoClip::getQueueSize() const { return static_cast<int>(state->slots.size()); }
double HostVideoClip::getFps() const { return state->fps; }
double HostVideoClip::getDuration() const { return state->duration; }
const char* HostVideoClip::getName() const { return state->name.c_str(); }

// Drops the head while the frame after it is already due. For example, with the clock at 1.0 and
// frames at 0.92, 0.96, 1.00 and 1.04, it drops 0.92 and 0.96 and returns 1.00. The returned frame
// stays at the head until popFrame, a later call that drops it, or a seek clears the queue.
HostVideoFrame* HostVideoClip::getNextFrame() {
  std::lock_guard<std::mutex> guard(state->lock);
  State& s = *state;
  if (s.readyCount == 0) return nullptr;
  bool freed = false;
  while (s.readyCount >= 2) {
    const int second = s.ready[(s.readyHead + 1) % static_cast<int>(s.ready.size())];
    if (s.slots[second].time > s.clock + kTimeSlack) break;
    s.dropHead();
    s.dropped++;
    freed = true;
  }
  // Slots freed by dropping late frames let the worker decode again.
  if (freed) s.wakeWorker.notify_all();
  HostVideoFrame* head = &s.slots[s.headSlot()];
  if (head->time > s.clock + kTimeSlack) return nullptr;
  s.shownBase = head->loopBase;
  return head;
}

void HostVideoClip::popFrame() {
  {
    std::lock_guard<std::mutex> guard(state->lock);
    if (state->readyCount == 0) return;
    state->dropHead();
    state->displayed++;
  }
  state->wakeWorker.notify_all();
}

bool HostVideoClip::waitForFrames(int count, int timeoutMs) {
  std::unique_lock<std::mutex> guard(state->lock);
  // More frames than slots can never be ready, so count is clamped to 1..queue size.
  count = std::clamp(count, 1, static_cast<int>(state->slots.size()));
  state->frameArrived.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
    // The wait ends early when the clip has ended and no seek is pending, because no more frames
    // will come.
    return state->readyCount >= count || (state->ended && !state->seekPending);
  });
  return state->readyCount >= count;
}

bool HostVideoClip::isDone() {
  std::lock_guard<std::mutex> guard(state->lock);
  // The clip counts as done once the worker has ended and either nothing is queued or the clock
  // has passed the last queued frame.
  return state->ended && (state->readyCount == 0 || state->clock + kTimeSlack >= state->endTime);
}

std::string HostVideoClip::getError() {
  std::lock_guard<std::mutex> guard(state->lock);
  return state->error;
}

int HostVideoClip::getDisplayedFrames() {
  std::lock_guard<std::mutex> guard(state->lock);
  return state->displayed;
}

int HostVideoClip::getDroppedFrames() {
  std::lock_guard<std::mutex> guard(state->lock);
  return state->dropped;
}

void HostVideoClip::play() {
  std::lock_guard<std::mutex> guard(state->lock);
  state->paused = false;
}

void HostVideoClip::pause() {
  std::lock_guard<std::mutex> guard(state->lock);
  state->paused = true;
}

bool HostVideoClip::isPaused() {
  std::lock_guard<std::mutex> guard(state->lock);
  return state->paused;
}

double HostVideoClip::getTimePosition() {
  std::lock_guard<std::mutex> guard(state->lock);
  // On a second pass, a clock of 12.0 with shownBase 10.0 reports 2.0.
  return state->clock - state->shownBase;
}

void HostVideoClip::seek(double seconds) {
  const double fps = state->fps;
  // The slack keeps a product that floating error leaves just below a whole number on that number.
  // The clock is then set to the exact seconds, so 2.03 s at 25 fps decodes from frame 50 with the
  // clock at 2.03.
  int frame = static_cast<int>(std::floor(std::max(seconds, 0.0) * fps + kTimeSlack));
  seekToFrame(frame);
  std::lock_guard<std::mutex> guard(state->lock);
  state->clock = std::max(seconds, 0.0);
}

// Empties the queue and clears ended and error, so waitForFrames waits for the new frames.
// seekBase 0 restarts pass timing at clock 0, and the clock is placed on the frame's start.
void HostVideoClip::seekToFrame(int frame) {
  {
    std::lock_guard<std::mutex> guard(state->lock);
    State& s = *state;
    frame = std::max(frame, 0);
    s.clearQueue();
    s.seekPending = true;
    s.seekFrame = frame;
    s.seekBase = 0;
    s.ended = false;
    s.error.clear();
    s.clock = frame / s.fps;
    s.shownBase = 0;
  }
  state->wakeWorker.notify_all();
}

void HostVideoClip::setLooping(bool looping) {
  {
    std::lock_guard<std::mutex> guard(state->lock);
    State& s = *state;
    // A restart happens only when looping is switched on for a clip that has ended cleanly and has
    // shown all its frames.
    const bool restart = looping && !s.looping && s.ended && s.readyCount == 0 && s.error.empty();
    s.looping = looping;
    if (!restart) return;
    // An ended clip set to loop starts its next pass now.
    s.seekPending = true;
    s.seekFrame = 0;
    // The new pass is based on the current clock, so its frame 0 is due immediately.
    s.seekBase = s.clock;
    s.ended = false;
  }
  state->wakeWorker.notify_all();
}

bool HostVideoClip::isLooping() {
  std::lock_guard<std::mutex> guard(state->lock);
  return state->looping;
}

void HostVideoClip::advance(double seconds) {
  std::lock_guard<std::mutex> guard(state->lock);
  // A paused clip's clock holds. At speed 2, a 0.016 s step moves the clock 0.032 s.
  if (!state->paused) state->clock += seconds * state->speed;
}

void HostVideoClip::setPlaybackSpeed(double speed) {
  std::lock_guard<std::mutex> guard(state->lock);
  state->speed = speed;
}

double HostVideoClip::getPlaybackSpeed() {
  std::lock_guard<std::mutex> guard(state->lock);
  return state->speed;
}

HostVideoManager::HostVideoManager(int decoderThreads)
    : m_decoderThreads(kThreadSanitizer ? 1 : std::max(decoderThreads, 0)) {}

HostVideoManager::~HostVideoManager() {
  std::vector<HostVideoClip*> clips;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // The list is swapped out under the lock, and each clip destructor, which joins a worker, runs
    // without m_lock held.
    clips.swap(m_clips);
  }
  for (HostVideoClip* clip : clips) delete clip;
}

// The source belongs to the clip only when creation succeeds. On failure the caller keeps it, and
// the reason is left in m_lastError.
HostVideoClip* HostVideoManager::createClip(HostVideoDataSource* source, int outputMode, int queueSize) {
  if (!source) return nullptr;
  auto state = std::make_unique<HostVideoClip::State>();
  state->source = source;
  state->name = source->getName() ? source->getName() : "";
  std::string failure;
  state->av = hostVideoLibrary(&failure);
  if (!state->av) failure = "Video: '" + state->name + "' cannot be played: " + failure;
  if (!state->av || !state->open(outputMode, queueSize, m_decoderThreads, &failure)) {
    state->source = nullptr;  // stays the caller's
    std::lock_guard<std::mutex> guard(m_lock);
    m_lastError = failure;
    return nullptr;
  }
  HostVideoClip::State* raw = state.get();
  auto* clip = new HostVideoClip(std::move(state));
  // The worker starts only after open succeeded; it uses the State through the raw pointer, and
  // the clip owns the State.
  raw->worker = std::thread([raw] { raw->run(); });
  std::lock_guard<std::mutex> guard(m_lock);
  m_clips.push_back(clip);
  return clip;
}

void HostVideoManager::destroyClip(HostVideoClip* clip) {
  if (!clip) return;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = std::find(m_clips.begin(), m_clips.end(), clip);
    // A clip not in the list, such as one already destroyed or made by another manager, is left
    // alone.
    if (it == m_clips.end()) return;
    m_clips.erase(it);
  }
  delete clip;
}

void HostVideoManager::update(double seconds) {
  std::lock_guard<std::mutex> guard(m_lock);
  // Every clip's clock moves by the same step while m_lock is held.
  for (HostVideoClip* clip : m_clips) clip->advance(seconds);
}

std::string HostVideoManager::lastError() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_lastError;
}

int HostVideoManager::clipCount() {
  std::lock_guard<std::mutex> guard(m_lock);
  return static_cast<int>(m_clips.size());
}

HostVideoFileSource::HostVideoFileSource(void* file, const char* name, uint64_t size)
    : m_file(file), m_name(name), m_size(size) {}

HostVideoFileSource* HostVideoFileSource::open(const char* path) {
  FILE* file = path ? std::fopen(path, "rb") : nullptr;
  if (!file) return nullptr;
  // The size is found by seeking to the end. If that seek fails, or ftell cannot tell the size,
  // the file is closed and no source is made.
  if (std::fseek(file, 0, SEEK_END) != 0) {
    std::fclose(file);
    return nullptr;
  }
  const long size = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  if (size < 0) {
    std::fclose(file);
    return nullptr;
  }
  return new HostVideoFileSource(file, path, static_cast<uint64_t>(size));
}

HostVideoFileSource::~HostVideoFileSource() { std::fclose(static_cast<FILE*>(m_file)); }

int HostVideoFileSource::read(void* buffer, int count) {
  // Zero is returned for an empty request, and readSource turns it into the end of the input.
  if (count <= 0) return 0;
  return static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(count), static_cast<FILE*>(m_file)));
}

void HostVideoFileSource::seek(uint64_t position) {
  // The position is cast to long for fseek, and the result of the seek is not checked.
  std::fseek(static_cast<FILE*>(m_file), static_cast<long>(position), SEEK_SET);
}

uint64_t HostVideoFileSource::getPosition() {
  const long at = std::ftell(static_cast<FILE*>(m_file));
  // A failed ftell reports position 0.
  return at < 0 ? 0 : static_cast<uint64_t>(at);
}
