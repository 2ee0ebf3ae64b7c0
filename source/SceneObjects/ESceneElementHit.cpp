// Hit testing: hotspot polygons put in order once after loading, the camera and local-frame mapping of a
// screen point, the polygon, rectangle and hit-mask tests, and the ".hit" mask files.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneCamera.h"
#include "core/EFileBuffer.h"
#include "core/HoAngleTables.h"
#include "core/HoApplication.h"
#include "platform/KSystem.h"
#include "script/HoScriptContext.h"

namespace {

// The angle of p about the mean m, 0 to 360 degrees counter-clockwise as seen on screen.
float pointAngle(const KVector2& p, float mx, float my) {
  // acos gives 0 to 180 degrees; points with y greater than the mean are mirrored to 360 minus
  // that. The ratio is clamped so rounding cannot leave acos's domain, and a point on the mean
  // gets 0.
  const float dx = p.x - mx, dy = p.y - my;
  const float length = std::sqrt(dx * dx + dy * dy);
  float theta = 0;
  if (length > 0) theta = std::acos(std::fmax(-1.0f, std::fmin(1.0f, dx / length))) * 57.2957795f;
  if (my < p.y) theta = 360.0f - theta;
  return theta;
}

}  // namespace

// Sorts the points in place by angle about their mean with a selection sort. Lists of three or
// fewer points are left as they are.
void sortHotspotPoints(KVector2* points, int count) {
  if (!points || count <= 3) return;
  float mx = 0, my = 0;
  for (int i = 0; i < count; i++) {
    mx += points[i].x;
    my += points[i].y;
  }
  mx /= static_cast<float>(count);
  my /= static_cast<float>(count);
  for (int j = 0; j < count - 1; j++) {
    int smallest = j;
    float smallestAngle = pointAngle(points[j], mx, my);
    for (int k = j + 1; k < count; k++) {
      const float theta = pointAngle(points[k], mx, my);
      if (theta < smallestAngle) {
        smallest = k;
        smallestAngle = theta;
      }
    }
    if (smallest != j) {
      const KVector2 swap = points[j];
      points[j] = points[smallest];
      points[smallest] = swap;
    }
  }
}

// Restricts clicks only in a zoom-zone scene with a script context while "#e_is_panning" is 1.
// Then a click counts only if the BACKGROUND element is hit at this element's hotspot centre,
// unless force_click is 1. The background itself is always allowed.
bool ESceneElement::panningAllows() {
  if (!scene || !(scene->kindFlags & kSceneZoomZone) || !scene->scriptContext) return true;
  HoScriptVariable* panning = scene->scriptContext->getVariable("#e_is_panning");
  if (!panning || !isNumberOne(panning->value)) return true;
  ESceneElement* background = scene->findElement("BACKGROUND");
  if (!background || background == this) return true;
  ENamedValue* force = getProperty(HoApplication::intern("force_click"), true);
  if (force && isNumberOne(&force->value)) return true;
  return background->hitTest(hotspotCentreX + transform.absX.number, hotspotCentreY + transform.absY.number,
                             nullptr);
}

bool ESceneElement::hitTest(float px, float py, KVector2* local) {
  if (!panningAllows()) return false;
  // The camera mapping is skipped when ignoreCamera is any nonzero number.
  if (!(ignoreCamera.kind == EValueKind::Number && ignoreCamera.number != 0) && scene && scene->camera)
    scene->camera->hitPoint(&px, &py);

  // The point is turned by minus the angle into the element's frame around its absolute position.
  // local is written with origin at the box's top-left before any test.
  const float dx = px - transform.absX.number, dy = py - transform.absY.number;
  const float angleValue = transform.absAngle.number;
  const float c = tableCos(-angleValue), n = tableSin(-angleValue);
  const float lx = dx * c + dy * n, ly = dy * c - dx * n;
  const float w = transform.w.number, h = transform.h.number;
  const float px0 = transform.pivotX.number, py0 = transform.pivotY.number;
  if (local) {
    local->x = px0 * w + lx;
    local->y = py0 * h + ly;
  }

  // A point passes a polygon when it lies on the non-negative side of every edge, as the cross
  // product shows. Any polygon with at least three points makes the rectangle and mask tests
  // unused.
  bool anyPolygon = false;
  for (int i = 0; i < hit.hotspotCount; i++) {
    const ESceneElementHotspot& polygon = hit.hotspots[i];
    if (!polygon.points || polygon.count < 3) continue;
    anyPolygon = true;
    const KVector2* p = polygon.points;
    bool inside = true;
    for (int j = 0; j < polygon.count && inside; j++)
      inside = (p[j + 1].y - p[j].y) * (lx - p[j].x) - (ly - p[j].y) * (p[j + 1].x - p[j].x) >= 0;
    if (inside) return true;
  }
  if (anyPolygon) return false;

  const float gx = px0 * w + lx, gy = py0 * h + ly;
  // The rectangle test is half-open: 0 <= gx < w and 0 <= gy < h.
  if (!(gx >= 0 && gx < w && gy >= 0 && gy < h)) return false;
  if (!hit.mask) return true;
  // Local coordinates scale to mask pixels. For example, mask width 64, w 128 and gx 100 give
  // column 50. Bits are row-major and most-significant-bit first within each byte.
  const int row = static_cast<int>(static_cast<float>(hit.maskHeight) / h * gy);
  const int column = static_cast<int>(static_cast<float>(hit.maskWidth) / w * gx);
  const int64_t pixels = static_cast<int64_t>(hit.maskWidth) * hit.maskHeight;
  const int64_t bit = static_cast<int64_t>(row) * hit.maskWidth + column;
  if (row >= 0 && column >= 0 && column < hit.maskWidth && bit < pixels)
    return (hit.mask[bit >> 3] & (0x80 >> (bit & 7))) != 0;
  // A hit inside the box whose pixel falls outside the mask is reported as an error and counts as
  // a miss.
  char text[1024];
  std::snprintf(text, sizeof text,
                "IF YOU SEE THIS MESSAGE REPORT THIS PROBLEM TO THE DEVELOPERS: Element - %s, Scene - %s",
                name ? name : "", scene && scene->fullName ? scene->fullName : "");
  if (HoApplication* application = HoApplication::instance()) application->reportError(text);
  return false;
}

void ESceneElement::freeHitMask() {
  delete[] hit.mask;
  hit.mask = nullptr;
  hit.maskWidth = 0;
  hit.maskHeight = 0;
}

// Only scene images get a mask. The old mask is freed first, and the path swaps the last extension
// for ".hit", so "room/door.png" looks for "room/door.hit". A name without a dot gets no mask.
void ESceneElement::loadHitMask() {
  if (!renderable || renderable->type != HO_RENDERABLE_SCENE_IMAGE) return;
  freeHitMask();
  if (!renderable->name) return;
  std::string path = renderable->name;
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos) return;
  path.resize(dot);
  path += ".hit";
  EFileBuffer file;
  if (!file.load(path.c_str())) return;
  if (!setHitMask(reinterpret_cast<const uint8_t*>(file.data), file.size))
    logError("ERROR: hit mask %s is damaged, not used", path.c_str());
}

bool ESceneElement::setHitMask(const uint8_t* data, uint32_t size) {
  freeHitMask();
  // The header is two 32-bit integers, width then height, read in host byte order. The data after
  // it must hold width*height/8+1 bytes; for example, 10x10 needs 13. On any failure the mask
  // stays freed and the function returns false.
  if (!data || size < 8) return false;
  int32_t width, height;
  std::memcpy(&width, data, 4);
  std::memcpy(&height, data + 4, 4);
  if (width <= 0 || height <= 0) return false;
  const int64_t bytes = static_cast<int64_t>(width) * height / 8 + 1;
  if (bytes > static_cast<int64_t>(size) - 8) return false;
  hit.mask = new uint8_t[static_cast<size_t>(bytes)];
  std::memcpy(hit.mask, data + 8, static_cast<size_t>(bytes));
  hit.maskWidth = width;
  hit.maskHeight = height;
  return true;
}
