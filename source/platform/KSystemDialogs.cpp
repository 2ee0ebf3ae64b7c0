// Message boxes, the error dialog and the single-instance request: the parts of the system services
// that need the window system, apart from the rest so that programs which only log never load it.
#include "platform/KSystem.h"

#include <cstdio>

#include "host/system/HostMessageBox.h"
#include "host/system/HostSystem.h"
#include "host/window/HostWindow.h"
#include "platform/KMessageBoxes.h"
#include "platform/KWindow.h"

KWindow* g_messageBoxWindow = nullptr;

namespace {

char dialogMessage[1024];
char instanceClass[256];
bool instanceClassFormed = false;

// Shows a box when a display can; the game window leaves full screen for it first.
bool boxesOff = false;

bool showBox(const char* caption, const char* text, const char* buttonText, HostMessageBoxKind kind) {
  if (boxesOff || !hostCanShowMessageBox()) return false;
  if (g_messageBoxWindow) g_messageBoxWindow->leaveFullScreenBriefly();
  if (kind == HOST_MESSAGE_ERROR) beep();
  return hostShowMessageBox(caption, text, buttonText, kind);
}

}  // namespace

void setMessageBoxesOff(bool off) { boxesOff = off; }

void showWarningBox(const char* caption, const char* text) {
  if (!showBox(caption, text, nullptr, HOST_MESSAGE_WARNING))
    logMessage("System: %s: %s", caption ? caption : "", text ? text : "");
}

char* errorDialogMessage() { return dialogMessage; }

int showErrorDialog(const char* caption, const char* buttonText) {
  dialogMessage[sizeof dialogMessage - 1] = 0;
  if (!showBox(caption, dialogMessage, buttonText, HOST_MESSAGE_ERROR))
    logMessage("System: %s: %s", caption ? caption : "", dialogMessage);
  return 0;  // the one button and closing both end the dialog with 0
}

namespace {
char startFailureText[1024];
bool startFailed = false;
}  // namespace

void reportStartFailure(const char* reason) {
  snprintf(startFailureText, sizeof startFailureText, "%s", reason ? reason : "");
  startFailed = true;
  // The log's echo (on in the game) puts the line on standard error.
  logError("Loading error: %s", startFailureText);
  // Without a display the box only logs its text.
  showWarningBox("Loading error.", startFailureText);
}

const char* startFailure() { return startFailed ? startFailureText : nullptr; }

void clearStartFailure() {
  startFailed = false;
  startFailureText[0] = 0;
}

void beep() { hostBeep(); }

bool activateRunningInstance(const char* safeGameName) {
  snprintf(instanceClass, sizeof instanceClass, "__kwin_wclass_%s__", safeGameName ? safeGameName : "");
  instanceClassFormed = true;
  if (hostClaimInstance(instanceClass)) return false;
  hostRequestFront(instanceClass);  // the running instance's window comes to the front
  return true;
}

const char* instanceClassName() { return instanceClassFormed ? instanceClass : nullptr; }
