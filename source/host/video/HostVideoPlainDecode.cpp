#include "host/video/HostVideoPlainDecode.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

int hostPlainDecodeFrames(const char* path, int decoderThreads) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path, nullptr, nullptr) < 0) return -1;
  int frames = -1;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  const AVCodec* decoder = nullptr;
  const int stream = avformat_find_stream_info(format, nullptr) < 0
                         ? -1
                         : av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (stream >= 0 && packet && frame && (codec = avcodec_alloc_context3(decoder)) &&
      avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) >= 0) {
    codec->thread_count = decoderThreads;
    if (avcodec_open2(codec, decoder, nullptr) >= 0) {
      frames = 0;
      bool input = true;
      while (true) {
        const int received = avcodec_receive_frame(codec, frame);
        if (received == 0) {
          frames++;
          av_frame_unref(frame);
          continue;
        }
        if (received != AVERROR(EAGAIN) || !input) break;
        if (av_read_frame(format, packet) < 0) {
          input = false;
          avcodec_send_packet(codec, nullptr);
          continue;
        }
        if (packet->stream_index == stream) avcodec_send_packet(codec, packet);
        av_packet_unref(packet);
      }
    }
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&codec);
  avformat_close_input(&format);
  return frames;
}
