// A test fixture whose data folder is a fresh temporary folder read through the file-system archive, with
// its own intern table installed. Header only.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/HoStringTable.h"
#include "platform/KPixelImage.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"
#include "support/SavedDataPath.h"
#include "support/TempFolder.h"

// An image file of `width` x `height` words, each made by `texel`, encoded as `type` (3 PNG, 2 TGA); empty
// when the encoding fails.
template <class F>
std::string encodedImage(int width, int height, F texel, int type = 3) {
  KPixelImage image;
  image.width = width;
  image.height = height;
  image.hasAlpha = 1;
  image.pixels = new uint32_t[static_cast<size_t>(width) * height];
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) image.pixels[y * width + x] = texel(x, y);
  unsigned char* data = nullptr;
  size_t size = 0;
  if (!image.encode(&data, &size, type)) return std::string();
  std::string bytes(reinterpret_cast<char*>(data), size);
  delete[] data;
  return bytes;
}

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
  // An image file of `width` x `height` words, each made by `texel`, encoded as `type` (3 PNG, 2 TGA).
  template <class F>
  void writeImage(const std::string& relative, int width, int height, F texel, int type = 3) {
    const std::string bytes = encodedImage(width, height, texel, type);
    ASSERT_FALSE(bytes.empty());
    writeFile(relative, bytes);
  }

  HoStringTable strings;
  TempFolder folder;
  SavedDataPath savedDataPath;
};
