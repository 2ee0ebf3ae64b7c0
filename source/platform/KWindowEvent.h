// The event record the game window hands to the game's event callback.
#pragma once

#include <cstdint>

enum KWindowEventType : int32_t {
  KEV_NONE = 0,
  KEV_POINTER_MOVE = 1,
  KEV_BUTTON_UP = 2,
  KEV_BUTTON_DOWN = 3,
  KEV_CHAR_ANSI = 5,
  KEV_KEY_DOWN = 6,
  KEV_KEY_UP = 7,
  KEV_DOUBLE_CLICK = 8,
  KEV_WHEEL = 11,
  KEV_CONTEXT_MENU = 12,
  KEV_ACTIVATED = 13,
  KEV_DEACTIVATED = 14,
  KEV_SUSPEND = 16,
  KEV_RESUME = 17,
  KEV_CHAR = 50,
  KEV_DRAG_GESTURE = 100,
  KEV_DOUBLE_TAP = 106,
};

// Zero-filled before use; positions are game coordinates.
struct KWindowEvent {
  int32_t type;
  int32_t x, y;
  uint32_t button;      // 1 left, 2 right, 3 middle
  int16_t wheelDelta;   // high word of the wheel message's wParam
  uint8_t keyCode;      // key down: scan code; key up: low byte of the virtual key; type 5: the character
  uint32_t virtualKey;
  uint32_t message;     // the window message number
  uint32_t keyIndex;    // engine key index (keyTable), 100 when none
  int32_t lParam;
  uint32_t character;   // type 50
  uint32_t gesturePhase;  // 0 begin, 1 move, 2 end; the game may overwrite it with its answer
  uint32_t gestureWord1, gestureWord2, gestureWord3;
  int32_t gestureX, gestureY;
  int32_t previousX, previousY;
  float reservedA[6];
  uint32_t reservedB[2];
  float reservedC[4];
};

using KWindowEventCallback = bool (*)(KWindowEvent* event);
// Called first with every window message; false suppresses the event for that message.
using KWindowMessageHook = bool (*)(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
