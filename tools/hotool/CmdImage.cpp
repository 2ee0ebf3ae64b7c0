// hotool image info|px|convert|diff: decode an image file by its extension, show it, re-encode it or count the
// pixels where two images of one size differ.
#include <squish.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "HotoolCommand.h"
#include "HotoolImages.h"
#include "platform/KPixelImage.h"
#include "platform/KResourceArchive.h"

namespace {

const char* const kUsage =
    "image info FILE | image px FILE X Y | image convert IN OUT | image diff A B TOLERANCE [X Y W H]...";

// Decodes `path` by its extension; prints a message and returns false when it cannot.
bool decodeFile(const std::string& path, KPixelImage* image, int* type) {
  *type = imageTypeOfPath(path.c_str());
  initDirectArchive();
  char* bytes = nullptr;
  uint32_t size = 0;
  if (!readWholeResource(path.c_str(), &bytes, &size)) {
    std::fprintf(stderr, "hotool image: cannot read '%s'\n", path.c_str());
    return false;
  }
  bool decoded = *type >= 0 && image->decode(*type, (const unsigned char*)bytes, size);
  delete[] bytes;
  if (!decoded) {
    std::fprintf(stderr, "hotool image: cannot decode '%s'\n", path.c_str());
    return false;
  }
  return true;
}

// DXT blocks become 32-bit words (decoder order) through libsquish.
void decompressBlocks(KPixelImage* image) {
  uint32_t* words = new uint32_t[(size_t)image->width * image->height];
  squish::DecompressImage((squish::u8*)words, image->width, image->height, image->pixels,
                          image->format == 2 ? squish::kDxt1 : squish::kDxt5);
  image->freePixels();
  image->pixels = words;
  image->format = 1;
  swapRedBlue(image);  // libsquish writes red, green, blue, alpha bytes
}

int info(const std::string& path) {
  KPixelImage image;
  int type;
  if (!decodeFile(path, &image, &type)) return 1;
  std::printf("type=%d fmt=%d w=%d h=%d alpha=%d hq=%d\n", type, image.format, image.width, image.height,
              image.hasAlpha, image.highQuality);
  return 0;
}

int pixel(const std::string& path, const std::string& xText, const std::string& yText) {
  KPixelImage image;
  int type;
  if (!decodeFile(path, &image, &type)) return 1;
  char* end = nullptr;
  long x = std::strtol(xText.c_str(), &end, 10);
  bool ok = *end == 0;
  long y = std::strtol(yText.c_str(), &end, 10);
  ok = ok && *end == 0;
  if (image.format != 1) {
    std::fprintf(stderr, "hotool image: '%s' holds compressed blocks, not pixel words\n", path.c_str());
    return 1;
  }
  if (!ok || x < 0 || y < 0 || x >= image.width || y >= image.height) {
    std::fprintf(stderr, "hotool image: no pixel (%s, %s) in a %dx%d image\n", xText.c_str(), yText.c_str(),
                 image.width, image.height);
    return 1;
  }
  std::printf("0x%08X\n", image.pixels[(size_t)y * image.width + x]);
  return 0;
}

int convert(const std::string& in, const std::string& out) {
  KPixelImage image;
  int type;
  if (!decodeFile(in, &image, &type)) return 1;
  int outType = imageTypeOfPath(out.c_str());
  if (outType < 0) {
    std::fprintf(stderr, "hotool image: unknown image type of '%s'\n", out.c_str());
    return 1;
  }
  if (image.format != 1) decompressBlocks(&image);
  // Encoders other than PNG with alpha (and PVR) read red from bits 0-7, as the frame capture stores it:
  // the decoded words are turned around so that the colours come out unchanged.
  if (!(outType == 3 && image.hasAlpha) && outType != 6) swapRedBlue(&image);
  return writeImageFile(&image, outType, out, "image") ? 0 : 1;
}

// Pixels of A and B (same size) whose red, green or blue differ by more than the tolerance, outside the
// excluded rectangles; prints differing=N pixels=M (M the pixels compared).
int diff(const std::vector<std::string>& args) {
  KPixelImage a, b;
  int type;
  if (!decodeFile(args[1], &a, &type) || !decodeFile(args[2], &b, &type)) return 1;
  if (a.format != 1 || b.format != 1 || a.width != b.width || a.height != b.height) {
    std::fprintf(stderr, "hotool image: '%s' and '%s' are not pixel images of one size\n", args[1].c_str(),
                 args[2].c_str());
    return 1;
  }
  const int tolerance = std::atoi(args[3].c_str());
  std::vector<int> boxes;
  for (size_t i = 4; i < args.size(); i++) boxes.push_back(std::atoi(args[i].c_str()));
  if (boxes.size() % 4 != 0) {
    std::fprintf(stderr, "usage: hotool %s\n", kUsage);
    return 2;
  }
  long differing = 0, compared = 0;
  for (int y = 0; y < a.height; y++) {
    for (int x = 0; x < a.width; x++) {
      bool excluded = false;
      for (size_t k = 0; k < boxes.size() && !excluded; k += 4)
        excluded = x >= boxes[k] && y >= boxes[k + 1] && x < boxes[k] + boxes[k + 2] && y < boxes[k + 1] + boxes[k + 3];
      if (excluded) continue;
      compared++;
      const uint32_t p = a.pixels[(size_t)y * a.width + x], q = b.pixels[(size_t)y * a.width + x];
      for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF)) > tolerance) {
          differing++;
          break;
        }
      }
    }
  }
  std::printf("differing=%ld pixels=%ld\n", differing, compared);
  return 0;
}

int runImage(const std::vector<std::string>& args) {
  if (args.size() >= 4 && args[0] == "diff") return diff(args);
  if (args.size() == 2 && args[0] == "info") return info(args[1]);
  if (args.size() == 4 && args[0] == "px") return pixel(args[1], args[2], args[3]);
  if (args.size() == 3 && args[0] == "convert") return convert(args[1], args[2]);
  std::fprintf(stderr, "usage: hotool %s\n", kUsage);
  return 2;
}

}  // namespace

HOTOOL_COMMAND("image", kUsage, runImage);
