// Flights of picked pictures into the inventory bar: start, per-tick update, delivery of the pick on
// arrival, drawing along the arc.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneCamera.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "core/HoResourceManager.h"
#include "core/HoTexture.h"
#include "game/HoContent.h"
#include "game/HoContentConfig.h"
#include "game/HoInventoryItem.h"
#include "game/HoPickingAnimations.h"
#include "platform/KGraphic.h"
#include "script/HoScriptSignal.h"

namespace {

// The arrival of a flight into an item slot (phase 2) lasts this many ticks.
constexpr int kArrivalTicks = 79;
constexpr const char* kFoundParticles[4] = {"object_found", "object_found2", "object_found3", "object_found4"};

HoTexture* currentTexture(ESceneElement* element) {
  HoRenderable* picture = element ? element->renderable : nullptr;
  return picture ? picture->getTexture() : nullptr;
}

// The element's position in screen space: its absolute position through its scene's camera zoom.
void screenPoint(ESceneElement* element, float* x, float* y) {
  *x = numberOf(element->transform.absX);
  *y = numberOf(element->transform.absY);
  // When the absolute position is not a number, the element's own x and y are used.
  if (element->transform.absX.kind != EValueKind::Number) *x = numberOf(element->x);
  if (element->transform.absY.kind != EValueKind::Number) *y = numberOf(element->y);
  HoSceneCamera* camera = element->scene ? element->scene->camera : nullptr;
  // A zoom of 1 or 0 leaves the point as it is.
  if (!camera || camera->getZoom() == 1 || camera->getZoom() == 0) return;
  // For example, with a zoom of 2, the camera centred on the half width and no screen offset, x
  // becomes 2x − hw, so the screen centre stays put.
  const float z = camera->getZoom(), hw = halfScreenWidth, hh = halfScreenHeight;
  *x = (*x + screenOffsetX - (camera->getCentreX() - hw) / z - hw) * z + hw;
  *y = (*y - (camera->getCentreY() - hh) / z - hh) * z + hh;
}

// An instance on a particle element of the content's "particles" scene, held by the caller alone.
HoParticleSystemInstance* ownParticles(HoContent* content, const char* elementName) {
  HoScene* particles = content->systemScenes.particlesScene;
  ESceneElement* element = particles ? particles->findElement(HoApplication::intern(elementName)) : nullptr;
  // The instance is not added to the running ones. The picking record steps it and gives it back
  // to the pools itself.
  return element ? content->particles.startParticlesOnElement(element, false) : nullptr;
}

void raise(HoScriptSignal* signal) {
  if (signal) signal->raised = 1;
}

// Stopped instances stop emitting but are still stepped until they are no longer alive.
void stopEmitting(HoPickingAnimation* record) {
  for (HoParticleSystemInstance* instance : record->foundParticles)
    if (instance) instance->stopped = 1;
  if (record->ihoParticles) record->ihoParticles->stopped = 1;
}

}  // namespace

// The link to the next record is kept across the reset, so the record stays chained in its pool.
void HoPickingAnimation::reset() {
  HoPickingAnimation* link = next;
  *this = HoPickingAnimation();
  next = link;
}

HoPickingAnimations::~HoPickingAnimations() {
  runningPickings.freeStorage();
  pickingPool.reset();
}

void HoPickingAnimations::prefill() {
  HoPickingAnimation* records[10];
  // All ten records are held at once, so the pool must create ten.
  for (HoPickingAnimation*& record : records) record = pickingPool.take();
  for (HoPickingAnimation* record : records) pickingPool.release(record);
}

void HoPickingAnimations::hidePickup() {
  if (pickupBack) pickupBack->visible = 0;
  if (pickupFront) pickupFront->visible = 0;
}

HoPickingAnimation* HoPickingAnimations::startPickingAnimation(int32_t flightKind, ESceneElement* source, HoInventoryItem* item,
                                                     HoScriptSignal* arrival) {
  const HoContentConfig config(content->application);
  // The time is in seconds at 100 ticks each, so the default of 1.5 gives 150 ticks.
  const int duration = roundToInt(config.number("hud.inventory.picking_anim_time", 1.5f) * 100);
  HoPickingAnimation* record = pickingPool.take();
  // Records come back from the pool with old fields, so each one is reset before use.
  record->reset();
  runningPickings.add(record);
  record->kind = flightKind;
  record->item = item;
  record->arrivalSignal = arrival;
  record->sourceElement = source;
  HoInventoryItem* interactive = item && item->kind == kItemInteractive ? item : nullptr;
  if (item) {
    // An unused item counts one more flight and, unless the flight goes back to its slot, joins
    // the bar. An item that is already used is marked delivered, so its arrival picks nothing.
    if (!item->isUsed()) {
      record->delivered = false;
      item->flightCount++;
      if (interactive && source)
        if (HoIhoPiece* piece = static_cast<HoInventoryIhoItem*>(item)->findPiece(source->name)) piece->flying = true;
      if (flightKind != HoPickingAnimation::kBackToSlot) content->inventory.addToInventoryBar(item);
    } else {
      record->delivered = true;
    }
    content->inventory.reveal(item);
  }
  HoResourceManager* manager = content->application ? content->application->resourceManager : nullptr;
  HoTexture* sourcePicture = currentTexture(source);
  // A flight with a picture is only set up when the item is unused and the source shows a texture.
  // Otherwise the record finishes at once, or takes the path back to its slot.
  if ((!item || !item->isUsed()) && sourcePicture) {
    // A "<name>_picked" element of the source's scene takes the place of the source's own picture.
    std::string pickedName = std::string(source->name ? source->name : "") + "_picked";
    HoTexture* image = source->scene ? source->scene->getElementTexture(HoApplication::intern(pickedName.c_str()))
                                     : nullptr;
    const int allowed = config.integer("inventory.pickup.scale.allowed", 0);
    bool itemSized = false;
    // The source shrinks before the flight only when "inventory.pickup.scale.allowed" is 1 and the
    // flight goes neither to the journal nor back to a slot.
    const bool scaleDown = flightKind != HoPickingAnimation::kToJournal &&
                           flightKind != HoPickingAnimation::kBackToSlot && allowed == 1;
    if (scaleDown) {
      // The time is in ticks at 100 per second, so the default of 0.2 gives 20 ticks.
      record->scaleDownLength = record->scaleDownCountdown =
          static_cast<int>(config.number("hud_inventory_scale_anim_time", 0.2f) * 100);
      record->savedScaleX = numberOf(source->sx);
      record->savedScaleY = numberOf(source->sy);
      // For an item with fewer than two in total and no "_picked" picture, an image is looked for
      // in the content folder's inventory path, named after the source.
      if (!image && item && numberOf(item->totalCount) < 2 && content->application) {
        const std::string path = std::string("data/") + (content->folder ? content->folder : "") + "/" +
                                 config.text("scenes.paths.inventory", "data/inventory/") +
                                 (source->name ? source->name : "") + ".png";
        image = content->application->getTexture(HoApplication::intern(path.c_str()), true);
        // The texture is acquired only long enough to check that it has a graphic. Without one,
        // the item's own image is used instead.
        if (image && manager) manager->acquire(image);
        const bool hasGraphic = image && image->graphic;
        if (image && manager) manager->release(image);
        if (!hasGraphic) image = item->image;
        // Pictures from the inventory folder or from the item fly at the item's size.
        itemSized = true;
      }
    }
    if (!image) image = sourcePicture;
    record->image = image;
    // This acquire is held until finishPickingAnimation releases the image.
    if (image && manager) manager->acquire(image);
    screenPoint(source, &record->startX, &record->startY);
    if (scaleDown) {
      record->clickParticles = content->particles.startParticles("object_pick_click");
      if (record->clickParticles) {
        record->clickParticles->positionX = record->startX;
        record->clickParticles->positionY = record->startY;
      }
    }
    if (interactive || (itemSized && item)) {
      record->startWidth = item->width;
      record->startHeight = item->height;
    } else {
      record->startWidth = numberOf(source->transform.w);
      record->startHeight = numberOf(source->transform.h);
    }
    record->startPivotX = source->transform.pivotX.kind == EValueKind::Number ? source->transform.pivotX.number : 0.5f;
    record->startPivotY = source->transform.pivotY.kind == EValueKind::Number ? source->transform.pivotY.number : 0.5f;
    // The source's angle is kept only when the allowed setting is neither 0 nor 1.
    record->startAngle = allowed != 0 && allowed != 1 ? numberOf(source->angle) : 0.0f;
    record->targetPivotX = record->targetPivotY = 0.5f;
    record->targetAngle = record->startAngle;
    if (flightKind == HoPickingAnimation::kToItem && item) {
      // The flight aims at the centre of the item's rest place. For example, a restX of 100 and a
      // width of 50 give 125.
      record->targetX = item->restX + item->width / 2;
      record->targetY = item->restY + item->height / 2;
      record->targetWidth = item->width;
      record->targetHeight = item->height;
    } else if (flightKind == HoPickingAnimation::kToJournal) {
      // Journal flights end at a 60 by 60 square, by default at (60, 673).
      record->targetX = config.number("journal.pick_to_x", 60);
      record->targetY = config.number("journal.pick_to_y", 673);
      record->targetWidth = record->targetHeight = 60;
      content->inventory.callInventoryHook(HoInventoryBar::kHookDiaryPicked, false, 0);
    }
    record->phase = 1;
    record->duration = duration;
    record->elapsed = 0;
    // Each of the four found particles may be null when the "particles" scene lacks its element.
    for (int i = 0; i < 4; i++) record->foundParticles[i] = ownParticles(content, kFoundParticles[i]);
    if (interactive) record->ihoParticles = ownParticles(content, "iho_start_pick");
    for (HoParticleSystemInstance* instance : {record->foundParticles[0], record->foundParticles[1],
                                               record->foundParticles[2], record->foundParticles[3],
                                               record->ihoParticles})
      if (instance) {
        instance->positionX = record->startX;
        instance->positionY = record->startY;
      }
    // Mode 0 is used for the first steps. drawPickingAnimations switches it to 2 once the first
    // found particle has been drawn.
    record->particleMode = 0;
    content->flightCount++;
    return record;
  }
  // Without a picture to fly, every kind but kBackToSlot finishes at once, which also delivers the
  // pick.
  if (flightKind != HoPickingAnimation::kBackToSlot) {
    finishPickingAnimation(record);
    return record;
  }
  // Going back to a slot with no item uses the item held under the pointer, and the flight starts
  // at the pointer.
  HoInventoryItem* taken = item ? item : HoInventoryItem::of(content->heldItem());
  record->image = taken ? taken->image : nullptr;
  if (record->image && manager) manager->acquire(record->image);
  record->startX = content->pointer.x;
  record->startY = content->pointer.y;
  record->startWidth = taken ? taken->width : 0;
  record->startHeight = taken ? taken->height : 0;
  record->startPivotX = record->startPivotY = record->targetPivotX = record->targetPivotY = 0.5f;
  if (item) {
    record->targetX = item->restX + item->width / 2;
    record->targetY = item->restY + item->height / 2;
    record->targetWidth = item->width;
    record->targetHeight = item->height;
  }
  record->phase = 1;
  record->duration = duration;
  record->elapsed = 0;
  return record;
}

void HoPickingAnimations::deliverPickedItem(HoPickingAnimation* record) {
  // The finished flag makes delivery happen once, even though both arrival and
  // finishPickingAnimation call it.
  if (record->finished) return;
  HoInventoryItem* item = record->item;
  if (item && !record->delivered && record->kind != HoPickingAnimation::kBackToSlot) {
    int piece = 0;
    const char* sourceName = record->sourceElement && record->sourceElement->name ? record->sourceElement->name : "";
    const size_t n = std::strlen(sourceName);
    // A trailing "_" and two digits select a piece: "key_07" gives 7, and "key_7" gives 0.
    if (n >= 3 && sourceName[n - 3] == '_' && std::isdigit(static_cast<unsigned char>(sourceName[n - 2])) &&
        std::isdigit(static_cast<unsigned char>(sourceName[n - 1])))
      piece = (sourceName[n - 2] - '0') * 10 + (sourceName[n - 1] - '0');
    if (item->kind == kItemInteractive)
      static_cast<HoInventoryIhoItem*>(item)->collectPiece(piece, record->sourceElement);
    else
      item->pick(1, piece);
    record->delivered = true;
  }
  // flightReleased keeps the item's flight count from being lowered twice.
  if (item && !record->flightReleased) {
    item->flightCount--;
    record->flightReleased = true;
    if (item->kind == kItemInteractive) static_cast<HoInventoryIhoItem*>(item)->grabbed = false;
  }
  stopEmitting(record);
  if (item && record->kind != HoPickingAnimation::kBackToSlot)
    if (HoParticleSystemInstance* arrival = content->particles.startParticles("item_in_inventory")) {
      arrival->positionX = item->x + item->width / 2;
      arrival->positionY = item->y + item->height / 2;
    }
  // The signal is cleared after raising, so it is raised only once.
  raise(record->arrivalSignal);
  record->arrivalSignal = nullptr;
  record->finished = true;
}

void HoPickingAnimations::finishPickingAnimation(HoPickingAnimation* record) {
  // A finished record is left alone, so the image is released only once.
  if (!record || record->kind == HoPickingAnimation::kFinished) return;
  HoApplication* application = content->application;
  if (record->image && application && application->resourceManager) application->resourceManager->release(record->image);
  record->image = nullptr;
  deliverPickedItem(record);
  record->phase = 0;
  // Once the record has given back its image and delivered, the pickup pictures are hidden and the
  // bar is kept shown for 200.
  if (record->item) content->inventory.keepShown(200);
  if (pickupBack) pickupBack->visible = 0;
  if (pickupFront) pickupFront->visible = 0;
  record->kind = HoPickingAnimation::kFinished;
  record->item = nullptr;
}

void HoPickingAnimations::finishPickingAnimations() {
  for (int i = 0; i < runningPickings.count; i++) finishPickingAnimation(runningPickings.data[i]);
}

void HoPickingAnimations::updatePickingAnimations() {
  for (int i = 0; i < runningPickings.count; i++) {
    HoPickingAnimation* record = runningPickings.data[i];
    // While the source is shrinking, the flight does not advance and only the click particles are
    // stepped.
    if (record->scaleDownCountdown > 0) {
      record->scaleDownCountdown--;
      ESceneElement* source = record->sourceElement;
      // s falls from 1 toward 0. With a length of 20, the countdown is 4 after 16 ticks, so s is
      // 0.2: the source is hidden and the countdown ends, and the flight starts on the next tick.
      const float s = static_cast<float>(record->scaleDownCountdown) / static_cast<float>(record->scaleDownLength);
      if (source) {
        source->visible = 1;
        source->sx.setNumber(record->savedScaleX * s);
        source->sy.setNumber(record->savedScaleY * s);
        if (s <= 0.2f) {
          source->visible = 0;
          record->scaleDownCountdown = 0;
        }
      }
      if (record->clickParticles && record->clickParticles->alive)
        record->clickParticles->step(0);
      continue;
    }
    // The kind seen before this pass tells whether the record finished during it.
    const int kindBefore = record->kind;
    if (record->kind != HoPickingAnimation::kFinished) {
      HoInventoryItem* item = record->item;
      // The target is updated on each tick so that the flight follows the item if it moves in the
      // bar.
      if (record->kind == HoPickingAnimation::kToItem && item) {
        record->targetX = item->restX + item->width / 2;
        record->targetY = item->restY + item->height / 2;
        record->targetWidth = item->width;
        record->targetHeight = item->height;
      }
      if (record->phase == 1) {
        record->elapsed++;
        if (record->elapsed < record->duration) {
          // For the last five ticks of the flight, the particles stop emitting.
          if (record->elapsed >= record->duration - 5) stopEmitting(record);
          // Each tick of flight adds one to the content's flightCount.
          content->flightCount++;
        } else if (record->kind == HoPickingAnimation::kToItem) {
          raise(record->arrivalSignal);
          record->arrivalSignal = nullptr;
          if (record->clickParticles) record->clickParticles->stopped = 1;
          deliverPickedItem(record);
          record->phase = 2;
          record->elapsed = 0;
          record->duration = kArrivalTicks;
          if (item) {
            const float cx = item->x + item->width / 2, cy = item->y + item->height / 2;
            if (pickupBack) {
              pickupBack->x.setNumber(cx);
              pickupBack->y.setNumber(cy);
              pickupBack->visible = 0;
              // The back picture starts hidden and is shown on a later tick, once its currentTime
              // is at least 0.
              pickupBack->animate(1, -25, 0, true, nullptr);
            }
            if (pickupFront) {
              pickupFront->x.setNumber(cx);
              pickupFront->y.setNumber(cy);
              pickupFront->visible = 1;
              pickupFront->animate(1, 0, 0, true, nullptr);
            }
          }
          content->flightCount++;
        } else {
          // Every other kind finishes when its time is up.
          finishPickingAnimation(record);
        }
      } else if (record->phase == 2) {
        record->elapsed++;
        if (record->elapsed < kArrivalTicks) {
          if (pickupBack && !pickupBack->visible && pickupBack->currentTime >= 0) pickupBack->visible = 1;
          content->flightCount++;
        } else {
          finishPickingAnimation(record);
        }
      }
    }
    // Found particles are stepped in every phase. Dead ones are given back and their slot set to
    // null.
    for (HoParticleSystemInstance*& instance : record->foundParticles) {
      if (!instance) continue;
      if (instance->alive) {
        instance->step(record->particleMode);
      } else {
        content->particles.pools()->giveBack(instance);
        instance = nullptr;
      }
    }
    if (record->ihoParticles) {
      if (record->ihoParticles->alive) {
        record->ihoParticles->step(record->particleMode);
      } else {
        content->particles.pools()->giveBack(record->ihoParticles);
        record->ihoParticles = nullptr;
      }
    }
    // A finished record stays in the list while its first found particle is still alive. Removal
    // swaps the last record in, and i-- visits that record too.
    if (record->kind == HoPickingAnimation::kFinished && !record->foundParticles[0]) {
      runningPickings.data[i] = runningPickings.data[runningPickings.count - 1];
      runningPickings.count--;
      pickingPool.release(record);
      i--;
    } else if (kindBefore != record->kind) {
      i--;  // finished in this pass: looked at again at once
    }
  }
}

void HoPickingAnimations::drawPickingAnimations() {
  for (int i = 0; i < runningPickings.count; i++) {
    HoPickingAnimation* record = runningPickings.data[i];
    // During the shrink, only the click particles are drawn.
    if (record->scaleDownCountdown > 0) {
      if (record->clickParticles && record->clickParticles->alive)
        record->clickParticles->draw(1, 0, false);
      continue;
    }
    for (HoParticleSystemInstance* instance : record->foundParticles)
      if (instance && instance->alive) instance->draw(1, 0, false);
    if (record->phase != 1 || record->duration <= 0) continue;
    // The arc t − t² peaks at 0.25 when t is 0.5, which lifts the picture 100 pixels above the
    // straight line at mid-flight.
    const float t = static_cast<float>(record->elapsed) / static_cast<float>(record->duration);
    const float arc = t - t * t;
    const float px = record->startX + (record->targetX - record->startX) * t;
    const float py = record->startY + (record->targetY - record->startY) * t - 400 * arc;
    float w, h;
    // The larger side is interpolated and the other follows the start's proportions. For example,
    // from 80×40 toward a width of 50, t = 0.5 gives 65×32.5.
    if (record->startWidth > record->startHeight) {
      w = record->startWidth + (record->targetWidth - record->startWidth) * t;
      h = record->startWidth != 0 ? w * record->startHeight / record->startWidth : 0;
    } else {
      h = record->startHeight + (record->targetHeight - record->startHeight) * t;
      w = record->startHeight != 0 ? h * record->startWidth / record->startHeight : 0;
    }
    if (record->kind != HoPickingAnimation::kBackToSlot) {
      // Away from their slot, pictures swell with the arc, up to twice their size at mid-flight.
      w *= 1 + 4 * arc;
      h *= 1 + 4 * arc;
    }
    // The ease-out 2t − t² is 0.75 at t = 0.5, so pivot and angle settle early.
    const float e = 2 * t - t * t;
    const float pivotX = record->startPivotX + (record->targetPivotX - record->startPivotX) * e;
    const float pivotY = record->startPivotY + (record->targetPivotY - record->startPivotY) * e;
    const float angle = record->startAngle + (record->targetAngle - record->startAngle) * e;
    const float alpha =
        record->kind == HoPickingAnimation::kToItem ? 1.0f : std::clamp((1 - t) * 6.6666665f, 0.0f, 1.0f);
    auto blit = [&](HoTexture* texture, float a) {
      if (!texture || !texture->graphic) return;
      texture->graphic->setDrawColour(1, 1, 1, a);
      texture->graphic->setBlendFactors(4, 5);
      const float left = px - w * pivotX, top = py - h * pivotY;
      texture->blit(0, 0, texture->width, texture->height, left, top, left + w, top + h, a, angle, false, false,
                    pivotX, pivotY);
    };
    HoInventoryItem* item = record->item;
    // For an interactive item, the pieces are drawn in place of the record's image: the flying
    // ones toward the item, the collected ones back to a slot.
    if (item && item->kind == kItemInteractive) {
      auto* iho = static_cast<HoInventoryIhoItem*>(item);
      for (int p = 0; p < iho->pieces.count; p++) {
        HoIhoPiece* piece = iho->pieces.data[p];
        if ((record->kind == HoPickingAnimation::kToItem && piece->flying) ||
            (record->kind == HoPickingAnimation::kBackToSlot && piece->collected))
          blit(currentTexture(piece->pieceElement), 1);
      }
    } else {
      blit(record->image, alpha);
      if (record->kind == HoPickingAnimation::kBackToSlot && item && item->complex)
        for (int p = 0; p < HoInventoryItem::kPieceCount; p++)
          if (item->piecePicked[p]) blit(item->pieceImages[p], alpha);
    }
    for (HoParticleSystemInstance* instance : record->foundParticles)
      if (instance) {
        instance->positionX = px;
        instance->positionY = py;
      }
    // From the first draw on, found particles and the iho particles are stepped in mode 2.
    if (record->foundParticles[0]) record->particleMode = 2;
    if (record->ihoParticles && record->ihoParticles->alive) record->ihoParticles->draw(1, 0, false);
  }
}
