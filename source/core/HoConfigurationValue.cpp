/*
 * Keeps a text shorter than 32 bytes inside the value and a longer one in the string table. The
 * number forms are always parsed from the inline copy.
 */
#include "core/HoConfigurationValue.h"

#include <cstring>

#include "core/HoStringTable.h"
#include "core/TextNumbers.h"

void HoConfigurationValue::setText(const char* text) {
  if (!text) text = "";
  const size_t length = std::strlen(text);
  if (length >= static_cast<size_t>(kInlineCapacity)) {
    inlineText[0] = 0;
    longText = HoStringTable::active()->storeString(text);
  } else {
    std::memcpy(inlineText, text, length + 1);
    longText = nullptr;
  }
  number = parseFloat(inlineText);
  integer = parseInt(inlineText);
}

void HoConfigurationValue::setFileMarker() { setText("file"); }
