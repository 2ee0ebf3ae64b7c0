/*
 * Makes the user-information map on first use and deletes it with the notification.
 */
#include "core/ENotification.h"

ENotification::~ENotification() { delete info; }

std::map<std::string, std::string>& ENotification::userInfo() {
  if (!info) info = new std::map<std::string, std::string>;
  return *info;
}
