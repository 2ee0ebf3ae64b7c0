/*
 * Exercises resource lookup through mounted archives and the file system. readWholeResource
 * returns a whole entry, queryResource its size, folder flag and time, and KResourceHandle a
 * seekable KResourceFile. Zip archives are written with KResourceArchiveZipWriter and tar archives
 * are built with appendTarEntry. Mounted archives answer in mount order before the disk is tried,
 * and paths match ignoring letter case with either separator. Each test works in its own folder
 * under the current directory, and the fixture unmounts archives before and after each test so
 * mounts do not carry over.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/KResourceArchive.h"
#include "platform/KResourceArchiveZipWriter.h"
#include "platform/KResourceFile.h"
#include "platform/KResourceHandle.h"
#include "platform/KSystem.h"
#include "support/TarArchive.h"

namespace fs = std::filesystem;

namespace {

// A throwaway key for the test archives, assembled so that no literal of it appears in the source.
std::string testKey(char flavour) { return std::string(6, flavour) + std::to_string(4242); }

// Creates the parent folders first. The stream is a temporary, so it closes and flushes before the
// next statement.
void writeFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// Returns '<missing>' when the read fails. The buffer must hold a zero one past its size, and it
// is released with delete[].
std::string readResource(const std::string& path) {
  char* data = nullptr;
  uint32_t size = 0;
  if (!readWholeResource(path.c_str(), &data, &size)) return "<missing>";
  EXPECT_EQ(data[size], 0);
  std::string text(data, size);
  delete[] data;
  return text;
}

// Folder entries go through addFolder; stored entries are added with compression off.
struct ZipItem {
  std::string name;
  std::string content;
  bool folder = false;
  bool stored = false;
};

// Every entry gets the same time stamp. An ASSERT failure here returns only from this helper, not
// from the calling test.
void writeZip(const fs::path& path, const std::vector<ZipItem>& items, const std::string& password) {
  KResourceArchiveZipWriter writer;
  ASSERT_TRUE(writer.create(path.c_str()));
  for (const ZipItem& item : items) {
    if (item.folder)
      ASSERT_TRUE(writer.addFolder(item.name.c_str(), 1700000000));
    else
      ASSERT_TRUE(writer.addFile(item.name.c_str(), item.content.data(), item.content.size(), password.c_str(),
                                 1700000000, !item.stored));
  }
  ASSERT_TRUE(writer.close());
}

// This is the listEntries callback: it records each name with its kind, and returning true asks
// for the next entry.
bool collect(const char* name, bool isFolder, void* user) {
  ((std::vector<std::string>*)user)->push_back(std::string(name) + (isFolder ? " folder" : " file"));
  return true;
}

class ResourceArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The direct archive is set up and any earlier mounts are dropped before the test's folder is
    // made afresh.
    initDirectArchive();
    unmountArchives();
    // The folder is named after the running test. rel, its path relative to the current directory,
    // is what the lookups use.
    root = fs::current_path() / ("archive_test_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root);
    fs::create_directories(root);
    rel = root.lexically_relative(fs::current_path()).string();
  }
  void TearDown() override {
    // Archives are unmounted before their files are deleted.
    unmountArchives();
    fs::remove_all(root);
  }
  fs::path root;
  std::string rel;
};

TEST_F(ResourceArchiveTest, FileSystemMatchesComponentsIgnoringCase) {
  writeFile(root / "Data" / "Sub" / "File.TXT", "hello");
  // Each path component matches ignoring case, and backslashes separate like slashes.
  EXPECT_EQ(readResource(rel + "/Data/Sub/File.TXT"), "hello");
  EXPECT_EQ(readResource(rel + "/data/sub/file.txt"), "hello");
  EXPECT_EQ(readResource(rel + "\\DATA\\sub\\FILE.txt"), "hello");
  EXPECT_EQ(readResource(rel + "/data/sub/other.txt"), "<missing>");
  EXPECT_EQ(readResource(rel + "/Data/Sub"), "<missing>") << "a folder is not read as a file";

  KResourceInfo info;
  ASSERT_TRUE(queryResource((rel + "/DATA/SUB").c_str(), &info));
  EXPECT_EQ(info.isFolder, 1);
  EXPECT_EQ(info.inArchive, 0);
  ASSERT_TRUE(queryResource((rel + "/data/sub/file.txt").c_str(), &info));
  EXPECT_EQ(info.isFolder, 0);
  EXPECT_EQ(info.size, 5u);
  EXPECT_GT(info.modificationTime, 0);

  KResourceHandle handle;
  ASSERT_EQ(handle.open((rel + "/data/SUB/file.txt").c_str()), K_RES_OK);
  char buffer[8] = {};
  // seekTo takes an origin, then an offset, and origin 0 counts from the start. Reading 4 bytes
  // from offset 1 of 'hello' gives 'ello' and leaves the position at 5.
  EXPECT_EQ(handle.file()->seekTo(0, 1), K_RES_OK);
  EXPECT_EQ(handle.file()->readBytes(buffer, 4), K_RES_OK);
  EXPECT_STREQ(buffer, "ello");
  int64_t at = 0;
  EXPECT_EQ(handle.file()->position(&at), K_RES_OK);
  EXPECT_EQ(at, 5);
  // At the end of the file a read fails with K_RES_READ_ERROR.
  EXPECT_EQ(handle.file()->readBytes(buffer, 1), K_RES_READ_ERROR);
  // A failed open leaves the handle with no file.
  EXPECT_EQ(handle.open((rel + "/missing").c_str()), K_RES_OPEN_FAILED);
  EXPECT_EQ(handle.file(), nullptr);
  EXPECT_EQ(handle.open((rel + "/data").c_str()), K_RES_OPEN_FAILED) << "a folder is not a file";
}

TEST_F(ResourceArchiveTest, MountOrderDecidesAndTheFileSystemComesLast) {
  writeZip(root / "first.pak", {{"data/both.txt", "first"}, {"data/a.png", "png-in-first"}}, "");
  writeZip(root / "second.pak", {{"DATA/BOTH.TXT", "second"}, {"data/only2.txt", "two"}}, "");
  writeFile(root / "data" / "both.txt", "disk");
  writeFile(root / "data" / "disk.txt", "disk only");
  ASSERT_EQ(mountArchive((root / "first.pak").c_str(), nullptr), K_RES_OK);
  ASSERT_EQ(mountArchive((root / "second.pak").c_str(), nullptr), K_RES_OK);
  // A missing archive file is refused with K_RES_ARCHIVE_MISSING.
  EXPECT_EQ(mountArchive((root / "absent.pak").c_str(), nullptr), K_RES_ARCHIVE_MISSING);

  // first.pak was mounted first, so its copy wins over second.pak's and the disk's.
  EXPECT_EQ(readResource("data/both.txt"), "first");
  EXPECT_EQ(readResource("Data\\Only2.TXT"), "two");
  EXPECT_EQ(readResource("DATA/A.PNG"), "png-in-first");
  // The file is in no archive, so the disk answers.
  EXPECT_EQ(readResource(rel + "/data/disk.txt"), "disk only");

  // The data path in another letter case, a backslash and backslash separators.
  std::string base = dataPath();
  std::string upper = base;
  for (char& c : upper) c = (char)toupper((unsigned char)c);
  // The data path prefix is matched ignoring case before the archive lookup.
  EXPECT_EQ(readResource(upper + "\\data\\a.png"), "png-in-first");
  // Absent from the archives: looked up under the full path on disk.
  EXPECT_EQ(readResource(base + "/" + rel + "\\data\\disk.txt"), "disk only");

  KResourceInfo info;
  ASSERT_TRUE(queryResource("data/only2.txt", &info));
  EXPECT_EQ(info.inArchive, 1);
  EXPECT_EQ(info.size, 3u);

  unmountArchives();
  // Once unmounted, the archive entries are gone.
  EXPECT_EQ(readResource("data/a.png"), "<missing>");
}

TEST_F(ResourceArchiveTest, LongPathsAreCutTo259Characters) {
  std::string name = "data/" + std::string(254, 'x');  // 259 characters
  writeZip(root / "long.pak", {{name, "long"}}, "");
  ASSERT_EQ(mountArchive((root / "long.pak").c_str(), nullptr), K_RES_OK);
  // The lookup is 300 characters long; cut to 259 it equals the stored name.
  EXPECT_EQ(readResource(name + std::string(41, 'y')), "long");
}

TEST_F(ResourceArchiveTest, EncryptedZipReadsOnlyWithItsPassword) {
  std::string big;
  // Fills 100000 bytes with i x 7919 mod 251; i = 1 gives 138.
  for (int i = 0; i < 100000; i++) big += (char)(i * 7919 % 251);
  // The items are a folder entry, a 1603-byte text, the large block, an empty file and an
  // uncompressed one.
  std::vector<ZipItem> items = {{"data/", "", true},
                                {"data/text.txt", std::string(1600, 'q') + "end"},
                                {"data/big.bin", big},
                                {"data/empty.txt", ""},
                                {"data/stored.dat", "stored bytes", false, true}};
  writeZip(root / "locked.pak", items, testKey('k'));

  struct Case {
    const char* label;
    std::string password;
    bool readable;
  };
  // The wrong key differs from the right one only in letter case. Mounting succeeds with each of
  // the three passwords; only reads tell them apart.
  for (const Case& c : {Case{"right", testKey('k'), true}, Case{"wrong", testKey('K'), false},
                        Case{"none", "", false}}) {
    SCOPED_TRACE(c.label);
    unmountArchives();
    ASSERT_EQ(mountArchive((root / "locked.pak").c_str(), c.password.c_str()), K_RES_OK);
    for (const ZipItem& item : items) {
      if (item.folder) continue;
      // Without the right key even the empty file reads as missing, and opening it fails.
      EXPECT_EQ(readResource(item.name), c.readable ? item.content : "<missing>") << item.name;
      KResourceHandle handle;
      EXPECT_EQ(handle.open(item.name.c_str()), c.readable ? K_RES_OK : K_RES_OPEN_FAILED);
    }
  }
}

TEST_F(ResourceArchiveTest, DamagedZipEntriesFailTheirChecks) {
  std::string content(5000, 'z');
  writeZip(root / "plain.pak", {{"a.txt", content}, {"b.txt", "bbbb", false, true}}, "");
  std::string bytes;
  {
    std::ifstream in(root / "plain.pak", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Flip a byte of the stored entry's data: the CRC check refuses it.
  size_t at = bytes.find("bbbb");
  ASSERT_NE(at, std::string::npos);
  // The first 'bbbb' is the stored entry's data, since that entry's name is 'b.txt'.
  bytes[at] = 'c';
  // Make the central directory claim a huge size for the first entry.
  size_t central = bytes.find(std::string("PK\x01\x02", 4));
  ASSERT_NE(central, std::string::npos);
  // Offset 24 of a zip central header is the uncompressed size. These four bytes set it to
  // 0x7FFFFFF0 for the first entry, a.txt.
  memcpy(&bytes[central + 24], "\xF0\xFF\xFF\x7F", 4);
  writeFile(root / "bad.pak", bytes);
  ASSERT_EQ(mountArchive((root / "bad.pak").c_str(), nullptr), K_RES_OK);
  EXPECT_EQ(readResource("b.txt"), "<missing>");
  // a.txt, whose size was changed, cannot be read either.
  EXPECT_EQ(readResource("a.txt"), "<missing>");
}

TEST_F(ResourceArchiveTest, ListEntriesGivesDirectChildren) {
  writeZip(root / "list.pak",
           {{"data/", "", true}, {"data/a.png", "a"}, {"data/sub/", "", true}, {"data/sub/b.png", "b"},
            {"other.txt", "o"}},
           "");
  ASSERT_EQ(mountArchive((root / "list.pak").c_str(), nullptr), K_RES_OK);
  std::vector<std::string> names;
  // The prefix matches ignoring case, and only direct children come back, folders with their
  // trailing slash, so data/sub/b.png is left out.
  EXPECT_TRUE(mountedArchives()->listEntries("DATA/", collect, &names));
  EXPECT_EQ(names, (std::vector<std::string>{"a.png file", "sub/ folder"}));
  names.clear();
  EXPECT_TRUE(mountedArchives()->listEntries("", collect, &names));
  EXPECT_EQ(names, (std::vector<std::string>{"data/ folder", "other.txt file"}));
  auto stopAtFirst = [](const char*, bool, void* user) {
    ++*(int*)user;
    return false;
  };
  int calls = 0;
  // A callback that returns false stops the listing at once, and listEntries then returns false.
  EXPECT_FALSE(mountedArchives()->listEntries("data/", stopAtFirst, &calls));
  EXPECT_EQ(calls, 1);

  KResourceInfo info;
  ASSERT_TRUE(queryResource("data/sub/", &info));
  EXPECT_EQ(info.isFolder, 1);
  ASSERT_TRUE(queryResource("data/a.png", &info));
  EXPECT_EQ(info.isFolder, 0);
  // Folder entries are not files.
  char* data = nullptr;
  uint32_t size = 0;
  EXPECT_FALSE(mountedArchives()->readEntry("data/sub/", &data, &size));
}

TEST_F(ResourceArchiveTest, ZipMemoryFileReadsPastItsEndAsZeros) {
  writeZip(root / "mem.pak", {{"f.bin", "abcdef"}}, "");
  ASSERT_EQ(mountArchive((root / "mem.pak").c_str(), nullptr), K_RES_OK);
  KResourceHandle handle;
  ASSERT_EQ(handle.open("f.bin"), K_RES_OK);
  KResourceFile* file = handle.file();
  char buffer[8];
  int64_t at = 0;
  // Origin 2 counts from the end, so the 6-byte file is read from 6. This gives zeros and
  // K_RES_READ_ERROR, while the position still advances by the 4 bytes asked for, to 10.
  ASSERT_EQ(file->seekTo(2, 0), K_RES_OK);
  memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(file->readBytes(buffer, 4), K_RES_READ_ERROR);
  EXPECT_EQ(std::string(buffer, 4), std::string(4, '\0'));
  file->position(&at);
  EXPECT_EQ(at, 10);
  // A read that passes the end copies what is left, zero-fills the rest and reports the short read.
  ASSERT_EQ(file->seekTo(0, 4), K_RES_OK);
  memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(file->readBytes(buffer, 4), K_RES_READ_ERROR);
  EXPECT_EQ(std::string(buffer, 4), std::string("ef\0\0", 4));
  // Before the start: zeros, then the data.
  ASSERT_EQ(file->seekTo(0, -2), K_RES_OK);
  EXPECT_EQ(file->readBytes(buffer, 5), K_RES_OK);
  EXPECT_EQ(std::string(buffer, 5), std::string("\0\0abc", 5));
  // A zero-byte read succeeds.
  EXPECT_EQ(file->readBytes(buffer, 0), K_RES_OK);
}

TEST_F(ResourceArchiveTest, TarWithLongNamesAndPrefixes) {
  std::string longName = "data/" + std::string(140, 'n') + "/file.txt";  // 154 characters
  std::string tar;
  // Type '5' is a folder. The '@LongLink' entry of type 'L' carries the full name for the next
  // header, whose own name holds just the first 99 characters. Type '2' is a link, and the 1024
  // zero bytes end the archive.
  appendTarEntry(tar, "data/", "", '5');
  appendTarEntry(tar, "././@LongLink", longName + '\0', 'L');
  appendTarEntry(tar, longName.substr(0, 99), "long content");
  appendTarEntry(tar, "data/short.txt", std::string(700, 's'));
  appendTarEntry(tar, "data/link", "", '2');
  tar.append(1024, '\0');
  writeFile(root / "t.tar", tar);
  ASSERT_EQ(mountArchive((root / "t.tar").c_str(), nullptr), K_RES_OK);

  EXPECT_EQ(readResource(longName), "long content");
  EXPECT_EQ(readResource("DATA/SHORT.TXT"), std::string(700, 's'));
  std::vector<std::string> names;
  EXPECT_TRUE(mountedArchives()->listEntries("data/", collect, &names));
  // Only short.txt is listed: the link is not, and the long name's folder has no entry of its own.
  EXPECT_EQ(names, (std::vector<std::string>{"short.txt file"}));
  names.clear();
  // Listing inside the long folder finds the file named through the long-name entry.
  EXPECT_TRUE(mountedArchives()->listEntries(("data/" + std::string(140, 'n')).c_str(), collect, &names));
  EXPECT_EQ(names, (std::vector<std::string>{"file.txt file"}));

  KResourceInfo info;
  ASSERT_TRUE(queryResource("data/", &info));
  EXPECT_EQ(info.isFolder, 1);
  ASSERT_TRUE(queryResource("data/short.txt", &info));
  EXPECT_EQ(info.size, 700u);
  EXPECT_EQ(info.modificationTime, 1600000000);

  KResourceHandle handle;
  ASSERT_EQ(handle.open("data/short.txt"), K_RES_OK);
  char buffer[16];
  // Three bytes before the end of 700 gives three 's' bytes, then zeros and a short-read error.
  ASSERT_EQ(handle.file()->seekTo(2, -3), K_RES_OK);
  EXPECT_EQ(handle.file()->readBytes(buffer, 6), K_RES_READ_ERROR);
  EXPECT_EQ(std::string(buffer, 6), std::string("sss\0\0\0", 6));
  // One byte before the start gives a zero, then two bytes of data.
  ASSERT_EQ(handle.file()->seekTo(0, -1), K_RES_OK);
  EXPECT_EQ(handle.file()->readBytes(buffer, 3), K_RES_OK);
  EXPECT_EQ(std::string(buffer, 3), std::string("\0ss", 3));
}

TEST_F(ResourceArchiveTest, TarEdgeFiles) {
  // A zero-length file mounts empty; a file with no valid header is not an archive.
  writeFile(root / "empty.tar", "");
  // A zero-length tar mounts with no entries, but 2000 bytes with no valid header are refused.
  EXPECT_EQ(mountArchive((root / "empty.tar").c_str(), nullptr), K_RES_OK);
  writeFile(root / "junk.tar", std::string(2000, 'j'));
  EXPECT_EQ(mountArchive((root / "junk.tar").c_str(), nullptr), K_RES_ARCHIVE_MISSING);

  // Damage after a good entry: the scan stops there and the entry read before stays usable.
  std::string tar;
  appendTarEntry(tar, "good.txt", "good");
  // The middle entry is built damaged, and after.txt, which lies past it, is not found.
  appendTarEntry(tar, "bad.txt", "bad", '0', true);
  appendTarEntry(tar, "after.txt", "after");
  writeFile(root / "damaged.tar", tar);
  ASSERT_EQ(mountArchive((root / "damaged.tar").c_str(), nullptr), K_RES_OK);
  EXPECT_EQ(readResource("good.txt"), "good");
  EXPECT_EQ(readResource("after.txt"), "<missing>");

  // A header claiming more data than the file holds ends the scan before it.
  std::string lying;
  appendTarEntry(lying, "ok.txt", "ok");
  // The second header claims 1 << 30 bytes, far past the file's end.
  appendTarEntry(lying, "huge.bin", "tiny", '0', false, 1 << 30);
  writeFile(root / "lying.tar", lying);
  // damaged.tar is unmounted first so only lying.tar answers.
  unmountArchives();
  ASSERT_EQ(mountArchive((root / "lying.tar").c_str(), nullptr), K_RES_OK);
  EXPECT_EQ(readResource("ok.txt"), "ok");
  EXPECT_EQ(readResource("huge.bin"), "<missing>");
}

}  // namespace
