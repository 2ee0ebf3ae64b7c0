// Level lines of the bubble shooter: the scene's own script file read for its ";###" records, then every
// stored record walked cell by cell as the initial fill does.
#include "FuzzData.h"
#include "minigames/bubble/HoBubbleLevels.h"

static volatile unsigned g_cellSum = 0;  // keeps the walk over the cells

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DataFolder& folder = fuzz::data();
  const char* path = folder.write("scenes/bubble.script", data, size);
  HoBubbleLevelTable table;
  if (!loadBubbleLevels(path, &table)) return 0;
  unsigned sum = 0;
  for (int slot = 0; slot < HoBubbleLevelTable::kSlots; slot++)
    if (const HoBubbleLevel* level = table.at(slot))
      for (int y = level->firstRow; y <= level->lastRow && y < level->height; y++)
        for (int x = 0; x < level->width; x++) sum += level->cell(x, y);
  g_cellSum = sum;
  return 0;
}
