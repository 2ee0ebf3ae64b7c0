// Save documents: the input as the text of a scene's save file, restored into a scene with elements,
// groups and a script as a load does (elements and their properties, variables with nested arrays,
// tasks and their sub-tasks, signals, groups).
#include <pugixml.hpp>
#include <string>

#include "FuzzData.h"
#include "SceneObjects/HoSaveDocument.h"
#include "SceneObjects/HoScene.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "core/HoSaveFiles.h"
#include "script/HoScriptContext.h"

namespace {

constexpr char kScene[] =
    "O door\nX 1\nK 100\nY 1\nK 200\nO lamp\nX 1\nK 300\nO knob\nP door\nO picture\nO frame\nO crop_window\n"
    "C grp\nc door\nc lamp\nC crop_window\nc picture\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DataFolder& folder = fuzz::data();
  static const bool prepared = [&] {
    screenWidth = 2048;
    screenHeight = 1536;
    folder.write("scenes/hall.scene", reinterpret_cast<const uint8_t*>(kScene), sizeof kScene - 1);
    return true;
  }();
  (void)prepared;
  const std::string saves = folder.absolute("save");
  hoWriteSaveArchive((saves + "/hall.sav").c_str(), std::string(reinterpret_cast<const char*>(data), size));
  HoScene scene(nullptr);
  scene.readSceneFile(HoApplication::intern("scenes"), HoApplication::intern("hall"));
  scene.fullName = HoApplication::intern("hall");
  HoScriptContext* script = scene.getScriptContext();
  script->state()->errorCallback = [](const char*, void*) {};
  script->getTask("open_door");
  script->getSignal("bell");
  HoSaveDocument reader(nullptr);
  reader.open(saves.c_str(), false);
  pugi::xml_document* document = reader.sceneDocument("hall");
  reader.setCurrent(document ? document->child("Scene") : pugi::xml_node());
  if (reader.current()) reader.serializeScene(&scene);
  return 0;
}
