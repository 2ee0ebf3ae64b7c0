// hotool splash OUT.png WxH BACK FORE: a splash picture for the sample game, the background colour with a
// centred diamond in the foreground colour (colours as RRGGBB).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "HotoolCommand.h"
#include "platform/KPixelImage.h"

namespace {

const char* const kUsage = "splash OUT.png WxH BACK FORE";

bool parseColour(const std::string& text, uint32_t* out) {
  char* end = nullptr;
  unsigned long value = std::strtoul(text.c_str(), &end, 16);
  if (text.size() != 6 || *end) return false;
  *out = 0xFF000000u | (uint32_t)value;
  return true;
}

int runSplash(const std::vector<std::string>& args) {
  int width = 0, height = 0;
  uint32_t back = 0, fore = 0;
  if (args.size() != 4 || std::sscanf(args[1].c_str(), "%dx%d", &width, &height) != 2 || width < 1 || height < 1 ||
      width > 4096 || height > 4096 || !parseColour(args[2], &back) || !parseColour(args[3], &fore)) {
    std::fprintf(stderr, "usage: hotool %s\n", kUsage);
    return 2;
  }
  KPixelImage image;
  image.width = width;
  image.height = height;
  image.hasAlpha = 1;
  image.pixels = new uint32_t[(size_t)width * height];
  // The diamond reaches a third of the smaller side from the centre.
  float radius = (width < height ? width : height) / 3.0f;
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      float dx = std::abs(x + 0.5f - width / 2.0f), dy = std::abs(y + 0.5f - height / 2.0f);
      image.pixels[(size_t)y * width + x] = dx + dy <= radius ? fore : back;
    }
  }
  unsigned char* data = nullptr;
  size_t size = 0;
  if (!image.encode(&data, &size, 3)) {
    std::fprintf(stderr, "hotool splash: cannot encode\n");
    return 1;
  }
  std::FILE* file = std::fopen(args[0].c_str(), "wb");
  bool written = file && std::fwrite(data, 1, size, file) == size;
  if (file) written = std::fclose(file) == 0 && written;
  delete[] data;
  if (!written) {
    std::fprintf(stderr, "hotool splash: cannot write '%s'\n", args[0].c_str());
    return 1;
  }
  return 0;
}

}  // namespace

HOTOOL_COMMAND("splash", kUsage, runSplash);
