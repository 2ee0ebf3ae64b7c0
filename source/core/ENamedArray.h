// An array of named objects looked up by interned name (pointer comparison, never text).
#pragma once

#include "core/EArray.h"

// Where an element class keeps its interned name; specialise for classes that do not call it `name`.
template <class T>
struct ENamedArrayKey {
  static const char* get(const T* element) { return element->name; }
};

template <class P>
class ENamedArray;

template <class T>
class ENamedArray<T*> : public EArray<T*, 0> {
 public:
  // The first element whose name is this very pointer, or null.
  T* find(const char* name) const {
    for (int i = 0; i < this->count; i++) {
      T* element = this->data[i];
      if (element && ENamedArrayKey<T>::get(element) == name) return element;
    }
    return nullptr;
  }
};
