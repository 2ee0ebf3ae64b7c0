// Paths found ignoring letter case, in the kept folder (names read once per folder, dropped when the engine
// writes there) and outside it.
#include "host/files/HostFileSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "host/files/HostFileReplace.h"
#include "host/system/HostSystem.h"
#include "support/TempFolder.h"

namespace {

class HostFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root / "Data/Scenes");
    std::ofstream(root / "Data/Scenes/Room.scene") << "room";
    std::ofstream(root / "Data/Scenes/b.PNG") << "upper";
    std::ofstream(root / "Data/Scenes/b.png") << "lower";
  }
  void TearDown() override { hostKeepFolderNames(nullptr); }

  // Sets the folder's modification time and gives it as the file system stored it.
  std::filesystem::file_time_type date(const std::string& relative, std::filesystem::file_time_type time) {
    std::filesystem::last_write_time(root / relative, time);
    return std::filesystem::last_write_time(root / relative);
  }

  // The resolved path relative to the temporary folder, or "-" when there is none.
  std::string resolved(const std::string& relative) {
    char out[4096];
    if (!hostResolvePathNoCase((root / relative).c_str(), out, sizeof out)) return "-";
    return std::string(out).substr(root.str().size() + 1);
  }

  TempFolder root;
};

TEST_F(HostFileSystemTest, FindsEachComponentIgnoringCaseInsideAndOutsideTheKeptFolder) {
  struct Case {
    const char* asked;
    const char* found;
  };
  const Case cases[] = {
      {"Data/Scenes/Room.scene", "Data/Scenes/Room.scene"},  // as it is
      {"Data/scenes/room.SCENE", "Data/Scenes/Room.scene"},
      {"Data/SCENES/B.png", "Data/Scenes/b.PNG"},  // several match: the smallest name
      {"Data/scenes/b.png", "Data/Scenes/b.png"},   // an exact last name wins
      {"Data/scenes/missing.png", "-"},
      {"Data/nowhere/room.scene", "-"},
      {"Data/scenes/../Scenes/ROOM.scene", "Data/Scenes/../Scenes/Room.scene"},
      {"data/scenes/room.scene", "Data/Scenes/Room.scene"},  // not spelt as the kept folder: looked up anew
  };
  for (const char* kept : {"", "/Data", "/Data/Scenes"}) {
    SCOPED_TRACE(std::string("kept: ") + kept);
    hostKeepFolderNames(*kept ? (root.str() + kept).c_str() : nullptr);
    for (const Case& c : cases) {
      // Twice: the second lookup answers from the names kept by the first.
      EXPECT_EQ(resolved(c.asked), c.found) << c.asked;
      EXPECT_EQ(resolved(c.asked), c.found) << c.asked;
    }
    HostFileStat st;
    EXPECT_TRUE(hostStatNoCase((root / "Data/SCENES/room.scene").c_str(), &st));
    EXPECT_EQ(st.size, 4u);
    EXPECT_FALSE(hostStatNoCase((root / "Data/scenes/none").c_str(), &st));
    FILE* file = hostOpenFileNoCase((root / "Data/scenes/ROOM.SCENE").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    fclose(file);
    EXPECT_EQ(hostOpenFileNoCase((root / "Data/scenes/none").c_str(), "rb"), nullptr);
  }
}

TEST_F(HostFileSystemTest, KeptNamesAreReadOnceAndDroppedWhenTheEngineWritesThere) {
  const std::string scenes = root / "Data/Scenes";
  // Each way the engine changes files, in the kept folder; then the same outside of it.
  struct Change {
    const char* name;
    std::function<void(const std::string& folder)> apply;
  };
  const Change changes[] = {
      {"opened for writing", [](const std::string& f) { fclose(hostOpenFile((f + "/w.txt").c_str(), "wb")); }},
      {"replaced", [](const std::string& f) { hostReplaceFile((f + "/r.txt").c_str(), "x", 1); }},
      {"folder created", [](const std::string& f) { hostCreateFolder((f + "/sub").c_str()); }},
      {"folders created", [](const std::string& f) { hostCreateFolders((f + "/deep/er").c_str()); }},
      {"removed", [](const std::string& f) {
         std::ofstream(f + "/gone.txt") << "x";
         hostRemoveFile((f + "/gone.txt").c_str());
       }},
      {"renamed", [](const std::string& f) {
         std::ofstream(f + "/from.txt") << "x";
         hostRenameFile((f + "/from.txt").c_str(), (f + "/to.txt").c_str());
       }},
  };
  std::filesystem::create_directories(root / "Elsewhere");
  int added = 0;
  for (const Change& change : changes) {
    for (bool inside : {true, false}) {
      SCOPED_TRACE(std::string(change.name) + (inside ? " inside" : " outside"));
      hostKeepFolderNames((root / "Data").c_str());
      // A lookup reads the folder's names; a file added behind the engine's back is not among them.
      const std::string file = "Added" + std::to_string(added++) + ".png";
      EXPECT_EQ(resolved("Data/scenes/" + file), "-");
      std::ofstream(scenes + "/" + file) << "x";
      EXPECT_EQ(resolved("Data/Scenes/" + file), "Data/Scenes/" + file);  // as it is: no lookup
      EXPECT_EQ(resolved("Data/scenes/" + file), "-");                    // the names kept
      change.apply(inside ? scenes : root / "Elsewhere");
      EXPECT_EQ(resolved("Data/scenes/" + file), inside ? "Data/Scenes/" + file : "-");
    }
  }
  // Setting the folder again drops what was kept.
  hostKeepFolderNames((root / "Data").c_str());
  EXPECT_EQ(resolved("Data/scenes/late.png"), "-");
  std::ofstream(scenes + "/Late.png") << "x";
  hostKeepFolderNames((root / "Data").c_str());
  EXPECT_EQ(resolved("Data/scenes/late.png"), "Data/Scenes/Late.png");
}

// In a lookup span the kept names answer alone: a file added behind the engine's back after they were read
// is missed to the span's end, under its own name too. Outside a span a path is tried as given, and the
// next span compares the folder's time and reads its names again.
TEST_F(HostFileSystemTest, ALookupSpanAnswersFromTheNamesAsItFirstReadThem) {
  date("Data/Scenes", std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  hostKeepFolderNames((root / "Data").c_str());
  hostBeginKeptLookups();
  EXPECT_EQ(resolved("Data/scenes/ROOM.scene"), "Data/Scenes/Room.scene");
  std::ofstream(root / "Data/Scenes/Late.png") << "x";
  EXPECT_EQ(resolved("Data/Scenes/Late.png"), "-");
  HostFileStat st;
  EXPECT_FALSE(hostStatNoCase((root / "Data/Scenes/Late.png").c_str(), &st));
  EXPECT_EQ(hostOpenFileNoCase((root / "Data/Scenes/Late.png").c_str(), "rb"), nullptr);
  // A span opened and closed inside it leaves it open.
  hostBeginKeptLookups();
  hostEndKeptLookups();
  EXPECT_EQ(resolved("Data/Scenes/Late.png"), "-");
  hostEndKeptLookups();
  EXPECT_EQ(resolved("Data/Scenes/Late.png"), "Data/Scenes/Late.png");
  hostBeginKeptLookups();
  EXPECT_EQ(resolved("Data/scenes/LATE.png"), "Data/Scenes/Late.png");
  EXPECT_TRUE(hostStatNoCase((root / "Data/Scenes/late.png").c_str(), &st));
  EXPECT_EQ(st.size, 1u);
  FILE* file = hostOpenFileNoCase((root / "Data/SCENES/Late.png").c_str(), "rb");
  ASSERT_NE(file, nullptr);
  fclose(file);
  EXPECT_EQ(resolved("Data/Scenes/../Scenes/Late.png"), "Data/Scenes/../Scenes/Late.png");  // not from the names
  hostEndKeptLookups();
}

// A folder whose time did not change is trusted by the next span, unless its names were read just after it
// changed: a change within the same tick of the file system's clock leaves its time as it was.
TEST_F(HostFileSystemTest, ASpanReadsAgainTheNamesReadJustAfterTheirFolderChanged) {
  for (bool settled : {true, false}) {
    SCOPED_TRACE(settled ? "changed an hour before" : "changed just before");
    const auto now = std::filesystem::file_time_type::clock::now();
    const auto stamp = date("Data/Scenes", settled ? now - std::chrono::hours(1) : now);
    hostKeepFolderNames((root / "Data").c_str());
    hostBeginKeptLookups();
    EXPECT_EQ(resolved("Data/Scenes/Room.scene"), "Data/Scenes/Room.scene");
    hostEndKeptLookups();
    const std::string name = settled ? "Same1.png" : "Same2.png";
    std::ofstream(root / ("Data/Scenes/" + name)) << "x";
    date("Data/Scenes", stamp);
    hostBeginKeptLookups();
    EXPECT_EQ(resolved("Data/Scenes/" + name), settled ? "-" : "Data/Scenes/" + name);
    hostEndKeptLookups();
  }
}

}  // namespace
