// The callbacks registered under one integer key.
#pragma once

#include "core/EArray.h"

class HoGame;
class HoApplication;

using ENotificationCallback = void (*)(HoGame* game, HoApplication* application);

class ENotificationList {
 public:
  explicit ENotificationList(int listKey) : key(listKey) {}

  int key;
  EArray<ENotificationCallback, 0> callbacks;
};
