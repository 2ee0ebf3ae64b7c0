// Writes clips with FFmpeg's encoders (Theora in Ogg for ".ogv", H.264 in MP4 for ".mp4", 4:2:0), so that
// tests and benchmarks make the clips they play at run time.
#pragma once

#include <cstdint>
#include <string>

// Paints frame `frame` as rows of width x 3 bytes (red, green, blue).
using HostClipPainter = void (*)(int frame, uint8_t* rgb, int width, int height, void* user);

struct HostClipSpec {
  int width = 64;
  int height = 48;
  int fps = 25;
  int frames = 10;
  int keyInterval = 10;  // at most this many frames between key frames
};

// False with `*error` (when given) set when the clip cannot be written.
bool hostWriteClip(const char* path, const HostClipSpec& spec, HostClipPainter paint, void* user,
                   std::string* error);
