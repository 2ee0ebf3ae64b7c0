/*
 * Builds a ZIP archive through minizip but compresses and encrypts each entry itself, handing
 * minizip finished bytes in raw mode. addFile checksums the entry in memory, deflates or stores
 * it, and can encrypt it. addRaw then writes the entry with its uncompressed size and CRC given
 * explicitly. Any failed entry sets m_failed, which blocks further adds and makes close report
 * false. create must come first, and calling it again closes the previous archive.
 */
#include "platform/KResourceArchiveZipWriter.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "platform/KResourceArchiveZipCrypt.h"

KResourceArchiveZipWriter::~KResourceArchiveZipWriter() { close(); }

bool KResourceArchiveZipWriter::create(const char* path) {
  close();
  m_failed = false;
  m_zip = zipOpen64(path, APPEND_STATUS_CREATE);
  return m_zip != nullptr;
}

bool KResourceArchiveZipWriter::addRaw(const char* name, const uint8_t* raw, size_t rawSize, size_t size,
                                       uint32_t crc, int method, bool encrypted, int64_t modificationTime) {
  if (!m_zip || m_failed) return false;
  zip_fileinfo info;
  memset(&info, 0, sizeof info);
  time_t seconds = (time_t)modificationTime;
  struct tm local;
  // DOS timestamps start in 1980, so a time that localtime_r cannot convert, or one before 1980
  // (tm_year below 80), is written as 1 January 1980.
  if (localtime_r(&seconds, &local) && local.tm_year >= 80) {
    info.tmz_date.tm_sec = local.tm_sec;
    info.tmz_date.tm_min = local.tm_min;
    info.tmz_date.tm_hour = local.tm_hour;
    info.tmz_date.tm_mday = local.tm_mday;
    info.tmz_date.tm_mon = local.tm_mon;
    info.tmz_date.tm_year = local.tm_year + 1900;
  } else {
    info.tmz_date.tm_mday = 1;
    info.tmz_date.tm_year = 1980;
  }
  // Zip64 is requested once either size reaches 4 GB minus one byte, for example for a 5 GB stored
  // file.
  bool zip64 = rawSize >= 0xFFFFFFFFu || size >= 0xFFFFFFFFu;
  // Raw mode with no password makes minizip write the bytes exactly as given; flagBase only marks
  // the entry encrypted when its data already is.
  int result = zipOpenNewFileInZip4_64(m_zip, name, &info, nullptr, 0, nullptr, 0, nullptr, method,
                                       method ? Z_DEFAULT_COMPRESSION : 0, 1, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY,
                                       nullptr, 0, 0, encrypted ? 1 : 0, zip64 ? 1 : 0);
  if (result != ZIP_OK) {
    m_failed = true;
    return false;
  }
  // zipWriteInFileInZip takes at most 4 GB per call.
  for (size_t done = 0; done < rawSize && result == ZIP_OK;) {
    unsigned chunk = (unsigned)((rawSize - done) < (1u << 30) ? rawSize - done : (1u << 30));
    result = zipWriteInFileInZip(m_zip, raw + done, chunk);
    done += chunk;
  }
  // The entry is closed even after a failed write; a failure of either step marks the whole
  // archive failed.
  if (zipCloseFileInZipRaw64(m_zip, size, crc) != ZIP_OK || result != ZIP_OK) m_failed = true;
  return !m_failed;
}

bool KResourceArchiveZipWriter::addFile(const char* name, const void* data, size_t size, const char* password,
                                        int64_t modificationTime, bool deflated) {
  if (!m_zip || m_failed || !name) return false;
  const uint8_t* bytes = (const uint8_t*)(data ? data : "");
  // The CRC covers the uncompressed data; its top byte also becomes the last byte of the
  // encryption header below.
  uint32_t crc = (uint32_t)crc32_z(crc32(0, nullptr, 0), bytes, size);
  bool encrypted = password && *password;
  size_t header = encrypted ? KResourceArchiveZipCrypt::kHeaderSize : 0;

  std::vector<uint8_t> raw;
  size_t packed = size;
  if (deflated) {
    z_stream z;
    memset(&z, 0, sizeof z);
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    // The output buffer leaves room in front for the encryption header, followed by deflateBound
    // bytes, so the compressed data always fits.
    raw.resize(header + deflateBound(&z, size));
    z.next_in = (Bytef*)bytes;
    z.next_out = raw.data() + header;
    int result = Z_OK;
    size_t inLeft = size, outLeft = raw.size() - header;
    // Fed in pieces so that sizes above 4 GB fit zlib's counters.
    while (result == Z_OK) {
      uInt inChunk = (uInt)(inLeft < (1u << 30) ? inLeft : (1u << 30));
      uInt outChunk = (uInt)(outLeft < (1u << 30) ? outLeft : (1u << 30));
      z.avail_in = inChunk;
      z.avail_out = outChunk;
      // Z_FINISH is passed only once the rest of the input fits in this piece. For 3 GB, assuming
      // each piece is consumed, the pieces are 1 GB, 1 GB, then 1 GB with Z_FINISH.
      result = deflate(&z, inLeft == inChunk ? Z_FINISH : Z_NO_FLUSH);
      inLeft -= inChunk - z.avail_in;
      outLeft -= outChunk - z.avail_out;
      // Z_BUF_ERROR only means this piece made no progress; the loop goes on with fresh piece
      // limits while output space remains.
      if (result == Z_BUF_ERROR && outLeft > 0) result = Z_OK;
    }
    deflateEnd(&z);
    if (result != Z_STREAM_END) return false;
    packed = raw.size() - header - outLeft;
    raw.resize(header + packed);
  } else {
    raw.resize(header + size);
    if (size) memcpy(raw.data() + header, bytes, size);
  }
  if (encrypted) {
    std::random_device device;
    // The header is 11 random bytes followed by the top byte of the CRC. It is encrypted together
    // with the data as one stream.
    for (size_t i = 0; i + 1 < header; i++) raw[i] = (uint8_t)device();
    raw[header - 1] = (uint8_t)(crc >> 24);
    KResourceArchiveZipCrypt crypt(password);
    crypt.encrypt(raw.data(), raw.size());
  }
  return addRaw(name, raw.data(), raw.size(), size, crc, deflated ? Z_DEFLATED : 0, encrypted, modificationTime);
}

bool KResourceArchiveZipWriter::addFolder(const char* name, int64_t modificationTime) {
  if (!name) return false;
  std::string folder = name;
  if (folder.empty() || folder.back() != '/') folder += '/';
  return addRaw(folder.c_str(), nullptr, 0, 0, 0, 0, false, modificationTime);
}

bool KResourceArchiveZipWriter::close() {
  if (!m_zip) return false;
  bool ok = zipClose(m_zip, nullptr) == ZIP_OK && !m_failed;
  m_zip = nullptr;
  return ok;
}
