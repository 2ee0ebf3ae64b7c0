// Input state of the game window: the pointer mapping between client pixels and game coordinates, pointer
// and button polling, the keyboard-driven cursor, the system pointer's visibility, the key table and the
// software cursor. Main thread only; one window at a time.
#pragma once

#include <cstdint>

class KWindow;
class KGraphic;

// Engine key numbering: virtual key of each key index 0-100 (-1: none). Index 100 means no key.
extern const int32_t keyTable[101];

struct KInputState {
  KWindow* window = nullptr;  // the input window, null before one opened and after it closed
  int32_t offsetX = 0, offsetY = 0;
  float scaleX = 1.0f, scaleY = 1.0f;  // game units per view pixel
  bool mouseMode = true;               // false: keyboard-driven cursor
  float cursorSpeed = 1.0f;
  int32_t virtualX = 500, virtualY = 500;
  bool pointerHidden = false;
  uint8_t latchedLeft = 0, latchedRight = 0;  // cleared at the end of each logic tick of the content in play
  int32_t wheelDelta = 0;
  bool touchEmulation = false;
  int32_t emulatedX = 0, emulatedY = 0;
  bool emulatedButton = false;
  int32_t reverseKeys[256] = {};
  KGraphic* cursorGraphic = nullptr;  // owned
};

extern KInputState g_input;

int mouseX();
int mouseY();
bool mouseButtonDown();
int revealPointer();
int concealPointer();
void warpPointer(int gameX, int gameY);
uint32_t keyIndexOfVirtualKey(uint32_t virtualKey);
void initInput(KWindow* window);
// Stores the mapping; true when any value changed.
bool setPointerMapping(int offsetX, int offsetY, float scaleX, float scaleY);
int pointerGameX();
int pointerGameY();
void drawSoftwareCursor();
// Deletes the cursor graphic and forgets the input window (window shutdown).
void shutdownInput();
// True while the virtual key is held (the window's key state).
bool virtualKeyHeld(uint32_t virtualKey);
