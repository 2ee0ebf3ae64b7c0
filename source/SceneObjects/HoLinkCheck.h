// Whether a weakly declared operation of a part that is built separately has been linked in.
#pragma once

#include <cstdint>
#include <cstddef>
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

namespace ho_link_check {

template <class F>
struct MemberClass;
template <class C, class R, class... A>
struct MemberClass<R (C::*)(A...)> {
  using type = C;
};
template <class C, class R, class... A>
struct MemberClass<R (C::*)(A...) const> {
  using type = const C;
};

}  // namespace ho_link_check

// Whether the object's own override of a weakly declared virtual operation has been linked in (its
// table slot is not empty). A pointer to a virtual member holds 1 + the slot's byte offset in the table
// and the adjustment of `this` from the member's class (the Itanium C++ ABI of gcc and clang on x86-64).
template <class T, class F>
inline bool hoIsLinkedOn(T* object, F function) {
  static_assert(std::is_member_function_pointer_v<F>);
  using Class = typename ho_link_check::MemberClass<F>::type;
  if (!object) return false;
  struct Representation {
    uintptr_t pointer;
    ptrdiff_t adjustment;
  } representation;
  static_assert(sizeof(Representation) == sizeof(F));
  std::memcpy(&representation, &function, sizeof representation);
  if ((representation.pointer & 1) == 0) return representation.pointer != 0;
  Class* member = object;
  const char* self = reinterpret_cast<const char*>(member) + representation.adjustment;
  const char* table;
  std::memcpy(&table, self, sizeof table);
  const void* slot;
  std::memcpy(&slot, table + (representation.pointer - 1), sizeof slot);
  return slot != nullptr;
}
