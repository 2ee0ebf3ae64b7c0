/*
 * Serves reads, seeks and position queries from an entry buffer that the object owns and frees on
 * destruction.
 */
#include "platform/KResourceFileZip.h"

#include <cstring>

#include "platform/KSystem.h"

KResourceFileZip::~KResourceFileZip() { delete[] m_data; }

int KResourceFileZip::seekTo(int whence, int64_t offset) {
  m_position = seekTarget(whence, offset, m_position, m_size);
  return K_RES_OK;
}

int KResourceFileZip::position(int64_t* out) {
  if (out) *out = m_position;
  return K_RES_OK;
}

int KResourceFileZip::readBytes(void* buffer, uint32_t length) {
  uint32_t zeros = zerosBeforeStart(m_position, buffer, length);
  uint8_t* out = (uint8_t*)buffer + zeros;
  uint32_t left = length - zeros;
  m_position += zeros;
  // A read that lies wholly before the start returns only zeros and succeeds.
  if (length > 0 && left == 0) return K_RES_OK;
  // At or past the end, the whole rest of the read is zeros, and it fails unless nothing was left
  // to read.
  if (m_position >= (int64_t)m_size) {
    memset(out, 0, left);
    m_position += left;
    return left ? K_RES_READ_ERROR : K_RES_OK;
  }
  uint32_t available = (uint32_t)((int64_t)m_size - m_position);
  uint32_t copied = available < left ? available : left;
  memcpy(out, m_data + m_position, copied);
  memset(out + copied, 0, left - copied);
  m_position += left;
  return copied == left ? K_RES_OK : K_RES_READ_ERROR;
}
