/*
 * Holds the cipher's three-key state, seeded by passing each password byte through the same key
 * update used on data, and runs decryption and encryption through one shared loop. The keys carry
 * over from call to call, so one object must process a stream in order, header bytes first.
 */
#include "platform/KResourceArchiveZipCrypt.h"

#include <zlib.h>

KResourceArchiveZipCrypt::KResourceArchiveZipCrypt(const char* password)
    : m_keys{305419896u, 591751049u, 878082192u}, m_table((const uint32_t*)get_crc_table()) {
  static_assert(sizeof(z_crc_t) == sizeof(uint32_t));
  // A null password counts as empty and leaves the seed keys unchanged.
  for (const char* p = password ? password : ""; *p; p++) update((uint8_t)*p);
}

inline void KResourceArchiveZipCrypt::update(uint8_t plain) {
  m_keys[0] = m_table[(m_keys[0] ^ plain) & 0xFF] ^ (m_keys[0] >> 8);
  m_keys[1] = (m_keys[1] + (m_keys[0] & 0xFF)) * 134775813u + 1;
  m_keys[2] = m_table[(m_keys[2] ^ (m_keys[1] >> 24)) & 0xFF] ^ (m_keys[2] >> 8);
}

// The keys live in locals while a buffer is processed: the byte stores could alias the members.
template <bool kDecrypt>
static void run(uint32_t keys[3], const uint32_t* table, uint8_t* data, size_t size) {
  uint32_t k0 = keys[0], k1 = keys[1], k2 = keys[2];
  for (size_t i = 0; i < size; i++) {
    uint32_t x = (k2 | 2) & 0xFFFF;
    uint8_t stream = (uint8_t)((x * (x ^ 1)) >> 8);
    // The keys advance on the plain byte, so decryption XORs before the key update and encryption
    // XORs after it.
    uint8_t plain = kDecrypt ? (uint8_t)(data[i] ^ stream) : data[i];
    data[i] = kDecrypt ? plain : (uint8_t)(plain ^ stream);
    k0 = table[(k0 ^ plain) & 0xFF] ^ (k0 >> 8);
    k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
    k2 = table[(k2 ^ (k1 >> 24)) & 0xFF] ^ (k2 >> 8);
  }
  keys[0] = k0, keys[1] = k1, keys[2] = k2;
}

void KResourceArchiveZipCrypt::decrypt(uint8_t* data, size_t size) { run<true>(m_keys, m_table, data, size); }

void KResourceArchiveZipCrypt::encrypt(uint8_t* data, size_t size) { run<false>(m_keys, m_table, data, size); }
