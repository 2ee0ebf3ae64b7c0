/*
 * Owns the handlers in its name map: each replaced, removed or remaining handler is deleted here.
 */
#include "core/NotificationListner.h"

NotificationListner::~NotificationListner() {
  for (auto& [name, handler] : handlers) delete handler;
}

ENotificationHandler* NotificationListner::handlerFor(const std::string& name) const {
  auto it = handlers.find(name);
  return it == handlers.end() ? nullptr : it->second;
}

void NotificationListner::setHandler(const std::string& name, ENotificationHandler* handler) {
  ENotificationHandler*& slot = handlers[name];
  // Setting the same handler again must not delete the one being kept.
  if (slot != handler) delete slot;
  slot = handler;
}

void NotificationListner::removeHandler(const std::string& name) {
  auto it = handlers.find(name);
  if (it == handlers.end()) return;
  delete it->second;
  handlers.erase(it);
}
