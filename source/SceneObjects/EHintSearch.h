// The search for the nearest scene where something can be done, over the scenes' task infos: sub-scenes
// count as part of their location, an active task that leads to another location costs one step, and the
// shallowest scene with hint work wins.
#pragma once

#include <cstdint>

class HoScene;
struct ETaskInfo;

struct EHintSearchResult {
  HoScene* scene = nullptr;
  int32_t depth = 0;
  HoScene* firstScene = nullptr;  // the first location on the way to the result
};

// 1 for a record without scene, 2 when its scene is a sub-scene, 3 when it is a root scene.
int taskInfoType(const ETaskInfo* info);

// From the scene's task infos whose scene is a location and whose own state is active. `stamp` marks the
// scenes visited in this search (the content's tick counter).
void findHintTargetScene(HoScene* scene, int32_t stamp, EHintSearchResult* result);
void searchHintTargetScene(EHintSearchResult* result, HoScene* scene, int32_t depth, bool noDescend, int32_t stamp);
