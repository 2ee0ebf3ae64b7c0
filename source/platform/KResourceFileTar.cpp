#include "platform/KResourceFileTar.h"

#include <cstring>

#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"

int KResourceFileTar::seekTo(int whence, int64_t offset) {
  if (whence == 1)
    m_position += offset;
  else if (whence == 2)
    m_position = (int64_t)m_size + offset;
  else
    m_position = offset;
  return K_RES_OK;
}

int KResourceFileTar::position(int64_t* out) {
  if (out) *out = m_position;
  return K_RES_OK;
}

int KResourceFileTar::readBytes(void* buffer, uint32_t length) {
  if (!m_archive) return K_RES_NOT_SUPPORTED;
  uint8_t* out = (uint8_t*)buffer;
  uint32_t left = length;
  int64_t at = m_position;
  if (at < 0) {
    uint32_t zeros = (uint32_t)(-at < (int64_t)left ? -at : left);
    memset(out, 0, zeros);
    out += zeros;
    left -= zeros;
    at += zeros;
  }
  uint32_t wanted = 0;
  if (at < (int64_t)m_size) wanted = (uint32_t)((int64_t)m_size - at < (int64_t)left ? (int64_t)m_size - at : left);
  size_t got = 0;
  if (wanted > 0) {
    // The archive file is shared by every entry: its seek and read go under the archive lock.
    HostLockGuard guard(resourceArchiveLock());
    if (fseek(m_archive, (long)(m_offset + at), SEEK_SET) == 0) got = fread(out, 1, wanted, m_archive);
  }
  memset(out + got, 0, left - got);
  m_position += length;
  return got == left ? K_RES_OK : K_RES_READ_ERROR;
}
