// make_clip OUT WIDTH HEIGHT FPS COLOUR...: writes a clip (".ogv" Theora or ".mp4" H.264) of one flat frame
// per colour, RRGGBB; RRGGBB:AA also paints the right half grey AA, the alpha of a packed-alpha clip.
// The command-line checks make their clips with it.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/video/HostVideoWriter.h"

namespace {

struct Frame {
  uint8_t rgb[3];
  int alpha = -1;  // -1: the whole frame is the colour
};

void paint(int index, uint8_t* rgb, int width, int height, void* user) {
  const Frame& frame = (*static_cast<std::vector<Frame>*>(user))[index];
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      uint8_t* p = rgb + (size_t(y) * width + x) * 3;
      const bool alphaHalf = frame.alpha >= 0 && x >= width / 2;
      for (int c = 0; c < 3; c++) p[c] = alphaHalf ? uint8_t(frame.alpha) : frame.rgb[c];
    }
}

bool parseColour(const std::string& text, Frame* out) {
  if (text.size() != 6 && !(text.size() == 9 && text[6] == ':')) return false;
  char* end = nullptr;
  const std::string colour = text.substr(0, 6);
  const unsigned long value = std::strtoul(colour.c_str(), &end, 16);
  if (*end) return false;
  for (int c = 0; c < 3; c++) out->rgb[c] = uint8_t(value >> (16 - 8 * c));
  if (text.size() == 9) {
    const std::string alpha = text.substr(7);
    out->alpha = int(std::strtoul(alpha.c_str(), &end, 16));
    if (*end) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: make_clip OUT WIDTH HEIGHT FPS RRGGBB[:AA]...\n");
    return 2;
  }
  HostClipSpec spec;
  spec.width = std::atoi(argv[2]);
  spec.height = std::atoi(argv[3]);
  spec.fps = std::atoi(argv[4]);
  std::vector<Frame> frames;
  for (int i = 5; i < argc; i++) {
    Frame frame;
    if (!parseColour(argv[i], &frame)) {
      std::fprintf(stderr, "make_clip: bad colour '%s'\n", argv[i]);
      return 2;
    }
    frames.push_back(frame);
  }
  spec.frames = int(frames.size());
  std::string error;
  if (!hostWriteClip(argv[1], spec, paint, &frames, &error)) {
    std::fprintf(stderr, "make_clip: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
