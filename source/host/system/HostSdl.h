// SDL, loaded when the first window, audio device or message box needs it rather than when the program
// starts: a program that opens none of them never maps SDL and the libraries it depends on (the X11 and
// Wayland clients, the sound servers' clients, their codecs). The host layer calls SDL only through this
// table.
#pragma once

#include <SDL.h>

// X(name) for every entry point the host layer calls: SDL_<name>.
#define HOST_SDL_FUNCTIONS(X) \
  X(CloseAudioDevice) X(CreateColorCursor) X(CreateRGBSurfaceWithFormatFrom) X(CreateWindow) \
  X(DestroyWindow) X(FlushEvents) X(FreeCursor) X(FreeSurface) X(GL_CreateContext) X(GL_DeleteContext) \
  X(GL_ExtensionSupported) X(GL_GetCurrentContext) X(GL_GetDrawableSize) X(GL_GetProcAddress) \
  X(GL_MakeCurrent) X(GL_SetAttribute) X(GL_SetSwapInterval) X(GL_SwapWindow) X(GetClipboardText) \
  X(GetCurrentVideoDriver) X(GetDesktopDisplayMode) X(GetDisplayMode) X(GetDisplayUsableBounds) X(GetError) \
  X(GetKeyFromScancode) X(GetNumDisplayModes) X(GetScancodeFromName) X(GetWindowFlags) X(GetWindowSize) \
  X(HideWindow) X(InitSubSystem) X(MinimizeWindow) X(OpenAudioDevice) X(PauseAudioDevice) X(PollEvent) \
  X(QuitSubSystem) X(RaiseWindow) X(RestoreWindow) X(SetCursor) X(SetHint) X(SetWindowBordered) X(SetWindowFullscreen) \
  X(SetWindowMouseRect) X(SetWindowPosition) X(SetWindowSize) X(SetWindowTitle) X(ShowCursor) \
  X(ShowMessageBox) X(ShowWindow) X(StartTextInput) X(WaitEventTimeout) X(WarpMouseInWindow) X(WasInit) \
  X(free)

namespace hostsdl {
#define HOST_SDL_TYPE(name) using name##Type = decltype(&::SDL_##name);
HOST_SDL_FUNCTIONS(HOST_SDL_TYPE)
#undef HOST_SDL_TYPE
}  // namespace hostsdl

// Each member points to SDL's function of its name with "SDL_" before it.
struct HostSdl {
#define HOST_SDL_MEMBER(name) hostsdl::name##Type name = nullptr;
  HOST_SDL_FUNCTIONS(HOST_SDL_MEMBER)
#undef HOST_SDL_MEMBER
};

// The table, loading SDL on the first call in the process; null when it cannot be loaded or lacks an entry
// point. The outcome of the first call holds for the process. Code that runs only once a window or an audio
// device exists uses it without a check.
const HostSdl* hostSdl();
// Why hostSdl() is null (empty when it is not), for the life of the process.
const char* hostSdlLoadError();
