// The data folder of a script harness: names registered and the main command table in place, once.
#pragma once

#include "FuzzData.h"
#include "commands/HoScriptCommands.h"
#include "script/HoScriptCommandDescription.h"

namespace fuzz {

inline DataFolder& scriptData() {
  DataFolder& folder = data();
  static const bool registered = [&] {
    folder.strings.registerNames();
    registerMainCommandTable();
    return true;
  }();
  (void)registered;
  return folder;
}

}  // namespace fuzz
