/*
 * Connects SDL 2 to a message-queue window model. SDL events are translated into HostMessage
 * records for keys, characters, mouse, wheel, focus and close, which peekMessage and waitMessage
 * hand out in order; keys[] and buttons[] record what is held. One SDL window and GL context are
 * made once per run and reused, and destroy only hides the window. Pointer positions are scaled
 * between window size and back-buffer size. Automation settings are read lazily from HO_
 * environment variables, an optional input script injects events frame by frame through the same
 * translation path, and an abstract Unix socket lets a second launch bring this window to the
 * front.
 */
#include "host/window/HostWindow.h"
#include "host/system/HostSignals.h"
#include "host/system/HostSystem.h"

#include "host/window/HostContextGL.h"
#include "host/system/HostSdl.h"
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/system/HostClock.h"

using hostcontext::gl;

namespace {

// What queueKey packs into a key message: virtualKey is the message's key code and the index into
// keys[], while scanCode and extended go into the flag word.
struct KeyInfo {
  uint8_t virtualKey;
  uint8_t scanCode;  // set-1 scan code
  uint8_t extended;
};

// Virtual key, scan code and extended flag of an SDL scancode.
KeyInfo keyInfoOf(SDL_Scancode code) {
  static const uint8_t letterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                         0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  // Indexed by keypad digit; only entries 1 to 9 are read here, because keypad 0 is a case in the
  // switch below.
  static const uint8_t keypadScan[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
  // The ranges rely on SDL numbering letters, digits 1 to 9, F1 to F12 and keypad 1 to 9 one after
  // another; digit 0 and keypad 0 follow 9 in SDL's order, which is why they are switch cases.
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
    return {static_cast<uint8_t>(HW_VK_A + (code - SDL_SCANCODE_A)), letterScan[code - SDL_SCANCODE_A], 0};
  // Digit keys use the ASCII digit as virtual key, so SDL_SCANCODE_5 gives '5' with scan code 0x02
  // + 4 = 0x06.
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
    return {static_cast<uint8_t>('1' + (code - SDL_SCANCODE_1)), static_cast<uint8_t>(0x02 + (code - SDL_SCANCODE_1)),
            0};
  // F1 to F10 take consecutive scan codes from 0x3B and F11, F12 from 0x57, so F11 (n = 10) gives
  // 0x57.
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) {
    int n = code - SDL_SCANCODE_F1;
    return {static_cast<uint8_t>(HW_VK_F1 + n), static_cast<uint8_t>(n < 10 ? 0x3B + n : 0x57 + (n - 10)), 0};
  }
  if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9) {
    // n is the keypad digit, so KP_1 gives HW_VK_NUMPAD0 + 1 and keypadScan[1].
    int n = code - SDL_SCANCODE_KP_1 + 1;
    return {static_cast<uint8_t>(HW_VK_NUMPAD0 + n), keypadScan[n], 0};
  }
  switch (code) {
    case SDL_SCANCODE_0: return {'0', 0x0B, 0};
    case SDL_SCANCODE_RETURN: return {HW_VK_RETURN, 0x1C, 0};
    case SDL_SCANCODE_ESCAPE: return {HW_VK_ESCAPE, 0x01, 0};
    case SDL_SCANCODE_BACKSPACE: return {HW_VK_BACK, 0x0E, 0};
    case SDL_SCANCODE_TAB: return {HW_VK_TAB, 0x0F, 0};
    case SDL_SCANCODE_SPACE: return {HW_VK_SPACE, 0x39, 0};
    case SDL_SCANCODE_MINUS: return {HW_VK_OEM_MINUS, 0x0C, 0};
    case SDL_SCANCODE_EQUALS: return {HW_VK_OEM_PLUS, 0x0D, 0};
    case SDL_SCANCODE_LEFTBRACKET: return {HW_VK_OEM_4, 0x1A, 0};
    case SDL_SCANCODE_RIGHTBRACKET: return {HW_VK_OEM_6, 0x1B, 0};
    case SDL_SCANCODE_BACKSLASH: return {HW_VK_OEM_5, 0x2B, 0};
    case SDL_SCANCODE_SEMICOLON: return {HW_VK_OEM_1, 0x27, 0};
    case SDL_SCANCODE_APOSTROPHE: return {HW_VK_OEM_7, 0x28, 0};
    case SDL_SCANCODE_GRAVE: return {HW_VK_OEM_3, 0x29, 0};
    case SDL_SCANCODE_COMMA: return {HW_VK_OEM_COMMA, 0x33, 0};
    case SDL_SCANCODE_PERIOD: return {HW_VK_OEM_PERIOD, 0x34, 0};
    case SDL_SCANCODE_SLASH: return {HW_VK_OEM_2, 0x35, 0};
    case SDL_SCANCODE_CAPSLOCK: return {HW_VK_CAPITAL, 0x3A, 0};
    case SDL_SCANCODE_PRINTSCREEN: return {HW_VK_SNAPSHOT, 0x37, 1};
    case SDL_SCANCODE_SCROLLLOCK: return {HW_VK_SCROLL, 0x46, 0};
    case SDL_SCANCODE_PAUSE: return {HW_VK_PAUSE, 0x45, 0};
    case SDL_SCANCODE_INSERT: return {HW_VK_INSERT, 0x52, 1};
    case SDL_SCANCODE_HOME: return {HW_VK_HOME, 0x47, 1};
    case SDL_SCANCODE_PAGEUP: return {HW_VK_PRIOR, 0x49, 1};
    case SDL_SCANCODE_DELETE: return {HW_VK_DELETE, 0x53, 1};
    case SDL_SCANCODE_END: return {HW_VK_END, 0x4F, 1};
    case SDL_SCANCODE_PAGEDOWN: return {HW_VK_NEXT, 0x51, 1};
    case SDL_SCANCODE_RIGHT: return {HW_VK_RIGHT, 0x4D, 1};
    case SDL_SCANCODE_LEFT: return {HW_VK_LEFT, 0x4B, 1};
    case SDL_SCANCODE_DOWN: return {HW_VK_DOWN, 0x50, 1};
    case SDL_SCANCODE_UP: return {HW_VK_UP, 0x48, 1};
    case SDL_SCANCODE_NUMLOCKCLEAR: return {HW_VK_NUMLOCK, 0x45, 1};
    case SDL_SCANCODE_KP_DIVIDE: return {HW_VK_DIVIDE, 0x35, 1};
    case SDL_SCANCODE_KP_MULTIPLY: return {HW_VK_MULTIPLY, 0x37, 0};
    case SDL_SCANCODE_KP_MINUS: return {HW_VK_SUBTRACT, 0x4A, 0};
    case SDL_SCANCODE_KP_PLUS: return {HW_VK_ADD, 0x4E, 0};
    // Keypad Enter shares Return's virtual key and scan code; only the extended flag tells the two
    // apart, as with right Ctrl and right Alt below.
    case SDL_SCANCODE_KP_ENTER: return {HW_VK_RETURN, 0x1C, 1};
    case SDL_SCANCODE_KP_0: return {HW_VK_NUMPAD0, 0x52, 0};
    case SDL_SCANCODE_KP_PERIOD: return {HW_VK_DECIMAL, 0x53, 0};
    case SDL_SCANCODE_CLEAR: return {HW_VK_CLEAR, 0x4C, 0};
    case SDL_SCANCODE_APPLICATION: return {HW_VK_APPS, 0x5D, 1};
    case SDL_SCANCODE_LCTRL: return {HW_VK_CONTROL, 0x1D, 0};
    case SDL_SCANCODE_RCTRL: return {HW_VK_CONTROL, 0x1D, 1};
    case SDL_SCANCODE_LSHIFT: return {HW_VK_SHIFT, 0x2A, 0};
    case SDL_SCANCODE_RSHIFT: return {HW_VK_SHIFT, 0x36, 0};
    case SDL_SCANCODE_LALT: return {HW_VK_MENU, 0x38, 0};
    case SDL_SCANCODE_RALT: return {HW_VK_MENU, 0x38, 1};
    case SDL_SCANCODE_LGUI: return {HW_VK_LWIN, 0x5B, 1};
    case SDL_SCANCODE_RGUI: return {HW_VK_RWIN, 0x5C, 1};
    // Unmapped keys return virtual key 0, which translateEvent drops.
    default: return {0, 0, 0};
  }
}

// The left or right variant a generic modifier key also sets in the key state.
uint8_t sidedVirtualKey(SDL_Scancode code) {
  // Only the left and right Shift, Ctrl and Alt keys have a sided key; 0 means none, and
  // translateEvent then sets nothing extra.
  switch (code) {
    case SDL_SCANCODE_LSHIFT: return HW_VK_LSHIFT;
    case SDL_SCANCODE_RSHIFT: return HW_VK_RSHIFT;
    case SDL_SCANCODE_LCTRL: return HW_VK_LCONTROL;
    case SDL_SCANCODE_RCTRL: return HW_VK_RCONTROL;
    case SDL_SCANCODE_LALT: return HW_VK_LMENU;
    case SDL_SCANCODE_RALT: return HW_VK_RMENU;
    default: return 0;
  }
}

// Gives 1 left, 2 right, 3 middle, the indices of buttons[] and of the message tables in
// queueButton; 0 marks any other button, which translateEvent drops.
int ourButton(int sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 3;
    default: return 0;
  }
}

// Builds the key-state word of a mouse message from the held buttons, read at indices 1 to 3, and
// the generic Shift and Ctrl virtual keys.
uintptr_t mouseFlags(const uint8_t* buttons, const uint8_t* keys) {
  uintptr_t flags = 0;
  if (buttons[1]) flags |= HW_MK_LBUTTON;
  if (buttons[2]) flags |= HW_MK_RBUTTON;
  if (buttons[3]) flags |= HW_MK_MBUTTON;
  if (keys[HW_VK_SHIFT]) flags |= HW_MK_SHIFT;
  if (keys[HW_VK_CONTROL]) flags |= HW_MK_CONTROL;
  return flags;
}

bool videoStarted = false;

// Starts video once per process; a failed start leaves the flag false, so the next caller tries
// again.
bool startVideo() {
  if (videoStarted) return true;
  if (!hostSdl() || hostSdl()->InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  videoStarted = true;
  return true;
}

// Scripted input (HO_INPUT_SCRIPT).
struct ScriptLine {
  // frame is the frame number the line fires on; lineNumber is its line in the file, counting
  // skipped lines.
  int frame;
  int lineNumber;
  std::string event;
  std::string args;
};

// Parse state and replay cursor of the one input script; next indexes the first line not yet
// replayed, and lines stay in frame order because the parser rejects frames that go back.
struct InputScript {
  // Set as soon as a parse is tried, whether or not it works, so a broken file is read and
  // reported only once.
  bool loaded = false;
  bool failed = false;
  std::vector<ScriptLine> lines;
  size_t next = 0;
  // Keys pressed by the lines of frame `heldFrame`: released when a later frame is pumped, so that a game
  // polling the keyboard once a frame sees them held.
  std::vector<int> heldKeys;
  int heldFrame = -1;
};

InputScript inputScript;

// Reads lines of the form frame, event, arguments, separated by spaces or tabs, such as "120 move
// 300 200" or "121 key Return"; blank lines and lines starting with '#' are skipped. The first
// malformed line is printed to stderr, marks the script failed and ends the parse.
bool parseScriptFile(const std::string& path, InputScript& script) {
  script.loaded = true;
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) {
    fprintf(stderr, "HO_INPUT_SCRIPT: cannot open %s\n", path.c_str());
    script.failed = true;
    return false;
  }
  char buffer[1024];
  int lineNumber = 0;
  int lastFrame = 0;
  while (fgets(buffer, sizeof buffer, file)) {
    ++lineNumber;
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    ScriptLine entry;
    entry.lineNumber = lineNumber;
    char* end = nullptr;
    // strtol must take at least one digit and stop at a space or tab, so "12x move" or a frame
    // alone on its line fails.
    long frame = strtol(line.c_str() + start, &end, 10);
    bool ok = end != line.c_str() + start && frame >= 0 && frame < 100000000 && (*end == ' ' || *end == '\t');
    if (ok) {
      std::string rest(end);
      size_t eventStart = rest.find_first_not_of(" \t");
      // eventEnd is npos when the event is the last word; substr with npos then takes the rest of
      // the line.
      size_t eventEnd = eventStart == std::string::npos ? std::string::npos : rest.find_first_of(" \t", eventStart);
      if (eventStart == std::string::npos) {
        ok = false;
      } else {
        entry.event = rest.substr(eventStart, eventEnd - eventStart);
        if (eventEnd != std::string::npos) {
          size_t argsStart = rest.find_first_not_of(" \t", eventEnd);
          if (argsStart != std::string::npos) entry.args = rest.substr(argsStart);
        }
      }
    }
    if (ok) {
      entry.frame = static_cast<int>(frame);
      const std::string& e = entry.event;
      const std::string& a = entry.args;
      int x = 0, y = 0, n = 0;
      char tail = 0;
      // The trailing %c catches extra words: "10 20" scans 2 items and passes, "10 20 30" scans 3
      // and fails.
      if (e == "move") ok = sscanf(a.c_str(), "%d %d %c", &x, &y, &tail) == 2;
      else if (e == "down" || e == "up") ok = a == "left" || a == "right" || a == "middle";
      else if (e == "wheel") ok = sscanf(a.c_str(), "%d %c", &n, &tail) == 1;
      else if (e == "key") ok = !a.empty() && hostSdl() && hostSdl()->GetScancodeFromName(a.c_str()) != SDL_SCANCODE_UNKNOWN;
      else if (e == "text") ok = !a.empty();
      else if (e == "close") ok = a.empty();
      else if (e == "shot") ok = !a.empty();
      else if (e == "draw") ok = a == "on" || a == "off";
      else ok = false;
      // Equal frames are allowed, so several lines can fire on one frame.
      if (ok && entry.frame < lastFrame) ok = false;  // frames must not go back
    }
    if (!ok) {
      fprintf(stderr, "HO_INPUT_SCRIPT: malformed line %d of %s: %s\n", lineNumber, path.c_str(), line.c_str());
      fclose(file);
      script.failed = true;
      return false;
    }
    lastFrame = entry.frame;
    script.lines.push_back(std::move(entry));
  }
  fclose(file);
  return true;
}

// Numeric settings that are zero, negative or not numbers become 0; HO_SKIP_SPLASH is on for any
// non-empty value other than "0".
HostAutomation automationFromEnvironment() {
  HostAutomation settings;
  if (const char* v = getenv("HO_QUIT_AFTER_FRAMES")) settings.quitAfterFrames = atoi(v) > 0 ? atoi(v) : 0;
  if (const char* v = getenv("HO_SCREENSHOT")) settings.screenshotPath = v;
  if (const char* v = getenv("HO_FIXED_FRAME_MS")) settings.fixedFrameMs = atoi(v) > 0 ? atoi(v) : 0;
  if (const char* v = getenv("HO_INPUT_SCRIPT")) settings.inputScriptPath = v;
  if (const char* v = getenv("HO_SKIP_SPLASH")) settings.skipSplash = *v && strcmp(v, "0") != 0;
  return settings;
}

bool automationRead = false;
HostAutomation automation;
// Changed by the script's draw lines and read through hostScriptDrawing; starts on and
// hostSetAutomation puts it back on.
bool scriptDrawing = true;

// Display override for tests.
bool testDisplaySet = false;
// When set by hostSetTestDisplay, hostDisplayInfo returns it as it is and hostWindowFitsScreen
// uses its size instead of the real display's.
HostDisplayInfo testDisplay;

// A nesting count: each show adds one, each hide takes one away, and the pointer is visible while
// the count is zero or more.
int pointerShowCount = 0;
// Holds the text hostClipboardText returns, so that pointer stays valid until the next call.
std::string clipboardBuffer;

// Listening socket from hostListenForFront, or -1; serveFrontRequests does nothing until it is
// set.
int frontListener = -1;

// Builds an abstract-namespace Unix address: sun_path[0] stays zero from the memset and the key
// follows it, cut to fit. The length counts only the used bytes, since every byte within it is
// part of an abstract name. Listener and requester build the address the same way, so one name
// reaches one socket.
bool frontAddress(const char* name, sockaddr_un* address, socklen_t* length) {
  memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  std::string key = hostInstanceKey("hogame-front-", name);
  size_t n = key.size() < sizeof address->sun_path - 1 ? key.size() : sizeof address->sun_path - 1;
  memcpy(address->sun_path + 1, key.data(), n);  // abstract name: gone with the process
  *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
  return true;
}

}  // namespace

namespace {
// The one window of the run and its GL context: a closed window is hidden and opened again, so that GL state
// and objects outlive a re-opened game window (the offscreen driver cannot move a context to a new window).
SDL_Window* keptWindow = nullptr;
SDL_GLContext keptContext = nullptr;
// Why the context's entry points could not be taken, else empty.
std::string contextError;
}  // namespace

// The first call sets GL attributes and creates a hidden window and context; later calls retitle,
// resize and recentre the kept window. Each call makes the context current, loads GL entry points
// and returns a new HostWindow, to be released with destroy; it stays hidden until show. Returns
// null on failure, with the reason in hostLastError.
HostWindow* HostWindow::create(const char* titleUtf8, int clientWidth, int clientHeight, bool fullScreen) {
  if (!startVideo()) return nullptr;
  const HostSdl& sdl = *hostSdl();
  // Sizes of zero or less become 1.
  int w = clientWidth > 0 ? clientWidth : 1, h = clientHeight > 0 ? clientHeight : 1;
  if (!keptWindow) {
    sdl.GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    sdl.GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    sdl.GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    sdl.GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    sdl.GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    sdl.GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);  // the device draws straight into it as an A8R8G8B8 back buffer
    sdl.GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Created hidden, so nothing appears until show is called.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* window =
        sdl.CreateWindow(titleUtf8 ? titleUtf8 : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window) return nullptr;
    SDL_GLContext context = sdl.GL_CreateContext(window);
    // Without a context the window is not kept, so the next create starts over from scratch.
    if (!context) {
      sdl.DestroyWindow(window);
      return nullptr;
    }
    keptWindow = window;
    keptContext = context;
  } else {
    sdl.SetWindowTitle(keptWindow, titleUtf8 ? titleUtf8 : "");
    sdl.SetWindowFullscreen(keptWindow, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Desktop full screen takes the display's size, so size and position apply only to a windowed
    // game.
    if (!fullScreen) {
      sdl.SetWindowSize(keptWindow, w, h);
      sdl.SetWindowPosition(keptWindow, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    // Drops events left from the previous game window, such as its close or key releases, so the
    // new window does not receive them.
    sdl.FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  // The context is made current before its entry points are loaded.
  if (sdl.GL_MakeCurrent(keptWindow, keptContext) != 0) return nullptr;
  const char* missing = nullptr;
  if (!hostLoadContextGL(&missing)) {
    // The only place contextError is set; hostLastError reports it ahead of SDL's error.
    contextError = std::string("OpenGL lacks ") + (missing ? missing : "its entry points");
    return nullptr;
  }
  HostWindow* result = new HostWindow();
  result->sdlWindow = keptWindow;
  result->glContext = keptContext;
  const char* driver = sdl.GetCurrentVideoDriver();
  // swapBuffers reads this to decide whether it must flush.
  result->offscreen = driver && strcmp(driver, "offscreen") == 0;
  result->queue.reserve(64);
  // Makes SDL send text-input events, which translateEvent turns into character messages.
  sdl.StartTextInput();
  return result;
}

// Releases any pointer confinement so the hidden window does not keep holding the pointer, then
// deletes this object; it must come from create, and the caller must not touch it afterwards.
void HostWindow::destroy() {
  // Hidden, kept for the next game window of the run.
  if (sdlWindow) {
    SDL_Window* window = static_cast<SDL_Window*>(sdlWindow);
    hostSdl()->SetWindowMouseRect(window, nullptr);
    hostSdl()->HideWindow(window);
  }
  delete this;
}

void HostWindow::setTitle(const char* titleUtf8) {
  hostSdl()->SetWindowTitle(static_cast<SDL_Window*>(sdlWindow), titleUtf8 ? titleUtf8 : "");
}

// Going windowed restores the border, sets the given client size and recentres; full screen uses
// the desktop mode, so the size is ignored.
void HostWindow::setFullScreen(bool fullScreen, int clientWidth, int clientHeight) {
  SDL_Window* window = static_cast<SDL_Window*>(sdlWindow);
  if (fullScreen) {
    hostSdl()->SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    hostSdl()->SetWindowFullscreen(window, 0);
    hostSdl()->SetWindowBordered(window, SDL_TRUE);
    hostSdl()->SetWindowSize(window, clientWidth, clientHeight);
    hostSdl()->SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
}

void HostWindow::show() { hostSdl()->ShowWindow(static_cast<SDL_Window*>(sdlWindow)); }
void HostWindow::minimise() { hostSdl()->MinimizeWindow(static_cast<SDL_Window*>(sdlWindow)); }
void HostWindow::restore() { hostSdl()->RestoreWindow(static_cast<SDL_Window*>(sdlWindow)); }

void HostWindow::raiseAndFocus() {
  SDL_Window* window = static_cast<SDL_Window*>(sdlWindow);
  // A minimised window is restored before it is raised.
  if (hostSdl()->GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) hostSdl()->RestoreWindow(window);
  hostSdl()->RaiseWindow(window);
}

bool HostWindow::isMinimised() const {
  return sdlWindow && (hostSdl()->GetWindowFlags(static_cast<SDL_Window*>(sdlWindow)) & SDL_WINDOW_MINIMIZED) != 0;
}

bool HostWindow::isForegroundActive() const { return sdlWindow && hasFocus() && !isMinimised(); }

void HostWindow::clientSize(int* width, int* height) const {
  hostSdl()->GetWindowSize(static_cast<SDL_Window*>(sdlWindow), width, height);
}

void HostWindow::drawableSize(int* width, int* height) const {
  hostSdl()->GL_GetDrawableSize(static_cast<SDL_Window*>(sdlWindow), width, height);
}

void HostWindow::setSwapInterval(int interval) { hostSdl()->GL_SetSwapInterval(interval); }

void HostWindow::swapBuffers() {
  hostSdl()->GL_SwapWindow(static_cast<SDL_Window*>(sdlWindow));
  // The offscreen surface's swap does nothing: without a flush the frames' queued GL work (and every buffer
  // it holds) would pile up in the driver.
  if (offscreen) gl.Flush();
}

// Returns queued messages in order. Only when all have been taken does it refill: it checks for a
// termination request, then polls SDL until one event yields messages, so at most one SDL event is
// translated per refill and the rest wait in SDL's queue. Returns false when nothing is pending.
bool HostWindow::peekMessage(HostMessage* message) {
  if (queueHead >= queue.size()) {
    // clear keeps the capacity reserved in create.
    queue.clear();
    queueHead = 0;
    // A signal to end the program closes the window, as the player's close does.
    if (hostTakeTerminationRequest() != 0) queue.push_back(HostMessage{HW_WM_CLOSE, 0, 0});
    SDL_Event event;
    while (queue.empty() && hostSdl()->PollEvent(&event)) translateEvent(&event);
    if (queue.empty()) return false;
  }
  *message = queue[queueHead++];
  return true;
}

// Blocks until a message arrives; a posted quit comes first, then anything peekMessage finds. Each
// wait is capped at 100 ms, so termination requests and quitPosted are checked again at least that
// often when no events come.
void HostWindow::waitMessage(HostMessage* message) {
  for (;;) {
    if (quitPosted) {
      quitPosted = false;
      *message = HostMessage{HW_WM_QUIT, 0, 0};
      return;
    }
    if (peekMessage(message)) return;
    SDL_Event event;
    // The translated messages land in the empty queue, and the next peekMessage returns them.
    if (hostSdl()->WaitEventTimeout(&event, 100)) translateEvent(&event);
  }
}

// A width or height of zero or less turns off scaling in toBackBuffer, warpPointer and
// clipPointer.
void HostWindow::setBackBufferSize(int width, int height) {
  backWidth = width;
  backHeight = height;
}

// Scales window coordinates to back-buffer coordinates when the sizes differ: with a 1280x960
// window and a 640x480 back buffer, x = 100 becomes 50. The 64-bit product keeps large values from
// overflowing before the divide.
void HostWindow::toBackBuffer(int* x, int* y) const {
  int cw = 0, ch = 0;
  if (backWidth <= 0 || backHeight <= 0 || !sdlWindow) return;
  hostSdl()->GetWindowSize(static_cast<SDL_Window*>(sdlWindow), &cw, &ch);
  if (cw <= 0 || ch <= 0 || (cw == backWidth && ch == backHeight)) return;
  *x = static_cast<int>(static_cast<long long>(*x) * backWidth / cw);
  *y = static_cast<int>(static_cast<long long>(*y) * backHeight / ch);
}

// pointerX and pointerY are kept in back-buffer coordinates, set by motion, button and warp
// handling.
void HostWindow::pointerPosition(int* x, int* y) const {
  *x = pointerX;
  *y = pointerY;
}

// Keeps the position in back-buffer coordinates, then scales it the other way for SDL: with a
// 640x480 back buffer in a 1280x960 window, x = 50 becomes 100.
void HostWindow::warpPointer(int x, int y) {
  pointerX = x;
  pointerY = y;
  int cw = 0, ch = 0;
  hostSdl()->GetWindowSize(static_cast<SDL_Window*>(sdlWindow), &cw, &ch);
  if (backWidth > 0 && backHeight > 0 && cw > 0 && ch > 0) {
    x = static_cast<int>(static_cast<long long>(x) * cw / backWidth);
    y = static_cast<int>(static_cast<long long>(y) * ch / backHeight);
  }
  hostSdl()->WarpMouseInWindow(static_cast<SDL_Window*>(sdlWindow), x, y);
}

// Confines the pointer to an inclusive back-buffer rectangle. Right and bottom are scaled as the
// exclusive edge minus one, so the whole last pixel stays reachable: right = 639 from 640 to 1280
// gives 640 * 1280 / 640 - 1 = 1279 rather than 1278.
void HostWindow::clipPointer(bool on, int left, int top, int right, int bottom) {
  SDL_Window* window = static_cast<SDL_Window*>(sdlWindow);
  if (!on) {
    hostSdl()->SetWindowMouseRect(window, nullptr);
    return;
  }
  int cw = 0, ch = 0;
  hostSdl()->GetWindowSize(window, &cw, &ch);
  if (backWidth > 0 && backHeight > 0 && cw > 0 && ch > 0) {
    left = static_cast<int>(static_cast<long long>(left) * cw / backWidth);
    right = static_cast<int>(static_cast<long long>(right + 1) * cw / backWidth) - 1;
    top = static_cast<int>(static_cast<long long>(top) * ch / backHeight);
    bottom = static_cast<int>(static_cast<long long>(bottom + 1) * ch / backHeight) - 1;
  }
  // Inclusive edges become a width and height: 0 to 1279 gives 1280.
  SDL_Rect rect{left, top, right - left + 1, bottom - top + 1};
  hostSdl()->SetWindowMouseRect(window, &rect);
}

bool HostWindow::mouseButtonDown(int button) const { return button >= 1 && button <= 3 && buttons[button]; }

// Codes of 256 and up read as up.
bool HostWindow::virtualKeyDown(uint32_t virtualKey) const { return virtualKey < 256 && keys[virtualKey]; }

// Must run before keys[] is updated for this event, since wasDown reads the state before the
// change.
void HostWindow::queueKey(bool down, uint32_t virtualKey, uint32_t scanCode, bool extended, bool repeat,
                          uint16_t modifiers) {
  bool alt = (modifiers & KMOD_ALT) != 0;
  bool wasDown = keys[virtualKey & 0xFF] != 0;
  // Packs repeat count 1 in the low bits, the scan code from bit 16, the extended flag at bit 24
  // and Alt at bit 29.
  uint32_t lParam = 1u | (scanCode << 16) | (extended ? 1u << 24 : 0u) | (alt ? 1u << 29 : 0u);
  if (down) {
    // A press of a key already down, or an SDL repeat, sets bit 30; a release sets both bits 30
    // and 31.
    if (wasDown || repeat) lParam |= 1u << 30;
  } else {
    lParam |= 3u << 30;
  }
  // Alt held, Alt itself and F10 go the system-key way.
  bool system = alt || virtualKey == HW_VK_MENU || virtualKey == HW_VK_F10;
  uint32_t message = down ? (system ? HW_WM_SYSKEYDOWN : HW_WM_KEYDOWN) : (system ? HW_WM_SYSKEYUP : HW_WM_KEYUP);
  // Going through int32_t sign-extends the word, so a release, with bit 31 set, gives a negative
  // lParam.
  queue.push_back(HostMessage{message, virtualKey, static_cast<intptr_t>(static_cast<int32_t>(lParam))});
  // Releases and system keys get no character message.
  if (!down || system) return;
  // Characters the text input does not send: control keys and Ctrl combinations.
  bool ctrl = (modifiers & KMOD_CTRL) != 0;
  int character = -1;
  if (ctrl) {
    // Ctrl with a letter gives control codes 1 to 26 (Ctrl+A is 1, Ctrl+Z is 26); the two brackets
    // and backslash give 27 to 29.
    if (virtualKey >= HW_VK_A && virtualKey < HW_VK_A + 26) character = static_cast<int>(virtualKey - HW_VK_A + 1);
    else if (virtualKey == HW_VK_OEM_4) character = 27;
    else if (virtualKey == HW_VK_OEM_5) character = 28;
    else if (virtualKey == HW_VK_OEM_6) character = 29;
    else if (virtualKey == HW_VK_BACK) character = 127;
    else if (virtualKey == HW_VK_RETURN) character = 10;
  } else {
    if (virtualKey == HW_VK_BACK) character = 8;
    else if (virtualKey == HW_VK_TAB) character = 9;
    else if (virtualKey == HW_VK_RETURN) character = 13;
    else if (virtualKey == HW_VK_ESCAPE) character = 27;
  }
  // The character message reuses the key message's lParam.
  if (character >= 0)
    queue.push_back(HostMessage{HW_WM_CHAR, static_cast<uintptr_t>(character), static_cast<intptr_t>(lParam)});
}

// Callers pass buttons 1 to 3, and entry 0 of each table goes unused. The held state is set before
// flags are built, so a press includes its own button; x and y are already back-buffer
// coordinates.
void HostWindow::queueButton(int button, bool down, int clicks, int x, int y) {
  static const uint32_t downMessages[4] = {0, HW_WM_LBUTTONDOWN, HW_WM_RBUTTONDOWN, HW_WM_MBUTTONDOWN};
  static const uint32_t upMessages[4] = {0, HW_WM_LBUTTONUP, HW_WM_RBUTTONUP, HW_WM_MBUTTONUP};
  static const uint32_t doubleMessages[4] = {0, HW_WM_LBUTTONDBLCLK, HW_WM_RBUTTONDBLCLK, HW_WM_MBUTTONDBLCLK};
  buttons[button] = down ? 1 : 0;
  static const uint32_t keyOfButton[4] = {0, HW_VK_LBUTTON, HW_VK_RBUTTON, HW_VK_MBUTTON};
  keys[keyOfButton[button]] = down ? 1 : 0;
  pointerX = x;
  pointerY = y;
  uintptr_t flags = mouseFlags(buttons, keys);
  // An even click count gives the double-click message: counts 2 and 4 are double clicks, 1 and 3
  // plain presses.
  uint32_t message = down ? (clicks >= 2 && clicks % 2 == 0 ? doubleMessages[button] : downMessages[button])
                          : upMessages[button];
  queue.push_back(HostMessage{message, flags, hostMakeLParam(x, y)});
  // The default handling of a right-button release asks for the context menu.
  if (!down && button == 2) queue.push_back(HostMessage{HW_WM_CONTEXTMENU, 0, hostMakeLParam(x, y)});
}

// Turns one SDL event into zero or more queued messages and updates held keys, buttons, pointer
// and focus; script injection and simulateFocus call it with built events too. Other event types
// are dropped.
void HostWindow::translateEvent(const void* sdlEventPointer) {
  const SDL_Event& event = *static_cast<const SDL_Event*>(sdlEventPointer);
  switch (event.type) {
    case SDL_QUIT:
      queue.push_back(HostMessage{HW_WM_CLOSE, 0, 0});
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          focusKnown = true;
          focused = true;
          // Activation comes before the focus message, and the same order holds on loss.
          queue.push_back(HostMessage{HW_WM_ACTIVATE, HW_WA_ACTIVE, 0});
          queue.push_back(HostMessage{HW_WM_SETFOCUS, 0, 0});
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          focusKnown = true;
          focused = false;
          queue.push_back(HostMessage{HW_WM_ACTIVATE, HW_WA_INACTIVE, 0});
          queue.push_back(HostMessage{HW_WM_KILLFOCUS, 0, 0});
          break;
        case SDL_WINDOWEVENT_CLOSE:
          queue.push_back(HostMessage{HW_WM_CLOSE, 0, 0});
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      KeyInfo info = keyInfoOf(event.key.keysym.scancode);
      // Letters follow the keyboard layout.
      SDL_Keycode sym = event.key.keysym.sym;
      if (sym >= 'a' && sym <= 'z') info.virtualKey = static_cast<uint8_t>(HW_VK_A + (sym - 'a'));
      if (!info.virtualKey) break;
      bool down = event.type == SDL_KEYDOWN;
      queueKey(down, info.virtualKey, info.scanCode, info.extended != 0, event.key.repeat != 0, event.key.keysym.mod);
      // Updated only after queueKey so that it saw the previous state.
      keys[info.virtualKey] = down ? 1 : 0;
      // A sided modifier sets both the generic and the sided key.
      if (uint8_t sided = sidedVirtualKey(event.key.keysym.scancode)) keys[sided] = down ? 1 : 0;
      break;
    }
    case SDL_TEXTINPUT: {
      // UTF-8 to UTF-16 units, one character message each.
      const unsigned char* p = reinterpret_cast<const unsigned char*>(event.text.text);
      while (*p) {
        uint32_t c = *p++;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra) c &= (0x3F >> extra);
        for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i) c = (c << 6) | (*p++ & 0x3F);
        // Characters above 0xFFFF go out as a surrogate pair: U+1F600 leaves 0xF600, giving 0xD83D
        // and 0xDE00.
        if (c >= 0x10000) {
          c -= 0x10000;
          queue.push_back(HostMessage{HW_WM_CHAR, 0xD800 + (c >> 10), 1});
          queue.push_back(HostMessage{HW_WM_CHAR, 0xDC00 + (c & 0x3FF), 1});
        } else {
          queue.push_back(HostMessage{HW_WM_CHAR, c, 1});
        }
      }
      break;
    }
    case SDL_MOUSEMOTION: {
      pointerX = event.motion.x;
      pointerY = event.motion.y;
      // Stored in back-buffer coordinates, so the message and later pointerPosition calls agree.
      toBackBuffer(&pointerX, &pointerY);
      uintptr_t flags = mouseFlags(buttons, keys);
      queue.push_back(HostMessage{HW_WM_MOUSEMOVE, flags, hostMakeLParam(pointerX, pointerY)});
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int button = ourButton(event.button.button);
      if (!button) break;
      int x = event.button.x, y = event.button.y;
      toBackBuffer(&x, &y);
      queueButton(button, event.type == SDL_MOUSEBUTTONDOWN, event.button.clicks, x, y);
      break;
    }
    case SDL_MOUSEWHEEL: {
      int y = event.wheel.y;
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
      uintptr_t flags = mouseFlags(buttons, keys);
      // Each wheel step is 120 units, negated when SDL reports a flipped direction; the signed
      // amount goes into the high 16 bits and the mouse flags into the low bits. One step down, y
      // = -1, gives -120, which is 0xFF88 in the high half. The position is the last known pointer
      // position.
      uintptr_t wParam = (static_cast<uintptr_t>(static_cast<uint16_t>(static_cast<int16_t>(y * 120))) << 16) | flags;
      queue.push_back(HostMessage{HW_WM_MOUSEWHEEL, wParam, hostMakeLParam(pointerX, pointerY)});
      break;
    }
    default:
      break;
  }
}

// True when no script is set or it parsed. Only the first call parses, so an early call reports a
// broken script before play starts.
bool hostCheckInputScript() {
  const HostAutomation& settings = hostAutomation();
  if (settings.inputScriptPath.empty()) return true;
  if (!inputScript.loaded) parseScriptFile(settings.inputScriptPath, inputScript);
  return !inputScript.failed;
}

// Replays each script line whose frame is at or before the given frame through the same paths as
// real input; returns false only when the script failed to parse. Frame numbers passed in should
// not go back, and lines for skipped frames play at the next call.
bool HostWindow::injectScriptedInput(int frame) {
  if (hostAutomation().inputScriptPath.empty()) return true;
  if (!hostCheckInputScript()) return false;
  // Modifiers come from keys[], so a Shift or Ctrl held by an earlier key line changes the
  // messages of the keys that follow; repeat stays 0 from the memset.
  auto keyEvent = [this](SDL_Scancode code, bool down) {
    SDL_Event event;
    memset(&event, 0, sizeof event);
    event.key.keysym.scancode = code;
    event.key.keysym.sym = hostSdl()->GetKeyFromScancode(code);
    uint16_t modifiers = 0;
    if (keys[HW_VK_SHIFT]) modifiers |= KMOD_LSHIFT;
    if (keys[HW_VK_CONTROL]) modifiers |= KMOD_LCTRL;
    event.key.keysym.mod = modifiers;
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    translateEvent(&event);
  };
  // A new frame releases the keys the previous frame pressed, so a game polling once a frame sees
  // each key held for exactly one frame.
  if (frame != inputScript.heldFrame) {
    for (int code : inputScript.heldKeys) keyEvent(static_cast<SDL_Scancode>(code), false);
    inputScript.heldKeys.clear();
  }
  while (inputScript.next < inputScript.lines.size() && inputScript.lines[inputScript.next].frame <= frame) {
    const ScriptLine& line = inputScript.lines[inputScript.next++];
    SDL_Event event;
    memset(&event, 0, sizeof event);
    const std::string& e = line.event;
    // Move coordinates are window coordinates; translateEvent scales them to the back buffer as it
    // does real motion.
    if (e == "move") {
      int x = 0, y = 0;
      sscanf(line.args.c_str(), "%d %d", &x, &y);
      event.type = SDL_MOUSEMOTION;
      event.motion.x = x;
      event.motion.y = y;
      translateEvent(&event);
    } else if (e == "down" || e == "up") {
      // The parser allows only left, right and middle, so anything that is not left or right is
      // middle.
      int button = line.args == "left" ? 1 : line.args == "right" ? 2 : 3;
      bool down = e == "down";
      int clicks = 1;
      // A press of the same button within 2 pixels and 500 ms of the previous one adds to the
      // click count. The time is the real clock, so presses on successive frames make a double
      // click only when those frames are under 500 ms apart.
      if (down) {
        double now = hostClockMs();
        bool near = button == lastDownButton && abs(pointerX - lastDownX) <= 2 && abs(pointerY - lastDownY) <= 2;
        clicks = near && lastDownTime >= 0 && now - lastDownTime <= 500 ? lastDownClicks + 1 : 1;
        lastDownButton = button;
        lastDownX = pointerX;
        lastDownY = pointerY;
        lastDownTime = now;
        lastDownClicks = clicks;
      }
      // The button uses the current pointer position, set by earlier move lines.
      queueButton(button, down, clicks, pointerX, pointerY);
    } else if (e == "wheel") {
      event.type = SDL_MOUSEWHEEL;
      // direction is 0 from the memset, so the step count is used without flipping.
      event.wheel.y = atoi(line.args.c_str());
      translateEvent(&event);
    } else if (e == "key") {
      // Pressed now, released before the next frame's lines (at once when the frame presses it again).
      const SDL_Scancode code = hostSdl()->GetScancodeFromName(line.args.c_str());
      std::vector<int>& held = inputScript.heldKeys;
      // A key the same frame already pressed is released first, so the new press is not flagged as
      // already down.
      for (size_t i = 0; i < held.size(); i++)
        if (held[i] == code) {
          keyEvent(code, false);
          held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
          break;
        }
      keyEvent(code, true);
      held.push_back(code);
      inputScript.heldFrame = frame;
    } else if (e == "text") {
      event.type = SDL_TEXTINPUT;
      // Text longer than the event's buffer is cut to fit.
      snprintf(event.text.text, sizeof event.text.text, "%s", line.args.c_str());
      translateEvent(&event);
    } else if (e == "close") {
      queue.push_back(HostMessage{HW_WM_CLOSE, 0, 0});
    } else if (e == "shot") {
      // Paths wait here until takeScriptedShots hands them out.
      scriptedShots.push_back(line.args);
    } else if (e == "draw") {
      scriptDrawing = line.args == "on";
    }
  }
  return true;
}

std::vector<std::string> HostWindow::takeScriptedShots() {
  std::vector<std::string> shots;
  // Swapping hands over the paths and leaves the member empty in one step.
  shots.swap(scriptedShots);
  return shots;
}

void HostWindow::simulateFocus(bool gained) {
  SDL_Event event;
  memset(&event, 0, sizeof event);
  event.type = SDL_WINDOWEVENT;
  event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
  // Going through translateEvent keeps the focus fields and the messages the same as for a real
  // change.
  translateEvent(&event);
}

// Checks at most every 250 ms. Each pending connection is accepted and closed at once, since the
// connection itself is the request, and each one shows, restores and raises the window. The
// non-blocking accept fails when none are left, ending the loop.
void HostWindow::serveFrontRequests() {
  if (frontListener < 0) return;
  double now = hostClockMs();
  if (now - lastFrontCheck < 250) return;
  lastFrontCheck = now;
  for (;;) {
    int client = accept4(frontListener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0) break;
    close(client);
    show();
    raiseAndFocus();
  }
}

const char* hostLastError() {
  // A GL entry-point failure from create is reported ahead of SDL's last error; without SDL
  // loaded, the load error is returned.
  if (!contextError.empty()) return contextError.c_str();
  return hostSdl() ? hostSdl()->GetError() : hostSdlLoadError();
}

const char* hostVideoDriver() {
  // Empty, never null, before video has started.
  const char* driver = videoStarted ? hostSdl()->GetCurrentVideoDriver() : nullptr;
  return driver ? driver : "";
}

// Returns default fields when video cannot start. A refresh rate of 0 becomes 60, pixel depths of
// 24 and more become 32 and a depth of 0 becomes 32. Modes come from display 0 only, skipping any
// with a zero size.
HostDisplayInfo hostDisplayInfo() {
  if (testDisplaySet) return testDisplay;
  HostDisplayInfo info;
  if (!startVideo()) return info;
  SDL_DisplayMode mode;
  if (hostSdl()->GetDesktopDisplayMode(0, &mode) == 0) {
    info.width = mode.w;
    info.height = mode.h;
    info.refreshRate = mode.refresh_rate > 0 ? mode.refresh_rate : 60;
    int bits = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
    info.bitsPerPixel = bits >= 24 ? 32 : bits > 0 ? bits : 32;
  }
  int count = hostSdl()->GetNumDisplayModes(0);
  for (int i = 0; i < count; ++i) {
    if (hostSdl()->GetDisplayMode(0, i, &mode) == 0 && mode.w > 0 && mode.h > 0) info.modes.emplace_back(mode.w, mode.h);
  }
  return info;
}

void hostSetTestDisplay(const HostDisplayInfo* info) {
  testDisplaySet = info != nullptr;
  if (info) testDisplay = *info;
}

bool hostWindowFitsScreen(int clientWidth, int clientHeight) {
  // A caption bar and a thin frame around the client area.
  const int frameWidth = 2 * 4, frameHeight = 30 + 4;
  int usableWidth = 0, usableHeight = 0;
  if (testDisplaySet) {
    usableWidth = testDisplay.width;
    usableHeight = testDisplay.height;
  } else {
    SDL_Rect bounds;
    // When usable bounds cannot be had, the desktop mode's full size is used.
    if (!startVideo() || hostSdl()->GetDisplayUsableBounds(0, &bounds) != 0) {
      HostDisplayInfo info = hostDisplayInfo();
      bounds.w = info.width;
      bounds.h = info.height;
    }
    usableWidth = bounds.w;
    usableHeight = bounds.h;
  }
  return clientWidth + frameWidth <= usableWidth && clientHeight + frameHeight <= usableHeight;
}

int hostShowPointer(bool show) {
  pointerShowCount += show ? 1 : -1;
  // Before video starts only the count changes; the next call after video starts applies it.
  if (videoStarted) hostSdl()->ShowCursor(pointerShowCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return pointerShowCount;
}

int hostPointerShowCount() { return pointerShowCount; }

const char* hostClipboardText() {
  if (!startVideo()) return nullptr;
  char* text = hostSdl()->GetClipboardText();
  if (!text) return nullptr;
  // SDL's string is copied into clipboardBuffer and freed, so the returned pointer is good until
  // the next call.
  clipboardBuffer = text;
  hostSdl()->free(text);
  return clipboardBuffer.c_str();
}

bool hostSetClipboardImage(const uint32_t*, int, int) {
  return false;  // the SDL 2 clipboard holds text only
}

void hostListenForFront(const char* name) {
  // Listens once per process. When another instance already holds the name, bind fails and this
  // one runs without a listener.
  if (frontListener >= 0) return;
  sockaddr_un address;
  socklen_t length;
  frontAddress(name, &address, &length);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 4) != 0) {
    close(fd);
    return;
  }
  frontListener = fd;
}

// True when something accepted the connection, meaning another instance is listening under the
// name and will come to the front on its next serveFrontRequests.
bool hostRequestFront(const char* name) {
  sockaddr_un address;
  socklen_t length;
  frontAddress(name, &address, &length);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
  close(fd);
  return connected;
}

// Environment settings are read on first use and kept; hostSetAutomation overrides them.
const HostAutomation& hostAutomation() {
  if (!automationRead) {
    automation = automationFromEnvironment();
    automationRead = true;
  }
  return automation;
}

void hostSetAutomation(const HostAutomation& settings) {
  automation = settings;
  automationRead = true;
  // Resetting the script state makes a new script path parse on its next check, and replay start
  // from its first line.
  inputScript = InputScript();
  scriptDrawing = true;
}

bool hostScriptDrawing() { return scriptDrawing; }

std::string hostRendererSetting() {
  const char* v = getenv("HO_RENDERER");
  // Empty when HO_RENDERER is unset.
  return v ? std::string(v) : std::string();
}
