// A colour cursor of the window system, made from a cursor picture (read by the platform layer).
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
