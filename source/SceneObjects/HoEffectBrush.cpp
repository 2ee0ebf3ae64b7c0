// The brush effect: the element drawn from a copy of its picture whose alpha the brush element's picture
// takes away where the two overlap, recomputed from the untouched copy whenever either moves or resizes.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoEffectKinds.h"
#include "SceneObjects/HoRenderable.h"
#include "platform/KGraphic.h"
#include "platform/KSystem.h"

// Returns null, with nothing left allocated, when either element lacks a picture or a picture
// cannot be read; the destructor frees whatever was read.
HoEffectBrushCpu* HoEffectBrushCpu::create(ESceneElement* e, ESceneElement* brushElement) {
  if (!e || !brushElement || !e->renderable || !brushElement->renderable) return nullptr;
  auto* effect = new HoEffectBrushCpu(e, brushElement);
  if (!readRenderablePixels(e->renderable, &effect->w1, &effect->h1, &effect->sourcePixels) ||
      !readRenderablePixels(brushElement->renderable, &effect->w2, &effect->h2, &effect->brushPixels)) {
    delete effect;
    return nullptr;
  }
  // workPixels starts as a copy of the untouched picture, and the graphic is first loaded from it.
  const size_t size = static_cast<size_t>(effect->w1) * effect->h1;
  effect->workPixels = new uint32_t[size];
  std::memcpy(effect->workPixels, effect->sourcePixels, size * sizeof(uint32_t));
  effect->graphic = createGraphic();
  if (effect->graphic) effect->graphic->createFromPixels(effect->sourcePixels, effect->w1, effect->h1, true, true);
  // The effect never ends by ticks; it runs until superseded or removed.
  effect->duration = kEffectEndless;
  effect->drawsInstead = 1;
  // The first update sees a change.
  effect->observe(effect->slots[0]);
  // Skewing slot 0 makes the update below fill slot 1 with different bytes, so it brushes and
  // marks changed at once. That update also counts the first tick.
  effect->slots[0].elementX += 2;
  effect->update();
  return effect;
}

HoEffectBrushCpu::HoEffectBrushCpu(ESceneElement* e, ESceneElement* brushElement)
    : HoEffect(e, HO_EFFECT_BRUSH), brush(brushElement) {}

HoEffectBrushCpu::~HoEffectBrushCpu() {
  delete graphic;
  delete[] sourcePixels;
  delete[] brushPixels;
  delete[] workPixels;
}

// Records positions and sizes of both elements, so a memcmp of two observations detects any move
// or resize.
void HoEffectBrushCpu::observe(Observation& o) {
  o.elementX = numberOf(element->transform.absX), o.elementY = numberOf(element->transform.absY);
  o.brushX = numberOf(brush->transform.absX), o.brushY = numberOf(brush->transform.absY);
  o.elementW = numberOf(element->transform.w), o.elementH = numberOf(element->transform.h);
  o.brushW = numberOf(brush->transform.w), o.brushH = numberOf(brush->transform.h);
}

void HoEffectBrushCpu::update() {
  HoEffect::update();
  if (!workPixels) return;
  // Slots alternate, so the other slot always holds the previous tick's observation.
  slot ^= 1;
  observe(slots[slot]);
  // Nothing changed since the last tick, so the pixels from the last brushing stay valid.
  if (std::memcmp(&slots[0], &slots[1], sizeof(Observation)) == 0) return;
  changed = 1;
  element->getQuad(quad);
  brush->getQuad(brushQuad);
  // The erasure restarts from the source, so earlier brush positions do not accumulate.
  std::memcpy(workPixels, sourcePixels, static_cast<size_t>(w1) * h1 * sizeof(uint32_t));

  const Observation& o = slots[slot];
  // Zero, negative or NaN sizes leave the plain copy. changed is already set, so draw uploads it
  // unbrushed.
  if (!(o.elementW > 0) || !(o.elementH > 0) || !(o.brushW > 0) || !(o.brushH > 0)) return;
  // m and n are texels per unit of element size. For an element 100 wide with w1 = 200, m = 2.
  const float m = static_cast<float>(w1) / o.elementW, n = static_cast<float>(h1) / o.elementH;
  const float p = o.brushW / static_cast<float>(w2) * m, q = o.brushH / static_cast<float>(h2) * n;
  // Overlap in element texels from the unrotated corners TL, TR and BL.
  const float left = brushQuad[0] - quad[0], top = brushQuad[1] - quad[1];
  const float right = brushQuad[2] - quad[2], bottom = brushQuad[7] - quad[7];
  // left is how far the brush's left edge lies right of the element's. A brush 10 units in gives
  // firstColumn 20.
  const int firstColumn = static_cast<int>(m * std::max(left, 0.0f));
  // A negative right trims the end: with elementW 100 and right −30, the end is 2 × 70 = 140, so
  // columns = 120 when firstColumn is 20.
  const int columns = static_cast<int>(m * (right < 0 ? o.elementW + right : o.elementW)) - firstColumn;
  const int firstRow = static_cast<int>(n * std::max(top, 0.0f));
  const int rowCount = static_cast<int>(n * (bottom < 0 ? o.elementH + bottom : o.elementH)) - firstRow;
  const float skipColumns = std::trunc(std::max(-left, 0.0f)), skipRows = std::trunc(std::max(-top, 0.0f));
  for (int i = 0; i < rowCount; i++) {
    const int row = firstRow + i;
    // When the brush starts above the element, skipRows offsets into the brush so its visible part
    // lines up.
    const float brushRow = (skipRows + static_cast<float>(i)) / q;
    if (row < 0 || row >= h1 || !(brushRow >= 0) || brushRow >= static_cast<float>(h2)) continue;
    for (int j = 0; j < columns; j++) {
      const int column = firstColumn + j;
      const float brushColumn = (skipColumns + static_cast<float>(j)) / p;
      // Brush texels outside the brush picture are never read.
      if (column < 0 || column >= w1 || !(brushColumn >= 0) || brushColumn >= static_cast<float>(w2)) continue;
      const uint32_t brushAlpha =
          brushPixels[static_cast<size_t>(brushRow) * w2 + static_cast<size_t>(brushColumn)] >> 24;
      uint32_t& pixel = workPixels[static_cast<size_t>(row) * w1 + column];
      const uint32_t alpha = pixel >> 24;
      // Subtracts without unsigned wrap. Alpha 200 with brush 80 gives 120; with brush 250 it
      // gives 0. The colour bits are kept.
      pixel = (pixel & 0x00FFFFFFu) | ((alpha > brushAlpha ? alpha - brushAlpha : 0) << 24);
    }
  }
}

void HoEffectBrushCpu::draw(float alphaArgument) {
  // Once done, the effect draws nothing and drops any pending upload.
  if (done) {
    changed = 0;
    return;
  }
  if (!graphic || !element) return;
  if (changed) {
    element->getQuad(quad);
    // The brushed pixels are re-uploaded only after an update reported a change, not every frame.
    graphic->createFromPixels(workPixels, w1, h1, true, true);
    changed = 0;
  }
  float frame[4];
  animateFrames(element, frame);
  // The element's alpha is scaled by the caller's alpha, and the whole w1 × h1 picture is mapped
  // onto the element's quad.
  graphic->setDrawColour(numberOf(element->r), numberOf(element->g), numberOf(element->b),
                         numberOf(element->alpha) * alphaArgument);
  graphic->drawBlendedToCorners(0, 0, static_cast<float>(w1), 0, static_cast<float>(w1), static_cast<float>(h1), 0,
                                static_cast<float>(h1), quad[0], quad[1], quad[2], quad[3], quad[4], quad[5], quad[6],
                                quad[7]);
}
