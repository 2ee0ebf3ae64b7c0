// A second-generation match-3 scene played whole (scene file, script, its level file "<name>.m3bin"): cells
// pressed and figures dragged towards a neighbour as a player does.
#include "ScenePlay.h"
#include "minigames/match3/EMatch3.h"
#include "minigames/match3/ETable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::playScene({"data/main/scenes/lanterns", "lanterns", ".m3bin"}, data, size, [](HoScene* scene, int tick) {
    auto* match3 = dynamic_cast<NSMatch3::EMatch3*>(scene);
    if (!match3 || match3->boards->count == 0 || tick % 8 != 0) return;
    NSMatch3::ETable* board = match3->boards->data[(tick / 8) % match3->boards->count];
    if (board->columns < 1 || board->rows < 1) return;
    NSMatch3::EField* cell = board->cellAt((tick / 8) % board->columns, (tick / 3) % board->rows);
    board->pressCell(cell);
    board->trySwapDirection(cell, (tick / 8) % 4);
  });
  return 0;
}
