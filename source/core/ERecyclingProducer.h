// Object pool with a free list for short-lived records that are released and taken again.
// A released object's first word links to the next released one; the taker initialises it in full.
#pragma once

#include <cstring>
#include <type_traits>

#include "core/EProducer.h"

template <class T>
class ERecyclingProducer : public EProducer<T> {
  static_assert(sizeof(T) >= sizeof(T*), "a recycled object must hold the free-list link");
  static_assert(!std::is_polymorphic_v<T>, "a recycled object's first word is overwritten");

 public:
  // A released object when there is one, else a new one from the pool.
  T* take() {
    if (!freeHead) return this->allocate();
    T* object = freeHead;
    std::memcpy(static_cast<void*>(&freeHead), static_cast<const void*>(object), sizeof(T*));
    return object;
  }

  void release(T* object) {
    if (!object) return;
    std::memcpy(static_cast<void*>(object), static_cast<const void*>(&freeHead), sizeof(T*));
    freeHead = object;
  }

  // Also forgets the free list, whose objects go with the buffers.
  void reset() {
    freeHead = nullptr;
    EProducer<T>::reset();
  }

  T* freeHead = nullptr;
};
