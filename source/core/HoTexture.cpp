/*
 * Implements the texture resource. load creates a platform graphic and reads the image at path: on
 * success it records the size, on failure it logs the reason and clears the resource's state.
 * Drawing goes either straight to the graphic or into the application's batch as a quad.
 */
#include "core/HoTexture.h"

#include <cstring>

#include "core/HoApplication.h"
#include "platform/KBatch.h"
#include "platform/KGraphic.h"
#include "platform/KPixelImage.h"
#include "platform/KSystem.h"

HoTexture::~HoTexture() {
  // An object of any other resource kind does not delete its graphic here.
  if (kind == HO_RESOURCE_TEXTURE) delete graphic;
  graphic = nullptr;
}

void HoTexture::release(HoResourceManager*) {
  delete graphic;
  graphic = nullptr;
}

void HoTexture::load(HoResourceManager*) {
  delete graphic;
  graphic = createGraphic();
  if (!graphic) return;
  char fullPath[260];
  // Old problem texts are cleared first, so a failure reports only its own reason.
  clearPictureProblem();
  problem.clear();
  if (graphic->loadImageFile(makeDataPath(path, fullPath), 0)) {
    graphic->setSmoothing(true);
    graphic->setWrapMode(0);
    width = graphic->imageWidth();
    height = graphic->imageHeight();
    return;
  }
  // On failure the graphic is deleted, modificationTime is set to 0 and dataLoaded is cleared.
  problem = pictureProblem();
  logError("ERROR: picture %s cannot be read%s%s", path ? path : "", problem.empty() ? "" : ": ", problem.c_str());
  delete graphic;
  graphic = nullptr;
  modificationTime = 0;
  dataLoaded = false;
}

// Unlike release, this also sets the recorded size back to 0.
void HoTexture::unload(HoResourceManager*) {
  delete graphic;
  graphic = nullptr;
  width = height = 0;
}

bool HoTexture::mapSourceRect(float*, float*) { return true; }

void HoTexture::addToBatch(const float* source, const float* destination) {
  addQuadToApplicationBatch(source, destination);
}

void HoTexture::blit(float sx1, float sy1, float sx2, float sy2, float x1, float y1, float x2, float y2,
                     float opacity, float angle, bool flipX, bool flipY, float pivotX, float pivotY) {
  if (!graphic) return;
  graphic->drawBlendedStretched(sx1, sy1, sx2, sy2, x1, y1, x2, y2, opacity, angle, flipX, flipY, pivotX, pivotY);
}

void HoTexture::setBlend(int blendKind) {
  if (!graphic) return;
  // Kinds 1 to 3 each pick a fixed factor pair; any other value, 0 included, gets the default
  // pair.
  switch (blendKind) {
    case 1: graphic->setBlendFactors(0, 5); break;
    case 2: graphic->setBlendFactors(4, 1); break;
    case 3: graphic->setBlendFactors(2, 3); break;
    default: graphic->setBlendFactors(4, 5); break;
  }
}

// Eight source floats and eight destination floats are packed into one 16-float array. Nothing is
// added without an application or a batch.
void addQuadToApplicationBatch(const float* source, const float* destination) {
  HoApplication* app = HoApplication::instance();
  if (!app || !app->batch) return;
  float points[16];
  std::memcpy(points, source, 8 * sizeof(float));
  std::memcpy(points + 8, destination, 8 * sizeof(float));
  app->batch->addSpriteToCorners(points);
}
