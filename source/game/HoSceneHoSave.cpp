// The hidden-object state of a scene in saves, after the base scene state: the scene's fields, the list
// entries and the element records, in the binary stream and in the XML document.
#include <cstdio>
#include <cstring>
#include <string>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoSaveDocument.h"
#include "SceneObjects/HoSaveStream.h"
#include "SceneObjects/HoSceneElementHoInfo.h"
#include "SceneObjects/HoSceneHOItem.h"
#include "core/HoApplication.h"
#include "core/HoStringTable.h"
#include "game/HoSceneHo.h"
#include "platform/KSystem.h"

namespace {

// The record tags of the binary format. A save is one H header, one O per entry, one L per saved
// element, then X.
enum : uint8_t { kTagHo = 'H', kTagItem = 'O', kTagElement = 'L', kTagEnd = 'X' };

// Elements whose noSerialize is 0 are written. The others are skipped in both formats.
bool isSaved(ESceneElement* element) { return numberOf(element->noSerialize) == 0; }

// A null text never matches.
bool startsWith(const char* text, const char* prefix) {
  return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

// Links a loaded record back into the list. Elements not named ho_ keep the given item. For ho_
// names the entry is found by the part before '|' (for example ho_key|2 gives ho_key), which
// replaces the given item. The target_ and picked_ elements are looked up by the full name, and
// the element is added to that entry's elements.
void HoSceneHo::relinkElement(ESceneElement* element, HoSceneHOItem* item) {
  HoSceneElementHoInfo* record = element->hoInfo;
  if (!record) return;
  record->item = item;
  if (!startsWith(element->name, "ho_")) return;
  char base[HoSceneHOItem::kNameSize];
  std::snprintf(base, sizeof base, "%s", element->name);
  if (char* bar = std::strchr(base, '|')) *bar = 0;
  HoSceneHOItem* named = findItem(base);
  if (!named) return;
  char name[300];
  std::snprintf(name, sizeof name, "target_%s", element->name);
  ESceneElement* target = findElement(HoApplication::intern(name));
  // An element with a target_ element marks its entry, which the word list then draws in the
  // complex colour.
  record->target = target;
  if (target) named->hasTarget = true;
  std::snprintf(name, sizeof name, "picked_%s", element->name);
  ESceneElement* picked = findElement(HoApplication::intern(name));
  if (picked) picked->visible = 0;
  // The picked element is hidden until its animation. Without one, the element is its own partner.
  record->picked = picked ? picked : element;
  // Objects already found or triggered stay hidden after loading.
  if (record->found || record->foundTriggered) element->visible = 0;
  // Particle slots start empty after a relink. The found animation starts them again when needed.
  for (HoParticleSystemInstance*& instance : record->dissolveParticles) instance = nullptr;
  record->foundParticle = nullptr;
  record->item = named;
  if (target && target->hoInfo) target->hoInfo->targetOf = element;
  named->elements.add(element);
}

bool HoSceneHo::serializeBinary(HoSaveStream* stream) {
  // The base scene state comes first in both directions, and failure there stops the hidden-object
  // part.
  if (!HoScene::serializeBinary(stream)) return false;
  if (stream->writing) {
    uint8_t tag = kTagHo, isStarted = started, isFinished = finished;
    int32_t count = items.count;
    // The order here must match the reader. The entry count is written where a reader of version
    // above 23 takes gridSlots, which is then used for the entries' layout.
    if (!stream->serializeByte(&tag) || !stream->serializeByte(&isStarted) || !stream->serializeByte(&isFinished) ||
        !stream->serializeInt(&currentIteration) || !stream->serializeInt(&totalIterations) ||
        !stream->serializeInt(&visibleSlots) || !stream->serializeInt(&count) || !stream->serializeValue(&totalItems))
      return false;
    for (int i = 0; i < items.count; i++) {
      tag = kTagItem;
      if (!stream->serializeByte(&tag) || !items.data[i]->serializeBinary(stream)) return false;
    }
    for (int i = 0; i < elements.count; i++) {
      ESceneElement* element = elements.data[i];
      if (!isSaved(element)) continue;
      HoSceneElementHoInfo* record = element->hoInfo;
      tag = kTagElement;
      const char* name = element->name;
      uint8_t hasRecord = record ? 1 : 0;
      if (!stream->serializeByte(&tag) || !stream->serializeString(&name) || !stream->serializeByte(&hasRecord))
        return false;
      if (!record) continue;
      // An element without an entry writes an empty name, and the reader turns an empty name into
      // no entry.
      const char* itemName = record->item ? record->item->name : "";
      if (!record->serializeBinary(stream) || !stream->serializeString(&itemName)) return false;
    }
    tag = kTagEnd;
    return stream->serializeByte(&tag);
  }

  // gridSlots is read in the header and kept across tags for the entries that follow, so the
  // header must come before them, as the writer puts it.
  int32_t gridSlots = 0;
  for (;;) {
    uint8_t tag = 0;
    if (!stream->serializeByte(&tag)) return false;
    switch (tag) {
      case kTagEnd: return true;
      case kTagHo: {
        uint8_t isStarted = 0, isFinished = 0;
        if (!stream->serializeByte(&isStarted) || !stream->serializeByte(&isFinished) ||
            !stream->serializeInt(&currentIteration) || !stream->serializeInt(&totalIterations) ||
            !stream->serializeInt(&visibleSlots))
          return false;
        started = isStarted != 0;
        finished = isFinished != 0;
        // A negative number of visible slots is clamped to 0.
        if (visibleSlots < 0) visibleSlots = 0;
        currentIterationValue.setNumber(static_cast<float>(currentIteration));
        gridSlots = 0;
        if (stream->version > 23 && !stream->serializeInt(&gridSlots)) return false;
        // Older saves lack gridSlots and totalItems. Those keep 0 and their current value
        // respectively.
        if (stream->version > 31 && !stream->serializeValue(&totalItems)) return false;
        // clearGame runs when the header is read, before any entry or element record of this save
        // is added.
        clearGame();
        break;
      }
      case kTagItem: {
        // An entry stands for at least one element of the scene.
        if (items.count >= elements.count) {
          logError("ERROR: too many hidden-object entries in the save of scene %s", fullName ? fullName : "");
          return false;
        }
        auto* item = new HoSceneHOItem(this);
        if (!item->serializeBinary(stream)) {
          delete item;
          return false;
        }
        // Each entry is placed from its saved index and the slot count from the header (0 in saves
        // of version 23 or below).
        item->layout(item->index, gridSlots);
        items.add(item);
        break;
      }
      case kTagElement: {
        const char* name = nullptr;
        uint8_t hasRecord = 0;
        if (!stream->serializeString(&name) || !stream->serializeByte(&hasRecord)) return false;
        ESceneElement* element = name ? findElement(name) : nullptr;
        // A record of an unknown element is still read in full, so that the next tag starts at the
        // right byte.
        if (!element) {
          if (!hasRecord) break;
          // The record of an element the scene no longer has is read past.
          HoSceneElementHoInfo dropped;
          const char* itemName = nullptr;
          if (!dropped.serializeBinary(stream) || !stream->serializeString(&itemName)) return false;
          break;
        }
        if (!hasRecord) break;
        if (!element->hoInfo) {
          // Elements without a record get one from the pool before it is filled from the stream.
          element->hoInfo = hoInfoPool.take<HoSceneElementHoInfo>();
          element->hoInfo->init(element);
        }
        const char* itemName = nullptr;
        if (!element->hoInfo->serializeBinary(stream) || !stream->serializeString(&itemName)) return false;
        // Relinking runs as each record is read. The entries it looks up must therefore already be
        // loaded, which the writer's order ensures.
        relinkElement(element, itemName && *itemName ? findItem(itemName) : nullptr);
        break;
      }
      default:
        // A damaged save would otherwise load a wrong state without a word.
        logError("ERROR: unknown record %d in the hidden-object save of scene %s", tag, fullName ? fullName : "");
        return false;
    }
  }
}

bool HoSceneHo::serializeXml(HoSaveDocument* document) {
  if (!HoScene::serializeXml(document)) return false;
  uint8_t isStarted = started, isFinished = finished;
  int32_t count = items.count;
  // keyed and the serialize calls both read and write, so each field below has one line for both
  // directions.
  auto integer = [&](const char* key, int32_t* field) {
    document->keyed(key, [&] { document->serializeInt(field, key); });
  };
  document->keyed("_IsHOStarted", [&] { document->serializeBool(&isStarted, "_IsHOStarted"); });
  document->keyed("_IsHOFinished", [&] { document->serializeBool(&isFinished, "_IsHOFinished"); });
  integer("_HOCurrentIteration", &currentIteration);
  integer("_HOTotalIterations", &totalIterations);
  // visibleSlots is stored under _HOTotalItems and totalItems under _ExtrasTotalItems.
  integer("_HOTotalItems", &visibleSlots);
  integer("HoItemsCount", &count);
  document->keyed("_ExtrasTotalItems", [&] { document->serializeValue(&totalItems, "_ExtrasTotalItems"); });

  if (document->writing) {
    document->node("HO_ITEMS", [&] {
      for (int i = 0; i < items.count; i++) document->serializeHoItem(items.data[i], items.data[i]->name);
    });
    document->node("HO_ELEMENTS", [&] {
      for (int i = 0; i < elements.count; i++) {
        ESceneElement* element = elements.data[i];
        if (!isSaved(element) || !element->hoInfo) continue;
        document->node("HoElement", [&] {
          document->serializeElementRef(&element);
          element->hoInfo->serializeXml(document);
        });
      }
    });
    return true;
  }

  started = isStarted != 0;
  finished = isFinished != 0;
  if (visibleSlots < 0) visibleSlots = 0;
  currentIterationValue.setNumber(static_cast<float>(currentIteration));
  clearGame();
  // The node read above is kept and set back as current at the end and on error, so the caller
  // continues from it.
  const pugi::xml_node saved = document->current();
  for (pugi::xml_node node = saved.child("HO_ITEMS").child("HoItem"); node; node = node.next_sibling("HoItem")) {
    // The same cap as the binary reader: no more entries than elements.
    if (items.count >= elements.count) {
      logError("ERROR: too many hidden-object entries in the save of scene %s", fullName ? fullName : "");
      document->setCurrent(saved);
      return false;
    }
    auto* item = new HoSceneHOItem(this);
    document->setCurrent(node);
    item->serializeXml(document);
    // Entries are laid out with the HoItemsCount value read above, not with a grid count.
    item->layout(item->index, count);
    items.add(item);
  }
  for (pugi::xml_node node = saved.child("HO_ELEMENTS").child("HoElement"); node;
       node = node.next_sibling("HoElement")) {
    // A name the program never interned names no element.
    const char* name = HoStringTable::active()->lookup(node.child("element_ref").attribute("name").value());
    ESceneElement* element = name ? findElement(name) : nullptr;
    if (!element) continue;
    if (!element->hoInfo) {
      element->hoInfo = hoInfoPool.take<HoSceneElementHoInfo>();
      element->hoInfo->init(element);
    }
    document->setCurrent(node);
    element->hoInfo->serializeXml(document);
    // The XML form stores no entry name, so the entry comes only from the element's ho_ name.
    relinkElement(element, nullptr);
  }
  document->setCurrent(saved);
  return true;
}
