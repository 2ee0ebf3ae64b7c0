// Broadcast of named notifications to registered listeners, and of integer keys to plain callbacks.
// Main thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/EArray.h"
#include "core/ENotificationList.h"
#include "core/EObject.h"

class ENotification;
class ENotificationHandler;
class NotificationListner;

class ENotificationCenter : public EObject {
 public:
  ENotificationCenter() = default;
  ~ENotificationCenter() override;
  ENotificationCenter(const ENotificationCenter&) = delete;
  ENotificationCenter& operator=(const ENotificationCenter&) = delete;

  // The heap center, made on first use; destroyInstance deletes it (the application's end).
  static ENotificationCenter* instance();
  static void destroyInstance();
  // The center that lasts the whole run; the game object posts its keyed notifications on it.
  static ENotificationCenter* gameCenter();

  // Delivers by name to each listener of that name, in registration order.
  void postNotification(ENotification* notification);
  void postNotificationName(const char* name);
  // Runs the first keyed list of that key, its callbacks from the last added to the first.
  void postKey(int key, HoGame* game, HoApplication* application);

  // Registers `listener` under `name` with the handler it runs (taken over by the listener).
  void addListener(NotificationListner* listener, const char* name, ENotificationHandler* handler);
  // Adds a callback under `key`, making the keyed list on first use.
  void addKeyCallback(int key, ENotificationCallback callback);
  // Removes the listener from every name (deleting its handlers for them) and from the center.
  void removeListener(NotificationListner* listener);

  EArray<NotificationListner*, 0> listeners;
  std::map<std::string, std::vector<NotificationListner*>> nameMap;
  EArray<ENotificationList*, 0> keyedLists;
};
