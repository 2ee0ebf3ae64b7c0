// A mahjong scene played whole (scene file and script, which sets the board's grid, offsets and counts): tiles
// clicked free or blocked as a player clicks them, and the hint asked for.
#include "ScenePlay.h"
#include "minigames/HoMahjongBoard.h"
#include "minigames/HoSceneMahjong.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::playScene({"data/main/scenes/mahjong", "mahjong", ""}, data, size, [](HoScene* scene, int tick) {
    auto* mahjong = dynamic_cast<HoSceneMahjong*>(scene);
    HoMahjongBoard* board = mahjong ? mahjong->board : nullptr;
    if (!board) return;
    if (tick % 50 == 25) mahjong->findHintElements(nullptr);
    if (tick % 5 != 0 || !board->active || board->placed.count == 0) return;
    HoMahjongTile* tile = board->placed.data[(tick / 5 * 7) % board->placed.count];
    board->selectTile(tile, board->isTilePlayable(tile));
  });
  return 0;
}
