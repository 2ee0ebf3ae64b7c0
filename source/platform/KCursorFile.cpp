/*
 * Reads an icon or cursor container and turns one of its pictures into 32-bit pixels.
 * readCursorFile checks the 6-byte header and the 16-byte directory entries, then tries the
 * entries from the largest area down. Each picture is either a PNG, found by its signature and
 * decoded directly, or a device-independent bitmap, which is rewrapped as a bitmap file for the
 * codec and then cut out by its mask. Both paths go through takePixels and cap each side at
 * kMaxSide. Cursors take their hotspot from the entry, while icons use 0, 0.
 */
#include "platform/KCursorFile.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/KPixelImage.h"

namespace {

// Largest side accepted. A directory byte of 0 stands for this value.
constexpr int32_t kMaxSide = 256;
constexpr size_t kDirectoryEntry = 16;
const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Container fields are little-endian. PNG header fields are big-endian, hence be32.
uint32_t le16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }
uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }
uint32_t be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}
// Writes v little-endian into four bytes, the inverse of le32.
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Always returns false, so each check can end in a single `return fail(...)`. The reason is only
// stored when the caller passed somewhere to put it.
bool fail(std::string* reason, const char* text) {
  if (reason) *reason = text;
  return false;
}

// Accepts only a format-1 image with positive sizes, and copies width * height 32-bit words into
// the cursor image.
bool takePixels(KPixelImage& decoded, HostCursorImage* image) {
  if (decoded.format != 1 || !decoded.pixels || decoded.width <= 0 || decoded.height <= 0) return false;
  image->width = decoded.width;
  image->height = decoded.height;
  image->pixels.assign(decoded.pixels, decoded.pixels + static_cast<size_t>(decoded.width) * decoded.height);
  return true;
}

// 33 bytes is the 8-byte signature plus the IHDR chunk (4 length, 4 type, 13 data, 4 CRC). Width
// and height are read at offsets 16 and 20.
bool readPng(const uint8_t* data, size_t size, HostCursorImage* image, std::string* reason) {
  // The header chunk must come first: its sizes are checked before anything is decoded.
  if (size < 33 || std::memcmp(data + 12, "IHDR", 4) != 0) return fail(reason, "PNG image without a header");
  const uint32_t width = be32(data + 16), height = be32(data + 20);
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return fail(reason, "PNG image size out of range");
  KPixelImage decoded;
  if (!decoded.decode(3, data, size) || !takePixels(decoded, image)) return fail(reason, "PNG image does not decode");
  // The decoded size must equal the header's, so a header that passed the range check cannot be
  // followed by larger image data.
  if (image->width != static_cast<int32_t>(width) || image->height != static_cast<int32_t>(height))
    return fail(reason, "PNG image size out of range");
  return true;
}

// A device-independent bitmap of an icon container: the colour rows, then a 1-bit mask of the same rows,
// the header's height counting both.
bool readBitmap(const uint8_t* data, size_t size, HostCursorImage* image, std::string* reason) {
  // A header shorter than 40 bytes is refused, and headerSize may not run past the picture's
  // bytes.
  if (size < 40) return fail(reason, "bitmap header past the end of the file");
  const uint32_t headerSize = le32(data);
  if (headerSize < 40 || headerSize > size) return fail(reason, "bitmap header size out of range");
  const int32_t width = static_cast<int32_t>(le32(data + 4));
  const int32_t storedHeight = static_cast<int32_t>(le32(data + 8));
  const uint32_t planes = le16(data + 12), bits = le16(data + 14), compression = le32(data + 16);
  const uint32_t used = le32(data + 32);
  // INT32_MIN has no positive counterpart, so it cannot be negated.
  if (storedHeight == INT32_MIN) return fail(reason, "bitmap size out of range");
  // A negative stored height means top-down rows. For example, a stored height of -64 gives 32
  // picture rows, because the mask rows are counted too.
  const int32_t height = (storedHeight < 0 ? -storedHeight : storedHeight) / 2;
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return fail(reason, "bitmap size out of range");
  if (planes != 1 || compression != 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
    return fail(reason, "bitmap format not supported");
  // Up to 8 bits a pixel has a colour table of `used` entries, or 2^bits when that is 0. For
  // example, 4 bits with used 0 gives 16 entries, which is 64 bytes.
  const uint32_t tableEntries = bits <= 8 ? (used != 0 ? used : 1u << bits) : 0;
  if (tableEntries > 256) return fail(reason, "bitmap colour table out of range");
  const size_t table = static_cast<size_t>(tableEntries) * 4;
  // Rows are padded to 4 bytes. With width 20 at 24 bits: 480 bits become 15 words, a 60-byte
  // colour row. The mask row is 1 word, 4 bytes.
  const size_t colourStride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
  const size_t maskStride = ((static_cast<size_t>(width) + 31) / 32) * 4;
  const size_t colourStart = headerSize + table;
  const size_t maskStart = colourStart + colourStride * height;
  if (maskStart + maskStride * height > size) return fail(reason, "bitmap rows past the end of the file");

  // The colour rows as a bitmap file of half the height, read by the image codecs.
  std::vector<uint8_t> file(14 + maskStart);
  file[0] = 'B';
  file[1] = 'M';
  put32(&file[2], static_cast<uint32_t>(file.size()));
  // The pixel offset counts the 14 added bytes.
  put32(&file[10], static_cast<uint32_t>(14 + colourStart));
  std::memcpy(&file[14], data, maskStart);
  // Rewrites the copied header's height to the picture's own height, keeping its sign so the row
  // order stays as stored.
  put32(&file[14 + 8], static_cast<uint32_t>(storedHeight < 0 ? -height : height));
  KPixelImage decoded;
  if (!decoded.decode(0, file.data(), file.size()) || !takePixels(decoded, image))
    return fail(reason, "bitmap does not decode");
  if (image->width != width || image->height != height) return fail(reason, "bitmap does not decode");

  // 32-bit rows with an alpha channel keep it; otherwise the mask cuts the picture out.
  bool alpha = false;
  // Any pixel with a nonzero top byte means the picture carries its own alpha, and the mask is
  // then ignored.
  if (bits == 32)
    for (uint32_t pixel : image->pixels) alpha = alpha || (pixel >> 24) != 0;
  if (alpha) return true;
  for (int32_t y = 0; y < height; y++) {
    // Bottom-up storage puts picture row y at stored row height-1-y. Mask bits run from the high
    // bit down: x = 10 reads byte 1, bit 5. A set bit makes the pixel fully transparent, and a
    // clear bit forces alpha to 0xFF.
    const int32_t stored = storedHeight < 0 ? y : height - 1 - y;
    const uint8_t* row = data + maskStart + maskStride * stored;
    uint32_t* out = &image->pixels[static_cast<size_t>(y) * width];
    for (int32_t x = 0; x < width; x++) {
      const bool transparent = (row[x >> 3] >> (7 - (x & 7))) & 1;
      out[x] = transparent ? 0 : (out[x] | 0xFF000000u);
    }
  }
  return true;
}

}  // namespace

bool readCursorFile(const uint8_t* data, size_t size, HostCursorImage* image, std::string* reason) {
  if (!data || !image) return fail(reason, "no data");
  if (size < 6) return fail(reason, "file too short for its header");
  const uint32_t kind = le16(data + 2), count = le16(data + 4);
  // The first word must be 0. Kind 1 is accepted as an icon and kind 2 as a cursor.
  if (le16(data) != 0 || (kind != 1 && kind != 2)) return fail(reason, "not a cursor file");
  if (count < 1) return fail(reason, "no images");
  // count is at most 65535, so the 16-byte entries' total fits in 32 bits.
  if (6 + count * kDirectoryEntry > size) return fail(reason, "image directory past the end of the file");

  // Entries by size, the largest first; the first that reads is taken.
  std::vector<uint32_t> order(count);
  for (uint32_t i = 0; i < count; i++) order[i] = i;
  // Bytes 0 and 1 of an entry hold width and height, with 0 standing for 256. The stable sort
  // keeps file order among entries of equal area.
  auto side = [data](uint32_t entry, int at) {
    const uint32_t v = data[6 + entry * kDirectoryEntry + at];
    return v == 0 ? 256u : v;
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return side(a, 0) * side(a, 1) > side(b, 0) * side(b, 1); });
  // Holds the reason from the last entry that failed, which is what gets reported if none reads.
  std::string why = "no image reads";
  for (uint32_t entry : order) {
    const uint8_t* e = data + 6 + entry * kDirectoryEntry;
    const uint32_t bytes = le32(e + 8), offset = le32(e + 12);
    // Written as a subtraction so that offset + bytes cannot wrap.
    if (bytes == 0 || offset > size || bytes > size - offset) {
      why = "image data past the end of the file";
      continue;
    }
    const uint8_t* picture = data + offset;
    HostCursorImage read;
    const bool ok = bytes >= 8 && std::memcmp(picture, kPngSignature, 8) == 0 ? readPng(picture, bytes, &read, &why)
                                                                               : readBitmap(picture, bytes, &read, &why);
    if (!ok) continue;
    // Only cursors take the hotspot from entry bytes 4 to 7.
    read.hotX = kind == 2 ? static_cast<int32_t>(le16(e + 4)) : 0;
    read.hotY = kind == 2 ? static_cast<int32_t>(le16(e + 6)) : 0;
    // A hotspot outside the picture rejects this entry only, and the next one is tried.
    if (read.hotX >= read.width || read.hotY >= read.height) {
      why = "hotspot outside the picture";
      continue;
    }
    *image = std::move(read);
    return true;
  }
  return fail(reason, why.c_str());
}

