/*
 * Appends nodes at the tail of a singly linked list and unlinks them all, keeping each node's list
 * pointer in step.
 */
#include "core/EIntrusiveList.h"

void EIntrusiveList::append(EIntrusiveNode* node) {
  node->list = this;
  node->next = nullptr;
  if (tail)
    tail->next = node;
  else
    head = node;
  tail = node;
}

void EIntrusiveList::unlinkAll() {
  while (EIntrusiveNode* node = head) {
    head = node->next;
    // Only the last node is the tail; its next is null, so tail ends null along with head.
    if (tail == node) tail = node->next;
    node->list = nullptr;
    node->next = nullptr;
  }
}
