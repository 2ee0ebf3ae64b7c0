// The window's message procedure: window messages become KWindowEvent records for the game's callback;
// closing, system keys, power events, focus and pointer visibility; touch emulation.
#include <cstring>

#include "platform/KInput.h"
#include "platform/KSystem.h"
#include "platform/KWindowD3D9.h"

namespace {

// Touch-emulation state (process-wide).
struct GestureState {
  // Set from a left press (gesture begin) until a left release or a deactivation (gesture end).
  // Pointer moves become drag gestures only while it is set.
  bool active = false;
  // The position of the previous gesture event, passed as the previous position of the next move
  // or end phase. It is -1 when no gesture runs.
  int lastX = -1, lastY = -1;
  // The frameClock value of the last left press not yet paired into a double tap. It is reset to
  // -1 after a double tap, so a third quick press starts a new pair instead of tapping again.
  int lastPressTime = -1;
  // The units of gestureTick's elapsed value left before the delayed button-up after a gesture end
  // is sent. It is -1 when nothing is pending.
  int deferredRemaining = -1;
  int deferredX = 0, deferredY = 0;
  // The number of double-click events gestureAfterDispatch still has to send. Each quick second
  // press adds one.
  int doubleClickReplays = 0;
};

// A single instance shared by every KWindowD3D9 object, since it lives at namespace scope.
GestureState gesture;

// Calls hostShowPointer(true) until the returned show count is no longer negative. For example, a
// count of -2 takes two calls.
void showSystemPointer() {
  int count = hostPointerShowCount();
  while (count < 0) count = hostShowPointer(true);
}

// The mirror of showSystemPointer: lowers the count until it is negative. For example, a count of
// 1 takes two calls (0, then -1).
void hideSystemPointer() {
  int count = hostPointerShowCount();
  while (count >= 0) count = hostShowPointer(false);
}

// Turns an event at its position into a gesture event of a phase.
void toGesture(KWindowEvent* event, uint32_t phase, int previousX, int previousY) {
  event->type = KEV_DRAG_GESTURE;
  event->gesturePhase = phase;
  // The three gesture words hold the same constants for every gesture phase.
  event->gestureWord1 = 1;
  event->gestureWord2 = 0;
  event->gestureWord3 = 1;
  // The gesture position is the event's current pointer position. gestureBeforeDispatch zeroes x
  // and y afterwards, so only the gesture fields carry the point.
  event->gestureX = event->x;
  event->gestureY = event->y;
  event->previousX = previousX;
  event->previousY = previousY;
}

}  // namespace

void KWindowD3D9::setMessageHook(KWindowMessageHook hook) { messageHook = hook; }

void KWindowD3D9::setEventCallback(KWindowEventCallback callback) { eventCallback = callback; }

intptr_t KWindowD3D9::windowProcedure(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  KWindowD3D9* owner = g_currentWindow;
  // Messages for any window other than the attached one's hwnd build no events and get 0.
  if (!owner || owner->hwnd != window) return 0;  // not attached yet: default handling
  return owner->handleMessage(message, wParam, lParam);
}

// Sends a zero-filled event of `type` at a position.
void KWindowD3D9::sendSimpleEvent(int type, int x, int y, uint32_t button) {
  // Without a callback nothing is built, so the touch emulation's synthesized events are dropped.
  if (!eventCallback) return;
  KWindowEvent event;
  memset(&event, 0, sizeof event);
  event.type = type;
  event.keyIndex = 100;
  event.x = x;
  event.y = y;
  event.button = button;
  eventCallback(&event);
}

intptr_t KWindowD3D9::handleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  KWindowEvent event;
  memset(&event, 0, sizeof event);
  event.keyIndex = 100;
  // A hook returning false skips event building and dispatch. The window-level switch below still
  // runs.
  bool build = !messageHook || messageHook(hwnd, message, wParam, lParam);
  if (build) {
    switch (message) {
      case HW_WM_ACTIVATE:
        // Full screen reports activation from this message, while windowed mode uses the focus
        // messages below, so each mode reports it from one source. The activation state is the low
        // word of wParam.
        if (fullScreen) event.type = (wParam & 0xFFFF) == HW_WA_INACTIVE ? KEV_DEACTIVATED : KEV_ACTIVATED;
        break;
      case HW_WM_SETFOCUS:
        if (!fullScreen) {
          event.type = KEV_ACTIVATED;
          // When the game hides the pointer, regaining focus hides the system pointer again.
          // Losing focus shows it, so it is visible outside the window.
          if (g_input.pointerHidden) hideSystemPointer();
        }
        break;
      case HW_WM_KILLFOCUS:
        if (!fullScreen) {
          event.type = KEV_DEACTIVATED;
          // Releases pointer clipping so the pointer can leave the window once focus is gone.
          if (hwnd) hwnd->clipPointer(false);
          if (g_input.pointerHidden) showSystemPointer();
          skipNextWait = 1;
        }
        break;
      case HW_WM_CONTEXTMENU:
        event.type = KEV_CONTEXT_MENU;
        break;
      case HW_WM_KEYDOWN:
        event.type = KEV_KEY_DOWN;
        event.virtualKey = static_cast<uint32_t>(wParam);
        event.keyIndex = keyIndexOfVirtualKey(static_cast<uint32_t>(wParam));
        // Bits 16 to 23 of the key-down lParam hold the scan code.
        event.keyCode = static_cast<uint8_t>((static_cast<uint32_t>(lParam) >> 16) & 0xFF);
        break;
      case HW_WM_KEYUP:
        event.type = KEV_KEY_UP;
        event.keyIndex = keyIndexOfVirtualKey(static_cast<uint32_t>(wParam));
        event.virtualKey = static_cast<uint32_t>(wParam);
        // Key up stores the low byte of the virtual key, not the scan code that key down stores.
        event.keyCode = static_cast<uint8_t>(wParam & 0xFF);
        if (event.keyIndex == 97 && fullScreen) copyBackBufferToClipboard();
        break;
      case HW_WM_CHAR:
        // A character below 256 first goes out as a separate KEV_CHAR_ANSI event with the
        // character in keyCode. The message then continues as KEV_CHAR with the full value. For
        // example, 65 yields both events, while 300 yields only KEV_CHAR.
        if (wParam < 256 && eventCallback) {
          KWindowEvent ansi = event;
          ansi.type = KEV_CHAR_ANSI;
          ansi.keyCode = static_cast<uint8_t>(wParam);
          eventCallback(&ansi);
        }
        event.type = KEV_CHAR;
        event.character = static_cast<uint32_t>(wParam);
        break;
      case HW_WM_MENUCHAR:
        // Returns at once: no event is dispatched and the window-level switch is skipped.
        return 0x10000;
      case HW_WM_MOUSEMOVE:
        event.type = KEV_POINTER_MOVE;
        break;
      case HW_WM_LBUTTONDOWN:
      case HW_WM_RBUTTONDOWN:
      case HW_WM_MBUTTONDOWN:
      case HW_WM_LBUTTONUP:
      case HW_WM_RBUTTONUP:
      case HW_WM_MBUTTONUP:
      case HW_WM_LBUTTONDBLCLK:
      case HW_WM_RBUTTONDBLCLK:
      case HW_WM_MBUTTONDBLCLK: {
        // Three messages per button, in the order down, up, double click.
        uint32_t offset = message - HW_WM_LBUTTONDOWN;
        static const uint32_t buttons[3] = {1, 2, 3};
        static const int32_t types[3] = {KEV_BUTTON_DOWN, KEV_BUTTON_UP, KEV_DOUBLE_CLICK};
        event.button = buttons[offset / 3];
        event.type = types[offset % 3];
        if (offset % 3 == 0) {
          // Only a press (offset % 3 == 0) sets a latch, never a release or a double click. The
          // middle button has no latch.
          if (event.button == 1) g_input.latchedLeft = 1;
          if (event.button == 2) g_input.latchedRight = 1;
        }
        break;
      }
      case HW_WM_MOUSEWHEEL:
        event.type = KEV_WHEEL;
        // The high word of wParam is read as signed 16-bit, so a turn the other way gives a
        // negative delta. g_input keeps the last delta.
        event.wheelDelta = static_cast<int16_t>((wParam >> 16) & 0xFFFF);
        g_input.wheelDelta = event.wheelDelta;
        break;
      case HW_WM_POWERBROADCAST:
        if (wParam == HW_PBT_APMSUSPEND) {
          // In full screen the window is minimised before the suspend event goes out.
          if (fullScreen) minimiseWindow();
          event.type = KEV_SUSPEND;
        } else if (wParam == HW_PBT_APMRESUMEAUTOMATIC) {
          event.type = KEV_RESUME;
        } else if (wParam == HW_PBT_APMQUERYSUSPEND) {
          // The query is answered here, before dispatch and the window-level switch. It gives one
          // value when in full screen with focus, and 1 otherwise.
          return fullScreen && hwnd && hwnd->hasFocus() ? 0x424D5144 : 1;
        }
        break;
      default:
        break;
    }
    // These fields are filled after the switch for every message, so each event carries the
    // current pointer position in game coordinates whatever its type.
    event.message = message;
    event.x = pointerGameX();
    event.y = pointerGameY();
    event.lParam = static_cast<int32_t>(lParam);

    // The dispatch below uses this local copy of the callback throughout.
    if (KWindowEventCallback callback = eventCallback) {
      if (touchEmulation_) {
        gestureBeforeDispatch(&event, callback);
        // g_input mirrors the emulated touch: the position follows each gesture event, and the
        // button counts as held from phase 0 until phase 2.
        if (event.type == KEV_DRAG_GESTURE) {
          g_input.emulatedX = event.gestureX;
          g_input.emulatedY = event.gestureY;
          if (event.gesturePhase == 0) g_input.emulatedButton = true;
          if (event.gesturePhase == 2) g_input.emulatedButton = false;
        }
      }
      // A double click is preceded by a synthesized button down. The game then sees down, up,
      // down, double click for a fast second click. With touch emulation on, the double click has
      // already become a gesture, so this does not apply.
      if (event.type == KEV_DOUBLE_CLICK) {
        KWindowEvent press = event;
        press.type = KEV_BUTTON_DOWN;
        callback(&press);
      }
      if (event.type != KEV_NONE) {
        // A callback that returns false makes this return 0 at once. That skips
        // gestureAfterDispatch and the window-level switch, including the quit request on close.
        if (!callback(&event)) return 0;
        if (touchEmulation_) gestureAfterDispatch(&event, callback);
      }
    }
  }

  switch (message) {
    case HW_WM_CLOSE:
    case HW_WM_DESTROY:
      // Both close and destroy request quit and post the quit message. They return 1 rather than
      // falling through to default handling.
      setQuitRequested(true);
      if (hwnd) hwnd->postQuit();
      return 1;
    case HW_WM_NCMOUSEMOVE:
      // pointerOverFrame records that the pointer is over the non-client frame. The show and hide
      // calls therefore happen once per crossing, not on every move.
      if (!fullScreen && !pointerOverFrame) {
        if (g_input.pointerHidden) showSystemPointer();
        pointerOverFrame = 1;
      }
      break;
    case HW_WM_MOUSEMOVE:
      // Back over the client area, the pointer is hidden again only while the window is the active
      // foreground window.
      if (!fullScreen && pointerOverFrame && isForegroundActive()) {
        if (g_input.pointerHidden) hideSystemPointer();
        pointerOverFrame = 0;
      }
      break;
    case HW_WM_SYSCOMMAND: {
      uint32_t command = static_cast<uint32_t>(wParam & 0xFFF0);
      // The low four bits of wParam are masked off before comparing. A keyboard-menu command with
      // lParam below 0x10000 is swallowed in every mode. In full screen, all keyboard-menu,
      // screen-saver and monitor-power commands are swallowed.
      if (command == HW_SC_KEYMENU && lParam < 0x10000) return 0;
      if (fullScreen && (command == HW_SC_KEYMENU || command == HW_SC_SCREENSAVE || command == HW_SC_MONITORPOWER))
        return 0;
      break;
    }
    default:
      break;  // thumbnails and live previews: the desktop offers none here
  }
  return 0;  // default handling
}

// ---- Touch emulation -------------------------------------------------------------------------------------

void KWindowD3D9::gestureBeforeDispatch(KWindowEvent* event, KWindowEventCallback callback) {
  (void)callback;
  // Only a left press or left double click begins a gesture. Other buttons are dropped as
  // KEV_NONE.
  if (event->type == KEV_BUTTON_DOWN || event->type == KEV_DOUBLE_CLICK) {
    if (event->button != 1) {
      event->type = KEV_NONE;
      return;
    }
    // A new press while a gesture or a delayed release is pending flushes it first. It sends the
    // release at the deferred position and a move to (-1000, -1000), the same pair gestureTick
    // sends.
    if (gesture.active || gesture.deferredRemaining >= 0) {
      gesture.active = false;
      gesture.deferredRemaining = -1;
      sendSimpleEvent(KEV_BUTTON_UP, gesture.deferredX, gesture.deferredY, 1);
      sendSimpleEvent(KEV_POINTER_MOVE, -1000, -1000, 1);
    }
    int x = event->x, y = event->y;
    toGesture(event, 0, -1, -1);
    event->x = event->y = 0;
    gesture.active = true;
    gesture.lastX = x;
    gesture.lastY = y;
    int now = frameClock();
    // A second press within 500 frameClock units sends KEV_DOUBLE_TAP at once and queues a double
    // click for after dispatch, then forgets the press time. Example: presses at 1000 and 1300
    // tap, and a third at 1400 only records 1400.
    if (gesture.lastPressTime != -1 && now - gesture.lastPressTime < 500) {
      if (eventCallback) {
        KWindowEvent tap;
        memset(&tap, 0, sizeof tap);
        tap.type = KEV_DOUBLE_TAP;
        tap.keyIndex = 100;
        tap.gestureX = x;
        tap.gestureY = y;
        eventCallback(&tap);
      }
      ++gesture.doubleClickReplays;
      gesture.lastPressTime = -1;
    } else {
      gesture.lastPressTime = now;
    }
    return;
  }
  // Moves outside a gesture pass through unchanged as plain pointer moves.
  if (event->type == KEV_POINTER_MOVE && gesture.active) {
    toGesture(event, 1, gesture.lastX, gesture.lastY);
    gesture.lastX = event->gestureX;
    gesture.lastY = event->gestureY;
    event->x = event->y = 0;
    return;
  }
  bool release = event->type == KEV_BUTTON_UP;
  // A left release or a deactivation ends a running gesture with phase 2, reporting the last
  // gesture position as the previous one.
  if ((release && event->button == 1 && gesture.active) || (event->type == KEV_DEACTIVATED && gesture.active)) {
    toGesture(event, 2, gesture.lastX, gesture.lastY);
    gesture.active = false;
    gesture.lastX = gesture.lastY = -1;
    return;
  }
  // Releases that ended no gesture (other buttons, or left with none running) are dropped.
  if (release) event->type = KEV_NONE;
}

// Replays a gesture the game has just seen as ordinary mouse events. Begin becomes left down plus
// a move, move becomes a move, and end becomes a release delayed by 20 units that gestureTick
// counts down. The switch reads gesturePhase after the game may have changed it, and unknown
// phases send nothing.
void KWindowD3D9::gestureAfterDispatch(KWindowEvent* event, KWindowEventCallback callback) {
  (void)callback;
  if (event->type == KEV_DRAG_GESTURE) {
    switch (event->gesturePhase) {
      case 0:
        sendSimpleEvent(KEV_BUTTON_DOWN, event->gestureX, event->gestureY, 1);
        sendSimpleEvent(KEV_POINTER_MOVE, event->gestureX, event->gestureY, 0);
        break;
      case 1:
        sendSimpleEvent(KEV_POINTER_MOVE, event->gestureX, event->gestureY, 0);
        break;
      case 2:
        gesture.deferredX = event->gestureX;
        gesture.deferredY = event->gestureY;
        gesture.deferredRemaining = 20;
        break;
      default:
        break;
    }
  }
  // Queued double clicks go out after the dispatched event, usually the press that queued them. If
  // the callback rejected that press, they wait for the next dispatched event and use its gesture
  // position.
  for (; gesture.doubleClickReplays > 0; --gesture.doubleClickReplays)
    sendSimpleEvent(KEV_DOUBLE_CLICK, event->gestureX, event->gestureY, 1);
}

void KWindowD3D9::gestureTick(int elapsed, KWindowEventCallback callback) {
  // gestureTick subtracts elapsed until the countdown is reached. Example: with 20 remaining and
  // ticks of 8, the counter goes to 12, then 4, and the release goes out on the third tick.
  if (gesture.deferredRemaining < 0) return;
  if (elapsed < gesture.deferredRemaining) {
    gesture.deferredRemaining -= elapsed;
    return;
  }
  // The pending release is cleared before the callback check, so without a callback it is dropped
  // rather than kept. The events themselves go through eventCallback, not the callback argument.
  gesture.deferredRemaining = -1;
  if (!callback) return;
  sendSimpleEvent(KEV_BUTTON_UP, gesture.deferredX, gesture.deferredY, 1);
  sendSimpleEvent(KEV_POINTER_MOVE, -1000, -1000, 1);
}
