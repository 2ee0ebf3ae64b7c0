/*
 * Classifies a target as a web address or an existing path and hands it to xdg-open as a single
 * argument. The spawned process is reaped on a detached thread.
 */
#include "host/system/HostOpener.h"

#include <spawn.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/wait.h>

#include <climits>
#include <string>
#include <thread>

#include "host/system/HostSystem.h"

extern char** environ;

HostOpenKind hostOpenKind(const char* target) {
  if (!target || !*target) return HOST_OPEN_REFUSED;
  if (strncasecmp(target, "http://", 7) == 0 || strncasecmp(target, "https://", 8) == 0) {
    for (const unsigned char* c = (const unsigned char*)target; *c; c++)
      if (*c <= ' ' || *c == 0x7F) return HOST_OPEN_REFUSED;
    return HOST_OPEN_WEB_ADDRESS;
  }
  return hostPathExists(target) ? HOST_OPEN_FILE : HOST_OPEN_REFUSED;
}

bool hostOpenWithDesktop(const char* target) {
  HostOpenKind kind = hostOpenKind(target);
  if (kind == HOST_OPEN_REFUSED) return false;
  std::string argument = target;
  if (kind == HOST_OPEN_FILE) {
    // An absolute path can never be taken for an option of the opener.
    for (char& c : argument)
      if (c == '\\') c = '/';
    char resolved[PATH_MAX];
    // A path that realpath cannot resolve is refused.
    if (!realpath(argument.c_str(), resolved)) return false;
    argument = resolved;
  }
  char program[] = "xdg-open";
  char* argv[] = {program, argument.data(), nullptr};
  pid_t child = 0;
  // posix_spawnp looks the program up on PATH and runs it without a shell, passing on this
  // process's environment.
  if (posix_spawnp(&child, program, nullptr, nullptr, argv, environ) != 0) return false;
  // Reap the opener without holding up the caller.
  std::thread([child] {
    int status = 0;
    waitpid(child, &status, 0);
  }).detach();
  return true;
}
