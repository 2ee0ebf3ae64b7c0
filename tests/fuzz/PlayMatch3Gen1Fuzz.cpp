// A first-generation match-3 scene played whole (scene file and script, which builds the board through
// "#mg_match3Properties"): figures pressed and dragged to a neighbour, as a press and a drag do.
#include "ScenePlay.h"
#include "minigames/match3gen1/HoScenesMatch3.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::playScene({"data/main/scenes/match3_orchard", "match3_orchard", ""}, data, size, [](HoScene* scene, int tick) {
    auto* match3 = dynamic_cast<HoScenesMatch3*>(scene);
    if (!match3 || !match3->created || tick % 6 != 0 || match3->selectedFigure || match3->partnerFigure) return;
    const int column = (tick / 6) % match3->columns, row = (tick / 6 * 5) % match3->rows;
    HoScenesMatch3::Cell* cell = match3->cellAt(column, row);
    HoScenesMatch3::Figure* figure = cell && cell->inputEnabled && cell->occupied ? cell->figure : nullptr;
    if (!figure || figure->moving || (figure->type & (HoScenesMatch3::kFixed | HoScenesMatch3::kLocked))) return;
    match3->selectedFigure = match3->pressedFigure = figure;
    match3->showSelection();
    const int step = (tick / 6) % 4;
    const int toColumn = column + (step == 0 ? 1 : step == 1 ? -1 : 0), toRow = row + (step == 2 ? 1 : step == 3 ? -1 : 0);
    if (match3->onBoard(toColumn, toRow)) match3->trySwap(figure, toColumn, toRow);
  });
  return 0;
}
