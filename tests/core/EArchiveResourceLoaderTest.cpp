/*
 * These tests check how the archive loader mounts password-protected zip archives from the data
 * folder, reading the password from HO_ARCHIVE_PASSWORD. Each test starts with the data path
 * pointing at a temp folder, archives unmounted and the process-wide loader deleted. It also
 * writes two archives under the same throwaway key and puts that key in the variable. The tests
 * check which archive wins for shared entries and the form of lookup paths, and that loose files
 * stay readable. They also cover wrong and missing passwords, the 255-character limit, and that
 * the password never shows up in the log.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/EArchiveResourceLoader.h"
#include "platform/KResourceArchive.h"
#include "platform/KResourceArchiveZipWriter.h"
#include "platform/KSystem.h"
#include "support/LogText.h"
#include "support/ScopedEnv.h"
#include "support/SavedDataPath.h"
#include "support/TempFolder.h"

namespace {

// A failed read returns "<missing>". A successful one copies size bytes and frees the buffer with
// delete[].
std::string readResource(const char* path) {
  char* data = nullptr;
  uint32_t size = 0;
  if (!readWholeResource(path, &data, &size)) return "<missing>";
  std::string text(data, size);
  delete[] data;
  return text;
}

// A throwaway key made at run time.
std::string throwawayKey(int variant) { return "t" + std::to_string(variant * 7919 + 13) + "-k"; }

// Each archive holds data/shared.txt with the body, plus data/<body>.txt with the body followed by
// " only". Both entries are encrypted with the given key.
void writeArchive(const std::string& path, const std::string& key, const std::string& body) {
  KResourceArchiveZipWriter writer;
  ASSERT_TRUE(writer.create(path.c_str()));
  ASSERT_TRUE(writer.addFile("data/shared.txt", body.data(), body.size(), key.c_str(), 1700000000));
  std::string own = body + " only";
  ASSERT_TRUE(writer.addFile(("data/" + body + ".txt").c_str(), own.data(), own.size(), key.c_str(), 1700000000));
  ASSERT_TRUE(writer.close());
}

class ArchiveLoaderTest : public ::testing::Test {
 protected:
  SavedDataPath savedDataPath;
  void SetUp() override {
    setDataPath(folder.str().c_str());
    initDirectArchive();
    unmountArchives();
    EArchiveResourceLoader::deleteInstance();
    std::filesystem::create_directories(folder.path() / "data");
    std::ofstream(folder.path() / "data" / "loose.txt") << "loose";
    key = throwawayKey(1);
    writeArchive(folder / "data.pak", key, "main");
    writeArchive(folder / "data_hd.pak", key, "hd");
    password.set(key);
  }
  void TearDown() override {
    unmountArchives();
    EArchiveResourceLoader::deleteInstance();
  }
  TempFolder folder;
  std::string key;
  // Starts with no value. SetUp then sets it to the key the archives were written with.
  ScopedEnv password{"HO_ARCHIVE_PASSWORD", nullptr};
};

// data.pak is mounted first and its shared.txt wins over data_hd.pak's copy. Lookups also accept
// upper case and backslashes. After unmountArchives and two more mounts, names holds four entries,
// so the earlier names stay in the list.
TEST_F(ArchiveLoaderTest, MountOrderAndRemounts) {
  EArchiveResourceLoader* loader = EArchiveResourceLoader::instance();
  EXPECT_EQ(loader, EArchiveResourceLoader::instance());
  clearLogBuffer();
  ASSERT_TRUE(loader->mount("data.pak"));
  ASSERT_TRUE(loader->mount("data_hd.pak"));
  EXPECT_EQ(readResource("data/shared.txt"), "main");
  EXPECT_EQ(readResource("data/hd.txt"), "hd only");
  EXPECT_EQ(readResource("DATA\\MAIN.TXT"), "main only");
  EXPECT_EQ(readResource(makeDataPath("data/loose.txt")), "loose");
  ASSERT_EQ(loader->names().size(), 2u);
  EXPECT_EQ(loader->names()[0], std::string(makeDataPath("data.pak")));

  unmountArchives();
  ASSERT_TRUE(loader->mount("data.pak"));
  ASSERT_TRUE(loader->mount("data_hd.pak"));
  EXPECT_EQ(loader->names().size(), 4u);
  EXPECT_EQ(readResource("data/shared.txt"), "main");
  EXPECT_EQ(logText().find(key), std::string::npos) << "the password must never be logged";
}

// A missing archive makes mount fail and log a line, records no name, and leaves loose files
// readable.
TEST_F(ArchiveLoaderTest, MissingArchiveLeavesTheDataFolder) {
  clearLogBuffer();
  EXPECT_FALSE(EArchiveResourceLoader::instance()->mount("data_sd.pak"));
  EXPECT_NE(logText().find("Resource: missing archive '"), std::string::npos);
  EXPECT_TRUE(EArchiveResourceLoader::instance()->names().empty());
  EXPECT_EQ(readResource(makeDataPath("data/loose.txt")), "loose");
}

// With a wrong, unset or empty password, mount still succeeds but every entry reads as missing.
TEST_F(ArchiveLoaderTest, WrongOrMissingPasswordReadsNothing) {
  std::string wrong = throwawayKey(2);
  struct Case {
    const char* label;
    const char* value;
  } cases[] = {{"wrong", wrong.c_str()}, {"unset", nullptr}, {"empty", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    unmountArchives();
    if (c.value) {
      setenv("HO_ARCHIVE_PASSWORD", c.value, 1);
    } else {
      unsetenv("HO_ARCHIVE_PASSWORD");
    }
    clearLogBuffer();
    ASSERT_TRUE(EArchiveResourceLoader::instance()->mount("data.pak"));
    EXPECT_EQ(readResource("data/shared.txt"), "<missing>");
    EXPECT_EQ(readResource("data/main.txt"), "<missing>");
    std::string log = logText();
    // One line per archive, naming it but never the password.
    size_t first = log.find("data.pak'");
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("data.pak'", first + 1), std::string::npos) << log;
    EXPECT_EQ(log.find(key), std::string::npos);
    // An empty value is not searched for, since find("") would match at position 0.
    if (c.value && *c.value) {
      EXPECT_EQ(log.find(c.value), std::string::npos);
    }
  }
}

// A 256-character value is refused rather than cut to 255, and neither its text nor the archive's
// contents show up. Exactly 255 characters are accepted, and an unset variable gives an empty
// password with success.
TEST_F(ArchiveLoaderTest, OverlongSettingIsRefusedNotCut) {
  std::string longValue(256, 'q');
  setenv("HO_ARCHIVE_PASSWORD", longValue.c_str(), 1);
  char out[512];
  clearLogBuffer();
  EXPECT_FALSE(EArchiveResourceLoader::buildPassword(out, sizeof out));
  EXPECT_FALSE(EArchiveResourceLoader::instance()->mount("data.pak"));
  std::string log = logText();
  EXPECT_NE(log.find("HO_ARCHIVE_PASSWORD is longer than 255 characters"), std::string::npos) << log;
  EXPECT_EQ(log.find("qqqq"), std::string::npos);
  EXPECT_EQ(readResource("data/shared.txt"), "<missing>");

  std::string limit(255, 'q');
  setenv("HO_ARCHIVE_PASSWORD", limit.c_str(), 1);
  ASSERT_TRUE(EArchiveResourceLoader::buildPassword(out, sizeof out));
  EXPECT_EQ(std::string(out), limit);
  unsetenv("HO_ARCHIVE_PASSWORD");
  ASSERT_TRUE(EArchiveResourceLoader::buildPassword(out, sizeof out));
  EXPECT_EQ(std::string(out), "");
}

}  // namespace
