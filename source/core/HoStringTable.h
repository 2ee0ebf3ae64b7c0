// The intern table: turns every name into one unique text pointer, so names are compared by pointer.
// The game object owns one for the whole run and installs it as the active table; lookups take no
// lock, inserts are serialised by the intern lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/EArray.h"
#include "core/EProducer.h"
#include "host/system/HostLock.h"

struct EStringBufferInstance;

// Hash of a NUL-terminated text; texts of 64 bytes or more are sampled at a stride.
uint32_t hashString(const char* text);

struct HoStringTableEntry {
  HoStringTableEntry* next;
  const char* text;
};

class HoStringTable {
 public:
  static constexpr int kBucketCount = 6151;

  HoStringTable();
  ~HoStringTable();
  HoStringTable(const HoStringTable&) = delete;
  HoStringTable& operator=(const HoStringTable&) = delete;

  // The entry whose text equals `text`, or null. Takes no lock.
  HoStringTableEntry* findString(const char* text) const;
  // Links a new entry holding this very pointer at the head of its bucket; does not look for an existing one.
  const char* addString(const char* text);
  // Adds the built-in names (the constant texts themselves), once.
  void registerNames();
  // The interned pointer of a text: the existing entry's text, else a pool copy added to the table.
  // Null for null. The built-in names are registered before the first text is interned.
  const char* intern(const char* text);
  // The interned pointer when the text is already interned, else null; never adds.
  const char* lookup(const char* text) const;
  // Copies a text into the string pool (under the intern lock) without interning it.
  const char* storeString(const char* text);

  int entryCount() const { return m_count.load(std::memory_order_relaxed); }
  int blockCount() const { return m_stringPool.count; }
  bool namesRegistered() const { return m_namesRegistered.load(std::memory_order_acquire); }

  // The table the engine interns into: the installed one (the game object's), else a process-wide one.
  static HoStringTable* active();
  static void setActive(HoStringTable* table);

 private:
  HoStringTableEntry* findInBucket(const char* text, uint32_t bucket) const;
  void link(const char* text, uint32_t bucket);

  std::atomic<HoStringTableEntry*> m_buckets[kBucketCount];
  std::atomic<int> m_count{0};
  EArray<EStringBufferInstance*, 0> m_stringPool;
  EProducer<HoStringTableEntry> m_entries;
  std::atomic<bool> m_namesRegistered{false};
  HostLock m_lock;
};
