/*
 * Runs the untangle puzzle. After linking, the scene collects its pins by name prefix, and the
 * script adds strings between pins. Each update shortens every string by one unit at both ends and
 * tests every pair of strings; a pair is tangled when the two cross or when they meet at a shared
 * pin at less than the low angle. When no pair is tangled, at least one string exists and the
 * block-check variable is not 1, the puzzle turns inactive and calls the script's game-over
 * function. Saves keep the strings as pairs of pin names and rebuild them through
 * newUntangleString. Strings own their figures but point at scene elements, so they are cleared
 * before the elements go.
 */
#include "minigames/HoSceneUntangle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <pugixml.hpp>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoFigure.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoSaveDocument.h"
#include "SceneObjects/HoSaveStream.h"
#include "core/EContent.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoStringTable.h"
#include "platform/KGraphic.h"
#include "platform/KSystem.h"
#include "script/HoScriptContext.h"

namespace {

// An element is a pin when its name begins with these characters; the comparison uses the size
// minus one so the terminating null is left out.
constexpr char kPinPrefix[] = "untangle_pin_";
constexpr double kPi = 3.14159265358979323846;
// Copies of a string's template along one string: a bound against pins placed absurdly far apart.
constexpr int kMaxCopiesPerString = 8192;

struct Point {
  double x, y;
};

Point pinPoint(const ESceneElement* pin) { return {numberOf(pin->x), numberOf(pin->y)}; }

// The 2D cross product: zero for parallel vectors, and its sign gives the turning direction;
// segmentsCross builds its whole test from it.
double cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The scene script's variable of that name when the script has it (none is made).
const EValue* scriptValue(HoScene* scene, const char* name) {
  // Returns null when there is no script, when the name was never interned (no variable can be
  // keyed by it), or when the variable is absent.
  HoScriptContext* script = scene->scriptContext;
  const char* interned = script ? HoStringTable::active()->lookup(name) : nullptr;
  HoScriptVariable* variable = interned ? script->variables.find(interned) : nullptr;
  return variable ? variable->value : nullptr;
}

}  // namespace

HoSceneUntangle::UntangleString::~UntangleString() {
  delete plainFigure;
  delete tangledFigure;
}

// The scene serves as its own string layer; the destructor clears that pointer again.
HoSceneUntangle::HoSceneUntangle(EContent* owner) : HoScene(owner) {
  pins.setGrowBy(10);
  strings.setGrowBy(10);
  // Null without an owner; every use checks it first.
  logHook = owner ? owner->application : nullptr;
  untangle = 1;
  untangleLayer = this;
}

HoSceneUntangle::~HoSceneUntangle() {
  // The figures release their templates' resources, so they go while the elements are still there.
  clearStrings();
  strings.freeStorage();
  pins.freeStorage();
  untangleLayer = nullptr;
}

// The cached block-check variable is dropped as well, so checkBlocked looks it up again once a
// script is present.
void HoSceneUntangle::unload() {
  // The strings and pins point at elements that the base unload frees.
  clearStrings();
  pins.count = 0;
  active = false;
  blockCheckScript = nullptr;
  blockCheck = nullptr;
  HoScene::unload();
}

void HoSceneUntangle::report(const char* text) {
  logError("ERROR: %s (scene %s/%s)", text, folder ? folder : "", fileName ? fileName : "");
  if (logHook) logHook->reportError(text);
}

// Also reached from restart. A setting changes only when its variable exists and holds a number;
// otherwise the earlier value (10, false, false at first) stays. For example, with
// #UNTANGLE_LOW_ANGLE set to 20, strings meeting at 15 degrees are tangled.
void HoSceneUntangle::afterLink() {
  clearStrings();
  pins.count = 0;
  for (int i = 0; i < elements.count; i++) {
    ESceneElement* element = elements.data[i];
    if (element->name && std::strncmp(element->name, kPinPrefix, sizeof kPinPrefix - 1) == 0) pins.add(element);
  }
  if (pins.count == 0) {
    report("This scene is Untangle mini game but has no pins. Player can't play it.");
    return;
  }
  active = true;
  if (const EValue* angle = scriptValue(this, "#UNTANGLE_LOW_ANGLE"); angle && angle->kind == EValueKind::Number)
    lowAngle = angle->number;
  if (const EValue* keep = scriptValue(this, "#UNTANGLE_KEEP_STRINGS"); keep && keep->kind == EValueKind::Number)
    keepStrings = keep->number == 1;
  if (const EValue* stretch = scriptValue(this, "#UNTANGLE_STRETCH_STRINGS");
      stretch && stretch->kind == EValueKind::Number)
    stretchStrings = stretch->number == 1;
}

void HoSceneUntangle::newUntangleString(ESceneElement* start, ESceneElement* stop) {
  ESceneElement* plain = required.find("untangle_string");
  ESceneElement* tangledTemplate = required.find("untangle_string_tangled");
  // The templates are checked before the pins, so a missing template is reported even for a call
  // with null pins.
  if (!plain || !tangledTemplate) {
    if (!templatesReported && logHook) logHook->reportError("new_untangle_string() called but cannot find base elements in scene.");
    templatesReported = true;
    return;
  }
  if (!start || !stop) return;
  // The pair test is quadratic: 128 strings already make 128·127/2 = 8128 pair tests per tick.
  if (strings.count >= kMaxStrings) {
    if (!stringsCapped)
      logError("ERROR: untangle scene %s (%s/%s.scene) has %d strings; new_untangle_string makes no more",
               fullName ? fullName : "", folder ? folder : "", fileName ? fileName : "", kMaxStrings);
    stringsCapped = true;
    return;
  }
  UntangleString* string = new UntangleString();
  string->startPin = start;
  string->stopPin = stop;
  string->scene = this;
  string->stretch = stretchStrings;
  // The pivot is set on the shared templates themselves, so it stays in place for every later
  // string of the scene, stretched or not.
  if (string->stretch) {
    plain->transform.pivotX.setNumber(1);
    tangledTemplate->transform.pivotX.setNumber(1);
  }
  string->plainFigure = new HoFigure(this, plain, nullptr);
  string->tangledFigure = new HoFigure(this, tangledTemplate, nullptr);
  // Only strings at exactly this depth are drawn by the string layer, so it follows the template's
  // current z.
  stringDepth = numberOf(plain->z);
  strings.add(string);
}

void HoSceneUntangle::clearStrings() {
  for (int i = 0; i < strings.count; i++) delete strings.data[i];
  // The storage is kept for the next strings.
  strings.count = 0;
}

void HoSceneUntangle::restart() {
  clearStrings();
  pins.count = 0;
  afterLink();
}

void HoSceneUntangle::update() {
  HoScene::update();
  if (active) testTangle();
}

// Without a script the game-over is never blocked. The variable is looked up once per script
// context and then read on each call.
bool HoSceneUntangle::checkBlocked() {
  if (!scriptContext) return false;
  if (blockCheckScript != scriptContext) {
    blockCheckScript = scriptContext;
    blockCheck = scriptContext->getVariable("#UNTANGLE_BLOCK_CHECK");
  }
  return blockCheck && isNumberOne(blockCheck->value);
}

void HoSceneUntangle::testTangle() {
  // The segments are refreshed first because the pair tests read each string's cached segment, not
  // the pins.
  for (int i = 0; i < strings.count; i++) {
    strings.data[i]->tangled = false;
    shortenedSegment(*strings.data[i], strings.data[i]->segment);
  }
  bool tangledPass = false;
  // Both tests are symmetric, so each unordered pair is tested once.
  for (int i = 0; i < strings.count; i++)
    for (int j = i + 1; j < strings.count; j++) {
      UntangleString* first = strings.data[i];
      UntangleString* second = strings.data[j];
      // angleAtSharedPin gives 1000 for strings with no shared pin, so only a low angle above 1000
      // could flag such a pair.
      if (segmentsCross(first->segment, second->segment) || lowAngle > angleAtSharedPin(*first, *second)) {
        first->tangled = second->tangled = true;
        tangledPass = true;
      }
    }
  // With no strings the puzzle never ends; a block-check value of 1 only delays the end while the
  // strings stay untangled.
  if (tangledPass || strings.count == 0 || checkBlocked()) return;
  // Inactive first: the script may start the puzzle again from its game-over function.
  active = false;
  if (scriptContext) scriptContext->getFunction("on_untangle_game_over")->call(true, nullptr);
}

// Moves each end one unit toward the other, so strings that merely share a pin do not cross there.
// For example, start (0,0) and stop (10,0) give dx = -1 and the segment (1,0)–(9,0). Under two
// units long, the ends pass each other.
void HoSceneUntangle::shortenedSegment(const UntangleString& string, double* segment) {
  const Point start = pinPoint(string.startPin), stop = pinPoint(string.stopPin);
  const double length = distance(start, stop);
  // A string whose pins stand on one point is that point.
  const double dx = length > 0 ? (start.x - stop.x) / length : 0, dy = length > 0 ? (start.y - stop.y) / length : 0;
  segment[0] = start.x - dx;
  segment[1] = start.y - dy;
  segment[2] = stop.x + dx;
  segment[3] = stop.y + dy;
}

// Solves p + t·r = q + u·s; t and u in [0,1] mean the segments meet. For (0,0)–(2,2) against
// (0,2)–(2,0): w = -8, t = u = 0.5, so they cross. Any two segments on one line count as crossing,
// whether or not they overlap. The epsilon is absolute, in coordinate units.
bool HoSceneUntangle::segmentsCross(const double* first, const double* second) {
  const Point r{first[2] - first[0], first[3] - first[1]}, s{second[2] - second[0], second[3] - second[1]};
  const Point qp{second[0] - first[0], second[1] - first[1]};
  const double w = cross(r, s), tNumerator = cross(qp, s), uNumerator = cross(qp, r);
  constexpr double kEpsilon = 1e-4;
  if (std::fabs(w) < kEpsilon && std::fabs(tNumerator) < kEpsilon && std::fabs(uNumerator) < kEpsilon) return true;
  if (std::fabs(w) < kEpsilon) return false;
  const double t = tNumerator / w, u = uNumerator / w;
  return t >= 0 && t <= 1 && u >= 0 && u <= 1;
}

// Unlike testTangle, this computes fresh segments instead of reading the cached ones; a string
// missing a pin never crosses.
bool HoSceneUntangle::stringsCross(const UntangleString& first, const UntangleString& second) {
  if (!first.startPin || !first.stopPin || !second.startPin || !second.stopPin) return false;
  double a[4], b[4];
  shortenedSegment(first, a);
  shortenedSegment(second, b);
  return segmentsCross(a, b);
}

float HoSceneUntangle::angleAtSharedPin(const UntangleString& first, const UntangleString& second) {
  ESceneElement* const list[4] = {first.startPin, first.stopPin, second.startPin, second.stopPin};
  ESceneElement* shared = nullptr;
  // The last repeated pin wins. Strings sharing both pins leave only one other pin, so the angle
  // is 1000.
  for (int j = 1; j < 4; j++)
    for (int i = 0; i < j; i++)
      if (list[i] == list[j]) shared = list[j];
  if (!shared) return 1000;
  ESceneElement* others[4] = {};
  int found = 0;
  for (ESceneElement* pin : list) {
    if (pin == shared || std::find(others, others + found, pin) != others + found) continue;
    others[found++] = pin;
  }
  if (found < 2) return 1000;
  const Point s = pinPoint(shared), a = pinPoint(others[0]), b = pinPoint(others[1]);
  const double sa = distance(s, a), sb = distance(s, b), ab = distance(a, b);
  // A pin on the shared pin leaves no angle: the strings lie on each other.
  if (!(sa > 0) || !(sb > 0)) return 0;
  // Law of cosines: for s = (0,0), a = (10,0), b = (0,10), the cosine is (100 + 100 - 200) / 200 =
  // 0, giving 90 degrees. The clamp keeps rounding from pushing acos out of its domain.
  const double cosine = std::clamp((sa * sa + sb * sb - ab * ab) / (2 * sa * sb), -1.0, 1.0);
  return static_cast<float>(std::acos(cosine) * 180.0 / kPi);
}

void HoSceneUntangle::drawElements(float alpha, ESceneGroup* group, bool) {
  // The caller's flag is ignored; the base always draws with the world transform.
  HoScene::drawElements(alpha, group, true);
}

// An exact float match with the depth of the string template.
bool HoSceneUntangle::isStringLayer(float z) { return strings.count > 0 && z == stringDepth; }

void HoSceneUntangle::updateStrings() {
  // Once solved, the strings stay on screen only when keepStrings is set.
  if (!active && !keepStrings) return;
  for (int i = 0; i < strings.count; i++) drawString(strings.data[i]);
}

void HoSceneUntangle::drawString(UntangleString* string) {
  if (!string->startPin || !string->stopPin || !string->plainFigure || !string->tangledFigure) return;
  HoFigure* figure = string->tangled ? string->tangledFigure : string->plainFigure;
  const Point start = pinPoint(string->startPin), stop = pinPoint(string->stopPin);
  const double a = std::atan2(start.y - stop.y, start.x - stop.x);
  // The ends are pulled in by one unit, as in shortenedSegment.
  const Point from{start.x - std::cos(a), start.y - std::sin(a)}, to{stop.x + std::cos(a), stop.y + std::sin(a)};
  const double length = distance(from, to);
  // Copies overlap by one pixel; a template one pixel wide or less still advances.
  const int step = roundToInt(figure->width * figure->scaleX);
  const int advance = std::max(1, step - 1);
  HoRenderable* picture = figure->element ? figure->element->renderable : nullptr;
  KGraphic* graphic = picture ? picture->getGraphic() : nullptr;
  const float degrees = static_cast<float>(1.0 - a * 180.0 / kPi);
  for (int copy = 0; copy < kMaxCopiesPerString; copy++) {
    const double p = static_cast<double>(copy) * advance;
    // Written so that a NaN length stops the loop too.
    if (!(p <= length)) break;
    if (graphic) graphic->setWrapMode(1);
    const double t = length > 0 ? p / length : 0;
    figure->setX(static_cast<float>(roundToInt(static_cast<float>(from.x + (to.x - from.x) * t))));
    figure->setY(static_cast<float>(roundToInt(static_cast<float>(from.y + (to.y - from.y) * t))));
    figure->setAngle(degrees);
    // A stretched string is a single copy widened to the whole length.
    if (string->stretch) {
      figure->setScaleX(1);
      figure->setWidth(static_cast<float>(length));
    }
    figure->draw(1);
    if (string->stretch) break;
  }
}

bool HoSceneUntangle::serializeXml(HoSaveDocument* document) {
  HoScene::serializeXml(document);
  // On write, each string becomes one node holding its two pin names.
  if (document->writing) {
    document->node("MG_UNTANGLE", [&] {
      for (int i = 0; i < strings.count; i++) {
        const UntangleString* string = strings.data[i];
        document->node("UntangleElement", [&] {
          document->addAttribute("StartElement", string->startPin->name ? string->startPin->name : "");
          document->addAttribute("StopElement", string->stopPin->name ? string->stopPin->name : "");
        });
      }
    });
    return true;
  }
  const pugi::xml_node list = document->current().child("MG_UNTANGLE");
  // A save without the node leaves the strings the script made.
  if (!list) return true;
  // The saved strings replace those the script made: kept beside them, each would lie on its twin.
  clearStrings();
  for (pugi::xml_node child = list.first_child(); child; child = child.next_sibling()) {
    const pugi::xml_attribute start = child.attribute("StartElement"), stop = child.attribute("StopElement");
    if (start && stop) restoreString(start.value(), stop.value());
  }
  return true;
}

bool HoSceneUntangle::serializeBinary(HoSaveStream* stream) {
  if (!HoScene::serializeBinary(stream)) return false;
  // The count goes first; on read it is overwritten with the saved value.
  int32_t count = strings.count;
  if (!stream->serializeInt(&count)) return false;
  if (stream->writing) {
    for (int i = 0; i < strings.count; i++) {
      const char* start = strings.data[i]->startPin->name;
      const char* stop = strings.data[i]->stopPin->name;
      if (!stream->serializeString(&start) || !stream->serializeString(&stop)) return false;
    }
    return true;
  }
  // Each name takes at least a length chunk of five bytes.
  if (count < 0 || static_cast<uint64_t>(count) * 10 > stream->bytesLeft()) {
    logError("ERROR: damaged untangle strings in the save of scene %s", fullName ? fullName : "");
    return false;
  }
  clearStrings();
  for (int32_t i = 0; i < count; i++) {
    const char* start = nullptr;
    const char* stop = nullptr;
    if (!stream->serializeString(&start) || !stream->serializeString(&stop)) return false;
    if (start && stop) restoreString(start, stop);
  }
  return true;
}

// Names that match no element are skipped silently. The rest go through newUntangleString, so its
// template check and string cap apply.
void HoSceneUntangle::restoreString(const char* startName, const char* stopName) {
  ESceneElement* start = findElement(startName);
  ESceneElement* stop = findElement(stopName);
  if (start && stop) newUntangleString(start, stop);
}

HoScene* createHoSceneUntangle(EContent* content) { return new HoSceneUntangle(content); }
