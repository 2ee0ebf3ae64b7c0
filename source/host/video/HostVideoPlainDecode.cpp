/*
 * Counts the frames of a file's best video stream by running FFmpeg's send and receive decoding
 * loop to its end, with no conversion and no queue. Everything allocated along the way is released
 * at the single exit, whether or not decoding ever began, and a failed probe, stream lookup or
 * codec setup leaves the result at -1.
 */
#include "host/video/HostVideoPlainDecode.h"

#include "host/video/HostVideoLibrary.h"

int hostPlainDecodeFrames(const char* path, int decoderThreads) {
  const HostVideoLibrary* av = hostVideoLibrary();
  if (!av) return -1;
  AVFormatContext* format = nullptr;
  if (av->avformat_open_input(&format, path, nullptr, nullptr) < 0) return -1;
  int frames = -1;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = av->av_packet_alloc();
  AVFrame* frame = av->av_frame_alloc();
  const AVCodec* decoder = nullptr;
  const int stream = av->avformat_find_stream_info(format, nullptr) < 0
                         ? -1
                         : av->av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (stream >= 0 && packet && frame && (codec = av->avcodec_alloc_context3(decoder)) &&
      av->avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) >= 0) {
    codec->thread_count = decoderThreads;
    if (av->avcodec_open2(codec, decoder, nullptr) >= 0) {
      frames = 0;
      bool input = true;
      // The decoder is drained before each new packet. Frames are taken until it answers EAGAIN,
      // and only then is another packet read. Once the input ends, a null packet flushes it, so
      // the next answer that is neither a frame nor EAGAIN (the end of stream or an error) ends
      // the loop.
      while (true) {
        const int received = av->avcodec_receive_frame(codec, frame);
        if (received == 0) {
          frames++;
          av->av_frame_unref(frame);
          continue;
        }
        if (received != AVERROR(EAGAIN) || !input) break;
        if (av->av_read_frame(format, packet) < 0) {
          input = false;
          av->avcodec_send_packet(codec, nullptr);
          continue;
        }
        if (packet->stream_index == stream) av->avcodec_send_packet(codec, packet);
        av->av_packet_unref(packet);
      }
    }
  }
  av->av_frame_free(&frame);
  av->av_packet_free(&packet);
  av->avcodec_free_context(&codec);
  av->avformat_close_input(&format);
  return frames;
}
