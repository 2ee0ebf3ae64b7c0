/*
 * Scans a tar archive's headers once at open time into a table of regular files and folders with
 * each one's data offset and size, keeping the archive file open. Lookups match that table
 * ignoring ASCII case; openEntry hands a file the shared stream with the entry's offset and size,
 * and readEntry seeks and reads the bytes into a new buffer.
 */
#include "platform/KResourceArchiveTar.h"

#include <cstring>
#include <string>

#include "host/files/HostFileSystem.h"
#include "platform/KResourceFileTar.h"
#include "platform/KSystem.h"

namespace {

constexpr int kBlock = 512;

// An octal header field (spaces and NULs end it); a field starting with 0x80 or 0xFF is a base-256 number.
int64_t parseNumber(const uint8_t* field, int length) {
  // Base-256 form: bit 6 of the first byte is the sign, its low six bits and then each later byte
  // are shifted in, e.g. 0x80 then 0x00 0x01 0x00 gives 256.
  if (field[0] & 0x80) {
    int64_t value = (field[0] & 0x40) ? -1 : 0;
    value = (int64_t)((uint64_t)value << 6) | (field[0] & 0x3F);
    for (int i = 1; i < length; i++) value = (int64_t)((uint64_t)value << 8) | field[i];
    return value;
  }
  int64_t value = 0;
  int i = 0;
  while (i < length && field[i] == ' ') i++;
  // Octal digits after leading spaces, stopping at the first other byte, e.g. "0001750 " gives
  // 1000.
  for (; i < length && field[i] >= '0' && field[i] <= '7'; i++) value = value * 8 + (field[i] - '0');
  return value;
}

// A header's checksum counts its checksum field as spaces; old writers summed signed bytes.
bool checksumMatches(const uint8_t* header) {
  int64_t stored = parseNumber(header + 148, 8);
  int64_t unsignedSum = 0, signedSum = 0;
  for (int i = 0; i < kBlock; i++) {
    // Bytes 148 to 155 hold the checksum itself and are summed as spaces.
    uint8_t byte = (i >= 148 && i < 156) ? ' ' : header[i];
    unsignedSum += byte;
    signedSum += (int8_t)byte;
  }
  return stored == unsignedSum || stored == signedSum;
}

bool isZeroBlock(const uint8_t* block) {
  for (int i = 0; i < kBlock; i++)
    if (block[i]) return false;
  return true;
}

void copyField(char* out, size_t capacity, const uint8_t* field, size_t length) {
  size_t n = strnlen((const char*)field, length);
  if (n > capacity - 1) n = capacity - 1;
  memcpy(out, field, n);
  out[n] = 0;
}

}  // namespace

KResourceArchiveTar::~KResourceArchiveTar() { close(); }

void KResourceArchiveTar::close() {
  if (m_file) fclose(m_file);
  m_file = nullptr;
  m_entries.clear();
}

int KResourceArchiveTar::openArchive(const char* path, int, const char*) {
  close();
  if (!path) return K_RES_OPEN_FAILED;
  HostFileStat st;
  if (!hostStatNoCase(path, &st) || st.isFolder) return K_RES_OPEN_FAILED;
  m_file = hostOpenFileNoCase(path, "rb");
  if (!m_file) return K_RES_OPEN_FAILED;
  int64_t fileLength = -1;
  if (fseek(m_file, 0, SEEK_END) == 0) fileLength = ftell(m_file);
  if (fileLength < 0) {
    close();
    return K_RES_OPEN_FAILED;
  }

  uint8_t header[kBlock];
  char longName[260] = {};
  bool longPending = false;
  bool validHeader = false;
  int zeroBlocks = 0;
  int64_t offset = 0;
  while (offset < fileLength) {
    if (fseek(m_file, (long)offset, SEEK_SET) != 0 || fread(header, 1, kBlock, m_file) != (size_t)kBlock) break;
    if (isZeroBlock(header)) {
      validHeader = true;
      // Two zero blocks in a row end the archive; a zero block still counts as valid, so an
      // archive of zeros opens with no entries.
      if (++zeroBlocks == 2) break;
      offset += kBlock;
      continue;
    }
    zeroBlocks = 0;
    int64_t size = parseNumber(header + 124, 12);
    // Example of the bound: with a 2048-byte file and a header at 1024, at most 512 data bytes fit
    // after it, so a size of 600 stops the scan.
    if (!checksumMatches(header) || size < 0 || size > fileLength - offset - kBlock || size > 0xFFFFFFFFll) {
      // Not a header, or one claiming data past the end of the file: the scan stops here.
      if (validHeader || offset > 0) logWarning("Resource: archive '%s' seems to be invalid, WARNING", path);
      break;
    }
    validHeader = true;
    char name[101];
    copyField(name, sizeof name, header, 100);
    char type = (char)header[156];
    // A GNU long-name record: its data, read from just after the header, names the next header,
    // cut to 259 characters.
    if (!strcmp(name, "././@LongLink")) {
      size_t want = size < 259 ? (size_t)size : 259;
      longPending = fread(longName, 1, want, m_file) == want;
      // A failed read leaves an empty long name and no pending name.
      longName[longPending ? want : 0] = 0;
    } else {
      // Only regular files (type NUL or '0') and folders ('5') enter the table; other types are
      // skipped along with their data.
      if (type == 0 || type == '0' || type == '5') {
        Entry entry;
        memset(&entry, 0, sizeof entry);
        char prefix[156];
        copyField(prefix, sizeof prefix, header + 345, 155);
        if (longPending)
          snprintf(entry.name, sizeof entry.name, "%s", longName);
        else if (!memcmp(header + 257, "ustar", 6) && prefix[0]) {
          // Only a header whose magic is "ustar" followed by NUL joins its prefix field before the
          // name.
          std::string joined = std::string(prefix) + "/" + name;
          snprintf(entry.name, sizeof entry.name, "%s", joined.c_str());
        }
        else
          snprintf(entry.name, sizeof entry.name, "%s", name);
        entry.isFolder = type == '5';
        entry.offset = entry.isFolder ? 0 : offset + kBlock;
        entry.size = entry.isFolder ? 0 : (uint32_t)size;
        entry.modificationTime = parseNumber(header + 136, 12);
        m_entries.push_back(entry);
      }
      // Any header other than a long-name record uses up a pending long name.
      longPending = false;
    }
    // Data is padded to whole blocks, e.g. size 600 advances 512 + 1024 = 1536 bytes.
    offset += kBlock + ((size + kBlock - 1) / kBlock) * kBlock;
  }
  // A zero-length file opens with no entries; a non-empty one whose first block is not a header
  // fails without a warning.
  if (!validHeader && fileLength > 0) {
    close();
    return K_RES_OPEN_FAILED;
  }
  int count = (int)m_entries.size();
  logMessage("Resource: added archive '%s' with %d %s", path, count, count == 1 ? "entry" : "entries");
  return K_RES_OK;
}

const KResourceArchiveTar::Entry* KResourceArchiveTar::findEntry(const char* name) const {
  if (!name) return nullptr;
  // A name of 256 or more characters matches nothing, as table names hold at most 255.
  size_t length = strnlen(name, 256);
  for (const Entry& entry : m_entries)
    if (strlen(entry.name) == length && resourceNamesEqual(entry.name, name, length)) return &entry;
  return nullptr;
}

bool KResourceArchiveTar::listEntries(const char* prefix, KResourceListCallback callback, void* user) {
  return listArchiveChildren(prefix, m_entries, callback, user);
}

bool KResourceArchiveTar::queryEntry(const char* name, KResourceInfo* info) {
  const Entry* entry = findEntry(name);
  if (!entry) return false;
  if (info) {
    info->isFolder = entry->isFolder ? 1 : 0;
    info->inArchive = 1;
    info->modificationTime = entry->modificationTime;
    info->size = entry->size;
  }
  return true;
}

KResourceFile* KResourceArchiveTar::openEntry(const char* name) {
  const Entry* entry = findEntry(name);
  // Folders have no data; the new file is given the archive's stream with the entry's offset and
  // size.
  if (!entry || entry->isFolder || !m_file) return nullptr;
  return new KResourceFileTar(m_file, entry->offset, entry->size);
}

bool KResourceArchiveTar::readEntry(const char* name, char** data, uint32_t* size) {
  const Entry* entry = findEntry(name);
  if (!entry || entry->isFolder || !m_file) return false;
  char* buffer = new char[(size_t)entry->size + 1];
  bool ok = fseek(m_file, (long)entry->offset, SEEK_SET) == 0 &&
            fread(buffer, 1, entry->size, m_file) == entry->size;
  if (!ok) {
    delete[] buffer;
    return false;
  }
  buffer[entry->size] = 0;
  *data = buffer;
  *size = entry->size;
  return true;
}
