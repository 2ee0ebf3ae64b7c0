// Operating-system services on POSIX: system description, current folder, user name, the user's
// application-data and documents folders, folders and listing, the single-instance claim and the beep.
// Every path given to these functions may use '\' or '/' as separator.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// "<system> <release> (<version>)" of the running kernel.
bool hostSystemDescription(char* out, size_t capacity);

// The current working folder.
bool hostCurrentFolder(char* out, size_t capacity);

// The login name of the process's user.
bool hostUserName(char* out, size_t capacity);

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share; created when missing.
bool hostAppDataFolder(char* out, size_t capacity);
// $XDG_DOCUMENTS_DIR when it is an absolute path, else $HOME/Documents (not created).
bool hostDocumentsFolder(char* out, size_t capacity);

// Replaces every '\' with '/'.
void hostSlashPath(char* path);

bool hostPathExists(const char* path);
// Creates one folder; true when it exists afterwards.
bool hostCreateFolder(const char* path);
// Creates a folder and every missing folder above it; true when it exists afterwards.
bool hostCreateFolders(const char* path);

// fopen; a 't' in the mode is ignored.
FILE* hostOpenFile(const char* path, const char* mode);

// Calls callback(name, isFolder, user) for every entry of `folder`, "." and ".." included, until the callback
// returns false. False when the folder cannot be read.
bool hostListFolder(const char* folder, bool (*callback)(const char* name, bool isFolder, void* user), void* user);

// Claims the instance name `name` of this user (as named by the application-data folder) for the life of the
// process. False when another running process of the same user folder holds it.
bool hostClaimInstance(const char* name);

// The abstract socket name `prefix` + the application-data folder's hash + `name`: instances of a game are
// told apart per user folder, so runs with their own XDG_DATA_HOME never see each other.
std::string hostInstanceKey(const char* prefix, const char* name);

// `path` was written, created, renamed or removed by this process: the write listener is told. Every host
// function that changes files calls it.
void hostNoteWrite(const char* path);
// The function told of each change noted above (null: none).
void hostSetWriteListener(void (*listener)(const char* path));

// The processors the calling thread may run on, lowest first (empty when the system does not tell).
std::vector<int> hostThreadProcessors();
// Keeps the calling thread on `processors`; the threads it starts afterwards inherit them. False when refused.
bool hostPinThread(const std::vector<int>& processors);

// Scheduling priority of the calling thread: Lowest the weakest niceness (19), Normal the process's own,
// Highest two steps above the process's. A change the system refuses (raising a priority needs a
// privilege) leaves the thread as it was, returns false and is logged once per process.
enum class HostThreadPriority { Lowest, Normal, Highest };
bool hostSetThreadPriority(HostThreadPriority priority);
// The calling thread's niceness (-20 strongest to 19 weakest).
int hostThreadNiceness();

// The terminal bell, when the standard error stream is a terminal.
void hostBeep();

// Replaces this process with the program `name` that stands in the folder of this program's executable,
// with the same arguments (argv[0] included, null-terminated). Returns only when that program cannot be
// started.
void hostExecSibling(const char* name, char** argv);
