// The spawner of a match-3 cell: hands out new figures from a fixed sequence or by weighted chance.
#pragma once

#include <cstdint>

#include "core/EArray.h"

namespace NSMatch3 {

struct EInfoCell;
class EField;
class EFigure;

class ESpawner {
 public:
  // One kind and its weight.
  struct CFigureChanse {
    int32_t kind;
    float chance;
  };

  explicit ESpawner(EField* owner);
  ESpawner(const ESpawner&) = delete;
  ESpawner& operator=(const ESpawner&) = delete;

  // Sides, sequence and chances (normalised to sum to 100) from the level's cell.
  void set(const EInfoCell& info);
  // The side flag of the board's current drop side (true for a side outside 0..3).
  bool worksForSide() const;
  // A new figure in the empty cell, sliding in from the next cell against the drop; false when none.
  bool spawn();
  // The kind of a draw x (0 to 99.99): the first whose running sum of chances reaches x, else the one with
  // the largest chance; -1 when no chance is above 0.
  int drawKind(float x) const;

  EField* cell;
  uint8_t sides[4] = {};
  uint8_t sequenceMode = 0;
  uint8_t loop = 0;
  EArray<int32_t, 0> sequence;
  int32_t position = 0;
  int32_t retries = 0;
  CFigureChanse chances[30] = {};

 private:
  bool spawnRandom(float offsetX, float offsetY, bool hasNext);
  bool afterSpawnEvent(EFigure* figure, float offsetX, float offsetY, bool hasNext);
  bool replace(int kind, float offsetX, float offsetY, bool hasNext);
  void slideIn(EFigure* figure, float offsetX, float offsetY, bool hasNext);
};

}  // namespace NSMatch3
