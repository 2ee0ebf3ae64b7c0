// The one game window on SDL2 with its OpenGL context, and its message queue: SDL events become window
// messages with the classic desktop numbering (message, wParam, lParam), which the game window's message
// procedure handles. Also the pointer, keyboard state, display modes, message boxes, the clipboard and the
// single-instance lock. Main thread only unless stated.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Message numbers.
enum : uint32_t {
  HW_WM_DESTROY = 0x0002,
  HW_WM_ACTIVATE = 0x0006,
  HW_WM_SETFOCUS = 0x0007,
  HW_WM_KILLFOCUS = 0x0008,
  HW_WM_CLOSE = 0x0010,
  HW_WM_QUIT = 0x0012,
  HW_WM_CONTEXTMENU = 0x007B,
  HW_WM_NCMOUSEMOVE = 0x00A0,
  HW_WM_KEYDOWN = 0x0100,
  HW_WM_KEYUP = 0x0101,
  HW_WM_CHAR = 0x0102,
  HW_WM_SYSKEYDOWN = 0x0104,
  HW_WM_SYSKEYUP = 0x0105,
  HW_WM_SYSCHAR = 0x0106,
  HW_WM_COMMAND = 0x0111,
  HW_WM_SYSCOMMAND = 0x0112,
  HW_WM_MENUCHAR = 0x0120,
  HW_WM_MOUSEMOVE = 0x0200,
  HW_WM_LBUTTONDOWN = 0x0201,
  HW_WM_LBUTTONUP = 0x0202,
  HW_WM_LBUTTONDBLCLK = 0x0203,
  HW_WM_RBUTTONDOWN = 0x0204,
  HW_WM_RBUTTONUP = 0x0205,
  HW_WM_RBUTTONDBLCLK = 0x0206,
  HW_WM_MBUTTONDOWN = 0x0207,
  HW_WM_MBUTTONUP = 0x0208,
  HW_WM_MBUTTONDBLCLK = 0x0209,
  HW_WM_MOUSEWHEEL = 0x020A,
  HW_WM_POWERBROADCAST = 0x0218,
  HW_WM_DWMSENDICONICTHUMBNAIL = 0x0323,
  HW_WM_DWMSENDICONICLIVEPREVIEWBITMAP = 0x0326,
};

enum : uint32_t {
  HW_WA_INACTIVE = 0,
  HW_WA_ACTIVE = 1,
  HW_WA_CLICKACTIVE = 2,
  HW_SC_KEYMENU = 0xF100,
  HW_SC_SCREENSAVE = 0xF140,
  HW_SC_MONITORPOWER = 0xF170,
  HW_PBT_APMQUERYSUSPEND = 0x0000,
  HW_PBT_APMSUSPEND = 0x0004,
  HW_PBT_APMRESUMEAUTOMATIC = 0x0012,
  HW_MK_LBUTTON = 0x01,
  HW_MK_RBUTTON = 0x02,
  HW_MK_SHIFT = 0x04,
  HW_MK_CONTROL = 0x08,
  HW_MK_MBUTTON = 0x10,
};

// Virtual keys.
enum : uint32_t {
  HW_VK_LBUTTON = 0x01, HW_VK_RBUTTON = 0x02, HW_VK_MBUTTON = 0x04,
  HW_VK_BACK = 0x08, HW_VK_TAB = 0x09, HW_VK_CLEAR = 0x0C, HW_VK_RETURN = 0x0D,
  HW_VK_SHIFT = 0x10, HW_VK_CONTROL = 0x11, HW_VK_MENU = 0x12, HW_VK_PAUSE = 0x13, HW_VK_CAPITAL = 0x14,
  HW_VK_ESCAPE = 0x1B, HW_VK_SPACE = 0x20, HW_VK_PRIOR = 0x21, HW_VK_NEXT = 0x22, HW_VK_END = 0x23,
  HW_VK_HOME = 0x24, HW_VK_LEFT = 0x25, HW_VK_UP = 0x26, HW_VK_RIGHT = 0x27, HW_VK_DOWN = 0x28,
  HW_VK_SNAPSHOT = 0x2C, HW_VK_INSERT = 0x2D, HW_VK_DELETE = 0x2E,
  HW_VK_0 = 0x30, HW_VK_A = 0x41,
  HW_VK_LWIN = 0x5B, HW_VK_RWIN = 0x5C, HW_VK_APPS = 0x5D,
  HW_VK_NUMPAD0 = 0x60, HW_VK_MULTIPLY = 0x6A, HW_VK_ADD = 0x6B, HW_VK_SEPARATOR = 0x6C,
  HW_VK_SUBTRACT = 0x6D, HW_VK_DECIMAL = 0x6E, HW_VK_DIVIDE = 0x6F,
  HW_VK_F1 = 0x70, HW_VK_F10 = 0x79, HW_VK_F12 = 0x7B,
  HW_VK_NUMLOCK = 0x90, HW_VK_SCROLL = 0x91,
  HW_VK_LSHIFT = 0xA0, HW_VK_RSHIFT = 0xA1, HW_VK_LCONTROL = 0xA2, HW_VK_RCONTROL = 0xA3,
  HW_VK_LMENU = 0xA4, HW_VK_RMENU = 0xA5,
  HW_VK_OEM_1 = 0xBA, HW_VK_OEM_PLUS = 0xBB, HW_VK_OEM_COMMA = 0xBC, HW_VK_OEM_MINUS = 0xBD,
  HW_VK_OEM_PERIOD = 0xBE, HW_VK_OEM_2 = 0xBF, HW_VK_OEM_3 = 0xC0, HW_VK_OEM_4 = 0xDB,
  HW_VK_OEM_5 = 0xDC, HW_VK_OEM_6 = 0xDD, HW_VK_OEM_7 = 0xDE,
};

struct HostMessage {
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

inline intptr_t hostMakeLParam(int low, int high) {
  return static_cast<intptr_t>(static_cast<int32_t>((static_cast<uint32_t>(high) << 16) |
                                                    (static_cast<uint32_t>(low) & 0xFFFF)));
}

struct HostDisplayInfo {
  int width = 0;
  int height = 0;
  int refreshRate = 0;
  int bitsPerPixel = 32;
  // Listed display modes (width, height pairs).
  std::vector<std::pair<int, int>> modes;
};

class HostWindow {
 public:
  // Creates the window with a GL 2.1 compatibility context (24-bit depth, 8-bit stencil) made current on
  // the calling thread, which becomes the device thread. Hidden until show(). Null on failure (logged by
  // the caller from hostLastError()).
  static HostWindow* create(const char* titleUtf8, int clientWidth, int clientHeight, bool fullScreen);
  void destroy();

  void setTitle(const char* titleUtf8);
  // Popup style covering the desktop, or a framed window of the client size centred on the desktop.
  void setFullScreen(bool fullScreen, int clientWidth, int clientHeight);
  void show();
  void minimise();
  void restore();
  void raiseAndFocus();
  bool isMinimised() const;
  // Focused and not minimised; when the host cannot tell (no focus event ever seen), active.
  bool isForegroundActive() const;
  bool hasFocus() const { return focusKnown ? focused : true; }
  void clientSize(int* width, int* height) const;
  void drawableSize(int* width, int* height) const;
  void setSwapInterval(int interval);
  // Presents the back buffer; on the offscreen driver it also flushes the queued GL work (its swap does not).
  void swapBuffers();
  // The back buffer still holds the presented frame after a swap (the offscreen driver's single buffer).
  bool swapKeepsBackBuffer() const { return offscreen; }
  bool exists() const { return sdlWindow != nullptr; }

  // Messages of this window, in order. False when none is pending.
  bool peekMessage(HostMessage* message);
  // Blocks until a message arrives; a posted quit gives HW_WM_QUIT (and is consumed).
  void waitMessage(HostMessage* message);
  void postQuit() { quitPosted = true; }
  void postMessage(const HostMessage& message) { queue.push_back(message); }

  // Size of the back buffer presented into the client area: pointer positions in messages and queries are
  // given in back-buffer pixels (client pixels scaled by back-buffer size / client size).
  void setBackBufferSize(int width, int height);
  // Pointer in back-buffer pixels (the last position the window saw or was warped to).
  void pointerPosition(int* x, int* y) const;
  void warpPointer(int x, int y);
  // Confines the pointer to a rectangle of back-buffer pixels (inclusive), or releases it.
  void clipPointer(bool on, int left = 0, int top = 0, int right = 0, int bottom = 0);
  // Mouse buttons 1 left, 2 right, 3 middle; virtual keys 0-255.
  bool mouseButtonDown(int button) const;
  bool virtualKeyDown(uint32_t virtualKey) const;

  // Frame-numbered input of HO_INPUT_SCRIPT: queues the lines of `frame` as if they came from the system.
  // False (after printing the bad line) when the script is malformed.
  bool injectScriptedInput(int frame);
  // The files the "shot" lines injected so far ask the presented frame to be written to, oldest first; the
  // list is emptied.
  std::vector<std::string> takeScriptedShots();
  // Test switch: a virtual key (0-255) held or released without a message.
  void setKeyHeld(uint32_t virtualKey, bool held) {
    if (virtualKey < 256) keys[virtualKey] = held ? 1 : 0;
  }
  // Test switch: the window gains or loses the focus as if the desktop said so (messages included).
  void simulateFocus(bool gained);
  // Single-instance: the second instance's request to come to the front is served here while pumping.
  void serveFrontRequests();

  void* sdlWindow = nullptr;
  void* glContext = nullptr;

 private:
  HostWindow() = default;
  void translateEvent(const void* sdlEvent);
  void queueKey(bool down, uint32_t virtualKey, uint32_t scanCode, bool extended, bool repeat, uint16_t modifiers);
  void queueButton(int button, bool down, int clicks, int x, int y);

  std::vector<HostMessage> queue;
  std::vector<std::string> scriptedShots;  // HO_INPUT_SCRIPT "shot" files not yet written
  size_t queueHead = 0;
  bool quitPosted = false;
  bool offscreen = false;  // the offscreen driver's surface: a swap neither shows nor flushes anything
  bool focusKnown = false;
  bool focused = false;
  int pointerX = 0, pointerY = 0;
  int backWidth = 0, backHeight = 0;
  void toBackBuffer(int* x, int* y) const;
  uint8_t keys[256] = {};
  uint8_t buttons[4] = {};
  double lastFrontCheck = 0;
  // Double-click detection for scripted presses.
  int lastDownButton = 0, lastDownX = 0, lastDownY = 0;
  double lastDownTime = -1;
  int lastDownClicks = 0;
};

// The last SDL error text.
const char* hostLastError();
const char* hostVideoDriver();

// Display of the desktop (the primary display), or the test display when one is set.
HostDisplayInfo hostDisplayInfo();
// Test switch: every later display query answers from `info`; null returns to the system's.
void hostSetTestDisplay(const HostDisplayInfo* info);
// True when a window of the given client size plus a frame with caption fits the usable desktop.
bool hostWindowFitsScreen(int clientWidth, int clientHeight);

// System pointer show count (starts at 0: shown while >= 0); returns the new count.
int hostShowPointer(bool show);
int hostPointerShowCount();

// UTF-8 clipboard text, or null when there is none; valid until the next call.
const char* hostClipboardText();
bool hostSetClipboardImage(const uint32_t* pixels, int width, int height);

// Single instance: the running instance listens for requests to come to the front under the window class
// name; a second instance sends one with hostRequestFront before it exits.
void hostListenForFront(const char* name);
// True when a running instance took the request.
bool hostRequestFront(const char* name);

// Automation settings read from the environment once.
struct HostAutomation {
  int quitAfterFrames = 0;      // HO_QUIT_AFTER_FRAMES
  std::string screenshotPath;   // HO_SCREENSHOT
  int fixedFrameMs = 0;         // HO_FIXED_FRAME_MS
  std::string inputScriptPath;  // HO_INPUT_SCRIPT
  bool skipSplash = false;      // HO_SKIP_SPLASH
};
const HostAutomation& hostAutomation();
// The renderer the host setting HO_RENDERER names, read at each call: "gl" for OpenGL; empty when unset.
std::string hostRendererSetting();
// Reads the HO_INPUT_SCRIPT file once; false (after printing the bad line) when it cannot be opened or holds
// a malformed line. True when no script is set.
bool hostCheckInputScript();
// False while the input script's "draw off" holds: the frames are run and presented, their draw calls
// dropped (both GL tables call glDrawArrays only through this), until "draw on".
bool hostScriptDrawing();
// Test switch: replaces the settings (for example to load another input script).
void hostSetAutomation(const HostAutomation& settings);
