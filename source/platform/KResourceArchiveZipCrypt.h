// The traditional ZIP stream cipher: three 32-bit keys driven by the password and the plain bytes.
#pragma once

#include <cstddef>
#include <cstdint>

class KResourceArchiveZipCrypt {
 public:
  // Size of the encryption header in front of an entry's data.
  static constexpr size_t kHeaderSize = 12;

  explicit KResourceArchiveZipCrypt(const char* password);
  void decrypt(uint8_t* data, size_t size);
  void encrypt(uint8_t* data, size_t size);

 private:
  void update(uint8_t plain);
  uint32_t m_keys[3];
  const uint32_t* m_table;
};
