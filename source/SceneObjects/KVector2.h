// A point or vector of two floats.
#pragma once

struct KVector2 {
  float x = 0;
  float y = 0;
};
