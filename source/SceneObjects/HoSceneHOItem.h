// One entry of a hidden-object list: an object to find, made of one or more elements whose names are equal
// up to the first '|'. Owned by its scene's list.
#pragma once

#include <climits>
#include <cstdint>

#include "core/EArray.h"

class ESceneElement;
class HoSaveDocument;
class HoSaveStream;
class HoScene;

class HoSceneHOItem {
 public:
  static constexpr int kNameSize = 64;

  // An empty entry of the scene: index -1, forcedOrder the maximum int, counters 0, flags false.
  explicit HoSceneHOItem(HoScene* owner = nullptr);
  HoSceneHOItem(const HoSceneHOItem&) = delete;
  HoSceneHOItem& operator=(const HoSceneHOItem&) = delete;

  // The columns and rows of an n-slot grid: 1, 2, 3 or 4 columns by n; at most 3 rows.
  static void gridShape(int n, int* columns, int* rows);
  // The centre of slot i of an n-slot grid around (centreX, centreY) with slots of w x h; row 0 is the
  // lowest on screen.
  static void slotCentre(int i, int n, float centreX, float centreY, float w, float h, float* x, float* y);
  // Places the entry in slot i of an n-slot grid: enabled, index i, its size, position and home position,
  // and its silhouette element.
  void layout(int i, int n);
  // One of its elements has a bag property "concealed" that is a number above 0.
  bool isConcealed() const;
  // Every element's strike-out has ended.
  bool isComplete() const { return foundCount == elements.count; }
  // Some element has not been found yet.
  bool isUnfinished() const { return foundOrderCounter != elements.count; }
  // The name without its first three characters ("ho_coin" -> "coin"); empty for a shorter name.
  const char* shortName() const;
  void setName(const char* text);

  // The entry's record in the stream's direction: name, index, counters, flags, alpha.
  bool serializeBinary(HoSaveStream* stream);
  // The same as keyed entries under the document's current node.
  bool serializeXml(HoSaveDocument* document);

  HoScene* scene = nullptr;
  char name[kNameSize] = {};
  int32_t index = -1;  // "_Index": the slot in the list grid; -1 until laid out
  float x = 0, y = 0;  // current centre of the text (the silhouette bar moves it)
  float w = 0, h = 0;  // size of one slot
  float homeX = 0, homeY = 0;
  int32_t completeTicks = 0;  // ticks since it completed while in the silhouette bar
  bool enabled = false;
  EArray<ESceneElement*, 0> elements;
  ESceneElement* silhouette = nullptr;  // "sil_<name>", else "sil_<short name>"
  bool forced = false;
  bool suspended = false;  // disabled by "#e_ho_disable_items"
  bool hasTarget = false;  // "_HasTarget"
  int32_t forcedOrder = INT_MAX;
  int32_t foundOrderCounter = 0;  // "_LastFoundIndex"
  int32_t foundCount = 0;         // "_FoundCount": elements whose strike-out has ended
  bool shownInInventory = false;  // "_ShownInInventory": its text was drawn this frame
  float alpha = 1;                // "_CurrentAlpha": opacity of its text

  // The localized name as the list last looked it up (null: none) and the application it came from (its
  // serial; 0 before the first look-up).
  const char* localizedName = nullptr;
  uint32_t localizedFrom = 0;
};
