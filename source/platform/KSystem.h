// Process-wide platform services: start-up, clock, log, data paths, file names, folders,
// shell opening, message boxes, the single-instance check and the graphic factory.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>

class KGraphic;
class KWindow;

// Resource codes shared by the platform layer.
enum {
  K_RES_OK = 0,
  K_RES_NOT_SUPPORTED = 1000,
  K_RES_READ_ERROR = 1002,
  K_RES_OPEN_FAILED = 1003,
  K_RES_ARCHIVE_MISSING = 1004,
};

void initPlatform();
void initClock();
int elapsedMs();

// What a log line reports. A problem is an error or a warning: the echo puts those on standard error, and
// the check reports them (an error fails it).
enum class LogLevel : uint8_t { Error, Warning, Information };
const char* logLevelName(LogLevel level);  // "error", "warning", "information"

// Each appends one timestamped line to the log, "HH:MM:SS: text" (the level is not written into the line).
// logMessage logs information; logError and logWarning say that the text reports a problem.
void logMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logAt(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void logAtV(LogLevel level, const char* format, va_list arguments) __attribute__((format(printf, 2, 0)));
// Also writes every later line to `path` (appending, flushed per line); null or empty stops that.
// At the first line the setting HO_LOG_FILE is taken unless this was called before.
void setLogFile(const char* path);
// Copies the memory log (at most capacity - 1 bytes, NUL-terminated); returns the bytes copied,
// or the fill of the log when `out` is null.
int logBufferText(char* out, int capacity);
void clearLogBuffer();
// A function that hears every later line with its level and text (without the time), on the thread that
// logs it and under the log's lock (it must not log); null stops it. One listener at a time.
using LogListener = void (*)(LogLevel level, const char* text, void* user);
void setLogListener(LogListener listener, void* user);
// With echo on, every error and warning of the log is also written to standard error (a line equal to the one
// echoed just before is not repeated). Off until a program turns it on.
void setLogEcho(bool on);
// The log file of a run without HO_LOG_FILE: `path` is written afresh, starting with the lines logged so far.
// Nothing happens when HO_LOG_FILE is set or a log file was set before.
void setDefaultLogFile(const char* path);
// A start that cannot play: the reason is logged (so on standard error with the echo on) and shown in a
// message box when a display can show one, and kept; the game then exits with a failure status.
void reportStartFailure(const char* reason);
const char* startFailure();  // the reason, or null
void clearStartFailure();

// Full path of a data-relative path; into `out` (260 bytes) or the shared path buffer (one per thread).
// '\' becomes '/'; a path from the root of the file system whose first folder is not in the data folder
// (a state-folder path, for instance) is kept as it is.
const char* makeDataPath(const char* path, char* out = nullptr);
const char* joinPath(const char* relative, const char* base);

int utf8ToWide(char16_t* out, const char* text, int capacity);
int wideToUtf8(char* out, const char16_t* text, int capacity);
FILE* openFileUtf8(const char* name, const char* mode);

const char* appDataFolder();
// The user's documents folder, in the shared path buffer (the data path when unknown).
const char* documentsFolder();
const char* dataPath();
// Replaces the data path (taken from the current folder at first use otherwise).
void setDataPath(const char* folder);
// The running system's description, filled by initPlatform.
const char* systemDescription();
const char* userName();
bool pathExists(const char* path);
void listFolder(bool (*callback)(const char* name, bool isFolder, void* user), const char* folder, void* user);

// Opens an http/https address or an existing file with the desktop's opener; anything else is
// refused with a log line.
void shellOpen(const char* target);
// The window that leaves full screen while a message box shows: set by the window when it opens,
// cleared when it is destroyed.
extern KWindow* g_messageBoxWindow;
// Without a display both boxes only log their text and return at once.
void showWarningBox(const char* caption, const char* text);
char* errorDialogMessage();  // the 1024-byte message buffer of showErrorDialog
// 0 when the button or the close box ended the dialog (also when it could not be shown).
int showErrorDialog(const char* caption, const char* buttonText);
void beep();
bool activateRunningInstance(const char* safeGameName);
// "__kwin_wclass_<safe name>__" once activateRunningInstance formed it, else null.
const char* instanceClassName();

// Renderer type: 0 or 3 Direct3D 9, 1 OpenGL.
extern int g_rendererType;
KGraphic* createGraphic();
