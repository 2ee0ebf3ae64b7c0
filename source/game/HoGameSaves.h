// The game-state saves of a content for the current profile: when a save is made (on entering a gameplay
// scene, on "save_profile", and the autosave of "lazy_load"), the content's state in the binary and XML
// forms, loading a save with recovery from a damaged one, and the task states stored with the XML save.
// The value pool of loaded save values, the task-state store and the autosave's scenes are the part's own.
#pragma once

#include <cstdint>
#include <string>

#include "SceneObjects/ESceneKeyPool.h"
#include "core/EArray.h"
#include "game/HoTasksDataStore.h"

class HoContent;
class HoSaveDocument;
class HoSaveStream;
class HoScene;

class HoGameSaves {
 public:
  explicit HoGameSaves(HoContent* owner) : content(owner), tasksStore(owner) {}
  HoGameSaves(const HoGameSaves&) = delete;
  HoGameSaves& operator=(const HoGameSaves&) = delete;

  // The current profile's save of this content: the file (binary) or folder (XML), its backup, "" when
  // the profile has no usable name.
  std::string profileSavePath(int slot);
  // Saves the current profile's state of this content; whether a save was made.
  bool saveProfile(bool force);
  // "complete" in a single-scene content: every changed scene waits for the autosave, which is asked for.
  void requestAutosave();
  // With "lazy_load": the save a completed task asked for, once the play is quiet.
  void autosaveStep();
  // A save file that could not be written: "##save_failed" := 1 for the scripts.
  void publishSaveFailure();
  // Loads one save into this content; a save that cannot be read is kept aside (".corrupt") and, when
  // there is one, the backup takes its place. False then.
  bool loadProfileFile(const char* path);
  // "load_profile": the current profile's save of the application's content being loaded, read into that
  // content; "profile_loaded" or "corrupted_profile" is raised here. Nothing when no content is being loaded.
  bool loadProfile();
  bool serializeBinary(HoSaveStream* stream);
  bool serializeXml(HoSaveDocument* document);
  // The quiet test of the non-forced save: nothing running, waiting or blocking.
  bool isQuietForSave();

  // The pool the values read from a save are taken from.
  EValueBlockPool* valuePool() { return &saveValuePool; }
  // The task states of the content's gameplay scenes, stored with the XML save.
  HoTasksDataStore& tasks() { return tasksStore; }

 private:
  HoContent* content;
  EValueBlockPool saveValuePool;
  HoTasksDataStore tasksStore;
  // Scenes the autosave writes next, and its request flag.
  EArray<HoScene*, 0> scenesToSave;
  uint8_t saveScenesRequested = 0;
};
