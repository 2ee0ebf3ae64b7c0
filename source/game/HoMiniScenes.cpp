// Mini-scenes over the main scene: the two stacks by "#layer", timed opening and closing, plus scenes that
// toggle, closing everything that does not block it, and the zoom step that places each mini-scene (its
// zoom with the optional bounce polynomial, its centre by the transition kind, its alpha) and drives the
// main scene's camera towards the source of the bottom one. Also the scene helpers the content shares.
#include <algorithm>
#include <cmath>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneCamera.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "core/HoGame.h"
#include "core/HoStringTable.h"
#include "game/HoContent.h"
#include "game/HoContentConfig.h"
#include "game/HoInventoryItem.h"
#include "game/HoMiniScenes.h"
#include "script/HoScriptContext.h"

// A name that the active string table never interned gives null, as does a missing script or
// variable.
const EValue* sceneScriptValue(HoScene* scene, const char* valueName) {
  HoScriptContext* script = scene ? scene->scriptContext : nullptr;
  HoStringTable* strings = HoStringTable::active();
  if (!script || !strings) return nullptr;
  const char* interned = strings->lookup(valueName);
  HoScriptVariable* variable = interned ? script->variables.find(interned) : nullptr;
  return variable ? variable->value : nullptr;
}

// Converts seconds to ticks at 100 per second: 0.5 gives 50, and none defaults to 50. A non-number
// gives 0, which is raised to 1, so the zoom step never divides by zero.
int32_t sceneTimeTicks(const EValue& seconds) {
  int32_t ticks = 50;
  if (!seconds.isNone()) ticks = seconds.kind == EValueKind::Number ? roundToInt(seconds.number * 100.0f) : 0;
  return ticks < 1 ? 1 : ticks;
}

// A fifth-degree polynomial with no constant term, so it is 0 at p = 0 and equals the coefficient
// sum at p = 1.
float zoomBounce(float p, const float* t) {
  const float p2 = p * p, p3 = p2 * p, p4 = p3 * p, p5 = p4 * p;
  return t[4] * p5 + t[3] * p4 + t[2] * p3 + t[1] * p2 + t[0] * p;
}

namespace {

bool isNumber(const EValue* value) { return value && value->kind == EValueKind::Number; }

// A non-zero number.
bool isSet(const EValue* value) { return isNumber(value) && value->number != 0; }

int indexOf(EArray<EMiniSceneInfo*, 0>& stack, HoScene* scene) {
  for (int i = 0; i < stack.count; i++)
    if (stack.data[i]->scene == scene) return i;
  return -1;
}

// Deletes the records whose scene is gone, keeping the order of the others.
void removeFinished(EArray<EMiniSceneInfo*, 0>& stack) {
  // Only the records are freed here; their scenes are left as they are.
  int kept = 0;
  for (int i = 0; i < stack.count; i++) {
    EMiniSceneInfo* info = stack.data[i];
    if (info->scene) stack.data[kept++] = info;
    else delete info;
  }
  stack.count = kept;
}

// Half the displayed size of the scene's "WINDOW_ZONE", else "BACKDROP", else 0.
void windowHalfSize(HoScene* scene, float* halfWidth, float* halfHeight) {
  *halfWidth = *halfHeight = 0;
  // WINDOW_ZONE is preferred. Its transform width and height are halved.
  for (const char* name : {"WINDOW_ZONE", "BACKDROP"}) {
    ESceneElement* element = scene->findElement(HoApplication::intern(name));
    if (!element) continue;
    *halfWidth = numberOr(&element->transform.w, 0) / 2;
    *halfHeight = numberOr(&element->transform.h, 0) / 2;
    return;
  }
}

}  // namespace

HoScene* HoMiniScenes::topMiniScene() {
  // The upper stack is checked first, and the last record of a stack is its top.
  for (EArray<EMiniSceneInfo*, 0>* list : {&content->upperMiniScenes, &content->lowerMiniScenes})
    if (list->count > 0 && list->data[list->count - 1]) return list->data[list->count - 1]->scene;
  return nullptr;
}

EArray<EMiniSceneInfo*, 0>& HoMiniScenes::miniSceneStack(HoScene* scene) {
  const EValue& layer = scene->layer;
  // A layer below 2, or a non-number, goes to the lower stack. Example: 1.6 rounds to 2 and goes
  // to the upper stack.
  const int index = layer.kind == EValueKind::Number ? roundToInt(layer.number) : 0;
  return index < 2 ? content->lowerMiniScenes : content->upperMiniScenes;
}

void HoMiniScenes::openMiniScene(HoScene* scene, ESceneElement* source, bool transparent) {
  // Nothing opens while the content itself is closing.
  if (!scene || content->transitionState == EContent::kClosing) return;
  // Opening a plus scene closes every open plus scene. If the requested one was among them, the
  // call acts as a toggle and leaves it closing.
  if (scene->kindFlags & kScenePlus) {
    bool wasOpen = false;
    for (EArray<EMiniSceneInfo*, 0>* stack : {&content->lowerMiniScenes, &content->upperMiniScenes})
      for (int i = 0; i < stack->count; i++) {
        HoScene* open = stack->data[i]->scene;
        if (!open || !(open->kindFlags & kScenePlus)) continue;
        if (open == scene) wasOpen = true;
        closeMiniScene(open, -1);
      }
    if (wasOpen) return;
  }
  EArray<EMiniSceneInfo*, 0>& stack = miniSceneStack(scene);
  const int found = indexOf(stack, scene);
  // An already-open scene is only moved to the top of its stack. Its timing and state are kept.
  if (found >= 0) {
    EMiniSceneInfo* info = stack.data[found];
    for (int i = found; i + 1 < stack.count; i++) stack.data[i] = stack.data[i + 1];
    stack.data[stack.count - 1] = info;
    return;
  }
  const HoContentConfig config(content->application);
  // Bounce is on only when the config value is exactly 1. The settings are re-read on every open.
  zoomBounceOn = config.integer("scenes.zoom_zones.bounce", 0) == 1 ? 1 : 0;
  static const char* const kCoefficients[5] = {"scenes.zoom_zones.bounce.t1", "scenes.zoom_zones.bounce.t2",
                                               "scenes.zoom_zones.bounce.t3", "scenes.zoom_zones.bounce.t4",
                                               "scenes.zoom_zones.bounce.t5"};
  for (int i = 0; i < 5; i++) zoomBounceCoefficients[i] = config.number(kCoefficients[i], kZoomBounceDefaults[i]);
  EMiniSceneInfo* info = new EMiniSceneInfo;
  info->scene = scene;
  info->source = source;
  info->state = EMiniSceneInfo::kOpening;
  info->elapsed = 0;
  // The duration counts in ticks from the scene's openTime.
  info->duration = sceneTimeTicks(scene->openTime);
  info->progress = 0;
  info->alpha = 0;
  scene->open();
  scene->transparent = transparent ? 1 : 0;
  stack.add(info);
  // Each open adds to busyCount; each close call adds to it as well.
  content->scriptState.busyCount++;
}

void HoMiniScenes::closeMiniScene(HoScene* scene, int duration) {
  // A null scene means the topmost mini-scene.
  if (!scene) scene = topMiniScene();
  if (!scene) return;
  EMiniSceneInfo* info = nullptr;
  for (EArray<EMiniSceneInfo*, 0>* stack : {&content->upperMiniScenes, &content->lowerMiniScenes}) {
    const int found = indexOf(*stack, scene);
    if (found >= 0) {
      info = stack->data[found];
      break;
    }
  }
  if (info) {
    info->elapsed = 0;
    info->state = EMiniSceneInfo::kClosing;
    // A duration of -1 uses the scene's closeTime. A duration of 0 calls closed() at once, and the
    // record is dropped on the next update.
    info->duration = duration >= 0 ? duration : sceneTimeTicks(scene->closeTime);
    scene->close();
    if (duration == 0) scene->closed();
  }
  content->scriptState.busyCount++;
}

void HoMiniScenes::closeAllMiniScenes() {
  for (EArray<EMiniSceneInfo*, 0>* stack : {&content->lowerMiniScenes, &content->upperMiniScenes}) {
    // Walks each stack from its top down. The bounds check covers stacks that shrink while scripts
    // run.
    for (int i = stack->count - 1; i >= 0; i--) {
      if (i >= stack->count) continue;
      HoScene* scene = stack->data[i]->scene;
      // Scenes whose script sets "#e_block_autoclose" to a non-zero number stay open.
      if (!scene || isSet(sceneScriptValue(scene, "#e_block_autoclose"))) continue;
      closeMiniScene(scene, -1);
      // After each close the scene's script gets one pass: timed closures, signals, fired waits,
      // then an event pass with elementProbe forced on and restored, then signal clearing.
      HoScriptContext* script = scene->scriptContext;
      if (!script) continue;
      script->updateTimedClosures();
      script->updateSignals();
      script->runFiredWaits();
      const bool probe = content->scriptState.elementProbe;
      content->scriptState.elementProbe = true;
      script->runEventPass();
      content->scriptState.elementProbe = probe;
      script->clearFiredSignals();
    }
  }
}

void HoMiniScenes::updateMiniScenes() {
  for (int i = 0; i < content->lowerMiniScenes.count; i++) updateMiniSceneZoom(content->lowerMiniScenes.data[i]);
  for (int i = 0; i < content->upperMiniScenes.count; i++) updateMiniSceneZoom(content->upperMiniScenes.data[i]);
  // Finished records are removed only after both stacks update, so indexes stay valid during the
  // loops.
  removeFinished(content->upperMiniScenes);
  removeFinished(content->lowerMiniScenes);
}

void HoMiniScenes::updateMiniSceneZoom(EMiniSceneInfo* info) {
  HoScene* scene = info->scene;
  if (!scene) return;
  const HoContentConfig config(content->application);
  const float W = screenWidth, H = screenHeight, hw = halfScreenWidth, hh = halfScreenHeight;
  const float ox = screenOffsetX, oy = screenOffsetY;
  HoSceneCamera* camera = scene->camera;
  const float z = camera ? camera->zoom : 1.0f;
  ESceneElement* source = info->source;

  // 1. The source point.
  float X, Y;
  // A plus scene anchors at its inventory item's position. Otherwise the anchor is the source
  // centre shifted by the camera offset, and failing that the screen centre.
  HoInventoryItem* item = (scene->kindFlags & kScenePlus) ? content->findInventoryItem(scene->fullName) : nullptr;
  if (item) {
    X = item->x;
    Y = item->y;
  } else if (source) {
    X = numberOr(&source->cx, 0) + ox - z * ox;
    Y = numberOr(&source->cy, 0);
  } else {
    X = (1 - z) * ox + hw + ox;
    Y = oy + hh;
  }

  // 2-3. Opening and closing.
  if (info->state == EMiniSceneInfo::kOpening) {
    info->elapsed++;
    // Example: duration 50 and elapsed 25 give progress 0.5. At elapsed 50, opened() runs and the
    // state becomes open.
    if (info->elapsed < info->duration) {
      info->progress = std::clamp(static_cast<float>(info->elapsed) / static_cast<float>(info->duration), 0.0f, 1.0f);
    } else {
      scene->opened();
      info->progress = 1;
      info->state = EMiniSceneInfo::kOpen;
    }
  } else if (info->state == EMiniSceneInfo::kClosing) {
    info->elapsed++;
    // Progress falls as 1 − elapsed/duration. closed() runs at elapsed equal to duration, and one
    // tick later the scene is cleared so removeFinished deletes the record.
    if (info->elapsed == info->duration) {
      info->progress = 0;
      scene->closed();
    } else if (info->elapsed > info->duration) {
      info->scene = nullptr;
      info->progress = 0;
      info->state = EMiniSceneInfo::kOpen;
      return;
    } else {
      info->progress =
          std::clamp(1.0f - static_cast<float>(info->elapsed) / static_cast<float>(info->duration), 0.0f, 1.0f);
    }
  }
  const float p = info->progress;

  // 4. The main scene's camera follows the bottom lower mini-scene towards its source.
  const bool bottom = content->lowerMiniScenes.count > 0 && content->lowerMiniScenes.data[0] == info;
  if (content->mainScene && content->mainScene->camera && source && bottom) {
    HoSceneCamera* main = content->mainScene->camera;
    float s = config.number("scenes.zoom_zones.camera_scale", 1.0f);
    const EValue* sceneScale = sceneScriptValue(scene, "#e_zz_camera_scale");
    if (isNumber(sceneScale)) s = sceneScale->number;
    main->zoom = (s - 1) * p + 1;
    float c = config.number("scenes.zoom_zones.camera_zoom", 1.0f);
    const EValue* sceneZoom = sceneScriptValue(scene, "#e_zz_camera_zoom");
    if (isNumber(sceneZoom)) c = sceneZoom->number;
    if (c > 0) {
      main->centreX = (hw + ox) + (X - (hw + ox)) * c * p;
      main->centreY = hh + (Y - hh) * c * p;
    }
  }

  // 5. The mini-scene's zoom.
  float zoom = z;
  // The scene's zoomScale is used, else the config value 0.75.
  const float k = isNumber(&scene->zoomScale) ? scene->zoomScale.number
                                               : config.number("scenes.zoom_zones.zoom_scale", 0.75f);
  const EValue* enabled = sceneScriptValue(scene, "#e_zz_zoom_enabled");
  // Zoom is applied only when "#e_zz_zoom_enabled" is absent or 1. Otherwise the camera's current
  // zoom is used for the centring below.
  if (static_cast<int>(numberOr(enabled, 1)) == 1) {
    // The linear zoom runs from k to 1: with k 0.75 and p 0.5 it gives 0.875.
    if (zoomBounceOn && (scene->kindFlags & kSceneZoomZone))
      zoom = zoomBounce(p, zoomBounceCoefficients);
    else
      zoom = (1 - k) * p + k;
    if (camera) camera->zoom = zoom;
  }

  // 6. Its centre by the transition kind.
  int kind = config.integer("scenes.zoom_zones.transition", 0);
  // A scene's "#scene_transition" overrides the configured kind. Unknown kinds keep the camera's
  // current centre.
  const EValue* sceneKind = sceneScriptValue(scene, "#scene_transition");
  if (isNumber(sceneKind)) kind = static_cast<int>(sceneKind->number);
  float centreX = camera ? camera->centreX : 0, centreY = camera ? camera->centreY : 0;
  switch (kind) {
    case 0:
      centreX = (1 - zoom) * ox + hw;
      centreY = oy + hh;
      break;
    case 1:
    case 4: {
      // Kinds 1 and 4 start at the source mirrored across the screen and move to the screen centre
      // as p reaches 1. A coordinate of 0 jumps straight to the centre.
      if (X == 0) {
        centreX = hw + ox;
      } else {
        const float s = 2 * ox + W - X;
        centreX = s + (hw + ox - s) * p;
      }
      // In portrait mode, kind 4 leaves the vertical centre as the camera had it.
      if (kind == 4 && hoGame() && hoGame()->info.portraitMode) break;
      if (Y == 0) {
        centreY = oy + hh;
      } else {
        const float s = H - Y;
        centreY = s + (oy + hh - s) * p;
      }
      break;
    }
    case 2: {
      float sx = 0, sy = 0;
      if (source) {
        const ENamedValue* offsetX = source->properties.get(HoApplication::intern("scene_offset_x"), false);
        const ENamedValue* offsetY = source->properties.get(HoApplication::intern("scene_offset_y"), false);
        sx = offsetX ? numberOr(&offsetX->value, 0) : 0;
        sy = offsetY ? numberOr(&offsetY->value, 0) : 0;
      }
      centreX = 2 * ox + W - X - sx;
      centreY = H - Y - sy;
      break;
    }
    case 3: {
      if (!source) break;
      // Kind 3 keeps the window's half-size inside the screen, with margin m at the bottom and v
      // at the top. v is 0 when the scene has noInventory set. Example: W 1366, zw 400 and Lx 1100
      // overflow the right edge, so x becomes 966.
      const float Lx = hw + W / 2 - X, Ly = 2 * hh - Y;
      const float m = config.number("scenes.zoom_zones.margin_bar", 100.0f);
      float zw, zh;
      windowHalfSize(scene, &zw, &zh);
      const float v = isSet(&scene->noInventory) ? 0.0f : config.number("scenes.zoom_zones.margin_inventory", 310.0f);
      float x = Lx;
      if (zw + Lx > W) x = W - zw;
      if (zw > x) x = zw;
      float y = Ly;
      if (zh + Ly + m > H) y = H - zh - m;
      if (zh + v > y) y = zh + v;
      // The centre moves from the mirrored point towards the clamped point as progress grows.
      centreX = Lx + ox + (x - Lx) * p;
      centreY = Ly + (y - Ly) * p;
      break;
    }
    default:
      break;
  }
  if (camera) {
    camera->centreX = centreX;
    camera->centreY = centreY;
  }

  // 7. The draw alpha.
  const float a = isNumber(&scene->zoomAlpha) ? scene->zoomAlpha.number
                                               : config.number("scenes.zoom_zones.zoom_alpha", 0.0f);
  // Alpha runs from a at p = 0 to 1 at p = 1. With the default a of 0, alpha equals the progress.
  info->alpha = (1 - a) * p + a;
}
