// The found animation of a hidden object, from its find to the start of its entry's strike-out: type 1
// pulses and dissolves from left to right, type 2 grows and shrinks, type 3 only waits.
#include <algorithm>
#include <cmath>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoParticleSystem.h"
#include "SceneObjects/HoSceneElementHoInfo.h"
#include "SceneObjects/HoSceneHOItem.h"
#include "core/HoApplication.h"
#include "game/HoContentConfig.h"
#include "game/HoSceneHo.h"

namespace {

// The five dissolve particle systems that are started together; the system at index i goes into
// slot i of the record's dissolveParticles.
constexpr const char* kDissolveNames[HoSceneElementHoInfo::kDissolveParticles] = {
    "ho_dissolve", "ho_dissolve2", "ho_dissolve3", "ho_dissolve4", "ho_dissolve5"};

// sin(d) / d, 1 where d is too close to 0 for the quotient.
float sinc(float d) { return std::fabs(d) < 1e-6f ? 1.0f : std::sin(d) / d; }

// Multiplies the element's current width and height by factor and does not restore them, so the
// result depends on what w and h hold when it is called.
void scaleSize(ESceneElement* element, float factor) {
  element->transform.w.setNumber(numberOf(element->transform.w) * factor);
  element->transform.h.setNumber(numberOf(element->transform.h) * factor);
}

// The axis-aligned box of the element's rectangle (w x h about its pivot, turned by its angle, at its
// absolute position).
void boundingBox(ESceneElement* element, float* minPoint, float* maxPoint) {
  const float w = numberOf(element->transform.w), h = numberOf(element->transform.h);
  const float px = numberOr(element->transform.pivotX, 0.5f), py = numberOr(element->transform.pivotY, 0.5f);
  const float x = numberOf(element->transform.absX), y = numberOf(element->transform.absY);
  // absAngle is in degrees and is turned into radians for cos and sin.
  const float radians = numberOf(element->transform.absAngle) * 3.14159265f / 180.0f;
  const float c = std::cos(radians), s = std::sin(radians);
  // The bounds start inverted, so the first corner sets both the minimum and the maximum.
  minPoint[0] = minPoint[1] = 1e30f;
  maxPoint[0] = maxPoint[1] = -1e30f;
  const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const auto& corner : corners) {
    // Offsets the corner from the pivot. With pivot 0.5 and w = 100, corner x 0 gives -50 and
    // corner x 1 gives +50.
    const float dx = (corner[0] - px) * w, dy = (corner[1] - py) * h;
    // Rotates the offset about the pivot by the absolute angle, then moves it to the absolute
    // position.
    const float cx = x + dx * c - dy * s, cy = y + dx * s + dy * c;
    minPoint[0] = std::min(minPoint[0], cx);
    minPoint[1] = std::min(minPoint[1], cy);
    maxPoint[0] = std::max(maxPoint[0], cx);
    maxPoint[1] = std::max(maxPoint[1], cy);
  }
}

// Hides the element only when its partner is a separate element at full opacity. When the partner
// is the element itself, nothing changes.
void hideWhenPartnerShown(ESceneElement* element, ESceneElement* partner) {
  if (partner != element && numberOf(partner->alpha) == 1.0f) element->visible = 0;
}

}  // namespace

// Ends a found animation. It stops the dissolve particles, can hide the partner and put back its
// saved depth, and then hands the partner's record over from disappearing to strikingOut. The
// element argument is not used.
void HoSceneHo::finishDisappearing(ESceneElement* element, HoSceneElementHoInfo* record, ESceneElement* partner,
                                   HoSceneElementHoInfo* partnerRecord, bool hidePartner) {
  // Each slot is passed by reference to stopParticles.
  for (HoParticleSystemInstance*& instance : record->dissolveParticles) stopParticles(instance);
  if (hidePartner) {
    partner->visible = 0;
    // Clears the forced depth before the saved partnerDepth is written back, so the restored z
    // takes effect.
    partner->forces.z = 0;
    partner->z.setNumber(record->partnerDepth);
    partner->markTracksChanged();
  }
  partnerRecord->disappearing = false;
  partnerRecord->strikingOut = true;
  (void)element;
}

void HoSceneHo::updateDisappearing() {
  const HoContentConfig config(HoApplication::instance());
  // The configured type defaults to 1. A nonzero numeric overridePick replaces it below.
  int type = static_cast<int>(config.number("hud.ho.disappear_type", 1));
  if (overridePick && overridePick->kind == EValueKind::Number && static_cast<int>(overridePick->number) != 0)
    type = static_cast<int>(overridePick->number);
  // A numeric script variable takes priority over the configured speed.
  const EValue* speedValue = variable("#e_ho_disappear_speed");
  const float speed = speedValue && speedValue->kind == EValueKind::Number ? speedValue->number
                                                                           : config.number("hud.ho.disappear_speed", 1);
  const float phase = config.number("hud.ho.disappear_phase", 1);
  const float scale = config.number("hud.ho.disappear_scale", 0.2f);
  const float minX = config.number("hud.ho.disappear_min_x", 0);
  const float clampStart = config.number("hud.ho.disappear_clamp_start", 23);
  const float clampFactor = config.number("hud.ho.disappear_clamp_factor", 2);

  for (int e = 0; e < elements.count; e++) {
    ESceneElement* element = elements.data[e];
    HoSceneElementHoInfo* record = element->hoInfo;
    // Skips elements without a list entry, and skips them again below when the picked partner has
    // no record. relinkElement makes the partner the element itself when there is no picked_
    // element.
    if (!record || !record->item) continue;
    ESceneElement* partner = record->picked;
    HoSceneElementHoInfo* partnerRecord = partner ? partner->hoInfo : nullptr;
    if (!partnerRecord) continue;

    // Type 3 only counts the partner's timer up to 0 and then switches to strike-out directly. It
    // does not call finishDisappearing, so no particles are stopped and the partner is not hidden.
    if (type == 3) {
      if (!partnerRecord->disappearing) continue;
      partnerRecord->disappearTimer++;
      partnerRecord->disappearType = 3;
      hideWhenPartnerShown(element, partner);
      if (partnerRecord->disappearTimer >= 0) {
        partnerRecord->disappearing = false;
        partnerRecord->strikingOut = true;
      }
      continue;
    }

    if (type == 2) {
      if (!partnerRecord->disappearing) continue;
      const int t = ++partnerRecord->disappearTimer;
      partnerRecord->disappearType = 2;
      hideWhenPartnerShown(element, partner);
      // The size factor by frame. It is 1 up to t = -50, then grows 0.015 per frame (t = -40 gives
      // 1.15, t = -30 gives 1.3), then falls 1/30 per frame (t = -15 gives 0.8, t = 0 gives 0.3).
      const float f = t <= -50 ? 1.0f : t <= -30 ? 1 + static_cast<float>(t + 50) * 0.015f
                                                 : 1.3f - static_cast<float>(t + 30) / 30.0f;
      scaleSize(partner, f);
      partner->markTracksChanged();
      // The dissolve particles start once, at t = -69, and are placed at the partner's absolute
      // position only then. The box loop below does not move them.
      if (t == -69)
        for (int i = 0; i < HoSceneElementHoInfo::kDissolveParticles; i++)
          if (HoParticleSystemInstance* instance = startParticles(kDissolveNames[i], true)) {
            instance->positionX = numberOf(partner->transform.absX);
            instance->positionY = numberOf(partner->transform.absY);
            record->dissolveParticles[i] = instance;
          }
      if (t >= 0) finishDisappearing(element, record, partner, partnerRecord, true);
      continue;
    }

    // Type 1: a damped pulse, then a dissolve sweeping from left to right.
    if (partnerRecord->disappearing) {
      // Each call advances the partner's timer by one. The timer drives both the pulse and, once
      // it reaches 0, the sweep.
      const int t = ++partnerRecord->disappearTimer;
      partnerRecord->disappearType = 1;
      // The pulse argument. With the defaults (phase 1, minX 0), t = -70 gives d = 0, so sinc is 1
      // and f = 1.22 * 0.2 + 1 = 1.244.
      const float d = static_cast<float>(t + 70) * phase + minX;
      // sinc oscillates with shrinking amplitude as d grows, so f swings around 1 + 0.22 * scale.
      float f = (sinc(d) + 0.22f) * scale + 1;
      // From clampStart on, f's deviation from g (its value at clampStart) is scaled down
      // linearly. With clampFactor 2 it reaches zero 0.5 units of d later, and f then stays at g.
      if (d >= clampStart) {
        const float g = (sinc(clampStart) + 0.22f) * scale + 1;
        f = (f - g) * std::max(0.0f, 1 - (d - clampStart) * clampFactor) + g;
      }
      scaleSize(partner, f);
      partner->markTracksChanged();
      // Fades the element out once its partner is a separate element shown at full alpha. This is
      // skipped while a fade with fadeShow 0 is still running, so that fade is not restarted every
      // frame.
      if (partner != element && numberOf(partner->alpha) == 1.0f && element->visible &&
          !(element->fadeShow == 0 && element->fadeCounter < element->fadeDuration)) {
        element->fade(false, 20, true, nullptr);
        element->markTracksChanged();
      }
      // At t = 0 the pulse ends and the dissolve particles start. Their positions are set every
      // frame by the loop at the end.
      if (t == 0)
        for (int i = 0; i < HoSceneElementHoInfo::kDissolveParticles; i++)
          if (HoParticleSystemInstance* instance = startParticles(kDissolveNames[i], true))
            record->dissolveParticles[i] = instance;
    }
    // The box is recomputed every frame, even after disappearing has ended, so the particles
    // follow the partner.
    boundingBox(partner, partnerRecord->disappearMin, partnerRecord->disappearMax);
    const float boxWidth = partnerRecord->disappearMax[0] - partnerRecord->disappearMin[0];
    if (partnerRecord->disappearing && partnerRecord->disappearTimer >= 0) {
      // The sweep front advances in proportion to the timer. For example, timer 50, speed 1 and w
      // 200 give 50 * 0.01 * 1 * 200 = 100 units from the box's left edge.
      partnerRecord->disappearProgress = static_cast<float>(partnerRecord->disappearTimer) * 0.01f * speed *
                                         numberOf(partner->transform.w);
      // Once the front has crossed the whole box width, the animation ends.
      if (partnerRecord->disappearProgress >= boxWidth) {
        finishDisappearing(element, record, partner, partnerRecord, true);
        HoSceneHOItem* item = record->item;
        // The found particle starts only once per record, 10 units inside the left end of the
        // entry's slot.
        if (inVisibleSlot(item) && !record->foundParticle)
          if (HoParticleSystemInstance* found = startParticles("ho_found", false)) {
            found->positionX = item->x - item->w / 2 + 10;
            found->positionY = item->y;
            record->foundParticle = found;
          }
      }
    }
    for (HoParticleSystemInstance* instance : record->dissolveParticles) {
      if (!instance) continue;
      // Each particle sits at the sweep front, vertically centred, spread over half the box width.
      // A box 80 high gives limitY = 3.5 * sqrt(16) = 14.
      const float height = partnerRecord->disappearMax[1] - partnerRecord->disappearMin[1];
      instance->positionX = partnerRecord->disappearMin[0] + partnerRecord->disappearProgress;
      instance->positionY = (partnerRecord->disappearMin[1] + partnerRecord->disappearMax[1]) / 2;
      instance->limitX = boxWidth / 2;
      instance->limitY = 3.5f * std::sqrt(std::max(0.0f, 0.2f * height));
    }
  }
}
