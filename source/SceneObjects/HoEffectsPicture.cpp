// Effects that draw in place of an element: gradient, stretch, sand, black hole and page turn.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoEffectKinds.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "core/EContent.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoTexture.h"
#include "host/system/HostRandom.h"
#include "platform/KBatch.h"
#include "platform/KGraphic.h"
#include "platform/KSystem.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// Flushes the application's batch when an application instance exists; the effects call it before
// and after their own quads so these are not merged with quads queued by other drawing.
void flushBatch() {
  if (HoApplication* application = HoApplication::instance()) application->flushBatch();
}

// A graphic of the current renderer holding a small picture of one colour.
KGraphic* makePlainGraphic(int width, int height) {
  // The four white pixels fill a 2 by 2 picture, and a 1 by 1 picture uses only the first, so the
  // effects tint it with vertex colours or a draw colour. Returns null when no graphic can be
  // made.
  KGraphic* graphic = createGraphic();
  if (!graphic) return nullptr;
  uint32_t pixels[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  graphic->createFromPixels(pixels, width, height, true, true);
  return graphic;
}

// Returns the texture only when the renderable, its texture and the texture's graphic all exist,
// so callers test one pointer for all three.
HoTexture* texturePresent(HoRenderable* renderable) {
  HoTexture* texture = renderable ? renderable->getTexture() : nullptr;
  return texture && texture->graphic ? texture : nullptr;
}

}  // namespace

// ---- gradient -----------------------------------------------------------------------------------------

HoEffectGradient::HoEffectGradient(ESceneElement* e, const float* colour1, const float* colour2)
    : HoEffect(e, HO_EFFECT_GRADIENT) {
  // Endless: it lasts until removed, and the element is drawn by this effect rather than by
  // itself.
  duration = kEffectEndless;
  drawsInstead = 1;
  texture = new HoTexture();
  texture->graphic = makePlainGraphic(2, 2);
  // The 16 floats of colours hold one RGBA colour per corner: corners 0 and 1 get colour1, and
  // corners 2 and 3 get colour2. In the quad order used here (the stretch effect calls corners 2
  // and 3 BR and BL), colour1 runs along the top edge and colour2 along the bottom.
  for (int corner = 0; corner < 4; corner++)
    std::memcpy(colours + 4 * corner, corner < 2 ? colour1 : colour2, 4 * sizeof(float));
}

HoEffectGradient::~HoEffectGradient() { delete texture; }

void HoEffectGradient::update() {
  HoEffect::update();
  // Copies the element's quad every tick so the gradient follows the element's position, size and
  // angle.
  if (element) element->getQuad(quad);
}

void HoEffectGradient::draw(float) {
  HoApplication* application = HoApplication::instance();
  // Draws nothing without an application, a batch or a graphic; the single quad is flushed at
  // once.
  if (!application || !application->batch || !texture->graphic) return;
  application->bindBatchTexture(texture, 0);
  application->batch->addQuadFromArrays(source, quad, colours);
  application->flushBatch();
}

// ---- stretch ------------------------------------------------------------------------------------------

HoEffectStretch::HoEffectStretch(ESceneElement* e, ESceneElement* from, ESceneElement* to)
    : HoEffect(e, HO_EFFECT_STRETCH), startElement(from), endElement(to) {
  drawsInstead = 1;
  duration = kEffectEndless;
  // Registers itself as the element's drawing effect. Without the element and both end elements it
  // is done at once; otherwise the pivot is centred, because each link below is placed by its
  // centre.
  if (e) e->drawingEffect = this;
  if (e && from && to) {
    e->transform.pivotX.setNumber(0.5f);
    e->transform.pivotY.setNumber(0.5f);
  } else {
    done = 1;
  }
}

// Tiles the element's picture as a chain of links from the start element's absolute position to
// the end element's, moving the element along the line and drawing it once per link. The element's
// absX, absY and absAngle are left at the last link's values.
void HoEffectStretch::draw(float alphaArgument) {
  if (!element || !startElement || !endElement || !element->renderable || !element->renderable->getTexture()) return;
  ESceneElement* e = element;
  // Links are stepped by link, which is 2 less than the scaled height, so neighbouring quads
  // overlap by 2. Example: height 50 gives link 48, and a distance of 250 makes 5 whole links
  // (240) and a rest of 10.
  const float link = numberOf(e->sy) * e->baseHeight - 2;
  const float drawAlpha = numberOf(e->alpha) * alphaArgument;
  // A zero or negative scaled width or link draws nothing, which also keeps link nonzero for the
  // divisions below.
  if (numberOf(e->sx) * e->baseWidth <= 0 || link <= 0) return;
  const float sx = numberOf(startElement->transform.absX), sy = numberOf(startElement->transform.absY);
  const float ex = numberOf(endElement->transform.absX), ey = numberOf(endElement->transform.absY);
  const float distance = std::hypot(ex - sx, ey - sy);
  float source[4];
  animateFrames(e, source);
  const float direction = std::atan2(ey - sy, ex - sx);
  // The picture's height runs along the line: the radian direction becomes degrees with its sign
  // turned, plus 90, so a line pointing straight right (direction 0) gives 90.
  e->transform.absAngle.setNumber(90 - direction * 180 / kPi);
  const float stepX = std::cos(direction) * link, stepY = std::sin(direction) * link;
  // The first centre lies half a link from the start, so the first link's near edge sits on the
  // start point.
  float cx = sx + stepX / 2, cy = sy + stepY / 2;
  flushBatch();
  // At most 500 whole links are drawn, however long the line is.
  const int links = static_cast<int>(std::min(std::floor(distance / link), 500.0f));
  float quad[8];
  for (int i = 0; i < links; i++) {
    e->transform.absX.setNumber(cx);
    e->transform.absY.setNumber(cy);
    e->getQuad(quad);
    e->drawPart(e->renderable, drawAlpha, quad, source);
    cx += stepX;
    cy += stepY;
  }
  // The leftover length, shorter than one link, is drawn as a shortened last link.
  const float rest = std::fmod(distance, link);
  if (rest > 0) {
    e->transform.absX.setNumber(cx);
    e->transform.absY.setNumber(cy);
    e->getQuad(quad);
    // The far edge (BR, BL) and the source's far edge cut to rest / link of the link.
    const float part = rest / link;
    quad[4] = quad[2] + (quad[4] - quad[2]) * part, quad[5] = quad[3] + (quad[5] - quad[3]) * part;
    quad[6] = quad[0] + (quad[6] - quad[0]) * part, quad[7] = quad[1] + (quad[7] - quad[1]) * part;
    // Only the source's bottom edge moves, by the same fraction as the quad's far edge, so the
    // picture is cropped rather than squeezed; with rest 10 and link 48, about 0.21 of the link is
    // drawn.
    const float cut[4] = {source[0], source[1], source[2], source[1] + (source[3] - source[1]) * part};
    e->drawPart(e->renderable, drawAlpha, quad, cut);
  }
  flushBatch();
}

// ---- sand ---------------------------------------------------------------------------------------------

HoEffectSand::HoEffectSand(ESceneElement* e, int columnCount, int rowCount, float seconds)
    : HoEffect(e, HO_EFFECT_SAND) {
  // Without a texture on the element's renderable, the effect is done at once and nothing else is
  // set up.
  renderable = e ? e->renderable : nullptr;
  if (!texturePresent(renderable)) {
    done = 1;
    return;
  }
  // The frame is read once, at the element's current time rounded, so the sand breaks up the
  // picture shown when the effect starts.
  renderable->getSourceRect(static_cast<float>(roundToInt(e->currentTime)), frame);
  // Counts below 1 become 1, keeping the cell divisions and the cell array nonzero.
  columns = std::max(columnCount, 1);
  rows = std::max(rowCount, 1);
  drawsInstead = 1;
  cellSourceWidth = (frame[2] - frame[0]) / static_cast<float>(columns);
  cellSourceHeight = (frame[3] - frame[1]) / static_cast<float>(rows);
  // The cells are value-initialised, so every speed starts at 0, which update treats as not yet
  // falling.
  cells = new Cell[static_cast<size_t>(columns) * rows]();
  // Lasts at least one second.
  duration = ticksOf(std::max(seconds, 1.0f));
  // Starts with one active row; this first update call sets quad, the cell sizes and that row's
  // cell positions before any draw.
  activeRows = 1;
  update();
}

HoEffectSand::~HoEffectSand() { delete[] cells; }

// Each tick reads the element's quad again, then works on the active rows. A resting cell (speed
// 0) is put back on its grid place and starts falling with a chance of one half. A falling cell's
// speed is multiplied by 1.0333333, it drops by speed times randomUnit(), and it drifts left or
// right by another randomUnit().
void HoEffectSand::update() {
  HoEffect::update();
  if (done || !element || !cells) return;
  element->getQuad(quad);
  cellWidth = (quad[2] - quad[0]) / static_cast<float>(columns);
  cellHeight = (quad[7] - quad[1]) / static_cast<float>(rows);
  // One more row becomes active when count is a multiple of 5, never beyond rows. Example: with
  // rows 4, activeRows goes 1, 2, 3, 4 and then stays at 4.
  if (count % 5 == 0) activeRows = std::min(activeRows + 1, rows);
  for (int row = 0; row < activeRows; row++)
    for (int column = 0; column < columns; column++) {
      Cell& cell = cells[row * columns + column];
      if (cell.speed == 0) {
        cell.x = quad[0] + static_cast<float>(column) * cellWidth;
        cell.y = quad[1] + static_cast<float>(row) * cellHeight;
        if (runtimeRand() & 1) cell.speed = 1;
      } else {
        // Speed compounds: after 10 ticks of falling it is about 1.39.
        cell.speed *= 1.0333333f;
        cell.y += cell.speed * randomUnit();
        const float drift = randomUnit();
        cell.x += (runtimeRand() & 1) ? drift : -drift;
      }
    }
}

void HoEffectSand::draw(float alphaArgument) {
  HoTexture* texture = texturePresent(renderable);
  if (!texture || !element || !cells) return;
  flushBatch();
  // The colour takes the element's r, g and b with the alpha argument alone, not the element's
  // alpha.
  const float colour[4] = {numberOf(element->r), numberOf(element->g), numberOf(element->b), alphaArgument};
  // While some rows are still inactive, the part of the frame below the active rows is drawn whole
  // in one quad. Example: rows 10 and activeRows 3 draw the lower seven tenths of the frame, with
  // the quad's top edge moved three cell heights down.
  if (activeRows < rows) {
    const float source[4] = {frame[0], frame[1] + static_cast<float>(activeRows) * cellSourceHeight, frame[2], frame[3]};
    float corners[8];
    std::memcpy(corners, quad, sizeof corners);
    corners[1] += static_cast<float>(activeRows) * cellHeight;
    corners[3] += static_cast<float>(activeRows) * cellHeight;
    addEffectQuad(texture, renderable->blendKind, colour, source, corners);
  }
  // Only the 30 newest active rows are drawn, from the bottom row up and right to left, each cell
  // being its own tile of the frame at the cell's position; rows above those are no longer drawn.
  for (int row = activeRows - 1; row >= 0 && row >= activeRows - 30; row--)
    for (int column = columns - 1; column >= 0; column--) {
      const Cell& cell = cells[row * columns + column];
      const float sx = frame[0] + static_cast<float>(column) * cellSourceWidth;
      const float sy = frame[1] + static_cast<float>(row) * cellSourceHeight;
      const float source[4] = {sx, sy, sx + cellSourceWidth, sy + cellSourceHeight};
      const float corners[8] = {cell.x,         cell.y,         cell.x + cellWidth, cell.y,
                                cell.x + cellWidth, cell.y + cellHeight, cell.x, cell.y + cellHeight};
      addEffectQuad(texture, renderable->blendKind, colour, source, corners);
    }
  flushBatch();
}

// ---- black hole ---------------------------------------------------------------------------------------

HoEffectBlackHole::HoEffectBlackHole(ESceneElement* e, KVector2 centre, float seconds)
    : HoEffect(e, HO_EFFECT_BLACK_HOLE), centreX(centre.x), centreY(centre.y) {
  // Done at once without an element or a texture, or when seconds is not positive; a NaN value
  // fails the test too.
  if (!e || !texturePresent(e->renderable) || !(seconds > 0)) {
    done = 1;
    return;
  }
  drawsInstead = 1;
  duration = ticksOf(seconds);
  float quad[8];
  e->getQuad(quad);
  // The element's centre is the midpoint of corners 0 and 2.
  elementCentreX = (quad[0] + quad[4]) / 2;
  elementCentreY = (quad[1] + quad[5]) / 2;
  // Finds the corner farthest from the hole centre and its direction u; v is the direction from
  // the hole to the element's centre. radiusFactor equals that distance when both directions agree
  // and grows as they part: at 60 degrees apart it is twice the distance.
  float farthest = -1, u = 0;
  for (int i = 0; i < 4; i++) {
    const float dx = quad[2 * i] - centreX, dy = quad[2 * i + 1] - centreY;
    const float d = std::hypot(dx, dy);
    if (d > farthest) farthest = d, u = std::atan2(dy, dx);
  }
  const float v = std::atan2(elementCentreY - centreY, elementCentreX - centreX);
  radiusFactor = farthest / std::cos(u - v);
  // Builds an 11 by 11 grid of points from corner 0 along its edges toward corner 3 (r) and corner
  // 1 (k), covering the quad when it is a parallelogram.
  for (int r = 0; r <= 10; r++)
    for (int k = 0; k <= 10; k++) {
      const float fr = static_cast<float>(r) / 10, fk = static_cast<float>(k) / 10;
      grid[r][k].x = quad[0] + fr * (quad[6] - quad[0]) + fk * (quad[2] - quad[0]);
      grid[r][k].y = quad[1] + fr * (quad[7] - quad[1]) + fk * (quad[3] - quad[1]);
    }
}

// Pulls each grid point toward the hole. With R the radius factor and e the point's distance, the
// point's angle a = acos(e / R) grows by (pi / 2) / duration each tick, and its distance becomes R
// cos(a). A point at distance R reaches the centre after duration ticks; with duration 100 it is
// at about 0.71 R after 50 ticks. Points within 10 of the centre stop moving.
void HoEffectBlackHole::update() {
  HoEffect::update();
  // Also returns for a duration of 0, before the division by it.
  if (done || duration == 0) return;
  for (auto& row : grid)
    for (KVector2& point : row) {
      const float dx = point.x - centreX, dy = point.y - centreY;
      const float e = std::hypot(dx, dy);
      if (e < 10) continue;
      // acos is kept inside its domain when the radius factor is smaller than a point's distance.
      const float a = std::acos(std::clamp(e / radiusFactor, -1.0f, 1.0f)) + (kPi / 2) / static_cast<float>(duration);
      const float f = radiusFactor * std::cos(a) / e;
      point.x = centreX + dx * f;
      point.y = centreY + dy * f;
    }
}

// Draws the current frame cut into 10 by 10 source tiles, each stretched over the four grid points
// around its cell, so the picture follows the grid's bending. Without a texture it marks the
// effect done.
void HoEffectBlackHole::draw(float alphaArgument) {
  if (!element || !texturePresent(element->renderable)) {
    done = 1;
    return;
  }
  HoRenderable* picture = element->renderable;
  float frame[4];
  animateFrames(element, frame);
  const float cw = (frame[2] - frame[0]) / 10, ch = (frame[3] - frame[1]) / 10;
  const float drawAlpha = numberOf(element->alpha) * alphaArgument;
  for (int r = 0; r < 10; r++)
    for (int k = 0; k < 10; k++) {
      const float x1 = frame[0] + static_cast<float>(k) * cw, y1 = frame[1] + static_cast<float>(r) * ch;
      const float source[8] = {x1, y1, x1 + cw, y1, x1 + cw, y1 + ch, x1, y1 + ch};
      const float corners[8] = {grid[r][k].x,         grid[r][k].y,         grid[r][k + 1].x, grid[r][k + 1].y,
                                grid[r + 1][k + 1].x, grid[r + 1][k + 1].y, grid[r + 1][k].x, grid[r + 1][k].y};
      picture->drawImage(element, drawAlpha, source, corners);
    }
}

// ---- page turn ----------------------------------------------------------------------------------------

namespace {

// kLeadStep is added to the first strip's angle each tick; kChainStep is taken off each later
// strip's angle relative to the strip before it.
constexpr float kLeadStep = 0.05235988f;
constexpr float kChainStep = 0.011635529f;

}  // namespace

HoEffectChangePage::HoEffectChangePage(ESceneElement* e, ESceneElement* oldElement, ESceneElement* newElement,
                                       bool directionFlag)
    : HoEffect(e, HO_EFFECT_CHANGE_PAGE),
      oldPage(oldElement ? oldElement->renderable : nullptr),
      newPage(newElement ? newElement->renderable : nullptr),
      direction(directionFlag ? 1 : 0) {
  drawsInstead = 1;
  duration = kStrips;
  // Source rects are read at time 0, and each page is cut into kStrips columns of equal width.
  if (oldPage) oldPage->getSourceRect(0, oldRect);
  if (newPage) newPage->getSourceRect(0, newRect);
  oldWidth = oldRect[2] - oldRect[0], oldHeight = oldRect[3] - oldRect[1];
  newWidth = newRect[2] - newRect[0], newHeight = newRect[3] - newRect[1];
  oldStripWidth = oldWidth / kStrips;
  newStripWidth = newWidth / kStrips;
  if (e) e->getQuad(quad);
  // Each strip is s long, so the flat strips laid end to end from x 0 cover half of the element's
  // quad width.
  const float s = (quad[2] - quad[0]) / (2 * kStrips);
  for (int i = 0; i < kStrips; i++) placeStrip(i, static_cast<float>(i) * s, 0, 0);
  // The shadow is a one-pixel white graphic drawn with a draw colour alpha of 0.3.
  shadow = makePlainGraphic(1, 1);
  if (shadow) shadow->setDrawColour(1, 1, 1, 0.3f);
}

HoEffectChangePage::~HoEffectChangePage() { delete shadow; }

// Lays strip i from a start point at an angle in radians, s long, with y falling as the angle
// rises: angle 0 ends s to the right, and pi ends s to the left. shade is |cos angle|, so a strip
// standing upright is darkest, and a flat one, either way round, has shade 1.
void HoEffectChangePage::placeStrip(int i, float startX, float startY, float angle) {
  const float s = (quad[2] - quad[0]) / (2 * kStrips);
  Strip& strip = strips[i];
  strip.angle = angle;
  strip.shade = std::fabs(std::cos(angle));
  strip.startX = startX;
  strip.startY = startY;
  strip.endX = startX + std::cos(angle) * s;
  strip.endY = startY - std::sin(angle) * s;
}

// Each tick turns the first strip up by kLeadStep until it reaches pi. After that, each tick lays
// up to 7 more strips flat at pi, each chained to the end of the strip before; when no unturned
// strip is left, the effect is done. The strips after those follow as a chain from each previous
// end, and shadowMin and shadowMax gather the x range of strip 0 and the chained strips, starting
// from 0.
void HoEffectChangePage::update() {
  HoEffect::update();
  if (done) return;
  if (element) element->getQuad(quad);
  const float s = (quad[2] - quad[0]) / (2 * kStrips);
  const float limit = strips[0].startY;
  shadowMin = shadowMax = 0;
  auto takeIn = [this](const Strip& strip) {
    shadowMin = std::min({shadowMin, strip.startX, strip.endX});
    shadowMax = std::max({shadowMax, strip.startX, strip.endX});
  };
  // Whether a strip at this angle, starting there, would end below the limit height.
  auto endsLow = [&](float startY, float angle) { return startY - std::sin(angle) * s > limit; };

  int chainStart;
  if (strips[0].angle < kPi) {
    placeStrip(0, strips[0].startX, strips[0].startY, std::min(strips[0].angle + kLeadStep, kPi));
    chainStart = 1;
  } else {
    int laid = 0, last = 0;
    for (int i = 1; i < kStrips && laid < 7; i++) {
      if (strips[i].angle >= kPi) continue;
      placeStrip(i, strips[i - 1].endX, strips[i - 1].endY, kPi);
      laid++;
      last = i;
    }
    if (!laid) {
      done = 1;
      return;
    }
    chainStart = last + 1;
  }
  takeIn(strips[0]);
  if (chainStart >= kStrips) {
    done = 1;
    return;
  }

  int chainEnd = kStrips;
  int i = chainStart;
  for (; i < chainEnd; i++) {
    const Strip& previous = strips[i - 1];
    // The first time the previous strip has turned below 0, the chain is cut at 1.5 times the
    // current index (at most kStrips); for example, at index 20 it stops before 30.
    if (previous.angle < 0 && chainEnd == kStrips) {
      chainEnd = std::min(kStrips, static_cast<int>(1.5f * static_cast<float>(i)));
      if (i >= chainEnd) break;
    }
    // Each chained strip takes kChainStep less than the strip before it, at most pi, but keeps its
    // own angle when the new one would end past the limit.
    float angle = std::min(previous.angle - kChainStep, kPi);
    if (endsLow(previous.endY, angle)) angle = strips[i].angle;
    placeStrip(i, previous.endX, previous.endY, angle);
    takeIn(strips[i]);
  }
  // Strips after the cut share out h, the angle of the first of them, over the remaining count:
  // each takes the previous angle less h / remaining, never above 0, and 0 when it would end past
  // the limit.
  const int remaining = kStrips - i;
  if (remaining > 0) {
    const float h = strips[i].angle;
    for (; i < kStrips; i++) {
      const Strip& previous = strips[i - 1];
      float angle = std::min(previous.angle - h / static_cast<float>(remaining), 0.0f);
      if (endsLow(previous.endY, angle)) angle = 0;
      placeStrip(i, previous.endX, previous.endY, angle);
      takeIn(strips[i]);
    }
  }
}

// Strips are drawn as upright bands using only their x ends, mirrored by m about the element's
// starting x, over the full base height centred on its starting y. Each strip sets the element's
// r, g and b to its shade before drawing, and these stay at the last strip's shade.
void HoEffectChangePage::draw(float alphaArgument) {
  if (!element || !oldPage || !newPage || !oldPage->getGraphic() || !newPage->getGraphic()) return;
  EContent* content = element->scene ? element->scene->content : nullptr;
  // Frames animate by the content's tick counter, or stay at 0 without scene content.
  const float time = content ? static_cast<float>(content->tickCounter) : 0;
  float oldSource[4], newSource[4];
  oldPage->getSourceRect(time, oldSource);
  newPage->getSourceRect(time, newSource);
  const float x0 = element->startAbsX, y0 = element->startAbsY;
  const float top = y0 - element->baseHeight / 2, bottom = top + element->baseHeight;
  const float m = direction ? 1.0f : -1.0f;
  flushBatch();
  // The shadow spans the x range gathered by update, 5 units wider on each side.
  if (shadow)
    shadow->drawBlendedStretched(0, 0, 1, 1, x0 + m * shadowMin - 5, top, x0 + m * shadowMax + 5, bottom, 1, 0, false,
                                 false, 0, 0);
  for (int i = 0; i < kStrips; i++) {
    flushBatch();
    const Strip& strip = strips[i];
    element->r.setNumber(strip.shade);
    element->g.setNumber(strip.shade);
    element->b.setNumber(strip.shade);
    // A strip turned past 1.57 shows the new page; otherwise it shows the old one.
    const bool showsNew = strip.angle >= 1.57f;
    HoRenderable* page = showsNew ? newPage : oldPage;
    const float* rect = showsNew ? newSource : oldSource;
    const float width = showsNew ? newWidth : oldWidth, w = showsNew ? newStripWidth : oldStripWidth;
    const float at = rect[0] + static_cast<float>(i) * w;
    // Source columns are mirrored (width - at) for the old page when direction is set, and for the
    // new page when it is not.
    const bool straight = showsNew ? !direction : direction;
    const float from = straight ? at : width - at, to = straight ? at + w : width - at - w;
    const float source[8] = {from, rect[1], to, rect[1], to, rect[3], from, rect[3]};
    const float left = x0 + m * strip.startX, right = x0 + m * strip.endX;
    const float corners[8] = {left, top, right, top, right, bottom, left, bottom};
    page->drawImage(element, alphaArgument, source, corners);
  }
  flushBatch();
}
