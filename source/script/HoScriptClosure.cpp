/*
 * At construction a closure copies its frame's local values and links itself at the head of its
 * state's doubly linked list of live closures. Running swaps those values into the frame around
 * the block; detaching unlinks it from that list and from every holder. Batches chain themselves
 * on the state so that detach can null their entries, letting a walk skip closures deleted before
 * their turn.
 */
#include "script/HoScriptClosure.h"

#include <utility>

#include "SceneObjects/HoScene.h"
#include "script/HoScriptContext.h"

namespace {

// Removes the first entry equal to `value`; the last entry moves into its place.
template <class T>
void removeMovingLast(EArray<T, 0>& list, T value) {
  for (int i = 0; i < list.count; i++)
    if (list[i] == value) {
      // Order is not kept: the last entry fills the gap, so removal costs one move.
      list[i] = list[list.count - 1];
      list.count--;
      return;
    }
}

}  // namespace

HoScriptClosure::HoScriptClosure(HoScriptContext* owner, HoScriptCommand* maker, HoScriptBlock* body,
                                 HoScriptTask* currentTask, HoScriptBlock* frame, bool isFx)
    : context(owner), command(maker), block(body), task(currentTask), frameBlock(frame), fx(isFx ? 1 : 0) {
  if (frameBlock && frameBlock->frame) {
    ENamedArray<HoScriptVariable*>& locals = *frameBlock->frame;
    // A null local slot still gets a none value, so saved indices match frame indices.
    for (int i = 0; i < locals.count; i++) savedLocals.add(locals[i] ? *locals[i]->value : EValue());
  }
  m_state = context->state();
  m_next = m_state->closures;
  if (m_next) m_next->m_previous = this;
  m_state->closures = this;
}

HoScriptClosure::~HoScriptClosure() { detach(); }

void HoScriptClosure::detach() {
  // A null state marks a detached closure, so a second detach, or the destructor after one, does
  // nothing.
  if (!m_state) return;
  if (task) {
    task->pendingClosures.removeValue(this);
    HoScene* taskScene = task->owner ? task->owner->scene : nullptr;
    if (listedWithScene && taskScene) taskScene->pendingClosures.removeValue(this);
  }
  removeMovingLast(context->timedClosures, this);
  removeMovingLast(context->waitClosures, this);
  for (HoScriptClosureBatch* batch = m_state->batches; batch; batch = batch->next) batch->forget(this);
  // Without a previous entry this closure is the list head, so the head moves on to the next one.
  if (m_previous)
    m_previous->m_next = m_next;
  else
    m_state->closures = m_next;
  if (m_next) m_next->m_previous = m_previous;
  m_previous = m_next = nullptr;
  m_state = nullptr;
  context = nullptr;
  task = nullptr;
  listedWithScene = 0;
  awaitedSignal = nullptr;
}

void HoScriptClosure::swapLocals() {
  if (!frameBlock || !frameBlock->frame) return;
  ENamedArray<HoScriptVariable*>& locals = *frameBlock->frame;
  // Only the shorter of the two counts is swapped, so a frame whose size differs from the copy's
  // stays within bounds.
  int n = savedLocals.count < locals.count ? savedLocals.count : locals.count;
  for (int i = 0; i < n; i++)
    if (locals[i]) std::swap(*locals[i]->value, savedLocals[i]);
}

void HoScriptClosure::run() {
  if (!m_state) return;
  HoScriptState* state = context->state();
  HoScriptTask* savedTask = state->currentTask;
  HoScriptBlock* savedBlock = state->currentBlock;
  context->setCurrentTask(task);
  state->currentBlock = frameBlock;
  // Swap in, run, swap back: the block's changes end up in savedLocals for a later run, and the
  // frame gets back the values it had before.
  swapLocals();
  if (block) block->run(context);
  swapLocals();
  state->currentBlock = savedBlock;
  context->setCurrentTask(savedTask);
  if (task) task->pendingClosures.removeValue(this);
}

template <>
void EArray<HoScriptClosure*, 0>::deleteAll() {
  while (count > 0) {
    // The count drops before the delete, so a destructor that removes entries from this list no
    // longer finds this one.
    HoScriptClosure* closure = data[--count];
    delete closure;  // may take entries of this list out as it leaves its holders
  }
  freeStorage();
}

HoScriptClosureBatch::HoScriptClosureBatch(HoScriptState* owner) : state(owner), next(owner->batches) {
  state->batches = this;
}

// Unlinking by restoring next assumes batches end in the reverse order of their creation.
HoScriptClosureBatch::~HoScriptClosureBatch() { state->batches = next; }

void HoScriptClosureBatch::add(HoScriptClosure* closure) {
  if (count < kInline)
    inlineItems[count] = closure;
  else
    overflow.add(closure);
  // The count covers inline and overflow entries alike; at() splits by kInline.
  count++;
}

void HoScriptClosureBatch::forget(HoScriptClosure* closure) {
  for (int i = 0; i < count; i++) {
    if (at(i) != closure) continue;
    // Entries are nulled rather than removed so that indices held by a running walk stay valid;
    // every match is cleared.
    if (i < kInline)
      inlineItems[i] = nullptr;
    else
      overflow[i - kInline] = nullptr;
  }
}
