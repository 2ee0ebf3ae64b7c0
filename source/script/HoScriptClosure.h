// A block kept for later: the command that made it, its task, the local frame it belongs to and a copy
// of that frame's values. Made with new by a handler, deleted by whoever ran it.
#pragma once

#include <cstdint>

#include "core/EArray.h"
#include "core/EValue.h"

class HoScriptBlock;
class HoScriptCommand;
class HoScriptContext;
class HoScriptSignal;
class HoScriptTask;
struct HoScriptState;

class HoScriptClosure {
 public:
  // Copies the values of the frame block's locals, in frame order.
  HoScriptClosure(HoScriptContext* context, HoScriptCommand* command, HoScriptBlock* block, HoScriptTask* task,
                  HoScriptBlock* frameBlock, bool fx);
  // Leaves every holder: its task's pending closures, its task's scene list, its context's timed and
  // wait lists and any collection being run.
  ~HoScriptClosure();
  HoScriptClosure(const HoScriptClosure&) = delete;
  HoScriptClosure& operator=(const HoScriptClosure&) = delete;

  // Runs the block with the closure's task current, in its frame as it was when the closure was made;
  // the current task and block are restored afterwards and the closure leaves its task's pending list.
  // A detached closure does nothing.
  void run();
  // Leaves every holder and forgets its context and task for good (its context is going away while
  // something else still holds the closure).
  void detach();
  // Exchanges the frame's values with the saved ones.
  void swapLocals();

  HoScriptContext* context;
  HoScriptCommand* command;
  HoScriptBlock* block;
  HoScriptTask* task;
  HoScriptBlock* frameBlock;
  EArray<EValue, 0> savedLocals;
  int32_t countdown = 0;
  HoScriptSignal* awaitedSignal = nullptr;
  uint8_t fx;
  uint8_t listedWithScene = 0;  // also in its task's scene's closure list (lazy loading)
  int32_t status = 0;           // 100 while it waits for a skeletal animation's end, 101 once it came

 private:
  friend class HoScriptContext;
  HoScriptState* m_state;
  HoScriptClosure* m_previous = nullptr;  // the state's list of live closures
  HoScriptClosure* m_next = nullptr;
};

// Runs the closure and deletes it; it leaves its task's scene list before it runs.
void runAndDeleteClosure(HoScriptClosure* closure);

// Deletes every closure of the list (each leaving its other holders) and empties it.
template <>
void EArray<HoScriptClosure*, 0>::deleteAll();

// Closures taken out of a list to be run after the walk. Registered with the state while it lives, so a
// closure deleted before its turn is dropped from it. Holds a few on the stack before it allocates.
struct HoScriptClosureBatch {
  explicit HoScriptClosureBatch(HoScriptState* state);
  ~HoScriptClosureBatch();
  HoScriptClosureBatch(const HoScriptClosureBatch&) = delete;
  HoScriptClosureBatch& operator=(const HoScriptClosureBatch&) = delete;

  void add(HoScriptClosure* closure);
  HoScriptClosure* at(int index) const { return index < kInline ? inlineItems[index] : overflow[index - kInline]; }
  // Clears every entry holding the closure.
  void forget(HoScriptClosure* closure);

  static constexpr int kInline = 16;
  HoScriptClosure* inlineItems[kInline];
  EArray<HoScriptClosure*, 0> overflow;
  int count = 0;
  HoScriptState* state;
  HoScriptClosureBatch* next;
};
