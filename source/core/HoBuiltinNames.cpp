/*
 * Defines each name in HoBuiltinNames.def as a character array, and lists them all in kAll in file
 * order.
 */
#include "core/HoBuiltinNames.h"

namespace HoBuiltinNames {

#define HO_BUILTIN_NAME(identifier, text) const char identifier[] = text;
#include "core/HoBuiltinNames.def"
#undef HO_BUILTIN_NAME

const char* const kAll[kCount] = {
#define HO_BUILTIN_NAME(identifier, text) identifier,
#include "core/HoBuiltinNames.def"
#undef HO_BUILTIN_NAME
};

}  // namespace HoBuiltinNames
