// The JPEG decoder checks a picture's declared size before the library allocates for it: a progressive
// picture keeps all its coefficients, so a header of 591 bytes claiming 30000 x 30000 made the library
// allocate 2.6 GB before the pixel check ran.
#include "platform/KImageHandlerJpg.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/KPixelImage.h"
#include "platform/KSystem.h"
#include "support/LogText.h"

namespace {

// A progressive JPEG of width x height made by the library itself.
std::vector<unsigned char> progressiveJpeg(int width, int height) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(width) * 3, 200);
  while (info.next_scanline < info.image_height) {
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<unsigned char> out(buffer, buffer + size);
  free(buffer);
  jpeg_destroy_compress(&info);
  return out;
}

// Rewrites the size in the progressive frame header (marker FFC2: length, precision, height, width).
void declareSize(std::vector<unsigned char>& jpeg, int width, int height) {
  for (size_t i = 0; i + 8 < jpeg.size(); i++) {
    if (jpeg[i] != 0xFF || jpeg[i + 1] != 0xC2) continue;
    jpeg[i + 5] = static_cast<unsigned char>(height >> 8);
    jpeg[i + 6] = static_cast<unsigned char>(height);
    jpeg[i + 7] = static_cast<unsigned char>(width >> 8);
    jpeg[i + 8] = static_cast<unsigned char>(width);
    return;
  }
  ADD_FAILURE() << "no progressive frame header";
}

}  // namespace

TEST(KImageHandlerJpg, ProgressivePictureDecodes) {
  const std::vector<unsigned char> jpeg = progressiveJpeg(8, 8);
  KPixelImage image;
  ASSERT_TRUE(image.decode(1, jpeg.data(), jpeg.size()));
  EXPECT_EQ(image.width, 8);
  EXPECT_EQ(image.height, 8);
}

TEST(KImageHandlerJpg, DeclaredSizeBeyondTheCapIsRefusedBeforeDecoding) {
  // The pixel cap: sides up to 32768 and 2^26 pixels.
  struct Case {
    int width, height;
  } cases[] = {{30000, 30000}, {8193, 8192}, {32769, 1}, {1, 40000}};
  for (const Case& c : cases) {
    std::vector<unsigned char> jpeg = progressiveJpeg(8, 8);
    declareSize(jpeg, c.width, c.height);
    clearLogBuffer();
    KPixelImage image;
    EXPECT_FALSE(image.decode(1, jpeg.data(), jpeg.size()));
    char expected[64];
    std::snprintf(expected, sizeof expected, "Jpeg: picture of %dx%d is too large", c.width, c.height);
    EXPECT_NE(logText().find(expected), std::string::npos) << logText();
  }
}
