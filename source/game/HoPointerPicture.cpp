// The pointer: its picture for what is under it and what is held (a system cursor or the software pointer,
// replaced for a while by its light), the held item or element drawn at it, and its tooltip.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "core/EFileBuffer.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "core/HoGame.h"
#include "core/HoTexture.h"
#include "game/HoContent.h"
#include "game/HoContentConfig.h"
#include "game/HoInventoryItem.h"
#include "game/HoPointerPicture.h"
#include "platform/KCursorFile.h"
#include "platform/KGraphic.h"
#include "platform/KSystem.h"
#include "platform/KWindow.h"
#include "script/HoScriptContext.h"

namespace {

// A quarter turn in radians. The held-offset ease scales it by the eased fraction, so the sine
// reaches 1 when the ease ends.
constexpr float kHalfPi = 1.57079632679f;

// Null and every non-number kind both count as "not a number", so a missing script cell is treated
// like one that was never set.
bool isNumber(const EValue* value) { return value && value->kind == EValueKind::Number; }

// An element's own pointer index, else the class default.
int32_t pointerOf(const ESceneElement* element, int32_t fallback) {
  // 255 marks an element without a pointer of its own. For example, a pick target with 255 gets 4,
  // while one with 7 keeps 7.
  return element->pointerIndex != 255 ? element->pointerIndex : fallback;
}

// A value's number truncated, 0 when it is not a number (or too large for an index).
int32_t truncatedIndex(const EValue& value) {
  // The negated comparison also rejects NaN, which fails every comparison. Truncation goes toward
  // zero: 3.7 gives 3 and -2.5 gives -2. A negative result later fails the 0..15 range checks in
  // drawPointer.
  if (value.kind != EValueKind::Number || !(std::fabs(value.number) < 1.0e6f)) return 0;
  return static_cast<int32_t>(value.number);
}

const EValue* globalCell(HoContent* content, const char* name) {
  // Global cells live in the game scene's script. Without that scene every lookup is null, and the
  // callers keep the index they already have.
  return content->systemScenes.gameScene ? sceneScriptValue(content->systemScenes.gameScene, name) : nullptr;
}

// The length in ticks of a still image's frame animation; 0 without one.
float frameAnimationLength(HoRenderable* renderable) {
  // Only scene images have a frame grid. Any other renderable counts as having no animation, which
  // lets a light play until the pointer index changes.
  if (!renderable || renderable->type != HO_RENDERABLE_SCENE_IMAGE) return 0;
  const auto* image = static_cast<HoSceneImage*>(renderable);
  const int frames = image->columns * image->rows;
  // Frames times 100, over the frame rate. A 4 x 2 grid at rate 16 lasts 8 * 100 / 16 = 50 ticks;
  // a single frame or a rate of 0 gives 0.
  return frames > 1 && image->frameRate > 0 ? static_cast<float>(frames) * 100.0f / image->frameRate : 0;
}

// The current frame of an element's picture: texture and source rectangle; false without a picture.
bool currentFrame(ESceneElement* element, HoTexture** texture, float* rect) {
  // The rect is left, top, right, bottom in texture pixels. It is taken at the element's current
  // time, so animated pictures advance.
  HoRenderable* renderable = element ? element->renderable : nullptr;
  *texture = renderable ? renderable->getTexture() : nullptr;
  if (!*texture || !(*texture)->graphic) return false;
  renderable->getSourceRect(element->currentTime, rect);
  // An empty or inverted rect counts as no picture, so callers fall back to another picture or
  // draw nothing.
  return rect[2] > rect[0] && rect[3] > rect[1];
}

// A pivot that is not a number centres the picture on the pointer.
float elementPivot(const EValue& pivot) { return pivot.kind == EValueKind::Number ? pivot.number : 0.5f; }

void drawPicture(HoTexture* texture, const float* rect, float left, float top, float width, float height,
                 float alpha) {
  texture->graphic->setBlendFactors(4, 5);
  texture->graphic->setDrawColour(1, 1, 1, alpha);
  // The destination runs from (left, top) to (left + width, top + height), so the source rect is
  // stretched to the given size.
  texture->blit(rect[0], rect[1], rect[2], rect[3], left, top, left + width, top + height, 1.0f, 0, false, false,
                0.5f, 0.5f);
}

}  // namespace

HoPointerPicture::~HoPointerPicture() {
  // Only the cursors are owned here. The textures and elements handed to bind are not deleted.
  for (HostCursor*& cursor : cursors) {
    delete cursor;
    cursor = nullptr;
  }
}

// ---- loading ------------------------------------------------------------------------------------------

void HoPointerPicture::bind(HoTexture* sheetPicture, ESceneElement* sheet, ESceneElement* const pointers[kPointerCount],
                            ESceneElement* const lights[kPointerCount]) {
  pointersTexture = sheetPicture;
  pointersSheet = sheet;
  // Both arrays must hold kPointerCount entries; a missing pointer or light is a null entry.
  std::copy(pointers, pointers + kPointerCount, pointerElements);
  std::copy(lights, lights + kPointerCount, pointerLightElements);
}

// ---- cursors ------------------------------------------------------------------------------------------

void HoPointerPicture::loadCursors() {
  for (int i = 0; i < kPointerCount; i++) {
    // Deleting first lets a later call replace the cursors loaded before.
    delete cursors[i];
    cursors[i] = nullptr;
    char path[64];
    // %.2d pads the index to two digits, so index 5 reads cursors/pointer_05.cur.
    std::snprintf(path, sizeof path, "cursors/pointer_%.2d.cur", i);
    EFileBuffer file;
    if (!file.load(path)) {
      logMessage("Game: no cursor %s", path);
      // A missing or refused file leaves the slot null; drawPointer then falls back to cursor 0.
      continue;
    }
    HostCursorImage image;
    std::string reason;
    if (!readCursorFile(reinterpret_cast<const uint8_t*>(file.data), file.size, &image, &reason)) {
      logWarning("Game: cursor %s refused: %s", path, reason.c_str());
      continue;
    }
    cursors[i] = new HostCursor(std::move(image));
  }
}

// ---- lights and the held offset -----------------------------------------------------------------------

void HoPointerPicture::updatePointerLights() {
  // The config is read on every tick, so a changed timeout or offset applies from the next tick.
  const HoContentConfig config(content->application);
  lightTimeout = config.number("pointers.lights.timeout", 0) * 100.0f;
  // The timer only counts while no light plays. When it reaches the timeout (the config value
  // times 100), the light of the current pointer index restarts at time 0. If that index has no
  // light, activeLight stays -1 and the count starts again.
  if (activeLight < 0 && lightTimeout > 0 && ++lightTimer >= lightTimeout) {
    lightTimer = 0;
    const int32_t index = pointerIndex;
    ESceneElement* light = index >= 0 && index < kPointerCount ? pointerLightElements[index] : nullptr;
    activeLight = light ? index : -1;
    if (light) light->currentTime = 0;
  }
  // With nothing held the ease is reset, so the next item or element taken eases in from zero.
  if (!content->heldItem() && !content->takenElement) {
    heldEase = 0;
    return;
  }
  const float offsetX = config.number("pointer.element.offset_x", 5);
  const float offsetY = config.number("pointer.element.offset_y", 5);
  // Unless the move option is exactly 1, the full offset applies at once.
  if (config.number("pointer.element.move.allowed", 0) != 1) {
    heldOffsetX = offsetX;
    heldOffsetY = offsetY;
    return;
  }
  // The ease reaches the full offset on its last tick (and at once without a time).
  const float length = config.number("pointer.element.move.time", 0.5f) * 100.0f;
  // With the default 0.5 (length 50) and an offset of 5, tick 25 gives sin(pi/4) * 5 ≈ 3.54 and
  // tick 50 gives 5. After that neither branch runs and the last offset stays. A length of 0 or
  // less never passes this test, so the else branch sets the full offset.
  if (static_cast<float>(heldEase) < length) {
    heldEase++;
    // The min keeps the fraction at 1 on the last step, so the offset ends exactly at the
    // configured value.
    const float s = std::sin(std::min(1.0f, static_cast<float>(heldEase) / length) * kHalfPi);
    heldOffsetX = s * offsetX;
    heldOffsetY = s * offsetY;
  } else if (!(length > 0)) {
    heldOffsetX = offsetX;
    heldOffsetY = offsetY;
  }
}

// ---- the pointer index --------------------------------------------------------------------------------

int32_t HoPointerPicture::choosePointerIndex(float* alpha) {
  HoScene* mainScene = content->mainScene;
  const EPointerState& pointer = content->pointer;
  const HoInventoryBar& inventory = content->inventory;
  *alpha = 1.0f;
  int32_t index = pointerIndex;
  const EValue* noPointer = mainScene ? &mainScene->noPointer : nullptr;
  const EValue* paused = content->globals.pausedValue;
  // The checks run in priority order: hidden pointer (alpha 0), overclick penalty, waiting script,
  // then what lies under the pointer.
  if (!mainScene || (isNumber(noPointer) && noPointer->number != 0)) {
    *alpha = 0;
  } else if (content->pointerInput.penaltyTicks() > 0 && !(isNumber(paused) && paused->number >= 1)) {
    // While the penalty counts down, this fixed index replaces the pointer, unless the paused cell
    // holds a number of at least 1.
    index = 14;
  } else if (content->scriptState.waiting && content->transitionState == HoContent::kIdle) {
    // A script waiting while no transition runs shows index 0 at a third of the alpha.
    index = 0;
    *alpha = 0.33f;
  } else {
    const bool held = content->heldItem() || content->takenElement;
    // The dragged element is the first non-null of: move candidate, top element, slide target.
    ESceneElement* dragged = pointer.moveCandidate ? pointer.moveCandidate : pointer.topElement ? pointer.topElement : pointer.slideTarget;
    // Inventory comes first: the candidate's hover pointer wins, and an item that is only hovered
    // shows its pointer dimmed. Then come look, pick, item and goto targets, each with its own
    // default. A use target counts only while something is held.
    if (inventory.candidate()) {
      index = truncatedIndex(inventory.candidate()->hoverPointer);
    } else if (inventory.hovered()) {
      index = truncatedIndex(inventory.hovered()->hoverPointer);
      *alpha = 0.33f;
    } else if (pointer.lookTarget) {
      index = pointerOf(pointer.lookTarget, 1);
    } else if (pointer.pickTarget) {
      index = pointerOf(pointer.pickTarget, 4);
    } else if (pointer.itemTarget) {
      index = pointerOf(pointer.itemTarget, 5);
    } else if (pointer.gotoTarget) {
      index = pointerOf(pointer.gotoTarget, 0);
    } else if (held && pointer.useTarget) {
      index = pointerOf(pointer.useTarget, 5);
    } else if (dragged) {
      index = pointerOf(dragged, 0);
    } else {
      index = 0;
    }
  }
  // The overrides come after the choice. A held item may take its index from "##pointer_take",
  // even over a hidden pointer; the alpha stays as chosen.
  if (content->heldItem()) {
    const EValue* take = globalCell(content, "##pointer_take");
    if (isNumber(take)) index = truncatedIndex(*take);
  }
  const EValue* disabled = globalCell(content, "##pointers_disabled");
  // Disabled pointers turn every index into 0 except 2, 3, 6 and 7. Otherwise the active scene's
  // forced pointer replaces the index unless it is -1. A forced index is not range-checked here;
  // drawPointer checks 0..15 before using it.
  if (isNumber(disabled) && disabled->number == 1) {
    if (index != 2 && index != 3 && index != 6 && index != 7) index = 0;
  } else if (HoScene* active = content->getActiveScene()) {
    const EValue* forced = sceneScriptValue(active, "#e_forced_pointer");
    if (isNumber(forced) && std::fabs(forced->number) < 1.0e6f && static_cast<int32_t>(forced->number) != -1)
      index = static_cast<int32_t>(forced->number);
  }
  return index;
}

// ---- drawing ------------------------------------------------------------------------------------------

void HoPointerPicture::drawPointer() {
  if (HoGame* game = hoGame()) {
    // The view is reset so the pointer is drawn in screen coordinates, whatever camera the scene
    // used.
    game->setWorldView(0, 0, 0, 1);
    if (game->window) game->window->resetView();
  }
  // The pointer sits at its position less the screen offset. The held thing sits at the pointer
  // plus its eased offset.
  const float px = content->pointer.x - screenOffsetX, py = content->pointer.y - screenOffsetY;
  const float hx = px + heldOffsetX, hy = py + heldOffsetY;
  HoParticleSystemInstance* penalty = content->pointerInput.penaltyParticles();
  // Penalty particles are drawn first, so the held thing and the pointer lie over them.
  if (penalty) penalty->draw(1.0f, 0, false);

  float alpha = 1.0f;
  // The chosen index is stored, so currentIndex reports this frame's choice.
  pointerIndex = choosePointerIndex(&alpha);
  const int32_t index = pointerIndex;
  const HoContentConfig config(content->application);

  if (HoInventoryItem* item = HoInventoryItem::of(content->heldItem())) {
    // The upscale is multiplied by the config factor, then 1 is added: upscale 2 with the default
    // 0.3 gives 1.6.
    const float scale = std::fabs(item->upscale) * config.number("hud.inventory.upscale_size", 0.3f) + 1;
    if (item->kind == kItemInteractive) {
      // Interactive items draw each piece's current frame stretched over the whole scaled item
      // box, centred on the held point, at full alpha.
      const float hw = item->width / 2 * scale, hh = item->height / 2 * scale;
      auto* iho = static_cast<HoInventoryIhoItem*>(item);
      for (int i = 0; i < iho->pieces.count; i++) {
        HoTexture* texture = nullptr;
        float rect[4];
        if (currentFrame(iho->pieces.data[i]->pieceElement, &texture, rect))
          drawPicture(texture, rect, hx - hw, hy - hh, 2 * hw, 2 * hh, 1.0f);
      }
    } else {
      item->drawPicturesAt(hx, hy, scale, alpha);
    }
  } else if (ESceneElement* held = content->takenElement) {
    HoTexture* texture = nullptr;
    float rect[4];
    if (currentFrame(HoContent::heldPictureElement(held), &texture, rect)) {
      HoScene* active = content->getActiveScene();
      // In hidden-object scenes, a nonzero "#<name>_delta" cell replaces both held offsets. It is
      // written into the fields, so it lasts until updatePointerLights sets them again.
      if (active && (active->kindFlags & kSceneHiddenObject) && held->name) {
        char name[300];
        std::snprintf(name, sizeof name, "#%s_delta", held->name);
        const EValue* delta = sceneScriptValue(active, name);
        if (isNumber(delta) && delta->number != 0) heldOffsetX = heldOffsetY = delta->number;
      }
      const float w = rect[2] - rect[0], h = rect[3] - rect[1];
      // The taken element is centred on the pointer plus the held offset, less the offset recorded
      // when it was grabbed.
      const float cx = px + heldOffsetX - grabOffsetX, cy = py + heldOffsetY - grabOffsetY;
      drawPicture(texture, rect, cx - w / 2, cy - h / 2, w, h, alpha);
    }
  }

  HoHudTexts& hudTexts = content->hudTexts;
  // The tooltip text is chosen before the pointer picture but drawn after it, so the tooltip lies
  // on top.
  hudTexts.chooseTooltipText();

  HoGame* game = hoGame();
  if (game && game->optionInteger(HO_OPTION_HARDWARE_CURSOR) != 0) {
    // An index outside 0..15, or one without a cursor, falls back to cursor 0. A cursor is applied
    // only when it differs from the last one, and appliedCursor moves only when apply succeeds, so
    // a failed apply is tried again next frame.
    HostCursor* cursor = index >= 0 && index < kPointerCount ? cursors[index] : nullptr;
    if (!cursor) cursor = cursors[0];
    if (cursor && cursor != appliedCursor && cursor->apply()) appliedCursor = cursor;
  } else if (pointersTexture && pointersTexture->graphic && index >= 0 && index < kPointerCount) {
    HoTexture* texture = nullptr;
    float rect[4];
    float width = 0, height = 0, pivotX = 0.5f, pivotY = 0.5f;
    auto useElement = [&](ESceneElement* element) {
      if (!currentFrame(element, &texture, rect)) return false;
      width = element->baseWidth > 0 ? element->baseWidth : rect[2] - rect[0];
      height = element->baseHeight > 0 ? element->baseHeight : rect[3] - rect[1];
      pivotX = elementPivot(element->transform.pivotX);
      pivotY = elementPivot(element->transform.pivotY);
      return true;
    };
    // Without a usable pointer element, the sheet is cut into a 4 x 4 grid. Index 6, for example,
    // takes column 6 % 4 = 2 and row 6 / 4 = 1.
    if (!useElement(pointerElements[index])) {
      texture = pointersTexture;
      const float cellW = texture->width / 4, cellH = texture->height / 4;
      rect[0] = static_cast<float>(index % 4) * cellW;
      rect[1] = static_cast<float>(index / 4) * cellH;
      rect[2] = rect[0] + cellW;
      rect[3] = rect[1] + cellH;
      ESceneElement* sheet = pointersSheet;
      // The size comes from the sheet element's base size, or else one cell; the pivot is the
      // centre.
      width = sheet && sheet->baseWidth > 0 ? sheet->baseWidth : cellW;
      height = sheet && sheet->baseHeight > 0 ? sheet->baseHeight : cellH;
      pivotX = pivotY = 0.5f;
    }
    if (activeLight >= 0) {
      ESceneElement* light = activeLight < kPointerCount ? pointerLightElements[activeLight] : nullptr;
      const float length = light ? frameAnimationLength(light->renderable) : 0;
      // A light is dropped when it has no element, when the pointer index has moved away, or when
      // its frame animation has run past its length. Otherwise its frame, size and pivot replace
      // the pointer's own.
      if (!light || activeLight != index || (length > 0 && light->currentTime > length))
        activeLight = -1;
      else
        useElement(light);
    }
    // Alpha 0 (no main scene, or a hidden pointer) draws nothing. The pivot puts that point of the
    // picture on the pointer.
    if (alpha > 0) drawPicture(texture, rect, px - width * pivotX, py - height * pivotY, width, height, alpha);
  }

  // The tooltip is drawn while shown and while it is still fading out, offset from the pointer by
  // the two config values.
  if (hudTexts.isTooltipShown() || hudTexts.tooltipFadeLeft() >= 1)
    hudTexts.drawTooltip(px, py, config.number("pointer.tooltip.offset_x", 40),
                         config.number("pointer.tooltip.offset_y", 20), hudTexts.tooltip().c_str(),
                         hudTexts.tooltipAge(), hudTexts.tooltipFadeLeft());
}
