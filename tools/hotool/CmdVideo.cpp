// hotool video info FILE: the picture, alpha, frame count and rate of a clip as the playback layer opens it.
// hotool video frame FILE N OUT.png: frame N decoded through the playback layer into a PNG file (with its
// alpha for a clip that packs its alpha beside the picture).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "HotoolCommand.h"
#include "HotoolImages.h"
#include "host/video/HostVideo.h"
#include "platform/KPixelImage.h"

namespace {

const char* const kUsage = "video info FILE | video frame FILE N OUT.png";
constexpr int kDecodeWaitMs = 60000;

// A clip of the file, or null with its message printed.
HostVideoClip* openClip(HostVideoManager& manager, const std::string& path) {
  HostVideoFileSource* source = HostVideoFileSource::open(path.c_str());
  if (!source) {
    std::fprintf(stderr, "Video: '%s' cannot be opened\n", path.c_str());
    return nullptr;
  }
  const int mode = hostVideoNameHasPackedAlpha(path.c_str()) ? HOST_VIDEO_RGBA : HOST_VIDEO_RGB;
  HostVideoClip* clip = manager.createClip(source, mode);
  if (!clip) {
    std::fprintf(stderr, "%s\n", manager.lastError().c_str());
    delete source;
  }
  return clip;
}

int info(const std::string& path) {
  HostVideoManager manager;
  HostVideoClip* clip = openClip(manager, path);
  if (!clip) return 1;
  std::printf("width=%d height=%d alpha=%d frames=%d fps=%g\n", clip->getFrameWidth(), clip->getHeight(),
              clip->hasPackedAlpha() ? 1 : 0, clip->getFrameCount(), clip->getFps());
  return 0;
}

int frame(const std::string& path, const std::string& numberText, const std::string& out) {
  char* end = nullptr;
  const long number = std::strtol(numberText.c_str(), &end, 10);
  if (numberText.empty() || *end || number < 0 || number > 1000000000) {
    std::fprintf(stderr, "usage: hotool %s\n", kUsage);
    return 2;
  }
  HostVideoManager manager;
  HostVideoClip* clip = openClip(manager, path);
  if (!clip) return 1;
  clip->seekToFrame(static_cast<int>(number));
  const HostVideoFrame* picture = clip->waitForFrame(kDecodeWaitMs) ? clip->getNextFrame() : nullptr;
  if (!picture) {
    const std::string error = clip->getError();
    if (!error.empty())
      std::fprintf(stderr, "%s\n", error.c_str());
    else
      std::fprintf(stderr, "Video: '%s' has no frame %ld (%d frames)\n", path.c_str(), number, clip->getFrameCount());
    return 1;
  }
  KPixelImage image;
  image.width = picture->width;
  image.height = picture->height;
  image.hasAlpha = picture->bytesPerPixel == 4 ? 1 : 0;
  image.pixels = new uint32_t[size_t(image.width) * image.height];
  hostVideoFrameToWords(picture, image.pixels);
  if (!image.hasAlpha) swapRedBlue(&image);
  return writeImageFile(&image, 3, out, "video") ? 0 : 1;
}

int runVideo(const std::vector<std::string>& args) {
  if (args.size() == 2 && args[0] == "info") return info(args[1]);
  if (args.size() == 4 && args[0] == "frame") return frame(args[1], args[2], args[3]);
  std::fprintf(stderr, "usage: hotool %s\n", kUsage);
  return 2;
}

}  // namespace

HOTOOL_COMMAND("video", kUsage, runVideo);
