/*
 * Encodes caller-painted frames into a Theora/Ogg or H.264/MP4 file. hostWriteClip checks the
 * settings, sets up the container, stream and encoder, opens the file and writes the header. It
 * then paints each frame into one RGB buffer, converts that into a single reusable YUV 4:2:0 frame
 * and passes it through Writer::send; a final null frame drains the encoder before the trailer.
 * Writer owns every FFmpeg object, so each early return through fail releases what was built so
 * far.
 */
#include "host/video/HostVideoWriter.h"

#include <cstring>
#include <vector>

#include "host/system/HostSystem.h"
#include "host/video/HostVideoLibrary.h"

namespace {

// A tail longer than the text never matches, so the pointer arithmetic stays inside the text.
bool endsWith(const char* text, const char* tail) {
  const size_t n = std::strlen(text), m = std::strlen(tail);
  return n >= m && std::strcmp(text + n - m, tail) == 0;
}

struct Writer {
  explicit Writer(const HostVideoLibrary* library) : av(library) {}
  const HostVideoLibrary* av;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* sws = nullptr;

  // Releases in reverse of the build order; the output file is closed only when avio_open had
  // opened it and set format->pb.
  ~Writer() {
    av->sws_freeContext(sws);
    av->av_packet_free(&packet);
    av->av_frame_free(&frame);
    av->avcodec_free_context(&codec);
    if (format) {
      if (format->pb) av->avio_closep(&format->pb);
      av->avformat_free_context(format);
    }
  }

  // Sends a frame (null: the end) and writes every packet the encoder gives back.
  bool send(AVFrame* input) {
    if (av->avcodec_send_frame(codec, input) < 0) return false;
    for (;;) {
      // EAGAIN means the encoder wants more input and EOF that the null frame has drained it; both
      // end this call with success. Packet times are rescaled from the codec's 1/fps units to the
      // stream's time base, which the muxer may have changed while writing the header.
      int result = av->avcodec_receive_packet(codec, packet);
      if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
      if (result < 0) return false;
      av->av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      if (av->av_interleaved_write_frame(format, packet) < 0) return false;
    }
  }
};

}  // namespace

bool hostWriteClip(const char* path, const HostClipSpec& spec, HostClipPainter paint, void* user,
                   std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = std::string("cannot write '") + (path ? path : "") + "': " + why;
    return false;
  };
  if (!path || !paint || spec.width < 2 || spec.height < 2 || spec.fps < 1 || spec.frames < 1)
    return fail("bad clip settings");
  const bool theora = endsWith(path, ".ogv");
  if (!theora && !endsWith(path, ".mp4")) return fail("the name must end in .ogv or .mp4");
  std::string why;
  const HostVideoLibrary* av = hostVideoLibrary(&why);
  if (!av) return fail(why.c_str());
  const AVCodec* encoder = av->avcodec_find_encoder_by_name(theora ? "libtheora" : "libx264");
  if (!encoder) return fail("no encoder for this kind of clip");

  Writer w(av);
  if (av->avformat_alloc_output_context2(&w.format, nullptr, theora ? "ogg" : "mp4", path) < 0 || !w.format)
    return fail("no container");
  w.stream = av->avformat_new_stream(w.format, nullptr);
  w.codec = av->avcodec_alloc_context3(encoder);
  if (!w.stream || !w.codec) return fail("out of memory");
  AVCodecContext* c = w.codec;
  c->width = spec.width;
  c->height = spec.height;
  // Frame i carries pts i in a 1/fps time base, so at 25 fps frame 50 is due at 2 seconds.
  c->time_base = AVRational{1, spec.fps};
  c->framerate = AVRational{spec.fps, 1};
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  // A key interval of 0 or less makes every frame a key frame.
  c->gop_size = spec.keyInterval > 0 ? spec.keyInterval : 1;
  c->thread_count = 1;
  if (theora) {
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->global_quality = FF_QP2LAMBDA * 10;
  } else {
    av->av_opt_set(c->priv_data, "preset", "ultrafast", 0);
    av->av_opt_set(c->priv_data, "crf", "6", 0);
  }
  // When the container keeps the codec headers in its own header, the encoder must be told before
  // it is opened.
  if (w.format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (av->avcodec_open2(c, encoder, nullptr) < 0) return fail("the encoder refused the settings");
  if (av->avcodec_parameters_from_context(w.stream->codecpar, c) < 0) return fail("out of memory");
  w.stream->time_base = c->time_base;
  w.stream->avg_frame_rate = c->framerate;
  if (av->avio_open(&w.format->pb, path, AVIO_FLAG_WRITE) < 0) return fail("the file cannot be created");
  hostNoteWrite(path);
  if (av->avformat_write_header(w.format, nullptr) < 0) return fail("the container header cannot be written");

  w.frame = av->av_frame_alloc();
  w.packet = av->av_packet_alloc();
  if (!w.frame || !w.packet) return fail("out of memory");
  w.frame->format = c->pix_fmt;
  w.frame->width = c->width;
  w.frame->height = c->height;
  if (av->av_frame_get_buffer(w.frame, 0) < 0) return fail("out of memory");
  w.sws = av->sws_getContext(spec.width, spec.height, AV_PIX_FMT_RGB24, spec.width, spec.height, AV_PIX_FMT_YUV420P,
                         SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
  if (!w.sws) return fail("no colour conversion");

  // One buffer of width x height x 3 bytes is reused for every frame; 64 x 48 gives 9216 bytes.
  std::vector<uint8_t> rgb(size_t(spec.width) * spec.height * 3);
  for (int i = 0; i < spec.frames; i++) {
    paint(i, rgb.data(), spec.width, spec.height, user);
    // The encoder may still hold references to the previous frame's buffers, so they are made
    // writable before the next conversion overwrites them.
    if (av->av_frame_make_writable(w.frame) < 0) return fail("out of memory");
    const uint8_t* planes[1] = {rgb.data()};
    const int strides[1] = {spec.width * 3};
    av->sws_scale(w.sws, planes, strides, 0, spec.height, w.frame->data, w.frame->linesize);
    w.frame->pts = i;
    if (!w.send(w.frame)) return fail("encoding failed");
  }
  if (!w.send(nullptr)) return fail("encoding failed");
  if (av->av_write_trailer(w.format) < 0) return fail("the container trailer cannot be written");
  return true;
}
