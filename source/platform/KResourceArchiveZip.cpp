/*
 * Reads ZIP archives through minizip over stdio, recording each entry's name, header info and
 * position at open time. A read jumps to the stored position, opens the entry raw, checks the
 * decrypted header's check byte for encrypted entries, then copies or inflates the data itself and
 * keeps it only when the CRC matches. Each entry is read whole into one buffer, from new[] or a
 * caller's allocator, and the password and a one-time warning flag last until close.
 */
#include "platform/KResourceArchiveZip.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "host/files/HostFileSystem.h"
#include "platform/KResourceArchiveZipCrypt.h"
#include "platform/KResourceFileZip.h"
#include "platform/KSystem.h"

namespace {

// File functions handed to minizip: a stdio file opened "rb".
voidpf ZCALLBACK zipOpen(voidpf, const void* filename, int) {
  // The mode minizip passes is ignored; the archive is always opened for binary reading.
  return hostOpenFileNoCase((const char*)filename, "rb");
}
uLong ZCALLBACK zipRead(voidpf, voidpf stream, void* buf, uLong size) {
  return (uLong)fread(buf, 1, (size_t)size, (FILE*)stream);
}
// Writing is never done: every write reports zero bytes.
uLong ZCALLBACK zipWrite(voidpf, voidpf, const void*, uLong) { return 0; }
ZPOS64_T ZCALLBACK zipTell(voidpf, voidpf stream) {
  long at = ftell((FILE*)stream);
  return at < 0 ? (ZPOS64_T)-1 : (ZPOS64_T)at;
}
long ZCALLBACK zipSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  int whence = origin == ZLIB_FILEFUNC_SEEK_CUR ? SEEK_CUR : origin == ZLIB_FILEFUNC_SEEK_END ? SEEK_END : SEEK_SET;
  return fseek((FILE*)stream, (long)offset, whence) == 0 ? 0 : -1;
}
int ZCALLBACK zipClose(voidpf, voidpf stream) { return fclose((FILE*)stream); }
int ZCALLBACK zipError(voidpf, voidpf stream) { return ferror((FILE*)stream); }

// Reads `size` bytes of the open entry; false on a short read.
bool readExactly(unzFile zip, uint8_t* out, size_t size) {
  while (size > 0) {
    // Reads go in chunks of at most 1 GiB because unzReadCurrentFile takes an unsigned count and
    // returns an int.
    unsigned chunk = size < (1u << 30) ? (unsigned)size : (1u << 30);
    int got = unzReadCurrentFile(zip, out, chunk);
    if (got <= 0) return false;
    out += got;
    size -= (size_t)got;
  }
  return true;
}

// Reads the open entry's `packed` raw bytes in pieces, decrypts each (when `crypt` is given) and inflates it
// into exactly `size` bytes: the data passes through a small buffer that stays in the cache.
bool inflateEntry(unzFile zip, uint64_t packed, KResourceArchiveZipCrypt* crypt, uint8_t* out, size_t size) {
  constexpr size_t kPiece = 128 * 1024;
  std::unique_ptr<uint8_t[]> piece(new uint8_t[kPiece]);
  z_stream z;
  memset(&z, 0, sizeof z);
  // Negative window bits select raw deflate, as the entry is opened raw and no zlib header
  // precedes the data.
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
  z.next_out = out;
  z.avail_out = (uInt)size;
  int result = Z_OK;
  while (packed > 0 && result == Z_OK) {
    size_t length = packed < kPiece ? (size_t)packed : kPiece;
    if (!readExactly(zip, piece.get(), length)) break;
    packed -= length;
    // Decrypting piece by piece keeps the cipher state in stream order, as each piece follows the
    // last.
    if (crypt) crypt->decrypt(piece.get(), length);
    z.next_in = piece.get();
    z.avail_in = (uInt)length;
    result = inflate(&z, Z_NO_FLUSH);
    // Z_BUF_ERROR with room left in the output only means this piece's input is used up, so the
    // next piece is read.
    if (result == Z_BUF_ERROR && z.avail_out > 0) result = Z_OK;
  }
  // Success needs the stream end and exactly size bytes; output that fills before the stream ends
  // fails.
  bool ok = result == Z_STREAM_END && z.total_out == size;
  inflateEnd(&z);
  return ok;
}

}  // namespace

KResourceArchiveZip::KResourceArchiveZip() {
  memset(&m_fileFunctions, 0, sizeof m_fileFunctions);
  m_fileFunctions.zopen64_file = zipOpen;
  m_fileFunctions.zread_file = zipRead;
  m_fileFunctions.zwrite_file = zipWrite;
  m_fileFunctions.ztell64_file = zipTell;
  m_fileFunctions.zseek64_file = zipSeek;
  m_fileFunctions.zclose_file = zipClose;
  m_fileFunctions.zerror_file = zipError;
}

KResourceArchiveZip::~KResourceArchiveZip() { close(); }

void KResourceArchiveZip::close() {
  if (m_zip) unzClose(m_zip);
  m_zip = nullptr;
  m_entries.clear();
  // The password bytes are wiped on close, and the warning may appear again after a reopen.
  memset(m_password, 0, sizeof m_password);
  m_warned = false;
}

int KResourceArchiveZip::openArchive(const char* path, int, const char* password) {
  close();
  if (!path) return K_RES_ARCHIVE_MISSING;
  m_zip = unzOpen2_64(path, &m_fileFunctions);
  if (!m_zip) return K_RES_ARCHIVE_MISSING;
  snprintf(m_path, sizeof m_path, "%s", path);
  HostFileStat st;
  m_archiveSize = hostStatNoCase(path, &st) ? st.size : 0;
  if (password) snprintf(m_password, sizeof m_password, "%s", password);
  if (unzGoToFirstFile(m_zip) != UNZ_OK) return K_RES_OK;
  do {
    Entry entry;
    memset(&entry, 0, sizeof entry);
    if (unzGetCurrentFileInfo64(m_zip, &entry.info, entry.name, sizeof entry.name, nullptr, 0, nullptr, 0) !=
        UNZ_OK)
      break;
    // Names longer than the buffer are cut; a trailing '/' marks a folder.
    entry.name[sizeof entry.name - 1] = 0;
    entry.nameLength = (int)strlen(entry.name);
    entry.isFolder = entry.nameLength > 0 && entry.name[entry.nameLength - 1] == '/';
    if (unzGetFilePos64(m_zip, &entry.position) != UNZ_OK) break;
    m_entries.push_back(entry);
  } while (unzGoToNextFile(m_zip) == UNZ_OK);
  return K_RES_OK;
}

const KResourceArchiveZip::Entry* KResourceArchiveZip::findEntry(const char* name, bool filesOnly) const {
  size_t length = name ? strlen(name) : 0;
  for (const Entry& entry : m_entries) {
    // Opens and reads pass filesOnly, so a folder entry is never read; queries also find folders.
    if (filesOnly && entry.isFolder) continue;
    if ((size_t)entry.nameLength == length && resourceNamesEqual(entry.name, name, length)) return &entry;
  }
  return nullptr;
}

bool KResourceArchiveZip::listEntries(const char* prefix, KResourceListCallback callback, void* user) {
  return listArchiveChildren(prefix, m_entries, callback, user);
}

bool KResourceArchiveZip::queryEntry(const char* name, KResourceInfo* info) {
  const Entry* entry = findEntry(name, false);
  if (!entry) return false;
  if (info) {
    // The DOS stamp packs the date in the upper 16 bits and the time in the lower, seconds halved,
    // e.g. time 0x6000 gives 12:00:00.
    uint32_t date = (uint32_t)(entry->info.dosDate >> 16), time = (uint32_t)(entry->info.dosDate & 0xFFFF);
    struct tm t;
    memset(&t, 0, sizeof t);
    t.tm_sec = 2 * (time & 0x1F);
    t.tm_min = (time >> 5) & 0x3F;
    t.tm_hour = time >> 11;
    t.tm_mday = date & 0x1F;
    t.tm_mon = ((date >> 5) & 0xF) - 1;
    t.tm_year = (date >> 9) + 80;
    t.tm_isdst = -1;
    info->isFolder = entry->isFolder ? 1 : 0;
    info->inArchive = 1;
    // mktime reads the fields as local time and, with tm_isdst -1, decides daylight saving itself.
    info->modificationTime = (int64_t)mktime(&t);
    info->size = (uint32_t)entry->info.uncompressed_size;
  }
  return true;
}

bool KResourceArchiveZip::readEntryData(const Entry& entry, char** data, uint32_t* size, void* (*allocate)(size_t),
                                        void (*release)(void*)) {
  const unz_file_info64& info = entry.info;
  bool encrypted = (info.flag & 1) != 0;
  size_t header = encrypted ? KResourceArchiveZipCrypt::kHeaderSize : 0;
  uint64_t packed = info.compressed_size, plain = info.uncompressed_size;
  // Sizes the archive cannot hold are refused before anything is allocated.
  if (packed > m_archiveSize || packed < header || plain > 0x7FFFFFFEu) return false;
  // Stored data must be exactly the packed size less the encryption header; deflated data may be
  // at most 1032 times that plus 64, e.g. 1000 bytes allow 1,032,064. Any other method is refused.
  if (info.compression_method == 0 ? plain != packed - header
                                   : info.compression_method != Z_DEFLATED || plain > (packed - header) * 1032 + 64)
    return false;
  if (encrypted && !m_password[0]) {
    if (!m_warned) logWarning("Resource: archive '%s' holds encrypted entries and no password is set", m_path);
    m_warned = true;
    return false;
  }
  if (unzGoToFilePos64(m_zip, &entry.position) != UNZ_OK) return false;
  int method = 0, level = 0;
  // The final 1 opens the entry raw, so decryption and inflation happen here instead of inside
  // minizip.
  if (unzOpenCurrentFile2(m_zip, &method, &level, 1) != UNZ_OK) return false;

  char* out = allocate ? static_cast<char*>(allocate(plain + 1)) : new char[plain + 1];
  if (!out) {
    unzCloseCurrentFile(m_zip);
    return false;
  }
  out[plain] = 0;
  bool ok = true;
  std::unique_ptr<KResourceArchiveZipCrypt> crypt;
  if (encrypted) {
    // The last byte of the decrypted header tells a wrong password before the data is read.
    uint8_t head[KResourceArchiveZipCrypt::kHeaderSize];
    crypt.reset(new KResourceArchiveZipCrypt(m_password));
    ok = readExactly(m_zip, head, header);
    if (ok) crypt->decrypt(head, header);
    // With flag bit 3 set the check byte is the high byte of the DOS time, otherwise the high byte
    // of the CRC.
    uint8_t check = (info.flag & 8) ? (uint8_t)((info.dosDate >> 8) & 0xFF) : (uint8_t)(info.crc >> 24);
    ok = ok && head[header - 1] == check;
  }
  if (ok && info.compression_method == 0) {
    ok = readExactly(m_zip, (uint8_t*)out, plain);
    if (ok && crypt) crypt->decrypt((uint8_t*)out, plain);
  } else if (ok) {
    ok = inflateEntry(m_zip, packed - header, crypt.get(), (uint8_t*)out, plain);
  }
  unzCloseCurrentFile(m_zip);
  // The CRC over the output catches damaged data and a wrong password whose check byte matched by
  // chance.
  if (ok) ok = crc32_z(crc32(0, nullptr, 0), (const Bytef*)out, (z_size_t)plain) == info.crc;
  if (!ok) {
    if (encrypted && !m_warned)
      logError("Resource: archive '%s': an entry failed its password or data check", m_path);
    if (encrypted) m_warned = true;
    if (allocate)
      release(out);
    else
      delete[] out;
    return false;
  }
  *data = out;
  *size = (uint32_t)plain;
  return true;
}

KResourceFile* KResourceArchiveZip::openEntry(const char* name) {
  const Entry* entry = findEntry(name, true);
  char* data = nullptr;
  uint32_t size = 0;
  if (!entry || !readEntryData(*entry, &data, &size)) return nullptr;
  return new KResourceFileZip(data, size);
}

bool KResourceArchiveZip::readEntry(const char* name, char** data, uint32_t* size) {
  const Entry* entry = findEntry(name, true);
  return entry && readEntryData(*entry, data, size);
}

int64_t KResourceArchiveZip::entrySize(const char* name) const {
  const Entry* entry = findEntry(name, true);
  // Folders and absent names give -1; a size above INT64_MAX is capped.
  return entry ? static_cast<int64_t>(std::min<uint64_t>(entry->info.uncompressed_size, INT64_MAX)) : -1;
}

bool KResourceArchiveZip::readEntry(const char* name, char** data, uint32_t* size, void* (*allocate)(size_t),
                                    void (*release)(void*)) {
  const Entry* entry = findEntry(name, true);
  // Both allocator functions must be given, or the read fails without touching the archive.
  return entry && allocate && release && readEntryData(*entry, data, size, allocate, release);
}
