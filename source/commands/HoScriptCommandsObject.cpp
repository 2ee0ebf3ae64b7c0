// Object, store and time commands: new_object, reset_obj, obj_to_store, store_to_obj, dump and the
// timestamps.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "SceneObjects/HoScene.h"
#include "commands/HoScriptCommands.h"
#include "host/system/HostClock.h"
#include "script/HoScriptCommandSupport.h"
#include "script/HoScriptNames.h"

namespace {

// Dump lines are formed in 499 bytes and value texts in 399, both cut rather than overrun.
constexpr size_t kDumpLine = 498;
constexpr size_t kDumpValue = 398;

// Yields null when parameter p can't be read; otherwise whatever asObject returns for the value,
// which every caller here tests for null before use.
HoScriptObject* objectParameter(HoScriptContext* context, HoScriptCommand* command, int p) {
  EValue* value = readParameter(context, command, p);
  return value ? value->asObject() : nullptr;
}

// Parameter p is the number 1.
bool flagParameter(HoScriptContext* context, HoScriptCommand* command, int p) {
  // A missing parameter reads as 0 and so is false; the 0.0001 tolerance lets 1.00005 count as
  // set, while 0.9 or 2 do not.
  return std::fabs(numberOr(readParameter(context, command, p), 0.0f) - 1.0f) <= 0.0001f;
}

// The store folder: the scene's folder when parameter p asks for it, else the default (empty).
const char* storeFolder(HoScriptContext* context, HoScriptCommand* command, int p) {
  // Without a scene the default folder is used even when the flag is set, and a null folder from
  // the scene also falls back to the default.
  const char* folder = flagParameter(context, command, p) && context->scene ? context->scene->getFolder() : nullptr;
  return folder ? folder : "";
}

// Writes an object tree as text lines through the context's error hook. The line and text buffers
// are reused for every line, and path holds the object and array pointers on the current walk from
// the root, so a value met again on its own chain is skipped rather than recursed forever.
class ObjectDump {
 public:
  explicit ObjectDump(HoScriptContext* running) : context(running) {}

  // The root goes on the path before its properties are walked, so a property that points back to
  // the root is listed but not entered again; the pop keeps the path empty between dumps.
  void object(HoScriptObject* dumped) {
    line = "Dumping object: ";
    line += dumped->name ? dumped->name : "";
    line += " (properties: " + std::to_string(dumped->properties.list.count) + ") Value: ";
    context->valueToText(dumped->ownValue, line);
    emit();
    path.push_back(dumped);
    properties(dumped, " - ");
    path.pop_back();
  }

 private:
  // One line per property that has a value: arrays show only a count, other values their text. An
  // object or array value is then walked with the prefix one dash longer, so depth shows as " - ",
  // " - - " and so on.
  void properties(HoScriptObject* dumped, const std::string& prefix) {
    ENamedArray<HoScriptVariable*>& list = dumped->properties.list;
    for (int i = 0; i < list.count; i++) {
      HoScriptVariable* property = list[i];
      const EValue* value = property ? property->value : nullptr;
      if (!value) continue;
      EValueArray* array = value->getArray();
      if (array) {
        // The count shown is one less than the array's count: an array with count 4 prints "Array
        // (3)".
        text = "Array (" + std::to_string(array->count - 1) + ")";
      } else {
        text.clear();
        context->valueToText(value, text);
      }
      cut(text, kDumpValue);
      line = prefix;
      line += property->name ? property->name : "";
      line += " : ";
      line += text;
      emit();
      // The object test comes first, so a value that is an object is never also walked as an
      // array.
      if (HoScriptObject* nested = value->asObject())
        nestedObject(nested, prefix + "- ");
      else if (array)
        elements(array, prefix + "- ");
    }
  }

  // Null and none elements are skipped. Objects get an index line and then their properties, inner
  // arrays are walked with no line of their own, and other values print as "[k]: text". Returns at
  // once when the array is already on the path or too deep.
  void elements(EValueArray* array, const std::string& prefix) {
    if (!enter(array)) return;
    for (int k = 0; k < array->count; k++) {
      const EValue* element = (*array)[k];
      if (!element || element->isNone()) continue;
      if (HoScriptObject* nested = element->asObject()) {
        line = prefix + " [" + std::to_string(k) + "] Object:\t" + (nested->name ? nested->name : "");
        emit();
        nestedObject(nested, prefix + "- ");
      } else if (EValueArray* inner = element->getArray()) {
        elements(inner, prefix + "- ");
      } else {
        line = prefix + " [" + std::to_string(k) + "]: ";
        text.clear();
        context->valueToText(element, text);
        cut(text, kDumpValue);
        line += text;
        emit();
      }
    }
    // Matches the push made by a successful enter; the early return above leaves the path
    // untouched.
    path.pop_back();
  }

  void nestedObject(HoScriptObject* nested, const std::string& prefix) {
    if (!enter(nested)) return;
    properties(nested, prefix);
    path.pop_back();
  }

  // False for an object or array already being written (it holds itself) or nested too deep.
  bool enter(const void* walked) {
    // The root counts as one entry, so the walk stops once more than kMaxObjectNesting objects and
    // arrays are open on the path.
    if (static_cast<int>(path.size()) > kMaxObjectNesting) return false;
    for (const void* p : path)
      if (p == walked) return false;
    path.push_back(walked);
    return true;
  }

  static void cut(std::string& out, size_t limit) {
    if (out.size() > limit) out.resize(limit);
  }

  void emit() {
    cut(line, kDumpLine);
    context->toErrorHook(line.c_str());
  }

  HoScriptContext* context;
  std::string line, text;
  // Objects and arrays share this list and are compared only by address.
  std::vector<const void*> path;
};

// Seconds since 1970 (UTC) as the timestamp text: the low 32 bits in unsigned decimal, interned.
const char* timestampText() {
  // Only the low 32 bits are kept: a clock value of 4294967301 becomes 5. At most 10 digits plus
  // the terminator fit the 16-byte buffer.
  const uint32_t seconds = static_cast<uint32_t>(hostWallClockSeconds());
  char text[16];
  std::snprintf(text, sizeof text, "%" PRIu32, seconds);
  // Interning gives a pointer that outlives the local buffer, which the result cell then holds.
  return scriptIntern(text);
}

}  // namespace

void cmdNewObject(HoScriptContext* context, HoScriptCommand* command) {
  // Nothing is written when the result cell can't be written or the object can't be made; the cell
  // keeps its old value.
  EValue* result = writeParameter(context, command, 0);
  if (!result) return;
  if (HoScriptObject* object = context->newAnonymousObject()) result->setPointer(EValueKind::Object, object);
}

void cmdResetObj(HoScriptContext* context, HoScriptCommand* command) {
  if (HoScriptObject* object = objectParameter(context, command, 0)) object->reset();
}

void cmdObjToStore(HoScriptContext* context, HoScriptCommand* command) {
  HoScriptObject* object = objectParameter(context, command, 0);
  EValue* name = readParameter(context, command, 1);
  if (!object || !name || !name->asText()) return;
  // Parameters: 0 object, 1 name (must be text), 2 the flag handed to the save, 3 whether to use
  // the scene's folder.
  queueScriptObjectSave(object, name->text, storeFolder(context, command, 3), flagParameter(context, command, 2));
}

void cmdStoreToObj(HoScriptContext* context, HoScriptCommand* command) {
  HoScriptObject* object = objectParameter(context, command, 0);
  EValue* name = readParameter(context, command, 1);
  if (!object || !name || !name->asText()) return;
  // Here the scene-folder flag is parameter 2, not 3 as in obj_to_store.
  readObjectFromStore(object, name->text, storeFolder(context, command, 2));
}

void cmdDump(HoScriptContext* context, HoScriptCommand* command) {
  // A fresh dumper for each call, so the cycle path always starts empty.
  if (HoScriptObject* object = objectParameter(context, command, 0)) ObjectDump(context).object(object);
}

void cmdGetTimestamp(HoScriptContext* context, HoScriptCommand* command) {
  if (EValue* result = writeParameter(context, command, 0)) result->setText(timestampText());
}

void cmdGetTimeSec(HoScriptContext* context, HoScriptCommand* command) {
  // Reads the stamp from parameter 1 and writes the elapsed seconds to parameter 0.
  EValue* stamp = readParameter(context, command, 1);
  const char* text = stamp ? stamp->asText() : nullptr;
  if (!text) return;
  // The fraction is dropped: "1000.9" reads as 1000, and with the clock at 1060 the result is 60.
  // A stamp reading as 0 leaves the result untouched. The difference is stored as a float, so past
  // 2^24 seconds it is no longer exact to the second.
  const double then = std::trunc(readDecimal(text));
  if (then == 0.0) return;
  EValue* result = writeParameter(context, command, 0);
  if (result) result->setNumber(static_cast<float>(static_cast<double>(hostWallClockSeconds()) - then));
}
