/*
 * Loads skeletal animations for the resource manager. The atlas is read by the runtime with hooks
 * that read files through the engine's file buffer and take page textures from the manager; the
 * skeleton JSON is read after it. load ends in one of two states: atlas and skeleton data present
 * with an empty lastError, or everything released with lastError holding the reason. getSpineAtlas
 * finds or creates the resource under the table lock without loading it.
 */
#include "core/HoSpineAtlasResource.h"

#include <cstdlib>
#include <cstring>

#include "core/EFileBuffer.h"
#include "core/HoApplication.h"
#include "core/HoResourceManager.h"
#include "spine/Atlas.h"
#include "spine/FileHooks.h"
#include "spine/SkeletonData.h"
#include "spine/SkeletonJson.h"

namespace {

void createPageTexture(skel::AtlasPage* page, const char* path) {
  HoResourceManager* manager = HoResourceManager::current();
  // Without a current manager, the page gets no texture.
  page->texture = manager ? manager->getTexture(path, 0, true) : nullptr;
}

// Nothing is freed here because page textures stay with the manager.
void disposePageTexture(skel::AtlasPage*) {}

}  // namespace

char* spineReadFile(const char* path, int* length) {
  EFileBuffer file;
  if (!path || !file.load(path)) return nullptr;
  // At least one byte is allocated, so an empty file still gives a non-null buffer; the caller
  // frees it with free.
  char* copy = static_cast<char*>(std::malloc(file.size > 0 ? file.size : 1));
  if (!copy) return nullptr;
  std::memcpy(copy, file.data, file.size);
  if (length) *length = static_cast<int>(file.size);
  return copy;
}

const skel::FileHooks& spineFileHooks() {
  static const skel::FileHooks hooks = [] {
    skel::FileHooks h;
    h.readFile = spineReadFile;
    h.createPageTexture = createPageTexture;
    h.disposePageTexture = disposePageTexture;
    return h;
  }();
  return hooks;
}

HoSpineAtlasResource::~HoSpineAtlasResource() { release(nullptr); }

void HoSpineAtlasResource::release(HoResourceManager*) {
  delete jsonReader;
  jsonReader = nullptr;
  delete skeletonData;
  skeletonData = nullptr;
  delete atlas;
  atlas = nullptr;
}

void HoSpineAtlasResource::load(HoResourceManager*) {
  // Releasing first means a second load does not leak the previous atlas or skeleton.
  release(nullptr);
  lastError.clear();
  const std::string base = name ? name : "";
  std::string atlasPath = base + ".atlas";
  const std::string jsonPath = base + ".json";
  const skel::FileHooks& hooks = spineFileHooks();
  atlas = skel::Atlas::readFile(atlasPath.c_str(), hooks, &lastError);
  if (!atlas) {
    // A half-resolution atlas of the same name; when there is none either, the first error stands.
    const std::string firstError = lastError;
    // Example: "hero.atlas" becomes "hero0.5.atlas". The name is cut at the first ".atlas" it
    // contains.
    atlasPath = atlasPath.substr(0, atlasPath.find(".atlas")) + "0.5.atlas";
    atlas = skel::Atlas::readFile(atlasPath.c_str(), hooks, &lastError);
    if (!atlas) {
      lastError = firstError;
      return;
    }
  }
  jsonReader = new skel::SkeletonJson(atlas, 1.0f);
  int length = 0;
  char* text = spineReadFile(jsonPath.c_str(), &length);
  if (!text) {
    jsonReader->setError("Unable to read skeleton file: " + jsonPath);
  } else {
    // A negative length is clamped to 0 before it becomes a size.
    skeletonData = jsonReader->readSkeletonData(text, static_cast<size_t>(length > 0 ? length : 0));
    std::free(text);
  }
  if (skeletonData) {
    // On success the reader is no longer needed; only the atlas and the skeleton data are kept.
    delete jsonReader;
    jsonReader = nullptr;
    lastError.clear();
    return;
  }
  // The error is reported only when the reader has a text for it, and the message names the atlas
  // path that was actually read.
  if (!jsonReader->error().empty()) {
    lastError = jsonReader->error();
    const std::string message = "Error parsing animation: " + atlasPath + " (" + lastError + ")";
    if (HoApplication* application = HoApplication::instance()) application->reportError(message.c_str());
  }
  // The atlas is dropped too, so a failed skeleton never leaves a half-loaded resource.
  release(nullptr);
}

HoSpineAtlasResource* HoResourceManager::getSpineAtlas(const char* resourceName) {
  HostLockGuard guard(tableLock());
  // A resource of another kind under the same name is never handed out as a skeleton.
  HoResource* found = findResource(resourceName);
  if (found && found->kind == HO_RESOURCE_SPINE_ATLAS) return static_cast<HoSpineAtlasResource*>(found);
  HoSpineAtlasResource* resource =
      newResource<HoSpineAtlasResource>(HO_POOL_SPINE_ATLASES, resourceName, HO_RESOURCE_SPINE_ATLAS);
  // A new resource starts empty and without an error; it is loaded only when acquired.
  resource->release(this);
  resource->lastError.clear();
  insert(resource);
  return resource;
}
