// The movie libraries (FFmpeg's demuxers, codecs, scaler and utilities, and libyuv's colour conversions),
// loaded when the first clip is opened or written rather than when the program starts: a program that plays
// no movie never maps them. The video layer calls them only through this table.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}
#include <libyuv/convert_argb.h>

#include <string>

// X(library, function) for every entry point the video layer calls, by the library that exports it.
#define HOST_VIDEO_FUNCTIONS(X)                                                                                \
  X(avutil, av_dict_free) X(avutil, av_dict_set) X(avutil, av_dict_set_int) X(avutil, av_frame_alloc)         \
  X(avutil, av_frame_free) X(avutil, av_frame_get_buffer) X(avutil, av_frame_make_writable)                  \
  X(avutil, av_frame_move_ref) X(avutil, av_frame_unref) X(avutil, av_free) X(avutil, av_freep)              \
  X(avutil, av_log_set_level) X(avutil, av_malloc) X(avutil, av_max_alloc) X(avutil, av_opt_set)             \
  X(avutil, av_strerror)                                                                                     \
  X(swscale, sws_freeContext) X(swscale, sws_getCachedContext) X(swscale, sws_getContext) X(swscale, sws_scale) \
  X(avcodec, av_packet_alloc) X(avcodec, av_packet_free) X(avcodec, av_packet_rescale_ts)                    \
  X(avcodec, av_packet_unref) X(avcodec, avcodec_alloc_context3) X(avcodec, avcodec_find_encoder_by_name)    \
  X(avcodec, avcodec_flush_buffers) X(avcodec, avcodec_free_context) X(avcodec, avcodec_open2)               \
  X(avcodec, avcodec_parameters_from_context) X(avcodec, avcodec_parameters_to_context)                      \
  X(avcodec, avcodec_receive_frame) X(avcodec, avcodec_receive_packet) X(avcodec, avcodec_send_frame)        \
  X(avcodec, avcodec_send_packet)                                                                            \
  X(avformat, av_find_best_stream) X(avformat, av_interleaved_write_frame) X(avformat, av_read_frame)        \
  X(avformat, av_seek_frame) X(avformat, av_write_trailer) X(avformat, avformat_alloc_context)               \
  X(avformat, avformat_alloc_output_context2) X(avformat, avformat_close_input)                              \
  X(avformat, avformat_find_stream_info) X(avformat, avformat_flush) X(avformat, avformat_free_context)      \
  X(avformat, avformat_new_stream) X(avformat, avformat_open_input) X(avformat, avformat_write_header)       \
  X(avformat, avio_alloc_context) X(avformat, avio_closep) X(avformat, avio_context_free)                    \
  X(avformat, avio_open) X(avformat, avio_seek)                                                              \
  X(yuv, I420ToABGR) X(yuv, I420ToRAW) X(yuv, I444ToABGR) X(yuv, I444ToRAW) X(yuv, J420ToABGR)               \
  X(yuv, J420ToRAW)

namespace hostvideo {
using namespace libyuv;
#define HOST_VIDEO_TYPE(library, function) using function##Type = decltype(&function);
HOST_VIDEO_FUNCTIONS(HOST_VIDEO_TYPE)
#undef HOST_VIDEO_TYPE
}  // namespace hostvideo

// Each member has the name and the type of the function it points to.
struct HostVideoLibrary {
#define HOST_VIDEO_MEMBER(library, function) hostvideo::function##Type function = nullptr;
  HOST_VIDEO_FUNCTIONS(HOST_VIDEO_MEMBER)
#undef HOST_VIDEO_MEMBER
};

// The table, loading the libraries on the first call in the process (from the folder HO_VIDEO_LIBRARY_DIR
// names when it is set, else where the system finds them); null when they cannot be loaded or lack an entry
// point, with `*error` (when given) saying why. The outcome of the first call holds for the process.
const HostVideoLibrary* hostVideoLibrary(std::string* error = nullptr);

// The message of an FFmpeg error code.
std::string hostVideoErrorText(const HostVideoLibrary& av, int code);
