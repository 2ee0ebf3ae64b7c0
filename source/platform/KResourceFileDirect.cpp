/*
 * Forwards seeks, position queries and reads to a stdio file that the object owns and closes on
 * destruction.
 */
#include "platform/KResourceFileDirect.h"

#include "platform/KSystem.h"

KResourceFileDirect::~KResourceFileDirect() {
  if (m_file) fclose(m_file);
}

int KResourceFileDirect::seekTo(int whence, int64_t offset) {
  if (!m_file) return K_RES_READ_ERROR;
  int origin = whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : SEEK_SET;
  return fseek(m_file, (long)offset, origin) == 0 ? K_RES_OK : K_RES_READ_ERROR;
}

int KResourceFileDirect::position(int64_t* out) {
  if (!m_file) return K_RES_READ_ERROR;
  long at = ftell(m_file);
  if (at < 0) return K_RES_READ_ERROR;
  if (out) *out = at;
  return K_RES_OK;
}

int KResourceFileDirect::readBytes(void* buffer, uint32_t length) {
  // With no file, only a zero-length read succeeds; a short read is reported as an error.
  if (!m_file) return length == 0 ? K_RES_OK : K_RES_READ_ERROR;
  if (length == 0) return K_RES_OK;
  return fread(buffer, 1, length, m_file) == length ? K_RES_OK : K_RES_READ_ERROR;
}
