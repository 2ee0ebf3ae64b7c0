// The scene class of the second match-3 game: every "match3" or "match3_..." element of its scene file
// becomes a board, the "figure_..." elements are the figure templates, and the level file beside the scene
// gives each board its level. Boards are updated once per logic tick while their element is visible and are
// offered to scripts as the scene property "table".
#pragma once

#include "SceneObjects/HoScene.h"
#include "core/EArray.h"
#include "core/EValue.h"
#include "game/HoRequiredElements.h"

class EContent;

namespace NSMatch3 {

class EInfoHeader;
class ETable;

class EMatch3 : public HoScene {
 public:
  explicit EMatch3(EContent* owner);
  ~EMatch3() override;

  void update() override;
  EValue* getPropertyAddress(const char* name) override;
  using HoScene::getPropertyAddress;
  void initialize() override;
  void setUp() override;
  // The boards go first: they hold the scene's elements and script functions, which unloading frees.
  void unload() override;
  void collectPreloadFiles(EArray<const char*, 0>* list) override;

  // The board whose board element is the element, or null.
  ETable* findBoard(ESceneElement* element);

  EArray<ETable*, 0>* boards;
  EArray<EValue*, 0> boardValues;
  EValue tableValue;
  EArray<ESceneElement*, 0> templates;
  ESceneElement* selectedElement = nullptr;
  ESceneElement* hintElement = nullptr;
  EInfoHeader* header = nullptr;

 private:
  void deleteBoards();
  // Board i takes record i and starts.
  void layOutBoards();

  // The content's set-up has run; the boards of the current initialisation are laid out. A scene loaded
  // after the set-up (a lazy tree, or one loaded again) lays its boards out at its first update.
  uint8_t setUpDone = 0, boardsLaidOut = 0;
  // A scene without a board element ("match3" or "match3_...") is logged once.
  HoRequiredElements required{this, "match-3"};
};

// Makes the scene (registered under "NSMatch3::EMatch3").
HoScene* createEMatch3(EContent* content);

}  // namespace NSMatch3
