// The interactive hidden-object scene: a bar of its own items, one for each "sil_" element, each completed
// by collecting its "iho_" pieces from the scene and the scenes it owns. While it is the main scene the bar
// replaces the inventory; when every item is used the scene calls "iho_finished".
#pragma once

#include <cstdint>

#include "SceneObjects/HoScene.h"
#include "core/ENamedArray.h"
#include "game/HoInventoryItem.h"

class HoScriptFunction;

class HoSceneIho : public HoScene {
 public:
  explicit HoSceneIho(EContent* owner);
  ~HoSceneIho() override;

  // Scene operations this class replaces.
  void unload() override;
  void initialize() override;
  void refresh() override;
  void acquireResources() override;
  void releaseResources() override;
  void markItemElements() override;
  EInventoryItem* findInventoryItem(const char* name) override;
  bool serializeBinary(HoSaveStream* stream) override;
  bool serializeXml(HoSaveDocument* document) override;

  // The interactive scene behind a scene, or null.
  static HoSceneIho* of(HoScene* scene);
  bool hasHiddenObjectItemBar() const override { return true; }

  // The "iho_" elements of this scene or of a scene it owns become pieces of the items.
  void bindIhoPieces(HoScene* scene);
  // The bar step, once per tick while this is the main scene.
  void updateItemBar();
  // Every item drawn; called by the HUD in place of the inventory bar.
  void drawItemBar();
  // Items sorted by their order value (stable); the unused ones numbered 0, 1, 2 ... in that order.
  void sortAndNumber();
  // The piece key of an "iho_" element name: "iho_" and a final "_" with exactly two digits cut off
  // ("iho_key_01" -> "key", "iho_key_1" -> "key_1"); empty when nothing is left.
  static void pieceKey(const char* elementName, char* key, int size);

  // Fields in the documented order.
  ENamedArray<HoInventoryIhoItem*> items;
  float barX = 0, barY = 0;
  float barW = 0, barH = 0;
  float slotW = 0, slotH = 0;
  float padding = 10;
  int32_t visibleItems = 5;
  int32_t shownItems = 5;
  float scrollStep = 1;
  float offset = 0;
  float pendingShift = 0;
  int32_t ticks = 0;
  bool finished = false;
  HoScriptFunction* onFinished = nullptr;
  EValue* blockInput = nullptr;

  // The geometry the items read: slot size, padding, the tick counter and the visible places.
  HoIhoBarInfo barInfo;

 private:
  void syncBarInfo();
};

// The maker the scene type resolver calls for "iho" and names beginning "iho_".
HoScene* createHoSceneIho(EContent* content);
