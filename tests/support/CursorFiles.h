// Cursor files written byte by byte: the icon container's directory and bitmap pictures with their masks.
// Header only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace cursor_files {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void put32(Bytes& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
inline void set32(Bytes& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

struct Picture {
  int width, height, hotX, hotY;
  Bytes data;
};

// A cursor file (type 2) of the pictures, each with its directory entry.
inline Bytes cursorFile(const std::vector<Picture>& pictures, uint32_t type = 2) {
  Bytes out;
  put16(out, 0);
  put16(out, type);
  put16(out, static_cast<uint32_t>(pictures.size()));
  size_t offset = 6 + 16 * pictures.size();
  for (const Picture& p : pictures) {
    out.push_back(static_cast<uint8_t>(p.width & 0xFF));
    out.push_back(static_cast<uint8_t>(p.height & 0xFF));
    out.push_back(0);
    out.push_back(0);
    put16(out, p.hotX);
    put16(out, p.hotY);
    put32(out, static_cast<uint32_t>(p.data.size()));
    put32(out, static_cast<uint32_t>(offset));
    offset += p.data.size();
  }
  for (const Picture& p : pictures) out.insert(out.end(), p.data.begin(), p.data.end());
  return out;
}

// A bitmap of an icon container: header with twice the height, colour rows bottom first, then the mask rows.
inline Bytes dib(int width, int height, int bits, const std::function<uint32_t(int, int)>& colour,
          const std::function<bool(int, int)>& masked) {
  Bytes out;
  put32(out, 40);
  put32(out, width);
  put32(out, 2 * height);
  put16(out, 1);
  put16(out, bits);
  for (int i = 0; i < 6; i++) put32(out, 0);
  const size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
  for (int y = height - 1; y >= 0; y--) {
    Bytes row(stride, 0);
    for (int x = 0; x < width; x++) {
      const uint32_t c = colour(x, y);
      for (int b = 0; b < bits / 8; b++) row[x * (bits / 8) + b] = static_cast<uint8_t>(c >> (8 * b));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  const size_t maskStride = ((static_cast<size_t>(width) + 31) / 32) * 4;
  for (int y = height - 1; y >= 0; y--) {
    Bytes row(maskStride, 0);
    for (int x = 0; x < width; x++)
      if (masked(x, y)) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

}  // namespace cursor_files
