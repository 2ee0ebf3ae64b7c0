// The bubble shooter's set-up: its elements and templates, the grid made from the table, the first bubbles
// (from the level record or random rows) and the gun's first two bubbles.
#include <cmath>

#include "SceneObjects/ESceneElement.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "host/system/HostRandom.h"
#include "minigames/bubble/HoBubbleLevels.h"
#include "minigames/bubble/HoSceneBubbleShooter.h"
#include "minigames/bubble/HoSceneBubbleShooterFigure.h"
#include "platform/KSystem.h"
#include "script/HoScriptContext.h"

namespace {

// Bounds of the grid a table and a template's size can ask for, and of the random draws of one choice.
constexpr int kMaxColumns = 256;
constexpr int kMaxRows = 256;
constexpr int kMaxFields = 16384;
constexpr int kMaxDraws = 1000;

}  // namespace

void HoSceneBubbleShooter::setUpField() {
  if (!levelsRead) {
    readLevels();
    levelsRead = true;
  }
  if (scriptContext) {
    if (!renderElement) {
      renderElement = m_required.find("render");
      if (renderElement && renderElement->renderable) makeRenderProxy();
    }
    if (!gun) gun = m_required.find("gun");
    if (!place0 || !place1) {
      place0 = m_required.find("place_00");
      place1 = m_required.find("place_01");
      showElement(place0);
      showElement(place1);
    }
    if (!templates)
      if (const HoScriptVariable* variable = scriptContext->variables.find(names.bubbleArray)) {
        EValueArray* list = variable->value ? variable->value->getArray() : nullptr;
        // A list whose first entry is itself a list: that first list holds the templates.
        if (list && list->count > 0 && list->data[0] && list->data[0]->getArray()) list = list->data[0]->getArray();
        templates = list;
      }
  }
  ESceneElement* table = tableElement();
  if (!renderElement || !gun || !place0 || !place1 || !table || templateCount() < 1) return;
  // No template may go into the gun: the choice of the gun's bubbles could never end.
  if (!anyGunKind()) {
    if (!m_gunKindsReported)
      logWarning("Warning: bubble shooter %s: every bubble template has gunshot_disable set, the game waits",
                 fullName ? fullName : "");
    m_gunKindsReported = true;
    return;
  }

  const float tableWidth = table->baseWidth * numberOr(table->sx, 1.0f);
  const float tableHeight = table->baseHeight * numberOr(table->sy, 1.0f);
  const float left = numberOf(table->x) - tableWidth / 2, top = numberOf(table->y) - tableHeight / 2;
  corners[0] = left, corners[1] = top;
  corners[2] = left + tableWidth, corners[3] = top;
  corners[4] = left + tableWidth, corners[5] = top + tableHeight;
  corners[6] = left, corners[7] = top + tableHeight;
  ESceneElement* first = templateAt(0);
  diameter = first ? first->baseWidth * numberOr(first->sx, 1.0f) : 0.0f;
  radius = diameter / 2;
  rowHeight = std::sqrt(diameter * diameter - radius * radius);
  const float across = diameter > 0 ? tableWidth / diameter : 0.0f, down = rowHeight > 0 ? tableHeight / rowHeight : 0.0f;
  if (!(across >= 1 && down >= 1 && across <= kMaxColumns && down <= kMaxRows &&
        static_cast<int>(across) * static_cast<int>(down) <= kMaxFields)) {
    if (!m_gridReported)
      logWarning("Warning: bubble shooter %s: a table of %g x %g with bubbles of %g makes no grid of at most %d x %d",
                 fullName ? fullName : "", tableWidth, tableHeight, diameter, kMaxColumns, kMaxRows);
    m_gridReported = true;
    return;
  }
  columns = static_cast<int>(across);
  rows = static_cast<int>(down);
  makeGrid();
  initialFill();

  // The gun's first two bubbles; the hold keeps the pictures of every template while the game is set up.
  for (int k = 0; k < templateCount(); k++) m_holds.hold(templateAt(k));
  const int current = drawGunKind(), next = current < 0 ? -1 : drawGunKind();
  if (current < 0 || next < 0) {
    logWarning("Warning: bubble shooter %s: no bubble for the gun after %d draws", fullName ? fullName : "", kMaxDraws);
    return;
  }
  currentKind = current;
  showTemplateInPlace(place0, templateAt(currentKind));
  nextKind = next;
  showTemplateInPlace(place1, templateAt(nextKind));
  setUpDone = true;
  contactDistance = 0.75f * diameter;
}

bool HoSceneBubbleShooter::anyGunKind() {
  for (int k = 0; k < templateCount(); k++)
    if (templateNumber(templateAt(k), names.gunshotDisable) == 0) return true;
  return false;
}

int HoSceneBubbleShooter::drawGunKind() {
  const int n = templateCount();
  for (int draw = 0; draw < kMaxDraws && n > 0; draw++) {
    const int kind = runtimeRand() % n;
    if (templateNumber(templateAt(kind), names.gunshotDisable) == 0) return kind;
  }
  return -1;
}

int HoSceneBubbleShooter::drawPlainKind() {
  if (m_plainKindsMissing) return -1;
  const int n = templateCount();
  for (int draw = 0; draw < kMaxDraws && n > 0; draw++) {
    const int kind = runtimeRand() % n;
    ESceneElement* element = templateAt(kind);
    scratch[0] = templateNumber(element, names.cannonball) != 0;
    cannonball = scratch[0];
    scratch[1] = templateNumber(element, names.bomb) != 0;
    scratch[2] = templateNumber(element, names.god) != 0;
    const bool square = templateNumber(element, names.square) != 0;
    if (!scratch[0] && !scratch[1] && !scratch[2] && !square) return kind;
  }
  cannonball = scratch[0] = scratch[1] = scratch[2] = false;
  logWarning("Warning: bubble shooter %s: no plain bubble template (without cannonball, bomb, god and square) "
             "after %d draws, random rows stay empty", fullName ? fullName : "", kMaxDraws);
  m_plainKindsMissing = true;
  return -1;
}

void HoSceneBubbleShooter::makeGrid() {
  // A set-up tried again starts from an empty grid.
  for (int i = 0; i < attached.count; i++) attached.data[i]->field = nullptr;
  attached.deleteAll();
  grid.deleteAll();
  deathIndex = 0;
  const float left = corners[0], top = corners[1];
  const float gunLine = numberOf(place0->y) + numberOf(gun->y);
  bool belowGun = false;
  for (int row = 0; row < rows; row++)
    for (int column = 0; column < columns; column++) {
      Field* field = new Field();
      field->row = row;
      field->column = column;
      field->x = (row % 2 == 0 ? left + radius : left + diameter) + static_cast<float>(column) * diameter;
      field->y = top + radius + static_cast<float>(row) * rowHeight;
      field->disabled = row % 2 == 1 && column == columns - 1;
      if (field->y > gunLine) {
        if (deathIndex == 0) deathIndex = std::max(0, grid.count - disabledRowModifier);
        belowGun = true;
      }
      grid.add(field);
    }
  // No cell lies below the gun: the grid has no death line (index 0 would end every game at once).
  if (!belowGun) deathIndex = grid.count;
}

HoSceneBubbleShooter::Figure* HoSceneBubbleShooter::placeNewBubble(Field* field, int kind) {
  if (!field || kind < 0 || kind >= templateCount()) return nullptr;
  if (field->bubble) {
    // A cell used again for a new row may still hold a bubble the game no longer reaches.
    attached.removeValue(field->bubble);
    delete field->bubble;
  }
  Figure* bubble = new Figure(this, templateAt(kind), kind);
  bubble->moveTo(field->x, field->y);
  bubble->field = field;
  field->bubble = bubble;
  attached.add(bubble);
  return bubble;
}

void HoSceneBubbleShooter::initialFill() {
  const EValue* slotValue = settings.combination;
  const float slot = slotValue ? numberOf(*slotValue) : 0.0f;
  if (slot > -1.0f && slot < static_cast<float>(HoBubbleLevelTable::kSlots))
    if (HoBubbleLevel* level = levels ? levels->at(static_cast<int>(slot)) : nullptr) {
      if (level->size == 0 || level->width < columns || level->height < rows) return;
      levelCursor = level->height / 3 * 2;
      for (int row = 0; row < rows; row++)
        for (int column = 0; column < columns; column++) {
          const uint8_t cell = level->cell(column, levelCursor + row);
          if (cell != HoBubbleLevel::kEmpty) placeNewBubble(fieldAt(column, row), cell);
        }
      return;
    }
  randomRows(static_cast<int>(settingNumber(settings.startWithRandomRows)), false);
}

void HoSceneBubbleShooter::randomRows(int count, bool newRow) {
  const float chance = settingNumber(settings.specialChance);
  const int every = static_cast<int>(settingNumber(settings.specialRow));
  // A new row lies where the row two rows down lies now (the shifts alternate), at the top row's height.
  const float topY = grid.count > 0 ? grid.data[0]->y : corners[1] + radius;
  const float rowLeft = corners[0] + (parity ? diameter : radius);
  for (int r = 0; r < count; r++) {
    specialRowCounter++;
    specialPosition = 0;
    const bool specialRow = every != 0 && specialRowCounter % every == 0;
    int next = 0;
    for (int column = 0; column < columns; column++) {
      if (specialPosition == 0 && specialRow && column > next + 1) {
        const float spacing = chance != 0 ? ((static_cast<float>(columns) - 4) - (chance - 1)) / chance : 1.0f;
        int gap = spacing >= 1 && spacing < 1e6f ? static_cast<int>(spacing) : 1;
        next = column + gap;
        specialPosition = column + runtimeRand() % gap;
      }
      int kind;
      if (column == specialPosition && specialPosition != 0) {
        kind = static_cast<int>(settingNumber(settings.special));
        specialPosition = 0;
      } else {
        kind = drawPlainKind();
      }
      if (!newRow) {
        placeNewBubble(fieldAt(column, r), kind);
        continue;
      }
      Field* field = recycleLastRowField(column, rowLeft + static_cast<float>(column) * diameter, topY);
      if (field && !field->disabled) placeNewBubble(field, kind);
    }
  }
}

HoSceneBubbleShooter::Field* HoSceneBubbleShooter::recycleLastRowField(int column, float x, float y) {
  // While the new row is made, the last row's field of this column is still at its old index: as many
  // fields went in at the front as left the last row before it.
  const int from = (rows - 1) * columns + column;
  if (rows < 1 || from >= grid.count) return nullptr;
  Field* field = grid.removeAt(from);
  grid.insertAt(column);
  grid.data[column] = field;
  if (field->bubble) {
    // A bubble still in the last row leaves the game with it.
    attached.removeValue(field->bubble);
    delete field->bubble;
    field->bubble = nullptr;
  }
  field->row = 0;
  field->column = column;
  field->x = x;
  field->y = y;
  field->disabled = parity && column == columns - 1;
  return field;
}

void HoSceneBubbleShooter::shiftRowsDown() {
  for (int i = columns; i < grid.count; i++) {
    Field* field = grid.data[i];
    field->row++;
    field->y += rowHeight;
    if (field->bubble) field->bubble->moveTo(field->x, field->y);
  }
}

HoSceneBubbleShooter::Field* HoSceneBubbleShooter::fieldAt(int column, int row) {
  if (column < 0 || row < 0 || column >= columns || row >= rows) return nullptr;
  const int index = column + row * columns;
  return index < grid.count ? grid.data[index] : nullptr;
}
