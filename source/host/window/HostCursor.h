// System cursors from cursor files: the icon container with BMP or PNG images, read into 32-bit pixels with
// the hotspot of their directory entry, and a colour cursor of the window system made from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// One cursor picture: width x height words (alpha 24-31, red 16-23, green 8-15, blue 0-7), top row first.
struct HostCursorImage {
  int32_t width = 0, height = 0;
  int32_t hotX = 0, hotY = 0;
  std::vector<uint32_t> pixels;
};

// The largest picture of the file that reads, at most 256 x 256 pixels. False for a damaged file (sizes or
// offsets outside the file, absurd sizes, a hotspot outside the picture, an image that does not decode),
// with the reason.
bool hostReadCursorFile(const uint8_t* data, size_t size, HostCursorImage* image, std::string* reason);

class HostCursor {
 public:
  explicit HostCursor(HostCursorImage image) : m_image(std::move(image)) {}
  ~HostCursor();
  HostCursor(const HostCursor&) = delete;
  HostCursor& operator=(const HostCursor&) = delete;

  // Makes the system cursor on its first use (main thread) and makes it current; false when the window
  // system has no colour cursors.
  bool apply();
  const HostCursorImage& image() const { return m_image; }

 private:
  HostCursorImage m_image;
  void* m_cursor = nullptr;
  bool m_made = false;
};
