// A named notification with optional user information.
#pragma once

#include <map>
#include <string>

#include "core/EObject.h"

class ENotification : public EObject {
 public:
  explicit ENotification(const char* notificationName) : name(notificationName ? notificationName : "") {}
  ~ENotification() override;

  // A copy of the name.
  std::string getName() const { return name; }
  // The user information, made on first use.
  std::map<std::string, std::string>& userInfo();
  bool hasUserInfo() const { return info != nullptr; }

  std::string name;
  std::map<std::string, std::string>* info = nullptr;
};
