/*
 * Interns texts into a fixed array of hash buckets whose chains only grow at their heads. Readers
 * walk the chains without a lock: link fills in an entry before publishing it with a release
 * store, and entries are never removed, so an acquire load always sees a complete entry. Writers
 * take m_lock. intern searches once without the lock and again under it, so threads interning the
 * same text at once get one pointer.
 */
#include "core/HoStringTable.h"

#include <cstring>
#include <new>

#include "core/EStringBufferInstance.h"
#include "core/HoBuiltinNames.h"

namespace {
std::atomic<HoStringTable*> g_activeTable{nullptr};
}

uint32_t hashString(const char* text) {
  uint32_t n = static_cast<uint32_t>(std::strlen(text));
  uint32_t h = n;
  // The step is 1 below 64 bytes, so every byte is hashed. The cursor moves one byte per round, so
  // a longer text hashes only a leading part: at 64 bytes the step is 3 and the first 21 bytes are
  // hashed. An empty text hashes to 0.
  const uint32_t step = (n >> 5) | 1;
  const signed char* cursor = reinterpret_cast<const signed char*>(text);
  while (n >= step) {
    n -= step;
    // Bytes are read as signed, so bytes of 0x80 and above add sign-extended negative values.
    h ^= (h << 5) + (h >> 2) + static_cast<uint32_t>(static_cast<int32_t>(*cursor));
    cursor++;
  }
  return h;
}

HoStringTable::HoStringTable() {
  // Relaxed stores are enough here, before any other thread can reach the table.
  for (auto& head : m_buckets) head.store(nullptr, std::memory_order_relaxed);
}

HoStringTable::~HoStringTable() {
  HoStringTable* self = this;
  // The table is uninstalled only if it is still the active one, so another installed table stays
  // in place.
  g_activeTable.compare_exchange_strong(self, nullptr);
  // Blocks are raw storage (an oversized text gets a larger one), so they go back the way they came.
  for (int i = 0; i < m_stringPool.count; i++) ::operator delete(m_stringPool.data[i]);
  m_stringPool.freeStorage();
}

HoStringTableEntry* HoStringTable::findInBucket(const char* text, uint32_t bucket) const {
  for (HoStringTableEntry* entry = m_buckets[bucket].load(std::memory_order_acquire); entry; entry = entry->next)
    if (std::strcmp(entry->text, text) == 0) return entry;
  return nullptr;
}

HoStringTableEntry* HoStringTable::findString(const char* text) const {
  if (!text) return nullptr;
  return findInBucket(text, hashString(text) % kBucketCount);
}

// Every caller here holds m_lock, which keeps two inserts from losing one another's head.
void HoStringTable::link(const char* text, uint32_t bucket) {
  HoStringTableEntry* entry = m_entries.allocate();
  entry->text = text;
  entry->next = m_buckets[bucket].load(std::memory_order_relaxed);
  // The release store publishes the fully written entry to lock-free readers.
  m_buckets[bucket].store(entry, std::memory_order_release);
  m_count.fetch_add(1, std::memory_order_relaxed);
}

const char* HoStringTable::addString(const char* text) {
  HostLockGuard guard(m_lock);
  // The text is linked, not copied, so it must stay alive as long as the table does; a duplicate
  // adds a second entry.
  link(text, hashString(text) % kBucketCount);
  return text;
}

void HoStringTable::registerNames() {
  if (namesRegistered()) return;
  HostLockGuard guard(m_lock);
  // This second check under the lock stops two threads that both saw false from adding the names
  // twice.
  if (m_namesRegistered.load(std::memory_order_relaxed)) return;
  for (const char* name : HoBuiltinNames::kAll) link(name, hashString(name) % kBucketCount);
  m_namesRegistered.store(true, std::memory_order_release);
}

const char* HoStringTable::lookup(const char* text) const {
  HoStringTableEntry* entry = findString(text);
  return entry ? entry->text : nullptr;
}

const char* HoStringTable::intern(const char* text) {
  if (!text) return nullptr;
  // Registering the built-in names first makes an interned built-in name resolve to its constant
  // text, not to a pool copy.
  if (!namesRegistered()) registerNames();
  const uint32_t bucket = hashString(text) % kBucketCount;
  if (HoStringTableEntry* entry = findInBucket(text, bucket)) return entry->text;
  HostLockGuard guard(m_lock);
  // Another thread may have interned it meanwhile.
  if (HoStringTableEntry* entry = findInBucket(text, bucket)) return entry->text;
  const char* copy = m_stringPool.storeString(text);
  link(copy, bucket);
  return copy;
}

const char* HoStringTable::storeString(const char* text) {
  HostLockGuard guard(m_lock);
  return m_stringPool.storeString(text);
}

HoStringTable* HoStringTable::active() {
  if (HoStringTable* table = g_activeTable.load(std::memory_order_acquire)) return table;
  // Without a game object (tools, tests) names go to one process-wide table.
  static HoStringTable processTable;
  return &processTable;
}

void HoStringTable::setActive(HoStringTable* table) { g_activeTable.store(table, std::memory_order_release); }
