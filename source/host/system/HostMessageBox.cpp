/*
 * Decides whether a modal SDL box can appear and shows one with a single button. The check runs
 * first in each show, so SDL is loaded only when the environment names no headless driver.
 */
#include "host/system/HostMessageBox.h"

#include "host/system/HostSdl.h"
#include <strings.h>

#include <cstdlib>

bool hostCanShowMessageBox() {
  const char* driver = getenv("SDL_VIDEODRIVER");
  if (driver && (strcasecmp(driver, "offscreen") == 0 || strcasecmp(driver, "dummy") == 0)) return false;
  const HostSdl* sdl = hostSdl();
  if (!sdl) return false;
  // Once video has started, the driver SDL actually chose decides, since it may be headless even
  // when the variable is unset.
  if (sdl->WasInit(SDL_INIT_VIDEO)) {
    const char* current = sdl->GetCurrentVideoDriver();
    if (current && (strcasecmp(current, "offscreen") == 0 || strcasecmp(current, "dummy") == 0)) return false;
    return true;
  }
  // Without SDL's video, only an X or Wayland display can show a box.
  return getenv("DISPLAY") || getenv("WAYLAND_DISPLAY");
}

bool hostShowMessageBox(const char* caption, const char* text, const char* buttonText, HostMessageBoxKind kind) {
  if (!hostCanShowMessageBox()) return false;
  SDL_MessageBoxButtonData button = {};
  // The one button answers both Return and Escape, so either key closes the box.
  button.flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
  button.buttonid = 1;
  button.text = buttonText && *buttonText ? buttonText : "OK";
  SDL_MessageBoxData data = {};
  data.flags = kind == HOST_MESSAGE_ERROR ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_WARNING;
  data.window = nullptr;
  data.title = caption ? caption : "";
  data.message = text ? text : "";
  data.numbuttons = 1;
  data.buttons = &button;
  // A hidden pointer is shown for the box and hidden again afterwards.
  const HostSdl* sdl = hostSdl();  // loaded by the check above
  // ShowCursor(SDL_QUERY) only reports the pointer's state without changing it.
  bool pointerHidden = sdl->WasInit(SDL_INIT_VIDEO) && sdl->ShowCursor(SDL_QUERY) == SDL_DISABLE;
  if (pointerHidden) sdl->ShowCursor(SDL_ENABLE);
  int pressed = 0;
  bool shown = sdl->ShowMessageBox(&data, &pressed) == 0;
  if (pointerHidden) sdl->ShowCursor(SDL_DISABLE);
  return shown;
}
