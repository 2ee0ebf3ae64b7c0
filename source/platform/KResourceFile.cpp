/*
 * Zero-fills the part of a read that lies before offset 0; for example, position -3 with length 10
 * fills 3 bytes.
 */
#include "platform/KResourceFile.h"

#include <cstring>

KResourceFile::~KResourceFile() = default;

uint32_t KResourceFile::zerosBeforeStart(int64_t position, void* buffer, uint32_t length) {
  if (position >= 0) return 0;
  uint32_t zeros = -position < (int64_t)length ? (uint32_t)-position : length;
  memset(buffer, 0, zeros);
  return zeros;
}
