/*
 * Keeps the hidden-object state of one scene element. init resets a pooled record but keeps
 * wasInLastHo. handOverEntry moves a list entry from one element to another. The two serializers
 * read or write the same fields, either to a binary stream or as keyed entries of a document.
 */
#include "SceneObjects/HoSceneElementHoInfo.h"

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoSaveDocument.h"
#include "SceneObjects/HoSaveStream.h"
#include "SceneObjects/HoScene.h"
#include "core/HoDisplayState.h"

void HoSceneElementHoInfo::init(ESceneElement* owner) {
  // wasInLastHo is read before the record is replaced by a default one and restored after, so it
  // outlives a re-init.
  const bool keptInLastHo = wasInLastHo;
  *this = HoSceneElementHoInfo();
  element = owner;
  wasInLastHo = keptInLastHo;
  // The element plays its own found animation until a "picked_" partner is set.
  picked = owner;
  // The disappear box defaults to the whole visible screen.
  disappearMax[0] = screenWidth;
  disappearMax[1] = screenHeight;
}

bool HoSceneElementHoInfo::handOverEntry(ESceneElement* from, ESceneElement* to) {
  if (!from || !from->hoInfo || !to) return false;
  // `to` can only get a record from a pool when it belongs to a scene. Without one, hoInfo stays
  // null and the next check returns false.
  if (!to->hoInfo && to->scene) {
    to->hoInfo = to->scene->hoInfoPool.take<HoSceneElementHoInfo>();
    to->hoInfo->init(to);
  }
  // When `to` is `from`, the element already holds the entry, so nothing is changed and the result
  // is true.
  if (!to->hoInfo || to == from) return to->hoInfo != nullptr;
  HoSceneHOItem* entry = from->hoInfo->item;
  to->hoInfo->item = entry;
  // Every place where `from` appears in the entry's element list is replaced, not just the first.
  if (entry)
    for (int i = 0; i < entry->elements.count; i++)
      if (entry->elements.data[i] == from) entry->elements.data[i] = to;
  return true;
}

bool HoSceneElementHoInfo::serializeBinary(HoSaveStream* stream) {
  // The stream reads and writes bytes, so the flags go through locals. They are copied back only
  // after every field succeeded, so a failed read leaves the flags unchanged.
  uint8_t isFound = found, isDisappearing = disappearing, isStrikingOut = strikingOut;
  if (!stream->serializeByte(&isFound) || !stream->serializeInt(&foundIndex) || !stream->serializeByte(&isDisappearing) ||
      !stream->serializeByte(&isStrikingOut) || !stream->serializeInt(&disappearTimer) ||
      !stream->serializeFloat(&strikeoutWidth) || !stream->serializeFloat(&disappearProgress) ||
      !stream->serializeFloat(&disappearMin[0]) || !stream->serializeFloat(&disappearMin[1]) ||
      !stream->serializeFloat(&disappearMax[0]) || !stream->serializeFloat(&disappearMax[1]))
    return false;
  found = isFound != 0;
  disappearing = isDisappearing != 0;
  strikingOut = isStrikingOut != 0;
  // Streams of version 12 and below lack these two bytes; reading one keeps the current
  // foundTriggered and wasInLastHo.
  if (stream->version > 12) {
    uint8_t triggered = foundTriggered, inLastHo = wasInLastHo;
    if (!stream->serializeByte(&triggered) || !stream->serializeByte(&inLastHo)) return false;
    foundTriggered = triggered != 0;
    wasInLastHo = inLastHo != 0;
  }
  return true;
}

bool HoSceneElementHoInfo::serializeXml(HoSaveDocument* document) {
  // The array order matches the flag keys below. When reading, the bytes are copied back into the
  // bools at the end.
  uint8_t flags[5] = {found, disappearing, strikingOut, foundTriggered, wasInLastHo};
  // Each helper wraps its field in document->keyed, so the same key names both the node and the
  // value.
  auto flag = [&](const char* key, uint8_t* field) { document->keyed(key, [&] { document->serializeBool(field, key); }); };
  auto integer = [&](const char* key, int32_t* field) {
    document->keyed(key, [&] { document->serializeInt(field, key); });
  };
  auto number = [&](const char* key, float* field) {
    document->keyed(key, [&] { document->serializeFloat(field, key); });
  };
  flag("_HOFound", &flags[0]);
  integer("_HOFoundIndex", &foundIndex);
  flag("_HOIsDisappearing", &flags[1]);
  flag("_HOIsStrikingout", &flags[2]);
  integer("_HODisappearTimer", &disappearTimer);
  number("_HOStrikeoutWidth", &strikeoutWidth);
  number("_HODisappearHeight", &disappearProgress);
  number("_HODisappearMinPoint.x", &disappearMin[0]);
  number("_HODisappearMinPoint.y", &disappearMin[1]);
  number("_HODisappearMaxPoint.x", &disappearMax[0]);
  number("_HODisappearMaxPoint.y", &disappearMax[1]);
  flag("_HOFoundTriggered", &flags[3]);
  flag("_WasInLastHo", &flags[4]);
  if (!document->writing) {
    found = flags[0] != 0;
    disappearing = flags[1] != 0;
    strikingOut = flags[2] != 0;
    foundTriggered = flags[3] != 0;
    wasInLastHo = flags[4] != 0;
  }
  // The result is always true; the document gives no per-entry failure here.
  return true;
}
