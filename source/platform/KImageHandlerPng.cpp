/*
 * Decodes PNG from memory into 32-bit pixel words through libpng, and encodes pixel words to PNG
 * in a heap buffer. decodeImage first tries rewriteCgbi. When that succeeds, libpng reads the
 * rewritten standard stream with the Adler-32 check off, and the premultiplied colours are scaled
 * back up afterwards. I/O goes through callbacks on m_source and m_sink. Library errors longjmp
 * through onError to the setjmp in each method, which frees what was allocated and resets the
 * members. m_png and m_info are created and destroyed within one call, so no libpng state is kept
 * between calls.
 */
#include "platform/KImageHandlerPng.h"

#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "platform/KPixelImage.h"
#include "platform/KSystem.h"

namespace {

// libpng requires that the error handler not return, so it longjmps to the setjmp on png_jmpbuf.
void onError(png_structp png, png_const_charp message) {
  logError("PNG: library error: %s", message ? message : "");
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// Reads past the end are filled with zero bytes rather than reported here; libpng's own checks
// decide what follows.
void readFromMemory(png_structp png, png_bytep out, size_t length) {
  auto* source = (KImageHandlerPng::Source*)png_get_io_ptr(png);
  size_t left = source->size - source->position;
  size_t count = length < left ? length : left;
  memcpy(out, source->data + source->position, count);
  source->position += count;
  if (count < length) memset(out + count, 0, length - count);
}

// Bytes beyond capacity are dropped, so position never goes past capacity.
void writeToMemory(png_structp png, png_bytep data, size_t length) {
  auto* sink = (KImageHandlerPng::Sink*)png_get_io_ptr(png);
  size_t left = sink->capacity - sink->position;
  size_t count = length < left ? length : left;
  memcpy(sink->buffer + sink->position, data, count);
  sink->position += count;
}

void flushMemory(png_structp) {}

// PNG stores its integers big-endian.
uint32_t readBE32(const unsigned char* p) { return (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// The chunk is laid out as a 4-byte big-endian length, the type, the data, then a CRC-32 over the
// type and data only. A 10-byte body adds 22 bytes.
void appendChunk(std::vector<unsigned char>& out, const char* type, const unsigned char* data, size_t length) {
  unsigned char head[8] = {(unsigned char)(length >> 24), (unsigned char)(length >> 16), (unsigned char)(length >> 8),
                           (unsigned char)length, (unsigned char)type[0], (unsigned char)type[1],
                           (unsigned char)type[2], (unsigned char)type[3]};
  out.insert(out.end(), head, head + 8);
  out.insert(out.end(), data, data + length);
  uLong crc = crc32(crc32(0, nullptr, 0), head + 4, 4);
  crc = crc32(crc, data, (uInt)length);
  unsigned char tail[4] = {(unsigned char)(crc >> 24), (unsigned char)(crc >> 16), (unsigned char)(crc >> 8),
                           (unsigned char)crc};
  out.insert(out.end(), tail, tail + 4);
}

// A CgBI file holds a CgBI chunk and raw deflate image data. It is rewritten as an ordinary PNG stream
// (CgBI chunk dropped, the image data in one IDAT behind a zlib header, its checksum left unchecked).
// Returns false when the file has no CgBI chunk or its chunk list is damaged.
bool rewriteCgbi(const unsigned char* data, size_t size, std::vector<unsigned char>& out) {
  if (size < 8) return false;
  bool cgbi = false;
  // First pass: walks the chunks after the 8-byte signature, each made of 12 bytes of framing plus
  // its length. It fails on a length that runs past the end, and stops at IEND.
  for (size_t at = 8; at + 12 <= size;) {
    uint32_t length = readBE32(data + at);
    // Written as size - at - 12 so the sum cannot overflow, since the loop already ensures at + 12
    // <= size.
    if (length > size - at - 12) return false;
    if (!memcmp(data + at + 4, "CgBI", 4)) cgbi = true;
    if (!memcmp(data + at + 4, "IEND", 4)) break;
    at += 12 + (size_t)length;
  }
  if (!cgbi) return false;
  // A zlib header (deflate, no preset dictionary) placed in front of the raw deflate data.
  std::vector<unsigned char> idat = {0x78, 0x01};
  out.assign(data, data + 8);
  bool idatWritten = false;
  // Second pass: the IDAT bodies are joined, and the merged IDAT is emitted just before the first
  // non-IDAT chunk that follows them.
  for (size_t at = 8; at + 12 <= size;) {
    uint32_t length = readBE32(data + at);
    const unsigned char* type = data + at + 4;
    const unsigned char* body = data + at + 8;
    bool isIdat = !memcmp(type, "IDAT", 4);
    if (isIdat) {
      idat.insert(idat.end(), body, body + length);
    } else {
      // More than two bytes means some image data was gathered beyond the zlib header.
      if (!idatWritten && idat.size() > 2) {
        // The zlib trailer is four zero bytes. decodeImage turns the Adler-32 check off for CgBI
        // data, so the trailer is never compared.
        idat.insert(idat.end(), 4, 0);
        appendChunk(out, "IDAT", idat.data(), idat.size());
        idatWritten = true;
      }
      // Each other chunk except CgBI is copied unchanged, with its own CRC.
      if (memcmp(type, "CgBI", 4)) out.insert(out.end(), data + at, data + at + 12 + length);
      if (!memcmp(type, "IEND", 4)) break;
    }
    at += 12 + (size_t)length;
  }
  // Covers data that ends without an IEND after the image data.
  if (!idatWritten && idat.size() > 2) {
    idat.insert(idat.end(), 4, 0);
    appendChunk(out, "IDAT", idat.data(), idat.size());
  }
  return true;
}

// Chunks that are read and ignored: every ancillary chunk libpng knows, transparency included.
const png_byte kIgnoredChunks[] = "tRNS\0gAMA\0cHRM\0sRGB\0iCCP\0sBIT\0bKGD\0hIST\0pHYs\0sPLT\0tIME\0tEXt\0zTXt\0"
                                  "iTXt\0oFFs\0pCAL\0sCAL\0eXIf";

}  // namespace

bool KImageHandlerPng::decodeImage(const unsigned char* data, size_t size, KPixelImage* image) {
  std::vector<unsigned char> rewritten;
  // volatile so the value can still be read after a longjmp.
  volatile bool cgbi = rewriteCgbi(data, size, rewritten);
  if (cgbi) {
    data = rewritten.data();
    size = rewritten.size();
  }
  m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
  if (!m_png) {
    logError("PNG: k_png_create_read_struct failed to initialize for decoding");
    return false;
  }
  m_info = png_create_info_struct(m_png);
  if (!m_info) {
    logError("PNG: k_png_create_info_struct failed to initialize for decoding");
    png_destroy_read_struct(&m_png, nullptr, nullptr);
    return false;
  }
  // Points at either the caller's data or rewritten. rewritten is local to this call, so it
  // outlives every read.
  m_source = {data, size, 0};
  uint32_t* volatile pixels = nullptr;
  png_bytep* volatile rows = nullptr;
  if (setjmp(png_jmpbuf(m_png))) {
    delete[] pixels;
    delete[] rows;
    png_destroy_read_struct(&m_png, &m_info, nullptr);
    m_source = {};
    return false;
  }
  png_set_read_fn(m_png, &m_source, readFromMemory);
  // Unknown chunks are not kept.
  png_set_keep_unknown_chunks(m_png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  // Each name in kIgnoredChunks takes 5 bytes, its 4 letters plus a NUL. The literal's own closing
  // NUL completes the last entry, so 90 / 5 gives 18 names.
  png_set_keep_unknown_chunks(m_png, PNG_HANDLE_CHUNK_NEVER, kIgnoredChunks, (int)(sizeof kIgnoredChunks / 5));
  // The zlib trailer added by rewriteCgbi holds no real checksum.
  if (cgbi) png_set_option(m_png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
  png_read_info(m_png, m_info);

  png_uint_32 width = 0, height = 0;
  int depth = 0, colourType = 0, interlace = 0;
  png_get_IHDR(m_png, m_info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
  // 16-bit samples become 8-bit, and packing widens 1-, 2- and 4-bit samples to one byte each.
  png_set_strip_16(m_png);
  png_set_packing(m_png);
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(m_png);
  if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(m_png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(m_png);
  // Transparency chunks are ignored, so only the colour type tells whether alpha comes through.
  const int channels = (colourType & PNG_COLOR_MASK_ALPHA) ? 4 : 3;
  // Rows are decoded straight into the pixel words: bytes blue, green, red, alpha in memory.
  // CgBI data already comes as blue, green, red.
  if (!cgbi) png_set_bgr(m_png);
  if (channels == 3) png_set_filler(m_png, 0xFF, PNG_FILLER_AFTER);
  // Applies the transformations so the checks below see the decoded row format, not the file's.
  png_read_update_info(m_png, m_info);
  const int bitDepth = png_get_bit_depth(m_png, m_info);
  if (bitDepth != 8) {
    logWarning("PNG: unsupported bit depth (%d)", bitDepth);
    png_longjmp(m_png, 1);
  }
  const int decodedChannels = png_get_channels(m_png, m_info);
  // Each decoded row must fill exactly one row of pixel words, width * 4 bytes.
  if (decodedChannels != 4 || png_get_rowbytes(m_png, m_info) != (size_t)width * 4) {
    logWarning("PNG: unsupported number of channels (%d)", decodedChannels);
    png_longjmp(m_png, 1);
  }
  // Interlaced images are refused through onError, with an empty message.
  if (interlace != PNG_INTERLACE_NONE) png_error(m_png, "");

  pixels = allocatePixels(width, height);
  // rows is only allocated when pixels exists, so a null rows covers both failures.
  rows = pixels ? new png_bytep[height] : nullptr;
  if (!rows) png_error(m_png, "image too large");
  for (png_uint_32 y = 0; y < height; y++) rows[y] = (png_bytep)(pixels + (size_t)y * width);
  png_read_image(m_png, rows);
  png_read_end(m_png, nullptr);
  // The library state is released before the colours are scaled back up, which needs only the
  // pixels.
  png_destroy_read_struct(&m_png, &m_info, nullptr);
  delete[] rows;
  m_source = {};

  // Undoes premultiplication: each colour byte is scaled by 255 / alpha. With alpha 128 a stored
  // 64 becomes 64 * 255 / 128 = 127. Pixels with alpha 0 are left as they are.
  if (cgbi && channels == 4) {
    unsigned char* byte = (unsigned char*)pixels;
    for (size_t i = 0, n = (size_t)width * height; i < n; i++, byte += 4) {
      unsigned alpha = byte[3];
      if (!alpha) continue;
      for (int c = 0; c < 3; c++) byte[c] = (unsigned char)(byte[c] * 255u / alpha);
    }
  }
  image->width = (int32_t)width;
  image->height = (int32_t)height;
  image->hasAlpha = channels == 4 ? 1 : 0;
  image->highQuality = 1;
  image->format = 1;
  image->pixels = pixels;
  return true;
}

// The buffer holds width * height * 6 + 4096 bytes. On success the caller owns it, and outSize is
// the number of bytes written.
bool KImageHandlerPng::encodeImage(unsigned char** outData, size_t* outSize, KPixelImage* image, int) {
  if (!image || !image->pixels || image->format != 1 || image->width <= 0 || image->height <= 0) return false;
  m_png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
  if (!m_png) {
    logError("PNG: k_png_create_write_struct failed to initialize for encoding");
    return false;
  }
  m_info = png_create_info_struct(m_png);
  if (!m_info) {
    logError("PNG: k_png_create_info_struct failed to initialize for encoding");
    png_destroy_write_struct(&m_png, nullptr);
    return false;
  }
  const size_t width = (size_t)image->width, height = (size_t)image->height;
  m_sink = {new unsigned char[width * height * 6 + 4096], width * height * 6 + 4096, 0};
  png_bytep* volatile rows = nullptr;
  // On a library error the buffer, the row list and the library state are all released.
  if (setjmp(png_jmpbuf(m_png))) {
    delete[] m_sink.buffer;
    delete[] rows;
    png_destroy_write_struct(&m_png, &m_info);
    m_sink = {};
    return false;
  }
  png_set_write_fn(m_png, &m_sink, writeToMemory, flushMemory);
  png_set_IHDR(m_png, m_info, (png_uint_32)width, (png_uint_32)height, 8,
               image->hasAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The header goes out first; the byte transformations below take effect for the rows written
  // after it.
  png_write_info(m_png, m_info);
  // The words are written as they lie in memory: with alpha, bytes blue, green, red, alpha are swapped to
  // red, green, blue, alpha; without alpha, bytes red, green, blue are kept and the fourth byte dropped.
  if (image->hasAlpha)
    png_set_bgr(m_png);
  else
    png_set_filler(m_png, 0, PNG_FILLER_AFTER);
  rows = new png_bytep[height];
  // Each row pointer covers width words of the image's pixel memory.
  for (size_t y = 0; y < height; y++) rows[y] = (png_bytep)(image->pixels + y * width);
  png_write_image(m_png, rows);
  png_write_end(m_png, nullptr);
  png_destroy_write_struct(&m_png, &m_info);
  delete[] rows;
  *outData = m_sink.buffer;
  *outSize = m_sink.position;
  m_sink = {};
  return true;
}
