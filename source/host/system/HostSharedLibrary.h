// Shared libraries loaded at run time, so that a program maps a library only once it uses what the library
// does. A library stays loaded for the life of the process.
#pragma once

#include <string>

// Loads a library: a soname, searched for as the system's loader does, or a path. Null with `*error` (when
// given) set to the loader's message when it cannot be loaded.
void* hostLoadLibrary(const char* name, std::string* error);

// The address of the symbol `name` in a loaded library, or null.
void* hostLibrarySymbol(void* library, const char* name);

// The value of an environment setting, or null; always null in a process that runs with more rights than
// its user's (set-user-ID), so that a setting cannot pick what such a process loads.
const char* hostTrustedSetting(const char* name);
