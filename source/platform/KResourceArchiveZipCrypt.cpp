#include "platform/KResourceArchiveZipCrypt.h"

#include <zlib.h>

KResourceArchiveZipCrypt::KResourceArchiveZipCrypt(const char* password)
    : m_keys{305419896u, 591751049u, 878082192u}, m_table((const uint32_t*)get_crc_table()) {
  static_assert(sizeof(z_crc_t) == sizeof(uint32_t));
  for (const char* p = password ? password : ""; *p; p++) update((uint8_t)*p);
}

inline void KResourceArchiveZipCrypt::update(uint8_t plain) {
  m_keys[0] = m_table[(m_keys[0] ^ plain) & 0xFF] ^ (m_keys[0] >> 8);
  m_keys[1] = (m_keys[1] + (m_keys[0] & 0xFF)) * 134775813u + 1;
  m_keys[2] = m_table[(m_keys[2] ^ (m_keys[1] >> 24)) & 0xFF] ^ (m_keys[2] >> 8);
}

void KResourceArchiveZipCrypt::decrypt(uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; i++) {
    uint8_t plain = data[i] ^ streamByte();
    update(plain);
    data[i] = plain;
  }
}

void KResourceArchiveZipCrypt::encrypt(uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; i++) {
    uint8_t plain = data[i];
    data[i] = plain ^ streamByte();
    update(plain);
  }
}
