// The task states of every gameplay scene of a content, kept in one XML document so that the hint search
// and the location checks know which tasks of an unloaded scene are still open. Read at load into each
// scene's task information; a scene's record is rewritten when its state is saved; stored with the
// profile's XML save as "tasks_data.sav".
//
// Document: "Content" > "Scene" (attribute "RootSceneName": the location's root scene) > one element per
// scene of the location, named by the scene's full name; a name that is no XML name is stored as a
// "SceneState" element with the name in its attribute "SceneName", so that the store always reads back. Under it, "Task" ("Name", "States", "ElementsNoHintable", "TaskType") with "InventoryItem"
// ("Name") children.
#pragma once

#include <pugixml.hpp>
#include <string>
#include <vector>

class HoContent;
class HoScene;
struct ETaskInfo;

class HoTasksDataStore {
 public:
  static constexpr int kMaxStates = 100;

  explicit HoTasksDataStore(HoContent* owner) : content(owner) {}
  ~HoTasksDataStore();
  HoTasksDataStore(const HoTasksDataStore&) = delete;
  HoTasksDataStore& operator=(const HoTasksDataStore&) = delete;

  // Reads the document from a save archive's entry "data.xml", or with `plain` from a plain XML file; true
  // on success. The document is emptied when it fails.
  bool loadArchive(const char* path, bool plain);
  // The same from text in memory (`name` for the log).
  bool loadText(const char* name, const char* data, size_t size);
  // The content's load: the profile's store, else the content's plain "tasks_data.xml", then every
  // gameplay scene's task information.
  void load();
  // Fills the scene's task information from its record.
  void addScene(HoScene* scene);
  // Rewrites the scene's record from its live tasks.
  void updateScene(HoScene* scene);
  // The document queued as the file "tasks_data.sav" of the save folder `folder`, for the folder's next set.
  void queueSave(const char* folder);
  std::string text() const;

  pugi::xml_document document;
  pugi::xml_node root;
  HoContent* content;

 private:
  // The records this store made (scenes keep pointers to them; freed with the store).
  std::vector<ETaskInfo*> ownedInfos;
  pugi::xml_node locationOf(HoScene* scene, bool create);
  static pugi::xml_node sceneNode(pugi::xml_node location, const char* sceneName);
};
