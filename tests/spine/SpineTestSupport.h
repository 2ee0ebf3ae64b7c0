// In-memory files for the skeletal-animation runtime's tests: a hook that reads from a table of texts and
// records the pages it was asked to texture.
#pragma once

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "spine/Atlas.h"
#include "spine/FileHooks.h"

struct MemoryFiles {
  static std::map<std::string, std::string>& files() {
    static std::map<std::string, std::string> table;
    return table;
  }
  static std::vector<std::string>& createdPages() {
    static std::vector<std::string> list;
    return list;
  }
  static int& disposedPages() {
    static int count = 0;
    return count;
  }
  static char* read(const char* path, int* length) {
    auto found = files().find(path);
    if (found == files().end()) return nullptr;
    char* copy = static_cast<char*>(std::malloc(found->second.size() + 1));
    std::memcpy(copy, found->second.data(), found->second.size());
    *length = static_cast<int>(found->second.size());
    return copy;
  }
  static void create(skel::AtlasPage* page, const char* path) {
    createdPages().push_back(path);
    page->texture = page;  // any non-null mark
  }
  static void dispose(skel::AtlasPage*) { disposedPages()++; }
  static skel::FileHooks hooks() {
    skel::FileHooks h;
    h.readFile = read;
    h.createPageTexture = create;
    h.disposePageTexture = dispose;
    return h;
  }
  static void reset() {
    files().clear();
    createdPages().clear();
    disposedPages() = 0;
  }
};
