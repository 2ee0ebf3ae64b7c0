// The still image or sprite sheet of a scene element with its hover companion.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoRenderable.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoConfiguration.h"
#include "core/HoConfigurationValue.h"
#include "core/HoResourceManager.h"
#include "core/HoTexture.h"
#include "platform/KGraphic.h"
#include "platform/KSystem.h"

namespace {

HoResourceManager* manager() {
  HoApplication* application = HoApplication::instance();
  return application ? application->resourceManager : nullptr;
}

// t brought into [0, length) (length > 0).
int64_t wrapTime(float t, int64_t length) {
  // The cast truncates toward zero, and a negative remainder is shifted up. Example: t -3.5 with
  // length 10 gives -3, then 7.
  int64_t ticks = static_cast<int64_t>(t) % length;
  if (ticks < 0) ticks += length;
  return ticks;
}

}  // namespace

// Source corners mirrored by the element's flips, then the quad added to the batch through the texture.
void addRenderableQuad(HoTexture* texture, int blendKind, ESceneElement* element, float alpha, const float* source,
                       const float* destination, bool smoothing) {
  HoApplication* application = HoApplication::instance();
  // Without an application, a texture or its graphic, nothing is added to the batch.
  if (!application || !texture || !texture->graphic) return;
  float corners[8];
  std::memcpy(corners, source, sizeof corners);
  // The corners are four x/y points. flipX swaps points 0 and 1 and points 2 and 3. flipY below
  // swaps points 0 and 3 and points 1 and 2. Both together rotate the source by half a turn.
  if (element && element->flipX.isNumber(1)) {
    std::swap(corners[0], corners[2]), std::swap(corners[1], corners[3]);
    std::swap(corners[4], corners[6]), std::swap(corners[5], corners[7]);
  }
  if (element && element->flipY.isNumber(1)) {
    std::swap(corners[0], corners[6]), std::swap(corners[1], corners[7]);
    std::swap(corners[2], corners[4]), std::swap(corners[3], corners[5]);
  }
  // The texture is bound to the batch before the colour is set. An element's r, g, b tint the
  // quad; without an element it is drawn white at the given alpha.
  application->bindBatchTexture(texture, blendKind);
  if (KGraphic* graphic = application->batchGraphic) {
    if (element)
      graphic->setDrawColour(numberOf(element->r), numberOf(element->g), numberOf(element->b), alpha);
    else
      graphic->setDrawColour(1, 1, 1, alpha);
  }
  // Smoothing is only switched on here, never off.
  if (smoothing) texture->graphic->setSmoothing(true);
  texture->addToBatch(corners, destination);
}

HoSceneImage::~HoSceneImage() = default;

// All frame settings and both textures are cleared first, so a name that interns to null leaves an
// empty, single-frame image.
void HoSceneImage::load(const char* textureName) {
  blendKind = 0;
  columns = 0;
  rows = 0;
  startFrame = 0;
  frameRate = 0;
  delay = 0;
  texture = nullptr;
  hoverTexture = nullptr;
  name = HoApplication::intern(textureName);
  if (name) resolveTextures();
}

void HoSceneImage::resolveTextures() {
  HoApplication* application = HoApplication::instance();
  if (!application || !application->resourceManager || !name) return;
  texture = application->getTexture(name, true);

  // "door.png" gives "door_h.png"; a name with no dot is used unchanged.
  std::string hoverName = name;
  const size_t dot = hoverName.rfind('.');
  if (dot != std::string::npos) hoverName.insert(dot, "_h");
  HoConfiguration* hover = application->hoverConfiguration;
  // A non-empty hover configuration works as a list: only names it holds with a number above 0 get
  // a hover texture. Without that configuration, or when it is empty, every image tries one.
  if (hover && hover->values.count > 0) {
    HoConfigurationValue* listed = hover->find(name);
    if (!listed || !(listed->number > 0)) return;
  }
  hoverTexture = application->getTexture(HoApplication::intern(hoverName.c_str()), true);
}

HoTexture* HoSceneImage::getTexture() { return texture; }

KGraphic* HoSceneImage::getGraphic() { return texture ? texture->graphic : nullptr; }

void HoSceneImage::getSourceRect(float time, float* rect) {
  const float width = texture ? texture->width : 0, height = texture ? texture->height : 0;
  const int n = columns * rows;
  // A still image uses the whole texture, or an empty rectangle when the texture has no graphic.
  if (n <= 1) {
    rect[0] = 0;
    rect[1] = 0;
    rect[2] = texture && texture->graphic ? width : 0;
    rect[3] = texture && texture->graphic ? height : 0;
    return;
  }
  int64_t frame = 0;
  // A negative delay freezes the animation on startFrame.
  if (delay >= 0) {
    // One cycle is the delay plus n × 100 / frameRate ticks. Example: 8 frames at rate 20 with
    // delay 10 give 10 + 40 = 50. At t 30 the frame is 8 × 20 / 40 = 4; at t 5 it is still 0.
    const int64_t length = delay + (frameRate > 0 ? roundToInt(static_cast<float>(n) * 100.0f / frameRate) : 0);
    if (length >= 1) {
      const int64_t t = wrapTime(time, length);
      // A loop of the delay alone keeps t below the delay.
      frame = t < delay ? 0 : n * (t - delay) / (length - delay);
    }
  }
  frame = (frame + startFrame) % n;
  const float w = width / static_cast<float>(columns), h = height / static_cast<float>(rows);
  // Frames run along rows: with 4 columns, frame 5 is column 1 of row 1.
  const float column = static_cast<float>(frame % columns), row = static_cast<float>(frame / columns);
  rect[0] = column * w;
  rect[1] = row * h;
  rect[2] = column * w + w;
  rect[3] = row * h + h;
}

bool HoSceneImage::getFrameInfo(float time, int* out) {
  // Still images, a negative delay and a frame rate that is not above 0 report no frame info.
  if (columns * rows <= 1 || delay < 0 || !(frameRate > 0)) return false;
  const int64_t length = roundToInt(static_cast<float>(columns * rows) * 100.0f / frameRate) + delay;
  if (length <= 0) return false;
  *out = static_cast<int>(std::llabs(static_cast<int64_t>(time) % length));
  return true;
}

// The hover texture is acquired together with the main one; release drops both the same way.
void HoSceneImage::acquire() {
  if (HoResourceManager* resources = manager()) {
    resources->acquire(texture);
    resources->acquire(hoverTexture);
    // A picture file that is not there draws nothing: the author is told which.
    if (texture && texture->kind == HO_RESOURCE_TEXTURE && !texture->dataLoaded && !texture->graphic)
      logError("ERROR: picture %s cannot be read%s%s", texture->path ? texture->path : "",
               texture->problem.empty() ? "" : ": ", texture->problem.c_str());
  }
}

void HoSceneImage::release() {
  if (HoResourceManager* resources = manager()) {
    resources->release(texture);
    resources->release(hoverTexture);
  }
}

void HoSceneImage::drawImage(ESceneElement* element, float alpha, const float* source, const float* destination) {
  if (!texture || !texture->graphic) return;
  addRenderableQuad(texture, blendKind, element, alpha, source, destination, true);
  // The hover overlay reuses the same source and destination, with its alpha scaled by the
  // element's highlight. Highlight 0.5 at alpha 1 draws it half opaque.
  if (hoverTexture && hoverTexture->graphic && element && element->highlight > 0)
    addRenderableQuad(hoverTexture, blendKind, element, element->highlight * alpha, source, destination, true);
}

// The main texture's name is added before the hover's; textures without a name are skipped.
void HoSceneImage::collectPreloadFiles(EArray<const char*, 0>* list) {
  if (texture && texture->name) list->add(texture->name);
  if (hoverTexture && hoverTexture->name) list->add(hoverTexture->name);
}
