#include "script/HoScriptCommandDescription.h"

#include <cstring>
#include <mutex>
#include <shared_mutex>

#include "core/EArray.h"
#include "script/HoScriptCommand.h"
#include "script/HoScriptContext.h"

namespace {

// The registry: tables searched in order. Lookups run on the game thread and on the content-change
// thread while a table may be registered, so every access holds the lock.
struct CommandRegistry {
  std::shared_mutex lock;
  EArray<HoScriptCommandDescription*, 0> tables;
};

CommandRegistry& registry() {
  static CommandRegistry instance;  // freed at process exit
  return instance;
}

void computeSignatureLengths(HoScriptCommandDescription* table) {
  for (HoScriptCommandDescription* row = table; row->name[0] != '\0'; row++)
    row->signatureLength = static_cast<int32_t>(std::strlen(row->signature));
}

// Inserts a table at `index` unless the registry holds it already; the caller holds the lock.
void insertTable(CommandRegistry& r, HoScriptCommandDescription* table, int index) {
  for (int i = 0; i < r.tables.count; i++)
    if (r.tables[i] == table) return;
  computeSignatureLengths(table);
  if (index > r.tables.count) index = r.tables.count;
  r.tables.insertAt(index);
  r.tables[index] = table;
}

}  // namespace

void registerCommandTable(HoScriptCommandDescription* table, int index) {
  CommandRegistry& r = registry();
  std::unique_lock guard(r.lock);
  insertTable(r, table, index);
}

void appendCommandTable(HoScriptCommandDescription* table) {
  CommandRegistry& r = registry();
  std::unique_lock guard(r.lock);
  insertTable(r, table, r.tables.count);
}

HoScriptCommandDescription* commandTableAt(int index) {
  CommandRegistry& r = registry();
  std::shared_lock guard(r.lock);
  return index >= 0 && index < r.tables.count ? r.tables[index] : nullptr;
}

HoScriptCommandDescription* findCommandDescription(const char* name) {
  if (!name) return nullptr;
  CommandRegistry& r = registry();
  std::shared_lock guard(r.lock);
  for (int i = 0; i < r.tables.count; i++)
    for (HoScriptCommandDescription* row = r.tables[i]; row->name[0] != '\0'; row++)
      if (row->name == name) return row;
  return nullptr;
}

void cmdNothing(HoScriptContext*, HoScriptCommand*) {}
