/*
 * Keeps a heap center made on demand and a static game center; each center keeps listeners by name
 * in nameMap, also in the flat listeners array, and integer-keyed callback lists found by linear
 * search. Posting by name walks a copy of that name's list and skips any listener no longer in
 * listeners, so a handler may unregister others during a post. Keyed posting runs a plain function
 * list and does not look at listeners.
 */
#include "core/ENotificationCenter.h"

#include <algorithm>

#include "core/ENotification.h"
#include "core/NotificationListner.h"

namespace {
ENotificationCenter* g_instance = nullptr;
}

ENotificationCenter* ENotificationCenter::instance() {
  if (!g_instance) g_instance = new ENotificationCenter;
  return g_instance;
}

void ENotificationCenter::destroyInstance() {
  delete g_instance;
  g_instance = nullptr;
}

ENotificationCenter* ENotificationCenter::gameCenter() {
  static ENotificationCenter center;
  return &center;
}

// Listeners are removed first, while nameMap still lists them, so each drops its handlers before
// the map goes; every removal shrinks listeners, so the loop ends when it is empty.
ENotificationCenter::~ENotificationCenter() {
  while (listeners.count) removeListener(listeners.data[0]);
  nameMap.clear();
  keyedLists.deleteAll();
  listeners.freeStorage();
}

void ENotificationCenter::postNotification(ENotification* notification) {
  if (!notification) return;
  auto it = nameMap.find(notification->name);
  if (it == nameMap.end()) return;
  // A handler may add or remove listeners; the walk covers those registered when it began.
  const std::vector<NotificationListner*> receivers = it->second;
  for (NotificationListner* listener : receivers) {
    // A listener removed by an earlier handler in this post is still in the copied receivers but
    // no longer in listeners, so it is skipped.
    if (std::find(listeners.data, listeners.data + listeners.count, listener) == listeners.data + listeners.count)
      continue;  // removed by an earlier handler
    // A listener with no handler for this name is passed over.
    if (ENotificationHandler* handler = listener->handlerFor(notification->name)) handler->onNotification(notification);
  }
}

void ENotificationCenter::postNotificationName(const char* name) {
  // The notification lives on the stack only for this post; a handler must not keep its pointer.
  ENotification notification(name);
  postNotification(&notification);
}

void ENotificationCenter::postKey(int key, HoGame* game, HoApplication* application) {
  for (int i = 0; i < keyedLists.count; i++) {
    ENotificationList* list = keyedLists.data[i];
    if (list->key != key) continue;
    // Walking down from the last index runs the newest callback first: with callbacks A then B
    // added, B runs before A.
    for (int c = list->callbacks.count - 1; c >= 0; c--) list->callbacks.data[c](game, application);
    // Only the first list with this key runs, even if a later one had the same key.
    return;
  }
}

void ENotificationCenter::addListener(NotificationListner* listener, const char* name, ENotificationHandler* handler) {
  // The handler is still the caller's here, and with no listener or name there is nowhere to keep
  // it, so it is deleted.
  if (!listener || !name) {
    delete handler;
    return;
  }
  listener->setHandler(name, handler);
  std::vector<NotificationListner*>& list = nameMap[name];
  // Registering the same listener under one name twice keeps a single entry, so it is called once
  // per post.
  if (std::find(list.begin(), list.end(), listener) == list.end()) list.push_back(listener);
  listeners.addUnique(listener);
}

void ENotificationCenter::addKeyCallback(int key, ENotificationCallback callback) {
  if (!callback) return;
  for (int i = 0; i < keyedLists.count; i++) {
    if (keyedLists.data[i]->key == key) {
      keyedLists.data[i]->callbacks.add(callback);
      return;
    }
  }
  // No list has this key yet: a new list is appended and receives the callback.
  keyedLists.add(new ENotificationList(key))->callbacks.add(callback);
}

void ENotificationCenter::removeListener(NotificationListner* listener) {
  for (auto& [name, list] : nameMap) {
    auto it = std::find(list.begin(), list.end(), listener);
    if (it == list.end()) continue;
    // Handlers are dropped only for the names the listener is actually listed under.
    listener->removeHandler(name);
    list.erase(it);
  }
  listeners.removeValue(listener);
}
