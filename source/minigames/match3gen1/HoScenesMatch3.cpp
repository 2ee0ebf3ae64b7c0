// The first-generation match-3 scene: its life, the loading of "#mg_match3Properties", the native functions
// and events of its script, and the tick with its pointer input.
#include "minigames/match3gen1/HoScenesMatch3.h"

#include <cmath>
#include <cstdio>

#include "SceneObjects/ESceneElement.h"
#include "core/EContent.h"
#include "core/HoAngleTables.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "minigames/HoMiniGameSupport.h"
#include "minigames/match3/Match3Numbers.h"
#include "minigames/match3gen1/HoScenesMatch3Effects.h"
#include "platform/KSystem.h"
#include "script/HoScriptCommand.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptFunction.h"

using NSMatch3::truncToInt;

// Factory used by the scene registry: it returns a new first-generation match-3 scene for the
// given content.
HoScene* createHoScenesMatch3(EContent* content) { return new HoScenesMatch3(content); }

// Offsets (column, row) from the start cell, in walking order.
const HoScenesMatch3::Pattern HoScenesMatch3::kPatterns[32] = {
    {6, 16, {{0, 1}, {0, 2}, {0, -1}, {0, -2}, {1, 0}, {2, 0}}},
    {6, 16, {{-1, 0}, {-2, 0}, {0, -2}, {0, -1}, {1, 0}, {2, 0}}},
    {6, 16, {{0, -1}, {0, -2}, {-1, 0}, {-2, 0}, {0, 1}, {0, 2}}},
    {6, 16, {{-1, 0}, {-2, 0}, {0, 1}, {0, 2}, {1, 0}, {2, 0}}},
    {5, 16, {{0, -1}, {1, 0}, {2, 0}, {0, 1}, {0, 2}}},
    {5, 16, {{0, 1}, {0, -1}, {0, -2}, {1, 0}, {2, 0}}},
    {5, 16, {{-1, 0}, {1, 0}, {2, 0}, {0, 1}, {0, 2}}},
    {5, 16, {{-1, 0}, {-2, 0}, {1, 0}, {0, 1}, {0, 2}}},
    {5, 16, {{-1, 0}, {1, 0}, {2, 0}, {0, -1}, {0, -2}}},
    {5, 16, {{1, 0}, {-1, 0}, {-2, 0}, {0, -1}, {0, -2}}},
    {5, 16, {{0, -1}, {0, 1}, {0, 2}, {-1, 0}, {-2, 0}}},
    {5, 16, {{-1, 0}, {-2, 0}, {0, -1}, {0, -2}, {0, 1}}},
    {4, 16, {{1, 0}, {2, 0}, {0, 1}, {0, 2}}},
    {4, 16, {{-1, 0}, {-2, 0}, {0, 1}, {0, 2}}},
    {4, 16, {{0, -1}, {0, -2}, {1, 0}, {2, 0}}},
    {4, 16, {{-1, 0}, {-2, 0}, {0, -1}, {0, -2}}},
    {4, 16, {{-1, 0}, {1, 0}, {0, 1}, {0, 2}}},
    {4, 16, {{0, -1}, {0, 1}, {1, 0}, {2, 0}}},
    {4, 16, {{-1, 0}, {1, 0}, {0, -1}, {0, -2}}},
    {4, 16, {{0, -1}, {0, 1}, {-1, 0}, {-2, 0}}},
    {4, 16, {{0, -1}, {0, -2}, {0, 1}, {0, 2}}},
    {4, 16, {{-1, 0}, {-2, 0}, {1, 0}, {2, 0}}},
    {3, 16, {{-1, 0}, {1, 0}, {2, 0}}},
    {3, 16, {{-1, 0}, {-2, 0}, {1, 0}}},
    {3, 16, {{0, -1}, {0, 1}, {0, 2}}},
    {3, 16, {{0, -1}, {0, -2}, {0, 1}}},
    {2, 0, {{1, 0}, {2, 0}}},
    {2, 0, {{-1, 0}, {1, 0}}},
    {2, 0, {{-1, 0}, {-2, 0}}},
    {2, 0, {{0, 1}, {0, 2}}},
    {2, 0, {{0, -1}, {0, 1}}},
    {2, 0, {{0, -1}, {0, -2}}},
};

HoScenesMatch3::HoScenesMatch3(EContent* owner) : HoScene(owner) {
  // topDrawLayer is the layer that readSpecialKinds gives the thunderbolt picture. The press point
  // starts at the origin.
  topDrawLayer = 3;
  pressX = pressY = 0;
  initializeGame();
}

HoScenesMatch3::~HoScenesMatch3() { freeBoard(); }

void HoScenesMatch3::unload() {
  // The board goes before the base scene unloads. initializeGame then restores the defaults so
  // that update can load the properties again.
  freeBoard();
  HoScene::unload();
  initializeGame();
}

// ---- initialisation and freeing -------------------------------------------------------------------------

void HoScenesMatch3::initializeGame() {
  // Defaults, replaced by the properties' movingSpeed and hintTime. hintTime counts update ticks,
  // since hintTimer grows by one a tick.
  movingSpeed = 20.0f;
  hintTime = 200.0f;
  created = false;
  tutorialMode = false;
  pressedFigure = selectedFigure = partnerFigure = hoveredFigure = nullptr;
  tutorial[0] = tutorial[1] = tutorial[2] = nullptr;
  thunderboltPicture = nullptr;
  selectionKind = explosionKind = specialMarkerKind = nullptr;
  boardShake = nullptr;
  tickCounter = 0;
  inputBlockedUntil = 0;
  hintTimer = 0;
  tutorialDropIndex = 0;
  destroyedCount = 0;
  // The once-only report flags are cleared so problems are reported again after a reset;
  // m_figureReported of -1 means no kind index has been reported.
  m_tableReported = false;
  m_figureReported = -1;
  m_sizeReported = false;

  // Event names are interned once here and passed as strings to fireFigureEvent.
  names.onClick = HoApplication::intern("onClick");
  names.onSelected = HoApplication::intern("onSelected");
  names.onMove = HoApplication::intern("onMove");
  names.onDroped = HoApplication::intern("onDroped");
  names.onStartDestroying = HoApplication::intern("onStartDestroying");
  names.onDestroyed = HoApplication::intern("onDestroyed");
  names.onResetFigures = HoApplication::intern("onResetFigures");

  pingPongOffset = pingPongSpeed = nullptr;
  if (scriptContext) {
    // The variables' values are taken straight from getVariable's result, which is not checked for
    // null here.
    pingPongOffset = scriptContext->getVariable(HoApplication::intern("#e_ping_pong_offset"))->value;
    pingPongSpeed = scriptContext->getVariable(HoApplication::intern("#e_ping_pong_speed"))->value;
  }
  // The natives point at this scene on every initialisation, including the one after a reset or
  // unload.
  bindNatives();
}

void HoScenesMatch3::freeBoard() {
  // The scene's effects hold figures and cells; they go before the pool.
  while (sceneEffects.first) {
    // Each effect is unlinked before it is deleted, so the loop always reads a live first node.
    Effect* effect = sceneEffects.first->value;
    sceneEffects.unlink(sceneEffects.first);
    delete effect;
  }
  // Every pointer is nulled and every count zeroed, so freeBoard can run again. loadProperties,
  // resetNow, unload and the destructor all call it.
  delete[] lotteryEnd;
  lotteryEnd = nullptr;
  lotterySize = 0;
  delete[] kinds;
  kinds = nullptr;
  kindCount = 0;
  if (pool)
    for (int i = 0; i < poolSize; i++) resetFigure(&pool[i]);
  delete[] pool;
  pool = nullptr;
  poolSize = 0;
  delete[] cells;
  cells = nullptr;
  cellCount = 0;
  delete board;
  board = nullptr;
  columns = rows = 0;
  created = false;
  boardShake = nullptr;
  pressedFigure = selectedFigure = partnerFigure = hoveredFigure = nullptr;
  tutorial[0] = tutorial[1] = tutorial[2] = nullptr;
  thunderboltPicture = nullptr;
}

// One line a problem: the text as it stands, then the scene and its script file.
void HoScenesMatch3::reportOnce(const char* text) {
  char line[512];
  // snprintf truncates the line to 511 characters; a missing scene name, folder or file name
  // prints as empty.
  std::snprintf(line, sizeof line, "%s (match-3 scene %s, %s/%s.script)", text, fullName ? fullName : "",
                folder ? folder : "", fileName ? fileName : "");
  // With a script context the problem goes to the script's error report; otherwise it becomes a
  // log warning.
  if (scriptContext)
    scriptContext->reportError(line, nullptr, 0);
  else
    logWarning("Warning: %s", line);
}

// ---- loading ----------------------------------------------------------------------------------------------

namespace {

// Members are looked up by interned name, and only a function value has members; anything else
// gives null.
EValue* memberOf(const EValue* value, const char* name) {
  HoScriptFunction* function = value ? value->asFunction() : nullptr;
  if (!function) return nullptr;
  return function->members.get(nullptr, HoApplication::intern(name), false);
}

// Only a member of kind Number passes; any other member counts as absent.
const EValue* numberMember(const EValue* value, const char* name) {
  const EValue* member = memberOf(value, name);
  return member && member->kind == EValueKind::Number ? member : nullptr;
}

// An element with a picture, else null.
ESceneElement* pictureElement(const EValue* member) {
  ESceneElement* element = member ? member->asElement() : nullptr;
  return element && element->renderable ? element : nullptr;
}

// Base size times the element's scale, with an unset scale counting as 1.
float templateWidth(const ESceneElement* element) { return element->baseWidth * numberOr(element->sx, 1.0f); }
float templateHeight(const ESceneElement* element) { return element->baseHeight * numberOr(element->sy, 1.0f); }

}  // namespace

// Called on every tick from update until it succeeds. The properties count only once their created
// member is the number 1, so a script can fill them over several ticks. A missing table is
// reported once and is reported again only after a load has found the table.
bool HoScenesMatch3::loadProperties(const EValue* value) {
  if (!scriptContext || !value || !value->asFunction()) return false;
  const EValue* createdMember = numberMember(value, "created");
  if (!createdMember || createdMember->number != 1) return false;
  ESceneElement* table = nullptr;
  if (const EValue* member = memberOf(value, "table")) table = member->asElement();
  if (!table) {
    if (!m_tableReported) reportOnce("#mg_match3Properties.table je nepostojeci element");
    m_tableReported = true;
    return false;
  }
  m_tableReported = false;

  const EValue* cols = numberMember(value, "cols");
  const EValue* rowsMember = numberMember(value, "rows");
  const int columnCount = cols ? truncToInt(cols->number) : 10;
  const int rowCount = rowsMember ? truncToInt(rowsMember->number) : 10;
  // Dividing instead of multiplying keeps the product from overflowing. With 7 rows, at most
  // kMaxCells / 7 columns, rounded down, pass, so columns * rows never exceeds kMaxCells. Both
  // counts default to 10.
  if (columnCount < 1 || rowCount < 1 || columnCount > kMaxCells / rowCount) {
    if (!m_sizeReported) {
      char text[160];
      std::snprintf(text, sizeof text, "a board of %d x %d cells is refused (1 to %d cells)", columnCount, rowCount,
                    kMaxCells);
      reportOnce(text);
    }
    m_sizeReported = true;
    return false;
  }
  m_sizeReported = false;

  // A board of an earlier attempt goes first: the load builds everything anew. The kinds and the count of
  // the cell list are checked before the board is built, so that properties the script has not finished
  // cost no board a tick.
  freeBoard();
  const EValue* fields = memberOf(value, "fields");
  const EValueArray* fieldList = fields ? fields->getArray() : nullptr;
  // A failed kind read or a cell list of the wrong length frees the kinds read so far, and the
  // next tick tries again.
  if (!readKinds(value) || (fieldList && fieldList->count != columnCount * rowCount)) {
    freeBoard();
    return false;
  }
  buildBoard(table, columnCount, rowCount);
  // hintTime needs a number member, while movingSpeed takes any member through numberOf.
  if (const EValue* member = numberMember(value, "hintTime")) hintTime = member->number;
  if (const EValue* member = memberOf(value, "movingSpeed")) movingSpeed = numberOf(*member);
  // Members matched2 to matched7 fill matched[0] to matched[5], truncated; absent ones keep their
  // value.
  for (int i = 0; i < 6; i++) {
    char name[16];
    std::snprintf(name, sizeof name, "matched%d", i + 2);
    if (const EValue* member = numberMember(value, name)) matched[i] = static_cast<uint32_t>(truncToInt(member->number));
  }
  // Fields come after buildBoard because they place figures into the new cells.
  if (!readFields(value)) {
    freeBoard();
    return false;
  }
  readSpecialKinds(value);
  // The lottery needs the final kinds and their drop chances.
  makeLottery();
  created = true;
  return true;
}

// Geometry comes from the table's unscaled base size, centred on its x and y. Cells are stored row
// by row at c + r * columns. With width 400 and 8 columns, cellWidth is 50 and cell (2, 1) starts
// 100 to the right of the board's left edge. diagonalFactor falls back to 1 when cellHeight is 0.
void HoScenesMatch3::buildBoard(ESceneElement* table, int columnCount, int rowCount) {
  board = new Board();
  board->table = table;
  board->width = table->baseWidth;
  board->height = table->baseHeight;
  board->x = numberOf(table->x);
  board->y = numberOf(table->y);
  board->left = board->x - board->width / 2;
  board->top = board->y - board->height / 2;
  board->scaleX = numberOr(table->sx, 1.0f);
  board->scaleY = numberOr(table->sy, 1.0f);
  board->angle = numberOf(table->angle);
  columns = columnCount;
  rows = rowCount;
  cellWidth = board->width / static_cast<float>(columns);
  cellHeight = board->height / static_cast<float>(rows);
  cellDiagonal = std::sqrt(cellWidth * cellWidth + cellHeight * cellHeight);
  diagonalFactor = cellHeight != 0 ? cellDiagonal / cellHeight : 1.0f;
  cellCount = columns * rows;
  cells = new Cell[cellCount];
  for (int r = 0; r < rows; r++)
    for (int c = 0; c < columns; c++) {
      Cell& cell = cells[c + r * columns];
      cell.column = c;
      cell.row = r;
      cell.left = board->left + static_cast<float>(c) * cellWidth;
      cell.top = board->top + static_cast<float>(r) * cellHeight;
      cell.centreX = cell.left + cellWidth / 2;
      cell.centreY = cell.top + cellHeight / 2;
    }
  // Four spare figures beyond one per cell; readSpecialKinds takes the thunderbolt picture from
  // the pool's free figures.
  poolSize = cellCount + 4;
  pool = new Figure[poolSize];
}

// A missing figures list keeps the present kinds, which are none after freeBoard, while an empty
// list fails. At most kMaxKinds entries are read. A non-function entry is left as a default kind,
// but an entry missing any of its five members fails the whole read, reported once per index.
bool HoScenesMatch3::readKinds(const EValue* value) {
  const EValue* figures = memberOf(value, "figures");
  EValueArray* list = figures ? figures->getArray() : nullptr;
  if (!list) return true;  // the present kinds stay (none on a new board)
  if (list->count == 0) return false;
  const int count = list->count < kMaxKinds ? list->count : kMaxKinds;
  kinds = new FigureKind[count];
  kindCount = count;
  for (int i = 0; i < count; i++) {
    const EValue* entry = list->data[i];
    if (!entry || !entry->asFunction()) continue;  // an empty kind
    const EValue* background = memberOf(entry, "background");
    const EValue* foreground = memberOf(entry, "foreground");
    const EValue* color = memberOf(entry, "color");
    const EValue* type = memberOf(entry, "type");
    const EValue* dropChance = memberOf(entry, "drop_chance");
    if (!background || !foreground || !color || !type || !dropChance) {
      if (m_figureReported != i) {
        char text[100];
        std::snprintf(text, sizeof text, "#mg_match3Properties.figures[%d] je neispravno", i);
        reportOnce(text);
      }
      m_figureReported = i;
      return false;
    }
    FigureKind& kind = kinds[i];
    kind.background = pictureElement(background);
    kind.foreground = pictureElement(foreground);
    // The kind stays with a null background; each index is reported only once through the bitset.
    if (!kind.background && !m_backgroundReported.test(static_cast<size_t>(i))) {
      // No figure of this kind can be made.
      char text[120];
      std::snprintf(text, sizeof text, "#mg_match3Properties.figures[%d].background names no element with a picture", i);
      reportOnce(text);
      m_backgroundReported.set(static_cast<size_t>(i));
    }
    // Going through int64 wraps negative numbers into the unsigned range (for example -1 becomes
    // all bits set) instead of converting a negative float straight to unsigned.
    kind.color = static_cast<uint32_t>(static_cast<int64_t>(numberOf(*color)));
    kind.type = static_cast<uint32_t>(static_cast<int64_t>(numberOf(*type)));
    // Kept in 32 bits and never negative: a large chance is a large weight, not a negative one.
    const int32_t chance = truncToInt(numberOf(*dropChance));
    // Clamped to 0 to kMaxDropChance, so makeLottery's sum only grows.
    kind.dropChance = chance < 0 ? 0 : chance > kMaxDropChance ? kMaxDropChance : chance;
  }
  m_figureReported = -1;
  return true;
}

bool HoScenesMatch3::readFields(const EValue* value) {
  const EValue* fields = memberOf(value, "fields");
  EValueArray* list = fields ? fields->getArray() : nullptr;
  if (!list) return true;
  if (list->count != cellCount) return false;
  auto kindIndex = [this](const EValue* member, int* out) {
    if (!member || member->kind != EValueKind::Number || kindCount == 0) return false;
    const float index = member->number;
    if (!(index > -1.0f && index < static_cast<float>(kindCount))) return false;
    *out = static_cast<int>(index);
    return true;
  };
  for (int i = 0; i < list->count; i++) {
    const EValue* entry = list->data[i];
    const EValue* figure = memberOf(entry, "figure");
    const EValue* bottom = memberOf(entry, "bottom");
    const EValue* top = memberOf(entry, "top");
    const EValue* type = memberOf(entry, "type");
    if (!figure || !bottom || !top || !type) continue;
    // Entry i maps to a cell in the same row-major order as buildBoard, so entry 13 on a 10-column
    // board is column 3, row 1.
    const int column = i % columns, row = i / columns;
    Cell& cell = cells[i];
    int k = 0;
    if (kindIndex(figure, &k)) createFigure(k, column, row);
    // The bottom and top layers use the background picture of the named kind, not a figure.
    if (kindIndex(bottom, &k)) cell.bottomPicture = kinds[k].background;
    if (kindIndex(top, &k)) cell.topPicture = kinds[k].background;
    if (type->kind == EValueKind::Number) cell.type = static_cast<uint32_t>(static_cast<int64_t>(type->number));
  }
  return true;
}

void HoScenesMatch3::readSpecialKinds(const EValue* value) {
  // Accepts the same range as kindIndex in readFields: numbers in (-1, kindCount), truncated.
  auto kindOf = [this, value](const char* name) -> const FigureKind* {
    const EValue* member = numberMember(value, name);
    if (!member || !(member->number > -1.0f && member->number < static_cast<float>(kindCount))) return nullptr;
    return &kinds[static_cast<int>(member->number)];
  };
  if (const FigureKind* kind = kindOf("effectThunderbolt"); kind && kind->background) {
    // The first free pool figure becomes the thunderbolt picture; it starts hidden but animating,
    // on the scene's top layer.
    for (int i = 0; i < poolSize; i++)
      if (pool[i].free) {
        Figure* picture = &pool[i];
        picture->free = false;
        picture->drawLayer = topDrawLayer;
        picture->width = templateWidth(kind->background);
        picture->height = templateHeight(kind->background);
        setLayer(picture, &picture->background, kind, 1);
        picture->background.visible = false;
        picture->background.animating = true;
        thunderboltPicture = picture;
        break;
      }
  }
  selectionKind = kindOf("effectSelection");
  explosionKind = kindOf("effectExplosion");
  specialMarkerKind = kindOf("hintSpecial");

  const char* tutorialNames[3] = {"tutorial1", "tutorial2", "tutorial3"};
  for (int t = 0; t < 3; t++) {
    const FigureKind* kind = kindOf(tutorialNames[t]);
    if (!kind) continue;
    // The pointer difference gives the kind's index, and column and row -1 keep the picture out of
    // every cell.
    Figure* picture = createFigure(static_cast<int>(kind - kinds), -1, -1);
    if (!picture) continue;
    picture->drawLayer = 2;
    ESceneElement* source = kind->background;
    const float ex = numberOf(source->x), ey = numberOf(source->y);
    const float tx = numberOf(board->table->x), ty = numberOf(board->table->y);
    const float sx = numberOr(board->table->sx, 1.0f), sy = numberOr(board->table->sy, 1.0f);
    // Scaling the table about its centre would move the picture. With the table at x 100, scale 2
    // and the element at 150, x becomes 150 - 1 * 50 = 100. The size is divided by the scale as
    // well, and only the first tutorial picture starts visible.
    picture->x = ex - (sx - 1) * (ex - tx);
    picture->y = ey - (sy - 1) * (ey - ty);
    if (sx != 0) picture->width /= sx;
    if (sy != 0) picture->height /= sy;
    updateFigureTransform(picture);
    stepLayer(&picture->background);
    picture->background.visible = t == 0;
    tutorial[t] = picture;
  }
}

// Cumulative ends of the drop chances. Chances 3, 0 and 5 give ends 3, 3 and 8 with size 8, so a
// kind with chance 0 covers no positions.
void HoScenesMatch3::makeLottery() {
  lotterySize = 0;
  if (kindCount <= 0) return;
  lotteryEnd = new int64_t[kindCount];
  for (int k = 0; k < kindCount; k++) {
    if (kinds[k].dropChance > 0) lotterySize += kinds[k].dropChance;
    lotteryEnd[k] = lotterySize;
  }
}

// Binary search for the first kind whose end exceeds the position; positions outside 0..size-1
// give -1. With ends 3, 3 and 8, position 2 gives kind 0 and position 3 gives kind 2, skipping the
// chance-0 kind.
int HoScenesMatch3::lotteryEntry(int64_t position) const {
  if (lotterySize <= 0 || position < 0 || position >= lotterySize) return -1;
  int low = 0, high = kindCount - 1;
  while (low < high) {  // the first kind whose end lies beyond the position
    const int middle = (low + high) / 2;
    if (lotteryEnd[middle] > position) high = middle; else low = middle + 1;
  }
  return low;
}

// ---- native functions and events ------------------------------------------------------------------------

void HoScenesMatch3::bindNatives() {
  if (!scriptContext) return;
  const struct {
    const char* name;
    HoScriptNativeBody body;
  } natives[] = {{"match3_reset", &nativeReset},
                 {"match3_fieldInputEnable", &nativeFieldInputEnable},
                 {"match3_hintPosition", &nativeHintPosition},
                 {"match3_skipTutorial", &nativeSkipTutorial},
                 {"match3_changeFigure", &nativeChangeFigure}};
  for (const auto& native : natives) {
    // Each function's native body is static; it gets this scene back as its receiver.
    HoScriptFunction* function = scriptContext->getFunction(HoApplication::intern(native.name));
    function->nativeBody = native.body;
    function->nativeReceiver = this;
  }
}

// Reading a parameter of kind None gives null, as if it were absent, while a write returns the
// slot to fill.
EValue* HoScenesMatch3::nativeArgument(HoScriptCommand* argument, int n, bool write) {
  if (!argument || !scriptContext || n >= argument->parameterCount()) return nullptr;
  EValue* value = scriptContext->resolveValue(&argument->parameters[n], write);
  if (!write && value && value->kind == EValueKind::None) return nullptr;
  return value;
}

void HoScenesMatch3::nativeReset(void* receiver, HoScriptCommand* argument) {
  auto* scene = static_cast<HoScenesMatch3*>(receiver);
  const EValue* given = scene->nativeArgument(argument, 1, false);
  // During a pass over the board, only the request and a copy of the given value are recorded.
  if (scene->m_walking > 0) {
    // The board's passes hold figures and effects: the reset waits for the end of the pass.
    scene->m_deferredReset = true;
    scene->m_deferredValue = given ? *given : EValue();
    return;
  }
  scene->resetNow(given);
}

void HoScenesMatch3::resetNow(const EValue* given) {
  freeBoard();
  initializeGame();
  // Without a value, or if loading fails, created stays false and update keeps polling
  // #mg_match3Properties each tick.
  if (given && !given->isNone()) loadProperties(given);
}

void HoScenesMatch3::nativeFieldInputEnable(void* receiver, HoScriptCommand* argument) {
  auto* scene = static_cast<HoScenesMatch3*>(receiver);
  const EValue* column = scene->nativeArgument(argument, 1, false);
  const EValue* row = scene->nativeArgument(argument, 2, false);
  const EValue* enable = scene->nativeArgument(argument, 3, false);
  // All three must be numbers, and a negative column is refused before cellAt; any enable above 0
  // enables the cell.
  if (!column || !row || !enable || !column->is(EValueKind::Number) || !row->is(EValueKind::Number) ||
      !enable->is(EValueKind::Number) || column->number < 0)
    return;
  if (Cell* cell = scene->cellAt(truncToInt(column->number), truncToInt(row->number)))
    cell->inputEnabled = enable->number > 0;
}

void HoScenesMatch3::nativeHintPosition(void* receiver, HoScriptCommand* argument) {
  auto* scene = static_cast<HoScenesMatch3*>(receiver);
  Figure* figure = nullptr;
  bool chosen = false;
  // In tutorial mode, the first remaining tutorial picture picks a fixed cell. If that cell is
  // empty, no figure is found and no search follows.
  if (scene->tutorialMode) {
    static const int kCells[3][2] = {{4, 4}, {3, 7}, {5, 5}};
    for (int t = 0; t < 3 && !chosen; t++)
      if (scene->tutorial[t]) {
        chosen = true;
        if (Cell* cell = scene->cellAt(kCells[t][0], kCells[t][1]); cell && cell->occupied) figure = cell->figure;
      }
  }
  if (!chosen && scene->created) {
    scene->walking([scene, &figure] { figure = scene->findHint(); });
  }
  EValue* found = scene->nativeArgument(argument, 1, true);
  EValue* x = scene->nativeArgument(argument, 2, true);
  EValue* y = scene->nativeArgument(argument, 3, true);
  // With no figure, found is 0 and the position is 0, 0; otherwise it is the figure's screen
  // centre plus the screen offsets.
  if (found) found->setNumber(figure ? 1.0f : 0.0f);
  if (x) x->setNumber(figure ? figure->screenCentreX + screenOffsetX : 0.0f);
  if (y) y->setNumber(figure ? figure->screenCentreY + screenOffsetY : 0.0f);
}

void HoScenesMatch3::nativeSkipTutorial(void* receiver, HoScriptCommand*) {
  auto* scene = static_cast<HoScenesMatch3*>(receiver);
  // Each picture is reset and its slot nulled. On the next tick updateTutorialCells sees no
  // pictures, leaves tutorial mode and enables every cell.
  for (Figure*& picture : scene->tutorial) {
    if (picture) scene->resetFigure(picture);
    picture = nullptr;
  }
}

void HoScenesMatch3::nativeChangeFigure(void* receiver, HoScriptCommand* argument) {
  auto* scene = static_cast<HoScenesMatch3*>(receiver);
  const EValue* values[4];
  for (int i = 0; i < 4; i++) {
    values[i] = scene->nativeArgument(argument, i + 1, false);
    if (!values[i] || !values[i]->is(EValueKind::Number)) return;
  }
  if (values[2]->number < 0) return;
  Cell* cell = scene->cellAt(truncToInt(values[2]->number), truncToInt(values[3]->number));
  if (!cell || !cell->occupied || !cell->figure) return;
  const uint32_t color = static_cast<uint32_t>(static_cast<int64_t>(values[0]->number));
  const uint32_t type = static_cast<uint32_t>(static_cast<int64_t>(values[1]->number));
  // Arguments are color, type, column and row. The first kind matching both color and type starts
  // the change effect; no match changes nothing.
  for (int k = 0; k < scene->kindCount; k++)
    if (scene->kinds[k].type == type && scene->kinds[k].color == color) {
      scene->startEffect(new EffectChangeFigure(scene, cell->figure, &scene->kinds[k]));
      return;
    }
}

void HoScenesMatch3::fireFigureEvent(const char* name, Figure* figure, bool withOffsets) {
  // Nothing fires unless the script defines the event. The six numbers are type, kind index,
  // screen centre x and y (plus offsets when asked), then column and row, or -1 without a cell.
  if (!figure || !miniGameFunction(this, name)) return;
  const float numbers[6] = {static_cast<float>(figure->type),
                            figure->kindIndex,
                            figure->screenCentreX + (withOffsets ? screenOffsetX : 0.0f),
                            figure->screenCentreY + (withOffsets ? screenOffsetY : 0.0f),
                            figure->cell ? static_cast<float>(figure->cell->column) : -1.0f,
                            figure->cell ? static_cast<float>(figure->cell->row) : -1.0f};
  callMiniGameEvent(this, name, numbers, 6);
}

void HoScenesMatch3::fireEvent(const char* name) { callMiniGameEvent(this, name); }

// ---- the tick -----------------------------------------------------------------------------------------------

bool HoScenesMatch3::buttonDown() const {
  HoApplication* application = HoApplication::instance();
  // Only the first button counts.
  return application && application->buttonsDown[0];
}

void HoScenesMatch3::update() {
  HoScene::update();
  const bool b = buttonDown();
  // An edge lasts for one tick: going from up to down sets pressedEdge only on the tick of the
  // change.
  if (b == previousButton) {
    pressedEdge = releasedEdge = false;
  } else {
    pressedEdge = b;
    releasedEdge = !b;
  }
  tickCounter++;
  previousButton = b;
  // Until a board is created, each tick only tries to load the properties.
  if (!created) {
    if (scriptContext) {
      HoScriptVariable* variable = scriptContext->variables.find(HoApplication::intern("#mg_match3Properties"));
      if (variable) loadProperties(variable->value);
    }
    return;
  }
  walking([this, b] {
    updateTutorialCells();
    // Pointer input waits while the tick counter has not passed inputBlockedUntil; the cell pass
    // and the hint timer run on every tick.
    if (inputBlockedUntil < tickCounter) {
      hover();
      trackPointer();
      if (pressedEdge) press();
      if (b && pointerMoved && pressedFigure) drag();
      if (releasedEdge) pointerReleased();
    }
    cellPass();
    hintStep();
  });
}

// The tutorial advances as its pictures are removed. The first picture disables every cell but (4,
// 3) and (4, 4); the next steps move the enabled pair to (3, 6)-(3, 7), then (5, 5)-(5, 6). With
// no pictures left, every cell is enabled again. setCell skips cells beyond the board.
void HoScenesMatch3::updateTutorialCells() {
  auto setCell = [this](int column, int row, bool enable) {
    if (columns > column && rows > row) cells[column + row * columns].inputEnabled = enable;
  };
  if (tutorial[0] && !tutorialMode) {
    tutorialDropIndex = 0;
    for (int i = 0; i < cellCount; i++) cells[i].inputEnabled = false;
    setCell(4, 3, true);
    setCell(4, 4, true);
    tutorialMode = true;
  } else if (tutorial[1] && !tutorial[0]) {
    setCell(4, 3, false);
    setCell(4, 4, false);
    setCell(3, 6, true);
    setCell(3, 7, true);
  } else if (tutorial[2] && !tutorial[1]) {
    setCell(3, 6, false);
    setCell(3, 7, false);
    setCell(5, 5, true);
    setCell(5, 6, true);
  } else if (!tutorial[2]) {
    if (tutorialMode) {
      for (int i = 0; i < cellCount; i++) cells[i].inputEnabled = true;
      tutorialMode = false;
    }
  }
}

void HoScenesMatch3::trackPointer() {
  if (!board) return;
  const float px = content ? content->pointer.x : 0.0f;
  const float py = content ? content->pointer.y : 0.0f;
  ESceneElement* table = board->table;
  const float tx = numberOf(table->x), ty = numberOf(table->y);
  const float sx = numberOr(table->sx, 1.0f), sy = numberOr(table->sy, 1.0f);
  // Only angles of 360 and above are reduced; negative angles are used as they are.
  float alpha = numberOf(table->angle);
  while (alpha >= 360.0f) alpha -= 360.0f;
  const float dx = tx - px, dy = ty - py;
  // The angle from the pointer to the table centre, in degrees, measured with atan2(dx, dy) so
  // that tableSin and tableCos below give the x and y parts.
  float a = std::atan2(dx, dy) * 57.29578f;
  if (a < 0) a += 360.0f;
  const float d = std::sqrt(dx * dx + dy * dy);
  const float theta = a - alpha;
  // The result is relative to the scaled table's top-left corner: a pointer on the table centre,
  // with d = 0, gives half the scaled width and height.
  pointerX = board->width * sx / 2 - tableSin(theta) * d;
  pointerY = board->height * sy / 2 - tableCos(theta) * d;
  pointerMoved = pointerX != lastPointerX || pointerY != lastPointerY;
  lastPointerX = pointerX;
  lastPointerY = pointerY;
}

// Uses the scaled table size. On a scaled width of 400 with 8 columns, pointerX 130 falls in
// column 130 / 50 = 2.
bool HoScenesMatch3::pointerCell(int* column, int* row) const {
  if (!board) return false;
  const float sx = numberOr(board->table->sx, 1.0f), sy = numberOr(board->table->sy, 1.0f);
  const float w = board->width * sx, h = board->height * sy;
  if (!(pointerX >= 0 && pointerX < w && pointerY >= 0 && pointerY < h)) return false;
  *column = static_cast<int>(pointerX / (w / static_cast<float>(columns)));
  *row = static_cast<int>(pointerY / (h / static_cast<float>(rows)));
  return onBoard(*column, *row);
}

void HoScenesMatch3::hover() {
  int column = 0, row = 0;
  Cell* cell = pointerCell(&column, &row) ? cellAt(column, row) : nullptr;
  Figure* g = cell && cell->inputEnabled && cell->occupied ? cell->figure : nullptr;
  // A figure grows only while no other figure is hovered, and only when it is not moving, not
  // locked and has no effects.
  if (g && !hoveredFigure && !g->moving && !(g->type & kLocked) && g->effects.count == 0) {
    hoveredFigure = g;
    startEffect(new EffectExpand(this, g, 1.2f, 0.01f));
    return;
  }
  if (cell && cell->occupied && cell->figure && cell->figure == hoveredFigure) return;
  // Leaving a hovered figure shrinks it back only if it had grown in both directions.
  if (hoveredFigure) {
    if (!hoveredFigure->free) {
      if (hoveredFigure->scaleX > 1 && hoveredFigure->scaleY > 1)
        startEffect(new EffectExpand(this, hoveredFigure, 1.0f, -0.01f));
      hoveredFigure = nullptr;
    }
  }
}

// The loop repeats only after clearing a complete selected-and-partner pair, so the same press
// then counts as a new first selection. An empty cell or a fixed figure clears the selection. A
// locked figure shakes. A neighbour of the selection starts the swap through drag, and any other
// figure becomes the new selection.
void HoScenesMatch3::press() {
  for (;;) {
    int column = 0, row = 0;
    Cell* cell = pointerCell(&column, &row) ? cellAt(column, row) : nullptr;
    Figure* f = cell && cell->inputEnabled && cell->occupied ? cell->figure : nullptr;
    if (!f) {
      clearSelection();
      return;
    }
    if (f->moving) return;
    if (f->type & kFixed) {
      clearSelection();
      return;
    }
    if (selectedFigure && partnerFigure) {
      clearSelection();
      continue;
    }
    if (!selectedFigure) {
      if (f->type & kLocked) {
        shakeFigure(f, 2);
      } else {
        pressX = pointerX;
        pressY = pointerY;
        pressedFigure = f;
        selectedFigure = f;
        partnerFigure = nullptr;
        showSelection();
      }
      return;
    }
    Figure* s = selectedFigure;
    if (s->free || s == f) {
      clearSelection();
      return;
    }
    if (f->type & kLocked) {
      clearSelection();
      shakeFigure(f, 2);
      return;
    }
    Cell* sc = s->cell;
    const bool neighbour = sc && ((sc->row == cell->row && std::abs(sc->column - cell->column) == 1) ||
                                  (sc->column == cell->column && std::abs(sc->row - cell->row) == 1));
    if (neighbour) {
      drag();
      return;
    }
    clearSelection();
    selectedFigure = f;
    showSelection();
    pressX = pointerX;
    pressY = pointerY;
    return;
  }
}

void HoScenesMatch3::drag() {
  Figure* s = selectedFigure;
  if (!s || partnerFigure || !s->cell || !board) return;
  const float vx = pointerX - pressX, vy = pointerY - pressY;
  const float sx = numberOr(board->table->sx, 1.0f), sy = numberOr(board->table->sy, 1.0f);
  const float cw = board->width * sx / static_cast<float>(columns), ch = board->height * sy / static_cast<float>(rows);
  // Moves of up to 20% of the scaled cell diagonal are ignored; for 50 by 50 cells that is about
  // 14.1.
  if (std::sqrt(vx * vx + vy * vy) <= 0.2f * std::sqrt(cw * cw + ch * ch)) return;
  const int column = s->cell->column, row = s->cell->row;
  // The larger component picks the direction, with ties going vertical. Swaps leaving the board
  // are not tried.
  if (std::fabs(vy) < std::fabs(vx)) {
    if (vx < 0 && column > 0) trySwap(s, column - 1, row);
    else if (vx > 0 && column + 1 < columns) trySwap(s, column + 1, row);
  } else {
    if (vy < 0 && row > 0) trySwap(s, column, row - 1);
    else if (vy > 0 && row + 1 < rows) trySwap(s, column, row + 1);
  }
}

void HoScenesMatch3::pointerReleased() {
  int column = 0, row = 0;
  Cell* cell = pointerCell(&column, &row) ? cellAt(column, row) : nullptr;
  // Fires onClick for an enabled, occupied cell under the pointer, without the screen offsets.
  if (cell && cell->inputEnabled && cell->occupied && cell->figure) fireFigureEvent(names.onClick, cell->figure, false);
}

void HoScenesMatch3::hintStep() {
  // Every hintTime ticks the hint figure shakes, but only if it has no effects and is not locked.
  // A hintTime of 0 turns hints off, and the timer then wraps after 500.
  if (hintTime != 0 && hintTimer >= hintTime) {
    Figure* h = findHint();
    if (h && h->effects.count == 0 && !(h->type & kLocked)) shakeFigure(h, 5);
    hintTimer = 0;
  }
  if (hintTime == 0 && hintTimer > 500) hintTimer = 0;
  hintTimer += 1;
}
