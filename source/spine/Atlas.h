// Text texture atlases: pages, one image file each, and the named regions packed into them.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "spine/FileHooks.h"

namespace skel {

struct AtlasPage {
  std::string name;  // image file name, relative to the atlas's folder
  int width = 0;
  int height = 0;
  void* texture = nullptr;  // what the host's page hook attached
};

struct AtlasRegion {
  std::string name;
  AtlasPage* page = nullptr;
  int x = 0, y = 0;           // top-left corner in the page, pixels
  int width = 0, height = 0;  // packed size before any rotation
  int originalWidth = 0, originalHeight = 0;  // the picture before its blank borders were trimmed
  int offsetX = 0, offsetY = 0;  // the packed part's place in the original, from its bottom-left corner
  bool rotate = false;           // packed turned 90 degrees counter-clockwise
  int index = -1;
  float u = 0, v = 0, u2 = 0, v2 = 0;  // page-relative texture coordinates of the packed rectangle
};

class Atlas {
 public:
  // Reads the atlas file at `path` through the hooks; null with `error` set when it cannot be read or
  // parsed. Page paths are the atlas's folder + "/" + the page name.
  static Atlas* readFile(const char* path, const FileHooks& hooks, std::string* error);
  // Parses atlas text; page paths are `folder` + "/" + the page name (the name alone for an empty folder).
  static Atlas* readText(const char* text, size_t length, const std::string& folder, const FileHooks& hooks,
                         std::string* error);
  // Hands every page to the page-dispose hook.
  ~Atlas();
  Atlas(const Atlas&) = delete;
  Atlas& operator=(const Atlas&) = delete;

  const AtlasRegion* findRegion(std::string_view name) const;

  std::vector<std::unique_ptr<AtlasPage>> pages;
  std::vector<AtlasRegion> regions;

 private:
  Atlas() = default;
  FileHooks hooks_;
};

}  // namespace skel
