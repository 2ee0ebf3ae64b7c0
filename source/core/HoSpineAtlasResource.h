// One skeletal animation shared by every element that shows it: the texture atlas of the skeleton and the
// skeleton data read from its JSON file beside it (resource kind 8, loaded on every first use).
#pragma once

#include <string>

#include "core/HoResource.h"

namespace skel {
struct FileHooks;
class Atlas;
class SkeletonData;
class SkeletonJson;
}  // namespace skel

class HoSpineAtlasResource : public HoResource {
 public:
  HoSpineAtlasResource() { kind = HO_RESOURCE_SPINE_ATLAS; }
  ~HoSpineAtlasResource() override;

  // Disposes of the JSON reader, the skeleton data and the atlas.
  void release(HoResourceManager* manager) override;
  int getLoadMode() override { return 2; }
  // Reads "NAME.atlas" (else "NAME0.5.atlas") and "NAME.json"; a JSON file that cannot be read or parsed
  // is reported through the application's error hook and leaves the resource empty.
  void load(HoResourceManager* manager) override;
  void unload(HoResourceManager* manager) override { release(manager); }

  skel::Atlas* atlas = nullptr;
  skel::SkeletonJson* jsonReader = nullptr;
  skel::SkeletonData* skeletonData = nullptr;
  // The runtime's text for the last load that left the resource empty; empty after a good load.
  std::string lastError;
};

// The runtime's file hook: a malloc'd copy of a data file (archives first, then the data folder) and its
// length, or null when it cannot be read.
char* spineReadFile(const char* path, int* length);
// The hooks atlases are read with: spineReadFile, and every page gets the resource manager's texture of its
// path (found or created, not acquired); disposing of a page leaves its texture alone.
const skel::FileHooks& spineFileHooks();
