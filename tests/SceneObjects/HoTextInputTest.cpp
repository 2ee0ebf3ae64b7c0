// The text input field: typing, deleting and moving the caret, the filters and the size limits (in UTF-8
// too), clicks placing the caret, the scene script's view of a change, and the fields "KUIEdit_" elements
// make.
#include "SceneObjects/HoTextInput.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SceneObjects/HoScene.h"
#include "commands/HoScriptCommands.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "core/HoFont.h"
#include "core/HoResourceManager.h"
#include "platform/KTextEncoding.h"
#include "platform/KTrueText.h"
#include "platform/KWindowEvent.h"
#include "platform/TextTestFonts.h"
#include "script/HoScriptCommandDescription.h"
#include "script/HoScriptContext.h"
#include "support/DataFolderTest.h"

namespace {

constexpr int kAdvance = 10;  // every glyph of the test face

KWindowEvent character(uint32_t code) {
  KWindowEvent event = {};
  event.type = KEV_CHAR;
  event.character = code;
  return event;
}

KWindowEvent key(int index) {
  KWindowEvent event = {};
  event.type = KEV_KEY_DOWN;
  event.keyIndex = static_cast<uint32_t>(index);
  return event;
}

KWindowEvent click(int x, int button = 1) {
  KWindowEvent event = {};
  event.type = KEV_BUTTON_DOWN;
  event.x = x;
  event.button = static_cast<uint32_t>(button);
  return event;
}

class HoTextInputTest : public DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    setTextEncodingInUse(K_ENCODING_UTF8);
    fontScale = 1.0f;
    application = std::make_unique<HoApplication>(nullptr);
    registerMainCommandTable();
    HoFont* font = application->resourceManager->getFont("test font");
    auto* face = new KTrueText();
    std::vector<texttest::GlyphLine> glyphs = texttest::evenGlyphs("abcdefghijklmnopqrstuvwxyzXYZ0123456789", kAdvance);
    glyphs.push_back({0xE9, 0, 0, 8, 19, kAdvance, 20, 0, 0, 0});    // é
    glyphs.push_back({0x20AC, 0, 0, 8, 19, kAdvance, 20, 0, 0, 0});  // €
    ASSERT_TRUE(texttest::loadFace(*face, glyphs));
    font->face = face;
    application->fonts.add(nullptr);
    application->fonts.add(font);
  }
  void TearDown() override {
    application.reset();
    setTextEncodingInUse(0);
    DataFolderTest::TearDown();
  }

  // Types each character of a UTF-8 text.
  static void type(HoTextInput& input, const char* text) {
    for (int position = 0;;) {
      const uint32_t code = decodeChar(K_ENCODING_UTF8, text, &position, true);
      if (!code) break;
      KWindowEvent event = character(code);
      input.onEvent(&event);
    }
  }
  static void press(HoTextInput& input, int index) {
    KWindowEvent event = key(index);
    input.onEvent(&event);
  }

  std::unique_ptr<HoApplication> application;
};

TEST_F(HoTextInputTest, EditingKeysAndTheCaret) {
  enum { L = HoApplication::KEY_LEFT, R = HoApplication::KEY_RIGHT, B = HoApplication::KEY_BACKSPACE,
         D = HoApplication::KEY_DELETE };
  struct Case {
    const char* start;
    std::vector<int> keys;  // then typed
    const char* typed;
    const char* text;
    int caret;
    bool changed;
  };
  const Case cases[] = {
      {"ab", {L}, "X", "aXb", 2, true},
      {"ab", {L, L, L}, "", "ab", 0, false},
      {"ab", {R}, "", "ab", 2, false},
      {"ab", {L, L, B}, "", "ab", 0, false},   // backspace at the start
      {"ab", {D}, "", "ab", 2, true},          // delete at the end changes nothing but marks a change
      {"abc", {L, B}, "", "ac", 1, true},
      {"abc", {L, L, L, D}, "", "bc", 0, true},
      {"ab", {}, "cd", "abcd", 4, true},
      {"aé", {L}, "€", "a€é", 2, true},        // characters, not bytes
      {"a€é", {B}, "", "a€", 2, true},
      {"ab", {}, "\x7f", "ab", 2, false},      // DEL
      {"ab", {}, "\xee\x80\x81", "ab", 2, false},  // private use
      {"ab", {}, "~", "ab", 2, false},         // no glyph
      {"ab", {}, "\t", "ab", 2, false},        // control characters change nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " then " + c.typed);
    HoTextInput input;
    input.setText(c.start);
    EXPECT_EQ(input.caret, countChars(c.start, K_ENCODING_UTF8));
    for (int k : c.keys) press(input, k);
    type(input, c.typed);
    EXPECT_STREQ(input.text, c.text);
    EXPECT_EQ(input.caret, c.caret);
    EXPECT_EQ(input.changed, c.changed);
    EXPECT_EQ(input.characterCount, countChars(c.text, K_ENCODING_UTF8));
    EXPECT_FLOAT_EQ(input.textWidth, float(input.characterCount * kAdvance));
  }
}

TEST_F(HoTextInputTest, FiltersAndReturn) {
  HoTextInput input;
  input.alphanumericOnly = 1;
  type(input, "a b-Z9");
  EXPECT_STREQ(input.text, "abZ9");
  EXPECT_EQ(input.validated, 0);
  type(input, "\r");
  EXPECT_EQ(input.validated, 1);
  EXPECT_STREQ(input.text, "abZ9");
  HoTextInput free;
  type(free, "\n");
  EXPECT_EQ(free.validated, 1);
  EXPECT_EQ(free.filterCharacter(' '), uint32_t(' '));
  EXPECT_EQ(input.filterCharacter(' '), 0u);
  EXPECT_EQ(input.filterCharacter(13), 13u);
  // A disabled field, or one without a face, takes nothing.
  HoTextInput disabled;
  disabled.enabled = 0;
  type(disabled, "abc");
  EXPECT_STREQ(disabled.text, "");
  HoTextInput faceless;
  faceless.fontIndex = 9;
  type(faceless, "abc");
  EXPECT_STREQ(faceless.text, "");
}

TEST_F(HoTextInputTest, SizeLimits) {
  // The character maximum.
  HoTextInput twelve;
  twelve.maximum = 12;
  type(twelve, "abcdefghijklm");
  EXPECT_STREQ(twelve.text, "abcdefghijkl");
  EXPECT_EQ(twelve.caret, 12);

  // The buffer: 254 bytes and the terminator. A character that would not fit is not inserted and the caret
  // stays, so typing goes on where it was.
  HoTextInput full;
  full.setText(std::string(252, 'a').c_str());
  type(full, "€");  // 3 bytes: 255 would be reached
  EXPECT_EQ(std::strlen(full.text), 252u);
  EXPECT_EQ(full.caret, 252);
  EXPECT_EQ(full.changed, 0);
  type(full, "bc");  // 253, then 254 bytes: the second would reach 255
  EXPECT_EQ(std::string(full.text), std::string(252, 'a') + "b");
  EXPECT_EQ(full.caret, 253);
  press(full, HoApplication::KEY_LEFT);
  press(full, HoApplication::KEY_BACKSPACE);
  type(full, "é");  // 2 bytes: refused again
  EXPECT_EQ(full.caret, 251);
  press(full, HoApplication::KEY_BACKSPACE);
  type(full, "é");
  EXPECT_EQ(std::string(full.text), std::string(250, 'a') + "éb");
  EXPECT_EQ(full.caret, 251);

  // setText keeps at most 254 bytes and never cuts a character.
  HoTextInput cut;
  cut.setText((std::string(253, 'a') + "€").c_str());
  EXPECT_EQ(std::string(cut.text), std::string(253, 'a'));
  EXPECT_EQ(cut.caret, 253);
  cut.setText(std::string(400, 'z').c_str());
  EXPECT_EQ(std::strlen(cut.text), 254u);
}

TEST_F(HoTextInputTest, AClickPutsTheCaretOnTheCharacterUnderIt) {
  HoScene scene(nullptr);
  ESceneElement* owner = scene.elementPool.allocate();
  owner->attach(&scene, "entry");
  owner->transform.absX.setNumber(200);
  owner->transform.absY.setNumber(100);
  owner->transform.w.setNumber(300);
  owner->transform.h.setNumber(40);
  HoTextInput input;
  input.owner = owner;
  input.updateFromElement();
  EXPECT_FLOAT_EQ(input.left, 50);
  EXPECT_FLOAT_EQ(input.right, 350);
  EXPECT_FLOAT_EQ(input.top, 80);
  EXPECT_FLOAT_EQ(input.bottom, 120);
  input.setText("abcd");
  // Text starts at left + 10 when "text_offset_x" holds no number; each character is 10 wide.
  owner->textOffsetX.clear();
  struct Case {
    int x, button, caret;
  };
  const Case cases[] = {
      {50 + 10 + 25, 1, 2},   // inside the third character
      {50 + 10 + 1, 1, 0},
      {50 + 10 + 45, 1, 4},   // past the last one: the end
      {50 + 2, 1, 4},         // before the text: no character, the caret stays
      {50 + 10 + 15, 2, 4},   // other buttons do nothing
  };
  for (const Case& c : cases) {
    KWindowEvent event = click(c.x, c.button);
    EXPECT_TRUE(input.onEvent(&event));
    EXPECT_EQ(input.caret, c.caret) << "x " << c.x;
  }
  owner->textOffsetX.setNumber(30);
  KWindowEvent event = click(50 + 30 + 5);
  input.onEvent(&event);
  EXPECT_EQ(input.caret, 0);
  // An unanswered drag gesture counts as a press at its position.
  KWindowEvent gesture = {};
  gesture.type = KEV_DRAG_GESTURE;
  gesture.gestureX = 50 + 30 + 35;
  input.onEvent(&gesture);
  EXPECT_EQ(input.caret, 3);
}

TEST_F(HoTextInputTest, TheSceneScriptSeesEachChangeOnce) {
  HoScene scene(nullptr);
  HoScriptContext* script = scene.scriptContext;
  script->compileText("fun text_changed %new %old %change {\n}\n", script->topLevelBlock, "entry", false);
  script->compileScripts();
  HoScriptFunction* changed = script->getFunction("text_changed");
  ASSERT_NE(changed->definingCommand, nullptr);
  EValue* formal[3];
  for (int i = 0; i < 3; i++) {
    HoScriptVariable* variable = changed->definingCommand->parameters[i + 1].asVariable();
    ASSERT_NE(variable, nullptr);
    formal[i] = variable->value;
    ASSERT_NE(formal[i], nullptr);
  }
  ESceneElement* owner = scene.elementPool.allocate();
  owner->attach(&scene, "KUIEdit_name");
  HoTextInput input;
  input.owner = owner;
  EValue* bound = script->getVariable("#KUIEdit_name")->value;

  // Several characters in one frame: one change, the tail past the old text.
  type(input, "ab");
  input.update();
  EXPECT_EQ(input.changed, 0);
  ASSERT_EQ(bound->kind, EValueKind::Text);
  EXPECT_STREQ(bound->text, "ab");
  EXPECT_EQ(bound->text, HoApplication::intern("ab"));
  EXPECT_STREQ(formal[0]->text, "ab");
  EXPECT_EQ(formal[1]->kind, EValueKind::None);  // the variable held no text before
  EXPECT_STREQ(formal[2]->text, "ab");

  // An insertion inside the text: the change is the tail past the old length, not the inserted character.
  press(input, HoApplication::KEY_LEFT);
  type(input, "X");
  input.update();
  EXPECT_STREQ(formal[0]->text, "aXb");
  EXPECT_STREQ(formal[1]->text, "ab");
  EXPECT_STREQ(formal[2]->text, "b");

  // A shorter text: the change is the difference in bytes.
  press(input, HoApplication::KEY_BACKSPACE);
  press(input, HoApplication::KEY_BACKSPACE);
  input.update();
  EXPECT_STREQ(formal[0]->text, "b");
  EXPECT_EQ(formal[2]->kind, EValueKind::Number);
  EXPECT_FLOAT_EQ(formal[2]->number, -2);

  // No change: nothing is bound again.
  formal[0]->setNumber(7);
  input.update();
  EXPECT_EQ(formal[0]->kind, EValueKind::Number);
}

TEST_F(HoTextInputTest, TheCaretBlinksOverOneHundredFrames) {
  HoTextInput input;
  EXPECT_EQ(input.blinkCounter, 1);
  for (int i = 0; i < 99; i++) input.update();
  EXPECT_EQ(input.blinkCounter, 100);
  input.update();
  EXPECT_EQ(input.blinkCounter, 0);
}

TEST_F(HoTextInputTest, EditElementsOwnTheirField) {
  HoScene scene(nullptr);
  ESceneElement* edit = scene.elementPool.allocate();
  edit->attach(&scene, "KUIEdit_player");
  edit->fontIndex = 1;
  edit->textColorR.setNumber(0.5f);
  edit->boxAlignment = 1;
  edit->initialize();
  ASSERT_NE(edit->textInput, nullptr);
  EXPECT_EQ(edit->textInputFlag, 1);
  EXPECT_EQ(edit->textInput->owner, edit);
  EXPECT_EQ(edit->textInput->maximum, 12);
  EXPECT_EQ(edit->textInput->alphanumericOnly, 1);
  EXPECT_EQ(edit->textInput->fontIndex, 1);
  EXPECT_FLOAT_EQ(edit->textInput->colour[0], 0.5f);
  EXPECT_EQ(edit->textInput->centred, 1);
  // A clone shares the field; only the element that made it frees it when the scene's pool goes (the
  // sanitizer build checks).
  ESceneElement* clone = scene.createElement(edit, "KUIEdit_copy");
  EXPECT_EQ(clone->textInput, edit->textInput);
  // A clone in a later buffer of the pool is destroyed after its source: it must not look at the field.
  for (int i = 0; i < 100; i++) scene.elementPool.allocate();
  ESceneElement* late = scene.createElement(edit, "KUIEdit_late");
  EXPECT_EQ(late->textInput, edit->textInput);
  ESceneElement* plain = scene.elementPool.allocate();
  plain->attach(&scene, "label");
  plain->initialize();
  EXPECT_EQ(plain->textInput, nullptr);
}

}  // namespace
