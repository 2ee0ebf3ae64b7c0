/*
 * Locates, reads, parses and writes a key-value XML store. Paths come from the folder, or the
 * game's state folder, plus a checked name. load reads the file, capped at 64 MiB, and hands the
 * text to parse. parse finds the root element and reads the save version, revision and timestamp.
 * Nested stores share their parent's document through an element and never touch files. Saving is
 * split into renderForSave, which stamps the current version and serializes, and writeStoreFile,
 * which replaces the file.
 */
#include "core/XMLDataStore.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "core/EContent.h"
#include "core/HoApplication.h"
#include "core/HoSaveFiles.h"
#include "host/files/HostFileReplace.h"
#include "host/files/HostFileSystem.h"
#include "platform/KGame.h"
#include "platform/KSystem.h"

namespace {

constexpr const char kRoot[] = "value";
constexpr const char kData[] = "data";
constexpr const char kSaveVersion[] = "save_version";
// The cap on the bytes read from a store file: 64 MiB.
constexpr uint64_t kLargestStore = 64ull << 20;

std::string storePath(const char* folder, const char* name, const char* suffix) {
  // A name refused by the check, such as one holding "..", gives an empty path, which disables
  // load and save.
  if (!name || !hoIsSafeFileName(name, "store")) return std::string();
  std::string base = folder ? folder : "";
  // Worked case: folder "" and name "save" give "<statePath>/save_store.xml".
  if (base.empty() && g_game) base = g_game->statePath;
  if (base.empty()) return std::string();
  return base + "/" + name + suffix;
}

// The text after the first '|' of a key's data.
const char* afterBar(pugi::xml_node element) {
  const char* text = element.attribute(kData).value();
  const char* bar = std::strchr(text, '|');
  return bar ? bar + 1 : "";
}

}  // namespace

std::string makeStorePath(const char* folder, const char* name) { return storePath(folder, name, "_store.xml"); }

std::string makeStoreBackupPath(const char* folder, const char* name) {
  return storePath(folder, name, "_store.bck");
}

XMLDataStoreValue::XMLDataStoreValue(pugi::xml_node keyElement, XMLDataStore* store)
    : element(keyElement), owner(store), name(keyElement.name()) {
  data = element.attribute(kData);
  // A valid element always gets a "data" attribute, so text() reads an attribute that exists.
  if (!data && element) data = element.append_attribute(kData);
}

std::unique_ptr<XMLDataStore> XMLDataStoreValue::asStore() {
  if (!owner) return std::make_unique<XMLDataStore>("default", "");
  return std::make_unique<XMLDataStore>(element);
}

XMLDataStore::XMLDataStore(const char* storeName, const char* storeFolder)
    : name(storeName ? storeName : ""), folder(storeFolder ? storeFolder : ""), root(1) {
  path = makeStorePath(storeFolder, storeName);
  if (!path.empty()) backupPath = makeStoreBackupPath(storeFolder, storeName);
}

XMLDataStore::XMLDataStore(pugi::xml_node element) : node(element), loaded(1), root(0) {}

XMLDataStore::~XMLDataStore() = default;

int XMLDataStore::currentSaveVersion() {
  HoApplication* application = HoApplication::instance();
  EContent* content = application ? application->currentContent : nullptr;
  return content ? content->saveVersion() : 1;
}

bool XMLDataStore::load() {
  // A nested store is already loaded from its parent's document.
  if (!root) return true;
  if (!path.empty()) hostRemoveStaleTemporaries(hoSaveFilePath(path.c_str()).c_str());
  HostFileStat st;
  // A missing path or file, or a folder at that path, gives false without touching the document.
  if (path.empty() || !hostStatExact(hoSaveFilePath(path.c_str()).c_str(), &st) || st.isFolder) return false;
  std::string text;
  hostReadFile(hoSaveFilePath(path.c_str()).c_str(), &text, kLargestStore);
  if (parse(text.data(), text.size())) return true;
  logError("ERROR: damaged store %s", path.c_str());
  // The damaged file is kept at the backup path before any later save overwrites it.
  hoKeepDamagedFile(path.c_str(), backupPath.c_str());
  return false;
}

bool XMLDataStore::parse(const char* text, size_t size) {
  // Reset first, so a failed parse leaves the store unloaded with no node.
  loaded = 0;
  node = pugi::xml_node();
  if (!document.load_buffer(text, size)) return false;
  node = document.child(kRoot);
  loaded = node ? 1 : 0;
  if (!loaded) return false;
  const pugi::xml_node version = node.child(kSaveVersion);
  // A store without a version reads as 0, so with the default current version of 1 it counts as
  // outdated.
  saveVersion = version ? static_cast<int>(std::strtol(version.attribute(kData).value(), nullptr, 10)) : 0;
  outdated = saveVersion < currentSaveVersion();
  // Worked case: data "x|12" gives revision 12; data without a '|' gives "" and thus 0.
  saveRevision = static_cast<int>(std::strtol(afterBar(node.child("save_revision")), nullptr, 10));
  timestamp = afterBar(node.child("timestamp"));
  return true;
}

std::string XMLDataStore::renderForSave() {
  // A root store that never loaded gets an empty document here, so save still writes a root and a
  // version.
  if (!node) clear();
  pugi::xml_node version = node.child(kSaveVersion);
  const int current = currentSaveVersion();
  if (!version) {
    // A missing version element is appended as the last child of the root.
    node.append_child(kSaveVersion).append_attribute(kData) = current;
  } else if (pugi::xml_attribute data = version.attribute(kData)) {
    data = current;
  }
  std::ostringstream out;
  // The output is tab-indented UTF-8.
  document.save(out, "\t", pugi::format_indent, pugi::encoding_utf8);
  return out.str();
}

bool XMLDataStore::writeStoreFile(const std::string& storePath, const std::string& text) {
  if (storePath.empty()) return false;
  const std::string full = hoSaveFilePath(storePath.c_str());
  return hostReplaceFile(full.c_str(), text.data(), text.size());
}

bool XMLDataStore::save() {
  // A nested store or a refused name never writes.
  if (!root || path.empty()) return false;
  return writeStoreFile(path, renderForSave());
}

void XMLDataStore::clear() {
  if (root) {
    document.reset();
    node = document.append_child(kRoot);
    // An emptied root store counts as loaded.
    loaded = 1;
    return;
  }
  while (pugi::xml_node child = node.first_child()) node.remove_child(child);
}

std::unique_ptr<XMLDataStore> XMLDataStore::childStore(const char* key) {
  if (!node || !key) return nullptr;
  pugi::xml_node child = node.child(key);
  if (!child) {
    child = node.append_child(key);
    // holdsStore checks only that a "type" attribute exists, not its value.
    child.append_attribute("type") = "store";
  }
  return std::make_unique<XMLDataStore>(child);
}

XMLDataStoreValue XMLDataStore::valueAt(pugi::xml_node element) { return XMLDataStoreValue(element, this); }

const char* XMLDataStore::textOf(pugi::xml_node key) {
  pugi::xml_attribute data = key.attribute(kData);
  return data ? data.value() : nullptr;
}

void XMLDataStore::setValue(const char* key, const char* text) {
  if (!node || !key) return;
  // This always appends, so an existing key gains a second element rather than being overwritten.
  node.append_child(key).append_attribute(kData) = text ? text : "";
}
