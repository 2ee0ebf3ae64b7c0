/*
 * Pools strings for the array of string buffer blocks. Each text is copied with its NUL into the
 * first block that still has room. The returned pointer points into that block, and growing the
 * array moves only the block pointers, not the blocks.
 */
#include "core/EArray.h"

#include <cstddef>
#include <new>

#include "core/EStringBufferInstance.h"

template <>
const char* EArray<EStringBufferInstance*, 0>::storeString(const char* text) {
  if (!text) return nullptr;
  const size_t length = std::strlen(text);
  EStringBufferInstance* block = nullptr;
  for (int i = 0; i < count && !block; i++)
    if (data[i]->used + length + 1 < EStringBufferInstance::kSize) block = data[i];
  if (!block) {
    // A text too long for a block gets a block of its own, sized to fit and marked full.
    const bool oversized = length + 1 >= EStringBufferInstance::kSize;
    const size_t bytes = oversized ? offsetof(EStringBufferInstance, text) + length + 1 : sizeof(EStringBufferInstance);
    // Raw allocation: only `used` is set, and the text area keeps whatever bytes were there.
    block = static_cast<EStringBufferInstance*>(::operator new(bytes));
    block->used = 0;
    add(block);
    if (oversized) {
      std::memcpy(block->text, text, length + 1);
      // Setting used to kSize keeps every later text out of this block in the search above.
      block->used = EStringBufferInstance::kSize;
      return block->text;
    }
  }
  char* copy = block->text + block->used;
  std::memcpy(copy, text, length + 1);
  block->used += static_cast<uint32_t>(length + 1);
  return copy;
}
