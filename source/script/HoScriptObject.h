// A script object: a named bag of values built by scripts at run time, which can be written to a key-value
// store file of its own and read back from it.
#pragma once

#include <set>
#include <string>

#include "core/EValue.h"
#include "script/HoScriptMembers.h"

class HoScriptContext;
class XMLDataStore;

// Objects and arrays nested deeper than this are neither walked nor stored: a deeper chain (or one that
// loops back on itself) would run the stack out.
constexpr int kMaxObjectNesting = 64;
// The largest index of a script array, written by a script or restored from a store: a larger one would
// make a gigantic array out of one number.
constexpr int kMaxArrayIndex = 1000000;

class HoScriptObject {
 public:
  virtual ~HoScriptObject() = default;

  // Storage of a named property (the name is interned); created when asked, else null when absent.
  virtual EValue* getProperty(const char* name, bool create);

  void init(HoScriptContext* context, const char* internedName);
  // Empties the object: nested objects (also inside arrays) are reset first, array slots and every
  // property set to none, then all properties removed. The value slot keeps its value.
  void reset();

  const char* name = nullptr;
  EValue value;               // written by writing to the object itself
  EValue* ownValue = nullptr; // kind 19, referring to the object
  HoScriptContext* owner = nullptr;
  EValue ownValueCell;
  HoScriptMembers properties;
  // The array bases met while the object is restored from its store; empty outside a restore.
  std::set<std::string> restoreMap;

 private:
  void resetNested(int depth);
  uint8_t resetting = 0;
};

// The stored text of a value: its kind code, '|', and its text form.
void formatStoredValue(HoScriptContext* context, const EValue* value, std::string& text);
// A value from its stored text, none when the text cannot be restored; `context` resolves the names.
void parseStoredValue(HoScriptContext* context, EValue* value, const char* text);

// Writes every property but "is_loaded" and "is_saved" into the store: nested objects as nested stores,
// arrays as "name.index" keys of their non-empty slots, other values as their stored text.
void writeObjectToStore(HoScriptObject* object, XMLDataStore* store);
// Sets the properties of the object from the keys of the store, in document order (arrays from the
// "name.index" keys, nested stores as new anonymous objects).
void restoreObjectFromStore(HoScriptObject* object, XMLDataStore* store, int depth);

// Queues the object for writing to "<folder>/<storeName>_store.xml" (the state folder when the folder is
// empty): "is_saved" becomes 0 and, with `incrementRevision`, "save_revision" goes up by one; the keys
// are taken from the object now and written by the save manager's worker, after which "is_saved"
// becomes 1 on the thread that runs the scripts. False when nothing was queued.
bool queueScriptObjectSave(HoScriptObject* object, const char* storeName, const char* folder,
                           bool incrementRevision);
// Reads the object's properties back from its store now ("is_loaded" 1 on success). A store that cannot
// be read is replaced by an empty one and false returned. An outdated store calls the owner script's
// "deprecated_save" (object name, stored version, current version).
bool readObjectFromStore(HoScriptObject* object, const char* storeName, const char* folder);
