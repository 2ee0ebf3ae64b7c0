// Modal message boxes through SDL. Without a display (SDL_VIDEODRIVER offscreen or dummy) nothing is
// shown and nothing blocks.
#pragma once

enum HostMessageBoxKind {
  HOST_MESSAGE_WARNING = 0,
  HOST_MESSAGE_ERROR = 1,
};

// True when a message box can be shown on this display.
bool hostCanShowMessageBox();

// Shows a modal box with one button (`buttonText`, "OK" when null) and waits for it.
// True when the box was shown and closed; false when it could not be shown.
bool hostShowMessageBox(const char* caption, const char* text, const char* buttonText, HostMessageBoxKind kind);
