// One value of a configuration file: its interned key and its text, float and integer forms.
#pragma once

#include <cstdint>

#include "core/ENamedArray.h"

class HoConfigurationValue {
 public:
  static constexpr int kInlineCapacity = 32;

  // The long text when set, else the inline text.
  const char* getText() const { return longText ? longText : inlineText; }
  // Sets the text (inline when it has at most 31 characters, else a copy in the string pool)
  // and parses its number and integer forms from the inline text.
  void setText(const char* text);
  // Marks a name in the textures configuration: the text becomes "file".
  void setFileMarker();

  const char* key = nullptr;  // interned; the empty name for a line without '='
  char inlineText[kInlineCapacity] = {};
  const char* longText = nullptr;
  float number = 0.0f;
  int32_t integer = 0;
};

template <>
struct ENamedArrayKey<HoConfigurationValue> {
  static const char* get(const HoConfigurationValue* value) { return value->key; }
};
