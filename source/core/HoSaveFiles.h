// File helpers shared by the save formats: full paths of save files, names that may become file names,
// save archives (a ZIP file holding one entry "data.xml") and keeping a damaged file aside.
#pragma once

#include <cstdint>
#include <pugixml.hpp>
#include <string>

// A save archive's entry larger than this is damage (saves are kilobytes).
constexpr uint64_t kLargestSaveEntry = 64ull << 20;
// Save documents (and stores) nest array values at most this deep, as the binary form does, and elements
// at most kMaxSaveElementDepth deep (the arrays and the levels of scenes, elements and entries around them).
constexpr int kMaxSaveArrayDepth = 64;
constexpr int kMaxSaveElementDepth = 96;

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

// The same archive written straight at `path` (a full path), without a temporary file or a flush; false
// when it could not be written (a part of it may be there).
bool hoWriteSaveArchiveAt(const char* path, const std::string& text);

enum class HoSaveArchiveRead { Read, Missing, Damaged };
// Reads the entry "data.xml" of the save archive at `path` into `text`. A file that exists but is not
// such an archive, or whose entry is larger than kLargestSaveEntry or fails its check, is Damaged (logged
// once with the path).
HoSaveArchiveRead hoReadSaveArchive(const char* path, std::string* text);
// The same entry parsed into `document`, which is left as it was unless the result is Read: the entry is
// read once into memory that the document parses in place. Besides the archive's damage, text that is no
// XML or nests deeper than the limits is Damaged. The damage is logged once with the path and, when
// `reason` is given, described there.
HoSaveArchiveRead hoReadSaveDocument(const char* path, pugi::xml_document* document, std::string* reason = nullptr);

// What makes a parsed save document or store unusable: array values nested deeper than kMaxSaveArrayDepth
// or elements deeper than kMaxSaveElementDepth; empty when it is sound.
std::string hoSaveNestingDamage(const pugi::xml_node& root);

// Copies a file that could not be read to `backupPath`, so that the next save does not lose it; logged.
void hoKeepDamagedFile(const char* path, const char* backupPath);
