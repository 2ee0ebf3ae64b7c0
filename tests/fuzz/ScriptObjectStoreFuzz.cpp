// Script-object stores: a store file read back into a script object, then the object written into a new
// store as a save would.
#include "FuzzScript.h"
#include "core/XMLDataStore.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptObject.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DataFolder& folder = fuzz::scriptData();
  folder.write("stores/fuzz_store.xml", data, size);
  const std::string stores = folder.absolute("stores");
  HoScriptContext context(nullptr, nullptr);
  context.state()->errorCallback = [](const char*, void*) {};
  HoScriptObject* object = context.getObject("fuzzed");
  readObjectFromStore(object, "fuzz", stores.c_str());
  XMLDataStore again("again", stores.c_str());
  again.clear();
  writeObjectToStore(object, &again);
  again.renderForSave();
  object->reset();
  return 0;
}
