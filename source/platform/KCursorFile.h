// Cursor files: the icon container with BMP or PNG images, read into 32-bit pixels with the hotspot of
// their directory entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/window/HostCursor.h"

// The largest picture of the file that reads, at most 256 x 256 pixels. False for a damaged file (sizes or
// offsets outside the file, absurd sizes, a hotspot outside the picture, an image that does not decode),
// with the reason.
bool readCursorFile(const uint8_t* data, size_t size, HostCursorImage* image, std::string* reason);

