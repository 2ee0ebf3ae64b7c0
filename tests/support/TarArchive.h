// Tar archives built in memory for tests. Header only.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

// One ustar header block followed by its data, padded to 512 bytes.
inline void appendTarEntry(std::string& tar, const std::string& name, const std::string& content, char type = '0',
                           bool badChecksum = false, long long claimedSize = -1) {
  char header[512] = {};
  snprintf(header, 100, "%s", name.c_str());
  snprintf(header + 100, 8, "%07o", 0644);
  snprintf(header + 124, 12, "%011llo", claimedSize >= 0 ? claimedSize : (long long)content.size());
  snprintf(header + 136, 12, "%011o", 1600000000);
  header[156] = type;
  memcpy(header + 257, "ustar", 6);
  memcpy(header + 263, "00", 2);
  memset(header + 148, ' ', 8);
  unsigned sum = 0;
  for (unsigned char c : header) sum += c;
  snprintf(header + 148, 8, "%06o", sum + (badChecksum ? 1 : 0));
  tar.append(header, 512);
  tar += content;
  tar.append((512 - content.size() % 512) % 512, '\0');
}
