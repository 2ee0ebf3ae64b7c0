// The hidden-object list as a bar of silhouettes: switching to and from it, filling it page by page or as
// places free up, sliding entries to their places, dissolving completed ones, and drawing it.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoEffect.h"
#include "SceneObjects/HoEffectKinds.h"
#include "SceneObjects/HoParticleSystem.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoSceneElementHoInfo.h"
#include "SceneObjects/HoSceneHOItem.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoTexture.h"
#include "game/HoContent.h"
#include "game/HoContentConfig.h"
#include "game/HoSceneHo.h"
#include "platform/KTextFace.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptFunction.h"

namespace {

bool isNumber(const EValue* value) { return value && value->kind == EValueKind::Number; }

// True when any non-null effect of the element has the given kind.
bool hasEffectOfKind(ESceneElement* element, int kind) {
  for (int i = 0; i < element->effects.count; i++)
    if (element->effects.data[i] && element->effects.data[i]->kind == kind) return true;
  return false;
}

// The size of an element's picture: its texture's, else the element's own size.
void pictureSize(ESceneElement* element, float* width, float* height) {
  HoTexture* texture = element->renderable ? element->renderable->getTexture() : nullptr;
  *width = texture && texture->width > 0 ? texture->width : element->baseWidth;
  *height = texture && texture->height > 0 ? texture->height : element->baseHeight;
}

// A linear search of the bar for the entry.
bool inBar(EArray<HoSceneHOItem*, 0>& bar, HoSceneHOItem* item) {
  for (int i = 0; i < bar.count; i++)
    if (bar.data[i] == item) return true;
  return false;
}

}  // namespace

// Reacts to a change of the isSilhouette value without setting silhouetteMode. Leaving the bar
// puts entries back at their home positions and enables them. Entering it disables every entry,
// unless some entry has no silhouette, in which case the value is reset to 0.
void HoSceneHo::switchListMode() {
  if (silhouetteMode && (!isNumber(isSilhouette) || isSilhouette->number == 0)) {
    for (int i = 0; i < items.count; i++) {
      items.data[i]->x = items.data[i]->homeX;
      items.data[i]->y = items.data[i]->homeY;
      items.data[i]->enabled = true;
    }
  } else if (!silhouetteMode && isNumberOne(isSilhouette)) {
    for (int i = 0; i < items.count; i++) {
      if (!items.data[i]->silhouette) {
        isSilhouette->setNumber(0);
        // Entries disabled earlier in this loop are enabled again here, leaving the word list as
        // it was.
        for (int j = 0; j < items.count; j++) items.data[j]->enabled = true;
        return;
      }
      items.data[i]->enabled = false;
    }
  }
}

// Scales the silhouette to fit the box and keeps its aspect ratio. A 600 x 200 picture in a 300 x
// 300 box gives byWidth 0.5 and byHeight 1.5, so width is the limit: 300 x 100.
void HoSceneHo::fitSilhouette(HoSceneHOItem* item) {
  ESceneElement* silhouette = item ? item->silhouette : nullptr;
  if (!silhouette) return;
  float width, height;
  pictureSize(silhouette, &width, &height);
  if (!(width > 0) || !(height > 0)) return;
  const float byWidth = silBoxW / width, byHeight = silBoxH / height;
  if (byWidth <= byHeight) {
    silhouette->baseWidth = silBoxW;
    silhouette->baseHeight = height * byWidth;
  } else {
    silhouette->baseWidth = width * byHeight;
    silhouette->baseHeight = silBoxH;
  }
  silhouette->markTracksChanged();
}

// Works in one of two ways. With refreshAfter 0 the bar is filled a page at a time, only when it
// is empty. Otherwise it is topped up in list order whenever enough places are free.
void HoSceneHo::refillSilhouetteBar() {
  const HoContentConfig config(HoApplication::instance());
  const bool zoomZone = (kindFlags & kSceneZoomZone) != 0;
  const EValue* visibleValue = variable("#e_ho_siluete_visible_items_count");
  int visible = isNumber(visibleValue) ? static_cast<int>(visibleValue->number)
                                       : config.integer(zoomZone ? "hud.inventory_mho.sil_visible_items"
                                                                 : "hud.inventory_ho.sil_visible_items",
                                                        5);
  // At least one place is always shown.
  if (visible < 1) visible = 1;
  int refreshAfter = isNumber(silRefreshAfter) ? std::max(0, static_cast<int>(silRefreshAfter->number))
                                               : config.integer("hud.inventory_ho.sil_refresh_after", 0);
  if (refreshAfter < 0) refreshAfter = 0;
  auto unfinished = [](HoSceneHOItem* item) { return item->foundCount < item->elements.count; };

  if (refreshAfter == 0) {
    if (silhouetteBar.count > 0) return;
    int first = -1;
    for (int i = 0; i < items.count && first < 0; i++)
      if (unfinished(items.data[i])) first = i;
    if (first < 0) return;
    // The page containing the first unfinished entry. With 5 visible and entry 7 first, page is 2
    // and end is 10, so entries 7 to 9 are candidates. Filling starts at the first unfinished
    // entry, not at the page start.
    const int page = first / visible + 1;
    const int end = std::min(items.count, page * visible);
    // Pages after the first can wait nextSlotDelay frames. The deadline is set once, and until
    // frameCounter passes it nothing is added. Because the bar is still empty, this check runs
    // again each frame.
    const bool delayed = page > 1 && isNumber(nextSlotDelay) && nextSlotDelay->number > 0;
    if (delayed && silhouettePageDeadline == 0)
      silhouettePageDeadline = static_cast<int32_t>(nextSlotDelay->number) + frameCounter;
    for (int i = first; i < end; i++) {
      HoSceneHOItem* item = items.data[i];
      if (!unfinished(item)) continue;
      if (!item->silhouette) {
        // An entry without a silhouette turns the whole list back into words.
        silhouetteBar.count = 0;
        if (isSilhouette) isSilhouette->setNumber(0);
        return;
      }
      if (!delayed || silhouettePageDeadline < frameCounter) {
        silhouetteBar.add(item);
        fitSilhouette(item);
      }
    }
    // The deadline is cleared once it has passed, ready for the next page.
    if (silhouettePageDeadline != 0 && silhouettePageDeadline < frameCounter) silhouettePageDeadline = 0;
    return;
  }
  // Waits until at least refreshAfter places are free. With 5 visible and refreshAfter 2, a bar of
  // 3 refills and a bar of 4 waits.
  if (visible - silhouetteBar.count < refreshAfter) return;
  for (int i = 0; i < items.count && silhouetteBar.count < visible; i++) {
    HoSceneHOItem* item = items.data[i];
    if (!unfinished(item) || !item->silhouette || inBar(silhouetteBar, item)) continue;
    silhouetteBar.add(item);
    fitSilhouette(item);
  }
}

// The per-frame step. It sets the box size and bar position, refills the bar, slides entries
// towards their places, dissolves completed ones, and pulses silhouettes whose object is being
// found.
void HoSceneHo::updateSilhouetteBar() {
  if (isNumberOne(disableItems)) return;
  HoApplication* application = HoApplication::instance();
  const HoContentConfig config(application);
  float barX, barY, gap, speed;
  if (kindFlags & kSceneZoomZone) {
    const int visible = std::max(1, config.integer("hud.inventory_mho.sil_visible_items", 5));
    gap = config.number("hud.inventory_mho.sil_dist", 0);
    speed = config.number("hud.inventory_mho.scroll_speed", 10);
    ESceneElement* background = findElement(HoApplication::intern("inventory_mho_background"));
    if (!background) {
      attachListBackground();  // reports the missing element once
      return;
    }
    barX = numberOf(background->x);
    barY = numberOf(background->y);
    float pictureW, pictureH;
    pictureSize(background, &pictureW, &pictureH);
    const float sx = numberOf(background->sx), sy = numberOf(background->sy);
    // In zoom zones the box width is 90% of the scaled background width, less the gaps, split
    // among the places. For example, width 500, sx 1, gap 10 and 5 places give (450 - 40) / 5 =
    // 82.
    silBoxW = (pictureW * sx * 0.9f - static_cast<float>(visible - 1) * gap) / static_cast<float>(visible);
    silBoxH = pictureH * sy - numberOf(background->transform.h) * sy * 0.2f;
  } else {
    barX = config.number("hud.inventory_ho.sil_x", 650);
    barY = config.number("hud.inventory_ho.sil_y", 512);
    silBoxW = config.number("hud.inventory_ho.sil_w", 300);
    silBoxH = config.number("hud.inventory_ho.sil_h", 300);
    gap = config.number("hud.inventory_ho.sil_dist", 0);
    speed = config.number("hud.inventory_ho.scroll_speed", 1);
  }
  // A minimum speed keeps sliding entries moving towards their place.
  if (speed < 0.1f) speed = 0.1f;
  if (const EValue* distance = variable("#e_ho_siluete_distance"); isNumber(distance)) gap = distance->number;

  refillSilhouetteBar();

  const int m = silhouetteBar.count;
  // The left edge centres the bar on barX. With 3 entries, boxes 100 wide and gap 10, it is barX -
  // 150 - 10.
  float left = barX - static_cast<float>(m) * silBoxW / 2;
  if (m > 1) left -= static_cast<float>(m - 1) * gap / 2;
  for (int k = 0; k < silhouetteBar.count; k++) {
    HoSceneHOItem* item = silhouetteBar.data[k];
    // An entry entering the bar is enabled once, and the script callback receives the entry's
    // name.
    if (!item->enabled) {
      if (onEnableItem) {
        const EValue argument = EValue::makeText(HoApplication::intern(item->name));
        onEnableItem->callWithArgument(&argument);
      }
      item->enabled = true;
    }
    // The centre of place k. Entries slide there by speed per frame and snap when they are closer
    // than one step.
    const float targetX = left + static_cast<float>(k) * silBoxW + silBoxW / 2 + static_cast<float>(k) * gap;
    if (std::fabs(targetX - item->x) < speed)
      item->x = targetX;
    else
      item->x += targetX > item->x ? speed : -speed;
    item->y = barY;
    ESceneElement* silhouette = item->silhouette;
    if (!silhouette) continue;
    // While the silhouette is hidden, its position is also forced to the entry's place.
    if (!silhouette->visible) {
      silhouette->forces.position = 1;
      silhouette->forced.x = item->x;
      silhouette->forced.y = item->y;
    }
    silhouette->transform.absX.setNumber(item->x);
    silhouette->transform.absY.setNumber(item->y);
    silhouette->markTracksChanged();

    if (item->isComplete()) {
      // On the first frame of completion a sand effect replaces the silhouette's other effects,
      // the silhouette is hidden, and the found particle starts.
      if (item->completeTicks == 0) {
        auto* sand = new HoEffectSand(silhouette, 50, 30, 1.5f);
        sand->completion.kind = HoEffectCallback::Plain;
        sand->completion.plain = &HoSceneHo::removeHoItemOfElement;
        for (int i = 0; i < silhouette->effects.count; i++) sand->supersede(silhouette->effects.data[i]);
        silhouette->effects.add(sand);
        silhouette->visible = 0;
        if (HoParticleSystemInstance* found = startParticles("ho_siluete_found", false)) {
          found->positionX = item->x;
          found->positionY = item->y;
          // foundParticles and m_foundParticleSilhouettes are kept in step, so the same index
          // pairs a particle with its silhouette.
          foundParticles.add(found);
          m_foundParticleSilhouettes.add(silhouette);
        }
      }
      item->completeTicks++;
      // The entry leaves the bar once no sand effect remains. k is stepped back so the next entry
      // is not skipped. removeHoItemOfElement may already have removed it, which the data[k] check
      // covers.
      if (!hasEffectOfKind(silhouette, HO_EFFECT_SAND) && silhouetteBar.data[k] == item) {
        silhouetteBar.removeAt(k);
        k--;
      }
      continue;
    }
    // An object of the entry whose partner plays its found animation makes the silhouette pulse.
    for (int j = 0; j < item->elements.count; j++) {
      HoSceneElementHoInfo* record = item->elements.data[j]->hoInfo;
      HoSceneElementHoInfo* partner = record && record->picked ? record->picked->hoInfo : nullptr;
      if (!record || record->disappearing || !partner || !partner->disappearing) continue;
      // A triangle wave of period 35 frames, from 0 to 17.5 and back. 17.5 * 0.5714286 is 10
      // degrees, so the factor peaks at 1 + sin 10° ≈ 1.17 and multiplies the current size.
      float v = std::fmod(static_cast<float>(partner->disappearTimer + 71), 35.0f);
      if (v > 17.5f) v = 35 - v;
      const float factor = 1 + std::sin(v * 0.5714286f * 3.14159265f / 180.0f);
      silhouette->transform.w.setNumber(numberOf(silhouette->transform.w) * factor);
      silhouette->transform.h.setNumber(numberOf(silhouette->transform.h) * factor);
      break;
    }
  }
  pruneFoundParticles();
}

// The completion callback of the sand effect. It removes the first bar entry whose silhouette
// carries the effect.
void HoSceneHo::removeHoItemOfElement(HoEffect* effect) {
  ESceneElement* element = effect ? effect->element : nullptr;
  HoSceneHo* scene = element ? of(element->scene) : nullptr;
  if (!scene) return;
  for (int i = 0; i < scene->silhouetteBar.count; i++)
    if (scene->silhouetteBar.data[i]->silhouette == element) {
      scene->silhouetteBar.removeAt(i);
      return;
    }
}

void HoSceneHo::pruneFoundParticles() {
  // Walks backwards so that removing at i does not skip an entry. A particle stays while its
  // silhouette is in the bar and it is alive. Otherwise it is stopped every frame until it dies,
  // and then it leaves both parallel arrays.
  for (int i = foundParticles.count - 1; i >= 0; i--) {
    HoParticleSystemInstance* instance = foundParticles.data[i];
    ESceneElement* silhouette = m_foundParticleSilhouettes.data[i];
    bool shown = false;
    for (int k = 0; k < silhouetteBar.count && !shown; k++) shown = silhouetteBar.data[k]->silhouette == silhouette;
    if (shown && instance->alive) continue;
    // Stopped, it fades out in the scene's own list; finished, it leaves this one.
    HoParticleSystemInstance* stopped = instance;
    stopParticles(stopped);
    if (!instance->alive) {
      foundParticles.removeAt(i);
      m_foundParticleSilhouettes.removeAt(i);
    }
  }
}

// Empties the bar, stops every found particle, and leaves silhouette mode.
void HoSceneHo::clearSilhouetteBar() {
  silhouettePageDeadline = 0;
  silhouetteBar.count = 0;
  for (int i = 0; i < foundParticles.count; i++) {
    HoParticleSystemInstance* instance = foundParticles.data[i];
    stopParticles(instance);
  }
  foundParticles.count = 0;
  m_foundParticleSilhouettes.count = 0;
  silhouetteMode = false;
}

// Writes found over total, for example 2/3.
void HoSceneHo::silhouetteCounter(const HoSceneHOItem* item, char* text, int size) {
  std::snprintf(text, static_cast<size_t>(size), "%d/%d", item->foundCount, item->elements.count);
}

void HoSceneHo::drawSilhouetteBar() {
  HoApplication* application = HoApplication::instance();
  if (!application) return;
  application->flushBatch();
  // Particles are drawn before the silhouettes, so the silhouettes appear over them.
  drawParticles(false);
  // During runtime loading, only the first silhouette's resources are acquired here, at most once.
  if (silhouetteBar.count > 0 && isRuntimeLoading()) {
    ESceneElement* first = silhouetteBar.data[0]->silhouette;
    if (first && !first->resourcesAcquired) {
      first->acquireResources();
      first->resourcesAcquired = 1;
    }
  }
  const HoContentConfig config(application);
  KTextFace* face = application->getFont(config.integer("hud.inventory.font", 0));
  for (int k = 0; k < silhouetteBar.count; k++) {
    HoSceneHOItem* item = silhouetteBar.data[k];
    ESceneElement* silhouette = item->silhouette;
    if (!silhouette) continue;
    // An effect that draws instead replaces the silhouette's own picture.
    if (silhouette->drawingEffect && silhouette->drawingEffect->drawsInstead) {
      silhouette->drawingEffect->draw(1.0f);
    } else if (silhouette->renderable) {
      float source[4], quad[8];
      HoEffect::animateFrames(silhouette, source);
      silhouette->getQuad(quad);
      silhouette->drawPart(silhouette->renderable, 1.0f, quad, source);
    }
    // The counter appears only for entries with more than one object, offset from the silhouette's
    // position by fractions of the box and by the configured counter offsets.
    if (item->elements.count > 1 && face) {
      char text[32];
      silhouetteCounter(item, text, sizeof text);
      const float white[4] = {1, 1, 1, 1};
      const float black[4] = {0, 0, 0, 1};
      application->drawTextOutlined(face, text, 2,
                                    numberOf(silhouette->transform.absX) + silBoxW * 0.2f + silCounterX,
                                    numberOf(silhouette->transform.absY) + silBoxH * 0.5f - 27 + silCounterY, black,
                                    white);
    }
    // The silhouette's own particles are drawn last, over its picture and counter.
    if (silhouette->particleInstance) silhouette->particleInstance->draw(1.0f, 0, false);
  }
  application->flushBatch();
}
