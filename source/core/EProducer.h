// Object pool: hands out default-constructed objects from buffers of 100 (or `Items`). Nothing goes back one
// by one; the owner empties the whole pool with reset or by destroying it.
#pragma once

#include <cstdint>

#include "core/EArray.h"

template <class T, int Items = 100>
struct EProducerBuffer {
  static constexpr int kItems = Items;

  T items[kItems];
  int32_t used = 0;
};

template <class T, int Items = 100>
class EProducer {
 public:
  EProducer() {
    buffers.setGrowBy(1);
    runs.setGrowBy(1);
  }
  EProducer(const EProducer&) = delete;
  EProducer& operator=(const EProducer&) = delete;
  virtual ~EProducer() { reset(); }

  virtual void setGrowBy(int step) { buffers.setGrowBy(step); }

  T* allocate() { return allocate(1); }

  // The first of `count` contiguous objects; requests above one buffer get an array of their own.
  T* allocate(int count) {
    if (count <= 0) return nullptr;
    if (count > EProducerBuffer<T, Items>::kItems) return runs.add(new T[count]);
    for (int i = buffers.count - 1; i >= 0; i--) {
      EProducerBuffer<T, Items>* buffer = buffers.data[i];
      if (buffer->used + count <= EProducerBuffer<T, Items>::kItems) {
        T* first = &buffer->items[buffer->used];
        buffer->used += count;
        return first;
      }
    }
    EProducerBuffer<T, Items>* buffer = buffers.add(new EProducerBuffer<T, Items>());
    buffer->used = count;
    return &buffer->items[0];
  }

  // Destroys every object, buffer and run; the pool is empty and usable again.
  void reset() {
    buffers.deleteAll();
    runs.deleteAll();
  }

  EArray<EProducerBuffer<T, Items>*, 0> buffers;
  EArray<T*, 1> runs;
};
