// A line-based configuration file held as a resource: key=value lines, looked up by interned key.
// Loads, unloads, saves and additions of all configurations are serialised by one lock.
#pragma once

#include "core/ENamedArray.h"
#include "core/EProducer.h"
#include "core/HoConfigurationValue.h"
#include "core/HoResource.h"

class HoConfiguration : public HoResource {
 public:
  HoConfiguration();

  void release(HoResourceManager*) override {}
  int getLoadMode() override { return 1; }
  // Reads the file at `path`; a file that cannot be read leaves the configuration empty.
  void load(HoResourceManager* manager) override;
  // Empties the value list and frees every value.
  void unload(HoResourceManager* manager) override;

  // The first value under the key, or null; the key is only looked up in the intern table. Under the
  // lock, so that a value added on another thread never moves the list under the lookup.
  HoConfigurationValue* find(const char* keyText) const;
  // The key's text, or `fallback` when the key is absent.
  const char* getText(const char* keyText, const char* fallback) const;
  // Appends a value under the interned key (null key for null) with an empty text.
  HoConfigurationValue* addValue(const char* keyText);
  // Appends the key with the text "file" unless it is listed (a name that always loads as a file
  // texture), in memory only; true when it was added.
  bool addFileMarker(const char* keyText);
  // Writes the values back to the file, one "key=text" (or "text" without key) line each.
  void save();

  ENamedArray<HoConfigurationValue*> values;
  EProducer<HoConfigurationValue> valuePool;
};
