// XML save folders as sets of files that are replaced together. A save folder keeps its current files in
// a set folder "set.N" (N counts the sets written). A new set is written into a temporary folder beside it
// ("set.<pid>-<n>.tmp"): its own files first, each flushed to the disk, then, as links, the files of the
// current set that it does not replace; the folder is flushed and renamed to "set.<N+1>" in one step, the
// save folder flushed, and only then are the older sets removed. A kill at any moment leaves the whole
// previous set or the whole new one: a temporary folder is never read, and a later write removes it once
// its process has ended. A save folder written before sets holds its files directly; it is read as the
// current set until the first set replaces it.
#pragma once

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "core/HoSaveFiles.h"

// One file of a set: its name in the folder ("global.sav") and the text of its entry "data.xml".
struct HoSaveSetFile {
  std::string name;
  const std::string* text = nullptr;
};

// Writes `files` (unique names that are file names) as the next set of `folder` (a save path as
// hoSaveFilePath takes it; created when missing). False with a log line when the set could not be
// written; the current set is then as it was.
bool hoWriteSaveSet(const std::string& folder, const std::vector<HoSaveSetFile>& files);

// The folder whose files are the current set of `folder` (full path): its newest "set.N", else `folder`
// itself. With `logFallback`, a newer set whose write was cut short is logged, naming the set read in its
// place.
std::string hoCurrentSaveSet(const std::string& folder, bool logFallback = false);

// The file `name` of the current set of `folder`, read as hoReadSaveDocument and hoReadSaveArchive read
// it. A set that replaces the current one meanwhile does not cut the read short: it reads the old set or
// the new one, whole.
HoSaveArchiveRead hoReadSaveSetDocument(const std::string& folder, const char* name, pugi::xml_document* document,
                                        std::string* reason = nullptr);
HoSaveArchiveRead hoReadSaveSetArchive(const std::string& folder, const char* name, std::string* text);
