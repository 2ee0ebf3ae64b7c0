// What a listener runs for one notification name.
#pragma once

class ENotification;

class ENotificationHandler {
 public:
  virtual ~ENotificationHandler() = default;
  virtual void onNotification(ENotification* notification) = 0;
};
