// An environment variable set (or, with nullptr, removed) for the life of the object; what was there before
// comes back at the end, so that the tests after it in the same process see the environment they started with.
// With `overwrite` false a value already there is kept, as with setenv.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value, bool overwrite = true) : variable(name) {
    if (const char* old = getenv(name)) previous = old;
    if (overwrite || !previous) set(value);
  }
  ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
  ~ScopedEnv() {
    if (previous)
      setenv(variable.c_str(), previous->c_str(), 1);
    else
      unsetenv(variable.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  // Changes the value within the scope (nullptr removes the variable).
  void set(const char* value) {
    if (value)
      setenv(variable.c_str(), value, 1);
    else
      unsetenv(variable.c_str());
  }
  void set(const std::string& value) { set(value.c_str()); }

 private:
  std::string variable;
  std::optional<std::string> previous;
};
