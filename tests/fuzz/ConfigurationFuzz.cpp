// Configuration files: key=value lines read into a configuration and looked up.
#include "FuzzData.h"
#include "core/HoConfiguration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DataFolder& folder = fuzz::data();
  HoConfiguration configuration;
  configuration.path = folder.write("data/fuzz.cfg", data, size);
  configuration.load(nullptr);
  for (const char* key : {"", "key", "characters1"}) configuration.getText(key, nullptr);
  configuration.unload(nullptr);
  return 0;
}
