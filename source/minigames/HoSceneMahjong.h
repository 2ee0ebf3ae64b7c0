// The mahjong mini-game scene: one board, rebuilt on every entry or by the script's "e_mahjong_reset";
// the script hears of selections, matches and the end through its "e_mj_on_..." functions.
#pragma once

#include "SceneObjects/HoScene.h"
#include "game/HoRequiredElements.h"

class HoMahjongBoard;

class HoSceneMahjong : public HoScene {
 public:
  explicit HoSceneMahjong(EContent* owner);
  ~HoSceneMahjong() override;

  // The base steps, then the board step.
  void update() override;
  // The base, is_gameplay = 1 and the native "e_mahjong_reset".
  void initialize() override;
  // The board goes before the elements it uses.
  void releaseResources() override;
  void unload() override;
  // The two hint markers on a free pair.
  bool findHintElements(EArray<ESceneElement*, 0>* list) override;
  // The base, then a reset; the board accepts clicks once entered or opened.
  void enter() override;
  void entered() override;
  void open() override;
  void opened() override;
  // The board is not saved: nothing written or read.
  bool serializeBinary(HoSaveStream* stream) override;
  bool serializeXml(HoSaveDocument* document) override;

  // A new board of 6 x `count` tiles (0: from the main hidden-object scene's unfinished objects, else 12),
  // active at once when the count is given.
  void reset(int count);

  HoMahjongBoard* board = nullptr;
  // The board's "table" and face templates: a missing one is logged once for the scene.
  HoRequiredElements required{this, "mahjong"};
};

HoScene* createHoSceneMahjong(EContent* content);
