// File-system queries for the resource layer: stat, and path lookup that falls back to matching each
// component ignoring letter case when the exact path does not exist. Below the game's data folder the
// names of each folder are read once for these lookups and kept until the engine writes there.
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

// The folder whose names are kept for the lookups below (its own and those of every folder under it, each
// read on its first lookup); empty or null keeps none. Setting it drops what was kept. A change noted by
// `hostNoteWrite` in the kept folder (or of a folder above it) drops them too.
void hostKeepFolderNames(const char* folder);

// A span of lookups on this thread (a load) that answer from the kept names alone below the kept folder: a
// name not among them is not looked for on the disk. At a folder's first use in a span its modification
// time is compared, and its names are read again when it changed, or when they were read within two
// seconds of its last change (a change in the same tick of the file system's clock leaves the time as it
// was); then they are trusted to the span's end. Outside a span, a path is tried as given first. Spans
// nest: the outermost one counts.
void hostBeginKeptLookups();
void hostEndKeptLookups();

// Stat with the case fallback.
bool hostStatNoCase(const char* path, HostFileStat* out);

// fopen with the case fallback (for reading modes).
FILE* hostOpenFileNoCase(const char* path, const char* mode);

// Opens for reading ("rb", with the case fallback) a file that is not a folder, and gives its size.
FILE* hostOpenRegularFileNoCase(const char* path, uint64_t* size);
