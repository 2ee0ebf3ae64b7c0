/*
 * Builds and runs the credits roll. readCredits turns a spreadsheet workbook into styles and
 * lines, marks title lines and lays long runs of plain lines out in three columns. setUp then
 * makes up to kMaxTextElements text elements from the text template and fills each in turn with
 * fill, which places every line relative to the last placed one. update moves all elements by the
 * speed each frame, tells the script when one enters or leaves the band between the limits, and
 * refills elements that pass the recycle line. The order is initialize (script functions), setUp
 * (file and elements), then enter (restart from the first line).
 */
#include "minigames/ESceneCredits.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>
#include <string>

#include "SceneObjects/ESceneElement.h"
#include "core/EFileBuffer.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "core/HoStringTable.h"
#include "platform/KSystem.h"
#include "platform/KTextFace.h"
#include "script/HoScriptBlock.h"
#include "script/HoScriptCommand.h"
#include "script/HoScriptContext.h"

namespace {

// The first text or CDATA child's text; null when there is none.
const char* firstText(const pugi::xml_node& node) {
  // Comments and elements are passed over; only the first text or CDATA child counts.
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) return child.value();
  return nullptr;
}

bool isEmptyText(const char* text) { return !text || !text[0]; }

// Calls a script function with its first formal set to the element and its second to the element's text,
// when the function declares them; the formals get their values back afterwards.
void callWithElement(HoScriptFunction* function, ESceneElement* element) {
  if (!function || !function->definingCommand) return;
  // The function's body block, when the defining command has one, gets its locals cleared before
  // each call.
  if (HoScriptBlock* body = function->definingCommand->parameters[9].asBlock()) body->clearLocals();
  EValue* first = function->formal(1);
  EValue* second = function->formal(2);
  // Copies are taken so both formals can be restored once the call returns.
  const EValue savedFirst = first ? *first : EValue();
  const EValue savedSecond = second ? *second : EValue();
  if (first) first->setPointer(EValueKind::Element, element);
  if (second) *second = element->text;
  function->call(false, nullptr);
  if (first) *first = savedFirst;
  if (second) *second = savedSecond;
}

// The scene variable's cell, made when missing.
EValue* boundCell(HoScene* scene, const char* name) {
  // Null when there is no script context or no such variable; callers hand that null to numberOr
  // with a fallback.
  HoScriptContext* script = scene->scriptContext;
  HoScriptVariable* variable = script ? script->getVariable(name) : nullptr;
  return variable ? variable->value : nullptr;
}

float numberOrCell(const EValue* cell, float fallback) { return numberOr(cell, fallback); }

}  // namespace

ESceneCredits::ESceneCredits(EContent* owner) : HoScene(owner) { textElements.setGrowBy(10); }

ESceneCredits::~ESceneCredits() {
  // Releases the font hold taken in setUp, and only when one was taken.
  if (heldFont >= 0)
    if (HoApplication* application = HoApplication::instance()) application->useFont(heldFont, false);
  textElements.freeStorage();
}

void ESceneCredits::drawWithCamera(float alpha) { HoScene::drawElements(alpha, nullptr, true); }

bool ESceneCredits::readCreditsFile() {
  // A null folder gives the path "/credits.xml".
  std::string path = std::string(folder ? folder : "") + "/credits.xml";
  EFileBuffer file;
  if (!file.load(path.c_str())) {
    // Both lists are emptied on failure so no lines from an earlier read remain.
    entries.clear();
    styles.clear();
    logError("ERROR: cannot read the credits file %s", path.c_str());
    return false;
  }
  return readCredits(file.data, file.size, path.c_str());
}

bool ESceneCredits::readCredits(const char* text, size_t size, const char* path) {
  entries.clear();
  styles.clear();
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_buffer(text, size);
  if (!parsed) {
    logError("ERROR: credits file %s is not XML (%s at byte %lld)", path, parsed.description(),
               static_cast<long long>(parsed.offset));
    return false;
  }
  // When an element is missing, pugixml returns an empty node, so the loops below run zero times
  // and the result is an empty roll that still counts as read.
  const pugi::xml_node workbook = document.child("Workbook");
  const char* defaultStyle = HoApplication::intern("Default");

  for (pugi::xml_node style = workbook.child("Styles").child("Style"); style; style = style.next_sibling("Style")) {
    CreditsStyle record;
    record.id = HoApplication::intern(style.attribute("ss:ID").value());
    const char* bold = style.child("Font").attribute("ss:Bold").value();
    // Bold only when ss:Bold is a number token equal to 1.
    record.bold = isNumberToken(bold) && parseNumberToken(bold) == 1;
    // Centred only for the exact value "Center".
    record.centred = std::strcmp(style.child("Alignment").attribute("ss:Horizontal").value(), "Center") == 0;
    styles.push_back(record);
  }

  // Rows are numbered from 1; a row index above the current number inserts an empty line per skipped row.
  int64_t row = 1;
  bool capped = false;
  // Once kMaxEntries lines exist, this logs once and sets capped, which stops both the gap loop
  // and the row loop.
  auto add = [&](const CreditsEnty& entry) {
    if (entries.size() >= static_cast<size_t>(kMaxEntries)) {
      if (!capped) logError("ERROR: credits file %s has more than %d lines; the rest is left out", path, kMaxEntries);
      capped = true;
      return false;
    }
    entries.push_back(entry);
    return true;
  };
  const pugi::xml_node table = workbook.child("Worksheet").child("Table");
  for (pugi::xml_node line = table.child("Row"); line && !capped; line = line.next_sibling("Row")) {
    if (const pugi::xml_attribute index = line.attribute("ss:Index")) {
      const int64_t wanted = index.as_llong();
      // An index that is not above the current row is ignored. Before the first line exists no gap
      // is inserted and row is not advanced. Example: at row 4, ss:Index 7 inserts empty lines for
      // rows 4, 5 and 6, then row becomes 7.
      if (wanted > row && !entries.empty()) {
        int64_t gap = wanted - row;
        if (gap > kMaxRowGap) {
          logError("ERROR: credits file %s: row %lld skips %lld rows; %d empty lines are inserted", path,
                     static_cast<long long>(wanted), static_cast<long long>(gap), kMaxRowGap);
          gap = kMaxRowGap;
        }
        for (int64_t i = 0; i < gap && !capped; i++) {
          CreditsEnty empty;
          empty.style = defaultStyle;
          // Row numbers are clamped to INT32_MAX to fit the 32-bit field.
          empty.row = static_cast<int32_t>(std::min<int64_t>(row + i, INT32_MAX));
          add(empty);
        }
        row = wanted;
      }
    }
    CreditsEnty entry;
    entry.style = defaultStyle;
    entry.row = static_cast<int32_t>(std::min<int64_t>(row, INT32_MAX));
    // Only a row's first Cell is read. Without Data, the text stays null. Data with no text gives
    // an interned "", which isEmptyText also treats as empty.
    if (const pugi::xml_node cell = line.child("Cell")) {
      const char* styleId = cell.attribute("ss:StyleID").value();
      if (styleId[0]) entry.style = HoApplication::intern(styleId);
      if (const pugi::xml_node data = cell.child("Data")) {
        const char* value = firstText(data);
        entry.text = HoApplication::intern(value ? value : "");
      }
    }
    add(entry);
    // Guards the increment against overflow.
    if (row < INT64_MAX) row++;
  }

  // Styles are matched by pointer, which only works because both ids come from intern.
  auto styleOf = [this](const char* id) -> const CreditsStyle* {
    for (const CreditsStyle& style : styles)
      if (style.id == id) return &style;
    return nullptr;
  };
  std::vector<uint8_t> centred(entries.size(), 0);
  for (size_t i = 0; i < entries.size(); i++) {
    const CreditsStyle* style = styleOf(entries[i].style);
    // Title stays 0 for empty lines and for lines whose style is not in the workbook.
    if (!isEmptyText(entries[i].text) && style) entries[i].title = style->bold;
    centred[i] = style && style->centred;
  }

  // Columns: a run of more than `split` consecutive lines that are neither empty nor centred goes into
  // three columns from its second line on (left, right, centre in turn).
  const int split = static_cast<int>(std::clamp(numberOr(boundCell(this, "#e_split_num"), 10.0f), -1.0e6f, 1.0e6f));
  static const int8_t kCycle[3] = {-1, 1, 0};
  size_t runStart = 0;
  int64_t runLength = 0;
  bool columns = false;
  int cycle = 0;
  for (size_t i = 0; i < entries.size(); i++) {
    CreditsEnty& entry = entries[i];
    entry.column = 0;
    if (isEmptyText(entry.text) || centred[i]) {
      // Column mode ends here; a last row of a centre and a left line becomes a right and a left line.
      if (columns && i > 2 && entries[i - 1].column == -1 && entries[i - 2].column == 0) entries[i - 2].column = 1;
      columns = false;
      runLength = 0;
      continue;
    }
    if (runLength++ == 0) runStart = i;
    if (columns) {
      entry.column = kCycle[cycle++ % 3];
    } else if (runLength == static_cast<int64_t>(split) + 1) {
      columns = true;
      cycle = 0;
      for (size_t j = runStart + 1; j <= i; j++) entries[j].column = kCycle[cycle++ % 3];
    }
  }
  return true;
}

void ESceneCredits::initialize() {
  HoScene::initialize();
  if (!scriptContext) return;
  // A missing function is null, and callWithElement does nothing for null.
  onTextEnter = scriptContext->getFunction("e_on_text_enter");
  onTextLeave = scriptContext->getFunction("e_on_text_leave");
  onTextSet = scriptContext->getFunction("e_on_text_set");
  onEndCredits = scriptContext->getFunction("e_on_end_credits");
}

void ESceneCredits::setFont(ESceneElement* element, int fontIndex) {
  if (element->fontIndex == fontIndex) return;
  HoApplication* application = HoApplication::instance();
  // Only an element that acquired its font moves the hold to the new index; otherwise only the
  // index changes.
  if (element->fontAcquired && application) {
    application->useFont(element->fontIndex, false);
    application->useFont(fontIndex, true);
  }
  element->fontIndex = fontIndex;
}

void ESceneCredits::setUp() {
  HoScene::setUp();
  // Without the file, no text elements are made, so update returns early.
  if (!readCreditsFile()) return;
  target = required.find("e_credits_target");
  titleTemplate = required.find("e_credits_title");
  textTemplate = required.find("e_credits_text");
  if (!target || !titleTemplate || !textTemplate) return;
  HoApplication* application = HoApplication::instance();
  // The hold is taken once (heldFont < 0) and released in the destructor.
  if (application && heldFont < 0) {
    application->useFont(textTemplate->fontIndex, true);
    heldFont = textTemplate->fontIndex;
  }
  for (ESceneElement* templateElement : {titleTemplate, textTemplate}) {
    KTextFace* face = application ? application->getFont(templateElement->fontIndex) : nullptr;
    // Skipped when fontScale is zero, to avoid dividing by it.
    if (face && fontScale != 0) templateElement->baseHeight = static_cast<float>(face->lineHeight()) / fontScale;
  }

  speed = boundCell(this, "#e_speed");
  paused = boundCell(this, "#e_paused");
  verticalOffset = boundCell(this, "#e_vertical_offset");
  horizontalOffset = boundCell(this, "#e_horizontal_offset");
  topLimit = numberOr(boundCell(this, "#e_top_limit"), 0.0f);
  bottomLimit = numberOr(boundCell(this, "#e_bottom_limit"), screenHeight);
  // An element is recycled once its bottom edge (y + half its height) is below -10.
  recycleLine = -10;

  // Fewer lines than kMaxTextElements make fewer elements. Each starts at the target's cy and is
  // filled in order. The first one is its own last placed element, so it lands one spacing from
  // the target's cy.
  const int count = std::min<int>(kMaxTextElements, static_cast<int>(entries.size()));
  nextEntry = 0;
  lastPlaced = 0;
  for (int i = 0; i < count; i++) {
    char name[32];
    std::snprintf(name, sizeof name, "e_credits_%02d", i + 1);
    ESceneElement* element = createElement(textTemplate, name);
    element->textKey.clear();  // an empty line shows nothing, not the template's text
    element->y.setNumber(numberOf(target->cy));
    textElements.add(element);
    inBand.push_back(0);
    fill(i);
  }
}

void ESceneCredits::enter() {
  HoScene::enter();
  nextEntry = 0;
  lastPlaced = 0;
  if (scriptContext) onEndCredits = scriptContext->getFunction("e_on_end_credits");
  if (!target) return;
  // Every y is reset before the refill, so fill places lines from the target again.
  for (int i = 0; i < textElements.count; i++) textElements.data[i]->y.setNumber(numberOf(target->cy));
  for (int i = 0; i < textElements.count; i++) fill(i);
}

void ESceneCredits::unload() {
  // Only the count is reset; the base unload frees the elements themselves.
  textElements.count = 0;
  inBand.clear();
  target = titleTemplate = textTemplate = nullptr;
  nextEntry = lastPlaced = 0;
  HoScene::unload();
}

void ESceneCredits::fill(int index) {
  // No-op once every line has been placed, or for an index outside the elements.
  if (nextEntry >= static_cast<int>(entries.size()) || index < 0 || index >= textElements.count) return;
  const CreditsEnty& entry = entries[nextEntry];
  ESceneElement* element = textElements.data[index];
  ESceneElement* source = entry.title ? titleTemplate : textTemplate;
  const ESceneElement* last = textElements.data[lastPlaced];

  // Example: column -1 with the default offset gives x = target cx - 300.
  element->x.setNumber(entry.column * numberOrCell(horizontalOffset, 300.0f) + numberOf(target->cx));
  const int8_t previous = nextEntry > 0 ? entries[nextEntry - 1].column : 0;
  // A side-column line that starts a new column shares the last placed line's y. Otherwise the
  // line goes one spacing further. Example: with a last baseHeight of 20 and no
  // "#e_vertical_offset", the spacing is 50.
  if (entry.column != 0 && entry.column != previous) {
    element->y.setNumber(numberOf(last->y));
  } else {
    const float spacing = numberOrCell(verticalOffset, 2 * last->baseHeight + 10);
    element->y.setNumber(numberOf(last->y) + spacing);
  }

  element->baseWidth = source->baseWidth;
  element->baseHeight = source->baseHeight;
  element->z.setNumber(target->depth);
  element->sx = source->sx;
  element->sy = source->sy;
  element->textColorR = source->textColorR;
  element->textColorG = source->textColorG;
  element->textColorB = source->textColorB;
  setFont(element, source->fontIndex);
  element->verticalCentring = source->verticalCentring;
  element->boxAlignment = source->boxAlignment;
  element->boxSuppressed = source->boxSuppressed;
  element->boxLayout = source->boxLayout;
  element->lineMode = source->lineMode;
  element->outlineThickness = source->outlineThickness;
  element->scaleWithElement = source->scaleWithElement;
  element->textOffsetX = source->textOffsetX;
  element->textOffsetY = source->textOffsetY;

  if (!isEmptyText(entry.text)) {
    HoApplication* application = HoApplication::instance();
    KTextFace* face = application ? application->getFont(element->fontIndex) : nullptr;
    // Non-empty lines get their height measured from the text wrapped to the element's width;
    // empty lines keep the template's height.
    const char* converted = face ? convertUtf8(entry.text, face->encodingInUse(), HO_CONVERT_ELEMENTS) : nullptr;
    if (converted)
      element->baseHeight = static_cast<float>(face->measureBlockLines(
          converted, -1, 0, roundToInt(element->baseWidth), 0, element->boxAlignment, element->boxLayout, -1));
  }
  if (entry.text)
    element->text.setText(entry.text);
  else
    element->text.clear();
  callWithElement(onTextSet, element);
  lastPlaced = index;
  // The band flag is cleared so a recycled element can report entering again.
  inBand[index] = 0;
  nextEntry++;
}

void ESceneCredits::update() {
  HoScene::update();
  // A "#e_paused" value of 0.5 or more stops the movement.
  if (textElements.count == 0 || numberOr(paused, 0.0f) >= 0.5f) return;
  const float step = numberOr(speed, 1.0f);
  for (int i = 0; i < textElements.count; i++) {
    ESceneElement* element = textElements.data[i];
    const float y = numberOf(element->y) - step;
    element->y.setNumber(y);
    const float half = element->baseHeight / 2;
    // True when the element's extent, y minus half its height to y plus half, overlaps the open
    // band between topLimit and bottomLimit.
    const bool overlaps = bottomLimit > y - half && topLimit < y + half;
    if (overlaps && !inBand[i]) {
      inBand[i] = 1;
      callWithElement(onTextEnter, element);
    } else if (!overlaps && inBand[i]) {
      inBand[i] = 0;
      callWithElement(onTextLeave, element);
    }
    // The element is refilled with the next line and placed after the current last placed element.
    if (nextEntry < static_cast<int>(entries.size()) && y + half < recycleLine) fill(i);
  }
  const ESceneElement* last = textElements.data[lastPlaced];
  // The function is cleared before the call, so it fires once per enter even if the call re-enters
  // update.
  if (onEndCredits && numberOf(last->y) + last->baseHeight / 2 < recycleLine) {
    HoScriptFunction* end = onEndCredits;
    onEndCredits = nullptr;
    end->call(true, nullptr);
  }
}

// Factory for the scene; the caller owns the result.
HoScene* createESceneCredits(EContent* content) { return new ESceneCredits(content); }
