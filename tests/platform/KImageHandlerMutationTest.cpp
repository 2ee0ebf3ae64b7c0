// Damaged copies of valid files through every decoder: none may read outside its buffer (run under the
// sanitizers) or report success without pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "platform/KPixelImage.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Encodes a 37x23 picture with the writer chosen by type. Each word is its index times a fixed odd
// constant, wrapping at 2^32, so neighbouring pixels differ.
Bytes encoded(int type, bool alpha) {
  KPixelImage image;
  image.width = 37;
  image.height = 23;
  image.hasAlpha = alpha;
  image.pixels = new uint32_t[37 * 23];
  for (uint32_t i = 0; i < 37 * 23; i++) image.pixels[i] = i * 2654435761u;
  unsigned char* out = nullptr;
  size_t size = 0;
  EXPECT_TRUE(image.encode(&out, &size, type));
  Bytes file(out, out + size);
  delete[] out;
  return file;
}

TEST(ImageMutationTest, DamagedFilesNeverReadOutsideTheBuffer) {
  std::vector<Bytes> seeds = {encoded(0, false), encoded(0, true), encoded(2, true), encoded(3, true),
                              encoded(3, false), encoded(1, false)};
  // Hand-built seeds for formats that are not encoded here. The PVR one matches makePvr in the PVR
  // tests: format 3 at offset 8, height and width 8 at offsets 24 and 28, then 32 bytes for four
  // 8-byte blocks.
  seeds.push_back({'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x81, 0, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0, 9, 9, 9,
                   0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0, 0x3B});
  Bytes dds(128 + 64, 1);
  memcpy(dds.data(), "DDS ", 4);
  dds[80] = 4, dds[12] = 8, dds[16] = 8;
  memcpy(&dds[84], "DXT5", 4);
  seeds.push_back(dds);
  Bytes bid(24 + 16, 2);
  memcpy(bid.data(), "BID", 3);
  memset(&bid[7], 0, 16);
  bid[7] = 2, bid[11] = 2, bid[19] = 16;
  seeds.push_back(bid);
  Bytes pvr(52 + 32, 3);
  memset(pvr.data(), 0, 52);
  pvr[0] = 0x50, pvr[1] = 0x56, pvr[2] = 0x52, pvr[3] = 3, pvr[8] = 3, pvr[24] = 8, pvr[28] = 8;
  seeds.push_back(pvr);

  // A fixed seed damages the files the same way on every run, so a failure repeats.
  std::mt19937 random(5);
  for (const Bytes& seed : seeds) {
    for (int round = 0; round < 300; round++) {
      Bytes file = seed;
      // One round in three cuts the file to a length from 0 to size - 1; then 1 to 8 random bytes
      // are overwritten.
      if (random() % 3 == 0) file.resize(random() % file.size());
      for (int flips = 1 + random() % 8; flips > 0 && !file.empty(); flips--) file[random() % file.size()] = random();
      // A heap block of exactly the file's size, so that a read past it is caught.
      std::unique_ptr<unsigned char[]> heap(new unsigned char[file.size()]);
      if (!file.empty()) memcpy(heap.get(), file.data(), file.size());
      // Every decoder type gets every damaged file, whatever its format. Refusal is allowed, but a
      // success must come with pixels and a positive size.
      for (int type = 0; type < 8; type++) {
        KPixelImage image;
        if (image.decode(type, heap.get(), file.size())) {
          ASSERT_NE(image.pixels, nullptr);
          ASSERT_GT(image.width, 0);
          ASSERT_GT(image.height, 0);
        }
      }
    }
  }
}

}  // namespace
