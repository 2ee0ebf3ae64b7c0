// hotool intern TEXT...: the intern table's hash and bucket of each text.
#include <cstdio>
#include <string>

#include "HotoolCommand.h"
#include "core/HoStringTable.h"

namespace {

int runIntern(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::fprintf(stderr, "usage: hotool intern TEXT...\n");
    return 2;
  }
  for (const std::string& text : args) {
    const uint32_t hash = hashString(text.c_str());
    std::printf("%u %u\n", hash, hash % static_cast<uint32_t>(HoStringTable::kBucketCount));
  }
  return 0;
}

}  // namespace

HOTOOL_COMMAND("intern", "intern TEXT...", runIntern);
