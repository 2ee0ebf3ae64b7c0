// A decoded picture and the image-type table of the codecs.
#pragma once

#include <cstddef>
#include <cstdint>

class KPixelImage {
 public:
  KPixelImage() = default;
  ~KPixelImage() { freePixels(); }
  KPixelImage(const KPixelImage&) = delete;
  KPixelImage& operator=(const KPixelImage&) = delete;

  // Decodes `data` with the codec of image `type` (0-7, see imageTypeOfPath). The data stays the caller's.
  // On failure the fields are unchanged; on success earlier pixels are not freed (free them first).
  bool decode(int type, const unsigned char* data, size_t size);
  // Encodes into a new[] buffer freed by the caller with delete[]: 1 JPEG, 2 TGA, 3 PNG, 4 GIF, 5 DDS, 6 PVR,
  // anything else BMP.
  bool encode(unsigned char** outData, size_t* outSize, int type);
  // Resamples format-1 pixels in place.
  void rescale(int newWidth, int newHeight);
  void freePixels();

  // 1: 32-bit words (alpha 24-31, red 16-23, green 8-15, blue 0-7); 2: DXT1 blocks; 3: DXT5 blocks.
  int32_t format = 1;
  int32_t width = 0;
  int32_t height = 0;
  uint8_t hasAlpha = 0;
  uint8_t highQuality = 1;
  // width x height words, top row first (format 1), or the top-level blocks (formats 2, 3).
  // Allocated with new uint32_t[]; the image owns it.
  uint32_t* pixels = nullptr;
};

// Why a picture was refused on this thread: the first reason noted since the last clear ("" when none). The
// codecs, the pixel-size rule and the textures note one when they refuse a picture; a loader clears it first
// and names it beside the picture's file.
void notePictureProblem(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* pictureProblem();
void clearPictureProblem();

// Image type of a file name by its extension: 0 bmp, 1 jpg, 2 tga, 3 png, 4 gif, 5 dds, 6 pvr, 7 bid; else -1.
int imageTypeOfPath(const char* path);

// Bytes of the top-level DXT blocks of a width x height image (format 2: DXT1, 3: DXT5); 0 for other formats.
size_t dxtBlockBytes(int format, int width, int height);
