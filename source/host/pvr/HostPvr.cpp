#include "host/pvr/HostPvr.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kVersion3 = 0x03525650;  // "PVR" 3, little-endian
constexpr size_t kHeaderSize = 52;

uint32_t readLE32(const unsigned char* p) { return (uint32_t)p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

bool isPowerOfTwo(uint32_t v) { return v && !(v & (v - 1)); }

// PVRTC format codes of the header's pixel format (high word 0).
enum { kPvrtc2Rgb = 0, kPvrtc2Rgba = 1, kPvrtc4Rgb = 2, kPvrtc4Rgba = 3 };

bool isPvrtc(uint64_t format) { return format <= kPvrtc4Rgba; }
bool isTwoBit(uint64_t format) { return format == kPvrtc2Rgb || format == kPvrtc2Rgba; }

// For a 32-bit layout: the byte index of red, green, blue and alpha (-1 for none); false for other layouts.
bool channelOrder(uint64_t format, int order[4]) {
  if ((format >> 32) != 0x08080808u) return false;
  order[0] = order[1] = order[2] = order[3] = -1;
  for (int i = 0; i < 4; i++) {
    char name = (char)((format >> (8 * i)) & 0xFF);
    int slot = name == 'r' ? 0 : name == 'g' ? 1 : name == 'b' ? 2 : name == 'a' ? 3 : name == 'x' ? -2 : -3;
    if (slot == -3 || (slot >= 0 && order[slot] != -1)) return false;
    if (slot >= 0) order[slot] = i;
  }
  return order[0] >= 0 && order[1] >= 0 && order[2] >= 0;
}

// Blocks per row and per column of a PVRTC level (at least 2 x 2).
void blockCounts(const HostPvrInfo& info, uint32_t* across, uint32_t* down) {
  uint32_t blockWidth = isTwoBit(info.pixelFormat) ? 8 : 4;
  *across = (uint32_t)info.width / blockWidth;
  *down = (uint32_t)info.height / 4;
  if (*across < 2) *across = 2;
  if (*down < 2) *down = 2;
}

// Index of block (x, y) in the Morton order of PVRTC data.
uint32_t twiddle(uint32_t x, uint32_t y, uint32_t across, uint32_t down) {
  uint32_t minimum = across < down ? across : down;
  uint32_t result = 0, shift = 0;
  for (uint32_t bit = 1; bit < minimum; bit <<= 1) {
    if (y & bit) result |= 1u << shift;
    shift++;
    if (x & bit) result |= 1u << shift;
    shift++;
  }
  uint32_t rest = across > down ? x : y;
  return result | ((rest / minimum) << shift);
}

// The two base colours of a block as 8-bit channels {red, green, blue, alpha}.
void baseColours(uint32_t colourWord, int a[4], int b[4]) {
  auto expand5 = [](int v) { return (v << 3) | (v >> 2); };
  auto expand4 = [](int v) { return (v << 4) | v; };
  auto expand3 = [](int v) { return (v << 5) | (v << 2) | (v >> 1); };
  uint32_t hi = colourWord >> 16, lo = colourWord & 0xFFFF;
  if (hi & 0x8000) {
    b[0] = expand5((hi >> 10) & 31), b[1] = expand5((hi >> 5) & 31), b[2] = expand5(hi & 31), b[3] = 255;
  } else {
    b[3] = expand3((hi >> 12) & 7);
    b[0] = expand4((hi >> 8) & 15), b[1] = expand4((hi >> 4) & 15), b[2] = expand4(hi & 15);
  }
  if (lo & 0x8000) {
    a[0] = expand5((lo >> 10) & 31), a[1] = expand5((lo >> 5) & 31);
    int blue = (lo >> 1) & 15;
    a[2] = expand5((blue << 1) | (blue >> 3)), a[3] = 255;
  } else {
    a[3] = expand3((lo >> 12) & 7);
    a[0] = expand4((lo >> 8) & 15), a[1] = expand4((lo >> 4) & 15);
    int blue = (lo >> 1) & 7;
    a[2] = expand4((blue << 1) | (blue >> 2));
  }
}

// PVRTC: two low-resolution colour images (one value per block, centred on the block) upscaled bilinearly
// with wrap-around, blended per pixel by a modulation weight 0..8 (punch-through pixels get alpha 0).
void decodePvrtc(const unsigned char* data, const HostPvrInfo& info, uint32_t* out) {
  const bool twoBit = isTwoBit(info.pixelFormat);
  const int blockWidth = twoBit ? 8 : 4, blockHeight = 4;
  uint32_t across, down;
  blockCounts(info, &across, &down);
  const int fullWidth = (int)across * blockWidth, fullHeight = (int)down * blockHeight;

  std::vector<int> colourA(across * down * 4), colourB(across * down * 4);
  std::vector<signed char> weight((size_t)fullWidth * fullHeight, -1);  // -1: not yet known
  std::vector<unsigned char> punch((size_t)fullWidth * fullHeight, 0);
  std::vector<unsigned char> fillMode((size_t)fullWidth * fullHeight, 0);
  static const signed char kWeights[4] = {0, 3, 5, 8};

  for (uint32_t by = 0; by < down; by++) {
    for (uint32_t bx = 0; bx < across; bx++) {
      const unsigned char* block = data + (size_t)twiddle(bx, by, across, down) * 8;
      uint32_t modulation = readLE32(block), colourWord = readLE32(block + 4);
      size_t index = (by * across + bx) * 4;
      baseColours(colourWord, &colourA[index], &colourB[index]);
      const bool modeFlag = colourWord & 1;
      const int x0 = (int)bx * blockWidth, y0 = (int)by * blockHeight;
      if (!twoBit) {
        for (int y = 0; y < 4; y++) {
          for (int x = 0; x < 4; x++) {
            int value = (modulation >> (2 * (y * 4 + x))) & 3;
            size_t at = (size_t)(y0 + y) * fullWidth + x0 + x;
            if (modeFlag) {
              weight[at] = value == 0 ? 0 : value == 3 ? 8 : 4;
              punch[at] = value == 2;
            } else {
              weight[at] = kWeights[value];
            }
          }
        }
      } else if (!modeFlag) {
        for (int y = 0; y < 4; y++)
          for (int x = 0; x < 8; x++)
            weight[(size_t)(y0 + y) * fullWidth + x0 + x] = ((modulation >> (y * 8 + x)) & 1) ? 8 : 0;
      } else {
        // Interpolated mode: 2-bit values on a checkerboard; the others come from their neighbours.
        int mode = 1;  // 1 both directions, 2 horizontal, 3 vertical
        if (modulation & 1) {
          mode = (modulation & (1u << 20)) ? 3 : 2;
          if (modulation & (1u << 21))
            modulation |= 1u << 20;
          else
            modulation &= ~(1u << 20);
        }
        if (modulation & 2)
          modulation |= 1;
        else
          modulation &= ~1u;
        for (int y = 0; y < 4; y++) {
          for (int x = 0; x < 8; x++) {
            size_t at = (size_t)(y0 + y) * fullWidth + x0 + x;
            fillMode[at] = (unsigned char)mode;
            if (((x ^ y) & 1) == 0) {
              weight[at] = kWeights[modulation & 3];
              modulation >>= 2;
            }
          }
        }
      }
    }
  }
  auto weightAt = [&](int x, int y) {
    x = (x + fullWidth) % fullWidth;
    y = (y + fullHeight) % fullHeight;
    int w = weight[(size_t)y * fullWidth + x];
    return w < 0 ? 0 : w;
  };
  if (twoBit) {
    for (int y = 0; y < fullHeight; y++) {
      for (int x = 0; x < fullWidth; x++) {
        size_t at = (size_t)y * fullWidth + x;
        if (weight[at] >= 0) continue;
        int mode = fillMode[at];
        int value;
        if (mode == 2)
          value = (weightAt(x - 1, y) + weightAt(x + 1, y) + 1) / 2;
        else if (mode == 3)
          value = (weightAt(x, y - 1) + weightAt(x, y + 1) + 1) / 2;
        else
          value = (weightAt(x - 1, y) + weightAt(x + 1, y) + weightAt(x, y - 1) + weightAt(x, y + 1) + 2) / 4;
        weight[at] = (signed char)(-1 - value);  // kept apart from the stored values until the pass ends
      }
    }
    for (signed char& w : weight)
      if (w < 0) w = (signed char)(-1 - w);
  }

  const int total = blockWidth * blockHeight;
  for (int y = 0; y < info.height; y++) {
    int fy = y - blockHeight / 2;
    int by0 = (fy >= 0 ? fy : fy - blockHeight + 1) / blockHeight;
    int v = fy - by0 * blockHeight;
    uint32_t rowTop = (uint32_t)((by0 + (int)down) % (int)down), rowBottom = (rowTop + 1) % down;
    for (int x = 0; x < info.width; x++) {
      int fx = x - blockWidth / 2;
      int bx0 = (fx >= 0 ? fx : fx - blockWidth + 1) / blockWidth;
      int u = fx - bx0 * blockWidth;
      uint32_t colLeft = (uint32_t)((bx0 + (int)across) % (int)across), colRight = (colLeft + 1) % across;
      const size_t p = (rowTop * across + colLeft) * 4, q = (rowTop * across + colRight) * 4;
      const size_t r = (rowBottom * across + colLeft) * 4, s = (rowBottom * across + colRight) * 4;
      const int wp = (blockWidth - u) * (blockHeight - v), wq = u * (blockHeight - v);
      const int wr = (blockWidth - u) * v, ws = u * v;
      const size_t at = (size_t)y * fullWidth + x;
      const int m = weight[at];
      int channel[4];
      for (int c = 0; c < 4; c++) {
        int a = (colourA[p + c] * wp + colourA[q + c] * wq + colourA[r + c] * wr + colourA[s + c] * ws);
        int b = (colourB[p + c] * wp + colourB[q + c] * wq + colourB[r + c] * wr + colourB[s + c] * ws);
        channel[c] = ((a * (8 - m) + b * m) + total * 4) / (total * 8);
      }
      if (punch[at]) channel[3] = 0;
      out[(size_t)y * info.width + x] =
          (uint32_t)channel[3] << 24 | (uint32_t)channel[0] << 16 | (uint32_t)channel[1] << 8 | (uint32_t)channel[2];
    }
  }
}

}  // namespace

bool hostPvrReadHeader(const unsigned char* data, size_t size, HostPvrInfo* info, const char** error) {
  const char* dummy;
  if (!error) error = &dummy;
  if (!data || size < kHeaderSize || readLE32(data) != kVersion3) {
    *error = "not a PVR version 3 file";
    return false;
  }
  uint64_t format = (uint64_t)readLE32(data + 8) | (uint64_t)readLE32(data + 12) << 32;
  uint32_t height = readLE32(data + 24), width = readLE32(data + 28), metadata = readLE32(data + 48);
  if (width == 0 || height == 0 || width > 32768 || height > 32768) {
    *error = "invalid size";
    return false;
  }
  int order[4];
  size_t bytes;
  if (isPvrtc(format)) {
    if (!isPowerOfTwo(width) || !isPowerOfTwo(height)) {
      *error = "PVRTC data needs power-of-two sizes";
      return false;
    }
    HostPvrInfo probe;
    probe.width = (int)width;
    probe.height = (int)height;
    probe.pixelFormat = format;
    uint32_t across, down;
    blockCounts(probe, &across, &down);
    bytes = (size_t)across * down * 8;
  } else if (channelOrder(format, order)) {
    bytes = (size_t)width * height * 4;
  } else {
    *error = "unsupported pixel format";
    return false;
  }
  if (metadata > size - kHeaderSize || bytes > size - kHeaderSize - metadata) {
    *error = "file is too short";
    return false;
  }
  info->width = (int)width;
  info->height = (int)height;
  info->pixelFormat = format;
  info->dataOffset = kHeaderSize + metadata;
  info->dataSize = bytes;
  return true;
}

void hostPvrDecode(const unsigned char* data, const HostPvrInfo& info, uint32_t* out) {
  const unsigned char* level = data + info.dataOffset;
  if (isPvrtc(info.pixelFormat)) {
    decodePvrtc(level, info, out);
    return;
  }
  int order[4];
  channelOrder(info.pixelFormat, order);
  for (size_t i = 0, n = (size_t)info.width * info.height; i < n; i++, level += 4) {
    uint32_t alpha = order[3] >= 0 ? level[order[3]] : 255;
    out[i] = alpha << 24 | (uint32_t)level[order[0]] << 16 | (uint32_t)level[order[1]] << 8 | level[order[2]];
  }
}
