// A scene's bulk pools: key slots of keyframe tracks (runs of 4-byte slots from buffers of 100, a block of
// its own above 100) and script value cells (runs of at most 100 cells, zero-filled buffers).
#pragma once

#include "core/EProducer.h"
#include "core/EValue.h"

template <class T>
class ESceneKeyPool : public EProducer<T> {
 public:
  static_assert(sizeof(T) == 4, "key slots are four bytes");
};

class EValueBlockPool : public EProducer<EValue> {
 public:
  // n consecutive kind-0 cells; null for n outside 1..100 (the pool keeps no separate blocks).
  EValue* allocate(int n) {
    if (n < 1 || n > EProducerBuffer<EValue>::kItems) return nullptr;
    return EProducer<EValue>::allocate(n);
  }
};
