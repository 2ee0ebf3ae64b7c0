// Hints and location tasks: the search for hint candidates over the element events of the scenes that can
// be reached from the active one, the choice published to the HUD script, the glitter pick, the pan arrow
// towards an element outside the view, and the question whether a location still has work.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "SceneObjects/EHintSearch.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneCamera.h"
#include "SceneObjects/HoSceneElementHoInfo.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "core/HoStringTable.h"
#include "game/HoContent.h"
#include "game/HoHintSearch.h"
#include "game/HoInventoryItem.h"
#include "platform/KGame.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptFunction.h"

namespace {

// False for a null text; otherwise compares only the prefix's length, so "zz_item" starts with
// "zz_" and an empty prefix matches any text.
bool startsWith(const char* text, const char* prefix) {
  return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool isNonZeroNumber(const EValue& value) { return value.kind == EValueKind::Number && value.number != 0; }

// An element counts when it is visible or when its "proActive" number rounds to non-zero; a
// proActive of 0.4 rounds to 0 and does not count.
bool isShownOrProActive(ESceneElement* element) {
  return element->visible || (element->proActive.kind == EValueKind::Number && roundToInt(element->proActive.number) != 0);
}

// Only a number rounding to non-zero marks the element as excluded from the ordinary hint; any
// other value kind leaves it hintable.
bool isNoHint(ESceneElement* element) {
  return element->noHint.kind == EValueKind::Number && roundToInt(element->noHint.number) != 0;
}

// The scene an element leads to: its zoom zone, hidden-object scene or portal scene.
HoScene* linkedSceneOf(ESceneElement* element) {
  if (!element) return nullptr;
  // The zoom zone wins over the hidden-object scene, and that over the portal scene, when an
  // element has more than one.
  if (element->zoomZoneScene) return element->zoomZoneScene;
  if (element->hoScene) return element->hoScene;
  return element->portalScene;
}

// A top-level location is its own location; any other scene belongs to its owner's.
HoScene* locationOf(HoScene* scene) {
  if (!scene) return nullptr;
  return (scene->kindFlags & kSceneLocation) ? scene : scene->ownerScene;
}

bool hasSkip(HoScene* scene) {
  return isNumberOne(sceneScriptValue(scene, "#skip_started")) || isNumberOne(sceneScriptValue(scene, "#skip_enabled"));
}

ESceneElement* firstElement(HoScene* scene) { return scene->elements.count > 0 ? scene->elements.data[0] : nullptr; }

// Walks up the owner links at most 64 steps, so a cycle in the owners ends as false instead of
// looping.
bool ownerChainHolds(HoScene* scene, HoScene* wanted) {
  for (int depth = 0; scene && depth < 64; scene = scene->ownerScene, depth++)
    if (scene == wanted) return true;
  return false;
}

// The record at the front of the queue; the last record moves into its place.
HoHintSearch::ScenePortal* takeFrontSwapping(EArray<HoHintSearch::ScenePortal*, 0>& queue) {
  // Precondition: the queue is not empty. Order is not kept; with queue A B C, taking A leaves C
  // B.
  HoHintSearch::ScenePortal* record = queue.data[0];
  queue.data[0] = queue.data[queue.count - 1];
  queue.count--;
  return record;
}

void freeQueue(EArray<HoHintSearch::ScenePortal*, 0>& queue) {
  // The records are heap-allocated by queueHintVisit or the search seeds; the queue owns them, and
  // clearing it deletes each one.
  for (int i = 0; i < queue.count; i++) delete queue.data[i];
  queue.count = 0;
}

// The view offset of a scene's camera: where the hint marker of an element goes on the screen.
void viewOffset(HoScene* scene, float* vx, float* vy) {
  *vx = *vy = 0;
  HoSceneCamera* camera = scene ? scene->camera : nullptr;
  if (!camera) return;
  const float z = camera->zoom;
  // A zero zoom would divide by zero, so the offset stays 0, 0.
  if (z == 0) return;
  const float hw = halfScreenWidth, hh = halfScreenHeight, ox = screenOffsetX;
  *vx = (camera->centreX - hw) / z + hw - (ox + hw) / z;
  *vy = (camera->centreY - hh) / z + hh - hh / z;
}

struct Bounds {
  float left, top, right, bottom;
};

Bounds boundsOf(ESceneElement* element) {
  float q[8];
  // The quad holds four corners as x, y pairs; the loop folds them into the axis-aligned box,
  // starting from the first corner.
  element->getQuad(q);
  Bounds b{q[0], q[1], q[0], q[1]};
  for (int i = 1; i < 4; i++) {
    b.left = std::min(b.left, q[2 * i]);
    b.right = std::max(b.right, q[2 * i]);
    b.top = std::min(b.top, q[2 * i + 1]);
    b.bottom = std::max(b.bottom, q[2 * i + 1]);
  }
  return b;
}

ESceneElement* panZone(HoScene* scene, int index) {
  char name[32];
  // Pan zones are named "pan_scene_" plus a two-digit grid code; a name the string table has never
  // seen cannot be an element, so the scene is not searched.
  std::snprintf(name, sizeof name, "pan_scene_%d", index);
  const char* interned = HoStringTable::active() ? HoStringTable::active()->lookup(name) : nullptr;
  return interned ? scene->findElement(interned) : nullptr;
}

ESceneElement* elementNamed(HoScene* scene, const char* name) {
  // Both the string table and the scene must exist; otherwise null.
  const char* interned = HoStringTable::active() ? HoStringTable::active()->lookup(name) : nullptr;
  return interned && scene ? scene->findElement(interned) : nullptr;
}

// A uniform number in [0, 1) from 32 random bits.
double uniformRandom() { return static_cast<double>(static_cast<uint32_t>(randomNumber())) * (1.0 / 4294967296.0); }

// Draws of the glitter pick before the next candidate is taken in turn (a draw repeats the previous pick
// with a chance below one in two).
constexpr int kGlitterDraws = 64;

}  // namespace

// ---- the search -----------------------------------------------------------------------------------------

int HoHintSearch::addHintCandidate(ESceneElement* e, EInventoryItem* i) {
  // While a portal is being scanned, the portal element is recorded in place of the element found
  // behind it, so the hint points at the way in.
  ESceneElement* q = currentPortal && currentPortal->portal ? currentPortal->portal : e;
  if (!q) return 0;
  HoScene* eScene = e ? e->scene : nullptr;
  HoScene* eLocation = locationOf(eScene);
  // An element that leads to another scene, or whose location differs from the found element's, is
  // a secondary hint: it is kept with its location and linked scene, and 2 is returned.
  if (linkedSceneOf(q) || locationOf(q->scene) != eLocation) {
    hintSecondary.addUnique(q);
    if (eLocation) hintLocations.addUnique(eLocation);
    if (HoScene* linked = linkedSceneOf(q)) hintLinkedScenes.addUnique(linked);
    return 2;
  }
  // An element outside the active and HUD scenes that gives an inventory item not yet picked is
  // not recorded, though 1 is still returned.
  if (q->scene != content->activeScene && q->scene != content->hudScene) {
    if (ENamedValue* property = q->getProperty(HoApplication::intern("inventory_item"), false)) {
      EInventoryItem* item = property->value.asInventoryItem();
      if (item && !item->isPicked()) return 1;
    }
  }
  hintCandidates.addUnique(q);
  // The item list is filled only for elements of the active or HUD scene, so its entries follow
  // those candidates only.
  if (eScene && (eScene == content->activeScene || eScene == content->hudScene)) hintItems.add(HoInventoryItem::of(i));
  return 1;
}

bool HoHintSearch::hintVisited(HoScene* scene) {
  // Linear search over the records already scanned in this search.
  for (int k = 0; k < visitedScenes.count; k++)
    if (visitedScenes.data[k]->scene == scene) return true;
  return false;
}

void HoHintSearch::queueHintVisit(ESceneElement* recordElement, HoScene* scene, bool portalQueue) {
  // Null scenes and scenes already scanned are ignored.
  if (!scene || hintVisited(scene)) return;
  // Two content->scenes whose portals lead to each other would otherwise queue each other for ever.
  for (EArray<ScenePortal*, 0>* queue : {&portalsToVisit, &scenesToVisit})
    for (int k = 0; k < queue->count; k++)
      if (queue->data[k]->scene == scene) return;
  (portalQueue ? portalsToVisit : scenesToVisit).add(new ScenePortal{recordElement, scene});
}

namespace {

// One event pass of the scene's script in the hint mode; the flags, the current task and the running
// command of the caller are as they were afterwards.
void runHintPass(HoScene* scene, bool glitter) {
  // Scenes without a script or without a top-level block are skipped without touching any state.
  HoScriptContext* script = scene->scriptContext;
  if (!script || !script->topLevelBlock) return;
  HoScriptState* state = script->state();
  // The pass may change the probe flags, the current task and the current command; they are saved
  // here and put back after it, so the caller's running script resumes where it was.
  const bool probe = state->elementProbe, hint = state->hintProbe, sparkle = state->glitterProbe;
  HoScriptTask* task = state->currentTask;
  HoScriptCommand* command = script->currentCommand;
  state->elementProbe = false;
  state->hintProbe = true;
  state->glitterProbe = glitter;
  script->runEventPass();
  state->elementProbe = probe;
  state->hintProbe = hint;
  state->glitterProbe = sparkle;
  script->setCurrentTask(task);
  script->currentCommand = command;
}

}  // namespace

// Fills the candidate arrays from one scene; a plain scene either reports its hint elements
// directly or runs a hint pass of its script.
void HoHintSearch::scanSceneForHints(HoScene* scene, bool glitter) {
  if (!scene) return;
  if (!(scene->kindFlags & kSceneHiddenObject)) {
    // When the scene reports hint elements into the secondary list, its script pass is not run.
    if (scene->findHintElements(&hintSecondary)) return;
    runHintPass(scene, glitter);
    return;
  }
  const bool zoomZone = (scene->kindFlags & kSceneZoomZone) != 0;
  // A zoom zone seen from outside is offered as a whole through its first element: while its
  // search is running, or for the glitter when it is not started or already finished.
  if (zoomZone && scene != content->activeScene) {
    const bool started = scene->isHiddenObjectStarted(), finished = scene->isHiddenObjectFinished();
    if ((started && !finished) || (glitter && (!started || finished))) {
      if (ESceneElement* entry = firstElement(scene)) addHintCandidate(entry, nullptr);
      return;
    }
  }
  for (int k = 0; k < scene->elements.count; k++) {
    ESceneElement* element = scene->elements.data[k];
    // Hidden and non-proactive elements are skipped; the no-hint mark is ignored for the glitter.
    if (!isShownOrProActive(element) || (!glitter && isNoHint(element))) continue;
    const HoSceneElementHoInfo* record = element->hoInfo;
    // Still to be found on the list shown now. The list entries keep no highlight element of their own.
    if (!record || !record->item || record->found || !record->item->enabled) continue;
    hintSecondary.addUnique(element);
  }
  // Elements still to find are enough; the script pass runs only when there are none.
  if (hintSecondary.count > 0) return;
  runHintPass(scene, glitter);
  // Outside a zoom zone the scenes still queued are dropped after the pass; a zoom zone keeps
  // them.
  if (!zoomZone) freeQueue(scenesToVisit);
}

void HoHintSearch::clearCandidates() {
  // Only the counts are reset; the arrays keep their storage for the next search. The content's
  // hint tasks are cleared with them.
  hintCandidates.count = 0;
  hintItems.count = 0;
  content->hintTasks.count = 0;
  hintSecondary.count = 0;
  hintLocations.count = 0;
  hintLinkedScenes.count = 0;
}

// Scans the scene a queued record leads to, through its portal; a mini-game or zoom zone that can be
// skipped offers its first element too.
void HoHintSearch::visitForHints(ScenePortal* record, bool glitter) {
  // The record moves into the visited list, which owns it from here and keeps the scene from being
  // queued again.
  visitedScenes.add(record);
  currentPortal = record;
  // The content-wide portal fields let the script pass know it is scanning through a portal; they
  // are cleared again below so later passes run without one.
  content->hintPortal = record->portal;
  content->hintScanningPortal = 1;
  scanSceneForHints(record->scene, glitter);
  // A skippable mini-game or zoom zone other than the active scene is hinted by its first element,
  // even when the scan found nothing in it.
  if (record->scene != content->activeScene && (record->scene->kindFlags & (kSceneMiniGame | kSceneZoomZone)) &&
      hasSkip(record->scene))
    if (ESceneElement* skip = firstElement(record->scene)) addHintCandidate(skip, nullptr);
  currentPortal = nullptr;
  content->hintPortal = nullptr;
  content->hintScanningPortal = 0;
}

void HoHintSearch::collectHintCandidates() {
  // The published hint values are reset before the search, so a script pass during the search is
  // the only source of a non-zero shown value afterwards.
  if (content->globals.hintShownValue) content->globals.hintShownValue->setNumber(0);
  if (content->globals.hintForGlitterValue) content->globals.hintForGlitterValue->setNumber(0);
  if (content->globals.hintElementValue) content->globals.hintElementValue->clear();
  if (content->globals.hintElementItemValue) content->globals.hintElementItemValue->clear();
  if (HoScriptContext* hud = content->hudScene ? content->hudScene->scriptContext : nullptr)
    hud->getVariable(HoApplication::intern("#hint_element_2"))->value->clear();
  // Without an active scene the values stay cleared and nothing is searched.
  if (!content->activeScene) return;

  freeQueue(portalsToVisit);
  freeQueue(scenesToVisit);
  freeQueue(visitedScenes);
  // The active scene is the seed, with no portal; this makes its secondary count the "own
  // location" count below.
  scenesToVisit.add(new ScenePortal{nullptr, content->activeScene});
  const bool hiddenObjectMain =
      content->mainScene && (content->mainScene->kindFlags & (kSceneHiddenObject | kSceneInteractiveHiddenObject)) != 0;
  for (int k = 0; k < content->scenes.count; k++) {
    HoScene* scene = content->scenes.data[k];
    if (!scene) continue;
    const EValue* forced = sceneScriptValue(scene, "#is_forced_to_hint_scene");
    // A scene whose "#is_forced_to_hint_scene" is 1 is always searched; 1.7 truncates to 1 and
    // forces it too.
    bool push = forced && forced->kind == EValueKind::Number && std::trunc(forced->number) == 1.0f;
    // A plus scene joins only when the main scene is not a hidden-object one and its plus item is
    // picked, not used and not disabled.
    if (!push && (scene->kindFlags & kScenePlus) && !hiddenObjectMain) {
      HoInventoryItem* item = content->findInventoryItem(scene->fullName);
      push = item && item->kind == kItemPlus &&
             !isNonZeroNumber(static_cast<HoPlusInventoryItem*>(item)->disableSceneValue) && item->isPicked() &&
             !item->isUsed();
    }
    if (!push) continue;
    // The scene is reached through its HUD element of the same name; the active scene, or a
    // content without HUD, has no portal.
    ESceneElement* portal = scene == content->activeScene || !content->hudScene ? nullptr : content->hudScene->findElement(scene->fullName);
    queueHintVisit(portal, scene, false);
  }

  clearCandidates();
  hintOwnLocationCount = 0;
  // Portals are visited before scenes, each in queue order; the search stops at the first
  // candidates once no portal is pending, so nearer hints win over further scenes.
  for (;;) {
    ScenePortal* record;
    if (portalsToVisit.count > 0) {
      record = portalsToVisit.removeAt(0);
    } else if (scenesToVisit.count > 0) {
      record = scenesToVisit.removeAt(0);
    } else {
      break;
    }
    visitForHints(record, false);
    // Records without a portal belong to the seed or the queued scenes; the secondary count after
    // them marks how many secondary hints lie in the scene itself.
    if (!record->portal) hintOwnLocationCount = hintSecondary.count;
    if (hintCandidates.count > 0 && portalsToVisit.count == 0) break;
  }
  // All records are deleted here, so none outlive the search.
  freeQueue(portalsToVisit);
  freeQueue(scenesToVisit);
  freeQueue(visitedScenes);
}

bool HoHintSearch::drainPortalQueue() {
  // Existing candidates leave the queue untouched and report no skip.
  if (hintCandidates.count > 0) return false;
  bool skip = false;
  while (portalsToVisit.count > 0) {
    // Swapping removal, so the portals are not scanned in queue order here.
    ScenePortal* record = takeFrontSwapping(portalsToVisit);
    visitedScenes.add(record);
    // A skippable zoom zone counts as work even if its scan adds no candidate.
    if ((record->scene->kindFlags & kSceneZoomZone) && hasSkip(record->scene)) skip = true;
    currentPortal = record;
    content->hintPortal = record->portal;
    content->hintScanningPortal = 1;
    scanSceneForHints(record->scene, false);
    currentPortal = nullptr;
    content->hintPortal = nullptr;
    content->hintScanningPortal = 0;
    if (!record->portal) hintOwnLocationCount = hintSecondary.count;
  }
  return skip;
}

// ---- the published hint ---------------------------------------------------------------------------------

namespace {

// Reads HUD script variables by name; each call interns the name and returns the variable's value,
// or null without a HUD script.
struct HudValues {
  explicit HudValues(HoScene* hud) : script(hud ? hud->scriptContext : nullptr) {}
  EValue* operator()(const char* name) {
    return script ? script->getVariable(HoApplication::intern(name))->value : nullptr;
  }
  HoScriptContext* script;
};

// Null values are skipped, so a missing global or HUD variable silently publishes nothing.
void setNumber(EValue* value, float number) {
  if (value) value->setNumber(number);
}

void setPointer(EValue* value, EValueKind kind, const void* pointer) {
  if (value) value->setPointer(kind, pointer);
}

float numberOrZero(const EValue& value) { return value.kind == EValueKind::Number ? value.number : 0.0f; }

}  // namespace

// The arrow towards a hinted element outside the part of a panning scene in view; false when there is none.
static bool publishPanArrow(HoContent* content, HoScene* scene, ESceneElement* e, float vx, float vy,
                            HoScene* hintScene, HoScene* linkedScene) {
  // Zoom zones measure against "BACKGROUND" with no margin; other scenes use "BACKDROP" and keep
  // 128 units from its sides.
  const bool zoomZone = (scene->kindFlags & kSceneZoomZone) != 0;
  ESceneElement* background = elementNamed(scene, zoomZone ? "BACKGROUND" : "BACKDROP");
  const float margin = zoomZone ? 0.0f : 128.0f;
  // Nothing is drawn when the scene has no background or the hint's location differs from its
  // linked scene.
  if (!background || (hintScene && hintScene != linkedScene)) return false;
  const Bounds back = boundsOf(background);

  // The zones form a 3 by 3 grid coded as row times ten plus column, so moving one column is plus
  // or minus 1 and one row plus or minus 10.
  static const int kZones[9] = {11, 12, 13, 21, 22, 23, 31, 32, 33};
  ESceneElement* current = nullptr;
  int index = 0;
  for (int zone : kZones) {
    ESceneElement* candidate = panZone(scene, zone);
    if (!candidate) continue;
    const float cx = numberOrZero(candidate->cx), cy = numberOrZero(candidate->cy);
    // The zone in view is the last whose centre lies on the background and inside the horizontal
    // margins.
    if (background->hitTest(cx, cy) && cx > back.left + margin && cx < back.right - margin) {
      current = candidate;
      index = zone;
    }
  }
  ESceneElement* used = background;
  if (current) {
    const Bounds zone = boundsOf(current);
    // A zone as wide as the background adds nothing, so the background itself is used.
    if (back.right - back.left != zone.right - zone.left) used = current;
  }
  const float ex = numberOrZero(e->cx), ey = numberOrZero(e->cy);
  // An element already inside the view needs no arrow; its position is shifted by the view offset
  // before the test.
  if (used->hitTest(ex - vx, ey - vy)) return false;
  const Bounds zone = boundsOf(used);
  // Example: in zone 22, an element to the right and below gives h 1 and v 10, so zone 33 must
  // exist.
  const int h = ex > zone.right - margin ? 1 : (ex < zone.left + margin ? -1 : 0);
  const int v = ey > zone.bottom ? 10 : (ey < zone.top ? -10 : 0);

  const char* arrowName = nullptr;
  int pointer = 0;
  // The vertical arrow is preferred when the zone in that row exists; otherwise the horizontal
  // one, when that column's zone exists.
  if (panZone(scene, index + h + v)) {
    if (v != 0 && panZone(scene, index + v)) {
      arrowName = v == 10 ? "pan_down" : "pan_up";
      pointer = v == 10 ? 7 : 2;
    } else if (h != 0 && panZone(scene, index + h)) {
      arrowName = h == 1 ? "pan_right" : "pan_left";
      pointer = h == 1 ? 3 : 6;
    }
  }
  ESceneElement* arrow = arrowName ? elementNamed(scene, arrowName) : nullptr;
  if (!arrow) return false;
  // The arrow element gets the chosen pointer index, creating the property when it is missing.
  arrow->getProperty(HoApplication::intern("pointer_index"), true)->value.setNumber(static_cast<float>(pointer));
  HudValues hud(content->hudScene);
  // A shown value of 2 publishes the arrow instead of the element; the second element and the item
  // are cleared so the HUD shows only the arrow.
  setNumber(content->globals.hintShownValue, 2);
  setPointer(content->globals.hintElementValue, EValueKind::Element, arrow);
  if (EValue* second = hud("#hint_element_2")) second->clear();
  setNumber(content->globals.hintElementItemValue, 0);
  setNumber(hud("#hint_x"), numberOrZero(arrow->cx) - vx);
  setNumber(hud("#hint_y"), numberOrZero(arrow->cy) - vy);
  return true;
}

void HoHintSearch::showHint() {
  // The search runs first and fills the candidate arrays; everything below only chooses among
  // them.
  collectHintCandidates();
  if (!content->activeScene) return;
  ESceneElement* e = nullptr;
  HoInventoryItem* i = nullptr;
  HoScriptTask* t = nullptr;
  bool elsewhere = false;
  HoScene *hintScene = nullptr, *linkedScene = nullptr;

  ESceneElement* here = nullptr;
  // A candidate in the active or HUD scene wins, with the first item found in those scenes.
  for (int k = 0; k < hintCandidates.count && !here; k++) {
    HoScene* scene = hintCandidates.data[k]->scene;
    if (content->activeScene && (scene == content->activeScene || scene == content->hudScene)) here = hintCandidates.data[k];
  }
  bool chosen = false;
  if (here) {
    e = here;
    if (hintItems.count > 0) i = hintItems.data[0];
    chosen = true;
  } else if (hintCandidates.count > 0) {
    ESceneElement* d = hintCandidates.data[0];
    // In a started hidden-object zoom zone no item is looked up, so a candidate elsewhere is not
    // chosen through one.
    const bool hiddenObjectZone = content->activeScene && (content->activeScene->kindFlags & kSceneHiddenObject) &&
                                  (content->activeScene->kindFlags & kSceneZoomZone) &&
                                  content->activeScene->isHiddenObjectStarted();
    if (!hiddenObjectZone) {
      ENamedValue* property = d->getProperty(HoApplication::intern("inventory_item"), false);
      if (property && property->value.asInventoryItem()) {
        HoInventoryItem* item = HoInventoryItem::of(property->value.asInventoryItem());
        const bool disabledPlus = item && item->kind == kItemPlus &&
                                  static_cast<HoPlusInventoryItem*>(item)->disableSceneValue.isNumber(1);
        // An item counts only once picked, and a plus item only when its scene is not disabled.
        if (item && item->isPicked() && !disabledPlus) i = item;
      } else if (d->scene) {
        // Without an inventory-item property the item of the same name as the candidate's scene is
        // used.
        i = content->findInventoryItem(d->scene->fullName);
      }
    }
    chosen = i != nullptr;
  }
  if (!chosen) {
    // Without a chosen candidate the order is: a hint task, then a secondary hint in the active
    // scene, then a secondary hint elsewhere with its location and linked scene.
    if (content->hintTasks.count > 0) {
      t = content->hintTasks.data[0];
    } else if (hintOwnLocationCount > 0 && hintSecondary.count > 0) {
      e = hintSecondary.data[0];
    } else if (hintSecondary.count > 0) {
      e = hintSecondary.data[0];
      elsewhere = true;
      if (hintLocations.count > 0) hintScene = hintLocations.data[0];
      if (hintLinkedScenes.count > 0) linkedScene = hintLinkedScenes.data[0];
    }
  }

  if (content->globals.hintElementValue) content->globals.hintElementValue->clear();
  if (!content->globals.hintShownValue) return;
  // A non-zero shown value here was set during the search; that published hint is kept and nothing
  // is overwritten.
  if (content->globals.hintShownValue->kind == EValueKind::Number && roundToInt(content->globals.hintShownValue->number) != 0) return;
  HudValues hud(content->hudScene);

  if (e || i) {
    if (e) {
      setPointer(content->globals.hintElementValue, EValueKind::Element, e);
      float vx, vy;
      viewOffset(e->scene, &vx, &vy);
      // In a panning scene the arrow replaces the marker unless the element carries
      // "ignore_panning" = 1 or no arrow applies.
      if (e->scene && isNumberOne(sceneScriptValue(e->scene, "#e_is_panning"))) {
        ENamedValue* ignore = e->getProperty(HoApplication::intern("ignore_panning"), false);
        if (!(ignore && ignore->value.isNumber(1)) &&
            publishPanArrow(content, e->scene, e, vx, vy, hintScene, linkedScene))
          return;
      }
      setNumber(hud("#hint_x"), e->cx.kind == EValueKind::Number ? e->cx.number - vx : 0.0f);
      setNumber(hud("#hint_y"), e->cy.kind == EValueKind::Number ? e->cy.number - vy : 0.0f);
      // The partner is the picked element ("picked_<name>") when it is not the element itself.
      ESceneElement* partner = e->hoInfo && e->hoInfo->picked != e ? e->hoInfo->picked : nullptr;
      if (EValue* second = hud("#hint_element_2")) {
        if (partner)
          second->setPointer(EValueKind::Element, partner);
        else
          second->clear();
      }
      // Elements named "zz_" are shown as in place even when found elsewhere.
      if (elsewhere && startsWith(e->name, "zz_")) {
        elsewhere = false;
      } else if (elsewhere && hintScene) {
        HoScene* top = hintScene;
        bool mainOnChain = false;
        // Climbs up to 64 owners to the top scene; a hint below the main scene is shown as in
        // place, otherwise the top scene becomes the hint's scene when it is not the active one.
        for (int depth = 0; depth < 64; depth++) {
          if (top == content->mainScene) mainOnChain = true;
          if (!top->ownerScene) break;
          top = top->ownerScene;
        }
        if (mainOnChain)
          elsewhere = false;
        else if (top != content->activeScene)
          hintScene = top;
      }
    }
    // Shown value 1 marks a hint in place and 2 a hint elsewhere; the item is published only for a
    // hint in place.
    setNumber(content->globals.hintShownValue, elsewhere ? 2.0f : 1.0f);
    if (elsewhere) {
      if (hintScene) setPointer(hud("#hint_scene"), EValueKind::Scene, hintScene);
      if (linkedScene) setPointer(hud("#hint_scene2"), EValueKind::Scene, linkedScene);
    }
    if (i && !elsewhere && content->globals.hintElementItemValue) content->globals.hintElementItemValue->setInventoryItem(i);
    return;
  }
  if (t) {
    setPointer(content->globals.hintElementValue, EValueKind::Task, t);
    // Shown value 3 publishes a task instead of an element.
    setNumber(content->globals.hintShownValue, 3);
    return;
  }
  // The last resort looks for a scene with work from the active one; a zoom zone gets none.
  if (!content->activeScene || (content->activeScene->kindFlags & kSceneZoomZone)) return;
  EHintSearchResult found;
  // Each search uses a new stamp, which the target search is handed alongside the scene.
  findHintTargetScene(content->activeScene, ++hintSearchStamp, &found);
  if (!found.scene) return;
  setNumber(content->globals.hintShownValue, 2);
  if (!found.firstScene) return;
  HoScene* root = found.firstScene->getRootScene();
  char name[260];
  // The portal is the active scene's element named "portal_" plus the first scene's root name;
  // "portal_" alone when the root has no name.
  std::snprintf(name, sizeof name, "%s_%s", "portal", root && root->fullName ? root->fullName : "");
  ESceneElement* portal = elementNamed(content->activeScene, name);
  // Only a portal that leads somewhere is published; otherwise the shown value 2 stays without an
  // element.
  if (portal && portal->portalScene) {
    setPointer(content->globals.hintElementValue, EValueKind::Element, portal);
    setPointer(hud("#hint_scene2"), EValueKind::Scene, found.scene);
  }
}

void HoHintSearch::showGlitterHint() {
  // The glitter flag is raised before the scan so the script passes know they run for the glitter.
  setNumber(content->globals.hintForGlitterValue, 1);
  if (content->globals.hintGlitterElementValue) content->globals.hintGlitterElementValue->clear();
  if (!content->activeScene) return;
  clearCandidates();
  freeQueue(portalsToVisit);
  freeQueue(scenesToVisit);
  freeQueue(visitedScenes);
  scanSceneForHints(content->activeScene, true);
  // The portals the scan queues are drained in swapping order; the scenes queue is left unscanned.
  while (portalsToVisit.count > 0) {
    ScenePortal* record = takeFrontSwapping(portalsToVisit);
    visitForHints(record, true);
  }

  ESceneElement* pick = nullptr;
  // Candidates are preferred; secondary hints are used only when there are none, and then repeats
  // are allowed.
  EArray<ESceneElement*, 0>& from = hintCandidates.count > 0 ? hintCandidates : hintSecondary;
  const int n = from.count;
  if (n > 0) {
    const bool noRepeat = &from == &hintCandidates && n > 1;
    // With n elements the factor n - 1 + 0.95 keeps the index in 0 to n - 1; for n 3 the largest
    // draw gives 2.
    int index = static_cast<int>((n - 1 + 0.95) * uniformRandom());
    for (int draw = 1; noRepeat && from.data[index] == previousGlitterPick && draw < kGlitterDraws; draw++)
      index = static_cast<int>((n - 1 + 0.95) * uniformRandom());
    // After 64 repeats of the previous pick the next element is taken, wrapping to the start.
    if (noRepeat && from.data[index] == previousGlitterPick) index = (index + 1) % n;
    pick = from.data[index];
  }
  // Stored even when null, so an empty search lets any element be picked next time.
  previousGlitterPick = pick;
  freeQueue(portalsToVisit);
  freeQueue(scenesToVisit);
  freeQueue(visitedScenes);
  if (!pick) return;
  setPointer(content->globals.hintGlitterElementValue, EValueKind::Element, pick);
  float vx, vy;
  viewOffset(pick->scene, &vx, &vy);
  HudValues hud(content->hudScene);
  setNumber(hud("#hint_glitter_x"), numberOrZero(pick->cx) - vx);
  setNumber(hud("#hint_glitter_y"), numberOrZero(pick->cy) - vy);
}

// ---- location tasks ---------------------------------------------------------------------------------------

void HoHintSearch::checkLocationTasks(EValue* result, HoScene* scene) {
  HoScene* location = nullptr;
  // A caller with a result and a scene checks that scene; the native reads the location's name
  // from "##check_location_name".
  if (result && scene) {
    location = scene;
  } else {
    HoScriptContext* global = content->scriptState.globalContext;
    const EValue* name = global ? global->getVariable(HoApplication::intern("##check_location_name"))->value : nullptr;
    const char* text = name ? name->asText() : nullptr;
    const char* interned = text && HoStringTable::active() ? HoStringTable::active()->lookup(text) : nullptr;
    location = interned ? content->findScene(interned) : nullptr;
  }
  clearCandidates();
  bool work = false;
  // Single-scene XML-save contents ask the target search whether any scene of the location has
  // work.
  if (content->xmlSaves && content->singleScene) {
    EHintSearchResult found;
    if (location) searchHintTargetScene(&found, location, 0, true, ++hintSearchStamp);
    work = found.scene != nullptr;
  } else if (location) {
    freeQueue(portalsToVisit);
    freeQueue(scenesToVisit);
    freeQueue(visitedScenes);
    bool skip = false;
    // The location is scanned, then its portals, then queued scenes that belong to it, until
    // candidates appear.
    scanSceneForHints(location, false);
    skip = drainPortalQueue() || skip;
    while (hintCandidates.count == 0 && scenesToVisit.count > 0) {
      ScenePortal* record = takeFrontSwapping(scenesToVisit);
      visitedScenes.add(record);
      // Queued scenes outside the location's owner chain are dropped, though recorded as visited.
      if (!ownerChainHolds(record->scene, location)) continue;
      currentPortal = record;
      content->hintPortal = record->portal;
      content->hintScanningPortal = 1;
      scanSceneForHints(record->scene, false);
      // A skippable mini-game counts as work and offers its first element.
      if ((record->scene->kindFlags & kSceneMiniGame) && hasSkip(record->scene)) {
        skip = true;
        if (ESceneElement* control = firstElement(record->scene)) addHintCandidate(control, nullptr);
      }
      currentPortal = nullptr;
      content->hintPortal = nullptr;
      content->hintScanningPortal = 0;
      skip = drainPortalQueue() || skip;
    }
    // A secondary hint alone also counts as work.
    if (hintCandidates.count == 0 && hintSecondary.count > 0) hintCandidates.add(hintSecondary.data[0]);
    freeQueue(portalsToVisit);
    freeQueue(scenesToVisit);
    freeQueue(visitedScenes);
    work = hintCandidates.count > 0 || skip;
  }
  // 0 means work remains, -1 none; the answer goes to the caller's value or, for the native, to
  // "##location_tasks_state".
  const float answer = work ? 0.0f : -1.0f;
  if (result) {
    result->setNumber(answer);
  } else if (HoScriptContext* global = content->scriptState.globalContext) {
    global->getVariable(HoApplication::intern("##location_tasks_state"))->value->setNumber(answer);
  }
}

// ---- natives ----------------------------------------------------------------------------------------------

void HoHintSearch::nativeRequestHint(void* content, HoScriptCommand*) {
  // The receiver is the content bound by registerNatives.
  static_cast<HoContent*>(content)->hints().showHint();
}

void HoHintSearch::nativeRequestGlitterHint(void* content, HoScriptCommand*) {
  static_cast<HoContent*>(content)->hints().showGlitterHint();
}

void HoHintSearch::nativeCheckLocationTasks(void* content, HoScriptCommand*) {
  static_cast<HoContent*>(content)->hints().checkLocationTasks(nullptr, nullptr);
}

void HoHintSearch::registerNatives() {
  // Functions of scenes without a script are not bound; each body receives the content as its
  // receiver.
  auto bind = [this](HoScene* scene, const char* name, HoScriptNativeBody body) {
    HoScriptContext* script = scene ? scene->scriptContext : nullptr;
    if (!script) return;
    HoScriptFunction* function = script->getFunction(HoApplication::intern(name));
    function->nativeBody = body;
    function->nativeReceiver = content;
  };
  bind(content->hudScene, "engine_request_hint", &HoHintSearch::nativeRequestHint);
  bind(content->hudScene, "engine_request_glitter_hint", &HoHintSearch::nativeRequestGlitterHint);
  // The location check is bound in the journal scene, the hint requests in the HUD.
  bind(content->systemScenes.journalScene, "check_location_tasks", &HoHintSearch::nativeCheckLocationTasks);
}
