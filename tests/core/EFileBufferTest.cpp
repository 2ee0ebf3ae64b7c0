/*
 * These tests check EFileBuffer loading whole files through the resource archive layer, which
 * SetUp sets up for direct files and TearDown shuts down. A successful load keeps the bytes with a
 * NUL after them. A failed one, including a read that falls short, leaves data null and size 0.
 * ShortArchive supplies one entry whose reads fail. isText is checked on borrowed bytes, including
 * the offset it reports for the first byte it rejects.
 */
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

  // Files go under the build directory's tests folder. The path is returned even if the open
  // failed, and the EXPECT records that failure.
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

// The embedded NUL counts toward the 8-byte size, and a terminating NUL sits just past it.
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

// An empty file still gives a non-null buffer holding a single NUL byte.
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

// A failed load after a successful one also drops the earlier data.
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
  // Seek and position succeed at 0 so loading reaches readBytes. That fills the buffer with 'z'
  // but reports a read error, and the test checks that none of it is kept.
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
  // Only short/entry.txt exists, and it claims 10 bytes.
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

// Text as the readers of lists and settings take it: line ends and tabs, ASCII, and UTF-8 or a few bytes of a
// single-byte encoding; a file zeroed, or with every byte changed, is not.
TEST(EFileBufferText, WhatReadsAsText) {
  // badByte is the offset isText reports. The NUL in "coin\nam\0let" is at 7, the ESC after "key="
  // is at 4, and the UTF-8 lead byte left without continuation bytes is at 2.
  struct Case {
    std::string bytes;
    bool text;
    uint32_t badByte;
  } cases[] = {
      {"", true, 0},
      {"a=1\r\n\tb\n", true, 0},
      {"Caf\xC3\xA9 \xE2\x82\xAC\n", true, 0},          // UTF-8, most bytes above 127
      {"titre=caf\xE9 noir\n", true, 0},                 // one Latin-1 byte among ASCII
      {std::string("coin\nam\0let", 12), false, 7},      // a NUL
      {std::string(6, '\0'), false, 0},
      {"key=\x1B[1m\n", false, 4},                        // another control byte
      {"\x9C\x90\x96\x91\xF5", false, 0},               // "coin\n" with every byte inverted
      {"\xC3\xA9\xC3", false, 2},                        // UTF-8 cut inside a character
  };
  // The buffer borrows the string's bytes, and bad starts at 12345 so an untouched output would
  // show. data is cleared before the buffer leaves scope, so it no longer points at the string's
  // storage.
  for (const Case& c : cases) {
    EFileBuffer buffer;
    buffer.data = const_cast<char*>(c.bytes.data());
    buffer.size = static_cast<uint32_t>(c.bytes.size());
    uint32_t bad = 12345;
    EXPECT_EQ(buffer.isText(&bad), c.text) << c.bytes;
    if (!c.text) {
      EXPECT_EQ(bad, c.badByte) << c.bytes;
    }
    buffer.data = nullptr;
  }
}

}  // namespace
