// The player profiles of a content: ten slots, each a name and the variables scripts keep for the player,
// their list file in the state folder (binary, or an XML save folder), reading it with recovery, writing
// it, and deleting a profile with its saves. The slots are the part's own.
#pragma once

#include <string>

class HoContent;
class HoProfileVariables;
class HoSaveDocument;
class HoSaveStream;

// Renames a file or folder that cannot be read to `path` + `suffix` (".corrupt"; a number is added when
// that exists), logged; the new path, or "" when it could not be moved.
std::string hoKeepAside(const std::string& path, const char* suffix);

class HoProfiles {
 public:
  // Slot 0 stands for no profile; slots 1 to 10 are the profiles.
  static constexpr int kProfileSlots = 10;

  // The eleven slots, empty.
  explicit HoProfiles(HoContent* owner);
  ~HoProfiles();
  HoProfiles(const HoProfiles&) = delete;
  HoProfiles& operator=(const HoProfiles&) = delete;

  // The record of a slot (0 to 10), or null.
  HoProfileVariables* slot(int index) const;

  // The folder of the profile list and the saves: the game's state folder, or its "CE" sub-folder in the
  // collector's edition.
  std::string profileFolder();
  // "##profile_index" rounded half away from zero; 0 when it is not a number.
  int currentProfileSlot();
  // The slot's name when it can be part of a file name (a text without '/', '\', "..", control
  // characters or a leading '.'); null otherwise (logged when there is a name).
  const char* profileFileName(int slot);
  // Binds "##profile_name_01" to "##profile_name_10" to the slots' names, then reads the list.
  void initProfiles();
  void initProfileNames();
  // Every scene's per-profile variables are bound to the current slot's variables.
  void bindProfileVariables();
  // Reads the list; a list that exists but cannot be read is kept aside as "<list>.corrupt", the slots
  // are emptied and "on_corrupted_profiles_list" is called. False then.
  bool readProfilesList();
  // Writes the list (binary: a temporary file renamed over it, the previous one kept as ".bak"; XML:
  // queued for the save writer). False when it could not be written.
  bool saveProfilesList();
  bool serializeProfilesBinary(HoSaveStream* stream);
  bool serializeProfilesXml(HoSaveDocument* document);
  // Deletes the slot's save files of every content pack and empties the slot; false outside 1 to 10.
  bool deleteProfileFiles(int slot);
  // Deletes the slot and moves the later ones up; false outside 1 to 10.
  bool deleteProfile(int slot);
  // "select_profile": the slot becomes current and every scene's per-profile variables follow it.
  void selectProfile(int slot);

 private:
  HoContent* content;
  HoProfileVariables* profiles[kProfileSlots + 1] = {};
};
