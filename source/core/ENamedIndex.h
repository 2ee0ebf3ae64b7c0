// A hash index by interned name of the entries of an ENamedArray, for places that look up many names in
// a large array. find() answers as the array's own find does: the first entry of that name in the array's
// present order, or null.
//
// The index follows the array at each look-up: entries appended since the last one are indexed then.
// When the array has fewer entries than were indexed, or its last indexed slot holds another entry, the
// index is built again. A name held by more than one entry is marked so, and its look-ups scan the array,
// so that reordering the array never changes which entry answers. An array that loses entries and gains
// as many between two look-ups is not noticed: such an array is indexed where it is used, not kept.
// Entries keep their names while they are indexed.
#pragma once

#include <cstdint>
#include <vector>

#include "core/ENamedArray.h"

template <class T>
class ENamedIndex {
 public:
  T* find(const ENamedArray<T*>& array, const char* name) {
    if (!name) return array.find(name);
    follow(array);
    const Slot* slot = slotOf(name);
    if (!slot->name) return nullptr;
    if (!slot->entry || ENamedArrayKey<T>::get(slot->entry) != name) return array.find(name);
    return slot->entry;
  }

  // Forgets every entry; the storage is kept.
  void clear() {
    for (Slot& slot : slots) slot = Slot{};
    used = 0;
    indexedCount = 0;
    lastIndexed = nullptr;
  }

  int indexedEntries() const { return indexedCount; }

 private:
  // A name held by more than one entry keeps its slot with a null entry.
  struct Slot {
    const char* name = nullptr;
    T* entry = nullptr;
  };

  void follow(const ENamedArray<T*>& array) {
    if (array.count < indexedCount || (indexedCount > 0 && array.data[indexedCount - 1] != lastIndexed)) clear();
    if (array.count == indexedCount) return;
    reserve(used + (array.count - indexedCount));
    for (int i = indexedCount; i < array.count; i++) {
      T* entry = array.data[i];
      const char* name = entry ? ENamedArrayKey<T>::get(entry) : nullptr;
      if (!name) continue;
      Slot* slot = slotOf(name);
      if (slot->name) {
        slot->entry = nullptr;
        continue;
      }
      *slot = Slot{name, entry};
      used++;
    }
    indexedCount = array.count;
    lastIndexed = array.data[indexedCount - 1];
  }

  // Room for `names` names at a load of at most one half.
  void reserve(int names) {
    size_t wanted = 16;
    while (wanted < static_cast<size_t>(names) * 2) wanted *= 2;
    if (wanted <= slots.size()) return;
    std::vector<Slot> old;
    old.swap(slots);
    slots.assign(wanted, Slot{});
    for (const Slot& slot : old)
      if (slot.name) *slotOf(slot.name) = slot;
  }

  // The slot of that name, or the empty slot where it would go.
  Slot* slotOf(const char* name) {
    if (slots.empty()) reserve(0);
    const size_t mask = slots.size() - 1;
    size_t i = hash(name) & mask;
    while (slots[i].name && slots[i].name != name) i = (i + 1) & mask;
    return &slots[i];
  }

  static size_t hash(const char* name) {
    const uint64_t bits = reinterpret_cast<uintptr_t>(name);
    return static_cast<size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32);
  }

  std::vector<Slot> slots;
  int used = 0;
  int indexedCount = 0;
  const T* lastIndexed = nullptr;
};
