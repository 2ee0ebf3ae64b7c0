// Window messages to KWindowEvent records: key, character, button, wheel, focus, power and close handling,
// the host's translation of keys and text, and touch emulation.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/window/HostWindow.h"
#include "platform/KInput.h"
#include "platform/KPixelImage.h"
#include "platform/KSystem.h"
#include "platform/KWindowD3D9.h"

namespace {

std::vector<KWindowEvent> received;
bool callbackAnswer = true;

bool record(KWindowEvent* event) {
  received.push_back(*event);
  return callbackAnswer;
}

int fakeNow = 0;
int fakeClock() { return fakeNow; }

struct Expected {
  int type;
  uint32_t button;
};

class MessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    received.clear();
    callbackAnswer = true;
    window.setEventCallback(record);
  }
  KWindowD3D9 window;  // not opened: messages are handled without a device
};

std::vector<int> typesOf(const std::vector<KWindowEvent>& events) {
  std::vector<int> types;
  for (const KWindowEvent& e : events) types.push_back(e.type);
  return types;
}

TEST_F(MessagesTest, TypingALetterGivesKeyDownAnsiCharacterCharacterKeyUp) {
  // Key down carries the scan code (bits 16-23 of lParam), key up the low byte of the virtual key.
  window.handleMessage(HW_WM_KEYDOWN, 'A', 0x001E0001);
  window.handleMessage(HW_WM_CHAR, 'a', 0x001E0001);
  window.handleMessage(HW_WM_KEYUP, 'A', static_cast<intptr_t>(0xC01E0001u));
  ASSERT_EQ(typesOf(received), (std::vector<int>{KEV_KEY_DOWN, KEV_CHAR_ANSI, KEV_CHAR, KEV_KEY_UP}));
  EXPECT_EQ(received[0].keyIndex, 25u);
  EXPECT_EQ(received[0].virtualKey, static_cast<uint32_t>('A'));
  EXPECT_EQ(received[0].keyCode, 0x1E);
  EXPECT_EQ(received[0].message, HW_WM_KEYDOWN);
  EXPECT_EQ(received[1].keyCode, 97);
  EXPECT_EQ(received[1].message, 0u);  // the copy leaves before the position and message are filled
  EXPECT_EQ(received[1].x, 0);
  EXPECT_EQ(received[2].character, 97u);
  EXPECT_EQ(received[2].keyIndex, 100u);
  EXPECT_EQ(received[3].keyIndex, 25u);
  EXPECT_EQ(received[3].keyCode, 'A');
}

TEST_F(MessagesTest, ShiftAndControlHaveNoKeyIndexButTheirSidedKeysDo) {
  window.handleMessage(HW_WM_KEYDOWN, HW_VK_SHIFT, 0x002A0001);
  window.handleMessage(HW_WM_KEYDOWN, HW_VK_CONTROL, 0x001D0001);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].keyIndex, 100u);
  EXPECT_EQ(received[1].keyIndex, 100u);
  EXPECT_EQ(keyIndexOfVirtualKey(HW_VK_LSHIFT), 5u);
  EXPECT_EQ(keyIndexOfVirtualKey(HW_VK_RCONTROL), 8u);
}

TEST_F(MessagesTest, KeyIndexTable) {
  struct {
    uint32_t virtualKey;
    uint32_t index;
  } cases[] = {{HW_VK_LEFT, 0},  {HW_VK_SPACE, 4},   {HW_VK_F1, 10},      {HW_VK_F12, 21}, {HW_VK_ESCAPE, 24},
               {'Z', 50},        {'0', 51},          {HW_VK_NUMPAD0 + 9, 70}, {HW_VK_SCROLL, 81},
               {HW_VK_OEM_7, 92}, {HW_VK_SNAPSHOT, 97}, {HW_VK_NEXT, 99}, {300, 100},   {HW_VK_LBUTTON, 100}};
  for (const auto& c : cases) EXPECT_EQ(keyIndexOfVirtualKey(c.virtualKey), c.index) << c.virtualKey;
}

TEST_F(MessagesTest, CharacterAbove255GivesOnlyTheWideEvent) {
  window.handleMessage(HW_WM_CHAR, 0x20AC, 1);
  ASSERT_EQ(typesOf(received), std::vector<int>{KEV_CHAR});
  EXPECT_EQ(received[0].character, 0x20ACu);
}

TEST_F(MessagesTest, ButtonsAndDoubleClicks) {
  g_input.latchedLeft = g_input.latchedRight = 0;
  window.handleMessage(HW_WM_LBUTTONDOWN, HW_MK_LBUTTON, 0);
  window.handleMessage(HW_WM_LBUTTONUP, 0, 0);
  window.handleMessage(HW_WM_LBUTTONDBLCLK, HW_MK_LBUTTON, 0);
  window.handleMessage(HW_WM_RBUTTONDOWN, HW_MK_RBUTTON, 0);
  window.handleMessage(HW_WM_MBUTTONUP, 0, 0);
  window.handleMessage(HW_WM_MBUTTONDBLCLK, 0, 0);
  const Expected expected[] = {{KEV_BUTTON_DOWN, 1}, {KEV_BUTTON_UP, 1},   {KEV_BUTTON_DOWN, 1}, {KEV_DOUBLE_CLICK, 1},
                               {KEV_BUTTON_DOWN, 2}, {KEV_BUTTON_UP, 3},   {KEV_BUTTON_DOWN, 3}, {KEV_DOUBLE_CLICK, 3}};
  ASSERT_EQ(received.size(), std::size(expected));
  for (size_t i = 0; i < received.size(); ++i) {
    EXPECT_EQ(received[i].type, expected[i].type) << i;
    EXPECT_EQ(received[i].button, expected[i].button) << i;
  }
  EXPECT_EQ(g_input.latchedLeft, 1);
  EXPECT_EQ(g_input.latchedRight, 1);
}

TEST_F(MessagesTest, WheelDeltaIsTheHighWordAndIsRemembered) {
  window.handleMessage(HW_WM_MOUSEWHEEL, static_cast<uintptr_t>(0xFF880000u), 0);  // -120
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].type, KEV_WHEEL);
  EXPECT_EQ(received[0].wheelDelta, -120);
  EXPECT_EQ(g_input.wheelDelta, -120);
}

TEST_F(MessagesTest, FocusMessagesDependOnTheMode) {
  window.fullScreen = 0;
  window.handleMessage(HW_WM_ACTIVATE, HW_WA_ACTIVE, 0);
  window.handleMessage(HW_WM_SETFOCUS, 0, 0);
  window.handleMessage(HW_WM_KILLFOCUS, 0, 0);
  EXPECT_EQ(typesOf(received), (std::vector<int>{KEV_ACTIVATED, KEV_DEACTIVATED}));
  EXPECT_EQ(window.skipNextWait, 1);
  received.clear();
  window.fullScreen = 1;
  window.handleMessage(HW_WM_SETFOCUS, 0, 0);
  window.handleMessage(HW_WM_KILLFOCUS, 0, 0);
  window.handleMessage(HW_WM_ACTIVATE, HW_WA_CLICKACTIVE, 0);
  window.handleMessage(HW_WM_ACTIVATE, HW_WA_INACTIVE, 0);
  EXPECT_EQ(typesOf(received), (std::vector<int>{KEV_ACTIVATED, KEV_DEACTIVATED}));
}

TEST_F(MessagesTest, PowerMessages) {
  window.handleMessage(HW_WM_POWERBROADCAST, HW_PBT_APMSUSPEND, 0);
  window.handleMessage(HW_WM_POWERBROADCAST, HW_PBT_APMRESUMEAUTOMATIC, 0);
  EXPECT_EQ(typesOf(received), (std::vector<int>{KEV_SUSPEND, KEV_RESUME}));
  // Without a window there is no focus, so a query is allowed even in full screen.
  window.fullScreen = 1;
  EXPECT_EQ(window.handleMessage(HW_WM_POWERBROADCAST, HW_PBT_APMQUERYSUSPEND, 0), 1);
  EXPECT_EQ(window.handleMessage(HW_WM_MENUCHAR, 0, 0), 0x10000);
}

TEST_F(MessagesTest, SystemKeysAreKeptFromTheMenu) {
  EXPECT_EQ(window.handleMessage(HW_WM_SYSCOMMAND, HW_SC_KEYMENU, 0), 0);
  window.fullScreen = 1;
  EXPECT_EQ(window.handleMessage(HW_WM_SYSCOMMAND, HW_SC_SCREENSAVE, 0), 0);
}

TEST_F(MessagesTest, CloseSetsQuitEvenWhenTheHookRefusesTheMessage) {
  window.setMessageHook([](void*, uint32_t, uintptr_t, intptr_t) { return false; });
  window.handleMessage(HW_WM_KEYDOWN, 'A', 0);
  EXPECT_TRUE(received.empty());
  EXPECT_EQ(window.handleMessage(HW_WM_CLOSE, 0, 0), 1);
  EXPECT_TRUE(window.quitRequested());
}

TEST_F(MessagesTest, ARefusingCallbackEndsTheMessage) {
  // With touch emulation, a delivered begin is answered with a press; a refused one is not.
  KWindowD3D9::setClockForTesting(fakeClock, nullptr);
  fakeNow += 100000;  // far from any earlier press
  window.setTouchEmulation(true);
  callbackAnswer = false;
  EXPECT_EQ(window.handleMessage(HW_WM_LBUTTONDOWN, HW_MK_LBUTTON, 0), 0);
  EXPECT_EQ(typesOf(received), std::vector<int>{KEV_DRAG_GESTURE});
  callbackAnswer = true;
  window.handleMessage(HW_WM_LBUTTONUP, 0, 0);
  window.gestureTick(1000, nullptr);  // drops the deferred release
  window.setTouchEmulation(false);
  KWindowD3D9::setClockForTesting(nullptr, nullptr);
}

TEST_F(MessagesTest, TouchEmulationTurnsAQuickSecondPressIntoADoubleTapAndOneReplayedDoubleClick) {
  KWindowD3D9::setClockForTesting(fakeClock, nullptr);
  window.setTouchEmulation(true);
  fakeNow += 100000;
  const int start = fakeNow;
  window.handleMessage(HW_WM_LBUTTONDOWN, HW_MK_LBUTTON, 0);
  window.handleMessage(HW_WM_MOUSEMOVE, HW_MK_LBUTTON, 0);
  window.handleMessage(HW_WM_LBUTTONUP, 0, 0);
  // begin, its answer (down, move); move, its answer (move); end (release deferred)
  EXPECT_EQ(typesOf(received), (std::vector<int>{KEV_DRAG_GESTURE, KEV_BUTTON_DOWN, KEV_POINTER_MOVE, KEV_DRAG_GESTURE,
                                                 KEV_POINTER_MOVE, KEV_DRAG_GESTURE}));
  EXPECT_EQ(received[0].gesturePhase, 0u);
  EXPECT_EQ(received[0].previousX, -1);
  EXPECT_EQ(received[0].gestureWord1, 1u);
  EXPECT_EQ(received[5].gesturePhase, 2u);
  received.clear();
  fakeNow = start + 200;
  window.handleMessage(HW_WM_LBUTTONDOWN, HW_MK_LBUTTON, 0);
  // The pending release goes first, then the begin, the double tap, the answer and one replayed double click.
  EXPECT_EQ(typesOf(received), (std::vector<int>{KEV_BUTTON_UP, KEV_POINTER_MOVE, KEV_DOUBLE_TAP, KEV_DRAG_GESTURE,
                                                 KEV_BUTTON_DOWN, KEV_POINTER_MOVE, KEV_DOUBLE_CLICK}));
  EXPECT_EQ(received[1].x, -1000);
  EXPECT_EQ(received[6].button, 1u);
  received.clear();
  // A third press does not chain into another double tap.
  window.handleMessage(HW_WM_LBUTTONUP, 0, 0);
  received.clear();
  fakeNow = start + 300;
  window.handleMessage(HW_WM_LBUTTONDOWN, HW_MK_LBUTTON, 0);
  for (const KWindowEvent& e : received) EXPECT_NE(e.type, KEV_DOUBLE_TAP);
  // Other buttons are swallowed.
  received.clear();
  window.handleMessage(HW_WM_RBUTTONDOWN, HW_MK_RBUTTON, 0);
  EXPECT_TRUE(received.empty());
  window.handleMessage(HW_WM_LBUTTONUP, 0, 0);
  window.gestureTick(1000, nullptr);
  window.setTouchEmulation(false);
  KWindowD3D9::setClockForTesting(nullptr, nullptr);
}

TEST_F(MessagesTest, GestureTickSendsTheDeferredReleaseAfterTwentyMilliseconds) {
  KWindowD3D9::setClockForTesting(fakeClock, nullptr);
  window.setTouchEmulation(true);
  fakeNow += 100000;
  window.handleMessage(HW_WM_LBUTTONDOWN, HW_MK_LBUTTON, 0);
  window.handleMessage(HW_WM_LBUTTONUP, 0, 0);
  received.clear();
  window.gestureTick(15, record);
  EXPECT_TRUE(received.empty());
  window.gestureTick(5, record);
  EXPECT_EQ(typesOf(received), (std::vector<int>{KEV_BUTTON_UP, KEV_POINTER_MOVE}));
  received.clear();
  window.gestureTick(100, record);
  EXPECT_TRUE(received.empty());
  window.setTouchEmulation(false);
  KWindowD3D9::setClockForTesting(nullptr, nullptr);
}

// ---- Through the host: SDL input turned into messages, as the scripted input feeds it ----

class HostInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    received.clear();
    callbackAnswer = true;
  }
  void TearDown() override {
    window.shutdownDevice();
    hostSetAutomation(HostAutomation());
  }
  void openWithScript(const std::string& script) {
    // One file per test: CTest runs the tests of this program side by side.
    path = std::string(HO_BINARY_DIR) + "/messages_test_input_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
    FILE* file = fopen(path.c_str(), "wb");
    fputs(script.c_str(), file);
    fclose(file);
    HostAutomation settings;
    settings.inputScriptPath = path;
    hostSetAutomation(settings);
    window.setEventCallback(record);
    ASSERT_TRUE(window.openGameWindow(320, 240, -1, true, "messages", 0));
  }
  KWindowD3D9 window;
  std::string path;
};

TEST_F(HostInputTest, ControlKeysGiveTheirCharactersAndTextGivesUtf16Units) {
  openWithScript("# control keys\n0 key Backspace\n0 key Tab\n0 key Return\n0 key Escape\n0 text \xC3\xA9\xF0\x9F\x98\x80\n");
  std::vector<uint32_t> characters;
  std::vector<uint32_t> downs;
  for (const KWindowEvent& e : received) {
    if (e.type == KEV_CHAR) characters.push_back(e.character);
    if (e.type == KEV_KEY_DOWN) downs.push_back(e.keyIndex);
  }
  EXPECT_EQ(characters, (std::vector<uint32_t>{8, 9, 13, 27, 0xE9, 0xD83D, 0xDE00}));
  EXPECT_EQ(downs, (std::vector<uint32_t>{22, 23, 7, 24}));
}

TEST_F(HostInputTest, ScriptedPressesAndWheelReachTheCallbackAtTheirFrame) {
  openWithScript("0 move 100 50\n1 down left\n1 up left\n1 down left\n2 wheel -2\n");
  // Frame 0 was pumped at opening.
  ASSERT_EQ(typesOf(received), std::vector<int>{KEV_POINTER_MOVE});
  EXPECT_EQ(received[0].x, 100);
  EXPECT_EQ(received[0].y, 50);
  received.clear();
  window.flipBackBuffer(false);
  EXPECT_EQ(typesOf(received),
            (std::vector<int>{KEV_BUTTON_DOWN, KEV_BUTTON_UP, KEV_BUTTON_DOWN, KEV_DOUBLE_CLICK}));
  received.clear();
  window.flipBackBuffer(false);
  ASSERT_EQ(typesOf(received), std::vector<int>{KEV_WHEEL});
  EXPECT_EQ(received[0].wheelDelta, -240);
}

TEST_F(HostInputTest, ControlLettersGiveControlCharacters) {
  openWithScript("1 key A\n");
  received.clear();
  window.hwnd->setKeyHeld(HW_VK_CONTROL, true);
  window.flipBackBuffer(false);
  window.hwnd->setKeyHeld(HW_VK_CONTROL, false);
  ASSERT_EQ(typesOf(received), (std::vector<int>{KEV_KEY_DOWN, KEV_CHAR_ANSI, KEV_CHAR}));
  EXPECT_EQ(received[0].keyIndex, 25u);
  EXPECT_EQ(received[0].keyCode, 0x1E);  // the scan code of A
  EXPECT_EQ(received[2].character, 1u);
  received.clear();
  window.flipBackBuffer(false);
  ASSERT_EQ(typesOf(received), std::vector<int>{KEV_KEY_UP});
  EXPECT_EQ(received[0].keyIndex, 25u);
}

// A scripted key stays held from its frame's pump to the next frame's, so that a keyboard polled once a
// frame sees it; pressed again in one frame, it is released and pressed again.
TEST_F(HostInputTest, AScriptedKeyIsHeldUntilTheNextFrame) {
  openWithScript("1 key Escape\n3 key Escape\n3 key Escape\n");
  EXPECT_FALSE(window.hwnd->virtualKeyDown(HW_VK_ESCAPE));
  received.clear();
  window.flipBackBuffer(false);  // frame 1
  EXPECT_TRUE(window.hwnd->virtualKeyDown(HW_VK_ESCAPE));
  EXPECT_EQ(typesOf(received), (std::vector<int>{KEV_KEY_DOWN, KEV_CHAR_ANSI, KEV_CHAR}));
  received.clear();
  window.flipBackBuffer(false);  // frame 2
  EXPECT_FALSE(window.hwnd->virtualKeyDown(HW_VK_ESCAPE));
  EXPECT_EQ(typesOf(received), std::vector<int>{KEV_KEY_UP});
  received.clear();
  window.flipBackBuffer(false);  // frame 3
  EXPECT_TRUE(window.hwnd->virtualKeyDown(HW_VK_ESCAPE));
  EXPECT_EQ(typesOf(received), (std::vector<int>{KEV_KEY_DOWN, KEV_CHAR_ANSI, KEV_CHAR, KEV_KEY_UP, KEV_KEY_DOWN, KEV_CHAR_ANSI,
                                                         KEV_CHAR}));
  received.clear();
  window.flipBackBuffer(false);
  EXPECT_FALSE(window.hwnd->virtualKeyDown(HW_VK_ESCAPE));
}

TEST_F(HostInputTest, F10ReachesNeitherTheGameNorTheMenu) {
  openWithScript("0 key F10\n0 key F9\n");
  // F10 is taken by the accelerator table and its release (with the next frame) is a system key; F9 arrives.
  ASSERT_EQ(typesOf(received), std::vector<int>{KEV_KEY_DOWN});
  EXPECT_EQ(received[0].keyIndex, 18u);
  received.clear();
  window.flipBackBuffer(false);
  ASSERT_EQ(typesOf(received), std::vector<int>{KEV_KEY_UP});
  EXPECT_EQ(received[0].keyIndex, 18u);
}

TEST_F(HostInputTest, ScriptedCloseAsksToQuit) {
  openWithScript("1 close\n");
  EXPECT_FALSE(window.quitRequested());
  window.flipBackBuffer(false);
  EXPECT_TRUE(window.quitRequested());
}

// The centre pixel of a PNG file as the decoder gives it; 0 when the file cannot be read.
uint32_t centrePixel(const std::string& path) {
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return 0;
  std::vector<unsigned char> bytes(1 << 20);
  size_t size = fread(bytes.data(), 1, bytes.size(), file);
  fclose(file);
  KPixelImage image;
  if (!image.decode(3, bytes.data(), size)) return 0;
  return image.pixels[(image.height / 2) * image.width + image.width / 2];
}

// Each "shot" line writes the frame presented as its frame number, whatever is drawn after it; the run goes
// on.
TEST_F(HostInputTest, ScriptedShotsWriteTheFrameOfTheirLine) {
  const std::string base = std::string(HO_BINARY_DIR) + "/messages_test_shot_";
  const std::string red = base + "red.png", blue = base + "blue.png";
  remove(red.c_str());
  remove(blue.c_str());
  openWithScript("1 shot " + red + "\n2 move 5 5\n2 shot " + blue + "\n");
  const float colours[3][3] = {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}};
  for (const auto& c : colours) {
    window.setClearColour(c[0], c[1], c[2], 1);
    window.setView(0, 0, 0, 1, true);
    window.flipBackBuffer(false);
  }
  EXPECT_FALSE(window.quitRequested());
  const uint32_t first = centrePixel(red), second = centrePixel(blue);
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  // Decoded words hold red in bits 16-23 and blue in bits 0-7.
  EXPECT_EQ(first & 0xFFFFFFu, 0xFF0000u);
  EXPECT_EQ(second & 0xFFFFFFu, 0x0000FFu);
}

// "draw off" drops the draw calls of the frames presented after its frame, until "draw on": the frame
// presented as 2 and the next are drawn, 3 and 4 are not, 5 is again; hostSetAutomation draws again.
TEST_F(HostInputTest, ScriptedDrawingStopsAndResumesAfterTheLinesFrames) {
  openWithScript("2 draw off\n4 draw on\n5 draw off\n");
  std::vector<bool> drawing;
  for (int i = 0; i < 5; ++i) {
    drawing.push_back(hostScriptDrawing());
    window.flipBackBuffer(false);
  }
  EXPECT_EQ(drawing, (std::vector<bool>{true, true, false, false, true}));
  EXPECT_FALSE(hostScriptDrawing());
  hostSetAutomation(HostAutomation());
  EXPECT_TRUE(hostScriptDrawing());
}

TEST(HostInputScript, AMalformedLineIsRefused) {
  const char* bad[] = {"0 move 1\n", "x down left\n", "0 down sideways\n", "0 key NoSuchKeyName\n", "0 jump\n",
                       "5 close\n2 close\n", "3 shot\n", "1 draw\n", "1 draw maybe\n"};
  for (const char* text : bad) {
    std::string path = std::string(HO_BINARY_DIR) + "/messages_test_bad.txt";
    FILE* file = fopen(path.c_str(), "wb");
    fputs(text, file);
    fclose(file);
    HostAutomation settings;
    settings.inputScriptPath = path;
    hostSetAutomation(settings);
    EXPECT_FALSE(hostCheckInputScript()) << text;
  }
  HostAutomation settings;
  settings.inputScriptPath = std::string(HO_BINARY_DIR) + "/no_such_script.txt";
  hostSetAutomation(settings);
  EXPECT_FALSE(hostCheckInputScript());
  hostSetAutomation(HostAutomation());
  EXPECT_TRUE(hostCheckInputScript());
}

}  // namespace
