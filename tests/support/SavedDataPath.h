// The data folder is process-wide: a test that sets its own keeps one of these, which puts back at the end
// of its life the folder that was set at its start.
#pragma once

#include <string>

#include "platform/KSystem.h"

class SavedDataPath {
 public:
  SavedDataPath() : previous(dataPath()) {}
  ~SavedDataPath() { setDataPath(previous.c_str()); }
  SavedDataPath(const SavedDataPath&) = delete;
  SavedDataPath& operator=(const SavedDataPath&) = delete;

 private:
  std::string previous;
};
