// Cursor files: the input as "cursors/pointer_00.cur", read through the data folder and decoded as the
// hardware cursor option does.
#include <string>

#include "FuzzData.h"
#include "core/EFileBuffer.h"
#include "platform/KCursorFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DataFolder& folder = fuzz::data();
  folder.write("cursors/pointer_00.cur", data, size);
  EFileBuffer file;
  if (!file.load("cursors/pointer_00.cur")) return 0;
  HostCursorImage image;
  std::string reason;
  if (readCursorFile(reinterpret_cast<const uint8_t*>(file.data), file.size, &image, &reason)) {
    // Every pixel of the picture is there to be read.
    volatile uint32_t sum = 0;
    for (uint32_t pixel : image.pixels) sum = sum + pixel;
  }
  return 0;
}
