#include "host/pvr/HostPvr.h"

#include <cmath>
#include <cstdlib>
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

// A stored field of 5, 4 or 3 bits widened to 8 by repeating its bits.
int expand5(int v) { return (v << 3) | (v >> 2); }
int expand4(int v) { return (v << 4) | v; }
int expand3(int v) { return (v << 5) | (v << 2) | (v >> 1); }

// The two base colours of a block as 8-bit channels {red, green, blue, alpha}.
void baseColours(uint32_t colourWord, int a[4], int b[4]) {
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

// Writing PVRTC 4 bpp.
constexpr int kMaxEncodeSide = 32768;
constexpr int64_t kMaxEncodePixels = (int64_t)1 << 26;
constexpr uint32_t kChannelTypeCode = 10;  // of the header's channel type field

void writeLE32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = (unsigned char)(v >> (8 * i));
}

// The stored fields of a base colour, by how the decoder widens them to 8 bits: 5, 4 and 3 bits, and the
// blue of colour A (4 bits opaque, 3 bits translucent).
enum Field { kField5, kField4, kField3, kFieldBlueA4, kFieldBlueA3, kFieldCount };

struct FieldTables {
  unsigned char level[kFieldCount][32];     // 8-bit level of each code
  unsigned char nearest[kFieldCount][256];  // code whose level is nearest to each 8-bit value
  FieldTables() {
    const int bits[kFieldCount] = {5, 4, 3, 4, 3};
    for (int f = 0; f < kFieldCount; f++) {
      for (int q = 0; q < (1 << bits[f]); q++) {
        int v = f == kField5 ? expand5(q) : f == kField4 ? expand4(q) : f == kField3 ? expand3(q)
              : f == kFieldBlueA4 ? expand5((q << 1) | (q >> 3)) : expand4((q << 1) | (q >> 2));
        level[f][q] = (unsigned char)v;
      }
      for (int v = 0; v < 256; v++) {
        int best = 0;
        for (int q = 1; q < (1 << bits[f]); q++)
          if (std::abs(level[f][q] - v) < std::abs(level[f][best] - v)) best = q;
        nearest[f][v] = (unsigned char)best;
      }
    }
  }
};

const FieldTables& fieldTables() {
  static const FieldTables tables;
  return tables;
}

// Packs colour {red, green, blue, alpha} (0..255) as the 16-bit colour B or colour A (mode bit clear): opaque
// when its alpha is nearest to the top 3-bit level, translucent otherwise. `level` gets what the decoder reads.
uint32_t packColour(const float colour[4], bool colourA, int level[4]) {
  const FieldTables& t = fieldTables();
  int v[4];
  for (int c = 0; c < 4; c++) {
    long rounded = std::lround(colour[c]);
    v[c] = rounded < 0 ? 0 : rounded > 255 ? 255 : (int)rounded;
  }
  auto code = [&](Field f, int c) {
    int q = t.nearest[f][v[c]];
    level[c] = t.level[f][q];
    return (uint32_t)q;
  };
  if (t.nearest[kField3][v[3]] == 7) {
    level[3] = 255;
    uint32_t word = 0x8000u | code(kField5, 0) << 10 | code(kField5, 1) << 5;
    return colourA ? word | code(kFieldBlueA4, 2) << 1 : word | code(kField5, 2);
  }
  uint32_t word = code(kField3, 3) << 12 | code(kField4, 0) << 8 | code(kField4, 1) << 4;
  return colourA ? word | code(kFieldBlueA3, 2) << 1 : word | code(kField4, 2);
}

// Chooses the two base colours of every block and the modulation of every pixel so that the decoder above
// reproduces the picture: first colours along each block's principal axis, then passes that refine them
// by least squares against the bilinear upscale (each block in turn, its neighbours fixed), each pass
// followed by packing and a new choice of modulation; the packing with the smallest squared error is kept.
class PvrtcEncoder {
 public:
  PvrtcEncoder(const uint32_t* pixels, int width, int height) : pixels_(pixels), width_(width), height_(height) {
    HostPvrInfo info;
    info.width = width;
    info.height = height;
    info.pixelFormat = kPvrtc4Rgba;
    blockCounts(info, &across_, &down_);
    fullWidth_ = (int)across_ * 4;
    fullHeight_ = (int)down_ * 4;
    const size_t blocks = (size_t)across_ * down_;
    endA_.resize(blocks * 4);
    endB_.resize(blocks * 4);
    levelA_.resize(blocks * 4);
    levelB_.resize(blocks * 4);
    colour_.resize(blocks);
    modulation_.resize(blocks);
  }

  void encode(unsigned char* out) {
    initialColours();
    packAll();
    int64_t bestError = chooseModulation();
    std::vector<uint32_t> bestColour = colour_, bestModulation = modulation_;
    for (int pass = 0; pass < 2; pass++) {
      refine();
      packAll();
      int64_t error = chooseModulation();
      if (error < bestError) {
        bestError = error;
        bestColour = colour_;
        bestModulation = modulation_;
      }
    }
    for (uint32_t by = 0; by < down_; by++) {
      for (uint32_t bx = 0; bx < across_; bx++) {
        unsigned char* block = out + (size_t)twiddle(bx, by, across_, down_) * 8;
        writeLE32(block, bestModulation[by * across_ + bx]);
        writeLE32(block + 4, bestColour[by * across_ + bx]);
      }
    }
  }

 private:
  // The four blocks whose colours reach pixel (x, y) of the block area and their weights (sum 16).
  struct Taps {
    uint32_t block[4];
    int weight[4];
  };

  Taps taps(int x, int y) const {
    int fx = x - 2, fy = y - 2;
    int bx0 = fx >= 0 ? fx / 4 : -1, by0 = fy >= 0 ? fy / 4 : -1;
    int u = fx - bx0 * 4, v = fy - by0 * 4;
    uint32_t left = (uint32_t)(bx0 + (int)across_) % across_, right = (left + 1) % across_;
    uint32_t top = (uint32_t)(by0 + (int)down_) % down_, bottom = (top + 1) % down_;
    return {{top * across_ + left, top * across_ + right, bottom * across_ + left, bottom * across_ + right},
            {(4 - u) * (4 - v), u * (4 - v), (4 - u) * v, u * v}};
  }

  // The picture's channels {red, green, blue, alpha} at pixel (x, y) of the block area; a picture smaller
  // than the area repeats (its sides divide the area's).
  void target(int x, int y, int out[4]) const {
    uint32_t word = pixels_[(size_t)(y % height_) * width_ + (size_t)(x % width_)];
    out[0] = (word >> 16) & 0xFF, out[1] = (word >> 8) & 0xFF, out[2] = word & 0xFF, out[3] = word >> 24;
  }

  // Modulation weight 0..8 of pixel `index` (0..15) of a block; `punch` for a punch-through pixel.
  int weightOf(uint32_t block, int index, bool* punch) const {
    static const int kWeights[4] = {0, 3, 5, 8};
    int value = (modulation_[block] >> (2 * index)) & 3;
    *punch = false;
    if (!(colour_[block] & 1)) return kWeights[value];
    *punch = value == 2;
    return value == 0 ? 0 : value == 3 ? 8 : 4;
  }

  void initialColours() {
    for (uint32_t by = 0; by < down_; by++) {
      for (uint32_t bx = 0; bx < across_; bx++) {
        float samples[16][4], mean[4] = {0, 0, 0, 0};
        for (int i = 0; i < 16; i++) {
          int channel[4];
          target((int)bx * 4 + i % 4, (int)by * 4 + i / 4, channel);
          for (int c = 0; c < 4; c++) {
            samples[i][c] = (float)channel[c];
            mean[c] += samples[i][c] / 16;
          }
        }
        float cov[4][4] = {};
        for (auto& s : samples)
          for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++) cov[r][c] += (s[r] - mean[r]) * (s[c] - mean[c]);
        // Principal axis by power iteration from the column of the widest channel.
        int widest = 0;
        for (int c = 1; c < 4; c++)
          if (cov[c][c] > cov[widest][widest]) widest = c;
        float axis[4] = {cov[0][widest], cov[1][widest], cov[2][widest], cov[3][widest]};
        float length = 0;
        for (int iteration = 0; iteration < 8; iteration++) {
          float next[4] = {0, 0, 0, 0};
          for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++) next[r] += cov[r][c] * axis[c];
          length = std::sqrt(next[0] * next[0] + next[1] * next[1] + next[2] * next[2] + next[3] * next[3]);
          if (length < 1e-6f) break;
          for (int c = 0; c < 4; c++) axis[c] = next[c] / length;
        }
        // The samples furthest apart along the axis are the first two colours, the darker one A, so that
        // neighbouring blocks, whose colours blend, keep their ends in the same order.
        int low = 0, high = 0;
        if (length >= 1e-6f) {
          if (axis[0] * 3 + axis[1] * 6 + axis[2] + axis[3] * 4 < 0)
            for (float& c : axis) c = -c;
          float lowest = 0, highest = 0;
          for (int i = 0; i < 16; i++) {
            float t = 0;
            for (int c = 0; c < 4; c++) t += (samples[i][c] - mean[c]) * axis[c];
            if (i == 0 || t < lowest) lowest = t, low = i;
            if (i == 0 || t > highest) highest = t, high = i;
          }
        }
        const size_t at = ((size_t)by * across_ + bx) * 4;
        for (int c = 0; c < 4; c++) {
          endA_[at + c] = samples[low][c];
          endB_[at + c] = samples[high][c];
        }
      }
    }
  }

  static float clampLevel(float v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

  void packAll() {
    for (size_t block = 0; block < colour_.size(); block++)
      colour_[block] = packColour(&endB_[block * 4], false, &levelB_[block * 4]) << 16 |
                       packColour(&endA_[block * 4], true, &levelA_[block * 4]);
  }

  // Picks each pixel's modulation and each block's mode for the packed colours, exactly as the decoder
  // blends them; returns the squared error over all channels of the block area.
  int64_t chooseModulation() {
    int64_t total = 0;
    for (uint32_t by = 0; by < down_; by++)
      for (uint32_t bx = 0; bx < across_; bx++) total += chooseBlockModulation(bx, by);
    return total;
  }

  int64_t chooseBlockModulation(uint32_t bx, uint32_t by) {
    static const int kWeights[4] = {0, 3, 5, 8};
    int64_t error[2] = {0, 0};
    uint32_t word[2] = {0, 0};
    for (int i = 0; i < 16; i++) {
      const int x = (int)bx * 4 + i % 4, y = (int)by * 4 + i / 4;
      const Taps t = taps(x, y);
      int a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0}, want[4];
      for (int k = 0; k < 4; k++) {
        for (int c = 0; c < 4; c++) {
          a[c] += levelA_[t.block[k] * 4 + c] * t.weight[k];
          b[c] += levelB_[t.block[k] * 4 + c] * t.weight[k];
        }
      }
      target(x, y, want);
      auto cost = [&](int m, bool punch) {
        int sum = 0;
        for (int c = 0; c < 4; c++) {
          int value = (punch && c == 3) ? 0 : (a[c] * (8 - m) + b[c] * m + 64) / 128;
          sum += (value - want[c]) * (value - want[c]);
        }
        return sum;
      };
      for (int mode = 0; mode < 2; mode++) {
        int bestValue = 0, bestCost = -1;
        for (int value = 0; value < 4; value++) {
          int c = mode == 0 ? cost(kWeights[value], false)
                            : cost(value == 0 ? 0 : value == 3 ? 8 : 4, value == 2);
          if (bestCost < 0 || c < bestCost) bestCost = c, bestValue = value;
        }
        error[mode] += bestCost;
        word[mode] |= (uint32_t)bestValue << (2 * i);
      }
    }
    const size_t block = (size_t)by * across_ + bx;
    const int mode = error[1] < error[0] ? 1 : 0;
    modulation_[block] = word[mode];
    colour_[block] = (colour_[block] & ~1u) | (uint32_t)mode;
    return error[mode];
  }

  // One pass over the blocks: each block's two colours move to the least-squares best for the pixels they
  // reach (7 x 7 around the block), with the current modulation and the other blocks' colours.
  void refine() {
    for (uint32_t by = 0; by < down_; by++) {
      for (uint32_t bx = 0; bx < across_; bx++) {
        const uint32_t self = by * across_ + bx;
        double aa = 1e-3, ab = 0, bb = 1e-3, ar[4] = {0, 0, 0, 0}, br[4] = {0, 0, 0, 0};
        for (int dy = -1; dy <= 5; dy++) {
          for (int dx = -1; dx <= 5; dx++) {
            const int x = ((int)bx * 4 + dx + fullWidth_) % fullWidth_;
            const int y = ((int)by * 4 + dy + fullHeight_) % fullHeight_;
            const Taps t = taps(x, y);
            int own = 0;
            for (int k = 0; k < 4; k++)
              if (t.block[k] == self) own += t.weight[k];
            if (own == 0) continue;
            bool punch;
            const uint32_t home = (uint32_t)(y / 4) * across_ + (uint32_t)(x / 4);
            const double mu = weightOf(home, (y % 4) * 4 + x % 4, &punch) / 8.0;
            if (punch) continue;
            int want[4];
            target(x, y, want);
            const double alpha = own / 16.0 * (1 - mu), beta = own / 16.0 * mu;
            for (int c = 0; c < 4; c++) {
              double decoded = 0;
              for (int k = 0; k < 4; k++)
                decoded += t.weight[k] / 16.0 * ((1 - mu) * endA_[t.block[k] * 4 + c] + mu * endB_[t.block[k] * 4 + c]);
              const double residual = want[c] - decoded;
              ar[c] += alpha * residual;
              br[c] += beta * residual;
            }
            aa += alpha * alpha;
            ab += alpha * beta;
            bb += beta * beta;
          }
        }
        const double det = aa * bb - ab * ab;
        for (int c = 0; c < 4; c++) {
          const double moveA = (bb * ar[c] - ab * br[c]) / det, moveB = (aa * br[c] - ab * ar[c]) / det;
          endA_[self * 4 + c] = clampLevel((float)(endA_[self * 4 + c] + moveA));
          endB_[self * 4 + c] = clampLevel((float)(endB_[self * 4 + c] + moveB));
        }
      }
    }
  }

  const uint32_t* pixels_;
  int width_, height_, fullWidth_ = 0, fullHeight_ = 0;
  uint32_t across_ = 0, down_ = 0;
  std::vector<float> endA_, endB_;     // unpacked colours {red, green, blue, alpha} per block
  std::vector<int> levelA_, levelB_;   // the packed colours as the decoder reads them
  std::vector<uint32_t> colour_, modulation_;
};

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

size_t hostPvrEncodedSize(int width, int height, const char** error) {
  const char* dummy;
  if (!error) error = &dummy;
  if (width <= 0 || height <= 0 || width > kMaxEncodeSide || height > kMaxEncodeSide ||
      (int64_t)width * height > kMaxEncodePixels) {
    *error = "invalid size";
    return 0;
  }
  if (!isPowerOfTwo((uint32_t)width) || !isPowerOfTwo((uint32_t)height)) {
    *error = "PVRTC data needs power-of-two sizes";
    return 0;
  }
  HostPvrInfo info;
  info.width = width;
  info.height = height;
  info.pixelFormat = kPvrtc4Rgba;
  uint32_t across, down;
  blockCounts(info, &across, &down);
  return kHeaderSize + (size_t)across * down * 8;
}

bool hostPvrEncode(const uint32_t* pixels, int width, int height, unsigned char* out) {
  if (!pixels || !out || !hostPvrEncodedSize(width, height, nullptr)) return false;
  // version, flags, pixel format (two words), colour space, channel type, height, width, depth, surfaces,
  // faces, levels, metadata bytes
  const uint32_t header[13] = {kVersion3, 0, kPvrtc4Rgba, 0, 0, kChannelTypeCode, (uint32_t)height, (uint32_t)width,
                               1, 1, 1, 1, 0};
  for (int i = 0; i < 13; i++) writeLE32(out + 4 * i, header[i]);
  PvrtcEncoder(pixels, width, height).encode(out + kHeaderSize);
  return true;
}
