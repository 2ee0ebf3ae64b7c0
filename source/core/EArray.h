// Growable array of plain elements or pointers. Elements are moved as raw bytes; the array never owns
// them except through deleteAll. Storage grows by a fixed step and is released only whole.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

struct EStringBufferInstance;

// n says how pointer elements are destroyed by deleteAll: 0 one object each, 1 an array each.
template <class T, int n = 0>
class EArray {
 public:
  EArray() = default;
  EArray(const EArray&) = delete;
  EArray& operator=(const EArray&) = delete;

  // Frees the storage only; the elements are not touched.
  virtual ~EArray() { std::free(data); }

  // Growth step of the storage; at least 1.
  virtual void setGrowBy(int step) { growBy = step < 1 ? 1 : step; }

  // Opens slot `index` (the caller stores the element there). Beyond the end, count becomes index + 1.
  void insertAt(int index) {
    if (index < 0) return;
    if (index >= capacity || count >= capacity) {
      int newCapacity = capacity + growBy;
      while (newCapacity <= index) newCapacity += growBy;
      void* grown = std::realloc(static_cast<void*>(data), sizeof(T) * static_cast<size_t>(newCapacity));
      if (!grown) std::abort();
      data = static_cast<T*>(grown);
      std::memset(static_cast<void*>(data + capacity), 0, sizeof(T) * static_cast<size_t>(newCapacity - capacity));
      capacity = newCapacity;
    }
    if (index < count)
      std::memmove(static_cast<void*>(data + index + 1), static_cast<const void*>(data + index),
                   sizeof(T) * static_cast<size_t>(count - index));
    count++;
    if (index >= count) count = index + 1;
  }

  T add(T value) {
    int index = count;
    insertAt(index);
    data[index] = value;
    return value;
  }

  void addUnique(T value) {
    for (int i = 0; i < count; i++)
      if (data[i] == value) return;
    add(value);
  }

  void setAt(int index, T value) {
    if (index < 0) return;
    if (index >= count) insertAt(index);
    data[index] = value;
  }

  // The removed element, or zero for an index outside 0..count-1.
  T removeAt(int index) {
    if (index < 0 || index >= count) return T{};
    T value = data[index];
    count--;
    if (index < count)
      std::memmove(static_cast<void*>(data + index), static_cast<const void*>(data + index + 1),
                   sizeof(T) * static_cast<size_t>(count - index));
    return value;
  }

  // Removes the first element equal to `value`; zero when there is none.
  T removeValue(T value) {
    for (int i = 0; i < count; i++)
      if (data[i] == value) return removeAt(i);
    return T{};
  }

  // Destroys every non-null element (one object each for n = 0, an array each for n = 1), then frees
  // the storage. The growth step is kept.
  void deleteAll() {
    if constexpr (std::is_pointer_v<T>) {
      for (int i = 0; i < count; i++) {
        if (!data[i]) continue;
        if constexpr (n == 1)
          delete[] data[i];
        else
          delete data[i];
        data[i] = nullptr;
      }
    }
    freeStorage();
  }

  // Empties the array without touching the elements.
  void freeStorage() {
    std::free(data);
    data = nullptr;
    count = 0;
    capacity = 0;
  }

  // String pool only (EArray<EStringBufferInstance*, 0>): copies `text` into the first block with room.
  const char* storeString(const char* text);

  T& operator[](int index) { return data[index]; }
  const T& operator[](int index) const { return data[index]; }

  // Forward walk: next() steps to the following element and stores it in `current`.
  class Iterator {
   public:
    explicit Iterator(const EArray* walked) : array(walked) {}
    bool next() {
      index++;
      if (index >= array->count) return false;
      current = array->data[index];
      return true;
    }
    const EArray* array;
    int32_t index = -1;
    T current{};
  };

  int32_t count = 0;
  int32_t growBy = 10;
  int32_t capacity = 0;
  T* data = nullptr;
};

template <>
const char* EArray<EStringBufferInstance*, 0>::storeString(const char* text);
