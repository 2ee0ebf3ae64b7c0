/*
 * Checks the PNG decoder (type 3) and the JPEG decoder (type 1) against files made by libpng, by
 * libjpeg or chunk by chunk. writePng turns a PngSpec into a file through libpng, and writeCgbi
 * builds a CgBI file from appendChunk and raw deflate. writeJpeg and declareJpegSize make JPEGs
 * and rewrite a progressive header's size. Each test decodes into a KPixelImage and compares the
 * 0xAARRGGBB words, width, hasAlpha and highQuality, or looks for a message in the text logged
 * after clearLogBuffer.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <string>
#include <vector>

#include "platform/KPixelImage.h"
#include "platform/KSystem.h"
#include "support/LogText.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Defaults give a 2x2 8-bit RGB picture. The palette and transparency chunks are written only when
// their vectors are non-empty.
struct PngSpec {
  int width = 2, height = 2, colourType = PNG_COLOR_TYPE_RGB, depth = 8;
  bool interlaced = false;
  Bytes pixels;  // packed rows as libpng expects them
  std::vector<png_color> palette;
  Bytes transparency;
};

// libpng calls this to write output; the I/O pointer is the Bytes passed to png_set_write_fn, and
// each call appends to it.
void appendBytes(png_structp png, png_bytep data, size_t length) {
  Bytes* out = (Bytes*)png_get_io_ptr(png);
  out->insert(out->end(), data, data + length);
}

// Writes a PNG with the library itself.
Bytes writePng(const PngSpec& spec) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // With no error functions given, libpng's default handler long-jumps back here on a write error.
  // The fixture then comes back empty and the test fails.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng failed to write the fixture";
    return {};
  }
  png_set_write_fn(png, &out, appendBytes, nullptr);
  png_set_IHDR(png, info, spec.width, spec.height, spec.depth, spec.colourType,
               spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!spec.palette.empty()) png_set_PLTE(png, info, spec.palette.data(), (int)spec.palette.size());
  if (!spec.transparency.empty())
    png_set_tRNS(png, info, spec.transparency.data(), (int)spec.transparency.size(), nullptr);
  png_write_info(png, info);
  // Set after png_write_info so that png_write_image writes every Adam7 pass from the full rows.
  if (spec.interlaced) png_set_interlace_handling(png);
  // pixels must hold height rows of equal length. For the 2x2 RGB case, 12 bytes / 2 gives 6 bytes
  // per row.
  size_t rowBytes = spec.pixels.size() / spec.height;
  std::vector<png_bytep> rows;
  for (int y = 0; y < spec.height; y++) rows.push_back((png_bytep)spec.pixels.data() + y * rowBytes);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Writes a chunk as a big-endian length, the four-letter type, the data, and a big-endian CRC. The
// CRC covers the type and the data but not the length.
void appendChunk(Bytes& out, const char* type, const Bytes& data) {
  unsigned char head[8] = {(unsigned char)(data.size() >> 24), (unsigned char)(data.size() >> 16),
                           (unsigned char)(data.size() >> 8), (unsigned char)data.size()};
  memcpy(head + 4, type, 4);
  out.insert(out.end(), head, head + 8);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(crc32(0, nullptr, 0), head + 4, 4);
  // IEND has no data, so only the type goes into its CRC.
  if (!data.empty()) crc = crc32(crc, data.data(), (uInt)data.size());
  unsigned char tail[4] = {(unsigned char)(crc >> 24), (unsigned char)(crc >> 16), (unsigned char)(crc >> 8),
                           (unsigned char)crc};
  out.insert(out.end(), tail, tail + 4);
}

// A CgBI file: the CgBI chunk, then raw deflate data of rows of blue, green, red, alpha bytes, split over
// two IDAT chunks.
Bytes writeCgbi(int width, int height, const Bytes& bgraRows, int colourType = 6) {
  Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  appendChunk(out, "CgBI", {0x50, 0x00, 0x20, 0x06});
  // Width and height each take only the lowest of their four bytes, so sizes stay below 256. Depth
  // is 8, and compression, filter and interlace are 0.
  Bytes ihdr = {0, 0, 0, (unsigned char)width, 0, 0, 0, (unsigned char)height, 8, (unsigned char)colourType, 0, 0, 0};
  appendChunk(out, "IHDR", ihdr);
  // Colour type 6 carries alpha; any other type passed here is treated as three bytes per pixel.
  const int channels = colourType == 6 ? 4 : 3;
  Bytes filtered;
  for (int y = 0; y < height; y++) {
    // Each row starts with filter byte 0, so the rows go in unchanged.
    filtered.push_back(0);
    filtered.insert(filtered.end(), bgraRows.begin() + y * width * channels,
                    bgraRows.begin() + (y + 1) * width * channels);
  }
  z_stream z = {};
  // Negative window bits give raw deflate with no zlib header or checksum.
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound leaves enough room for one Z_FINISH call; total_out then trims the buffer to the
  // real length.
  Bytes packed(deflateBound(&z, filtered.size()));
  z.next_in = filtered.data();
  z.avail_in = (uInt)filtered.size();
  z.next_out = packed.data();
  z.avail_out = (uInt)packed.size();
  deflate(&z, Z_FINISH);
  packed.resize(z.total_out);
  deflateEnd(&z);
  // Splitting the stream means the decoder must join IDAT chunks to get whole pixel data.
  size_t half = packed.size() / 2;
  appendChunk(out, "IDAT", Bytes(packed.begin(), packed.begin() + half));
  appendChunk(out, "IDAT", Bytes(packed.begin() + half, packed.end()));
  appendChunk(out, "IEND", {});
  return out;
}

TEST(PngCodecTest, ColourTypesDecodeToWords) {
  struct Case {
    const char* label;
    PngSpec spec;
    std::vector<uint32_t> words;
    int hasAlpha;
  };
  PngSpec rgb;
  rgb.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  PngSpec rgba;
  rgba.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
  // The second pixel has alpha 0 and still expects colours 4, 5, 6, so plain PNG colours are not
  // scaled by alpha.
  rgba.pixels = {1, 2, 3, 0x80, 4, 5, 6, 0, 7, 8, 9, 10, 11, 12, 13, 14};
  PngSpec palette;
  palette.colourType = PNG_COLOR_TYPE_PALETTE;
  // At 4 bits two indices share a byte: 0x01 gives indices 0 and 1, 0x10 gives 1 and 0. The
  // expected words follow from that.
  palette.depth = 4;
  palette.palette = {{10, 20, 30}, {40, 50, 60}};
  palette.transparency = {0};  // ignored: the image decodes opaque
  palette.pixels = {0x01, 0x10};
  PngSpec greyAlpha;
  greyAlpha.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
  // Each pixel stores a grey byte and then an alpha byte. 0x40, 0x80 becomes 0x80404040.
  greyAlpha.pixels = {0x40, 0x80, 0x41, 0x81, 0x42, 0x82, 0x43, 0x83};
  PngSpec grey1;
  grey1.colourType = PNG_COLOR_TYPE_GRAY;
  grey1.depth = 1;
  // 0x80 gives bits 1, 0 (white, black) and 0x40 gives 0, 1 (black, white), matching the expected
  // words.
  grey1.pixels = {0x80, 0x40};
  PngSpec deep;
  deep.width = 1;
  deep.height = 1;
  deep.depth = 16;
  // One 16-bit RGB pixel. The high bytes 0x12, 0x56, 0x9A survive and the low bytes are dropped.
  deep.pixels = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
  Case cases[] = {
      {"rgb", rgb, {0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C}, 0},
      {"rgba", rgba, {0x80010203, 0x00040506, 0x0A070809, 0x0E0B0C0D}, 1},
      {"palette with transparency", palette, {0xFF0A141E, 0xFF28323C, 0xFF28323C, 0xFF0A141E}, 0},
      {"grey with alpha", greyAlpha, {0x80404040, 0x81414141, 0x82424242, 0x83434343}, 1},
      {"grey 1 bit", grey1, {0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFFFFFFFF}, 0},
      {"16 bit", deep, {0xFF12569A}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Bytes file = writePng(c.spec);
    KPixelImage image;
    ASSERT_TRUE(image.decode(3, file.data(), file.size()));
    EXPECT_EQ(image.width, c.spec.width);
    EXPECT_EQ(image.hasAlpha, c.hasAlpha);
    EXPECT_EQ(image.highQuality, 1);
    // Only the first words.size() words are compared, and only the width is checked.
    EXPECT_EQ(std::vector<uint32_t>(image.pixels, image.pixels + c.words.size()), c.words);
  }
}

TEST(PngCodecTest, CgbiIsReadAsBgrWithPremultipliedAlpha) {
  // Blue, green, red, alpha as stored.
  Bytes rows = {64, 32, 16, 128, 10, 20, 30, 0, 255, 255, 255, 255, 0, 0, 0, 0};
  Bytes file = writeCgbi(2, 2, rows);
  KPixelImage image;
  ASSERT_TRUE(image.decode(3, file.data(), file.size()));
  EXPECT_EQ(image.hasAlpha, 1);
  // The stored channels are divided back by alpha and rounded down. For red, 16 × 255 / 128 =
  // 31.875 becomes 31; green 32 gives 63.75, so 63, and blue 64 gives 127.5, so 127.
  EXPECT_EQ(image.pixels[0], 0x801F3F7Fu);  // alpha 128, red 31, green 63, blue 127
  EXPECT_EQ(image.pixels[1], 0x001E140Au);  // alpha 0: colours kept as stored
  EXPECT_EQ(image.pixels[2], 0xFFFFFFFFu);
  EXPECT_EQ(image.pixels[3], 0x00000000u);

  Bytes rgbRows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // With colour type 2 each pixel is three bytes, blue, green, red. Bytes 1, 2, 3 read back as red
  // 3, green 2, blue 1.
  Bytes opaque = writeCgbi(2, 2, rgbRows, 2);
  KPixelImage rgb;
  ASSERT_TRUE(rgb.decode(3, opaque.data(), opaque.size()));
  EXPECT_EQ(rgb.hasAlpha, 0);
  EXPECT_EQ(rgb.pixels[0], 0xFF030201u);
}

TEST(PngCodecTest, MalformedFilesAreRefused) {
  PngSpec interlaced;
  interlaced.width = interlaced.height = 4;
  interlaced.interlaced = true;
  interlaced.pixels.assign(48, 7);
  Bytes file = writePng(interlaced);
  KPixelImage image;
  clearLogBuffer();
  EXPECT_FALSE(image.decode(3, file.data(), file.size()));
  // The interlaced file is refused through the library error path, and the logged message after
  // the prefix is empty.
  EXPECT_NE(logText().find("PNG: library error: \n"), std::string::npos) << logText();

  PngSpec big;
  big.width = big.height = 64;
  big.pixels.resize(64 * 64 * 3);
  // Varied bytes keep the IDAT data large, so the middle cut falls inside compressed pixels.
  for (size_t i = 0; i < big.pixels.size(); i++) big.pixels[i] = (unsigned char)(i * 31 % 253);
  Bytes good = writePng(big);
  // The cuts fall in different places. Cut 7 lands inside the 8-byte signature and cut 30 inside
  // IHDR's CRC (bytes 29 to 32). good.size() - 13 removes the 12-byte IEND and the last CRC byte
  // of the final IDAT.
  for (size_t cut : {size_t(0), size_t(7), size_t(30), good.size() / 2, good.size() - 13}) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    KPixelImage partial;
    EXPECT_FALSE(partial.decode(3, good.data(), cut));
    EXPECT_EQ(partial.pixels, nullptr);
  }
  // A header claiming a picture far larger than the data.
  Bytes huge = good;
  // IHDR's width sits big-endian at bytes 16 to 19. The CRC over bytes 12 to 28 is recomputed so
  // the file gets past the CRC check to the size check.
  huge[16] = 0x00, huge[17] = 0x01, huge[18] = 0x00, huge[19] = 0x00;  // width 65536
  uLong crc = crc32(crc32(0, nullptr, 0), huge.data() + 12, 17);
  huge[29] = (unsigned char)(crc >> 24), huge[30] = (unsigned char)(crc >> 16), huge[31] = (unsigned char)(crc >> 8),
  huge[32] = (unsigned char)crc;
  EXPECT_FALSE(image.decode(3, huge.data(), huge.size()));
  // A damaged CgBI chunk list.
  Bytes cgbi = writeCgbi(2, 2, Bytes(16, 9));
  // Dropping 20 bytes removes the 12-byte IEND and the last 8 bytes of the second IDAT chunk.
  cgbi.resize(cgbi.size() - 20);
  EXPECT_FALSE(image.decode(3, cgbi.data(), cgbi.size()));
}

// Samples are row-major with width × components bytes per row. Quality 100 keeps decoded values
// close to the input.
Bytes writeJpeg(int width, int height, int components, J_COLOR_SPACE space, const Bytes& samples,
                bool progressive = false) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = components;
  info.in_color_space = space;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  // Progression is what gives the FFC2 frame header that declareJpegSize looks for.
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = (JSAMPROW)samples.data() + info.next_scanline * width * components;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // The output is copied before free releases the buffer that jpeg_mem_dest allocated.
  Bytes out(buffer, buffer + size);
  free(buffer);
  return out;
}

// Rewrites the size in the progressive frame header (marker FFC2: length, precision, height, width).
void declareJpegSize(Bytes& jpeg, int width, int height) {
  // Stopping at i + 8 < size keeps every written byte in range. Only the low 16 bits of each size
  // are stored.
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

// The declared size is checked before the library allocates for the picture: a progressive picture keeps all
// its coefficients, so a header of 591 bytes claiming 30000 x 30000 made it allocate 2.6 GB first.
TEST(JpegCodecTest, DeclaredSizeBeyondTheCapIsRefusedBeforeDecoding) {
  const Bytes valid = writeJpeg(8, 8, 3, JCS_RGB, Bytes(192, 200), true);
  KPixelImage image;
  ASSERT_TRUE(image.decode(1, valid.data(), valid.size()));
  EXPECT_EQ(image.width, 8);
  // The pixel cap: sides up to 32768 and 2^26 pixels, and 1024 pixels for each byte of the file (this one
  // has less than 1024 bytes).
  ASSERT_LT(valid.size(), 1024u);
  struct Case {
    int width, height;
  } cases[] = {{30000, 30000}, {8193, 8192}, {32769, 1}, {1, 40000}, {1024, 1024}};
  for (const Case& c : cases) {
    Bytes jpeg = valid;
    declareJpegSize(jpeg, c.width, c.height);
    clearLogBuffer();
    KPixelImage refused;
    EXPECT_FALSE(refused.decode(1, jpeg.data(), jpeg.size()));
    char expected[64];
    std::snprintf(expected, sizeof expected, "Jpeg: picture of %dx%d is too large", c.width, c.height);
    EXPECT_NE(logText().find(expected), std::string::npos) << logText();
  }
}

TEST(JpegCodecTest, GreyAndColourDecodeOpaque) {
  Bytes grey = writeJpeg(8, 8, 1, JCS_GRAYSCALE, Bytes(64, 0x40));
  KPixelImage image;
  ASSERT_TRUE(image.decode(1, grey.data(), grey.size()));
  EXPECT_EQ(image.width, 8);
  EXPECT_EQ(image.hasAlpha, 0);
  EXPECT_EQ(image.highQuality, 1);
  // A flat grey picture at quality 100 decodes exactly, with the grey copied into red, green and
  // blue.
  for (int i = 0; i < 64; i++) EXPECT_EQ(image.pixels[i], 0xFF404040u) << i;

  Bytes rgb;
  for (int i = 0; i < 64; i++) rgb.insert(rgb.end(), {200, 100, 50});
  Bytes colour = writeJpeg(8, 8, 3, JCS_RGB, rgb);
  KPixelImage coloured;
  ASSERT_TRUE(coloured.decode(1, colour.data(), colour.size()));
  // Pixel 27 is row 3, column 3, away from the edges. The tolerance of 3 absorbs colour conversion
  // loss.
  uint32_t v = coloured.pixels[27];
  EXPECT_EQ(v >> 24, 0xFFu);
  EXPECT_NEAR((int)((v >> 16) & 0xFF), 200, 3);
  EXPECT_NEAR((int)((v >> 8) & 0xFF), 100, 3);
  EXPECT_NEAR((int)(v & 0xFF), 50, 3);
}

TEST(JpegCodecTest, CmykAndTruncatedFilesAreRefused) {
  Bytes cmyk = writeJpeg(8, 8, 4, JCS_CMYK, Bytes(256, 0x20));
  KPixelImage image;
  clearLogBuffer();
  EXPECT_FALSE(image.decode(1, cmyk.data(), cmyk.size()));
  EXPECT_NE(logText().find("Jpeg: unsupported number of color components (4)"), std::string::npos);
  EXPECT_EQ(image.pixels, nullptr);

  Bytes noise(64 * 64);
  // Noise keeps the file above 1000 bytes, so a cut 500 bytes from the end falls inside the scan
  // data.
  for (size_t i = 0; i < noise.size(); i++) noise[i] = (unsigned char)(i * 7919 % 251);
  Bytes grey = writeJpeg(64, 64, 1, JCS_GRAYSCALE, noise);
  ASSERT_GT(grey.size(), 1000u);
  // Cut 2 leaves only the start marker, and cut 40 ends inside the headers. The reused image must
  // stay without pixels after each refusal.
  for (size_t cut : {size_t(0), size_t(2), size_t(40)}) {
    EXPECT_FALSE(image.decode(1, grey.data(), cut)) << cut;
    EXPECT_EQ(image.pixels, nullptr);
  }
  // Image data cut short: the missing part reads as an end of image; nothing past the buffer is read.
  KPixelImage partial;
  EXPECT_TRUE(partial.decode(1, grey.data(), grey.size() - 500));
  EXPECT_EQ(partial.width, 64);
}

}  // namespace
