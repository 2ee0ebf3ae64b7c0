// File-system queries for the resource layer: stat, and path lookup that falls back to matching each
// component ignoring letter case when the exact path does not exist.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct HostFileStat {
  bool isFolder = false;
  int64_t modificationTime = 0;  // seconds since 1970
  uint64_t size = 0;
};

// Stat of `path` as given (no case fallback).
bool hostStatExact(const char* path, HostFileStat* out);

// Writes to `out` the existing path that `path` names: `path` itself when it exists, else the path whose
// components match its components ignoring case. False when no such path exists or it does not fit.
bool hostResolvePathNoCase(const char* path, char* out, size_t capacity);

// Stat with the case fallback.
bool hostStatNoCase(const char* path, HostFileStat* out);

// fopen with the case fallback (for reading modes).
FILE* hostOpenFileNoCase(const char* path, const char* mode);
