// An intrusive list of objects that carry `previous` and `next` links (every graphic, batch, pixel shader).
#pragma once

template <class T>
struct KObjectList {
  T* head = nullptr;
  T* tail = nullptr;
  int count = 0;

  void append(T* object) {
    object->previous = tail;
    object->next = nullptr;
    if (tail) tail->next = object;
    else head = object;
    tail = object;
    count++;
  }

  void unlink(T* object) {
    if (object->previous) object->previous->next = object->next;
    else head = object->next;
    if (object->next) object->next->previous = object->previous;
    else tail = object->previous;
    object->previous = object->next = nullptr;
    count--;
  }
};
