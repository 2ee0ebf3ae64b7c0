// A singly linked list threaded through its nodes: each node knows the list it is in and its successor.
#pragma once

class EIntrusiveList;

class EIntrusiveNode {
 public:
  EIntrusiveList* list = nullptr;
  EIntrusiveNode* next = nullptr;
};

class EIntrusiveList {
 public:
  // Links a node that is in no list at the tail.
  void append(EIntrusiveNode* node);
  // Empties the list; the nodes are left with no list and no successor, and are not deleted.
  void unlinkAll();

  EIntrusiveNode* head = nullptr;
  EIntrusiveNode* tail = nullptr;
};
