// A process writing saves in a loop is killed at arbitrary moments: each time, every save file on disk
// must read back whole, as the last save that completed or the one that was being written; the two files
// of the XML save folder come from the same save.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "SceneObjects/HoSaveDocument.h"
#include "SceneObjects/HoSaveStream.h"
#include "core/HoSaveSet.h"
#include "core/XMLDataStore.h"
#include "host/system/HostChildProcess.h"
#include "support/TempFolder.h"

namespace {

constexpr int kKills = 60;
constexpr int kValues = 300;

int32_t valueOf(int32_t save, int i) { return save * 7919 + i * 31; }

// Save number `save` in the three forms, each with enough data that a cut would show.
bool writeBinary(const std::string& folder, int32_t save) {
  HoSaveStream out(nullptr);
  if (!out.beginWrite() || !out.serializeInt(&save)) return false;
  for (int i = 0; i < kValues; i++) {
    int32_t value = valueOf(save, i);
    if (!out.serializeInt(&value)) return false;
  }
  int32_t end = -save;
  return out.serializeInt(&end) && out.openWrite((folder + "/profile_p_c.sav").c_str(), true) && out.close();
}

bool writeDocument(const std::string& folder, int32_t save) {
  HoSaveDocument document(nullptr);
  document.reset((folder + "/profile_p_c").c_str());
  document.node("CONTENT", [&] {
    document.serializeInt(&save, "Save");
    for (int i = 0; i < kValues; i++) {
      int32_t value = valueOf(save, i);
      document.serializeInt(&value, "v");
    }
  });
  // A second file of the same save: the set holds both or neither.
  document.setCurrent(document.sceneDocuments["hall"]);
  document.node("Scene", [&] { document.serializeInt(&save, "Save"); });
  return document.save();
}

bool writeStore(const std::string& folder, int32_t save) {
  XMLDataStore store("progress", folder.c_str());
  store.clear();
  store.setValue("save", ("1|" + std::to_string(save)).c_str());
  for (int i = 0; i < kValues; i++) store.setValue("v", ("1|" + std::to_string(valueOf(save, i))).c_str());
  return store.save();
}

struct Loop {
  std::string folder;
  int32_t first;
};

int writeForever(void* user, HostChildProcess* self) {
  const Loop* loop = static_cast<const Loop*>(user);
  for (int32_t save = loop->first;; save++) {
    if (!writeBinary(loop->folder, save) || !writeDocument(loop->folder, save) || !writeStore(loop->folder, save))
      return 3;
    self->report('s');
  }
}

// The save number a file holds when it is whole and consistent, else -1 (0 when there is no file).
int32_t binarySave(const std::string& path) {
  HoSaveStream in(nullptr);
  if (!in.openRead(path.c_str())) return std::filesystem::exists(path) ? -1 : 0;
  int32_t save = 0;
  if (!in.serializeInt(&save)) return -1;
  for (int i = 0; i < kValues; i++) {
    int32_t value = 0;
    if (!in.serializeInt(&value) || value != valueOf(save, i)) return -1;
  }
  int32_t end = 0;
  return in.serializeInt(&end) && end == -save && in.atEnd() ? save : -1;
}

int32_t documentSave(const std::string& folder) {
  pugi::xml_document document;
  switch (hoReadSaveSetDocument(folder, "global.sav", &document)) {
    case HoSaveArchiveRead::Missing: return 0;
    case HoSaveArchiveRead::Damaged: return -1;
    case HoSaveArchiveRead::Read: break;
  }
  pugi::xml_node content = document.child("CONTENT");
  const int32_t save = content.child("Save").attribute("value").as_int();
  int i = 0;
  for (pugi::xml_node value : content.children("v"))
    if (value.attribute("value").as_int() != valueOf(save, i++)) return -1;
  pugi::xml_document scene;
  if (hoReadSaveSetDocument(folder, "hall.sav", &scene) != HoSaveArchiveRead::Read ||
      scene.child("Scene").child("Save").attribute("value").as_int() != save)
    return -1;
  return i == kValues ? save : -1;
}

int32_t storeSave(const std::string& folder) {
  XMLDataStore store("progress", folder.c_str());
  if (!std::filesystem::exists(store.path)) return 0;
  if (!store.load()) return -1;
  const int32_t save = std::atoi(store.node.child("save").attribute("data").value() + 2);
  int i = 0;
  for (pugi::xml_node value : store.node.children("v"))
    if (std::atoi(value.attribute("data").value() + 2) != valueOf(save, i++)) return -1;
  return i == kValues ? save : -1;
}

}  // namespace

TEST(SaveCrash, EveryKillLeavesWholeSaves) {
  TempFolder folder;
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  int32_t completed = 0;  // saves of all three forms finished before the last kill
  int killedWhileWriting = 0;
  for (int kill = 0; kill < kKills; kill++) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    Loop loop{folder.str(), completed + 1};
    HostChildProcess child;
    ASSERT_TRUE(child.start(&writeForever, &loop));
    // Let it finish a few saves, then kill it after a random stretch of work of our own.
    const int reports = 1 + static_cast<int>(random() % 3);
    char byte = 0;
    for (int i = 0; i < reports; i++) ASSERT_TRUE(child.waitReport(&byte));
    volatile uint64_t spin = 0;
    const uint64_t stretch = random() % 4000000;
    for (uint64_t i = 0; i < stretch; i++) spin = spin + i;
    killedWhileWriting += child.kill();
    // Every report sent before the kill, read or not, is a finished save.
    int32_t finished = completed + reports;
    while (child.waitReport(&byte)) finished++;

    const int32_t binary = binarySave(folder / "profile_p_c.sav");
    const int32_t backup = binarySave(folder / "profile_p_c.bak");
    const int32_t document = documentSave(folder / "profile_p_c");
    const int32_t store = storeSave(folder.str());
    for (int32_t save : {binary, document, store}) {
      EXPECT_TRUE(save == finished || save == finished + 1) << "found save " << save << ", " << finished << " finished";
    }
    // The backup is the save before the current one, or already the current one when the kill came
    // between keeping the backup and renaming the new save into place.
    EXPECT_TRUE(backup == binary - 1 || backup == binary) << "backup " << backup << ", save " << binary;
    completed = binary > finished ? binary : finished;
  }
  EXPECT_EQ(killedWhileWriting, kKills);
}
