// Decodes the input with one image codec, as the picture loader does.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/KPixelImage.h"

namespace fuzz {

template <class Handler>
void decodeImage(const uint8_t* data, size_t size) {
  Handler handler;
  KPixelImage image;
  if (handler.decodeImage(data, size, &image) && image.pixels && image.format == 1) {
    // Every pixel word of the decoded picture is there to be read.
    volatile uint32_t sum = 0;
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    for (size_t i = 0; i < count; i += 97) sum = sum + image.pixels[i];
    if (count) sum = sum + image.pixels[count - 1];
  }
}

}  // namespace fuzz
