/*
 * Implements a single-line text field drawn on a scene element. update copies the owner's box,
 * font and colour each tick, advances the blink counter, and reports queued edits to the scene's
 * script: text_changed after an edit and text_validated after Return. onEvent edits the buffer at
 * the caret from character, key and press events but only sets flags, so the script calls happen
 * in the next update. draw renders the text through the application, which calls back
 * drawCaretGlyph for the caret.
 */
#include "SceneObjects/HoTextInput.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "core/EContent.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "platform/KGraphic.h"
#include "platform/KSystem.h"
#include "platform/KTextEncoding.h"
#include "platform/KTextFace.h"
#include "platform/KWindowEvent.h"
#include "script/HoScriptContext.h"

namespace {

// This is the most bytes of added text that text_changed passes.
constexpr int kMaxTailBytes = 259;
constexpr float kCaretWidth = 2.0f;

// Binds the first formal parameters of a script function that declares them, then calls it.
void callWithParameters(HoScriptContext* context, const char* functionName, const EValue* arguments, int count) {
  // A missing function makes the call do nothing. Argument i binds to entry i+1 of the defining
  // command's parameters; entries that are none are skipped, and arguments beyond the declared
  // entries are dropped.
  HoScriptFunction* function = context->getFunction(functionName);
  if (!function) return;
  if (HoScriptCommand* defining = function->definingCommand) {
    for (int i = 0; i < count && i + 1 < defining->parameterCount(); i++) {
      EValue* formal = &defining->parameters[i + 1];
      if (formal->isNone()) continue;
      if (EValue* cell = context->resolveValue(formal, true)) *cell = arguments[i];
    }
  }
  function->call(false, nullptr);
}

}  // namespace

KTextFace* HoTextInput::face() const {
  HoApplication* application = HoApplication::instance();
  return application ? application->getFont(fontIndex) : nullptr;
}

void HoTextInput::updateFromElement() {
  if (!owner) return;
  const float width = numberOr(owner->transform.w, 0), height = numberOr(owner->transform.h, 0);
  // The owner's position is the box centre: x 100 with width 40 gives left 80 and right 120.
  left = numberOr(owner->transform.absX, 0) - width / 2;
  right = left + width;
  top = numberOr(owner->transform.absY, 0) - height / 2;
  bottom = top + height;
  fontIndex = owner->fontIndex;
  colour[0] = numberOr(owner->textColorR, 1);
  colour[1] = numberOr(owner->textColorG, 1);
  colour[2] = numberOr(owner->textColorB, 1);
  spacing = owner->boxLayout;
  centred = owner->boxAlignment != 0;
}

void HoTextInput::update() {
  if (owner) updateFromElement();
  // The counter runs from 0 to 100, and drawCaretGlyph shows the caret while it is below 50, so
  // the caret blinks once every 101 ticks.
  if (++blinkCounter > 100) blinkCounter = 0;
  if (!owner) return;
  // Several edits in one tick produce a single text_changed, comparing against the text last
  // reported.
  if (changed) {
    reportChange();
    changed = 0;
  }
  if (validated) {
    HoScriptContext* context = owner->scene ? owner->scene->scriptContext : nullptr;
    if (context) callWithParameters(context, "text_validated", nullptr, 0);
    validated = 0;
  }
}

void HoTextInput::reportChange() {
  HoScriptContext* context = owner->scene ? owner->scene->scriptContext : nullptr;
  if (!context) return;
  // The script variable "#" plus the owner's name holds the text. The old value is read before it
  // is overwritten, and the variable is updated before the call so the script sees the new text.
  const char* now = HoApplication::intern(text);
  char variableName[300];
  std::snprintf(variableName, sizeof variableName, "#%s", owner->name ? owner->name : "");
  HoScriptVariable* variable = context->getVariable(variableName);
  EValue* cell = variable ? variable->value : nullptr;
  const char* old = cell && cell->kind == EValueKind::Text ? cell->text : nullptr;
  if (cell) cell->setText(now);

  // text_changed gets the new text, the old text (or nothing), and a change value. A shorter text
  // passes the negative byte difference, so "abcd" to "ab" gives -2. Otherwise it passes the bytes
  // past the old length, so "ab" to "abxy" gives "xy"; that tail is the added text only when the
  // edit was at the end.
  EValue arguments[3];
  arguments[0].setText(now);
  if (old) arguments[1].setText(old);
  const int newLength = static_cast<int>(std::strlen(now));
  const int oldLength = old ? static_cast<int>(std::strlen(old)) : 0;
  if (newLength < oldLength) {
    arguments[2].setNumber(static_cast<float>(newLength - oldLength));
  } else {
    const std::string tail(now + oldLength, std::min(newLength - oldLength, kMaxTailBytes));
    arguments[2].setText(HoApplication::intern(tail.c_str()));
  }
  callWithParameters(context, "text_changed", arguments, 3);
}

uint32_t HoTextInput::filterCharacter(uint32_t code) const {
  // Only ASCII digits, letters and carriage return pass; 0 means the character is rejected.
  if (!alphanumericOnly) return code;
  const bool pass = code == 13 || (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') ||
                    (code >= 'a' && code <= 'z');
  return pass ? code : 0;
}

void HoTextInput::remeasure(KTextFace* textFace) {
  // Every edit calls this so that characterCount and textWidth follow the buffer before the caret
  // is checked against them.
  characterCount = countChars(text, textFace->encodingInUse());
  textWidth = textFace->measureChars(text, characterCount, spacing, fontScale);
}

void HoTextInput::setText(const char* newText) {
  KTextFace* textFace = face();
  const int encoding = textFace ? textFace->encodingInUse() : K_ENCODING_UTF8;
  // A code unit is 2 bytes for the UTF-16 encodings, 4 for UTF-32 and 1 otherwise.
  const int unit = encoding >= K_ENCODING_UTF16 && encoding <= K_ENCODING_UTF16_SWAPPED ? 2
                   : encoding == K_ENCODING_UTF32                                        ? 4
                                                                                         : 1;
  std::memset(text, 0, sizeof text);
  if (newText) {
    int bytes = textUnits(newText, encoding) * unit;
    // The copy keeps at most kTextBytes minus one unit, so the zeroed last unit always ends the
    // text.
    if (bytes > kTextBytes - unit) {
      // Cut to whole units; in UTF-8 never inside a character.
      bytes = (kTextBytes - unit) / unit * unit;
      if (encoding == K_ENCODING_UTF8)
        while (bytes > 0 && (static_cast<uint8_t>(newText[bytes]) & 0xC0) == 0x80) bytes--;
    }
    std::memcpy(text, newText, static_cast<size_t>(bytes));
  }
  if (!textFace) return;
  remeasure(textFace);
  // Setting the text puts the caret after its last character.
  caret = characterCount;
}

float HoTextInput::textInset() const { return owner ? numberOr(owner->textOffsetX, 10) : 10; }

bool HoTextInput::onEvent(KWindowEvent* event) {
  KTextFace* textFace = face();
  // Every event returns true, whether it was handled or not.
  if (!event || !textFace || !enabled) return true;
  const int encoding = textFace->encodingInUse();
  switch (event->type) {
    case KEV_CHAR: {
      uint32_t code = event->character;
      // Line feed and carriage return continue on to validation.
      if (code != 10 && code != 13 && code <= 31) break;  // other control characters change nothing
      if (code == 127 || (code >= 0xE000 && code <= 0xF8FF) || (code > 31 && !textFace->hasGlyph(code))) break;
      code = filterCharacter(code);
      if (code == 0) break;
      // With alphanumericOnly, a line feed has already been filtered out, so only carriage return
      // validates. Return never enters the text.
      if (code == 10 || code == 13) {
        logMessage("RETURN KEY");
        validated = 1;
        break;
      }
      // maximum caps characters, not bytes; a full byte buffer is caught below because the count
      // does not grow.
      if (characterCount >= maximum) break;
      const int before = characterCount;
      insertCharAt(encoding, text, caret, code);
      remeasure(textFace);
      // A character that did not fit the buffer leaves the caret where it was.
      if (characterCount > before) {
        caret++;
        changed = 1;
      }
      break;
    }
    case KEV_KEY_DOWN: {
      bool deleted = false;
      switch (event->keyIndex) {
        case HoApplication::KEY_LEFT:
          if (caret > 0) caret--;
          break;
        case HoApplication::KEY_RIGHT:
          if (caret < characterCount) caret++;
          break;
        case HoApplication::KEY_BACKSPACE:
          if (caret > 0) {
            caret--;
            deleteCharAt(caret, encoding, text);
            deleted = true;
          }
          break;
        case HoApplication::KEY_DELETE:
          deleteCharAt(caret, encoding, text);
          deleted = true;
          break;
        default:
          break;
      }
      if (deleted) {
        remeasure(textFace);
        changed = 1;
      }
      break;
    }
    case KEV_BUTTON_DOWN:
    case KEV_DRAG_GESTURE: {
      // Only a button-1 press or a drag gesture in phase 0 moves the caret. The point is changed
      // to scene coordinates before it is hit-tested against the box.
      const bool press = event->type == KEV_BUTTON_DOWN && event->button == 1;
      const bool gesture = event->type == KEV_DRAG_GESTURE && event->gesturePhase == 0;
      if (!press && !gesture) break;
      KVector2 point;
      point.x = static_cast<float>(press ? event->x : event->gestureX);
      point.y = static_cast<float>(press ? event->y : event->gestureY);
      if (owner && owner->scene) owner->scene->screenToScene(&point.x, &point.y);
      const int index =
          textFace->charIndexAtXF(text, left, right, textInset(), spacing, point.x, false, encoding);
      if (index >= 0) caret = index;
      break;
    }
    default:
      break;
  }
  return true;
}

void HoTextInput::draw(float opacity) {
  KTextFace* textFace = face();
  HoApplication* application = HoApplication::instance();
  if (!enabled || !textFace || !application) return;
  float inset = textInset();
  // Centred text shifts by half the free width, so a box 200 wide with text 120 wide adds 40 to
  // the inset.
  if (centred) inset += (right - left - textWidth) / 2;
  textFace->setTextColourB(colour[0], colour[1], colour[2], opacity);
  const float box[4] = {left, top, right, bottom};
  // This centres one line vertically: a box height of 40 and a line height of 24 at fontScale 1
  // give 20 - 12 = 8.
  const float offsetY = (bottom - top) / 2 - static_cast<float>(textFace->lineHeight()) / fontScale / 2;
  application->drawTextWithCaret(textFace, text, box, inset, offsetY, spacing, focused ? caret : -1,
                                 &HoTextInput::drawCaretGlyph, this);
  // The shared face is reset to opaque white so that later text drawn with it is not tinted.
  textFace->setTextColourB(1, 1, 1, 1);
}

void HoTextInput::drawCaretGlyph(KTextFace*, void* input, int phase, float x1, float y1, float, float y2) {
  // input is the field that draw passed as user data, and only phase 2 draws.
  if (phase != 2 || !input) return;
  HoTextInput* field = static_cast<HoTextInput*>(input);
  HoApplication* application = HoApplication::instance();
  EContent* content = application ? application->currentContent : nullptr;
  KGraphic* overlay = content ? content->overlayGraphic : nullptr;
  if (!overlay) return;
  const float x = field->caretPlacement == 1 ? x1 - 8 : x1 + 2;
  overlay->setBlendFactors(4, 5);
  // The caret's alpha is 1 for blink counts 0 to 49 and 0 for 50 to 100.
  overlay->fillRectangle(x, y1, x + kCaretWidth, y2, field->colour[0], field->colour[1], field->colour[2],
                         field->blinkCounter < 50 ? 1.0f : 0.0f);
}
