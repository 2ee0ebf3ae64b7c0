// The ball-chain shooter's path: a Catmull-Rom curve through the main points, resampled to points one unit
// apart with the direction of each step, and the markers of the main points along it.
#include <cmath>

#include "SceneObjects/ESceneElement.h"
#include "platform/KSystem.h"
#include "minigames/zuma/HoSceneZuma.h"
#include "minigames/zuma/HoSceneZumaFigure.h"

namespace {

// Radians to degrees, for the step directions.
constexpr float kDegrees = 57.29578f;
// A path longer than this many points (a unit each) is cut there: main points far off the screen cannot
// make it take much memory.
constexpr int kMaxPathPoints = 1 << 18;

struct Point {
  float x, y;
};

}  // namespace

// Points are stored as x, y pairs. Positions past either end clamp to it, so callers may look a
// few positions beyond the path, and an empty path gives 0.
float HoSceneZuma::pointX(int position) const {
  if (m_pointCount == 0) return 0;
  if (position < 0) position = 0;
  if (position >= m_pointCount) position = m_pointCount - 1;
  return m_points.data[position * 2];
}

float HoSceneZuma::pointY(int position) const {
  if (m_pointCount == 0) return 0;
  if (position < 0) position = 0;
  if (position >= m_pointCount) position = m_pointCount - 1;
  return m_points.data[position * 2 + 1];
}

// Degrees in the atan2(dx, dy) form, measured from +y towards +x.
float HoSceneZuma::direction(int position) const {
  if (m_pointCount == 0) return 0;
  if (position < 0) position = 0;
  if (position >= m_pointCount) position = m_pointCount - 1;
  return m_directions.data[position];
}

// pathPosition keeps p as given even when the point lookup clamps it.
void HoSceneZuma::Figure::setPathPosition(int p) {
  setX(owner->pointX(p));
  setY(owner->pointY(p));
  if (owner->ballsRotate()) setAngle(owner->direction(p) + angleOffset);
  pathPosition = p;
}

// Fewer than two main points leave the previous path and markers as they are. Otherwise each
// segment is sampled at steps of 0.01, and a cursor walks towards each sample in unit steps, so
// stored points are one unit apart however the samples are spaced.
void HoSceneZuma::buildPath() {
  const int n = mainPoints ? mainPoints->count : 0;
  if (n < 2) return;
  // Indices clamp to the ends, so the outer segments use their end point twice; entries that are
  // not elements give the origin.
  auto controlPoint = [this, n](int k) {
    if (k < 0) k = 0;
    if (k > n - 1) k = n - 1;
    const EValue* value = mainPoints->data[k];
    ESceneElement* element = value ? value->asElement() : nullptr;
    return element ? Point{numberOf(element->x), numberOf(element->y)} : Point{0, 0};
  };
  m_points.count = 0;
  m_directions.count = 0;
  m_pointCount = 0;
  pathLength = 0;
  markers.deleteAll();
  EArray<int32_t, 0> markerPositions;
  markerPositions.add(0);

  Point cursor{0, 0}, previous{0, 0};
  int sample = 0;
  bool cut = false;
  for (int k = 0; k < n - 1 && !cut; k++) {
    const Point p0 = controlPoint(k - 1), p1 = controlPoint(k), p2 = controlPoint(k + 1), p3 = controlPoint(k + 2);
    for (float b = 0; b < 1 && !cut; b += 0.01f, sample++) {
      const float b2 = b * b, b3 = b2 * b;
      // The uniform Catmull-Rom weights, halved below.
      const float w0 = -b3 + 2 * b2 - b, w1 = 3 * b3 - 5 * b2 + 2, w2 = -3 * b3 + 4 * b2 + b, w3 = b3 - b2;
      const Point s{0.5f * (p0.x * w0 + p1.x * w1 + p2.x * w2 + p3.x * w3),
                    0.5f * (p0.y * w0 + p1.y * w1 + p2.y * w2 + p3.y * w3)};
      // Every 101st sample records the current point count as the path position of a later main
      // point's marker.
      if (sample > 0 && sample % 101 == 0) markerPositions.add(m_pointCount);
      // The first sample only places the cursor, so the first stored point lies one unit along the
      // curve.
      if (sample == 0) {
        cursor = s;
      } else {
        // pathLength is the length of the sample polyline, not a count of unit steps.
        pathLength += std::hypot(s.x - previous.x, s.y - previous.y);
        // Unit steps from the cursor towards the sample while it is at least one unit away.
        for (;;) {
          const float dx = s.x - cursor.x, dy = s.y - cursor.y;
          const float d = std::hypot(dx, dy);
          // Written this way so that a NaN distance also stops the walk.
          if (!(d >= 1)) break;
          if (m_pointCount >= kMaxPathPoints) {
            cut = true;
            break;
          }
          cursor.x += dx / d;
          cursor.y += dy / d;
          m_points.add(cursor.x);
          m_points.add(cursor.y);
          m_directions.add(std::atan2(dx, dy) * kDegrees);
          m_pointCount++;
        }
      }
      previous = s;
    }
  }
  if (cut && !m_pathReported) {
    logWarning("Warning: ball chain %s: the path is cut at %d points", fullName ? fullName : "", kMaxPathPoints);
    m_pathReported = true;
  }
  while (markerPositions.count < n) markerPositions.add(m_pointCount);

  for (int k = 0; k < n; k++) {
    const EValue* value = mainPoints->data[k];
    ESceneElement* element = value ? value->asElement() : nullptr;
    if (!element) continue;
    if (k == 0)
      element->visible = 0;
    else
      element->z.setNumber(5000);
    // Markers sit at their element's own position; only pathPosition ties them to the path.
    Figure* marker = new Figure(this, element, kMarker, -1);
    marker->pathPosition = markerPositions.data[k];
    marker->setX(numberOf(element->x));
    marker->setY(numberOf(element->y));
    markers.add(marker);
  }
  markerPositions.freeStorage();
}
