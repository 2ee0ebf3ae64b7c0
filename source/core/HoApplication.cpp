#include "core/HoApplication.h"

#include "core/HoStringTable.h"

const char* HoApplication::intern(const char* text) { return HoStringTable::active()->intern(text); }
