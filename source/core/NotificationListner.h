// A listener: its own map from a notification name to the handler that delivers it.
#pragma once

#include <map>
#include <string>

#include "core/ENotificationHandler.h"

class NotificationListner {
 public:
  NotificationListner() = default;
  // Deletes the handlers it still holds. Remove it from the centers first.
  virtual ~NotificationListner();
  NotificationListner(const NotificationListner&) = delete;
  NotificationListner& operator=(const NotificationListner&) = delete;

  // The handler for a name, or null.
  ENotificationHandler* handlerFor(const std::string& name) const;
  // Takes the handler over; one it held for the name before is deleted.
  void setHandler(const std::string& name, ENotificationHandler* handler);
  // Deletes the handler for the name, when there is one.
  void removeHandler(const std::string& name);

  std::map<std::string, ENotificationHandler*> handlers;
};
