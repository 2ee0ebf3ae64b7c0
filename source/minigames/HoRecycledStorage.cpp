/*
 * Keeps freed small blocks on per-thread free lists, one list per 16-byte size class.
 * recycledAllocate pops a block of the request's class or allocates the full class size, and
 * recycledFree pushes the block back. Callers must pass the same size to free as they did to
 * allocate, so the block returns to the class it was sized for.
 */
#include "minigames/HoRecycledStorage.h"

#include <new>

namespace {

// Freed blocks by size class (16-byte steps up to 512 bytes).
struct RecycledStorage {
  static constexpr std::size_t kStep = 16, kClasses = 32;
  struct Block {
    // The link is stored inside the freed block itself, which always holds at least 16 bytes.
    Block* next;
  };
  Block* free[kClasses] = {};
  ~RecycledStorage() {
    for (Block*& head : free)
      while (head) {
        Block* block = head;
        head = block->next;
        ::operator delete(block);
      }
  }
  // Sizes 0 to 16 give class 0, 17 gives 1 and 512 gives 31, while 513 gives 32, which is past the
  // last class and so goes to plain new and delete.
  static std::size_t classOf(std::size_t size) { return size == 0 ? 0 : (size + kStep - 1) / kStep - 1; }
};

thread_local RecycledStorage t_storage;

}  // namespace

void* recycledAllocate(std::size_t size) {
  const std::size_t index = RecycledStorage::classOf(size);
  if (index >= RecycledStorage::kClasses) return ::operator new(size);
  if (RecycledStorage::Block* block = t_storage.free[index]) {
    t_storage.free[index] = block->next;
    return block;
  }
  // The whole class size is allocated so that any block in the list can serve any later request of
  // its class, e.g. 40 bytes is class 2, which allocates 48.
  return ::operator new((index + 1) * RecycledStorage::kStep);
}

void recycledFree(void* memory, std::size_t size) {
  if (!memory) return;
  const std::size_t index = RecycledStorage::classOf(size);
  if (index >= RecycledStorage::kClasses) {
    ::operator delete(memory);
    return;
  }
  auto* block = static_cast<RecycledStorage::Block*>(memory);
  block->next = t_storage.free[index];
  t_storage.free[index] = block;
}
