// The item of an interactive hidden-object scene's bar: pieces collected by picking flights, a counter,
// hover enlargement, taking, and the shrink once used.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoSaveDocument.h"
#include "SceneObjects/HoSaveStream.h"
#include "SceneObjects/HoScene.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoTexture.h"
#include "game/HoContent.h"
#include "game/HoContentConfig.h"
#include "game/HoInventoryItem.h"
#include "platform/KTextFace.h"

namespace {

HoApplication* appOf(HoContent* content) {
  // Falls back to the global application instance when the content has none.
  return content && content->application ? content->application : HoApplication::instance();
}

bool hasPicture(ESceneElement* element) { return element && element->renderable; }

}  // namespace

HoInventoryIhoItem::HoInventoryIhoItem(HoScene* scene, ESceneElement* bar, HoIhoBarInfo* barInfo) {
  kind = kItemInteractive;
  ihoScene = scene;
  barElement = bar;
  this->bar = barInfo;
  content = scene ? HoContent::of(scene->content) : nullptr;
  const char* barName = bar && bar->name ? bar->name : "";
  const char* underscore = std::strchr(barName, '_');
  // "bar_key" gives the name "key"; a name without '_' is used whole.
  name = HoApplication::intern(underscore ? underscore + 1 : barName);
  nameValue.setText(name);
  const HoContentConfig config(appOf(content));
  // The aparatus hover pointer is used when configured; otherwise the item one, 4 by default.
  if (config.has("hud.inventory.item_aparatus.hover_pointer"))
    hoverPointer.setNumber(config.number("hud.inventory.item_aparatus.hover_pointer", 0));
  else
    hoverPointer.setNumber(config.number("hud.inventory.item.hover_pointer", 4));
  indexValue.setNumber(1000);
  upscale = 1;
  fade = 1;
  visibility = 1;
  maxCount.setNumber(1);
  // Draw values start at zero with a centred pivot, until load and place fill them.
  for (EValue* value : {&drawX, &drawY, &drawWidth, &drawHeight, &drawScaleX, &drawScaleY, &drawAngle})
    value->setNumber(0);
  drawPivotX.setNumber(0.5f);
  drawPivotY.setNumber(0.5f);
}

HoInventoryIhoItem::~HoInventoryIhoItem() {
  // The item owns its pieces and deletes them.
  pieces.deleteAll();
  pieces.freeStorage();
}

HoIhoPiece* HoInventoryIhoItem::findPiece(const char* elementName) {
  // Names are compared as pointers, so the lookup needs the same interned string that was stored.
  for (int i = 0; i < pieces.count; i++)
    if (pieces.data[i]->name == elementName) return pieces.data[i];
  return nullptr;
}

void HoInventoryIhoItem::addPiece(ESceneElement* element) {
  if (!element) return;
  const char* elementName = element->name ? element->name : "";
  // For "gear_3" the picture comes from "picked_3" in the same scene when that has one, else from
  // the element itself; with neither, or no '_' in the name, no piece is kept.
  if (const char* underscore = std::strchr(elementName, '_')) {
    char pickedName[300];
    std::snprintf(pickedName, sizeof pickedName, "picked%s", underscore);
    ESceneElement* drawn = element->scene ? element->scene->findElement(HoApplication::intern(pickedName)) : nullptr;
    ESceneElement* chosen = hasPicture(drawn) ? drawn : (hasPicture(element) ? element : nullptr);
    if (chosen) {
      auto* piece = new HoIhoPiece;
      piece->pieceElement = chosen;
      piece->sourceElement = element;
      piece->name = element->name;
      pieces.add(piece);
    }
  }
  // The total grows for every element passed in, even when no piece is kept.
  totalCount.setNumber(numberOf(totalCount) + 1);
}

void HoInventoryIhoItem::collectPiece(int, ESceneElement* element) {
  if (isPicked() || !element) return;
  HoIhoPiece* piece = findPiece(element->name);
  // Unknown or already collected pieces do not count twice.
  if (!piece || piece->collected) return;
  count.setNumber(numberOf(count) + 1);
  piece->collected = true;
  piece->flying = false;
  applyTransform(piece->pieceElement);
  // With 3 pieces the third collection makes the item picked.
  if (static_cast<int>(numberOf(count)) >= pieces.count) picked.setNumber(1);
}

void HoInventoryIhoItem::applyTransform(ESceneElement* element) {
  if (!element) return;
  // The element is hidden in its scene; draw() shows it itself with the copied transform.
  element->visible = 0;
  element->x.setNumber(numberOf(drawX));
  element->y.setNumber(numberOf(drawY));
  element->transform.w.setNumber(numberOf(drawWidth));
  element->transform.h.setNumber(numberOf(drawHeight));
  element->sx.setNumber(numberOf(drawScaleX));
  element->sy.setNumber(numberOf(drawScaleY));
  element->transform.pivotX.setNumber(numberOf(drawPivotX));
  element->transform.pivotY.setNumber(numberOf(drawPivotY));
  element->angle.setNumber(numberOf(drawAngle));
}

void HoInventoryIhoItem::setDrawSize(float factor) {
  drawWidth.setNumber(width * factor);
  drawHeight.setNumber(height * factor);
  // With width 50, image width 100 and factor 1, the drawn width is 50 and the scale 2; a zero
  // size leaves the scale unchanged.
  if (width * factor != 0) drawScaleX.setNumber(imageWidth / (width * factor));
  if (height * factor != 0) drawScaleY.setNumber(imageHeight / (height * factor));
}

void HoInventoryIhoItem::load() {
  loadRequested = true;
  HoRenderable* picture = barElement ? barElement->renderable : nullptr;
  image = picture ? picture->getTexture() : nullptr;
  imageWidth = barElement ? barElement->baseWidth : 0;
  imageHeight = barElement ? barElement->baseHeight : 0;
  const float w = bar ? bar->slotWidth : 0, h = bar ? bar->slotHeight : 0, p = bar ? bar->padding : 0;
  // Without an image size, the layout is kept as it was.
  if (imageWidth <= 0 || imageHeight <= 0) return;
  // Fits the image inside the slot minus padding on both sides, keeping its aspect: slot 100 x 80,
  // padding 10, image 200 x 100 compares 0.4 with 0.6, so the width is bound, giving 80 x 40.
  if ((w - 2 * p) / imageWidth > (h - 2 * p) / imageHeight) {
    height = h - 2 * p;
    width = (h - 2 * p) / imageHeight * imageWidth;
  } else {
    width = w - 2 * p;
    height = width / imageWidth * imageHeight;
  }
  // The largest hover scale that still fits the whole slot: min(100 / 80, 80 / 40) = 1.25 in that
  // example.
  fitScale = width > 0 && height > 0 ? std::min(w / width, h / height) : 1.0f;
  drawAngle.setNumber(barElement ? numberOf(barElement->angle) : 0.0f);
  setDrawSize(1);
}

void HoInventoryIhoItem::place(float slotX, float slotY, bool inputAllowed) {
  if (isUsed()) return;
  // Hover particles are started once, on the first placement.
  if (!particlesStarted) {
    particlesStarted = true;
    startHoverParticles("iho_hover");
  }
  if (shrinkElapsed >= 0) {
    // When the shrink ends, the item is marked used and its removal index is the last bar slot.
    if (shrinkElapsed >= shrinkTime) {
      removedIndex = (bar ? bar->barCount : 0) - 1;
      used.setNumber(1);
      return;
    }
    // With a shrink time of 20, the factor falls 1, 0.95, 0.9 and so on, one step per tick.
    setDrawSize(1 - shrinkElapsed / shrinkTime);
    shrinkElapsed += 1;
    return;
  }
  if (growElapsed >= 0) {
    // Growth runs for growTime ticks and then ends at -1; a grow time of 0 draws at full size and
    // ends at once.
    setDrawSize(growTime > 0 ? growElapsed / growTime : 1.0f);
    growElapsed += 1;
    if (growElapsed >= growTime) growElapsed = -1;
    return;
  }
  const HoContentConfig config(appOf(content));
  // Default 3 gives 0.03 a tick, so growing from 1 to 1.25 takes about 9 ticks.
  const float step = config.number("hud.inventory_iho.upscale_speed", 3) * 0.01f;
  const int index = static_cast<int>(numberOf(indexValue));
  bool hoveredNow = false;
  // Only a picked item inside the visible slots is shown on the bar and can be hovered.
  if (isPicked() && index >= 0 && index < (bar ? bar->visibleSlots : 0) && content) {
    applyTransform(barElement);
    HoScene* active = content->getActiveScene();
    // The active scene must be this item's scene or one with an owner scene.
    const bool activeOk = active && (active == ihoScene || active->ownerScene);
    if (inputAllowed && !(bar && bar->blockInput) && activeOk && !grabbed && barElement &&
        barElement->hitTest(content->pointer.x, content->pointer.y)) {
      hoveredNow = true;
      // A click with nothing held takes this item and calls the take hook with no argument.
      if (content->pointer.clicked && !content->heldItem()) {
        content->setHeldItem(this);
        content->inventory.callInventoryHook(HoInventoryBar::kHookTakeItem, false, 0);
        grabbed = true;
      }
    }
  }
  if (hoveredNow) {
    upscale = std::min(fitScale, upscale + step);
    hoverParticlesOn = true;
    // Hovering makes this item both the hovered one and the take candidate.
    if (content) content->inventory.setHover(this, this);
  } else {
    upscale = std::max(1.0f, upscale - step);
    hoverParticlesOn = false;
  }
  setDrawSize(upscale);
  const float w = bar ? bar->slotWidth : 0, h = bar ? bar->slotHeight : 0;
  // The drawn centre is the middle of the slot.
  drawX.setNumber(w / 2 + slotX);
  drawY.setNumber(h / 2 + slotY);
  if (hoverParticles) {
    hoverParticles->positionX = numberOf(drawX);
    hoverParticles->positionY = numberOf(drawY);
    hoverParticles->step(hoverParticlesOn ? 2 : 0);
  }
  maxCount.setNumber(1);
  // The top-left corner uses the unscaled size, so hover growth does not move the hit area.
  x = restX = numberOf(drawX) - width / 2;
  y = restY = numberOf(drawY) - height / 2;
  xValue.setNumber(numberOf(drawX));
  yValue.setNumber(numberOf(drawY));
}

void HoInventoryIhoItem::remove() {
  const HoContentConfig config(appOf(content));
  shrinkTime = config.number("hud.inventory_iho.shrink_time", 20);
  // Shrinking starts on the next place call; a held item is dropped at once.
  shrinkElapsed = 0;
  if (content && content->heldItem() == this) content->setHeldItem(nullptr);
}

// The qualified call runs this class's remove, not an override.
void HoInventoryIhoItem::use() { HoInventoryIhoItem::remove(); }

void HoInventoryIhoItem::draw(float) {
  // Nothing is drawn once used, while the bar is hidden, or on the first tick of growth.
  if (isUsed() || !barVisible || growElapsed == 0) return;
  // The grab ends once the item is no longer held and no picking flight is running.
  if (grabbed && content && content->heldItem() != this && !content->inventory.isItemFlying()) grabbed = false;
  HoApplication* application = appOf(content);
  const float cx = numberOf(drawX), cy = numberOf(drawY);
  const float w = numberOf(drawWidth), h = numberOf(drawHeight);
  auto drawElement = [&](ESceneElement* element) {
    HoRenderable* picture = element ? element->renderable : nullptr;
    HoTexture* texture = picture ? picture->getTexture() : nullptr;
    if (!texture) return;
    // The whole texture is stretched over a rectangle of the drawn size around the drawn centre,
    // rotated by the drawn angle.
    texture->blit(0, 0, texture->width, texture->height, cx - w * 0.5f, cy - h * 0.5f, cx + w * 0.5f, cy + h * 0.5f,
                  1, numberOf(drawAngle), false, false, 0.5f, 0.5f);
    if (application) application->flushBatch();
  };
  if (hoverParticles) hoverParticles->draw(1, 0, false);
  drawElement(barElement);
  // Collected pieces are drawn over the bar picture only while the item is not grabbed.
  if (!grabbed)
    for (int i = 0; i < pieces.count; i++)
      if (pieces.data[i]->collected) {
        applyTransform(pieces.data[i]->pieceElement);
        drawElement(pieces.data[i]->pieceElement);
      }
  // Items of fewer than 2 pieces show no counter.
  if (pieces.count < 2 || !application) return;
  const HoContentConfig config(application);
  KTextFace* face = application->getFont(config.integer("hud.inventory.font", 0));
  if (!face) return;
  char text[32];
  // For example "2/3": collected over total pieces.
  std::snprintf(text, sizeof text, "%1.0f/%d", numberOf(count), pieces.count);
  const float white[4] = {1, 1, 1, 1};
  const float sw = bar ? bar->slotWidth : 0, sh = bar ? bar->slotHeight : 0;
  application->drawTextOutlined(face, text, 2, sw / 2 + cx - 30 + config.number("hud.inventory.iho.num.counter.x", 0),
                                sh / 2 + cy - 23 + config.number("hud.inventory.iho.num.counter.y", 0), white, white);
}

bool HoInventoryIhoItem::serializeBinary(HoSaveStream* stream) {
  // An item that is still shrinking is saved as used, so its shrink is stored as finished.
  if (shrinkElapsed >= 0 && !isUsed()) used.setNumber(1);
  if (!HoInventoryItem::serializeBinary(stream)) return false;
  int32_t n = pieces.count;
  if (!stream->serializeInt(&n)) return false;
  // When reading, a saved piece count that differs from this item's makes the load fail.
  if (!stream->writing && n != pieces.count) return false;
  for (int i = 0; i < n; i++) {
    const char* pieceName = stream->writing ? pieces.data[i]->name : nullptr;
    if (!stream->serializeString(&pieceName)) return false;
    HoIhoPiece* piece = stream->writing ? pieces.data[i] : findPiece(HoApplication::intern(pieceName));
    // When reading, a saved name with no matching piece makes the load fail.
    if (!piece) return false;
    uint8_t collected = piece->collected ? 1 : 0;
    if (!stream->serializeByte(&collected)) return false;
    piece->collected = collected != 0;
  }
  return true;
}

bool HoInventoryIhoItem::serializeXml(HoSaveDocument* document) {
  if (shrinkElapsed >= 0 && !isUsed()) used.setNumber(1);
  HoInventoryItem::serializeXml(document);
  int32_t n = pieces.count;
  document->keyed("Count", [&] { document->serializeInt(&n, "Count"); });
  // When reading, a differing piece count makes the load fail; the base item's own result is not
  // checked.
  if (!document->writing && n != pieces.count) return false;
  if (document->writing) {
    document->node("PIECES", [&] {
      for (int i = 0; i < pieces.count; i++)
        document->node("Piece", [&] {
          const char* pieceName = pieces.data[i]->name;
          uint8_t collected = pieces.data[i]->collected ? 1 : 0;
          document->serializeString(&pieceName, "PiecesName");
          document->serializeBool(&collected, "PieceIsPicked");
        });
    });
    return true;
  }
  pugi::xml_node list = document->current().child("PIECES");
  // Unlike the binary form, saved pieces with unknown names are skipped here.
  for (pugi::xml_node node = list.child("Piece"); node; node = node.next_sibling("Piece")) {
    // The current node is restored after each piece, so the next piece is found among its
    // siblings.
    const pugi::xml_node saved = document->current();
    document->setCurrent(node);
    const char* pieceName = nullptr;
    uint8_t collected = 0;
    document->keyed("PiecesName", [&] { document->serializeString(&pieceName, "PiecesName"); });
    document->keyed("PieceIsPicked", [&] { document->serializeBool(&collected, "PieceIsPicked"); });
    document->setCurrent(saved);
    if (HoIhoPiece* piece = pieceName ? findPiece(HoApplication::intern(pieceName)) : nullptr)
      piece->collected = collected != 0;
  }
  return true;
}
