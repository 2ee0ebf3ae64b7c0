// Save folders as sets of files replaced together: a new set keeps the files it does not replace and
// removes the one before it; a folder in the layout written before sets is read and then replaced by the
// first set; a set whose write was cut short is never read, is logged at a load, and goes at the next
// write; a write that fails leaves the current set; a reader never sees a set vanish under it.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/HoSaveSet.h"
#include "host/files/HostFileReplace.h"
#include "support/LogText.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Every path below `root`, relative to it.
std::set<std::string> treeOf(const fs::path& root) {
  std::set<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) out.insert(fs::relative(entry.path(), root).string());
  return out;
}

// Writes the files NAME=TEXT as the folder's next set.
bool writeSet(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<HoSaveSetFile> set;
  for (const auto& [name, text] : files) set.push_back(HoSaveSetFile{name, &text});
  return hoWriteSaveSet(folder, set);
}

// The entry text of the current set's file; "missing" or "damaged" when it cannot be read.
std::string readSet(const std::string& folder, const char* name) {
  std::string text;
  switch (hoReadSaveSetArchive(folder, name, &text)) {
    case HoSaveArchiveRead::Missing: return "missing";
    case HoSaveArchiveRead::Damaged: return "damaged";
    case HoSaveArchiveRead::Read: break;
  }
  return text;
}

}  // namespace

TEST(SaveSet, ANewSetKeepsTheFilesItDoesNotReplaceAndRemovesTheOldOne) {
  TempFolder root;
  const std::string folder = root / "profile_anna_main";
  ASSERT_TRUE(writeSet(folder, {{"global.sav", "<g n=\"1\"/>"}, {"hall.sav", "<h n=\"1\"/>"}, {"den.sav", "<d n=\"1\"/>"}}));
  EXPECT_EQ(treeOf(folder), (std::set<std::string>{"set.1", "set.1/global.sav", "set.1/hall.sav", "set.1/den.sav"}));
  EXPECT_EQ(hoCurrentSaveSet(folder), folder + "/set.1");
  ASSERT_TRUE(writeSet(folder, {{"global.sav", "<g n=\"2\"/>"}, {"hall.sav", "<h n=\"2\"/>"}}));
  EXPECT_EQ(treeOf(folder), (std::set<std::string>{"set.2", "set.2/global.sav", "set.2/hall.sav", "set.2/den.sav"}));
  EXPECT_EQ(readSet(folder, "global.sav"), "<g n=\"2\"/>");
  EXPECT_EQ(readSet(folder, "hall.sav"), "<h n=\"2\"/>");
  EXPECT_EQ(readSet(folder, "den.sav"), "<d n=\"1\"/>") << "kept from the set before";
  EXPECT_EQ(readSet(folder, "cellar.sav"), "missing");
  pugi::xml_document document;
  ASSERT_EQ(hoReadSaveSetDocument(folder, "hall.sav", &document), HoSaveArchiveRead::Read);
  EXPECT_STREQ(document.child("h").attribute("n").value(), "2");
}

TEST(SaveSet, AFolderOfTheLayoutBeforeSetsIsReadThenReplacedByTheFirstSet) {
  TempFolder root;
  const std::string folder = root / "profile_anna_main";
  // The layout written before sets: each file renamed into the save folder itself.
  fs::create_directories(folder);
  ASSERT_TRUE(hoWriteSaveArchive((folder + "/global.sav").c_str(), "<g old=\"1\"/>"));
  ASSERT_TRUE(hoWriteSaveArchive((folder + "/hall.sav").c_str(), "<h old=\"1\"/>"));
  std::ofstream(folder + "/hall.bck") << "a damaged file kept aside";
  EXPECT_EQ(hoCurrentSaveSet(folder), folder);
  EXPECT_EQ(readSet(folder, "global.sav"), "<g old=\"1\"/>");
  EXPECT_EQ(readSet(folder, "hall.sav"), "<h old=\"1\"/>");

  ASSERT_TRUE(writeSet(folder, {{"global.sav", "<g n=\"1\"/>"}}));
  EXPECT_EQ(treeOf(folder), (std::set<std::string>{"set.1", "set.1/global.sav", "set.1/hall.sav", "hall.bck"}));
  EXPECT_EQ(readSet(folder, "global.sav"), "<g n=\"1\"/>");
  EXPECT_EQ(readSet(folder, "hall.sav"), "<h old=\"1\"/>");
}

TEST(SaveSet, ASetCutShortIsNotReadIsLoggedAndGoesAtTheNextWrite) {
  TempFolder root;
  const std::string folder = root / "profile_anna_main";
  ASSERT_TRUE(writeSet(folder, {{"global.sav", "<g n=\"1\"/>"}, {"hall.sav", "<h n=\"1\"/>"}}));
  // What a write killed after its first file leaves: a temporary set of a process that no longer runs (no
  // process id reaches 999999999).
  const std::string cut = folder + "/set.999999999-1.tmp";
  fs::create_directories(cut);
  ASSERT_TRUE(hoWriteSaveArchive((cut + "/global.sav").c_str(), "<g n=\"2\"/>"));
  // A temporary set of this process is a write going on: not cut short, and left alone.
  const std::string running = hostTemporaryPathFor((folder + "/set").c_str());
  fs::create_directories(running);

  clearLogBuffer();
  EXPECT_EQ(hoCurrentSaveSet(folder), folder + "/set.1");
  EXPECT_EQ(logText().find("not written whole"), std::string::npos) << "logged only when asked";
  EXPECT_EQ(hoCurrentSaveSet(folder, true), folder + "/set.1");
  const std::string log = logText();
  EXPECT_NE(log.find("Save " + folder + ": its newest save was not written whole (" + cut +
                     " was left by a write that did not finish); reading the one before it, " + folder + "/set.1"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find(running), std::string::npos);
  EXPECT_EQ(readSet(folder, "global.sav"), "<g n=\"1\"/>");

  ASSERT_TRUE(writeSet(folder, {{"global.sav", "<g n=\"3\"/>"}}));
  EXPECT_FALSE(fs::exists(cut));
  EXPECT_TRUE(fs::exists(running));
  EXPECT_EQ(readSet(folder, "global.sav"), "<g n=\"3\"/>");
  EXPECT_EQ(readSet(folder, "hall.sav"), "<h n=\"1\"/>");
}

TEST(SaveSet, AWriteThatFailsLeavesTheCurrentSet) {
  TempFolder root;
  const std::string folder = root / "profile_anna_main";
  ASSERT_TRUE(writeSet(folder, {{"global.sav", "<g n=\"1\"/>"}, {"hall.sav", "<h n=\"1\"/>"}}));
  const std::set<std::string> before = treeOf(folder);
  clearLogBuffer();
  // The second file cannot be written (its folder does not exist): the first one goes with the set.
  EXPECT_FALSE(writeSet(folder, {{"global.sav", "<g n=\"2\"/>"}, {"no/hall.sav", "<h n=\"2\"/>"}}));
  EXPECT_NE(logText().find("ERROR: save " + folder + " not written: cannot write"), std::string::npos) << logText();
  EXPECT_EQ(treeOf(folder), before);
  EXPECT_EQ(readSet(folder, "global.sav"), "<g n=\"1\"/>");
}

TEST(SaveSet, AReaderSeesEverySetWholeWhileSetsAreReplaced) {
  TempFolder root;
  const std::string folder = root / "profile_anna_main";
  ASSERT_TRUE(writeSet(folder, {{"global.sav", "0"}, {"hall.sav", "0"}}));
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int n = 1; n <= 24; n++) {
      // Every other set replaces only the global file: the hall's is kept as a link.
      const std::string text = std::to_string(n);
      if (n % 2) writeSet(folder, {{"global.sav", text}, {"hall.sav", text}});
      else writeSet(folder, {{"global.sav", text}});
    }
    done = true;
  });
  int reads = 0, last = 0;
  while (!done.load()) {
    const std::string hall = readSet(folder, "hall.sav");
    const std::string global = readSet(folder, "global.sav");
    ASSERT_NE(hall, "missing");
    ASSERT_NE(hall, "damaged");
    ASSERT_NE(global, "missing");
    ASSERT_NE(global, "damaged");
    // Sets only go forward, and the hall's file is never newer than the global one read after it.
    const int n = std::stoi(global);
    EXPECT_GE(n, last);
    EXPECT_LE(std::stoi(hall), n);
    last = n;
    reads++;
  }
  writer.join();
  EXPECT_GT(reads, 0);
  EXPECT_EQ(readSet(folder, "global.sav"), "24");
  EXPECT_EQ(readSet(folder, "hall.sav"), "23");
  EXPECT_EQ(treeOf(folder), (std::set<std::string>{"set.25", "set.25/global.sav", "set.25/hall.sav"}));
}
