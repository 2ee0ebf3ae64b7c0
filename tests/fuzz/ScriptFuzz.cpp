// Script files: parsed with their includes, then the compile and declaration passes.
#include "FuzzData.h"
#include "core/HoApplication.h"
#include "script/HoScriptCommandDescription.h"
#include "script/HoScriptContext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DataFolder& folder = fuzz::data();
  // Name registration and the main command table are set up once per process: the static's
  // initializer runs only on the first input, and later inputs reuse both.
  static const bool registered = [&] {
    folder.strings.registerNames();
    registerMainCommandTable();
    return true;
  }();
  (void)registered;
  const char* path = folder.write("data/scripts/fuzz.script", data, size);
  HoScriptContext context(nullptr, nullptr);
  // Errors the malformed input raises go to a callback that drops them.
  context.state()->errorCallback = [](const char*, void*) {};
  context.loadScriptFile(path, context.topLevelBlock, "fuzz");
  context.compileScripts();
  return 0;
}
