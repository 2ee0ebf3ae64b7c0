// Storage for small objects that come and go with every move of a board (effects, list nodes): a freed
// block is kept, per size class and per thread, for the next object of its size, and given back to the
// system when the thread ends.
#pragma once

#include <cstddef>

void* recycledAllocate(std::size_t size);
void recycledFree(void* memory, std::size_t size);
