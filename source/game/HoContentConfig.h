// Reads of the game configuration ("data/game.cfg") of an application, each key with its default.
#pragma once

class HoApplication;
class HoConfiguration;

class HoContentConfig {
 public:
  explicit HoContentConfig(HoApplication* application);

  // The key's integer form, else the default.
  int integer(const char* key, int fallback) const;
  // The key's float form, else the default.
  float number(const char* key, float fallback) const;
  // The key's text, else the default.
  const char* text(const char* key, const char* fallback) const;
  bool has(const char* key) const;

 private:
  HoConfiguration* m_config;
};
