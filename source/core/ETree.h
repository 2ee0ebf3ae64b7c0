// Tree node: an optional value and the child nodes it owns, walked in pre-order.
#pragma once

#include "core/EArray.h"

template <class T>
class ETree {
 public:
  explicit ETree(T* nodeValue = nullptr) : value(nodeValue) {}
  ETree(const ETree&) = delete;
  ETree& operator=(const ETree&) = delete;

  // Each child destroys its own subtree; the value is not touched.
  ~ETree() { children.deleteAll(); }

  ETree* addChild(T* childValue) { return children.add(new ETree(childValue)); }

  // Calls `method` on this node's value, then walks the children in insertion order.
  void forEach(void (T::*method)()) {
    if (value) (value->*method)();
    for (int i = 0; i < children.count; i++) children.data[i]->forEach(method);
  }

  // The same walk, calling `method` on the object that each value's `member` points to.
  template <class M>
  void forEach(void (M::*method)(), M* T::*member) {
    if (value && value->*member) ((value->*member)->*method)();
    for (int i = 0; i < children.count; i++) children.data[i]->forEach(method, member);
  }

  T* value;
  EArray<ETree*, 0> children;
};
