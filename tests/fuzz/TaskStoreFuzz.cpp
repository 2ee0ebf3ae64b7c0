// The task-state store: the input as the text of "tasks_data.sav", read as at load into the task
// information of a location's scenes, then a scene's record written again and the document printed.
#include <string>

#include "FuzzScript.h"
#include "SceneObjects/HoScene.h"
#include "core/HoApplication.h"
#include "core/HoSaveFiles.h"
#include "game/HoContent.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DataFolder& folder = fuzz::scriptData();
  const std::string path = folder.absolute("tasks/tasks_data.sav");
  hoWriteSaveArchive(path.c_str(), std::string(reinterpret_cast<const char*>(data), size));
  HoContent content(nullptr, "ch1", "ch1");
  HoScene* names[3] = {};
  const char* sceneNames[3] = {"room1", "room1_zz_table", "room2"};
  for (int i = 0; i < 3; i++) {
    HoScene* scene = new HoScene(&content);
    scene->fullName = scene->fileName = HoApplication::intern(sceneNames[i]);
    scene->kindFlags = kSceneGameplay;
    scene->linked = scene->loaded = 1;
    content.scenes.add(scene);
    names[i] = scene;
  }
  names[1]->ownerScene = names[0];
  if (content.saves.tasks().loadArchive(path.c_str(), false))
    for (HoScene* scene : names) content.saves.tasks().addScene(scene);
  content.saves.tasks().updateScene(names[1]);
  (void)content.saves.tasks().text();
  return 0;
}
