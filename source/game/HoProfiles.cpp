// Player profiles: ten slots held by the content, their list file in the state folder (binary, or an XML
// save folder), reading it with recovery, writing it, and deleting a profile with its saves.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "SceneObjects/HoSaveDocument.h"
#include "SceneObjects/HoSaveStream.h"
#include "SceneObjects/HoScene.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoGame.h"
#include "core/HoSaveFiles.h"
#include "core/HoSaveSet.h"
#include "game/HoContent.h"
#include "game/HoProfiles.h"
#include "host/files/HostFileReplace.h"
#include "host/files/HostFileSystem.h"
#include "host/system/HostSystem.h"
#include "platform/KSystem.h"
#include "script/HoProfileVariables.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptFunction.h"

namespace {

// Names longer than this are refused, which keeps the file names built from them bounded.
constexpr size_t kLongestProfileName = 200;

bool isRegularFile(const std::string& path) {
  HostFileStat st;
  return hostStatExact(path.c_str(), &st) && !st.isFolder;
}

bool isFolder(const std::string& path) {
  HostFileStat st;
  return hostStatExact(path.c_str(), &st) && st.isFolder;
}

// A profile name typed by the player that may be part of a file name of the state folder.
bool isSafeProfileName(const char* name) {
  const size_t length = std::strlen(name);
  // A name is refused when it is empty, longer than 200 bytes, starts with a dot, or contains
  // "..". For example, "Player1" passes and "a..b" fails.
  if (length == 0 || length > kLongestProfileName || name[0] == '.' || std::strstr(name, "..")) return false;
  for (const char* p = name; *p; p++) {
    const unsigned char c = static_cast<unsigned char>(*p);
    // Control characters, DEL, both slashes and the colon are refused as well. Bytes of 0x80 and
    // above pass, so UTF-8 names are kept.
    if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

}  // namespace

std::string hoKeepAside(const std::string& path, const char* suffix) {
  // Tries path plus suffix first, then appends .1 up to .99: if profiles.sav.corrupt exists,
  // profiles.sav.corrupt.1 is tried next. Existing names are skipped. The first free name is used
  // for the rename, and a failed rename ends the search at once. An empty result reports that
  // nothing was moved.
  for (int attempt = 0; attempt < 100; attempt++) {
    std::string aside = path + suffix;
    if (attempt > 0) {
      aside += '.';
      aside += std::to_string(attempt);
    }
    HostFileStat st;
    if (hostStatExact(aside.c_str(), &st)) continue;
    if (hostRenameFile(path.c_str(), aside.c_str())) {
      logError("ERROR: %s cannot be read; kept as %s", path.c_str(), aside.c_str());
      return aside;
    }
    break;
  }
  logError("ERROR: %s cannot be read and cannot be kept aside", path.c_str());
  return std::string();
}

HoProfiles::HoProfiles(HoContent* owner) : content(owner) {
  // Each element of profiles gets its own record, owned here and deleted by the destructor;
  // deleteProfile only swaps the pointers.
  for (HoProfileVariables*& profile : profiles) profile = new HoProfileVariables();
}

HoProfiles::~HoProfiles() {
  for (HoProfileVariables*& profile : profiles) {
    delete profile;
    profile = nullptr;
  }
}

HoProfileVariables* HoProfiles::slot(int index) const {
  // Accepts 0 through 10, so the record at 0 can be reached here. The list and deletion only use
  // slots 1..kProfileSlots.
  return index >= 0 && index <= 10 ? profiles[index] : nullptr;
}

std::string HoProfiles::profileFolder() {
  HoGame* game = hoGame();
  // No game, or an empty state path, means no folder. Callers treat the empty string as nothing to
  // read or write.
  if (!game || !game->statePath[0]) return std::string();
  std::string folder = game->statePath;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (game->collectorsEdition) folder += "/CE";
  return folder;
}

int HoProfiles::currentProfileSlot() {
  if (!content->globals.profileIndexValue || content->globals.profileIndexValue->kind != EValueKind::Number ||
      !std::isfinite(content->globals.profileIndexValue->number))
    return 0;
  const float index = content->globals.profileIndexValue->number;
  // Returns 0 when the index cell is missing, not a number, or not finite, and -1 beyond ±1000.
  // Otherwise it returns the number through roundToInt.
  return index > 1000.0f || index < -1000.0f ? -1 : roundToInt(index);
}

const char* HoProfiles::profileFileName(int slot) {
  HoProfileVariables* profile = slot >= 1 && slot <= kProfileSlots ? profiles[slot] : nullptr;
  const char* text = profile && profile->profileName ? profile->profileName->asText() : nullptr;
  // A null result means no file work for that slot: the slot is out of range, has no name or an
  // empty one, or has a name isSafeProfileName refuses (that last case is logged).
  if (!text || !*text) return nullptr;
  if (!isSafeProfileName(text)) {
    logError("ERROR: profile name '%s' cannot be part of a file name: nothing is saved or deleted for it", text);
    return nullptr;
  }
  return text;
}

namespace {

// XML saves keep the list as a "profiles" save folder; binary saves keep it as a single
// "profiles.sav" file.
std::string listPath(const std::string& folder, bool xml) { return folder + (xml ? "/profiles" : "/profiles.sav"); }

}  // namespace

void HoProfiles::initProfiles() {
  // The name variables are bound first; then the list is read into the records.
  initProfileNames();
  readProfilesList();
}

bool HoProfiles::readProfilesList() {
  const std::string folder = profileFolder();
  // With no state folder there is nothing to read, and that counts as success.
  if (folder.empty()) return true;
  const std::string list = listPath(folder, content->xmlSaves);
  bool ok = true;
  if (!content->xmlSaves) {
    // A list lost between writes is read from its backup.
    std::string source = list;
    // The .bak is read only when the list itself is missing. A list that exists but is damaged is
    // not replaced by it.
    if (!isRegularFile(source) && isRegularFile(hoReplaceExtension(list, ".bak"))) {
      source = hoReplaceExtension(list, ".bak");
      logWarning("Profiles: %s is missing; reading %s", list.c_str(), source.c_str());
    }
    if (isRegularFile(source)) {
      HoSaveStream stream(content);
      if (!stream.openRead(source.c_str())) {
        logError("ERROR: profile list %s cannot be read: %s", source.c_str(), stream.error().c_str());
        ok = false;
      } else {
        // A list with a stream version below 10 reads no fields here. It leaves the slots as they
        // were and still counts as read.
        if (stream.version >= 10 && !serializeProfilesBinary(&stream)) {
          logError("ERROR: profile list %s is damaged: %s", source.c_str(), stream.error().c_str());
          ok = false;
        }
        stream.close();
      }
    } else if (isFolder(source)) {
      ok = false;
    }
  } else {
    HoSaveDocument document(content);
    document.folder = list;
    std::string reason;
    hoCurrentSaveSet(list, true);
    switch (hoReadSaveSetDocument(list, "global.sav", &document.global, &reason)) {
      case HoSaveArchiveRead::Read:
        // For reading, the document is switched to resolving and positioned at its global node
        // before the records are read.
        document.writing = 0;
        document.resolving = 1;
        document.setCurrent(document.global);
        serializeProfilesXml(&document);
        break;
      case HoSaveArchiveRead::Missing:
        // No list yet. A list folder without its document is one whose first write never finished: the
        // writer makes a whole set current in one rename, so there is nothing half written to keep.
        ok = !isRegularFile(list);
        break;
      case HoSaveArchiveRead::Damaged: ok = false; break;
    }
  }
  if (ok) return true;
  // A list that cannot be read is kept aside; the players' saves stay where they are.
  for (int i = 1; i <= kProfileSlots; i++) profiles[i]->resetValues();
  if (content->globals.profileIndexValue) content->globals.profileIndexValue->setNumber(0);
  hoKeepAside(list, ".corrupt");
  if (content->systemScenes.gameScene && content->systemScenes.gameScene->scriptContext)
    content->systemScenes.gameScene->scriptContext->getFunction(HoApplication::intern("on_corrupted_profiles_list"))
        ->call(true, nullptr);
  return false;
}

bool HoProfiles::serializeProfilesBinary(HoSaveStream* stream) {
  int32_t index = currentProfileSlot();
  // One routine both writes and reads: the same fields in the same order, with the stream's
  // writing flag choosing the direction.
  if (!stream->serializeInt(&index)) return false;
  // On a read, the stored index becomes the current profile index.
  if (!stream->writing && content->globals.profileIndexValue) content->globals.profileIndexValue->setNumber(static_cast<float>(index));
  int32_t count = kProfileSlots;
  if (!stream->serializeInt(&count)) return false;
  // Writing always stores kProfileSlots records. A count that is read is clamped to
  // 0..kProfileSlots, so 12 reads 10 records and -1 reads none. The first record that fails ends
  // the routine with false.
  const int slots = stream->writing ? kProfileSlots : count < 0 ? 0 : count > kProfileSlots ? kProfileSlots : count;
  for (int i = 1; i <= slots; i++)
    if (!profiles[i]->serializeBinary(stream)) return false;
  return true;
}

bool HoProfiles::serializeProfilesXml(HoSaveDocument* document) {
  return document->node("DATA", [&] {
    // Uses the same two-way scheme as the binary form: keyed ProfileIndex and ProfilesCount
    // values, then a PROFILES node with the records.
    int32_t index = currentProfileSlot();
    document->keyed("ProfileIndex", [&] { document->serializeInt(&index, "ProfileIndex"); });
    if (!document->writing && content->globals.profileIndexValue)
      content->globals.profileIndexValue->setNumber(static_cast<float>(index));
    int32_t count = kProfileSlots;
    document->keyed("ProfilesCount", [&] { document->serializeInt(&count, "ProfilesCount"); });
    document->node("PROFILES", [&] {
      if (document->writing) {
        for (int i = 1; i <= kProfileSlots; i++) document->node("PROFIL", [&] { profiles[i]->serializeXml(document); });
        return;
      }
      const pugi::xml_node list = document->current();
      int slot = 1;
      // Reading takes PROFIL children in document order into slots 1, 2 and so on. Extra children
      // are ignored, and slots after the last child keep their values.
      for (pugi::xml_node entry = list.child("PROFIL"); entry && slot <= kProfileSlots;
           entry = entry.next_sibling("PROFIL")) {
        document->setCurrent(entry);
        profiles[slot++]->serializeXml(document);
      }
      // The list node is made current again, so the enclosing node calls continue from it.
      document->setCurrent(list);
    });
  });
}

bool HoProfiles::saveProfilesList() {
  const std::string folder = profileFolder();
  if (folder.empty()) return false;
  // The folder is created first, because the first save may come before any list exists.
  hostCreateFolders(folder.c_str());
  const std::string list = listPath(folder, content->xmlSaves);
  if (!content->xmlSaves) {
    HoSaveStream stream(content);
    // When serialization fails, openWrite is never reached and false is returned.
    if (!stream.beginWrite() || !serializeProfilesBinary(&stream)) {
      logError("ERROR: profile list %s not written: %s", list.c_str(), stream.error().c_str());
      return false;
    }
    // "profiles.temp" beside the list, synced, the previous list kept as "profiles.bak", then renamed.
    return stream.openWrite(list.c_str(), true) && stream.close();
  }
  HoSaveDocument document(content);
  // The document is reset to the list folder, filled, and then written by save.
  document.reset(list.c_str());
  serializeProfilesXml(&document);
  return document.save();
}

bool HoProfiles::deleteProfileFiles(int slot) {
  if (slot < 1 || slot > kProfileSlots) return false;
  const std::string folder = profileFolder();
  const char* profile = profileFileName(slot);
  if (profile && !folder.empty()) {
    // Files are looked for under the name of every content pack and of this content, e.g.
    // profile_Player1_main with no extension, with .sav or with .bak, or as a folder.
    std::vector<const char*> packs;
    if (HoApplication* application = content->application)
      for (int i = 0; i < application->contents.count; i++)
        if (EContentInfo* info = application->contents.data[i]) packs.push_back(info->name);
    packs.push_back(content->name);
    for (const char* pack : packs) {
      // Null pack names, and names hoIsSafeFileName refuses, are skipped.
      if (!pack || !hoIsSafeFileName(pack, "content")) continue;
      const std::string base = folder + "/profile_" + profile + "_" + pack;
      if (isFolder(base)) hostRemoveTree(base.c_str());  // an XML save: its sets and their files
      for (const char* extension : {"", ".sav", ".bak"})
        if (isRegularFile(base + extension)) hostRemoveFile((base + extension).c_str());
    }
  }
  // The slot is emptied and the list rewritten even when no files were looked for, and true is
  // returned for any slot in range.
  profiles[slot]->resetValues();
  saveProfilesList();
  return true;
}

bool HoProfiles::deleteProfile(int slot) {
  if (slot < 1 || slot > kProfileSlots) return false;
  deleteProfileFiles(slot);
  // Each later slot moves up with its name and variables; the emptied record ends in slot 10.
  for (int k = slot + 1; k <= kProfileSlots; k++) std::swap(profiles[k - 1], profiles[k]);
  profiles[kProfileSlots]->resetValues();
  // The name variables and the scenes' profile references still follow the records at their old
  // positions, so both are bound again before the list is written.
  initProfileNames();
  bindProfileVariables();
  saveProfilesList();
  return true;
}

void HoProfiles::initProfileNames() {
  HoScriptContext* global = content->scriptState.globalContext;
  if (!global) return;
  for (int i = 1; i <= kProfileSlots; i++) {
    char name[32];
    // Slot 1 gives ##profile_name_01; the variable is created in the global script when it is
    // missing.
    std::snprintf(name, sizeof name, "##profile_name_%.2d", i);
    HoScriptVariable* variable = global->getVariable(HoApplication::intern(name), profiles[i]->profileName);
    // The value is assigned after the lookup too, so the variable shows this slot's current name
    // value even when it already existed. The variable is marked not saved.
    variable->value = profiles[i]->profileName;
    variable->saved = false;
  }
}

void HoProfiles::selectProfile(int slot) {
  // An out-of-range slot, or a missing index cell, changes nothing.
  if (slot < 1 || slot > kProfileSlots || !content->globals.profileIndexValue) return;
  content->globals.profileIndexValue->setNumber(static_cast<float>(slot));
  bindProfileVariables();
}

void HoProfiles::bindProfileVariables() {
  int slot = 0;
  if (content->globals.profileIndexValue && content->globals.profileIndexValue->kind == EValueKind::Number)
    slot = roundToInt(content->globals.profileIndexValue->number);
  HoProfileVariables* profile = this->slot(slot);
  if (!profile) return;
  for (int i = 0; i < content->scenes.count; i++) {
    EArray<HoScene::ProfileReference*, 0>& references = content->scenes.data[i]->profileReferences;
    for (int r = 0; r < references.count; r++) {
      // Each scene's profile reference is pointed at the current profile's variable of the same
      // name, created when missing, so the scenes read and write that profile's values.
      HoScriptVariable* variable = profile->findOrCreate(references.data[r]->name);
      references.data[r]->slot->setPointer(EValueKind::Variable, variable);
    }
  }
}
