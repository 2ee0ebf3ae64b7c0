/*
 * Chooses a codec by image type number, maps file extensions to those numbers, sizes DXT block
 * data and resamples 32-bit pixels. It also keeps a per-thread note of why a picture was refused.
 * decode and encode create a fresh codec object for each call and hand it the image. decode notes
 * a reason when the type is unknown or the codec fails, so a caller clears the note, decodes, then
 * reads pictureProblem.
 */
#include "platform/KPixelImage.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/KImageHandler.h"
#include "platform/KImageHandlerBID.h"
#include "platform/KImageHandlerBmp.h"
#include "platform/KImageHandlerDDS.h"
#include "platform/KImageHandlerGif.h"
#include "platform/KImageHandlerJpg.h"
#include "platform/KImageHandlerPVR.h"
#include "platform/KImageHandlerPng.h"
#include "platform/KImageHandlerTga.h"

namespace {

// Type numbers follow the order of the extension table in imageTypeOfPath; any other number gives
// null.
std::unique_ptr<KImageHandler> handlerOfType(int type) {
  switch (type) {
    case 0: return std::make_unique<KImageHandlerBmp>();
    case 1: return std::make_unique<KImageHandlerJpg>();
    case 2: return std::make_unique<KImageHandlerTga>();
    case 3: return std::make_unique<KImageHandlerPng>();
    case 4: return std::make_unique<KImageHandlerGif>();
    case 5: return std::make_unique<KImageHandlerDDS>();
    case 6: return std::make_unique<KImageHandlerPVR>();
    case 7: return std::make_unique<KImageHandlerBID>();
    default: return nullptr;
  }
}

}  // namespace

int imageTypeOfPath(const char* path) {
  static const char* const kExtensions[] = {".bmp", ".jpg", ".tga", ".png", ".gif", ".dds", ".pvr", ".bid"};
  if (!path) return -1;
  // Only the first 260 characters are copied, with ASCII capitals lowered, so the extension of a
  // longer path is searched within that prefix.
  char lower[261];
  size_t length = 0;
  for (; path[length] && length < 260; length++) {
    char c = path[length];
    lower[length] = (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
  }
  lower[length] = 0;
  // The last dot decides: "a.tar.PNG" gives ".png", type 3. A name without a dot, or whose last
  // dot starts an unlisted tail such as "dir.x/file", gives -1.
  const char* dot = strrchr(lower, '.');
  if (!dot) return -1;
  for (int type = 0; type < 8; type++)
    if (!strcmp(dot, kExtensions[type])) return type;
  return -1;
}

size_t dxtBlockBytes(int format, int width, int height) {
  if ((format != 2 && format != 3) || width <= 0 || height <= 0) return 0;
  // DXT stores 4x4 blocks, so sizes round up: 10x6 gives 3 x 2 = 6 blocks, which is 48 bytes in
  // DXT1 (8 per block) or 96 in DXT5.
  size_t blocks = (size_t)((width + 3) / 4) * (size_t)((height + 3) / 4);
  return blocks * (format == 2 ? 8 : 16);
}

namespace {
thread_local char t_pictureProblem[256];
}  // namespace

void notePictureProblem(const char* format, ...) {
  if (t_pictureProblem[0]) return;  // the first reason is the most precise
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(t_pictureProblem, sizeof t_pictureProblem, format, arguments);
  va_end(arguments);
}

const char* pictureProblem() { return t_pictureProblem; }

void clearPictureProblem() { t_pictureProblem[0] = 0; }

bool KPixelImage::decode(int type, const unsigned char* data, size_t size) {
  static const char* const kTypeNames[] = {"BMP", "JPEG", "TGA", "PNG", "GIF", "DDS", "PVR", "BID"};
  std::unique_ptr<KImageHandler> handler = handlerOfType(type);
  if (!handler) {
    notePictureProblem("not a picture type the engine reads (BMP, JPEG, TGA, PNG, GIF, DDS, PVR, BID)");
    return false;
  }
  // Null data is refused without noting a reason.
  if (!data) return false;
  if (handler->decodeImage(data, size, this)) return true;
  // type is 0-7 here, because handlerOfType returned a codec, so the name lookup stays in range.
  notePictureProblem("not a readable %s file", kTypeNames[type]);
  return false;
}

bool KPixelImage::encode(unsigned char** outData, size_t* outSize, int type) {
  // Types outside 1-6 fall back to 0 (BMP), so 7 also writes BMP and the handler below is never
  // null.
  if (type < 1 || type > 6) type = 0;
  std::unique_ptr<KImageHandler> handler = handlerOfType(type);
  if (!outData || !outSize) return false;
  return handler->encodeImage(outData, outSize, this, 94);
}

void KPixelImage::freePixels() {
  delete[] pixels;
  pixels = nullptr;
}

void KPixelImage::rescale(int newWidth, int newHeight) {
  const int W = width, H = height, w = newWidth, h = newHeight;
  if (!pixels || format != 1 || W <= 0 || H <= 0 || w <= 0 || h <= 0 || (W == w && H == h)) return;
  uint32_t* out = KImageHandler::allocatePixels(w, h);
  // On allocation failure the image is left unchanged; the old buffer is freed only after the new
  // one is filled.
  if (!out) return;
  // Positions are 16.16 fixed point and the step is source pixels per output pixel: shrinking 200
  // to 100 gives 131072, that is 2.0.
  const int64_t stepX = (int64_t)W * 65536 / w, stepY = (int64_t)H * 65536 / h;
  auto at = [&](int64_t x, int64_t y) {
    x = x < 0 ? 0 : x >= W ? W - 1 : x;
    y = y < 0 ? 0 : y >= H ? H - 1 : y;
    return pixels[y * W + x];
  };
  // Y and X start at 0.5 and advance one step per output pixel. ix and iy are their integer parts,
  // and nx and ny are the position rounded, minus one.
  int64_t Y = 32768;
  for (int i = 0; i < h; i++, Y += stepY) {
    int64_t X = 32768;
    const int64_t iy = Y >> 16, ny = ((Y + 32768) >> 16) - 1;
    for (int j = 0; j < w; j++, X += stepX) {
      const int64_t ix = X >> 16, nx = ((X + 32768) >> 16) - 1;
      const uint32_t nearest = at(nx, ny);
      uint32_t s[4];
      // The four samples are the 2x2 source pixels around the position (columns ix-1 and ix, rows
      // iy-1 and iy). A sample lying before the first row or column, or at or past the last, takes
      // the nearest pixel instead.
      s[0] = (X < 65536 || Y < 65536) ? nearest : at(ix - 1, iy - 1);
      s[1] = (ix >= W || Y < 65536) ? nearest : at(ix, iy - 1);
      s[2] = (X < 65536 || iy >= H) ? nearest : at(ix - 1, iy);
      s[3] = (ix >= W || iy >= H) ? nearest : at(ix, iy);
      int transparent = 0;
      for (uint32_t v : s) transparent += (v >> 24) == 0;
      uint32_t result;
      // With at most one fully transparent sample, each 8-bit channel is the plain average of the
      // four: red 255, 255, 0, 0 gives 127.
      if (transparent < 2) {
        result = 0;
        for (int shift = 0; shift < 32; shift += 8) {
          uint32_t sum = 0;
          for (uint32_t v : s) sum += (v >> shift) & 0xFF;
          result |= (sum / 4) << shift;
        }
      } else {
        // Otherwise there is no averaging, and the source pixel at (W/w*j, H/h*i), truncated, is
        // copied.
        result = at((int64_t)((double)W / w * j), (int64_t)((double)H / h * i));
      }
      out[(size_t)i * w + j] = result;
    }
  }
  delete[] pixels;
  pixels = out;
  width = w;
  height = h;
}
