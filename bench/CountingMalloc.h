// Counts the calls that allocate (malloc, realloc, calloc) made by the program that includes this header, in
// g_allocations. Include it in one file of a benchmark program only.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_realloc(void* memory, size_t size);
void* __libc_calloc(size_t count, size_t size);
void __libc_free(void* memory);
}

inline uint64_t g_allocations = 0;

extern "C" void* malloc(size_t size) {
  g_allocations++;
  return __libc_malloc(size);
}
extern "C" void* realloc(void* memory, size_t size) {
  g_allocations++;
  return __libc_realloc(memory, size);
}
extern "C" void* calloc(size_t count, size_t size) {
  g_allocations++;
  return __libc_calloc(count, size);
}
extern "C" void free(void* memory) { __libc_free(memory); }
