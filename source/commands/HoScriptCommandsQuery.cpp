// Conditional and geometric queries: the kind tests, if_type, in_element, is_collided, distances and
// angles between points, segment intersection and the camera transform of an element's point.
#include <cmath>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneCamera.h"
#include "commands/HoScriptCommands.h"
#include "core/HoAngleTables.h"
#include "script/HoScriptCommandSupport.h"

namespace {

constexpr const char kCheckParameters[] = "ERROR: Make sure you entered the correct parameters";
// 180 divided by pi, turning atan2's radians into degrees.
constexpr float kDegreesPerRadian = 57.295776f;
// A cross product of the two directions below this counts as parallel. Collinear segments fall
// here too and are reported as not meeting.
constexpr double kParallel = 1e-8;

struct Point {
  double x = 0, y = 0;
};

ESceneElement* elementParameter(HoScriptContext* context, HoScriptCommand* command, int p) {
  EValue* value = readParameter(context, command, p);
  return value ? value->asElement() : nullptr;
}

// An element's point is its cx, cy; a missing coordinate reads as 0.
Point elementPoint(ESceneElement* element) { return {numberOr(&element->cx, 0), numberOr(&element->cy, 0)}; }

// The two points of a distance or angle command whose first point parameter is p: an element's point,
// or two numbers.
void twoPoints(HoScriptContext* context, HoScriptCommand* command, int p, Point* first, Point* second) {
  // The layouts accepted from p on are (element, element), (element, x, y), (x, y, element) and
  // (x, y, x, y). For example, with p = 1 and numbers at 1 and 2, the first point is (p1, p2) and
  // next is 3. Parameter 2 is a number, so parameter 3 is tried as an element, and otherwise the
  // second point is (p3, p4).
  auto number = [&](int q) { return static_cast<double>(numberOr(readParameter(context, command, q), 0)); };
  int next;
  if (ESceneElement* element = elementParameter(context, command, p)) {
    *first = elementPoint(element);
    next = p + 1;
  } else {
    *first = {number(p), number(p + 1)};
    next = p + 2;
  }
  if (ESceneElement* element = elementParameter(context, command, p + 1))
    *second = elementPoint(element);
  else if (ESceneElement* later = elementParameter(context, command, p + 2))
    *second = elementPoint(later);
  else
    *second = {number(next), number(next + 1)};
}

double distance(const Point& a, const Point& b) { return std::hypot(b.x - a.x, b.y - a.y); }

// The z part of the 2D cross product; it is zero when the two vectors are parallel.
double cross(const Point& a, const Point& b) { return a.x * b.y - a.y * b.x; }

// The meeting point of segments a1-a2 and b1-b2, end points included; false for parallel segments.
bool segmentsMeet(const Point& a1, const Point& a2, const Point& b1, const Point& b2, Point* at) {
  // Solves a1 + t*da = b1 + u*db. Crossing both sides with db gives t, and crossing with da gives
  // u. Example: a (0,0)-(2,0) and b (1,-1)-(1,1) give det 4, t = 2/4 and u = 2/4, so they meet at
  // (1,0).
  const Point da{a2.x - a1.x, a2.y - a1.y}, db{b2.x - b1.x, b2.y - b1.y}, ab{b1.x - a1.x, b1.y - a1.y};
  const double det = cross(da, db);
  if (std::fabs(det) < kParallel) return false;
  const double t = cross(ab, db) / det, u = cross(ab, da) / det;
  // Both parameters must lie in [0, 1]; touching at an end point counts as meeting.
  if (t < 0 || t > 1 || u < 0 || u > 1) return false;
  if (at) *at = {a1.x + t * da.x, a1.y + t * da.y};
  return true;
}

// An element's rectangle: its four corners (in order around it), size and angle, from its absolute
// position, size, angle and pivot.
struct Rectangle {
  // corner[0] to corner[3] run along the width, then the height, then back. c and s are the cosine
  // and sine of the absolute angle.
  Point corner[4];
  double w = 0, h = 0, c = 1, s = 0;

  explicit Rectangle(ESceneElement* element) {
    const ETransformValues& t = element->transform;
    w = numberOr(&t.w, 0);
    h = numberOr(&t.h, 0);
    const float angle = numberOr(&t.absAngle, 0);
    // Taken from the angle tables rather than std::cos and std::sin, so the angle is in whatever
    // unit those tables use.
    c = tableCos(angle);
    s = tableSin(angle);
    const double px = numberOr(&t.pivotX, 0.5f), py = numberOr(&t.pivotY, 0.5f);
    const double x = numberOr(&t.absX, 0), y = numberOr(&t.absY, 0);
    // The rotated width axis is (c, -s) and the height axis is (s, c). Corner 0 lies px of the
    // width and py of the height back from the position. At angle 0, for a 100 by 50 element with
    // pivot 0.5, the corners are (x-50, y-25), (x+50, y-25), (x+50, y+25) and (x-50, y+25).
    corner[0] = {x - c * w * px - s * h * py, y - c * h * py + s * w * px};
    corner[1] = {corner[0].x + c * w, corner[0].y - s * w};
    corner[2] = {corner[1].x + s * h, corner[1].y + c * h};
    corner[3] = {corner[0].x + s * h, corner[0].y + c * h};
  }

  // The midpoint of the diagonal from corner 0 to corner 2.
  Point centre() const { return {(corner[0].x + corner[2].x) / 2, (corner[0].y + corner[2].y) / 2}; }

  // The point lies inside, taken into the rectangle's own frame.
  bool holds(const Point& p) const {
    const double dx = p.x - corner[0].x, dy = p.y - corner[0].y;
    // Projects the offset from corner 0 onto the width axis (c, -s) and the height axis (s, c).
    // The edges count as inside.
    const double lx = dx * c - dy * s, ly = dx * s + dy * c;
    return lx >= 0 && lx <= w && ly >= 0 && ly <= h;
  }
};

bool rectanglesOverlap(const Rectangle& a, const Rectangle& b) {
  // Quick reject: each rectangle fits in a circle of half its diagonal (about 55.9 for 100 by 50).
  // When the two radii together fall short of the distance between centres, the rectangles can't
  // touch.
  if (std::hypot(a.w, a.h) / 2 + std::hypot(b.w, b.h) / 2 < distance(a.centre(), b.centre())) return false;
  // Corners of either inside the other: one rectangle wholly inside the other overlaps it too.
  for (const Point& corner : b.corner)
    if (a.holds(corner)) return true;
  for (const Point& corner : a.corner)
    if (b.holds(corner)) return true;
  // Catches overlaps shaped like a cross, where edges cross but no corner lies inside the other
  // rectangle.
  for (int i = 0; i < 4; i++)
    for (int k = 0; k < 4; k++)
      if (segmentsMeet(a.corner[i], a.corner[(i + 1) % 4], b.corner[k], b.corner[(k + 1) % 4], nullptr)) return true;
  return false;
}

// The value tests: the then-block (parameter 2) when the test holds, else the else-block (parameter 4);
// nothing without a then-block.
template <class Test>
void valueTest(HoScriptContext* context, HoScriptCommand* command, Test test) {
  // The then-block is parameters[1], and runBlockArg takes 1 or 3. A value that can't be read
  // fails the test and runs the else-block.
  if (!command->parameters[1].asBlock()) return;
  const EValue* value = readParameter(context, command, 0);
  command->runBlockArg(context, value && test(*value) ? 1 : 3, false);
}

template <EValueKind kind>
void referenceTest(HoScriptContext* context, HoScriptCommand* command) {
  // The kind must match and the pointer must be non-null, so a reference of the right kind that
  // holds nothing fails.
  valueTest(context, command, [](const EValue& v) { return v.kind == kind && v.pointer; });
}

// An array of four numbers (x1, y1, x2, y2); false with the report when it has another size.
bool segmentParameter(HoScriptContext* context, HoScriptCommand* command, int p, const char* report,
                      Point* from, Point* to) {
  // A parameter that isn't an array fails without a report; only an array of the wrong size is
  // reported.
  EValue* holder = readParameter(context, command, p);
  EValueArray* array = holder ? holder->getArray() : nullptr;
  if (!array) return false;
  if (array->count != 4) {
    context->reportError(report, nullptr, 0);
    return false;
  }
  auto at = [&](int i) { return static_cast<double>(numberOr((*array)[i], 0)); };
  *from = {at(0), at(1)};
  *to = {at(2), at(3)};
  return true;
}

// The result cell (parameter 1) of a command over two points whose first point parameter is p; null,
// with the report, when it or a required parameter before the points is missing.
EValue* pointsCommand(HoScriptContext* context, HoScriptCommand* command, int p, Point* a, Point* b) {
  // The result goes to parameter 0. Every parameter from 1 up to p-1 must be present and readable:
  // in_radius (p = 2) needs its radius at 1, while get_distance (p = 1) needs none.
  EValue* result = writeParameter(context, command, 0);
  for (int q = 1; result && q < p; q++)
    if (command->parameters[q].isNone() || !readParameter(context, command, q)) result = nullptr;
  if (!result) {
    context->reportError(kCheckParameters, nullptr, 0);
    return nullptr;
  }
  twoPoints(context, command, p, a, b);
  return result;
}

}  // namespace

void cmdIfTask(HoScriptContext* c, HoScriptCommand* m) { referenceTest<EValueKind::Task>(c, m); }
void cmdIfElement(HoScriptContext* c, HoScriptCommand* m) { referenceTest<EValueKind::Element>(c, m); }
void cmdIfSound(HoScriptContext* c, HoScriptCommand* m) { referenceTest<EValueKind::Sound>(c, m); }
void cmdIfScene(HoScriptContext* c, HoScriptCommand* m) { referenceTest<EValueKind::Scene>(c, m); }
void cmdIfFunction(HoScriptContext* c, HoScriptCommand* m) { referenceTest<EValueKind::Function>(c, m); }
void cmdIfArray(HoScriptContext* c, HoScriptCommand* m) { referenceTest<EValueKind::Array>(c, m); }
void cmdIfSignal(HoScriptContext* c, HoScriptCommand* m) { referenceTest<EValueKind::Signal>(c, m); }
void cmdIfGroup(HoScriptContext* c, HoScriptCommand* m) { referenceTest<EValueKind::Group>(c, m); }

void cmdIfNumber(HoScriptContext* context, HoScriptCommand* command) {
  valueTest(context, command, [](const EValue& v) { return v.kind == EValueKind::Number; });
}

void cmdIfParticle(HoScriptContext* context, HoScriptCommand* command) {
  // Passes for an element value that has a particle system; any other value runs the else-block.
  valueTest(context, command, [](const EValue& v) { return v.asElement() && v.asElement()->particleSystem; });
}

void cmdIfVideo(HoScriptContext* context, HoScriptCommand* command) {
  valueTest(context, command, [](const EValue& v) { return v.asElement() && v.asElement()->video; });
}

void cmdIfType(HoScriptContext* context, HoScriptCommand* command) {
  // The operand, operator and comparand (0 to 2) and the then-block at 3 must all be present, or
  // nothing runs.
  if (!command->parameters[3].asBlock() || command->parameters[0].isNone() || command->parameters[1].isNone() ||
      command->parameters[2].isNone())
    return;
  const EValue* value = readParameter(context, command, 0);
  const EValue* op = readParameter(context, command, 1);
  const EValue* other = readParameter(context, command, 2);
  if (!value || !op || !other) return;
  // The value's kind is compared as the integer value of its EValueKind, turned into a number so
  // compareOperands can use the script's operator on it.
  const EValue kind = EValue::makeNumber(static_cast<float>(static_cast<int>(value->kind)));
  command->runBlockArg(context, compareOperands(&kind, op, other) ? 3 : 5, false);
}

void cmdInElement(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* element = elementParameter(context, command, 0);
  const EValue* x = readParameter(context, command, 1);
  const EValue* y = readParameter(context, command, 2);
  // Both coordinates must be plain numbers; otherwise neither block runs.
  if (!element || !x || !y || x->kind != EValueKind::Number || y->kind != EValueKind::Number) return;
  const bool hit = element->hitTest(x->number, y->number);
  command->runBlockArg(context, hit ? 3 : 5, false);
}

void cmdIsCollided(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* a = elementParameter(context, command, 0);
  ESceneElement* b = elementParameter(context, command, 1);
  if (!a || !b) return;
  // The blocks sit one index earlier than in the commands above, since only two operands come
  // before them.
  command->runBlockArg(context, rectanglesOverlap(Rectangle(a), Rectangle(b)) ? 2 : 4, false);
}

void cmdInRadius(HoScriptContext* context, HoScriptCommand* command) {
  Point a, b;
  // The result is 1 when the distance is at most the radius from parameter 1, so a point exactly
  // on the circle counts, and 0 otherwise.
  if (EValue* result = pointsCommand(context, command, 2, &a, &b))
    result->setNumber(distance(a, b) <= numberOr(readParameter(context, command, 1), 0) ? 1.0f : 0.0f);
}

void cmdGetDistance(HoScriptContext* context, HoScriptCommand* command) {
  Point a, b;
  if (EValue* result = pointsCommand(context, command, 1, &a, &b)) result->setNumber(static_cast<float>(distance(a, b)));
}

void cmdGetAtAngle(HoScriptContext* context, HoScriptCommand* command) {
  Point a, b;
  EValue* result = pointsCommand(context, command, 1, &a, &b);
  if (!result) return;
  // atan2 gives -180 to 180 degrees, moved into 0 to 360: from (0,0) to (0,-1) gives -90, stored
  // as 270.
  float angle = static_cast<float>(std::atan2(b.y - a.y, b.x - a.x)) * kDegreesPerRadian;
  if (angle < 0) angle += 360.0f;
  result->setNumber(angle);
}

void cmdLinesIntersect(HoScriptContext* context, HoScriptCommand* command) {
  Point a1, a2, b1, b2, at;
  // The segments come from parameters 2 and 3. When either isn't an array, or the segments are
  // parallel or don't meet, the outputs stay untouched; a wrong-sized array is also reported.
  if (!segmentParameter(context, command, 2,
                        "Prvi parametar mora biti niz od 4 koordinate (2 tacke) sa pocetnim indexom 0", &a1, &a2) ||
      !segmentParameter(context, command, 3,
                        "Drugi parametar mora biti niz od 4 koordinate (2 tacke) sa pocetnim indexom 0", &b1, &b2) ||
      !segmentsMeet(a1, a2, b1, b2, &at))
    return;
  // The outputs are written only once a meeting point is found.
  EValue* x = writeParameter(context, command, 0);
  EValue* y = writeParameter(context, command, 1);
  if (!x || !y) {
    context->reportError("Prva dva parametra moraju biti tipa: %var, #var, &fun.var, $elem.var", nullptr, 0);
    return;
  }
  x->setNumber(static_cast<float>(at.x));
  y->setNumber(static_cast<float>(at.y));
}

void cmdCamTransform(HoScriptContext* context, HoScriptCommand* command) {
  EValue* x = writeParameter(context, command, 0);
  EValue* y = writeParameter(context, command, 1);
  ESceneElement* element = elementParameter(context, command, 2);
  if (!x || !y || !element) return;
  const float cx = numberOr(&element->cx, 0), cy = numberOr(&element->cy, 0);
  HoScene* scene = element->getScene();
  HoSceneCamera* camera = scene ? scene->camera : nullptr;
  if (!camera) {
    // A scene without a camera shows its elements where they are.
    x->setNumber(cx);
    y->setNumber(cy);
    return;
  }
  const float zoom = camera->getZoom(), centreX = camera->getCentreX(), centreY = camera->getCentreY();
  // The point is taken relative to the camera centre and scaled by zoom, then turned by the
  // negative camera angle and moved by the offset back around the centre. Example: zoom 2, centre
  // (100,100), angle 0, offset 0 and cx 110 give dx 20 and x 120.
  const float dx = (cx - centreX) * zoom, dy = (cy - centreY) * zoom;
  const float c = tableCos(-camera->getAngle()), s = tableSin(-camera->getAngle());
  x->setNumber(dx * c - dy * s + camera->getOffsetX() + centreX);
  y->setNumber(dy * c + dx * s + camera->getOffsetY() + centreY);
}
