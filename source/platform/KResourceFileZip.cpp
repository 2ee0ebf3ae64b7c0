#include "platform/KResourceFileZip.h"

#include <cstring>

#include "platform/KSystem.h"

KResourceFileZip::~KResourceFileZip() { delete[] m_data; }

int KResourceFileZip::seekTo(int whence, int64_t offset) {
  if (whence == 1)
    m_position += offset;
  else if (whence == 2)
    m_position = (int64_t)m_size + offset;
  else
    m_position = offset;
  return K_RES_OK;
}

int KResourceFileZip::position(int64_t* out) {
  if (out) *out = m_position;
  return K_RES_OK;
}

int KResourceFileZip::readBytes(void* buffer, uint32_t length) {
  uint8_t* out = (uint8_t*)buffer;
  uint32_t left = length;
  if (m_position < 0) {
    uint32_t zeros = (uint32_t)(-m_position < (int64_t)left ? -m_position : left);
    memset(out, 0, zeros);
    out += zeros;
    left -= zeros;
    m_position += zeros;
    if (left == 0) return K_RES_OK;
  }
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
