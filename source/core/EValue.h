// The script value: a payload (number, text, reference or 64-bit count) and a kind code.
#pragma once

#include <cstdint>

#include "core/EArray.h"

class ESceneElement;
class ESceneGroup;
class HoScene;
class EInventoryItem;
class HoSound;
class HoScriptFunction;
class HoScriptTask;
class HoScriptSignal;
class HoScriptBlock;
class HoScriptVariable;
class HoScriptObject;
struct EValue;
struct EValueIndexing;
struct EValueProperty;
struct EValueSceneObject;

// Kind codes; 3 and 20 are never used.
enum class EValueKind : int32_t {
  None = 0,
  Number = 1,
  Text = 2,
  Element = 4,
  Group = 5,
  Scene = 6,
  InventoryItem = 7,
  Sound = 8,
  Function = 9,
  Task = 10,
  Signal = 11,
  Block = 12,
  Variable = 13,
  Array = 14,
  Indexing = 15,
  Property = 16,
  SceneObject = 17,
  Name = 18,
  Object = 19,
  Time = 21,
};

using EValueArray = EArray<EValue*, 0>;

struct EValue {
  union {
    float number;
    const char* text;
    void* pointer;
    uint64_t time;  // kind 21 only: the whole 64-bit count
  };
  EValueKind kind;

  EValue() : time(0), kind(EValueKind::None) {}

  bool isNone() const { return kind == EValueKind::None; }
  bool is(EValueKind k) const { return kind == k; }
  // A number equal to `n` (no other kind compares equal).
  bool isNumber(float n) const { return kind == EValueKind::Number && number == n; }
  void clear() {
    time = 0;
    kind = EValueKind::None;
  }
  // The payload is written in one store: a later copy of the whole value then reads it back at once, where
  // two narrower stores would make that read wait for both.
  void setNumber(float value) {
    EValue payload;
    payload.number = value;
    time = payload.time;
    kind = EValueKind::Number;
  }
  void setText(const char* value) {
    time = 0;
    text = value;
    kind = EValueKind::Text;
  }
  void setPointer(EValueKind k, const void* value) {
    time = 0;
    pointer = const_cast<void*>(value);
    kind = k;
  }
  // An inventory item is held as its EInventoryItem.
  void setInventoryItem(EInventoryItem* item) { setPointer(EValueKind::InventoryItem, item); }
  void setTime(uint64_t count) {
    time = count;
    kind = EValueKind::Time;
  }

  static EValue makeNumber(float value) {
    EValue v;
    v.setNumber(value);
    return v;
  }
  static EValue makeInventoryItem(EInventoryItem* item) {
    EValue v;
    v.setInventoryItem(item);
    return v;
  }
  static EValue makeText(const char* value) {
    EValue v;
    v.setText(value);
    return v;
  }
  static EValue makePointer(EValueKind k, const void* value) {
    EValue v;
    v.setPointer(k, value);
    return v;
  }

  // Typed payloads; null unless the kind matches.
  template <typename T>
  T* as(EValueKind k) const {
    return kind == k ? static_cast<T*>(pointer) : nullptr;
  }
  ESceneElement* asElement() const { return as<ESceneElement>(EValueKind::Element); }
  ESceneGroup* asGroup() const { return as<ESceneGroup>(EValueKind::Group); }
  HoScene* asScene() const { return as<HoScene>(EValueKind::Scene); }
  EInventoryItem* asInventoryItem() const { return as<EInventoryItem>(EValueKind::InventoryItem); }
  HoSound* asSound() const { return as<HoSound>(EValueKind::Sound); }
  HoScriptFunction* asFunction() const { return as<HoScriptFunction>(EValueKind::Function); }
  HoScriptTask* asTask() const { return as<HoScriptTask>(EValueKind::Task); }
  HoScriptSignal* asSignal() const { return as<HoScriptSignal>(EValueKind::Signal); }
  HoScriptBlock* asBlock() const { return as<HoScriptBlock>(EValueKind::Block); }
  HoScriptVariable* asVariable() const { return as<HoScriptVariable>(EValueKind::Variable); }
  HoScriptObject* asObject() const { return as<HoScriptObject>(EValueKind::Object); }
  EValueArray* getArray() const { return as<EValueArray>(EValueKind::Array); }
  const char* asText() const { return kind == EValueKind::Text ? text : nullptr; }
};

// The number of a value; the fallback for a value that is not a number (or none).
inline float numberOr(const EValue& value, float fallback) {
  return value.kind == EValueKind::Number ? value.number : fallback;
}
inline float numberOr(const EValue* value, float fallback) { return value ? numberOr(*value, fallback) : fallback; }
// The number of a value, 0 when it is not a number.
inline float numberOf(const EValue& value) { return numberOr(value, 0.0f); }

// A value that is there and is the number 1 (a script's on switch).
inline bool isNumberOne(const EValue* value) { return value && value->isNumber(1); }
