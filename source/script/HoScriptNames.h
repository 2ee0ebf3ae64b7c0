// Interning of the names scripts use.
#pragma once

#include "core/HoApplication.h"
#include "core/HoStringTable.h"

// The interned pointer of a text, added when new; null for null.
inline const char* scriptIntern(const char* text) { return HoApplication::intern(text); }
// The interned pointer of a text only when it is interned already.
inline const char* scriptLookup(const char* text) {
  HoStringTable* table = HoStringTable::active();
  return table && text ? table->lookup(text) : nullptr;
}
