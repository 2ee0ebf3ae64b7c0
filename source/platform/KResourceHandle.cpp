/*
 * Owns at most one KResourceFile obtained from openResource, and deletes it on close, on reopen
 * and on destruction.
 */
#include "platform/KResourceHandle.h"

#include "platform/KResourceArchive.h"
#include "platform/KResourceFile.h"
#include "platform/KSystem.h"

KResourceHandle::~KResourceHandle() { close(); }

int KResourceHandle::open(const char* path) {
  close();
  m_file = openResource(path);
  return m_file ? K_RES_OK : K_RES_OPEN_FAILED;
}

void KResourceHandle::close() {
  delete m_file;
  m_file = nullptr;
}
