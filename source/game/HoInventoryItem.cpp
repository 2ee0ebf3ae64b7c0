// The base inventory item: counters, pieces, picture and frame figures, the per-tick layout in the bar,
// drawing, picking, using and the two save forms.
#include "game/HoInventoryItem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/ESceneGroup.h"
#include "SceneObjects/HoFigure.h"
#include "SceneObjects/HoSaveDocument.h"
#include "SceneObjects/HoSaveStream.h"
#include "SceneObjects/HoScene.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "core/HoResourceManager.h"
#include "core/HoTexture.h"
#include "game/HoContent.h"
#include "game/HoContentConfig.h"
#include "platform/KGraphic.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"
#include "platform/KTextFace.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptFunction.h"

namespace {

// Falls back to the application singleton when there is no content or the content has no
// application.
HoApplication* applicationOf(HoContent* content) {
  return content && content->application ? content->application : HoApplication::instance();
}

// Null when no application can be found, so the picture helpers below then do nothing.
HoResourceManager* managerOf(HoContent* content) {
  HoApplication* application = applicationOf(content);
  return application ? application->resourceManager : nullptr;
}

// Skips a missing manager or a null texture. `show()` and `unload()` call this and
// `releasePicture` over the same textures, so acquisitions and releases stay paired.
void acquirePicture(HoContent* content, HoTexture* texture) {
  if (HoResourceManager* manager = managerOf(content); manager && texture) manager->acquire(texture);
}

void releasePicture(HoContent* content, HoTexture* texture) {
  if (HoResourceManager* manager = managerOf(content); manager && texture) manager->release(texture);
}

// Moves `value` toward `target` by at most `step` and never past it; e.g. value 0.98, target 1,
// step 0.04 gives 1, not 1.02.
float towards(float value, float target, float step) {
  if (value < target) return std::min(target, value + step);
  return std::max(target, value - step);
}

// Calls a hover function (kind 9) with its first formal bound to the item.
void callHover(const EValue& function, HoInventoryItem* item) {
  // Values that are not functions are ignored. Otherwise formal 1 is bound to the item and the
  // function is called.
  HoScriptFunction* f = function.asFunction();
  if (!f) return;
  if (EValue* first = f->formal(1)) first->setInventoryItem(item);
  f->call(true, nullptr);
}

// A keyed entry of the save document: written, or read when present.
template <class Op>
void entry(HoSaveDocument* document, const char* key, Op op) {
  // The operation runs inside `keyed` under the given key, so one lambda serves both writing and
  // reading.
  document->keyed(key, [&] { op(key); });
}

}  // namespace

// ---- construction -------------------------------------------------------------------------------------

HoInventoryItem::HoInventoryItem() {
  // Defaults for the script cells: empty name, index -1, position 0, and hover pointer 4 until the
  // config overrides it.
  nameValue.setText("");
  indexValue.setNumber(-1);
  xValue.setNumber(0);
  yValue.setNumber(0);
  hoverPointer.setNumber(4);
}

// Delegates to the default constructor first, so every default is set before kind, owner and name
// are applied.
HoInventoryItem::HoInventoryItem(HoContent* owner, const char* itemName, int32_t itemKind) : HoInventoryItem() {
  kind = itemKind;
  content = owner;
  // The name is interned, so the pointer kept in `name` and `nameValue` stays valid after
  // `itemName` goes away.
  name = HoApplication::intern(itemName ? itemName : "");
  nameValue.setText(name);
  const HoContentConfig config(applicationOf(content));
  hoverPointer.setNumber(config.number("hud.inventory.item.hover_pointer", 4));
  // Runs the base layout pass once, so position, size and value cells are filled before the first
  // tick. `loadRequested` is still false here, so this pass never calls `show()`.
  HoInventoryItem::layout();
}

// Calls the base `unload()`, which returns at once when the item was never shown.
HoInventoryItem::~HoInventoryItem() { HoInventoryItem::unload(); }

// ---- pictures -----------------------------------------------------------------------------------------

bool HoInventoryItem::dataFileExists(const char* path) {
  // `makeDataPath` fills this 260-byte buffer with the full data path.
  char fullPath[260];
  makeDataPath(path, fullPath);
  KResourceInfo info;
  // True only for a found resource that is not a folder.
  return queryResource(fullPath, &info) && !info.isFolder;
}

HoTexture* HoInventoryItem::lookUpPicture(const char* path) {
  HoApplication* application = HoApplication::instance();
  // Returns null before the application or its resource manager exists. Drawing skips null
  // textures, so an early `load()` only leaves pictures blank.
  if (!application || !application->resourceManager) return nullptr;
  return application->getTexture(path, true);
}

const char* HoInventoryItem::picturePath(int piece) const {
  const HoContentConfig config(applicationOf(content));
  const char* folder = config.text("scenes.paths.inventory", "data/interface/inventory/");
  std::string path = std::string("data/") + (content && content->folder ? content->folder : "") + "/" + folder +
                     (name ? name : "");
  // Pieces get a two-digit suffix before the extension; e.g. name "key" and piece 3 give
  // "key_03.png", while piece 0 gives "key.png".
  if (piece > 0) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "_%.2d", piece);
    path += suffix;
  }
  path += ".png";
  // Interned so the returned pointer outlives the local string.
  return HoApplication::intern(path.c_str());
}

void HoInventoryItem::startHoverParticles(const char* elementName) {
  // At most one hover particle instance per item, and none without content.
  if (!content || hoverParticles) return;
  ESceneElement* element =
      content->systemScenes.particlesScene ? content->systemScenes.particlesScene->findElement(HoApplication::intern(elementName)) : nullptr;
  if (!element) return;
  hoverParticles = content->particles.startParticlesOnElement(element, false);
  if (hoverParticles) {
    // Starts at the picture centre; `layout()` moves it there again on each call.
    hoverParticles->positionX = x + width / 2;
    hoverParticles->positionY = y + height / 2;
  }
}

float HoInventoryItem::panelAlpha() const {
  ESceneElement* panel = content ? content->inventory.panel() : nullptr;
  // Uses the panel alpha when it is a number, and 1 when it is not or there is no panel.
  return panel ? panel->alpha.kind == EValueKind::Number ? panel->alpha.number : 1.0f : 1.0f;
}

// ---- life ---------------------------------------------------------------------------------------------

void HoInventoryItem::load() {
  // Only marks the item: the next `layout()` calls `show()`. This method only looks pictures up
  // and does not acquire them.
  loadRequested = true;
  startHoverParticles("inventory_hover");
  image = lookUpPicture(picturePath(0));
  if (complex) {
    // Piece count is the rounded total capped at `kPieceCount`; e.g. a total of 20 gives 16 pieces
    // and 2.6 gives 3.
    const int pieces = std::min(kPieceCount, roundToInt(numberOf(totalCount)));
    for (int i = 0; i < pieces; i++) pieceImages[i] = lookUpPicture(picturePath(i + 1));
  }
}

HoFigure* HoInventoryItem::buildFrameFigure(HoScene* frame, ESceneElement* root, const char* groupName) {
  ESceneGroup* group = frame->findGroup(HoApplication::intern(groupName));
  if (!group) return nullptr;
  // Root size is base size times scale, or 0 when the scale is not a number.
  const float rootW = root->sx.kind == EValueKind::Number ? root->baseWidth * root->sx.number : 0.0f;
  const float rootH = root->sy.kind == EValueKind::Number ? root->baseHeight * root->sy.number : 0.0f;
  auto* figure = new HoFigure(frame, nullptr, nullptr);
  figure->width = rootW;
  figure->height = rootH;
  buildFigureGroup(figure, group, root);
  // Rescales the tree so the root maps onto the item picture; e.g. root 100 wide and item width 55
  // gives a factor of 0.55. Each rescale is skipped when that root size is 0, which avoids
  // dividing by zero.
  if (rootW != 0) figure->setWidth(figure->width * (width / rootW));
  if (rootH != 0) figure->setHeight(figure->height * (height / rootH));
  return figure;
}

void HoInventoryItem::buildFigureGroup(HoFigure* parent, ESceneGroup* group, ESceneElement* root) {
  for (int i = 0; i < group->members.count; i++) {
    ESceneElement* element = group->members.data[i];
    // Only top-level elements get figures. Null entries and elements with a parent are skipped.
    if (!element || element->parent) continue;
    auto* child = new HoFigure(parent->scene, element, nullptr);
    child->setX(numberOf(element->x) - numberOf(root->x));
    child->setY(numberOf(element->y) - numberOf(root->y));
    // Folds the element scale into the figure size.
    child->setWidth(child->width * child->scaleX);
    child->setHeight(child->height * child->scaleY);
    parent->addChild(child);
  }
}

void HoInventoryItem::show() {
  // Keeps show idempotent, so pictures are acquired once per shown period.
  if (shown) return;
  acquirePicture(content, image);
  if (complex)
    for (HoTexture* piece : pieceImages) acquirePicture(content, piece);
  frameScene = content ? content->findScene(HoApplication::intern("inventory_frame")) : nullptr;
  frameRoot = frameScene ? frameScene->findElement(HoApplication::intern("ROOT")) : nullptr;
  // When the frame scene or its ROOT is missing, `frameScene` is cleared. `unload()` then releases
  // nothing and deletes no figures for it.
  if (frameScene && frameRoot) {
    frameScene->acquireResources();
    backFigure = buildFrameFigure(frameScene, frameRoot, "back");
    countFigure = buildFrameFigure(frameScene, frameRoot, "count");
  } else {
    frameScene = nullptr;
  }
  shown = true;
}

void HoInventoryItem::unload() {
  // Mirrors `show()`: it releases only while shown, so `use()` followed by the destructor does not
  // release twice.
  if (!shown) return;
  releasePicture(content, image);
  if (complex)
    for (HoTexture* piece : pieceImages) releasePicture(content, piece);
  if (frameScene) {
    frameScene->releaseResources();
    delete backFigure;
    delete countFigure;
    // Nulled so `draw()` skips frame figures and no deleted figure is reused.
    backFigure = countFigure = nullptr;
  }
  shown = false;
}

// ---- layout -------------------------------------------------------------------------------------------

void HoInventoryItem::dispatchHoverEvents() {
  if (!content) return;
  // First hovered tick calls `onHover` and hides the tooltip; later hovered ticks call
  // `onHovering`. Leaving calls `onMouseOut`, deferred while the script waits, so `hovered` stays
  // true until then.
  if (content->inventory.hovered() == this) {
    if (hovered) {
      callHover(onHovering, this);
    } else {
      hovered = true;
      callHover(onHover, this);
      content->hudTexts.hideItemTooltip();
    }
  } else if (hovered && !content->scriptState.waiting) {
    hovered = false;
    callHover(onMouseOut, this);
  }
}

void HoInventoryItem::layout() {
  // This is where a `load()` request takes effect.
  if (loadRequested && !shown) show();
  dispatchHoverEvents();
  const HoContentConfig config(applicationOf(content));
  HoInventoryBar* hud = content ? &content->inventory : nullptr;
  ESceneElement* panel = content ? content->inventory.panel() : nullptr;
  // The panel position is its centre, so half the base size is subtracted to get the left and top
  // edges.
  const float left = panel ? numberOf(panel->x) - panel->baseWidth / 2 : 0.0f;
  const float top = panel ? numberOf(panel->y) - panel->baseHeight / 2 : 0.0f;
  const float w = config.number("hud.inventory.w", 76), h = config.number("hud.inventory.h", 76);
  const float dx = config.number("hud.inventory.dx", 76);
  const float bound1 = config.number("hud.inventory.bound1", 10), bound2 = config.number("hud.inventory.bound2", 11);
  const bool centrePick = config.number("hud.inventory.center_pick", 0) != 0;
  const int visible = config.integer("hud.inventory.visible_items", 8);
  const bool wobbleOn = config.integer("hud.inventory.wooble", 0) == 1;
  const float intensity = config.number("hud.inventory.wooble_intensity", 10);
  const float upscaleSpeed = config.number("hud.inventory.upscale_speed", 3);

  // Slides 0.04 slot per call, so moving one slot takes 25 calls. `index` exposes the animated
  // value, not `slot`.
  slotPosition = towards(slotPosition, static_cast<float>(slot), 0.04f);
  indexValue.setNumber(slotPosition);
  const float scrollTarget = hud ? static_cast<float>(hud->scrollTargetSlot()) : 0.0f;
  const float scrollPosition = hud ? hud->scrolledPosition() : 0.0f;
  y = top + bound1;
  width = w - bound1 - bound2;
  height = h - bound1 - bound2;
  // The rest position uses the scroll target and the whole slot, not the animated values.
  restX = (static_cast<float>(slot) - scrollTarget) * dx + (hud ? hud->panelLeftEdge() : 0.0f) + bound1;
  restY = (hud ? hud->panelTopEdge() : 0.0f) + bound1;

  HoInventoryItem* hoveredItem = hud ? hud->hovered() : nullptr;
  // Another item counts as hovered only while the bar itself is hovered.
  const bool otherHovered = hoveredItem && hoveredItem != this && hud->isBarHovered();
  // Items right of the hovered one drift toward +|intensity|, others toward -|intensity|, then
  // ease back to 0. With the default speed 3 the step is 0.3, so 10 is reached in 34 calls.
  if (wobbleOn) {
    const float step = upscaleSpeed * 0.1f;
    if (otherHovered) {
      if (slotPosition > static_cast<float>(hoveredItem->slot)) {
        wobble = std::min(std::fabs(intensity), wobble + step);
        wobbleRight = true;
      } else {
        wobble = std::max(-std::fabs(intensity), wobble - step);
        wobbleRight = false;
      }
    } else {
      wobble = towards(wobble, 0, step);
    }
  }

  // `f` is the on-screen slot offset after scrolling; e.g. f 2, dx 76, left 100, bound1 10 gives x
  // = 262.
  const float f = slotPosition - scrollPosition;
  const float previousX = x;
  x = f * dx + left + bound1;
  const int barCount = content ? content->inventory.items().count : 0;
  // Without centre pick, only wobble is added. With centre pick and a bar below `visible`, the row
  // is centred.
  if (!centrePick) {
    x += wobble;
  } else if (barCount < visible) {
    const float m = panel ? numberOf(panel->x) : 0.0f;
    float n = (w - bound1 - bound2) / 2;
    float result;
    // A single item is centred on the panel: panel centre minus half the inner width plus
    // `bound2`.
    if (barCount <= 1) {
      result = m - n + bound2 + wobble;
    } else {
      const int lastRemoved = hud ? hud->removedSlot() : -1;
      const bool below = slot < lastRemoved;
      // `relayout` is set by `pick()`. The first centred pass afterwards starts a slide of half
      // the inner width. The direction depends on whether the item lies below the removed slot.
      if (relayout) {
        relayout = false;
        slideFrom = x;
        slideTo = below ? x + n : x - n;
      }
      // E.g. w 76 and bounds 10/11 give n = 27.5. With 3 items n becomes 115.5, so slot 1, dx 76
      // and panel centre 400 give base 360.5.
      n = (n + bound2) * static_cast<float>(barCount);
      const float base = static_cast<float>(slot) * dx + m - n + wobble;
      // Slides 3 pixels per call while `slideFrom` has not reached `slideTo`. Within 3 pixels it
      // snaps to base and tells the bar to forget the removed slot.
      const bool moving = !settled && (below ? slideFrom < slideTo : slideFrom > slideTo);
      if (moving) {
        slideDistance = std::fabs(slideTo - slideFrom);
        if (slideDistance > 3) {
          slideFrom += below ? 3.0f : -3.0f;
          result = slideFrom;
        } else {
          result = base;
          if (hud) hud->forgetRemovedSlot();
        }
      } else {
        result = base;
      }
    }
    x = result;
    // In centred mode the rest position follows the drawn position.
    restX = result;
  } else if (barCount == visible) {
    x += wobble;
    // With a full bar, x may drop by at most 3 pixels per call, except at the last visible slot.
    if (f != static_cast<float>(visible - 1)) x = std::max(x, previousX - 3);
  } else {
    x += wobble;
  }

  const float lastSlot = static_cast<float>(visible - 1);
  // Fully visible on slots 0 to visible-1, fading over half a slot past each edge; e.g. visible 8
  // and f 7.25 give 0.5, and f -0.25 also gives 0.5.
  if (f >= 0 && f <= lastSlot) {
    visibility = 1;
  } else if (f >= -0.5f && f < 0) {
    visibility = (f + 0.5f) * 2;
  } else if (f > lastSlot && f <= static_cast<float>(visible) - 0.5f) {
    visibility = (static_cast<float>(visible) - 0.5f - f) * 2;
  } else {
    visibility = 0;
  }

  const float s = upscaleSpeed * 0.01f;
  // The hovered item grows by `s` up to 1, and its particles switch on once upscale passes the
  // configured factor.
  if (hoveredItem == this) {
    upscale = std::min(1.0f, upscale + s);
    hoverParticlesOn = upscale >= config.number("hud.inventory.upscale_ps_factor", 0.5f);
  } else if (content && content->heldItem() == this) {
    // Steps of 0.01 summed in floats miss 1 by a rounding error: within half a step counts as reaching it.
    const float step = config.number("hud.inventory.taken_upscale_speed", 1) * 0.01f;
    upscale = std::min(1.0f, upscale + step);
    // -1 makes the draw scale 1 - `upscaleSize`; with size 1 that is 0, and the back figure scale
    // is clamped at 0.
    if (upscale >= 1.0f - step * 0.5f) upscale = -1.0f;
  } else {
    hoverParticlesOn = false;
    if (!wobbleOn) {
      upscale = std::max(0.0f, upscale - s);
    } else if (otherHovered) {
      const float around = hoveredItem->slotPosition;
      // Exact float comparison, so only neighbours whose positions sit exactly one slot from the
      // hovered one shrink, down to -0.6.
      if (slotPosition >= 0 && (slotPosition == around + 1 || slotPosition == around - 1))
        upscale = std::max(-0.6f, upscale - s);
      else if (upscale < 0)
        upscale = std::min(0.0f, upscale + s);
    } else {
      upscale = towards(upscale, 0, s);
    }
  }

  // The particles follow the picture centre each call; the step argument depends on whether hover
  // particles are on.
  if (hoverParticles) {
    hoverParticles->positionX = x + width / 2;
    hoverParticles->positionY = y + height / 2;
    hoverParticles->step(hoverParticlesOn ? 2 : 0);
  }
  xValue.setNumber(x + width / 2);
  // The script `y` comes from screen height minus half the slot height, not from the item's `y`.
  yValue.setNumber(static_cast<float>(screenHeight) - h / 2);
}

// ---- drawing ------------------------------------------------------------------------------------------

void HoInventoryItem::drawPictures(float scale, float alpha) { drawPicturesAt(x + width / 2, y + height / 2, scale, alpha); }

void HoInventoryItem::drawPicturesAt(float cx, float cy, float scale, float alpha) {
  // Half extents of the drawn quad; e.g. width 55 at scale 1.2 gives `hw` 33.
  const float hw = width / 2 * scale, hh = height / 2 * scale;
  auto blit = [&](HoTexture* texture) {
    if (!texture || !texture->graphic) return;
    texture->graphic->setDrawColour(1, 1, 1, 1);
    texture->graphic->setBlendFactors(4, 5);
    texture->blit(0, 0, texture->width, texture->height, cx - hw, cy - hh, cx + hw, cy + hh, alpha, 0, false, false,
                  0.5f, 0.5f);
  };
  blit(image);
  // Only picked pieces are drawn, over the main picture and in index order.
  if (complex) {
    const int pieces = std::min(kPieceCount, roundToInt(numberOf(totalCount)));
    for (int i = 0; i < pieces; i++)
      if (piecePicked[i]) blit(pieceImages[i]);
  }
}

void HoInventoryItem::draw(float upscaleSize) {
  // E.g. upscale 0.5 and `upscaleSize` 0.3 give scale 1.15.
  const float scale = upscale * upscaleSize + 1;
  // The alpha is the product of visibility, fade and panel alpha, so any of them at 0 hides the
  // item.
  const float alpha = visibility * fade * panelAlpha();
  const float cx = x + width / 2, cy = y + height / 2;
  HoApplication* application = applicationOf(content);
  if (backFigure) {
    backFigure->setScaleX(std::max(0.0f, scale));
    backFigure->setScaleY(std::max(0.0f, scale));
    backFigure->setX(cx);
    backFigure->setY(cy);
    backFigure->draw(alpha);
    // Flushing after each frame figure keeps the frame and the pictures in drawing order.
    if (application) application->flushBatch();
  }
  drawPictures(scale, alpha);
  // The counter figure is drawn only when the total rounds to 2 or more.
  if (numberOf(totalCount) > 1.5f && countFigure) {
    const HoContentConfig config(application);
    KTextFace* face = application ? application->getFont(config.integer("hud.inventory.font", 0)) : nullptr;
    const float fontHeight = face ? static_cast<float>(face->lineHeight()) : 0.0f;
    countFigure->setX(width + x - 3 + config.number("hud.inventory.num.counter.x", 0));
    countFigure->setY(height + y - 23 + fontHeight / 2 + config.number("hud.inventory.num.counter.y", 0));
    countFigure->draw(alpha);
    if (application) application->flushBatch();
  }
}

// ---- picking and using --------------------------------------------------------------------------------

void HoInventoryItem::pick(float amount, int piece) {
  // An item whose total rounds below 1 becomes single: total and maximum are set to 1.
  if (roundToInt(numberOf(totalCount)) < 1) {
    totalCount.setNumber(1);
    maxCount.setNumber(1);
  }
  relayout = true;
  picked.setNumber(1);
  const float n = amount + static_cast<float>(roundToInt(numberOf(count)));
  // Count is the rounded count plus `amount`, clamped to 0 and the rounded maximum; e.g. count 2,
  // amount 3, max 4 gives 4.
  count.setNumber(n < 0 ? 0.0f : std::min(static_cast<float>(roundToInt(numberOf(maxCount))), n));
  if (complex) {
    // Pieces are 1-based here. Piece 0 or below marks none, and pieces above 16 only log.
    if (piece > 0 && piece <= kPieceCount)
      piecePicked[piece - 1] = true;
    else if (piece > kPieceCount)
      logWarning("Warning: inventory item %s has no piece %d (at most %d)", name ? name : "", piece, kPieceCount);
    // Reaching the maximum marks every piece, so a complete item shows all pieces.
    if (roundToInt(numberOf(count)) == roundToInt(numberOf(maxCount)))
      for (bool& flag : piecePicked) flag = true;
  }
  if (!content) return;
  content->inventory.addToInventoryBar(this);
  content->inventory.callInventoryHook(HoInventoryBar::kHookPickedItem, true, slotPosition - content->inventory.scrolledPosition());
  const HoContentConfig config(content->application);
  // The tooltip shows only when the key exists and is non-zero. The show time is multiplied by
  // 100, so the default 2 gives 200.
  if (config.has("item_tooltip.visible") && config.number("item_tooltip.visible", 0) != 0)
    content->hudTexts.showItemTooltip(this, roundToInt(config.number("item_tooltip.plane.show_time", 2) * 100));
}

void HoInventoryItem::remove() {
  // Clears only `picked`; counts and `used` stay, and the held item is dropped if it is this one.
  picked.setNumber(0);
  if (!content) return;
  content->inventory.removeFromInventoryBar(this);
  if (content->heldItem() == this) content->setHeldItem(nullptr);
}

void HoInventoryItem::use() {
  // Marks the item used, takes it out of the bar, and passes the remaining bar count to the hook.
  // It then releases its pictures through `unload()`.
  used.setNumber(1);
  if (content) {
    content->inventory.removeFromInventoryBar(this);
    if (content->heldItem() == this) content->setHeldItem(nullptr);
    content->inventory.callInventoryHook(HoInventoryBar::kHookUse, true, static_cast<float>(content->inventory.items().count));
  }
  unload();
}

// ---- script members -----------------------------------------------------------------------------------

EValue* HoInventoryItem::getPropertyAddress(const char* member) {
  if (!member) return nullptr;
  // Maps the script-visible names to their `EValue` cells.
  const struct {
    const char* key;
    EValue HoInventoryItem::*cell;
  } kMembers[] = {{"name", &HoInventoryItem::nameValue},     {"picked", &HoInventoryItem::picked},
                  {"used", &HoInventoryItem::used},           {"count", &HoInventoryItem::count},
                  {"max_count", &HoInventoryItem::maxCount},  {"total_count", &HoInventoryItem::totalCount},
                  {"index", &HoInventoryItem::indexValue},    {"x", &HoInventoryItem::xValue},
                  {"y", &HoInventoryItem::yValue},            {"on_hovering", &HoInventoryItem::onHovering},
                  {"on_hover", &HoInventoryItem::onHover},    {"on_mouse_out", &HoInventoryItem::onMouseOut},
                  {"hover_pointer", &HoInventoryItem::hoverPointer}};
  for (const auto& m : kMembers)
    if (member == HoApplication::intern(m.key)) return &(this->*m.cell);
  return nullptr;
}

// ---- saves --------------------------------------------------------------------------------------------

bool HoInventoryItem::serializeBinary(HoSaveStream* stream) {
  // Saves of version 9 or older carry no item data and count as success.
  if (stream->version <= 9) return true;
  // Order is picked, used, count and max count, then 16 piece bytes, then the shown byte; reading
  // follows the same order. Any failure returns false at once.
  for (EValue* counter : {&picked, &used, &count, &maxCount})
    if (!stream->serializeValue(counter)) return false;
  for (bool& flag : piecePicked) {
    uint8_t byte = flag ? 1 : 0;
    if (!stream->serializeByte(&byte)) return false;
    // The same byte serves writing and reading, so the flag takes the read value when loading.
    flag = byte != 0;
  }
  uint8_t wasShown = shown ? 1 : 0;
  if (!stream->serializeByte(&wasShown)) return false;
  // `shown` is cleared first because `show()` returns early while it is set.
  if (!stream->writing && wasShown) {
    shown = false;
    show();
  }
  return true;
}

bool HoInventoryItem::serializeXml(HoSaveDocument* document) {
  entry(document, "_PickedValue", [&](const char* key) { document->serializeValue(&picked, key); });
  entry(document, "_UsedValue", [&](const char* key) { document->serializeValue(&used, key); });
  entry(document, "_CountValue", [&](const char* key) { document->serializeValue(&count, key); });
  entry(document, "_MaxCountValue", [&](const char* key) { document->serializeValue(&maxCount, key); });
  for (int i = 0; i < kPieceCount; i++) {
    char key[32];
    // Keys run from _ComplexItemsPicked0 to _ComplexItemsPicked15, 0-based unlike the pieces in
    // `pick()`.
    std::snprintf(key, sizeof key, "_ComplexItemsPicked%d", i);
    uint8_t flag = piecePicked[i] ? 1 : 0;
    entry(document, key, [&](const char* k) { document->serializeBool(&flag, k); });
    piecePicked[i] = flag != 0;
  }
  uint8_t loaded = shown ? 1 : 0;
  entry(document, "_Loaded", [&](const char* key) { document->serializeBool(&loaded, key); });
  // As in the binary form, a loaded shown item is shown again.
  if (!document->writing && loaded) {
    shown = false;
    show();
  }
  return true;
}

void HoInventoryItem::collectResources(EArray<const char*, 0>* list) {
  if (!list) return;
  // Lists the same paths `load()` looks up: the main picture and up to 16 pieces, each added once.
  list->addUnique(picturePath(0));
  if (complex) {
    const int pieces = std::min(kPieceCount, roundToInt(numberOf(totalCount)));
    for (int i = 0; i < pieces; i++) list->addUnique(picturePath(i + 1));
  }
}
