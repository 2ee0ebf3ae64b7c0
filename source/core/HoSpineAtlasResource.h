// One skeletal animation shared by every element that shows it: the texture atlas of the skeleton and the
// skeleton data read from its JSON file beside it (resource kind 8, loaded on every first use).
#pragma once

#include <string>

#include "core/HoResource.h"

namespace skel {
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
