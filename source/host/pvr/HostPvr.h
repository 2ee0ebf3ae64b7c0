// A reader of PVR textures (version 3 header): the top level of uncompressed 32-bit layouts and of PVRTC
// 2 and 4 bits-per-pixel data, decoded to 32-bit words (alpha 24-31, red 16-23, green 8-15, blue 0-7);
// and a writer of PVRTC 4 bits-per-pixel files from such words.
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

// Bytes of the file hostPvrEncode writes for a width x height picture: the 52-byte header and 8 bytes per
// 4 x 4 block, with at least 2 x 2 blocks. 0 when that size cannot be written (sides must be powers of two
// up to 32768, at most 2^26 pixels); `error` (when given) then gets a short text for the log.
size_t hostPvrEncodedSize(int width, int height, const char** error);

// Writes a whole PVR version 3 file (one level, surface and face, no metadata) of PVRTC 4 bits-per-pixel RGBA
// data for `pixels` (width x height words, top row first) into `out`, which holds hostPvrEncodedSize bytes;
// false (nothing written) for a size hostPvrEncodedSize refuses.
bool hostPvrEncode(const uint32_t* pixels, int width, int height, unsigned char* out);
