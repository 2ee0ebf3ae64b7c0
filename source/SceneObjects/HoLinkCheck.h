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
