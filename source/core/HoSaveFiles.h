// File helpers shared by the save formats: full paths of save files, names that may become file names,
// save archives (a ZIP file holding one entry "data.xml") and keeping a damaged file aside.
#pragma once

#include <string>

// The full path of a save file: data-relative paths are joined to the data folder and absolute paths
// kept, whatever their length.
std::string hoSaveFilePath(const char* path);

// A name that becomes part of a file name must not hold '/', '\' or ".."; refused with a log line naming
// `what` and the name.
bool hoIsSafeFileName(const char* name, const char* what);

// `path` with its extension (after the last '.' of the last component) replaced by `extension`
// (".bak"), or with `extension` appended when it has none.
std::string hoReplaceExtension(const std::string& path, const char* extension);

// Writes a save archive: the text deflated as the one entry "data.xml", through a temporary file renamed
// over `path`. False with a log line when anything fails; `path` is then as it was.
bool hoWriteSaveArchive(const char* path, const std::string& text);

enum class HoSaveArchiveRead { Read, Missing, Damaged };
// Reads the entry "data.xml" of the save archive at `path` into `text`. A file that exists but is not
// such an archive, or whose entry fails its check, is Damaged (logged once with the path).
HoSaveArchiveRead hoReadSaveArchive(const char* path, std::string* text);

// Copies a file that could not be read to `backupPath`, so that the next save does not lose it; logged.
void hoKeepDamagedFile(const char* path, const char* backupPath);
