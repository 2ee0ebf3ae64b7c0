// Drawable images (an editable copy of an element's picture under an alpha brush) and custom images (a
// render target the script's render command draws into).
#include <squish.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoEffect.h"
#include "SceneObjects/HoRenderable.h"
#include "core/HoApplication.h"
#include "core/HoAtlasTexture.h"
#include "core/HoTexture.h"
#include "platform/KGraphic.h"
#include "platform/KPixelImage.h"
#include "platform/KSystem.h"

namespace {

// Decodes an image file of the data folder into `graphic`'s pixels (no upload).
bool decodeFile(KGraphic* graphic, const char* path) {
  char full[260];
  // Fails unless the decoded image holds pixels.
  return path && graphic->loadImageFile(makeDataPath(path, full), 1) && graphic->image().pixels;
}

}  // namespace

// Decodes the named picture into a new width × height array of 32-bit pixels that the caller frees
// with delete[]. An atlas picture is cut from its decoded page (pages count from 1) at the entry's
// x and y, its size less the trimmed margins; a plain texture gives its top-left imageWidth ×
// imageHeight. On failure the outputs stay zero and null; the temporary graphic is freed either
// way.
bool readPicturePixels(int sourceKind, const char* name, int* width, int* height, uint32_t** out) {
  *width = *height = 0;
  *out = nullptr;
  HoApplication* application = HoApplication::instance();
  if (!application || !name) return false;
  KGraphic* decoded = createGraphic();
  if (!decoded) return false;
  decoded->setSmoothing(true);
  int left = 0, top = 0, w = 0, h = 0;
  bool ready = false;
  if (sourceKind == HO_RESOURCE_ATLAS_TEXTURE) {
    HoAtlasTextureInfo* info = application->findAtlasImage(name);
    HoAtlas* atlas = info ? info->atlas : nullptr;
    HoTexture* pageTexture = atlas && info->page >= 1 && info->page <= atlas->pages.count
                                 ? atlas->pages.data[info->page - 1]
                                 : nullptr;
    if (pageTexture && decodeFile(decoded, pageTexture->path)) {
      KPixelImage& image = decoded->image();
      if (image.format == 2 || image.format == 3) {
        // Block-compressed pages become 32-bit pixels, red and blue exchanged into the engine's order.
        auto* rgba = new uint32_t[static_cast<size_t>(image.width) * image.height];
        squish::DecompressImage(reinterpret_cast<squish::u8*>(rgba), image.width, image.height, image.pixels,
                                image.format == 2 ? squish::kDxt1 : squish::kDxt5);
        for (int i = 0; i < image.width * image.height; i++) {
          const uint32_t p = rgba[i];
          // Keeps alpha and green and swaps the low and high colour bytes: 0xAA112233 becomes
          // 0xAA332211.
          rgba[i] = (p & 0xFF00FF00u) | ((p & 0xFF) << 16) | ((p >> 16) & 0xFF);
        }
        delete[] image.pixels;
        image.pixels = rgba;
        // Format 1, the 32-bit layout, is the only one the copy below accepts.
        image.format = 1;
      }
      left = info->x;
      top = info->y;
      w = info->w - info->left - info->right;
      h = info->h - info->top - info->bottom;
      // The entry must lie on its page.
      ready = image.format == 1 && w > 0 && h > 0 && left >= 0 && top >= 0 && left + w <= image.width &&
              top + h <= image.height;
    }
  } else if (sourceKind == HO_RESOURCE_TEXTURE) {
    if (decodeFile(decoded, name) && decoded->image().format == 1) {
      w = static_cast<int>(decoded->imageWidth());
      h = static_cast<int>(decoded->imageHeight());
      // The visible size may be smaller than the decoded buffer, whose width sets the row stride.
      ready = w > 0 && h > 0 && w <= decoded->image().width && h <= decoded->image().height;
    }
  }
  if (ready) {
    const KPixelImage& image = decoded->image();
    auto* pixels = new uint32_t[static_cast<size_t>(w) * h];
    // Rows are read with the source stride and written with the cropped width.
    for (int y = 0; y < h; y++)
      std::memcpy(pixels + static_cast<size_t>(y) * w, image.pixels + static_cast<size_t>(top + y) * image.width + left,
                  static_cast<size_t>(w) * sizeof(uint32_t));
    *width = w;
    *height = h;
    *out = pixels;
  }
  delete decoded;
  return ready;
}

bool readRenderablePixels(HoRenderable* renderable, int* width, int* height, uint32_t** pixels) {
  *width = *height = 0;
  *pixels = nullptr;
  // Whatever texture the renderable shows now, by its kind and name.
  HoTexture* texture = renderable ? renderable->getTexture() : nullptr;
  if (!texture) return false;
  return readPicturePixels(texture->kind, texture->name, width, height, pixels);
}

HoDrawableImage::~HoDrawableImage() { clear(); }

// name and sourceKind survive, so init can read the same picture again.
void HoDrawableImage::clear() {
  delete graphic;
  graphic = nullptr;
  element = nullptr;
  delete[] pixels;
  pixels = nullptr;
  delete[] savedAlpha;
  savedAlpha = nullptr;
  width = height = 0;
  redSum = greenSum = blueSum = alphaSum = 0;
  imageWidth = imageHeight = 0;
}

void HoDrawableImage::upload() {
  if (!pixels) return;
  if (!graphic) graphic = createGraphic();
  if (graphic) graphic->createFromPixels(pixels, static_cast<int>(width), static_cast<int>(height), true, true);
}

// With pixels already present only the upload is redone, keeping erased alpha. Otherwise the
// owner's picture is read; when the owner shows this drawable image, the name and kind of an
// earlier read are used. Each pixel's alpha is saved for restore, and the channel sums cover the
// untouched picture.
void HoDrawableImage::init(ESceneElement* owner) {
  if (pixels) {
    upload();
    return;
  }
  clear();
  if (!owner || !owner->renderable) return;
  element = owner;
  HoRenderable* picture = owner->renderable;
  if (picture != this && picture->type != HO_RENDERABLE_DRAWABLE_IMAGE) {
    HoTexture* texture = picture->getTexture();
    sourceKind = texture ? static_cast<uint8_t>(texture->kind) : 0;
    name = picture->name;
  }
  if (!name) return;

  int w = 0, h = 0;
  if (readPicturePixels(sourceKind, name, &w, &h, &pixels)) {
    width = static_cast<uint32_t>(w);
    height = static_cast<uint32_t>(h);
    savedAlpha = new uint8_t[static_cast<size_t>(w) * h];
    for (size_t i = 0; i < static_cast<size_t>(w) * h; i++) {
      const uint32_t p = pixels[i];
      savedAlpha[i] = static_cast<uint8_t>(p >> 24);
      redSum += (p >> 16) & 0xFF;
      greenSum += (p >> 8) & 0xFF;
      blueSum += p & 0xFF;
      alphaSum += p >> 24;
    }
    imageWidth = static_cast<float>(w);
    imageHeight = static_cast<float>(h);
    upload();
  }
}

// x, y and radius are in element units, scaled by pixels per unit: a picture 200 pixels wide shown
// 100 wide gives sx 2, so radius 10 scans 20 pixels each way. Strength outside 0..255 and hardness
// outside 0..1, NaN included, become 255 and 1.
void HoDrawableImage::erase(float x, float y, float radius, float strength, float hardness) {
  if (radius < 0 || !pixels || !graphic || !element) return;
  if (!(strength >= 0 && strength <= 255)) strength = 255;
  if (!(hardness >= 0 && hardness <= 1)) hardness = 1;
  const float ew = element->transform.w.number, eh = element->transform.h.number;
  if (!(ew > 0) || !(eh > 0)) return;
  const float sx = static_cast<float>(width) / ew, sy = static_cast<float>(height) / eh;
  const float rx = sx * radius, ry = sy * radius;
  if (!(ry > 0)) return;
  const float core = radius * hardness;
  const int amountCore = static_cast<int>(strength);
  for (float dy = -ry; dy < ry; dy += 1) {
    for (float dx = -rx; dx < rx; dx += 1) {
      const float d = std::sqrt((dx / sx) * (dx / sx) + (dy / sy) * (dy / sy));
      if (d > radius) continue;
      // Signed first: a coordinate between -1 and 0 lands on pixel 0, -1 or below is outside.
      const float px = sx * x + dx, py = sy * y + dy;
      if (!(px > -1) || !(py > -1)) continue;
      const auto column = static_cast<int64_t>(px), row = static_cast<int64_t>(py);
      if (column >= width || row >= height) continue;
      int amount;
      // Inside radius·hardness the full strength is removed; beyond it the amount falls linearly
      // to 0 at the radius. Strength 255, radius 10, hardness 0.5: at distance 7.5 it is 255 / 5 ·
      // 2.5 = 127.
      if (d < core)
        amount = amountCore;
      else if (radius - core <= 0)
        amount = 0;
      else
        amount = static_cast<int>(strength / (radius - core) * (radius - d));
      amount &= 0xFF;
      uint32_t& p = pixels[static_cast<size_t>(row) * width + static_cast<size_t>(column)];
      const uint32_t alpha = p >> 24;
      // Alpha never drops below 0; dirty carries the change to the texture at the next draw, and
      // alphaSum keeps the remaining total.
      const uint32_t taken = std::min<uint32_t>(static_cast<uint32_t>(amount), alpha);
      if (!taken) continue;
      p = (p & 0x00FFFFFFu) | ((alpha - taken) << 24);
      dirty = 1;
      alphaSum -= taken;
    }
  }
}

// Only alpha returns; colours stay as they are, and the upload happens at once.
void HoDrawableImage::restore() {
  if (!pixels || !graphic) return;
  alphaSum = 0;
  for (size_t i = 0; i < static_cast<size_t>(width) * height; i++) {
    pixels[i] = (pixels[i] & 0x00FFFFFFu) | (static_cast<uint32_t>(savedAlpha[i]) << 24);
    alphaSum += savedAlpha[i];
  }
  upload();
}

void HoDrawableImage::acquire() {
  if (pixels)
    upload();
  else if (element)
    init(element);
}

// Erased alpha goes with the pixel copy, so the next acquire starts from the original picture.
void HoDrawableImage::release() {
  ESceneElement* owner = element;
  delete graphic;
  graphic = nullptr;
  delete[] pixels;
  pixels = nullptr;
  delete[] savedAlpha;
  savedAlpha = nullptr;
  element = owner;  // a later acquire copies the texture again
}

// Source and destination are ignored: the whole image is stretched over the element's box centred
// on its absolute position, tinted by its colour, with its alpha times the given alpha. A null
// owner falls back to the stored element.
void HoDrawableImage::drawImage(ESceneElement* owner, float alpha, const float*, const float*) {
  if (!graphic) return;
  if (dirty) {
    upload();
    dirty = 0;
  }
  ESceneElement* e = owner ? owner : element;
  if (!e) return;
  graphic->setDrawColour(numberOf(e->r), numberOf(e->g), numberOf(e->b), numberOf(e->alpha) * alpha);
  const float x = e->transform.absX.number, y = e->transform.absY.number;
  const float w = e->transform.w.number, h = e->transform.h.number;
  graphic->drawBlendedStretched(0, 0, imageWidth, imageHeight, x - w / 2, y - h / 2, x + w / 2, y + h / 2, 1, 0,
                                false, false, 0, 0);
}

void HoDrawableImage::collectPreloadFiles(EArray<const char*, 0>* list) {
  if (name) list->add(name);
}

// The render target exists from construction; acquire recreates it after release.
HoCustomImage::HoCustomImage() {
  type = HO_RENDERABLE_CUSTOM_IMAGE;
  graphic = createGraphic();
}

HoCustomImage::~HoCustomImage() { delete graphic; }

void HoCustomImage::getSourceRect(float, float* rect) {
  rect[0] = 0;
  rect[1] = 0;
  rect[2] = width;
  rect[3] = height;
}

void HoCustomImage::acquire() {
  if (!graphic) graphic = createGraphic();
}

void HoCustomImage::release() {
  delete graphic;
  graphic = nullptr;
}

// The eight source coordinates are shifted by offsetX and offsetY; the alpha is used as given, and
// the colour is set only when an element is passed.
void HoCustomImage::drawImage(ESceneElement* element, float alpha, const float* source, const float* destination) {
  if (!graphic) return;
  if (element) graphic->setDrawColour(numberOf(element->r), numberOf(element->g), numberOf(element->b), alpha);
  graphic->drawBlendedToCorners(source[0] + offsetX, source[1] + offsetY, source[2] + offsetX, source[3] + offsetY,
                                source[4] + offsetX, source[5] + offsetY, source[6] + offsetX, source[7] + offsetY,
                                destination[0], destination[1], destination[2], destination[3], destination[4],
                                destination[5], destination[6], destination[7]);
}
