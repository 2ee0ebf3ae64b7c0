// Lines of three or more: the match detection at one cell, alone or with a partner's figure tried there.
#include "minigames/match3/EField.h"
#include "minigames/match3/EFigure.h"
#include "minigames/match3/ETable.h"

namespace NSMatch3 {

namespace {

struct Step {
  int right, down;
};

// Scan directions per relation of X to its partner; runs A are directions 1 and 4, runs B 2 and 3.
constexpr Step kScans[4][4] = {
    {{0, -1}, {1, 0}, {-1, 0}, {0, 1}},
    {{1, 0}, {0, 1}, {0, -1}, {-1, 0}},
    {{0, 1}, {1, 0}, {-1, 0}, {0, -1}},
    {{-1, 0}, {0, 1}, {0, -1}, {0, 1}},
};

constexpr int kMaxRun = 2 * 20;

}  // namespace

bool ETable::findLine(EField* x, EArray<EField*, 0>& list, EField* partner, bool trial) {
  list.count = 0;
  if (!x) return false;
  int32_t kind;
  if (partner) {
    if (!hasMatchableFigure(x) || !hasMatchableFigure(partner)) return false;
    kind = partner->figure->matchId;
    if (kind == x->figure->matchId) return false;
  } else if (trial) {
    if (!x->figure || x->lockCount >= 0) return false;
    kind = x->figure->matchId;
  } else {
    if (!hasMatchableFigure(x)) return false;
    kind = x->figure->matchId;
  }

  // Where the partner lies, as seen along the drop: the scan leaves out the step towards it (whose
  // figure is the one tried at X).
  int relation = 0;
  if (partner) {
    if (neighbour(x, 0, -1) == partner)
      relation = 2;
    else if (neighbour(x, 0, 1) == partner)
      relation = 0;
    else if (neighbour(x, -1, 0) == partner)
      relation = 1;
    else if (neighbour(x, 1, 0) == partner)
      relation = 3;
    else if (x->column == partner->column)
      relation = x->row == partner->row + 1 ? 2 : 0;
    else if (x->row == partner->row)
      relation = x->column == partner->column + 1 ? 1 : 3;
  }

  EField* runA[kMaxRun];
  EField* runB[kMaxRun];
  int countA = 0, countB = 0;
  const int directions = partner ? 3 : 4;
  for (int d = 0; d < directions; d++) {
    const Step step = kScans[relation][d];
    const bool inA = d == 0 || d == 3;
    for (EField* cell = neighbour(x, step.right, step.down); cell; cell = neighbour(cell, step.right, step.down)) {
      if (cell == x || cell == partner) break;
      const bool usable = trial ? cell->figure != nullptr : hasMatchableFigure(cell);
      if (!usable || cell->figure->matchId != kind) break;
      if (inA) {
        if (countA == kMaxRun) break;
        runA[countA++] = cell;
      } else {
        if (countB == kMaxRun) break;
        runB[countB++] = cell;
      }
    }
  }
  if (countA < 2 && countB < 2) return false;
  list.add(x);
  if (countA >= 2)
    for (int i = 0; i < countA; i++) list.add(runA[i]);
  if (countB >= 2)
    for (int i = 0; i < countB; i++) list.add(runB[i]);
  return true;
}

}  // namespace NSMatch3
