// The engine's built-in names: constant texts registered in the intern table before anything else,
// so an interned name can be compared with them by pointer. The list is HoBuiltinNames.def.
#pragma once

namespace HoBuiltinNames {

#define HO_BUILTIN_NAME(identifier, text) extern const char identifier[];
#include "core/HoBuiltinNames.def"
#undef HO_BUILTIN_NAME

#define HO_BUILTIN_NAME(identifier, text) +1
constexpr int kCount = 0
#include "core/HoBuiltinNames.def"
    ;
#undef HO_BUILTIN_NAME

// All of them, in registration order.
extern const char* const kAll[kCount];

}  // namespace HoBuiltinNames
