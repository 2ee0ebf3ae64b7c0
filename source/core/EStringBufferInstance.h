// One block of the string pool: texts stored NUL-terminated one after the other, never moved or freed
// before the pool goes.
#pragma once

#include <cstdint>

struct EStringBufferInstance {
  static constexpr uint32_t kSize = 65536;

  uint32_t used;  // bytes in use
  char text[kSize];
};
