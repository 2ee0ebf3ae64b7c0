// Whether a weakly declared operation of a part that is built separately has been linked in.
#pragma once

template <class F>
inline bool hoIsLinked(F function) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
  return reinterpret_cast<void*>(function) != nullptr;
#pragma GCC diagnostic pop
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
