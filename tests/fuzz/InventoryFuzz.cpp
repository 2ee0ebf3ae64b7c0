// Inventory lists: the input as a content's "inventory.cfg", the content loaded with it (items of every
// kind the list names, their scenes when they have one) and its items made ready.
#include <cstring>

#include "FuzzScript.h"
#include "core/HoApplication.h"
#include "game/HoContent.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DataFolder& folder = fuzz::scriptData();
  static const bool prepared = [&] {
    const auto put = [&](const char* path, const char* text) {
      folder.write(path, reinterpret_cast<const uint8_t*>(text), std::strlen(text));
    };
    put("data/game.cfg", "scenes.paths.inventory=inventory/\nscenes.paths.gameplay=scenes/\n");
    put("data/main/scenes.cfg", "data/main/common/inventory_scene/inventory_scene\ndata/main/inventory/box/box\n");
    put("data/main/inventory/box/box.scene", "O lid\n");
    put("data/main/common/inventory_scene/inventory_scene.scene", "O lens_root\nO lens_glass\nC lens\nc lens_root\n");
    return true;
  }();
  (void)prepared;
  folder.write("data/main/inventory/inventory.cfg", data, size);
  HoApplication application(nullptr);
  application.errorCallback = [](const char*, void*) {};
  HoContent content(&application, "main", "main");
  content.scriptState.errorCallback = [](const char*, void*) {};
  content.load();
  return 0;
}
