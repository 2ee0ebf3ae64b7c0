/*
 * Process-wide platform services built on the host layer: start-up, a millisecond clock, a log,
 * data-relative paths, UTF-8/UTF-16 conversion and desktop opening. Every log call ends in logAtV,
 * which under one lock formats the text, stamps the time, then writes it to the file, to standard
 * error, to the listener and to an 8 KB memory buffer that setDefaultLogFile can later replay into
 * a new file. The data folder and the clock start are each set once through call_once.
 * makeDataPath without `out`, joinPath, appDataFolder and documentsFolder all return the same
 * per-thread buffer, so each call overwrites the previous result on that thread.
 */
#include "platform/KSystem.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "host/files/HostFileSystem.h"
#include "host/system/HostClock.h"
#include "host/system/HostLock.h"
#include "host/system/HostLog.h"
#include "host/system/HostOpener.h"
#include "host/system/HostSystem.h"
#include "platform/KResourceArchive.h"
#include "platform/KWindow.h"

int g_rendererType = 0;

namespace {

constexpr int kPathSize = 260;
constexpr int kLogSize = 8192;

bool started = false;
char systemText[kPathSize];
char userNameText[256];

// The data path is taken from the current folder on first use unless set before.
char dataFolder[kPathSize];
std::once_flag dataFolderOnce;

double clockStart = 0;
std::once_flag clockOnce;

// Per thread, so that the main and the loading thread never write into each other's result.
thread_local char sharedPath[kPathSize];


// fileChecked means HO_LOG_FILE has been looked at or setLogFile has run; either way the setting
// is never read again.
struct LogState {
  HostLock lock;
  char text[2048];
  char line[2064];
  char buffer[kLogSize];
  int fill = 0;
  FILE* file = nullptr;
  bool fileChecked = false;
  bool echo = false;
  char lastEcho[2048];
  LogListener listener = nullptr;
  void* listenerUser = nullptr;
};


// Never destroyed: destructors of other objects may still log at exit.
LogState& logState() {
  // The object is never deleted, so it outlives every static destructor that logs.
  static LogState* state = new LogState;
  return *state;
}

void copyBounded(char* out, const char* text, size_t capacity) {
  snprintf(out, capacity, "%s", text ? text : "");
}

// "first/second", cut to the capacity; true when it fitted.
bool joinBounded(char* out, size_t capacity, const char* first, const char* second) {
  // The separator is always inserted; e.g. capacity 5 with "ab" and "cde" stops at "ab/c",
  // NUL-terminated, and returns false.
  size_t used = 0;
  for (const char* part : {first, "/", second})
    for (const char* c = part; *c; c++) {
      if (used + 1 >= capacity) {
        out[used] = 0;
        return false;
      }
      out[used++] = *c;
    }
  out[used] = 0;
  return true;
}

void ensureDataFolder() {
  // When the current folder is unknown the folder stays empty, so makeDataPath("x") gives "/x".
  std::call_once(dataFolderOnce, [] {
    if (!hostCurrentFolder(dataFolder, sizeof dataFolder)) dataFolder[0] = 0;
    hostKeepFolderNames(dataFolder);
  });
}

// A path from the root of the file system rather than from the data folder: it starts with '/', its
// first component exists at the root and nothing of that name is in the data folder.
bool isRootedPath(const char* path) {
  // "//..." and "/" alone never count as rooted.
  if (path[0] != '/' || path[1] == '/' || path[1] == 0) return false;
  const char* end = path + 1;
  while (*end && *end != '/' && *end != '\\') end++;
  char first[kPathSize];
  // The component keeps its leading '/', e.g. "/home/a.png" gives "/home", which is then looked up
  // both at the root and as dataPath() + "/home".
  int length = (int)(end - path);
  if (length >= kPathSize) return false;
  memcpy(first, path, length);
  first[length] = 0;
  if (!hostPathExists(first)) return false;
  char inData[kPathSize * 2];
  snprintf(inData, sizeof inData, "%s%s", dataPath(), first);
  return !hostPathExists(inData);
}


// The text faces' shared batch is left to the text-face module: naming it here would link the whole
// graphics stack into every program that logs.
void unwindPlatform() {
  // Clearing `started` lets initPlatform run again after the archives are shut down.
  shutdownArchives();
  started = false;
}

// The host layer's log lines join the engine's log from the start of the program.
void logHostLine(HostLogLevel level, const char* line) {
  logAt(level == HostLogLevel::Error     ? LogLevel::Error
        : level == HostLogLevel::Warning ? LogLevel::Warning
                                         : LogLevel::Information,
        "%s", line);
}
// The comma expression installs the sink during static initialization; the bool only forces it to
// be evaluated.
const bool g_hostLogInstalled = (hostSetLogSink(&logHostLine), true);

}  // namespace

void initPlatform() {
  if (started) return;
  started = true;
  if (!hostSystemDescription(systemText, sizeof systemText)) copyBounded(systemText, "unknown system", sizeof systemText);
  logMessage("System: running on %s", systemText);
  initClock();
  logMessage("System: data path is %s", dataPath());
  if (!hostUserName(userNameText, sizeof userNameText)) userNameText[0] = 0;
  initDirectArchive();
  // Registered last, so it runs before the destructors of everything start-up created.
  atexit(unwindPlatform);
}

void initClock() {
  std::call_once(clockOnce, [] {
    // elapsedMs calls initClock too, so whichever comes first sets time zero.
    clockStart = hostClockMs();
    logMessage("System: using high-performance counter");
  });
}

int elapsedMs() {
  initClock();
  return (int)(int64_t)(hostClockMs() - clockStart);
}

void setLogFile(const char* path) {
  LogState& log = logState();
  HostLockGuard guard(log.lock);
  if (log.file) fclose(log.file);
  // Null or empty closes the file and opens none; since fileChecked is set, HO_LOG_FILE is then
  // never consulted.
  log.file = path && *path ? hostOpenFile(path, "a") : nullptr;
  log.fileChecked = true;
}

void logAtV(LogLevel level, const char* format, va_list arguments) {
  LogState& log = logState();
  HostLockGuard guard(log.lock);
  // HO_LOG_FILE is read lazily at the first line, appending.
  if (!log.fileChecked) {
    log.fileChecked = true;
    const char* path = getenv("HO_LOG_FILE");
    if (path && *path) log.file = hostOpenFile(path, "a");
  }
  // A null format still writes a line holding just the timestamp.
  if (format)
    vsnprintf(log.text, sizeof log.text, format, arguments);
  else
    log.text[0] = '\0';
  int hour, minute, second;
  hostLocalTime(&hour, &minute, &second);
  int length = snprintf(log.line, sizeof log.line, "%02d:%02d:%02d: %s\n", hour, minute, second, log.text);
  if (length < 0) return;
  // The line buffer is 16 bytes larger than the text, enough for "HH:MM:SS: " and the newline; the
  // clamp keeps the writes below inside it whatever the clock returns.
  if (length >= (int)sizeof log.line) length = (int)sizeof log.line - 1;
  if (log.file) {
    fwrite(log.line, 1, (size_t)length, log.file);
    fflush(log.file);
  }
  // The comparison uses the text without its time, so the same problem repeated in a row is echoed
  // once.
  if (log.echo && level != LogLevel::Information && strcmp(log.text, log.lastEcho) != 0) {
    copyBounded(log.lastEcho, log.text, sizeof log.lastEcho);
    fprintf(stderr, "%s\n", log.text);
    fflush(stderr);
  }
  if (log.listener) log.listener(level, log.text, log.listenerUser);
  // Once the memory log is full, later lines are dropped and the last one may be cut: with fill
  // 8180 a 30-byte line keeps only 12 bytes.
  int room = kLogSize - log.fill;
  int take = length < room ? length : room;
  memcpy(log.buffer + log.fill, log.line, (size_t)take);
  log.fill += take;
}

void logAt(LogLevel level, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  logAtV(level, format, arguments);
  va_end(arguments);
}

void logMessage(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  logAtV(LogLevel::Information, format, arguments);
  va_end(arguments);
}

void logError(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  logAtV(LogLevel::Error, format, arguments);
  va_end(arguments);
}

void logWarning(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  logAtV(LogLevel::Warning, format, arguments);
  va_end(arguments);
}

const char* logLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Error: return "error";
    case LogLevel::Warning: return "warning";
    case LogLevel::Information: break;
  }
  // Any value outside the three listed levels also reads "information".
  return "information";
}

void setLogListener(LogListener listener, void* user) {
  LogState& log = logState();
  HostLockGuard guard(log.lock);
  log.listener = listener;
  log.listenerUser = user;
}

void setLogEcho(bool on) {
  LogState& log = logState();
  HostLockGuard guard(log.lock);
  log.echo = on;
  // Forgetting the last echo means the first problem after turning echo on is printed even if it
  // matches one echoed earlier.
  log.lastEcho[0] = 0;
}

void setDefaultLogFile(const char* path) {
  LogState& log = logState();
  HostLockGuard guard(log.lock);
  // Same lazy HO_LOG_FILE check as logAtV, so the setting wins over `path`; after
  // setLogFile(nullptr) no file is open and `path` is still used.
  if (!log.fileChecked) {
    log.fileChecked = true;
    const char* setting = getenv("HO_LOG_FILE");
    if (setting && *setting) log.file = hostOpenFile(setting, "a");
  }
  if (log.file || !path || !*path) return;
  // "w" truncates, so the file starts with the memory log replayed below.
  log.file = hostOpenFile(path, "w");
  if (!log.file) return;
  fwrite(log.buffer, 1, (size_t)log.fill, log.file);
  fflush(log.file);
}

int logBufferText(char* out, int capacity) {
  LogState& log = logState();
  HostLockGuard guard(log.lock);
  if (!out || capacity <= 0) return log.fill;
  // With fill 100 and capacity 50, 49 bytes plus the NUL are copied and 49 is returned.
  int take = log.fill < capacity - 1 ? log.fill : capacity - 1;
  memcpy(out, log.buffer, (size_t)take);
  out[take] = 0;
  return take;
}

void clearLogBuffer() {
  LogState& log = logState();
  HostLockGuard guard(log.lock);
  // Only the memory log is emptied; an open log file keeps its lines.
  log.fill = 0;
}

void setDataPath(const char* folder) {
  // Running the empty once-lambda marks the folder as initialised, so a later dataPath never
  // replaces this folder with the current one.
  std::call_once(dataFolderOnce, [] {});
  copyBounded(dataFolder, folder, sizeof dataFolder);
  hostSlashPath(dataFolder);
  hostKeepFolderNames(dataFolder);
}

const char* dataPath() {
  ensureDataFolder();
  return dataFolder;
}

const char* makeDataPath(const char* path, char* out) {
  // A caller's `out` must hold kPathSize bytes.
  char* result = out ? out : sharedPath;
  if (!path) path = "";
  char copy[kPathSize];
  copyBounded(copy, path, sizeof copy);  // the caller may pass the result buffer itself
  if (isRootedPath(copy)) {
    copyBounded(result, copy, kPathSize);
  } else {
    const char* relative = copy;
    // One leading '/', ':' or '\' is dropped so that, e.g., "\gfx\a.png" becomes "gfx\a.png" under
    // the data folder before the slashes are turned.
    if (*relative == '/' || *relative == ':' || *relative == '\\') relative++;
    // A drive-letter path such as "/C:/x" (after the strip, "C:/x") is kept whole rather than
    // joined.
    if (relative[0] && relative[1] == ':')
      copyBounded(result, relative, kPathSize);
    else
      joinBounded(result, kPathSize, dataPath(), relative);
  }
  hostSlashPath(result);
  return result;
}

const char* joinPath(const char* relative, const char* base) {
  char rel[kPathSize], folder[kPathSize];
  copyBounded(rel, relative, sizeof rel);
  copyBounded(folder, base, sizeof folder);
  const char* rest = rel;
  // Only leading "../" climbs; one inside the path is left to the file system.
  while (strncmp(rest, "../", 3) == 0) {
    // Each "../" drops the last '/'-part of the base: "../../a.png" on "/g/data/sub" gives "/g",
    // then "/g/a.png"; a base without '/' is left as it is.
    if (char* cut = strrchr(folder, '/')) *cut = 0;
    rest += 3;
  }
  joinBounded(sharedPath, sizeof sharedPath, folder, rest);
  return sharedPath;
}

// `capacity` counts UTF-16 units; the return value is bytes written including the terminator, e.g.
// "a\n" gives 'a', '\r', '\n', 0 and returns 8.
int utf8ToWide(char16_t* out, const char* text, int capacity) {
  if (!out || capacity <= 0) return 0;
  int used = 0;
  const unsigned char* p = (const unsigned char*)(text ? text : "");
  while (*p) {
    uint32_t code = *p;
    int extra = 0;
    // E.g. C3 A9 takes the two-byte branch: 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    if (code >= 0xF0 && code < 0xF8) {
      code &= 0x07;
      extra = 3;
    } else if (code >= 0xE0) {
      code &= 0x0F;
      extra = 2;
    } else if (code >= 0xC0) {
      code &= 0x1F;
      extra = 1;
    } else if (code >= 0x80) {
      code = '?';  // a stray continuation byte
    }
    const unsigned char* next = p + 1;
    for (int i = 0; i < extra; i++, next++) {
      // On a bad continuation byte the character becomes '?', and `next` stays on that byte so it
      // is decoded again as the start of the next character.
      if ((*next & 0xC0) != 0x80) {
        code = '?';
        break;
      }
      code = (code << 6) | (*next & 0x3F);
    }
    int units = code == '\n' ? 2 : code > 0xFFFF ? 2 : 1;
    // Two units are held back, so the terminator below always fits and a pair or "\r\n" is never
    // split.
    if (used + units > capacity - 2) break;
    if (code == '\n') {
      out[used++] = u'\r';
      out[used++] = u'\n';
    } else if (code > 0xFFFF) {
      code -= 0x10000;
      out[used++] = (char16_t)(0xD800 + (code >> 10));
      out[used++] = (char16_t)(0xDC00 + (code & 0x3FF));
    } else {
      out[used++] = (char16_t)code;
    }
    p = next;
  }
  out[used++] = 0;
  return used * (int)sizeof(char16_t);
}

// `capacity` counts bytes; the return includes the NUL, and '\n' becomes "\r\n" as in utf8ToWide.
int wideToUtf8(char* out, const char16_t* text, int capacity) {
  if (!out || capacity <= 0) return 0;
  int used = 0;
  const char16_t* p = text ? text : u"";
  while (*p) {
    uint32_t code = *p++;
    // Only a high surrogate directly followed by a low one is joined; a lone surrogate is encoded
    // as an ordinary three-byte code.
    if (code >= 0xD800 && code < 0xDC00 && *p >= 0xDC00 && *p < 0xE000) code = 0x10000 + ((code - 0xD800) << 10) + (*p++ - 0xDC00);
    char bytes[4];
    int count = 0;
    if (code == '\n') {
      bytes[count++] = '\r';
      bytes[count++] = '\n';
    } else if (code < 0x80) {
      bytes[count++] = (char)code;
    } else if (code < 0x800) {
      bytes[count++] = (char)(0xC0 | (code >> 6));
      bytes[count++] = (char)(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      // E.g. U+20AC gives E2 82 AC.
      bytes[count++] = (char)(0xE0 | (code >> 12));
      bytes[count++] = (char)(0x80 | ((code >> 6) & 0x3F));
      bytes[count++] = (char)(0x80 | (code & 0x3F));
    } else {
      bytes[count++] = (char)(0xF0 | (code >> 18));
      bytes[count++] = (char)(0x80 | ((code >> 12) & 0x3F));
      bytes[count++] = (char)(0x80 | ((code >> 6) & 0x3F));
      bytes[count++] = (char)(0x80 | (code & 0x3F));
    }
    if (used + count > capacity - 2) break;
    memcpy(out + used, bytes, (size_t)count);
    used += count;
  }
  out[used++] = 0;
  return used;
}

FILE* openFileUtf8(const char* name, const char* mode) { return hostOpenFile(name, mode); }

const char* appDataFolder() {
  // When the host has no such folder, the result is makeDataPath of an empty path, in the same
  // per-thread buffer.
  if (hostAppDataFolder(sharedPath, sizeof sharedPath)) return sharedPath;
  return makeDataPath("");
}

const char* documentsFolder() {
  if (hostDocumentsFolder(sharedPath, sizeof sharedPath)) return sharedPath;
  return makeDataPath("");
}

const char* userName() { return userNameText; }

const char* systemDescription() { return systemText; }

bool pathExists(const char* path) { return hostPathExists(path); }

void listFolder(bool (*callback)(const char* name, bool isFolder, void* user), const char* folder, void* user) {
  // A null callback or folder lists nothing.
  if (!callback || !folder) return;
  hostListFolder(folder, callback, user);
}

void shellOpen(const char* target) {
  if (hostOpenKind(target) == HOST_OPEN_REFUSED) {
    logMessage("System: refused to open '%s', WARNING", target ? target : "");
    return;
  }
  if (!hostOpenWithDesktop(target)) logMessage("System: cannot open '%s', FAILED", target);
}

