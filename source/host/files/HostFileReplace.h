// Whole-file writes that replace a file in one step: the bytes go to a temporary file in the same folder,
// which is flushed to the disk and then renamed over the target, so a crash at any moment leaves either
// the old file or the new one. Paths may use '\' or '/' as separator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A temporary name beside `path`, unique within the process ("<path>.<pid>-<n>.tmp").
std::string hostTemporaryPathFor(const char* path);

// The temporaries beside `path` ("<path>.<pid>-<n>.tmp", files or folders) that a write of a process that
// no longer runs left behind when it was killed, as full paths; those of running processes are not listed.
std::vector<std::string> hostStaleTemporaries(const char* path);
// Removes them (a folder with everything in it). The number removed.
int hostRemoveStaleTemporaries(const char* path);

// Flushes `temporaryPath` to the disk, then, when `backupPath` is given and `path` exists, keeps the
// current `path` as `backupPath` (replacing it), then renames `temporaryPath` over `path`. On failure
// the temporary file is removed and `path` is as it was. False with a log line on failure. Stale
// temporary files of `path` are removed after the write.
bool hostCommitFile(const char* temporaryPath, const char* path, const char* backupPath);

// Writes `size` bytes to `temporaryPath` (a unique temporary name when null), then hostCommitFile.
bool hostReplaceFile(const char* path, const void* data, size_t size, const char* temporaryPath = nullptr,
                     const char* backupPath = nullptr);

// The whole file into `out`; false when it cannot be opened or read, or is larger than `limit` bytes.
bool hostReadFile(const char* path, std::string* out, uint64_t limit);

// Copies a file through hostReplaceFile.
bool hostCopyFile(const char* from, const char* to);

bool hostRemoveFile(const char* path);
// Removes a file, or a folder with every file and folder in it (links are removed, not followed). False
// when something could not be removed.
bool hostRemoveTree(const char* path);
// A second name `to` for the file `from` (a hard link), or, where the file system has no links, a copy.
bool hostLinkFile(const char* from, const char* to);
// Flushes a file, or the entries of a folder, to the disk.
bool hostSyncPath(const char* path);
// Removes an empty folder.
bool hostRemoveFolder(const char* path);
bool hostRenameFile(const char* from, const char* to);
