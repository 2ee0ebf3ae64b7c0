// The hidden-object scene's tick: the list's texts and places, the disable switch, the strike-outs, waiting
// entries moving into freed slots, and the end test that starts the next iteration, the riddle stage or
// finishes the game.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoSceneElementHoInfo.h"
#include "SceneObjects/HoSceneHOItem.h"
#include "core/HoApplication.h"
#include "core/HoGame.h"
#include "game/HoContent.h"
#include "game/HoContentConfig.h"
#include "game/HoSceneHo.h"
#include "platform/KTextFace.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptFunction.h"

namespace {

void drawListHook(HoScene* scene) {
  // Installed as the draw hook of the list background; it draws nothing when the scene is not a
  // hidden-object scene.
  if (HoSceneHo* hidden = HoSceneHo::of(scene)) hidden->drawHoList();
}

}  // namespace

// Particles step on every frame, but the list work waits until frame 3. Widths are measured before
// strike-outs advance, and checkFinished runs last so it sees strike-outs completed in the same
// tick.
void HoSceneHo::update() {
  HoScene::update();
  if (!m_bound) return;
  if (frameCounter >= 3) {
    attachListBackground();
    updateListTexts();
    pruneFoundParticles();
    switchListMode();
    followDisableItems();
    silhouetteMode = isNumberOne(isSilhouette);
    if (silhouetteMode)
      updateSilhouetteBar();
    else
      layoutList();
    updateDisappearing();
    updateStrikeOut();
    checkFinished();
  }
  stepParticles();
}

bool HoSceneHo::isRiddleStage() { return items.count == 1 && isNumberOne(variable("#ho_is_riddle")); }

// Uses the entry's slot index, not its array position; a null entry is outside.
bool HoSceneHo::inVisibleSlot(HoSceneHOItem* item) const { return item && item->index < visibleSlots; }

const char* HoSceneHo::entryText(HoSceneHOItem* item, char* buffer, int size) {
  // The look-up is kept on the entry: the texts are drawn every frame and measured every tick.
  HoApplication* application = HoApplication::instance();
  // The cached look-up is redone whenever the application's serial changes. Without an application
  // the stamp is 0 and the name stays unlocalized.
  const uint32_t from = application ? application->serial + 1 : 0;
  if (item->localizedFrom != from) {
    char key[300];
    if (ownerScene)
      std::snprintf(key, sizeof key, "%s_%s", ownerScene->fullName ? ownerScene->fullName : "", item->name);
    else
      std::snprintf(key, sizeof key, "%s", item->name);
    item->localizedName = application ? application->getLocalizedText(key, 1) : nullptr;
    item->localizedFrom = from;
  }
  const char* text = item->localizedName;
  // Unlocalized names drop the "ho_" prefix. A three-element entry with one found shows "key (2)".
  if (!text) text = std::strncmp(item->name, "ho_", 3) == 0 ? item->name + 3 : item->name;
  const int remaining = item->elements.count - item->foundCount;
  if (item->elements.count > 1 && remaining > 0)
    std::snprintf(buffer, static_cast<size_t>(size), "%s (%d)", text, remaining);
  else
    std::snprintf(buffer, static_cast<size_t>(size), "%s", text);
  return buffer;
}

float HoSceneHo::textWidth(KTextFace* face, const char* text) {
  const int encoding = face->encodingInUse();
  return face->measureText(convertUtf8(text, encoding, HO_CONVERT_COUNTERS), 0, 1, encoding);
}

// Called every tick, so the hook is set again each time. The flag limits the error report to once
// per scene.
void HoSceneHo::attachListBackground() {
  if (!(kindFlags & kSceneZoomZone)) return;
  if (ESceneElement* background = findElement(HoApplication::intern("inventory_mho_background"))) {
    background->drawHook = drawListHook;
    return;
  }
  // Reported once for the scene, not on every tick.
  if (missingBackgroundReported) return;
  missingBackgroundReported = true;
  char text[400];
  std::snprintf(text, sizeof text, "Missing element \"inventory_mho_background\" in scene %s (%s/%s.scene)",
                fullName ? fullName : "", folder ? folder : "", fileName ? fileName : "");
  if (HoApplication* application = HoApplication::instance()) application->reportError(text);
}

void HoSceneHo::updateListTexts() {
  HoApplication* application = HoApplication::instance();
  const HoContentConfig config(application);
  KTextFace* face = application ? application->getFont(config.integer("hud.ho.inventory_font", 0)) : nullptr;
  const bool riddleStage = isRiddleStage();
  char text[512];
  for (int e = 0; e < elements.count; e++) {
    ESceneElement* element = elements.data[e];
    HoSceneElementHoInfo* record = element->hoInfo;
    HoSceneHOItem* item = record ? record->item : nullptr;
    if (!inVisibleSlot(item)) continue;
    if (!face) {
      // Without a list font a strike-out has nothing to cross: it ends at once.
      const HoSceneElementHoInfo* partner = record->picked ? record->picked->hoInfo : nullptr;
      // Setting strikeoutWidth to -1 makes updateStrikeOut finish the strike-out on the same tick.
      if (record->strikingOut || (partner && partner->strikingOut)) record->strikeoutWidth = -1;
      continue;
    }
    const float width = textWidth(face, entryText(item, text, sizeof text));
    if (riddleStage && !silhouetteMode) continue;
    // An entry is shown when nothing is found yet, or when this record was the one found most
    // recently.
    if (!silhouetteMode && !item->shownInInventory &&
        (item->foundCount == 0 || record->foundIndex == item->foundOrderCounter))
      item->shownInInventory = true;
    // A strike-out ends once it reaches 20 past the text width. For example, a width of 80 ends at
    // 100, which takes 50 ticks at the default speed of 2.
    if (record->strikeoutWidth >= width + 20) record->strikeoutWidth = -1;
  }
}

void HoSceneHo::layoutList() {
  HoApplication* application = HoApplication::instance();
  HoGame* game = hoGame();
  HoContent* owner = HoContent::of(content);
  ESceneElement* phoneList = owner && owner->hudScene ? owner->hudScene->findElement(HoApplication::intern("_ho_hud_list")) : nullptr;
  // The phone list is a grid six columns wide. Columns are centred on cx, so index 0 sits at
  // cx-2.5w and index 5 at cx+2.5w. Row 0 is at cy+h/2 and row 1 at cy-h/2.
  if (game && game->info.iPhone && phoneList) {
    const float w = numberOf(phoneList->transform.w) / 6, h = numberOf(phoneList->transform.h) * 0.5f;
    const float cx = numberOf(phoneList->cx), cy = numberOf(phoneList->cy);
    for (int i = 0; i < items.count; i++) {
      HoSceneHOItem* item = items.data[i];
      item->w = w;
      item->h = h;
      item->x = static_cast<float>(item->index % 6) * w + (cx - 2.5f * w);
      item->y = cy + h / 2 - static_cast<float>(item->index / 6) * h;
    }
    return;
  }
  if (!(kindFlags & kSceneZoomZone)) return;
  ESceneElement* background = findElement(HoApplication::intern("inventory_mho_background"));
  if (!background) return;
  const HoContentConfig config(application);
  const float w = config.number("hud.inventory_ho.w", 168), h = config.number("hud.inventory_ho.h", 23);
  // Desktop slots follow the array position, 168×23 by default. homeX and homeY store the resting
  // place.
  for (int p = 0; p < items.count; p++) {
    HoSceneHOItem* item = items.data[p];
    item->w = w;
    item->h = h;
    HoSceneHOItem::slotCentre(p, items.count, numberOf(background->cx), numberOf(background->cy), w, h, &item->x,
                              &item->y);
    item->homeX = item->x;
    item->homeY = item->y;
  }
}

void HoSceneHo::followDisableItems() {
  const bool disabled = isNumberOne(disableItems);
  for (int i = 0; i < items.count; i++) {
    HoSceneHOItem* item = items.data[i];
    // suspended marks only the entries this switch disabled, so entries disabled for other reasons
    // stay disabled when the switch is cleared.
    if (disabled && item->enabled) {
      item->enabled = false;
      item->suspended = true;
    } else if (!disabled && item->suspended) {
      item->enabled = true;
      item->suspended = false;
    }
  }
}

void HoSceneHo::updateStrikeOut() {
  const EValue* speedValue = variable("#e_ho_strikeout_speed");
  const float speed = speedValue && speedValue->kind == EValueKind::Number ? speedValue->number : 2.0f;
  const bool riddleStage = isRiddleStage();
  for (int e = 0; e < elements.count; e++) {
    ESceneElement* element = elements.data[e];
    HoSceneElementHoInfo* record = element->hoInfo;
    HoSceneHOItem* item = record ? record->item : nullptr;
    HoSceneElementHoInfo* partner = item && record->picked ? record->picked->hoInfo : nullptr;
    // Only elements whose picked partner is striking out are handled here.
    if (!partner || !partner->strikingOut) continue;
    // Outside the riddle stage the strike line grows each tick. A width of -1, set by
    // updateListTexts, or the riddle stage completes the find at once.
    if (!riddleStage && record->strikeoutWidth >= 0) {
      record->strikeoutWidth += speed;
      item->alpha = 1;
      continue;
    }
    stopParticles(record->foundParticle);
    partner->strikingOut = false;
    record->found = true;
    // foundIndex is given only once, in the order of finds within the entry. The entry fades out
    // when its last element is found.
    if (record->foundIndex == 0) record->foundIndex = ++item->foundOrderCounter;
    item->foundCount++;
    if (item->foundCount == item->elements.count) item->alpha = 0;
  }
  // Waiting entries move into the slots of completed ones.
  const int n = std::min(items.count, visibleSlots);
  for (int i = 0; i < n; i++) {
    if (!items.data[i]->isComplete()) continue;
    // The first incomplete waiting entry takes the completed entry's slot, and both are laid out
    // again.
    for (int j = visibleSlots; j < items.count; j++) {
      if (items.data[j]->isComplete()) continue;
      std::swap(items.data[i], items.data[j]);
      items.data[i]->layout(i, n);
      items.data[j]->layout(j, n);
      break;
    }
  }
}

void HoSceneHo::checkFinished() {
  if (!started) return;
  bool unfinished = false;
  for (int i = 0; i < items.count; i++)
    if (items.data[i]->isUnfinished()) {
      items.data[i]->alpha = 1;
      unfinished = true;
    }
  if (finished || unfinished) return;
  for (int i = 0; i < items.count; i++)
    if (!items.data[i]->isComplete()) {
      // Strike-outs still run: the content waits for them.
      if (HoContent* owner = HoContent::of(content)) owner->scriptState.busyCount++;
      return;
    }
  // The deadline is the delay in frames plus the current frame. For example, a delay of 30 at
  // frame 100 gives 130, and the next stage starts at frame 131.
  if (totalIterations > 0 && currentIteration < totalIterations) {
    if (iterationDeadline == 0)
      iterationDeadline = static_cast<int32_t>(numberOf(iterationsDelay ? *iterationsDelay : EValue())) + frameCounter;
    if (iterationDeadline < frameCounter) {
      iterationDeadline = 0;
      startStage(0, 0);
    }
    return;
  }
  const EValue* rewardValue = variable("#reward");
  const char* reward = rewardValue ? rewardValue->asText() : nullptr;
  const bool riddleMode = isNumberOne(variable("#ho_is_riddle"));
  ESceneElement* rewardElement = reward && *reward && riddleMode ? required.find(reward) : nullptr;
  // The first pass replaces every entry with a single one for the reward and returns, so
  // isRiddleStage holds from the next tick. Finishing then waits for that entry.
  if (riddleMode && rewardElement) {
    HoSceneHOItem* riddle = findItem(reward);
    if (!riddle) {
      for (int e = 0; e < elements.count; e++)
        if (HoSceneElementHoInfo* record = elements.data[e]->hoInfo) {
          stopRecordParticles(record);
          record->init(elements.data[e]);
        }
      deleteItems();
      clearSilhouetteBar();
      riddle = new HoSceneHOItem(this);
      riddle->setName(reward);
      items.add(riddle);
      riddle->layout(0, 1);
      if (HoSceneElementHoInfo* record = rewardElement->hoInfo) {
        char name[300];
        std::snprintf(name, sizeof name, "picked_%s", rewardElement->name);
        ESceneElement* picked = findElement(HoApplication::intern(name));
        record->picked = picked ? picked : rewardElement;
        record->found = false;
        if (HoSceneElementHoInfo* partner = record->picked->hoInfo) {
          partner->disappearing = false;
          partner->strikingOut = false;
        }
        record->wasInLastHo = true;
        record->item = riddle;
      }
      riddle->elements.add(rewardElement);
      if (HoScriptFunction* activated = scriptContext ? scriptContext->functions.find(HoApplication::intern("ho_riddle_activated")) : nullptr)
        activated->call(true, nullptr);
      return;
    }
    if (riddle->isUnfinished()) return;
  }
  // Leaving started cleared stops later ticks from re-running the end test.
  started = false;
  finished = true;
  raiseSignal("ho_finish");
  if (onFinished) onFinished->call(true, nullptr);
}
