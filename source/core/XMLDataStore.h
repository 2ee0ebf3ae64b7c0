// The key-value file of a script object, "<folder>/<name>_store.xml": a root element "value" whose
// children are the keys, each holding its text in the attribute "data"; a key may hold a nested store
// (type="store"). The file records the scripts' save version so that an outdated store can be told.
#pragma once

#include <memory>
#include <pugixml.hpp>
#include <string>

class XMLDataStore;

// One key of a store: its element, its "data" attribute, the store it belongs to and its name.
class XMLDataStoreValue {
 public:
  XMLDataStoreValue(pugi::xml_node element, XMLDataStore* owner);
  virtual ~XMLDataStoreValue() = default;

  // The nested store of this key in its owner; a value without owner gives a new root store "default"
  // in the empty folder.
  std::unique_ptr<XMLDataStore> asStore();
  std::string key() const { return name; }
  const char* text() const { return data.value(); }

  pugi::xml_node element;
  pugi::xml_attribute data;
  XMLDataStore* owner;
  std::string name;
};

class XMLDataStore {
 public:
  // The root store of a file; not loaded. A name holding '/', '\' or ".." is refused (empty path).
  XMLDataStore(const char* name, const char* folder);
  // A nested store on an element of a loaded document; loaded.
  explicit XMLDataStore(pugi::xml_node element);
  virtual ~XMLDataStore();
  XMLDataStore(const XMLDataStore&) = delete;
  XMLDataStore& operator=(const XMLDataStore&) = delete;

  // True for a nested store. False when the file is missing, or cannot be parsed (it is then copied to
  // the backup path, so that writing an empty store later does not lose it).
  bool load();
  bool parse(const char* text, size_t size);
  // Root stores: the current save version, then the document through a temporary file renamed over
  // the store. False for a nested store or when the write failed.
  bool save();
  // Root: an empty document with a new root "value". Nested: every child removed.
  void clear();
  // The nested store under `key`, created when missing.
  std::unique_ptr<XMLDataStore> childStore(const char* key);
  XMLDataStoreValue valueAt(pugi::xml_node element);
  // Appends a key element with the text (a key may be set more than once).
  void setValue(const char* key, const char* text);
  // The text of a key element, null when it has none; whether it holds a nested store.
  static const char* textOf(pugi::xml_node key);
  static bool holdsStore(pugi::xml_node key) { return static_cast<bool>(key.attribute("type")); }

  // The text save writes, after setting the current save version (call on the thread that runs the
  // scripts); and the write of such a text to a store path, safe on any thread.
  std::string renderForSave();
  static bool writeStoreFile(const std::string& path, const std::string& text);

  // The current save version: the content in play's (its global script's "#SAVE_VERSION"), or 1 when no
  // content runs.
  static int currentSaveVersion();

  bool isUsable() const { return root ? !path.empty() : static_cast<bool>(node); }

  std::string name;
  std::string folder;
  std::string path;
  std::string backupPath;
  pugi::xml_document document;
  pugi::xml_node node;
  int saveVersion = 0;
  int saveRevision = 0;
  std::string timestamp;
  uint8_t loaded = 0;
  uint8_t root = 0;
  uint8_t outdated = 0;
};

// "<folder>/<name>_store.xml" and "<folder>/<name>_store.bck", the folder being the game's state folder
// when empty; empty when there is no folder or the name is refused.
std::string makeStorePath(const char* folder, const char* name);
std::string makeStoreBackupPath(const char* folder, const char* name);
