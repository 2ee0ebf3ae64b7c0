// Opening a web address or a file with the desktop's opener.
#pragma once

enum HostOpenKind {
  HOST_OPEN_REFUSED = 0,
  HOST_OPEN_WEB_ADDRESS = 1,  // http:// or https:// without blanks or control characters
  HOST_OPEN_FILE = 2,         // an existing file or folder
};

// What `target` is, and so whether it may be opened.
HostOpenKind hostOpenKind(const char* target);

// Starts "xdg-open" with the target as its one argument (no shell); files are passed as absolute paths.
// False when the target is refused or the opener cannot be started.
bool hostOpenWithDesktop(const char* target);
