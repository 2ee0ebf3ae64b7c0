#include "core/EFileBuffer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/KResourceArchive.h"
#include "platform/KResourceFile.h"
#include "platform/KSystem.h"

namespace {

class EFileBufferTest : public ::testing::Test {
 protected:
  void SetUp() override { initDirectArchive(); }
  void TearDown() override { shutdownArchives(); }

  std::string writeFile(const char* name, const std::string& bytes) {
    std::string path = std::string(HO_BINARY_DIR) + "/tests/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    if (file) {
      std::fwrite(bytes.data(), 1, bytes.size(), file);
      std::fclose(file);
    }
    return path;
  }
};

TEST_F(EFileBufferTest, ReadsAWholeFileNulTerminated) {
  std::string path = writeFile("efilebuffer_text.txt", std::string("a=1\r\nb\0c", 8));
  EFileBuffer buffer;
  ASSERT_TRUE(buffer.load(path.c_str()));
  EXPECT_EQ(buffer.size, 8u);
  EXPECT_EQ(std::string(buffer.data, 8), std::string("a=1\r\nb\0c", 8));
  EXPECT_EQ(buffer.data[8], 0);
  buffer.release();
  EXPECT_EQ(buffer.data, nullptr);
  EXPECT_EQ(buffer.size, 0u);
  std::remove(path.c_str());
}

TEST_F(EFileBufferTest, EmptyFileGivesOneNulByte) {
  std::string path = writeFile("efilebuffer_empty.txt", "");
  EFileBuffer buffer;
  ASSERT_TRUE(buffer.load(path.c_str()));
  EXPECT_EQ(buffer.size, 0u);
  ASSERT_NE(buffer.data, nullptr);
  EXPECT_EQ(buffer.data[0], 0);
  std::remove(path.c_str());
}

TEST_F(EFileBufferTest, MissingFileFailsWithoutData) {
  EFileBuffer buffer;
  std::string path = std::string(HO_BINARY_DIR) + "/tests/efilebuffer_absent.txt";
  EXPECT_FALSE(buffer.load(path.c_str()));
  EXPECT_EQ(buffer.data, nullptr);
  EXPECT_EQ(buffer.size, 0u);
  EXPECT_FALSE(buffer.load(nullptr));
}

TEST_F(EFileBufferTest, LoadingAgainReplacesTheData) {
  std::string first = writeFile("efilebuffer_first.txt", "first");
  std::string second = writeFile("efilebuffer_second.txt", "2nd");
  EFileBuffer buffer;
  ASSERT_TRUE(buffer.load(first.c_str()));
  ASSERT_TRUE(buffer.load(second.c_str()));
  EXPECT_STREQ(buffer.data, "2nd");
  EXPECT_FALSE(buffer.load((first + ".gone").c_str()));
  EXPECT_EQ(buffer.data, nullptr);
  std::remove(first.c_str());
  std::remove(second.c_str());
}

// An archive whose one entry reports more bytes than its file can deliver.
class ShortFile : public KResourceFile {
 public:
  int seekTo(int, int64_t) override { return K_RES_OK; }
  int position(int64_t* out) override {
    *out = 0;
    return K_RES_OK;
  }
  int readBytes(void* buffer, uint32_t length) override {
    std::memset(buffer, 'z', length);
    return K_RES_READ_ERROR;
  }
};

class ShortArchive : public KResourceArchive {
 public:
  int openArchive(const char*, int, const char*) override { return K_RES_OK; }
  bool listEntries(const char*, KResourceListCallback, void*) override { return true; }
  bool queryEntry(const char* name, KResourceInfo* info) override {
    if (std::strcmp(name, "short/entry.txt") != 0) return false;
    info->size = 10;
    return true;
  }
  KResourceFile* openEntry(const char* name) override {
    return std::strcmp(name, "short/entry.txt") == 0 ? new ShortFile : nullptr;
  }
  bool readEntry(const char*, char**, uint32_t*) override { return false; }
};

TEST_F(EFileBufferTest, ShortReadFailsAndKeepsNothing) {
  linkArchive(new ShortArchive);
  EFileBuffer buffer;
  EXPECT_FALSE(buffer.load("short/entry.txt"));
  EXPECT_EQ(buffer.data, nullptr);
  EXPECT_EQ(buffer.size, 0u);
}

}  // namespace
