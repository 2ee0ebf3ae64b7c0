// A reader of PVR textures (version 3 header): the top level of uncompressed 32-bit layouts and of PVRTC
// 2 and 4 bits-per-pixel data, decoded to 32-bit words (alpha 24-31, red 16-23, green 8-15, blue 0-7).
#pragma once

#include <cstddef>
#include <cstdint>

struct HostPvrInfo {
  int width = 0;
  int height = 0;
  uint64_t pixelFormat = 0;
  size_t dataOffset = 0;  // of the top level in the file
  size_t dataSize = 0;    // bytes of the top level
};

// Parses and checks the header: a known format whose top level lies whole inside the buffer.
// On failure `error` (when given) gets a short text for the log.
bool hostPvrReadHeader(const unsigned char* data, size_t size, HostPvrInfo* info, const char** error);

// Decodes the top level described by `info` into `out` (width x height words).
void hostPvrDecode(const unsigned char* data, const HostPvrInfo& info, uint32_t* out);
