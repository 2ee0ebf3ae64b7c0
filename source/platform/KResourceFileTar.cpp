/*
 * Reads a tar entry as a window of m_size bytes starting at m_offset in the shared archive file.
 * Each entry keeps its own position.
 */
#include "platform/KResourceFileTar.h"

#include <cstring>

#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"

int KResourceFileTar::seekTo(int whence, int64_t offset) {
  // Any target is accepted, even a negative one or one past the end; reads zero-fill whatever lies
  // outside the entry.
  m_position = seekTarget(whence, offset, m_position, m_size);
  return K_RES_OK;
}

int KResourceFileTar::position(int64_t* out) {
  if (out) *out = m_position;
  return K_RES_OK;
}

int KResourceFileTar::readBytes(void* buffer, uint32_t length) {
  if (!m_archive) return K_RES_NOT_SUPPORTED;
  uint32_t zeros = zerosBeforeStart(m_position, buffer, length);
  uint8_t* out = (uint8_t*)buffer + zeros;
  uint32_t left = length - zeros;
  int64_t at = m_position + zeros;
  uint32_t wanted = 0;
  if (at < (int64_t)m_size) wanted = (uint32_t)((int64_t)m_size - at < (int64_t)left ? (int64_t)m_size - at : left);
  size_t got = 0;
  if (wanted > 0) {
    // The archive file is shared by every entry: its seek and read go under the archive lock.
    HostLockGuard guard(resourceArchiveLock());
    if (fseek(m_archive, (long)(m_offset + at), SEEK_SET) == 0) got = fread(out, 1, wanted, m_archive);
  }
  memset(out + got, 0, left - got);
  // The position advances by the full length even when bytes are missing. For example, a 10-byte
  // read 4 bytes before the end returns 4 bytes, then 6 zeros, and reports an error.
  m_position += length;
  return got == left ? K_RES_OK : K_RES_READ_ERROR;
}
