// Whether a weakly declared operation of a part that is built separately has been linked in.
#pragma once

template <class F>
inline bool hoIsLinked(F function) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
  return reinterpret_cast<void*>(function) != nullptr;
#pragma GCC diagnostic pop
}

// Whether the virtual operation `function` resolves, on this object, to a linked definition.
template <class T, class R, class... A>
inline bool hoIsLinkedOn(T* object, R (T::*function)(A...)) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
  return object && (void*)(object->*function) != nullptr;
#pragma GCC diagnostic pop
}
