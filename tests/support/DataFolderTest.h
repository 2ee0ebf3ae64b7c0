// A test fixture whose data folder is a fresh temporary folder read through the file-system archive, with
// its own intern table installed. Header only.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/HoStringTable.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"
#include "support/TempFolder.h"

class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HoStringTable::setActive(&strings);
    setDataPath(folder.str().c_str());
    initDirectArchive();
  }
  void TearDown() override {
    shutdownArchives();
    HoStringTable::setActive(nullptr);
  }

  // Writes a file at a data-relative path, making its folders.
  void writeFile(const std::string& relative, const std::string& bytes) {
    std::filesystem::path file = folder.path() / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }

  HoStringTable strings;
  TempFolder folder;
};
