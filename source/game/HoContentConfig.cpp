/*
 * Reads the application's game configuration by key, and falls back to the caller's default when
 * there is no application, no configuration or no such key.
 */
#include "game/HoContentConfig.h"

#include "core/HoApplication.h"
#include "core/HoConfiguration.h"

// A null application leaves m_config null. Every read below then returns its fallback, and has()
// returns false.
HoContentConfig::HoContentConfig(HoApplication* application)
    : m_config(application ? application->gameConfig : nullptr) {}

int HoContentConfig::integer(const char* key, int fallback) const {
  const HoConfigurationValue* value = m_config ? m_config->find(key) : nullptr;
  return value ? value->integer : fallback;
}

float HoContentConfig::number(const char* key, float fallback) const {
  const HoConfigurationValue* value = m_config ? m_config->find(key) : nullptr;
  return value ? value->number : fallback;
}

const char* HoContentConfig::text(const char* key, const char* fallback) const {
  return m_config ? m_config->getText(key, fallback) : fallback;
}

bool HoContentConfig::has(const char* key) const { return m_config && m_config->find(key); }
