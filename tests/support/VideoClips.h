// Clips made for tests: flat colours per frame, with the alpha half of packed-alpha clips painted grey.
// Header only.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/video/HostVideoWriter.h"

struct ClipColour {
  uint8_t r, g, b;
  uint8_t alpha = 255;  // the grey of the right half when the clip packs its alpha
};

struct FlatClip {
  std::vector<ClipColour> colours;  // frame i shows colours[i % size]
  bool packedAlpha = false;
};

inline void paintFlatClip(int frame, uint8_t* rgb, int width, int height, void* user) {
  const FlatClip* clip = static_cast<const FlatClip*>(user);
  const ClipColour& c = clip->colours[frame % clip->colours.size()];
  const int half = width / 2;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      uint8_t* p = rgb + (size_t(y) * width + x) * 3;
      if (clip->packedAlpha && x >= half) {
        p[0] = p[1] = p[2] = c.alpha;
      } else {
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
      }
    }
}

// Writes the clip; the error text on failure.
inline std::string writeFlatClip(const std::string& path, const HostClipSpec& spec, const FlatClip& clip) {
  std::string error;
  if (!hostWriteClip(path.c_str(), spec, paintFlatClip, const_cast<FlatClip*>(&clip), &error)) return error;
  return std::string();
}

// Writes a 64x48 clip of `frames` frames, a key frame every 4, making its folder; the error text on failure.
inline std::string writeSmallClip(const std::filesystem::path& file, const FlatClip& clip, int frames) {
  std::filesystem::create_directories(file.parent_path());
  HostClipSpec spec;
  spec.width = 64;
  spec.height = 48;
  spec.frames = frames;
  spec.keyInterval = 4;
  return writeFlatClip(file.string(), spec, clip);
}

// Colours survive the trip through 4:2:0 video within a few steps.
constexpr int kClipColourTolerance = 4;

inline bool nearColour(int actual, int expected) { return std::abs(actual - expected) <= kClipColourTolerance; }
