// What the skeletal-animation runtime asks of its host: whole files, and a texture for every atlas page.
#pragma once

namespace skel {

struct AtlasPage;

struct FileHooks {
  // A copy of the whole file made with malloc (the runtime frees it with free) and its length; null when
  // the file cannot be read.
  char* (*readFile)(const char* path, int* length) = nullptr;
  // Called for every page while an atlas is read, with the page's path; may set page->texture.
  void (*createPageTexture)(AtlasPage* page, const char* path) = nullptr;
  // Called for every page when its atlas is destroyed.
  void (*disposePageTexture)(AtlasPage* page) = nullptr;
};

}  // namespace skel
