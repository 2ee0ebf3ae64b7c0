/*
 * Finds the shallowest scene a hint can lead to. The search starts from the root scene's entries
 * of type 3 whose first state digit is '2' and walks linked scenes depth-first, stamping each one
 * so it is searched only once per stamp. The result keeps the best scene and its depth, and
 * firstScene records the top-level scene whose search led there.
 */
#include "SceneObjects/EHintSearch.h"

#include <cstring>

#include "SceneObjects/EInventoryItem.h"
#include "SceneObjects/ETaskInfo.h"
#include "SceneObjects/HoScene.h"
#include "core/EContent.h"
#include "core/EUtilities.h"

namespace {

bool isSet(const EValue& value) { return value.kind == EValueKind::Number && value.number != 0; }

// An item the player can use now: in the inventory, not used up, and complete.
bool itemReady(EInventoryItem* item) {
  return item && isSet(item->picked) && !isSet(item->used) &&
         roundToInt(item->count.number) == roundToInt(item->maxCount.number);
}

bool mayHint(const ETaskInfo* info, size_t position) {
  // noHint holds one character per state position, and a hint is allowed only where that character
  // is '0': with "10", position 1 may be hinted and position 0 may not.
  return info->noHint && std::strlen(info->noHint) > position && info->noHint[position] == '0';
}

bool isHiddenObjectTask(const char* name) {
  return name && (std::strcmp(name, "ho") == 0 || std::strncmp(name, "ho_", 3) == 0 || std::strncmp(name, "mho", 3) == 0);
}

}  // namespace

int taskInfoType(const ETaskInfo* info) {
  if (!info->scene) return 1;
  return info->scene->ownerScene ? 2 : 3;
}

void findHintTargetScene(HoScene* scene, int32_t stamp, EHintSearchResult* result) {
  *result = EHintSearchResult{};
  for (int i = 0; i < scene->taskInfos.count; i++) {
    const ETaskInfo* info = scene->taskInfos.data[i];
    if (!info || taskInfoType(info) != 3 || !info->states || info->states[0] != '2') continue;
    // Stamping the root keeps the recursive search from coming back into it.
    scene->hintStamp = stamp;
    const int32_t before = result->depth;
    searchHintTargetScene(result, info->scene, 0, false, stamp);
    // firstScene is replaced when no target was known before this entry, or when this entry's
    // search found a shallower one.
    if (before == 0 || (result->scene && result->depth < before)) result->firstScene = info->scene;
  }
}

void searchHintTargetScene(EHintSearchResult* result, HoScene* scene, int32_t depth, bool noDescend, int32_t stamp) {
  // A scene already carrying this stamp is skipped, so cycles end and each scene is searched at
  // most once.
  if (!scene || scene->hintStamp == stamp) return;
  scene->hintStamp = stamp;
  const int32_t d = depth + 1;
  // No scene at this depth or deeper can beat the target already found.
  if (result->scene && d >= result->depth) return;
  if (scene->hasHintWork) {
    result->scene = scene;
    result->depth = d;
    return;
  }
  for (int i = 0; i < scene->taskInfos.count; i++) {
    const ETaskInfo* info = scene->taskInfos.data[i];
    if (!info || !info->states) continue;
    const size_t digits = std::strlen(info->states);
    switch (taskInfoType(info)) {
      case 1:
        // Tasks of this scene: the task's own digit is skipped when it has sub-tasks.
        for (size_t p = digits >= 2 ? 1 : 0; p < digits; p++) {
          if (info->states[p] != '2' || !mayHint(info, p)) continue;
          // A task with no items is ready; otherwise one ready item is enough.
          bool ready = info->items.count == 0;
          for (int k = 0; k < info->items.count && !ready; k++) ready = itemReady(info->items.data[k]);
          if (!ready) continue;
          result->scene = scene;
          result->depth = d;
          return;
        }
        break;
      case 2:
        // A sub-scene is part of its location: searched at the same depth.
        for (size_t p = 0; p < digits; p++) {
          if (info->states[p] != '2') continue;
          if (isHiddenObjectTask(info->name)) {
            EContent* content = info->scene ? info->scene->content : nullptr;
            if (content && content->isUnfinishedHiddenObjectScene(info->scene)) {
              result->scene = scene;
              result->depth = d;
              return;
            }
          }
          // Passing depth rather than d gives a target in the sub-scene the same depth as one in
          // this scene.
          searchHintTargetScene(result, info->scene, depth, noDescend, stamp);
        }
        break;
      default:
        if (noDescend) break;
        // Only type-3 entries go a level deeper, and the scenes they reach search on with
        // noDescend false.
        for (size_t p = 0; p < digits; p++)
          if (info->states[p] == '2') searchHintTargetScene(result, info->scene, d, false, stamp);
        break;
    }
  }
}
