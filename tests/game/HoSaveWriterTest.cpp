// The save writer on its own: which queued jobs it takes and when (a set only once closed, whole; the
// newer text of a file queued twice), and that stopping it, or destroying it, writes every queued file first.
#include "game/HoSaveWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "SceneObjects/HoSaveDocument.h"
#include "core/HoSaveFiles.h"
#include "core/HoSaveSet.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

ZipData* job(const std::string& path, const std::string& text, const std::string& set = "") {
  ZipData* made = new ZipData();
  made->set = set;
  made->path = path;
  made->text = text;
  return made;
}

std::string setFile(const std::string& folder, const char* name) {
  std::string text;
  EXPECT_EQ(hoReadSaveSetArchive(folder, name, &text), HoSaveArchiveRead::Read) << folder << " " << name;
  return text;
}

std::string archive(const std::string& path) {
  std::string text;
  EXPECT_EQ(hoReadSaveArchive(path.c_str(), &text), HoSaveArchiveRead::Read) << path;
  return text;
}

std::set<std::string> treeOf(const fs::path& root) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(root)) names.insert(fs::relative(entry.path(), root).string());
  return names;
}

}  // namespace

TEST(SaveWriter, TakesTheFilesOfASetTogetherOnceTheSetIsClosed) {
  TempFolder state;
  const std::string folder = state / "profile_anna_ch1";
  HoSaveWriter writer;
  auto queue = [&](const char* name, const char* text) { writer.queue(job(folder + "/" + name, text, folder)); };
  queue("global.sav", "<g1/>");
  queue("room.sav", "<r1/>");
  EXPECT_FALSE(writer.writeNext()) << "a set still being queued is not taken";
  EXPECT_TRUE(writer.isBusy());
  writer.closeSet(folder);
  // A second save before the writer runs: its files join the queued ones with their newer texts, and the
  // set waits again until the second save closes it.
  queue("global.sav", "<g2/>");
  queue("tasks_data.sav", "<t2/>");
  EXPECT_FALSE(writer.writeNext());
  EXPECT_FALSE(fs::exists(folder));
  writer.closeSet(folder);
  ASSERT_TRUE(writer.writeNext());
  EXPECT_FALSE(writer.writeNext()) << "one set, taken whole";
  EXPECT_FALSE(writer.isBusy());
  EXPECT_EQ(treeOf(folder), (std::set<std::string>{"set.1", "set.1/global.sav", "set.1/room.sav", "set.1/tasks_data.sav"}));
  EXPECT_EQ(setFile(folder, "global.sav"), "<g2/>");
  EXPECT_EQ(setFile(folder, "room.sav"), "<r1/>");
  EXPECT_EQ(setFile(folder, "tasks_data.sav"), "<t2/>");
  // Written by the writer's thread, the next save's files make the next set.
  queue("global.sav", "<g3/>");
  queue("room.sav", "<r3/>");
  writer.closeSet(folder);
  writer.start("ch1");
  writer.flush();
  EXPECT_FALSE(writer.isBusy());
  // The file this save did not write is carried over from the set before.
  EXPECT_EQ(treeOf(folder), (std::set<std::string>{"set.2", "set.2/global.sav", "set.2/room.sav", "set.2/tasks_data.sav"}));
  EXPECT_EQ(setFile(folder, "room.sav"), "<r3/>");
  EXPECT_EQ(setFile(folder, "tasks_data.sav"), "<t2/>");
  writer.stop();
  EXPECT_FALSE(writer.isStarted());
  EXPECT_EQ(writer.failures(), 0u);
}

// Ending the writer, by stop() or by destroying it, writes every job queued before: loose files and the
// files of a set never closed (as one set).
TEST(SaveWriter, EndingItWritesEveryQueuedFileFirst) {
  for (const bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "stopped");
    TempFolder state;
    const std::string folder = state / "profile_anna_ch1";
    {
      HoSaveWriter writer;
      writer.start("ch1");
      EXPECT_TRUE(writer.isStarted());
      writer.queue(job(folder + "/global.sav", "<g/>", folder));
      for (int i = 0; i < 20; i++) writer.queue(job(state / ("f" + std::to_string(i) + ".sav"), "<f" + std::to_string(i) + "/>"));
      writer.queue(job(folder + "/room.sav", "<r/>", folder));
      if (!destroy) {
        writer.stop();
        EXPECT_FALSE(writer.isBusy());
        EXPECT_FALSE(writer.isStarted());
      }
    }
    for (int i = 0; i < 20; i++) EXPECT_EQ(archive(state / ("f" + std::to_string(i) + ".sav")), "<f" + std::to_string(i) + "/>");
    EXPECT_EQ(treeOf(folder), (std::set<std::string>{"set.1", "set.1/global.sav", "set.1/room.sav"}));
    EXPECT_EQ(setFile(folder, "global.sav"), "<g/>");
    EXPECT_EQ(setFile(folder, "room.sav"), "<r/>");
  }
}
