/*
 * Keeps the shared input state g_input and answers pointer, button and key queries from the
 * window's HostWindow. Positions are mapped between client coordinates and game units through the
 * offset and scale set by setPointerMapping. In keyboard mode (mouseMode false) a virtual cursor
 * moved by the arrow keys takes the place of the pointer. Under touch emulation the emulated
 * coordinates and button replace the host's. initInput attaches a window, and until it does the
 * position queries return 0; shutdownInput detaches the window and frees the cursor graphic.
 */
#include "platform/KInput.h"

#include "host/window/HostWindow.h"
#include "platform/KGraphic.h"
#include "platform/KSystem.h"
#include "platform/KWindow.h"

// Shared by every function here; the state lives at file scope.
KInputState g_input;

// Maps a game key index to a virtual-key code, with the order defining indices 0-99. Entry 100 is
// -1, the index also used for a key that is not in the table.
const int32_t keyTable[101] = {
    HW_VK_LEFT, HW_VK_UP, HW_VK_DOWN, HW_VK_RIGHT,
    HW_VK_SPACE, HW_VK_LSHIFT, HW_VK_RSHIFT, HW_VK_RETURN, HW_VK_RCONTROL, HW_VK_LCONTROL,
    HW_VK_F1, HW_VK_F1 + 1, HW_VK_F1 + 2, HW_VK_F1 + 3, HW_VK_F1 + 4, HW_VK_F1 + 5, HW_VK_F1 + 6, HW_VK_F1 + 7,
    HW_VK_F1 + 8, HW_VK_F1 + 9, HW_VK_F1 + 10, HW_VK_F1 + 11,
    HW_VK_BACK, HW_VK_TAB, HW_VK_ESCAPE,
    'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V',
    'W', 'X', 'Y', 'Z',
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9',
    HW_VK_NUMPAD0, HW_VK_NUMPAD0 + 1, HW_VK_NUMPAD0 + 2, HW_VK_NUMPAD0 + 3, HW_VK_NUMPAD0 + 4, HW_VK_NUMPAD0 + 5,
    HW_VK_NUMPAD0 + 6, HW_VK_NUMPAD0 + 7, HW_VK_NUMPAD0 + 8, HW_VK_NUMPAD0 + 9,
    HW_VK_MULTIPLY, HW_VK_ADD, HW_VK_SUBTRACT, HW_VK_DECIMAL, HW_VK_DIVIDE,
    HW_VK_CLEAR, HW_VK_MENU, HW_VK_LWIN, HW_VK_RWIN, HW_VK_NUMLOCK, HW_VK_SCROLL,
    HW_VK_OEM_1, HW_VK_OEM_PLUS, HW_VK_OEM_COMMA, HW_VK_OEM_MINUS, HW_VK_OEM_PERIOD, HW_VK_OEM_2, HW_VK_OEM_3,
    HW_VK_OEM_4, HW_VK_OEM_5, HW_VK_OEM_6, HW_VK_OEM_7,
    HW_VK_END, HW_VK_HOME, HW_VK_DELETE, HW_VK_INSERT, HW_VK_SNAPSHOT, HW_VK_PRIOR, HW_VK_NEXT,
    -1,
};

namespace {

// A 16 x 23 RGBA arrow, its top-left pixel the hot spot.
const unsigned char cursorPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x10, 0x00, 0x00, 0x00, 0x17, 0x08, 0x06, 0x00, 0x00, 0x00, 0x02, 0xf6, 0xcf, 0xd9, 0x00, 0x00, 0x00,
    0x63, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0xc5, 0x94, 0x41, 0x0a, 0xc0, 0x30, 0x08, 0x04, 0xfd, 0xff, 0xa7,
    0xa7, 0xf4, 0x50, 0x08, 0x21, 0xea, 0xaa, 0x2d, 0x1d, 0xc8, 0x29, 0x3a, 0x04, 0x56, 0x63, 0x66, 0x86, 0x0d,
    0x61, 0x2a, 0xe1, 0x66, 0x22, 0xe1, 0xa1, 0x2b, 0x61, 0xa5, 0x23, 0x61, 0xa7, 0x2a, 0xe1, 0x44, 0x45, 0x82,
    0x87, 0x2a, 0x21, 0x42, 0x91, 0x90, 0x91, 0x49, 0x50, 0x88, 0x24, 0xa8, 0x78, 0x92, 0xac, 0xe1, 0x74, 0xe2,
    0x41, 0x6a, 0xa7, 0xb0, 0x34, 0xd4, 0x53, 0xd8, 0x0a, 0x6b, 0x02, 0xa7, 0x48, 0x8f, 0xf1, 0xab, 0x2d, 0x7d,
    0x77, 0xd5, 0xff, 0x7f, 0xc5, 0xf8, 0xdf, 0xf4, 0x2e, 0x2e, 0x19, 0x7b, 0x87, 0x87, 0x41, 0xab, 0xc5, 0x0a,
    0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82
};

// A null window gives a null host.
HostWindow* hostWindowOf(KWindow* window) { return window ? static_cast<HostWindow*>(window->windowHandle()) : nullptr; }

// Both coordinates stay 0 when no host is attached.
void clientPointer(int* x, int* y) {
  *x = *y = 0;
  if (HostWindow* host = hostWindowOf(g_input.window)) host->pointerPosition(x, y);
}

}  // namespace

// False when no host is attached.
bool virtualKeyHeld(uint32_t virtualKey) {
  HostWindow* host = hostWindowOf(g_input.window);
  return host && host->virtualKeyDown(virtualKey);
}

namespace {

// Keyboard mode: the held arrow keys move one coordinate of the virtual cursor, kept within 10 .. high.
int keyboardAxis(int32_t& value, uint32_t lessKey, uint32_t moreKey, int high) {
  // The speed is truncated, so 1.5 moves 1 per call and anything below 1 never moves. The less key
  // wins over the more key. With a game width of 800 the value is kept within 10 to 790.
  int step = static_cast<int>(g_input.cursorSpeed);
  if (virtualKeyHeld(lessKey)) value -= step;
  else if (virtualKeyHeld(moreKey)) value += step;
  if (value > high) value = high;
  if (value < 10) value = 10;
  return value;
}

// Mouse mode: a client coordinate (the emulated one under touch emulation) in game units, truncated.
int mouseAxis(int client, int emulated, int offset, float scale) {
  if (g_input.touchEmulation) client = emulated;
  // Example: client 300, offset 60, scale 0.5 gives (300 - 60) * 0.5 = 120.
  return static_cast<int>(static_cast<float>(client - offset) * scale);
}

}  // namespace

int mouseX() {
  if (!g_input.window) return 0;
  // Each call in keyboard mode moves the virtual cursor again.
  if (!g_input.mouseMode)
    return keyboardAxis(g_input.virtualX, HW_VK_LEFT, HW_VK_RIGHT, g_input.window->gameWidth() - 10);
  int x, y;
  clientPointer(&x, &y);
  return mouseAxis(x, g_input.emulatedX, g_input.offsetX, g_input.scaleX);
}

int mouseY() {
  if (!g_input.window) return 0;
  if (!g_input.mouseMode) {
    keyboardAxis(g_input.virtualY, HW_VK_UP, HW_VK_DOWN, g_input.window->gameHeight() - 10);
    // Moves the real pointer to the virtual cursor, using virtualX as mouseX last left it.
    warpPointer(g_input.virtualX, g_input.virtualY);
    return g_input.virtualY;
  }
  int x, y;
  clientPointer(&x, &y);
  return mouseAxis(y, g_input.emulatedY, g_input.offsetY, g_input.scaleY);
}

bool mouseButtonDown() {
  // latchedLeft counts as held in every mode.
  if (g_input.touchEmulation) return g_input.emulatedButton || g_input.latchedLeft;
  if (g_input.latchedLeft) return true;
  // In keyboard mode, Return stands for the button.
  if (!g_input.mouseMode) return virtualKeyHeld(HW_VK_RETURN);
  HostWindow* host = hostWindowOf(g_input.window);
  return host && host->mouseButtonDown(1);
}

int revealPointer() {
  g_input.pointerHidden = false;
  // Calls hostShowPointer until the count it returns is non-negative, undoing any number of
  // earlier hides, and returns the final count.
  int count = hostPointerShowCount();
  while (count < 0) count = hostShowPointer(true);
  return count;
}

int concealPointer() {
  g_input.pointerHidden = true;
  // The mirror of revealPointer: hides until the count is negative.
  int count = hostPointerShowCount();
  while (count >= 0) count = hostShowPointer(false);
  return count;
}

void warpPointer(int gameX, int gameY) {
  HostWindow* host = hostWindowOf(g_input.window);
  if (!host) return;
  // The inverse of mouseAxis: game 120 with scale 0.5 and offset 60 gives 120 / 0.5 + 60 = 300.
  int x = static_cast<int>(static_cast<float>(gameX) / g_input.scaleX + static_cast<float>(g_input.offsetX));
  int y = static_cast<int>(static_cast<float>(gameY) / g_input.scaleY + static_cast<float>(g_input.offsetY));
  host->warpPointer(x, y);
}

// Codes above 255, and codes missing from keyTable, give 100.
uint32_t keyIndexOfVirtualKey(uint32_t virtualKey) {
  if (virtualKey > 255) return 100;
  return static_cast<uint32_t>(g_input.reverseKeys[virtualKey]);
}

namespace {
// Fills reverseKeys during static initialization so that keyIndexOfVirtualKey works before
// initInput. g_input is defined earlier in this file, so it is constructed first.
struct ReverseTableInit {
  ReverseTableInit() {
    for (int& entry : g_input.reverseKeys) entry = 100;
    for (int i = 0; i <= 100; ++i)
      if (keyTable[i] >= 0) g_input.reverseKeys[keyTable[i]] = i;
  }
} reverseTableInit;
}  // namespace

void initInput(KWindow* window) {
  // Every entry is reset to 100, then the keyTable entries are written; the -1 at index 100 is
  // skipped.
  for (int& entry : g_input.reverseKeys) entry = 100;
  for (int i = 0; i <= 100; ++i)
    if (keyTable[i] >= 0) g_input.reverseKeys[keyTable[i]] = i;
  g_input.wheelDelta = 0;
  g_input.window = window;
  g_input.offsetX = g_input.offsetY = 0;
  g_input.scaleX = g_input.scaleY = 1.0f;
  // The virtual cursor starts at 500,500, in mouse mode with an identity mapping.
  g_input.virtualX = g_input.virtualY = 500;
  g_input.mouseMode = true;
  g_input.cursorSpeed = 1.0f;
  // Any earlier cursor graphic is deleted so that repeated calls do not leak it.
  delete g_input.cursorGraphic;
  g_input.cursorGraphic = createGraphic();
  if (g_input.cursorGraphic) {
    g_input.cursorGraphic->setSmoothing(true);
    // The ".png" name selects the decoder for the embedded bytes.
    g_input.cursorGraphic->loadImageMemory(".png", cursorPng, sizeof cursorPng, 0);
  }
}

void shutdownInput() {
  delete g_input.cursorGraphic;
  g_input.cursorGraphic = nullptr;
  g_input.window = nullptr;
}

bool setPointerMapping(int offsetX, int offsetY, float scaleX, float scaleY) {
  // Exact comparison, so any change to a float counts as a change.
  bool changed = offsetX != g_input.offsetX || offsetY != g_input.offsetY || scaleX != g_input.scaleX ||
                 scaleY != g_input.scaleY;
  g_input.offsetX = offsetX;
  g_input.offsetY = offsetY;
  g_input.scaleX = scaleX;
  g_input.scaleY = scaleY;
  return changed;
}

int pointerGameX() {
  if (!g_input.window) return 0;
  if (!g_input.mouseMode) return g_input.virtualX;
  int x, y;
  clientPointer(&x, &y);
  // The 0.5 samples the pixel centre before scaling: x 300 with offset 60 and scale 0.5 gives
  // 120.25, truncated to 120. This ignores touch emulation and does not move the virtual cursor.
  return static_cast<int>((static_cast<float>(x) + 0.5f - static_cast<float>(g_input.offsetX)) * g_input.scaleX);
}

int pointerGameY() {
  if (!g_input.window) return 0;
  if (!g_input.mouseMode) return g_input.virtualY;
  int x, y;
  clientPointer(&x, &y);
  return static_cast<int>((static_cast<float>(y) + 0.5f - static_cast<float>(g_input.offsetY)) * g_input.scaleY);
}

void drawSoftwareCursor() {
  KGraphic* cursor = g_input.cursorGraphic;
  if (!cursor || !g_input.window) return;
  g_input.window->resetView();
  // One pixel up and left of the pointer, cut down to 16 bits for drawing.
  int16_t x = static_cast<int16_t>(pointerGameX() - 1);
  int16_t y = static_cast<int16_t>(pointerGameY() - 1);
  cursor->drawBlended(0, 0, cursor->imageWidth(), cursor->imageHeight(), x, y, false, false);
}
