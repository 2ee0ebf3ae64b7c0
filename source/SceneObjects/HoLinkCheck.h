// Whether a weakly declared operation of a part that is built separately has been linked in.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

template <class F>
inline bool hoIsLinked(F function) {
  if constexpr (std::is_member_function_pointer_v<F>) {
    // A member-function pointer begins with the function's address (the Itanium C++ ABI of gcc and clang);
    // a weak function that no object defines has address 0.
    uintptr_t address;
    std::memcpy(&address, &function, sizeof address);
    return address != 0;
  } else {
    return reinterpret_cast<void*>(function) != nullptr;
  }
}

// Whether the object's own override of a weakly declared virtual operation has been linked in (its
// table slot is not empty).
template <class T, class F>
inline bool hoIsLinkedOn(T* object, F function) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
  return object && reinterpret_cast<void*>(object->*function) != nullptr;
#pragma GCC diagnostic pop
}
