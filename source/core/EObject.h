// Root class: one virtual operation, the destructor.
#pragma once

class EObject {
 public:
  virtual ~EObject() = default;
};
