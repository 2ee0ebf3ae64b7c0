// Text, array and value commands: measuring, slicing, splitting and searching texts; counting, sorting
// and filtering arrays with script functions; elements, groups and scenes by name; a value's kind and a
// few values of the running game; a text box losing its focus.
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoTextInput.h"
#include "commands/HoScriptCommands.h"
#include "core/HoApplication.h"
#include "game/HoContent.h"
#include "platform/KTextEncoding.h"
#include "platform/KTextFace.h"
#include "script/HoScriptCommandSupport.h"
#include "script/HoScriptNames.h"

namespace {

// The text commands and the array commands word their parameter report differently.
constexpr const char kTextParameters[] = "ERROR: Make sure you enter the correct parameters";
constexpr const char kArrayParameters[] = "ERROR: Make sure you entered the correct parameters";
// Reported when a slice's start or end falls outside the text, despite the wording about arrays.
constexpr const char kSizeExceeded[] = "ERROR: Entered value exceeds the size of the array.";
// Longest slice, in bytes, that cmdStringSlice returns; longer slices are cut.
constexpr size_t kSliceBytes = 255;
// Longest piece, in bytes, that cmdStringSplit stores; longer pieces are cut.
constexpr size_t kPieceBytes = 258;

// These three helpers share one shape: null when the parameter is missing or does not convert to
// the asked kind.
const char* textParameter(HoScriptContext* context, HoScriptCommand* command, int p) {
  EValue* value = readParameter(context, command, p);
  return value ? value->asText() : nullptr;
}

HoScriptFunction* functionParameter(HoScriptContext* context, HoScriptCommand* command, int p) {
  EValue* value = readParameter(context, command, p);
  return value ? value->asFunction() : nullptr;
}

EValueArray* arrayParameter(HoScriptContext* context, HoScriptCommand* command, int p) {
  EValue* value = readParameter(context, command, p);
  return value ? value->getArray() : nullptr;
}

// A byte position from a number: counted from the end when negative, truncated toward zero; values far
// outside any text are clamped before they become integers.
long long bytePosition(float number, size_t length) {
  // With a length of 10: -3 gives 7, -2.5 gives 7.5 and then 7, 3.9 gives 3, and -15 gives -5,
  // which callers reject as outside.
  double position = number < 0 ? static_cast<double>(length) + number : number;
  if (std::isnan(position)) return 0;
  position = std::trunc(position);
  // The clamp keeps the conversion to long long defined for huge floats; callers reject both
  // bounds as out of range.
  if (position < -1e12) return static_cast<long long>(-1e12);
  if (position > 1e12) return static_cast<long long>(1e12);
  return static_cast<long long>(position);
}

// Appends an interned text as a new value cell of the pools.
void appendText(HoScriptContext* pools, EValueArray* array, const std::string& text) {
  // The cell is taken from the given pools, the same ones cmdStringSplit takes its array from.
  EValue* cell = pools->allocateCells(1);
  cell->setText(scriptIntern(text.c_str()));
  array->add(cell);
}

// Calls the function with its first formals set to copies of the values (none for null) and answers
// whether formal `answer` then holds a number above 0. A function without that formal answers no.
bool askFunction(HoScriptFunction* function, const EValue* first, const EValue* second, int answer) {
  // The reply formal is looked up first, so a function that lacks it is never called.
  EValue* reply = function->formal(answer);
  if (!reply) return false;
  const EValue none;
  // Formal 1 gets the first value; formal 2 gets the second only when the answer sits at 3, so a
  // filter's answer in formal 2 is not overwritten.
  if (EValue* formal = function->formal(1)) *formal = first ? *first : none;
  if (EValue* formal = answer > 2 ? function->formal(2) : nullptr) *formal = second ? *second : none;
  function->call(false, nullptr);
  // Only a number strictly above 0 is a yes: 0, negatives, text and an unset reply are all no.
  return reply->kind == EValueKind::Number && reply->number > 0;
}

}  // namespace

void cmdTextWidth(HoScriptContext* context, HoScriptCommand* command) {
  EValue* holder = readParameter(context, command, 0);
  ESceneElement* element = holder ? holder->asElement() : nullptr;
  HoApplication* application = HoApplication::instance();
  if (!element || !application) return;
  // The element's font index picks the face that does the measuring.
  KTextFace* face = application->getFont(element->fontIndex);
  if (!face) return;
  const char* text = nullptr;
  int encoding = K_ENCODING_UTF8;
  // The element's own text, taken as UTF-8, comes first; otherwise its text key is localized in
  // the face's encoding, and with neither the command does nothing.
  if (!element->text.isNone()) {
    text = element->text.asText();
  } else {
    if (element->textKey.isNone()) return;
    encoding = face->encodingInUse();
    if (const char* key = element->textKey.asText()) text = application->getLocalizedText(key, encoding);
  }
  if (!text) {
    context->reportError("Element doesn't have text key in localization", nullptr, 0);
    return;
  }
  // The width is written to parameter 1 only once a text was found.
  if (EValue* result = writeParameter(context, command, 1)) result->setNumber(face->measureText(text, 0, 1, encoding));
}

void cmdStringSlice(HoScriptContext* context, HoScriptCommand* command) {
  EValue* result = writeParameter(context, command, 0);
  const char* text = textParameter(context, command, 1);
  if (!result || !text) {
    context->reportError(kTextParameters, nullptr, 0);
    return;
  }
  const size_t length = std::strlen(text);
  // An empty text leaves the result untouched and reports nothing.
  if (length == 0) return;
  EValue* from = readParameter(context, command, 2);
  if (!from || from->kind != EValueKind::Number) {
    context->reportError("ERROR: There is no third argument or he is not a number", nullptr, 0);
    return;
  }
  // Positions count bytes; for "abcdef", start 1 with end -1 gives "bcde", start -2 without an end
  // gives "ef", and start 6 is outside.
  const long long start = bytePosition(from->number, length);
  if (start < 0 || start >= static_cast<long long>(length)) {
    context->reportError(kSizeExceeded, nullptr, 0);
    return;
  }
  long long end = static_cast<long long>(length);
  EValue* to = readParameter(context, command, 3);
  // A missing or non-number end means the end of the text.
  if (to && to->kind == EValueKind::Number) {
    end = bytePosition(to->number, length);
    // The end is exclusive and must come after the start, so start 2 with end 2 is an error rather
    // than an empty text.
    if (start >= end || end > static_cast<long long>(length)) {
      context->reportError(kSizeExceeded, nullptr, 0);
      return;
    }
  }
  const size_t count = static_cast<size_t>(end - start);
  result->setText(scriptIntern(std::string(text + start, count < kSliceBytes ? count : kSliceBytes).c_str()));
}

void cmdStringSplit(HoScriptContext* context, HoScriptCommand* command) {
  EValue* result = writeParameter(context, command, 0);
  const char* text = textParameter(context, command, 1);
  const char* separator = textParameter(context, command, 2);
  if (!result || !text || !separator) {
    context->reportError(kTextParameters, nullptr, 0);
    return;
  }
  // The array and each piece's cell come from the pools that own parameter 0.
  HoScriptContext* pools = resultPools(context, command, 0);
  EValueArray* pieces = pools->newArray();
  const size_t length = std::strlen(text), step = std::strlen(separator);
  auto piece = [&](size_t from, size_t to) {
    appendText(pools, pieces, std::string(text + from, to - from < kPieceBytes ? to - from : kPieceBytes));
  };
  size_t current = 0;
  if (step == 0) {
    // An empty separator stands between every two bytes.
    for (; current + 1 < length; current++) piece(current, current + 1);
  } else {
    // The search restarts just past each separator, so matches never overlap: "aaa" split at "aa"
    // gives "" and "a".
    while (const char* found = std::strstr(text + current, separator)) {
      const size_t at = static_cast<size_t>(found - text);
      piece(current, at);
      current = at + step;
    }
  }
  // The last piece is always added: a text without the separator yields one piece, "a,b,,c" at ","
  // gives "a", "b", "" and "c", and a trailing separator adds an empty piece. With an empty
  // separator, "abc" gives "a", "b" and this final "c", and an empty text gives one empty piece.
  piece(current, length);
  result->setPointer(EValueKind::Array, pieces);
}

void cmdStringContains(HoScriptContext* context, HoScriptCommand* command) {
  EValue* result = writeParameter(context, command, 0);
  const char* text = textParameter(context, command, 1);
  const char* searched = textParameter(context, command, 2);
  if (!result || !text || !searched) {
    context->reportError(kTextParameters, nullptr, 0);
    return;
  }
  // An empty searched text is found in any text, so it gives 1.
  result->setNumber(std::strstr(text, searched) ? 1.0f : 0.0f);
}

void cmdTextToGroup(HoScriptContext* context, HoScriptCommand* command) {
  const char* name = textParameter(context, command, 1);
  if (!name || !context->scene) return;
  // The group is searched by the interned pointer that scriptLookup returns for the name, in the
  // script's own scene.
  ESceneGroup* group = context->scene->findGroup(scriptLookup(name));
  EValue* result = group ? writeParameter(context, command, 0) : nullptr;
  // The result gets a copy of the group's value only when a group is found; otherwise parameter 0
  // keeps what it held.
  if (result) *result = *group->getValue();
}

void cmdElementsByName(HoScriptContext* context, HoScriptCommand* command) {
  EValue* result = writeParameter(context, command, 0);
  const char* name = textParameter(context, command, 1);
  if (!result || !name || !context->scene) return;
  HoScriptContext* pools = resultPools(context, command, 0);
  // An array already in parameter 0 is extended, not replaced, so repeated calls collect matches.
  EValueArray* found = result->getArray();
  if (!found) {
    found = pools->newArray();
    result->setPointer(EValueKind::Array, found);
  }
  const float wanted = numberOr(readParameter(context, command, 2), 0);
  const size_t nameLength = std::strlen(name);
  // The first n bytes of the name, n truncated; 0 or less asks for the name and its numbered forms.
  const bool byPrefix = wanted >= 1;
  // Parameter 2 defaults to 0, and the prefix cannot outgrow the name: with "key", 2 matches any
  // name starting "ke", 10 acts as 3 and also matches "keys", and 0.5 stays below 1 and asks for
  // the exact forms.
  const size_t prefix = byPrefix ? static_cast<size_t>(std::fmin(wanted, static_cast<float>(nameLength))) : 0;
  ENamedArray<ESceneElement*>& elements = context->scene->elements;
  for (int i = 0; i < elements.count; i++) {
    ESceneElement* element = elements[i];
    const char* candidate = element ? element->getName() : nullptr;
    if (!candidate) continue;
    // With "key" and no prefix, "key" and "key_01" match while "key_1", "key_001" and "keys" do
    // not; each byte is read only after the one before it matched, so no read passes the
    // candidate's terminator.
    bool matches;
    if (byPrefix) {
      matches = std::strncmp(candidate, name, prefix) == 0;
    } else {
      // The name itself, or the name and "_" with exactly two digits.
      matches = std::strncmp(candidate, name, nameLength) == 0 &&
                (candidate[nameLength] == '\0' ||
                 (candidate[nameLength] == '_' && std::isdigit(static_cast<unsigned char>(candidate[nameLength + 1])) &&
                  std::isdigit(static_cast<unsigned char>(candidate[nameLength + 2])) && candidate[nameLength + 3] == '\0'));
    }
    if (!matches) continue;
    // Each match gets a new cell from parameter 0's pools, holding the element.
    EValue* cell = pools->allocateCells(1);
    cell->setPointer(EValueKind::Element, element);
    found->add(cell);
  }
}

void cmdCountArray(HoScriptContext* context, HoScriptCommand* command) {
  EValue* result = writeParameter(context, command, 0);
  EValue* counted = readParameter(context, command, 1);
  EValueArray* array = counted ? counted->getArray() : nullptr;
  const char* text = counted ? counted->asText() : nullptr;
  if (!result || (!array && !text)) {
    context->reportError(kArrayParameters, nullptr, 0);
    return;
  }
  // An array gives its element count; a text gives its byte length, so a multi-byte character
  // counts more than once.
  result->setNumber(static_cast<float>(array ? array->count : static_cast<int>(std::strlen(text))));
}

void cmdSortArray(HoScriptContext* context, HoScriptCommand* command) {
  EValueArray* array = arrayParameter(context, command, 0);
  HoScriptFunction* before = functionParameter(context, command, 1);
  if (!array || !before) {
    context->reportError(kArrayParameters, nullptr, 0);
    return;
  }
  // Insertion sort; the count is read again at every step, as the function may change the array.
  for (int i = 1; i < array->count; i++) {
    for (int j = i; j > 0 && j < array->count; j--) {
      // before(a, b) answers in formal 3 whether a goes before b; an element moves down while the
      // answer is yes, so a no for equal elements keeps their order. With "less than" on [3, 1,
      // 2], 1 passes 3, then 2 passes 3 and stops at 1, giving [1, 2, 3].
      if (!askFunction(before, (*array)[j], (*array)[j - 1], 3) || j >= array->count) break;
      std::swap((*array)[j], (*array)[j - 1]);
    }
  }
}

void cmdMapArray(HoScriptContext* context, HoScriptCommand* command) {
  EValue* result = writeParameter(context, command, 0);
  EValueArray* source = arrayParameter(context, command, 1);
  HoScriptFunction* filter = functionParameter(context, command, 2);
  if (!result || !source || !filter) {
    context->reportError(kArrayParameters, nullptr, 0);
    return;
  }
  EValueArray* kept = resultPools(context, command, 0)->newArray();
  for (int i = 0; i < source->count; i++) {
    EValue* element = (*source)[i];
    // Elements for which the function answers yes in formal 2 are added in source order; the
    // others are left out.
    if (askFunction(filter, element, nullptr, 2)) kept->add(element);
  }
  // Resolved again: the function may have changed what parameter 1 refers to.
  if ((result = writeParameter(context, command, 0))) result->setPointer(EValueKind::Array, kept);
}

void cmdGetType(HoScriptContext* context, HoScriptCommand* command) {
  EValue* result = writeParameter(context, command, 0);
  if (!result) return;
  const EValue* value = readParameter(context, command, 1);
  // The kind's enum value as a number; a missing value gives 0.
  result->setNumber(static_cast<float>(value ? static_cast<int>(value->kind) : 0));
}

void cmdGetScene(HoScriptContext* context, HoScriptCommand* command) {
  EValue* result = writeParameter(context, command, 0);
  if (!result) return;
  // Scene names are interned: a text that never was names no scene.
  const char* name = textParameter(context, command, 1);
  const char* interned = name ? scriptLookup(name) : nullptr;
  HoContent* content = HoContent::of(context->owner);
  HoScene* scene = interned && content ? content->findScene(interned) : nullptr;
  // A name that matches no scene writes -1 instead of clearing the result.
  if (scene)
    result->setPointer(EValueKind::Scene, scene);
  else
    result->setNumber(-1.0f);
}

void cmdGetSceneState(HoScriptContext* context, HoScriptCommand* command) {
  EValue* result = context->owner ? writeParameter(context, command, 0) : nullptr;
  // Without an owner, parameter 0 is left untouched.
  if (result) result->setNumber(static_cast<float>(context->owner->transitionState));
}

void cmdGetPickedElement(HoScriptContext* context, HoScriptCommand* command) {
  EValue* result = writeParameter(context, command, 0);
  if (!result) return;
  ESceneElement* taken = context->owner ? context->owner->takenElement : nullptr;
  // Clears the result when nothing is taken, so an earlier element does not remain in it.
  if (taken)
    result->setPointer(EValueKind::Element, taken);
  else
    result->clear();
}

void cmdClearFocus(HoScriptContext* context, HoScriptCommand* command) {
  EValue* holder = readParameter(context, command, 0);
  ESceneElement* element = holder ? holder->asElement() : nullptr;
  if (!element) return;
  // The element is marked changed even when it has no text input.
  element->markChanged();
  if (element->textInput) element->textInput->focused = 0;
}

void cmdEmitStop(HoScriptContext* context, HoScriptCommand* command) {
  EValue* holder = readParameter(context, command, 0);
  ESceneElement* element = holder ? holder->asElement() : nullptr;
  // Needs the context's owner, which does the stopping for this element's particles.
  if (element && context->owner)
    context->owner->stopParticlesOfElement(element);
}
