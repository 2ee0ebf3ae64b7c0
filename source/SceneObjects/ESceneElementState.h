// The saved state of a scene element, row by row in format order: each row's XML key, its encoding and
// the first binary stream version that holds it. The element's two save operations and the save dump
// walk the same rows.
#pragma once

#include <cstdint>

#include "core/EValue.h"

class ESceneElement;
class HoSound;

enum class EElementStateKind : uint8_t {
  Int,         // binary 4 bytes, XML "int"
  Float,       // binary 4 bytes (the float's bits), XML "float"
  Flag,        // binary 1 byte, XML "bool"
  Char,        // binary 1 byte, XML "char"
  Value,       // a script value
  ElementRef,  // an element reference
  Sound,       // a sound by name
  Properties,  // the property bag (XML only)
};

// A row's field: the function that gives its address in an element (a member pointer cannot reach into
// the element's named records). Made by `elementField<&ESceneElement::f>` or
// `elementField<&ESceneElement::record, &Record::f>`, so the field's type is checked where the row is made.
template <typename T>
using EElementStateField = T* (*)(ESceneElement*);

template <auto Field>
auto* elementField(ESceneElement* element) {
  return &(element->*Field);
}
template <auto Record, auto Field>
auto* elementField(ESceneElement* element) {
  return &((element->*Record).*Field);
}

struct ESceneElementStateRow {
  const char* key;
  EElementStateKind kind;
  int32_t sinceVersion;      // binary streams below this version lack the row
  bool withForcedColour;     // present only when the forced-colour flag is set
  EElementStateField<int32_t> intField;
  EElementStateField<float> floatField;
  EElementStateField<uint8_t> byteField;
  EElementStateField<EValue> valueField;
  EElementStateField<ESceneElement*> elementField;
  EElementStateField<HoSound*> soundField;
};

// The rows in format order.
const ESceneElementStateRow* elementStateRows(int* count);
// Whether a binary stream of `version` holds the row, the forced-colour flag read so far being `colour`.
bool elementStateRowInBinary(const ESceneElementStateRow& row, int version, bool colour);
// Binary streams below this version hold no element state.
constexpr int kElementStateFirstVersion = 10;
