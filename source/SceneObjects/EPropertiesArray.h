// The bag of named script values carried by scenes, elements, items and script records. Lookups compare
// interned name pointers; values live until the bag is destroyed.
#pragma once

#include "core/ENamedArray.h"
#include "core/EProducer.h"
#include "core/EValue.h"

struct ENamedValue {
  EValue value;                // kind 0 until set
  const char* name = nullptr;  // interned
};

class EPropertiesArray {
 public:
  EPropertiesArray() { values.setGrowBy(10); }
  virtual ~EPropertiesArray();
  EPropertiesArray(const EPropertiesArray&) = delete;
  EPropertiesArray& operator=(const EPropertiesArray&) = delete;

  // The value whose name is this very pointer; when missing and `create`, a new kind-0 value appended.
  ENamedValue* get(const char* name, bool create);

  EProducer<ENamedValue> pool;
  ENamedArray<ENamedValue*> values;  // creation order
};
