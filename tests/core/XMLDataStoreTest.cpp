// Script-object data stores: the file's form, nested stores, versions, and what damage and refused names do.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/XMLDataStore.h"
#include "support/FileBytes.h"
#include "support/LogText.h"
#include "support/TempFolder.h"

namespace {

class DataStore : public ::testing::Test {
 protected:
  void SetUp() override { clearLogBuffer(); }
  TempFolder folder;
};

}  // namespace

TEST_F(DataStore, SavedFileAndItsRoundTrip) {
  XMLDataStore store("progress", folder.str().c_str());
  EXPECT_EQ(store.path, folder / "progress_store.xml");
  EXPECT_EQ(store.backupPath, folder / "progress_store.bck");
  EXPECT_FALSE(store.load());  // no file yet
  store.clear();
  store.setValue("save_revision", "1|4");
  store.setValue("timestamp", "2|Tue 10:00");
  store.setValue("score", "1|5");
  store.setValue("score", "1|6");  // a key set twice is there twice
  std::unique_ptr<XMLDataStore> inventory = store.childStore("inventory");
  inventory->setValue("list.0", "2|key");
  EXPECT_EQ(store.childStore("inventory")->node, inventory->node);  // found, not added again
  ASSERT_TRUE(store.save());

  // With no content running the current save version is 1.
  EXPECT_EQ(readFileBytes(store.path),
            "<?xml version=\"1.0\"?>\n"
            "<value>\n"
            "\t<save_revision data=\"1|4\" />\n"
            "\t<timestamp data=\"2|Tue 10:00\" />\n"
            "\t<score data=\"1|5\" />\n"
            "\t<score data=\"1|6\" />\n"
            "\t<inventory type=\"store\">\n"
            "\t\t<list.0 data=\"2|key\" />\n"
            "\t</inventory>\n"
            "\t<save_version data=\"1\" />\n"
            "</value>\n");

  XMLDataStore read("progress", folder.str().c_str());
  ASSERT_TRUE(read.load());
  EXPECT_EQ(read.saveVersion, 1);
  EXPECT_EQ(read.saveRevision, 4);
  EXPECT_EQ(read.timestamp, "Tue 10:00");
  EXPECT_FALSE(read.outdated);
  int scores = 0;
  for (pugi::xml_node key : read.node.children("score")) {
    XMLDataStoreValue value = read.valueAt(key);
    EXPECT_EQ(value.key(), "score");
    scores++;
  }
  EXPECT_EQ(scores, 2);
  std::unique_ptr<XMLDataStore> nested = read.valueAt(read.node.child("inventory")).asStore();
  EXPECT_STREQ(nested->node.child("list.0").attribute("data").value(), "2|key");
  EXPECT_TRUE(nested->load());   // nested stores are always loaded
  EXPECT_FALSE(nested->save());  // and never saved on their own
  // Saving again updates the existing version element instead of adding one.
  ASSERT_TRUE(read.save());
  XMLDataStore again("progress", folder.str().c_str());
  ASSERT_TRUE(again.load());
  int versions = 0;
  for (pugi::xml_node key : again.node.children("save_version")) versions += key ? 1 : 0;
  EXPECT_EQ(versions, 1);
  // No temporary file is left beside the store.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST_F(DataStore, OlderVersionsAreOutdated) {
  // The current version is 1 without a running content.
  struct Case {
    const char* version;
    bool outdated;
  } cases[] = {{"0", true}, {"1", false}, {"2", false}, {nullptr, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version ? c.version : "missing");
    std::string text = "<value>";
    if (c.version) text += std::string("<save_version data=\"") + c.version + "\"/>";
    text += "</value>";
    XMLDataStore store("s", folder.str().c_str());
    ASSERT_TRUE(store.parse(text.data(), text.size()));
    EXPECT_EQ(store.outdated, c.outdated);
  }
}

TEST_F(DataStore, AnUnreadableStoreIsKeptBeforeAnythingReplacesIt) {
  const std::string path = folder / "progress_store.xml";
  const std::string damaged = "<value><score data=\"1|5\"></value>";
  for (const std::string& bytes : {damaged, std::string("<other/>"), std::string()}) {
    SCOPED_TRACE(bytes);
    writeFileBytes(path, bytes);
    std::filesystem::remove(folder / "progress_store.bck");
    XMLDataStore store("progress", folder.str().c_str());
    EXPECT_FALSE(store.load());
    EXPECT_FALSE(store.loaded);
    EXPECT_EQ(readFileBytes(path), bytes);
    EXPECT_EQ(readFileBytes(folder / "progress_store.bck"), bytes);
    // The scripts then write an empty store; the damaged one survives as the backup.
    store.clear();
    ASSERT_TRUE(store.save());
    EXPECT_EQ(readFileBytes(folder / "progress_store.bck"), bytes);
  }
}

TEST_F(DataStore, TemporaryFilesOfKilledWritesGoWhenTheStoreIsNextReadOrWritten) {
  // A write killed mid-way leaves "<store>.<pid>-<n>.tmp" of a process that is gone (no process has a
  // number above the largest the system hands out, 4194304); pid 1 always runs.
  const std::string path = folder / "progress_store.xml";
  const std::string stale[] = {path + ".4194305-1.tmp", path + ".4194306-17.tmp"};
  const std::string kept[] = {path + ".1-1.tmp", path + ".x-1.tmp", path + ".4194305-1.tmp.old",
                              folder / "other_store.xml.4194305-1.tmp", path + ".4194305-.tmp"};
  for (const bool reading : {true, false}) {
    SCOPED_TRACE(reading ? "read" : "written");
    for (const std::string& file : stale) writeFileBytes(file, "<value>");
    for (const std::string& file : kept) writeFileBytes(file, "<value>");
    XMLDataStore store("progress", folder.str().c_str());
    if (reading) {
      store.load();
    } else {
      store.clear();
      ASSERT_TRUE(store.save());
    }
    for (const std::string& file : stale) EXPECT_FALSE(std::filesystem::exists(file)) << file;
    for (const std::string& file : kept) EXPECT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_NE(logText().find("removed '" + stale[0] + "', left by a write that did not finish"), std::string::npos);
  }
}

TEST_F(DataStore, NamesThatLeaveTheFolderAreRefused) {
  for (const char* name : {"../escape", "a/b", "a\\b", "..", "x..y"}) {
    SCOPED_TRACE(name);
    XMLDataStore store(name, folder.str().c_str());
    EXPECT_TRUE(store.path.empty());
    EXPECT_FALSE(store.isUsable());
    EXPECT_FALSE(store.load());
    store.clear();
    EXPECT_FALSE(store.save());
  }
  EXPECT_NE(logText().find("store name '../escape' cannot be a file name"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder.path().parent_path() / "escape_store.xml"));
}

TEST_F(DataStore, AValueWithoutOwnerIsADefaultStore) {
  pugi::xml_document document;
  pugi::xml_node key = document.append_child("flag");
  XMLDataStoreValue value(key, nullptr);
  EXPECT_TRUE(key.attribute("data"));  // appended when missing
  std::unique_ptr<XMLDataStore> store = value.asStore();
  EXPECT_EQ(store->name, "default");
  EXPECT_TRUE(store->root);
}
