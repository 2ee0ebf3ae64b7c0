// A one-line text entry field that turns a scene element into an input box (player names, for example).
// It takes its box, font and colours from its element every frame, edits its text from the window's
// character, key and click events while focused, draws the text with a blinking caret, and tells the scene
// script when the text changed ("text_changed") and when Return was pressed ("text_validated").
#pragma once

#include <cstdint>

class ESceneElement;
class KTextFace;
struct KWindowEvent;

class HoTextInput {
 public:
  static constexpr int kTextBytes = 255;

  HoTextInput() = default;

  // Box, font, colour, spacing and centring from the owner element.
  void updateFromElement();
  // Once per frame: follows the owner, blinks the caret and runs the script functions of the changes.
  void update();
  void draw(float opacity);
  // Replaces the text (at most 254 bytes, cut before a character that would not fit); the caret goes to the
  // end.
  void setText(const char* newText);
  // The code point, or 0 when the alphanumeric filter refuses it.
  uint32_t filterCharacter(uint32_t code) const;
  // Characters, editing keys and clicks; always true.
  bool onEvent(KWindowEvent* event);
  // The per-glyph callback of the text face: draws the caret bar (phase 2).
  static void drawCaretGlyph(KTextFace* face, void* input, int phase, float x1, float y1, float x2, float y2);

  // The field's face: the application's font of the font index.
  KTextFace* face() const;

  ESceneElement* owner = nullptr;
  uint8_t caretPlacement = 0;  // 0: 2 units right of the glyph edge; 1: 8 units left of it
  uint8_t enabled = 1;
  char text[kTextBytes] = {};
  uint8_t focused = 0;
  int32_t characterCount = 0;
  int32_t maximum = 255;
  float textWidth = 0;
  int32_t caret = 0;
  int32_t blinkCounter = 1;
  uint8_t alphanumericOnly = 0;
  uint8_t changed = 0, validated = 0;
  float left = 0, right = 0, top = 0, bottom = 0;
  int32_t fontIndex = 0;
  float colour[3] = {1, 1, 1};
  float spacing = 0;
  uint8_t centred = 0;

 private:
  // Counts the characters and measures the text again.
  void remeasure(KTextFace* textFace);
  // The owner's "text_offset_x" value, 10 when it holds no number.
  float textInset() const;
  // The owner's "#" + name variable takes the text; "text_changed" gets the new text, the old one and the
  // change (a shorter text: the difference in bytes; else the added tail).
  void reportChange();
};
