/*
 * Reads key=value lines into values drawn from a pool, finds them by interned key, adds values and
 * writes them back. One process-wide lock, made on first use, covers every read and change of the
 * list. find looks the key up in the intern table first, so a key that was never interned returns
 * null without taking the lock.
 */
#include "core/HoConfiguration.h"

#include <cstdio>
#include <cstring>

#include "core/EFileBuffer.h"
#include "core/ETextLineReader.h"
#include "core/HoStringTable.h"
#include "host/system/HostLock.h"
#include "platform/KSystem.h"

namespace {
HostLock& configurationLock() {
  static HostLock lock;
  return lock;
}
}  // namespace

HoConfiguration::HoConfiguration() { kind = 5; }

void HoConfiguration::load(HoResourceManager*) {
  HostLockGuard guard(configurationLock());
  // A reload drops the old list first. A missing or non-text file leaves the list empty.
  values.freeStorage();
  EFileBuffer file;
  if (!file.load(path)) return;
  uint32_t badByte = 0;
  if (!file.isText(&badByte)) {
    logError("ERROR: %s is not a text file (byte %u), it is not read", path ? path : "", badByte);
    return;
  }
  ETextLineReader reader;
  reader.setText(file.data);
  file.release();
  HoStringTable* strings = HoStringTable::active();
  while (reader.readLine()) {
    char* line = reader.line;
    if (!line[0] || line[0] == ';') continue;
    HoConfigurationValue* value = valuePool.allocate();
    const char* text = line;
    const char* key = "";
    // Only the first '=' splits the line: "a=b=c" has key a and text "b=c". A line without '='
    // keeps the whole line as text under the empty key.
    if (char* equals = std::strchr(line, '=')) {
      *equals = 0;
      key = line;
      text = equals + 1;
    }
    value->key = strings->intern(key);
    value->setText(text);
    values.add(value);
  }
}

void HoConfiguration::unload(HoResourceManager*) {
  HostLockGuard guard(configurationLock());
  values.freeStorage();
  valuePool.reset();
}

HoConfigurationValue* HoConfiguration::find(const char* keyText) const {
  const char* key = HoStringTable::active()->lookup(keyText);
  if (!key) return nullptr;
  HostLockGuard guard(configurationLock());
  return values.find(key);
}

const char* HoConfiguration::getText(const char* keyText, const char* fallback) const {
  const HoConfigurationValue* value = find(keyText);
  return value ? value->getText() : fallback;
}

HoConfigurationValue* HoConfiguration::addValue(const char* keyText) {
  HostLockGuard guard(configurationLock());
  HoConfigurationValue* value = valuePool.allocate();
  value->key = HoStringTable::active()->intern(keyText);
  value->setText("");
  values.add(value);
  return value;
}

bool HoConfiguration::addFileMarker(const char* keyText) {
  HostLockGuard guard(configurationLock());
  // The check and the append happen within one hold of the lock, so two callers cannot both add
  // the key.
  if (find(keyText)) return false;
  addValue(keyText)->setFileMarker();
  return true;
}

void HoConfiguration::save() {
  HostLockGuard guard(configurationLock());
  char fullPath[260];
  makeDataPath(path, fullPath);
  FILE* file = openFileUtf8(fullPath, "wb");
  if (!file) return;
  // Lines end in CR LF, as the files are read elsewhere; each line is written whole.
  for (int i = 0; i < values.count; i++) {
    const HoConfigurationValue* value = values.data[i];
    // A value with an empty key is written as bare text, so it reads back as the same keyless
    // line.
    if (value->key && value->key[0]) std::fprintf(file, "%s=", value->key);
    std::fprintf(file, "%s\r\n", value->getText());
  }
  std::fclose(file);
}
