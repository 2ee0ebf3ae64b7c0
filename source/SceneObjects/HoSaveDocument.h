// XML save documents: a save folder holds "global.sav" and one "<scene>.sav" per scene, each a ZIP file
// with one entry "data.xml", as a set of files replaced together (core/HoSaveSet.h). One object serves both directions: while a save is built each operation
// appends its element under the current node; while a save is read each operation reads the attributes
// of the current node, which the caller moves to the element it expects.
#pragma once

#include <cstdint>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "SceneObjects/HoSaveResolver.h"
#include "core/EValue.h"

class ESceneElement;
class ESceneGroup;
class EContent;
class EInventoryItem;
class HoScene;
class HoSceneElementHoInfo;
class HoSceneHOItem;
class HoScriptFunction;
class HoScriptSignal;
class HoScriptTask;
class HoScriptVariable;
class HoSound;

// One queued save archive: its full path, the text of its entry "data.xml" (or, when that is empty, the
// document the writer prints as that text, so that the main thread only builds it), and the scene whose
// file it is (null for a file of the whole content). A file of a save folder names the folder as its set:
// the files queued for one folder are written together as its next set (core/HoSaveSet.h); a file without
// a set is written on its own, renamed over its path.
struct ZipData {
  std::string set;
  std::string path;
  std::string text;
  HoScene* scene = nullptr;
  pugi::xml_document document;
};

class HoSaveDocument {
 public:
  static constexpr int kMaxDepth = 64;  // arrays inside arrays

  explicit HoSaveDocument(EContent* owner);
  ~HoSaveDocument();
  HoSaveDocument(const HoSaveDocument&) = delete;
  HoSaveDocument& operator=(const HoSaveDocument&) = delete;

  // Starts a save into `folder`: writing, the global document emptied and current.
  void reset(const char* folder);
  // Starts a load from `folder`: "global.sav" read into the global document, and with `withScenes` the
  // document of every loaded scene of the content; then reading with resolving.
  bool open(const char* folder, bool withScenes);
  // Reading: the scene's document, read again from "<folder>/<scene>.sav" (left as it was when that
  // cannot be read); the caller makes it current.
  pugi::xml_document* sceneDocument(const char* sceneName);
  // Writing: "global.sav" and every scene document with nodes (of a loaded scene) are handed to the
  // content's save queue as files of the folder's next set, which is then closed (files of the folder
  // queued before, such as the task states, join the same set); without a content they are written at once
  // as the folder's next set. Every document is emptied. False when a set written at once failed.
  bool save();

  // The text of a document as saved: one node per line, tab indents, no declaration.
  static std::string printDocument(const pugi::xml_document& document);
  // "vtNumber" and the other names of the value kinds a save document types; null for other kinds.
  static const char* valueKindName(EValueKind kind);
  // The shortest text that reads back as exactly this float: "%.*g" with the fewest digits from 6 to 9.
  static std::string floatText(float value);
  // The same into `out` (at least 32 bytes); its length.
  static int floatText(float value, char* out);
  // Reads a save archive into `document`; damaged or unparseable files leave it as it was (and are
  // copied to "<name>.bck"). False then, or when the file is missing.
  static bool readSavFile(pugi::xml_document* document, const char* path);

  // The cursor.
  pugi::xml_node current() const { return currentNode; }
  void setCurrent(pugi::xml_node node) {
    currentNode = node;
    forgetKeys();
  }
  pugi::xml_document& globalDocument() { return global; }
  // Writing: runs `op`, which appends its element. Reading: runs `op` with the child named `name` of the
  // current node made current, then restores the cursor; nothing (false) when there is none. Entries are
  // read in the order they were written, so the search starts after the child the previous key of the
  // same node found and wraps around: the first child of that name wherever names are unique.
  template <class Op>
  bool keyed(const char* name, Op op) {
    if (writing) {
      op();
      return true;
    }
    const pugi::xml_node found = childAfterLastKey(name);
    if (!found) return false;
    const pugi::xml_node keptParent = keyParent, keptKey = lastKey;
    withCurrent(found, op);
    keyParent = keptParent;
    lastKey = keptKey;
    return true;
  }
  // Writing: appends an element named `name` and makes it current for `op`. Reading: makes the first
  // child named `name` current for `op`, when there is one. The cursor is restored afterwards.
  template <class Op>
  bool node(const char* name, Op op) {
    if (!writing) return currentNode && withCurrent(currentNode.child(name), op);
    if (!canWrite()) return false;
    const pugi::xml_node kept = currentNode;
    beginElement(name);
    op();
    endElement();
    currentNode = kept;
    return true;
  }
  // Writing: an attribute of the element just begun (before its children).
  void addAttribute(const char* name, const char* value);
  void addAttribute(const char* name, int64_t value);

  // Writing as text: until endText, the elements written are appended to `out` as the printed document
  // holding them would show them (printDocument), in place of nodes under the current node.
  void beginText(std::string* out);
  void endText();
  bool writesText() const { return text != nullptr; }

  // Typed entries; `name` null selects the default element name.
  bool serializeChar(uint8_t* field, const char* name = nullptr);
  bool serializeInt(int32_t* field, const char* name = nullptr);
  bool serializeFloat(float* field, const char* name = nullptr);
  bool serializeBool(uint8_t* field, const char* name = nullptr);
  bool serializeString(const char** field, const char* name = nullptr);
  bool serializeTime(uint64_t* field, const char* name = nullptr);
  bool serializeElementRef(ESceneElement** field, const char* name = nullptr);
  bool serializeGroupRef(ESceneGroup** field, const char* name = nullptr);
  bool serializeSceneRef(HoScene** field, const char* name = nullptr);
  bool serializeInventoryItemRef(EInventoryItem** field, const char* name = nullptr);
  bool serializeSound(HoSound** field, const char* name = nullptr);
  bool serializeFunctionRef(HoScriptFunction** field, const char* name = nullptr);
  bool serializeTaskRef(HoScriptTask** field, const char* name = nullptr);
  bool serializeSignalRef(HoScriptSignal** field, const char* name = nullptr);
  bool serializeValue(EValue* value, const char* name = nullptr);
  // The value behind `field`, created from the value pool when reading finds it empty.
  bool serializeValuePtr(EValue** field, const char* name = nullptr);
  // Reading: at most `count` elements from the children of the current node.
  bool serializeValueArray(EValueArray* array, int count);
  // Objects: the element of the object, made current while the object's own XML operation runs.
  bool serializeScene(HoScene* scene);
  bool serializeElement(ESceneElement* element);
  bool serializeInventoryItem(EInventoryItem* item);
  bool serializeTask(HoScriptTask* task);
  bool serializeVariable(HoScriptVariable* variable, const char* name = nullptr);
  bool serializeHoItem(HoSceneHOItem* item, const char* entryName);
  bool serializeHoInfo(HoSceneElementHoInfo* info, const char* entryName);

  void addKnownScene(HoScene* scene);
  // Where missing values read into arrays come from; the content's pool when not set.
  void setValuePool(EValueBlockPool* pool) { resolver.valuePool = pool; }
  EValueBlockPool* getValuePool() const { return resolver.valuePool; }

  // Fields in the documented order.
  uint8_t writing = 0;
  uint8_t resolving = 0;
  std::string folder;
  pugi::xml_node currentNode;
  EContent* content;
  pugi::xml_document global;
  std::map<std::string, pugi::xml_document> sceneDocuments;
  // Scene documents written as text (beginText), by scene name; saved like the documents.
  std::map<std::string, std::string> sceneTexts;

 private:
  bool canWrite() const { return text || currentNode; }
  // Writing: an element begun under the current node (made current) or in the text; ended.
  bool beginElement(const char* name);
  void endElement();
  // An element with its "type" and one or two attributes.
  void writeEntry(const char* element, const char* type, const char* attribute, const char* value,
                  const char* secondAttribute = nullptr, const char* secondValue = nullptr);
  template <class T, class Names, class Find>
  bool reference(T** field, const char* name, const char* defaultName, const char* type, const char* firstAttribute,
                 const char* secondAttribute, Names names, Find find);
  HoSaveResolver& names();
  // Reading: the child of the current node named `name`, searched from after the last key found there.
  pugi::xml_node childAfterLastKey(const char* name);
  void forgetKeys();
  // `op` with `found` as the current node, then the cursor as it was; false when `found` is empty.
  template <class Op>
  bool withCurrent(pugi::xml_node found, Op op) {
    if (!found) return false;
    pugi::xml_node kept = currentNode;
    currentNode = found;
    op();
    currentNode = kept;
    return true;
  }
  // Writing: the object's element (`type` and `name` attributes when given) made current for `op`.
  // Reading: `op` with the cursor unchanged.
  template <class Op>
  bool objectEntry(const char* element, const char* type, const char* objectName, Op op);
  // Reads the file `name` of the folder's current set into `document`; a damaged file leaves it as it was
  // and is copied beside the sets as "<name>.bck".
  bool readSetFile(pugi::xml_document* document, const std::string& name);

  HoSaveResolver resolver{nullptr};
  // Writing as text: the output and the elements begun and not ended.
  struct OpenElement {
    const char* name;
    bool hasChildren;
  };
  std::string* text = nullptr;
  std::vector<OpenElement> openElements;
  // The node whose child `lastKey` was the last one `keyed` found.
  pugi::xml_node keyParent;
  pugi::xml_node lastKey;
  int valueDepth = 0;
};
