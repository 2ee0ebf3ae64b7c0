// The board: construction, layout from a level record, the update of one tick, drawing, script properties,
// figures and their pools.
#include "minigames/match3/ETable.h"

#include <cmath>

#include "SceneObjects/ESceneElement.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoBuiltinNames.h"
#include "minigames/match3/EEffect.h"
#include "minigames/match3/EField.h"
#include "minigames/match3/EFigure.h"
#include "minigames/match3/EInfoTable.h"
#include "minigames/match3/EMatch3.h"
#include "minigames/match3/Match3Numbers.h"
#include "platform/KSystem.h"
#include "script/HoScriptContext.h"

namespace N = HoBuiltinNames;

namespace NSMatch3 {

namespace {

// Used to turn degrees into radians in copyElementTransform.
constexpr float kPi = 3.14159265358979f;

// Event names in EEvent order. The constructor looks each one up as a script function, and
// callEvent skips the call when the lookup gave nothing.
const char* const kEventNames[kEventCount] = {
    "e_m3_on_select", "e_m3_on_diselect", "e_m3_on_drag",       "e_m3_on_mix",         "e_m3_on_match",
    "e_m3_on_spawn",  "e_m3_on_drop",     "e_m3_on_drop_to_border", "e_m3_on_idle_reset", "e_m3_on_arrow_needed"};

}  // namespace

// Wraps the board element. Its renderable is replaced by an ERenderer that draws the previous
// image and then the board, and the destructor puts the old one back.
ETable::ETable(EMatch3* scene, ESceneElement* element, EArray<ESceneElement*, 0>* templateArray)
    : boardElement(element), templates(templateArray), match3Scene(scene) {
  elementType = kTypeBoard;
  cellsToClear.setGrowBy(10);
  kinds.setGrowBy(10);
  liveFigures.setGrowBy(10);
  landedCells.setGrowBy(10);
  detached.setGrowBy(10);
  // The events and the return variable are looked up only when the scene has a script context.
  if (HoScriptContext* context = scene->scriptContext) {
    for (int i = 0; i < kEventCount; i++) events[i] = context->getFunction(HoApplication::intern(kEventNames[i]));
    returnVariable = context->getVariable("#e_m3_return");
  }
  previousRenderable = element->renderable;
  renderer = new ERenderer(this, previousRenderable);
  element->renderable = renderer;
  name = element->name;
  nameValue.setText(name);
  indexValue = &element->index;
  // There are no cells yet at this point, so clear only resets the board state.
  clear();
}

ETable::~ETable() {
  clear();
  // The old renderable is put back only if nothing else has replaced the renderer since.
  if (boardElement && boardElement->renderable == renderer) boardElement->renderable = previousRenderable;
  delete renderer;
  renderer = nullptr;
  kinds.freeStorage();
  liveFigures.freeStorage();
  detached.freeStorage();  // records of the pool
  detachedFree.freeStorage();
}

// The transform is copied last. setLevel divides its width and height by the column and row
// counts.
void ETable::attach() {
  if (HoScriptContext* context = match3Scene->scriptContext) init(context, boardElement->name);
  EElement::attach();
  copyElementTransform();
}

void ETable::copyElementTransform() {
  ESceneElement* e = boardElement;
  posX = numberOf(e->x);
  posY = numberOf(e->y);
  width = e->baseWidth;
  height = e->baseHeight;
  scaleX = numberOf(e->sx);
  scaleY = numberOf(e->sy);
  // Degrees become radians with the sign flipped, so 90 degrees gives -pi/2.
  rotation = -numberOf(e->angle) * kPi / 180.0f;
  // A pivot of 0.5 gives an offset of 0, and a pivot of 0 on a width of 100 gives +50.
  pivotX = -(numberOf(e->transform.pivotX) - 0.5f) * width;
  pivotY = -(numberOf(e->transform.pivotY) - 0.5f) * height;
}

void ETable::start() {
  // start runs its base part once per board, and clear does not reset started.
  if (started) return;
  started = true;
  EElement::start();
}

EValue* ETable::getPropertyAddress(const char* member, bool create) {
  if (member == N::drop_side) return &dropSideValue;
  if (member == N::drop_speed) return &dropSpeedValue;
  if (member == N::index) return indexValue;
  if (member == N::hint_time) return &hintTimeValue;
  if (member == N::hint_duration) return &hintDurationValue;
  if (member == N::hint_down_arrow_time) return &hintArrowTimeValue;
  // The size is copied into the value on each read, so scripts see the current size. Writing the
  // value does not resize the board.
  if (member == N::columns_count) {
    columnsCountValue.setNumber(static_cast<float>(columns));
    return &columnsCountValue;
  }
  if (member == N::rows_count) {
    rowsCountValue.setNumber(static_cast<float>(rows));
    return &rowsCountValue;
  }
  if (member == N::required_distance) return &requiredDistanceValue;
  if (member == N::disable_input) return &disableInputValue;
  return owner ? HoScriptFunction::getPropertyAddress(member, create) : nullptr;
}

// ---- figures ------------------------------------------------------------------------------------------

EFigure* ETable::takeFigure() {
  // A released figure on the free list is reused before the pool is asked for a new one. Released
  // figures are only chained, never given back to the pool.
  EFigure* figure = freeFigures;
  if (figure) {
    freeFigures = figure->nextFree;
  } else {
    figure = figurePool.allocate();
  }
  figure->nextFree = nullptr;
  figure->isFree = false;
  figure->board = this;
  return figure;
}

EFigure* ETable::createFigure(int kind) {
  // Kinds outside the prototypes built by setLevel give null. Before setLevel, kinds is empty, so
  // every kind does.
  if (kind < 0 || kind >= kinds.count) return nullptr;
  EFigure* figure = takeFigure();
  figure->cloneFrom(kinds.data[kind], patternFigure);
  liveFigures.add(figure);
  return figure;
}

void ETable::releaseFigure(EFigure* figure) {
  // The isFree flag makes a second release of the same figure do nothing. clear depends on this
  // when a figure is reachable from more than one list.
  if (!figure || figure->isFree) return;
  liveFigures.removeValue(figure);
  if (figure == selectedFigure) selectedFigure = nullptr;
  figure->reset(true);
  figure->isFree = true;
  figure->nextFree = freeFigures;
  freeFigures = figure;
}

// Markers are figures built from scene elements and kept in liveFigures, so they draw and sort
// with the figures.
EFigure* ETable::makeMarker(const char* elementName) {
  ESceneElement* source = match3Scene->findElement(elementName);
  EFigure* marker = takeFigure();
  marker->initFromTemplate(source, this, false);
  marker->parentNode = this;
  marker->posX = marker->posY = 0;
  marker->spring = false;
  liveFigures.add(marker);
  return marker;
}

void ETable::releaseMarkers() {
  releaseFigure(selectionMarker);
  releaseFigure(hintMarker);
  releaseFigure(patternFigure);
  // The pointers are nulled because takeFigure may hand the released figures out again.
  selectionMarker = hintMarker = patternFigure = nullptr;
}

// ---- layout -------------------------------------------------------------------------------------------

void ETable::clear() {
  // Cell figures and effects are released before the cell array is deleted.
  if (cells) {
    for (int i = 0; i < columns * rows; i++) {
      cells[i].deleteEffects();
      releaseFigure(cells[i].takeFigure());
    }
  }
  children.count = 0;
  delete[] cells;
  cells = nullptr;
  // Detached figures are released, and their records go to detachedFree for reuse.
  for (int i = 0; i < detached.count; i++) {
    releaseFigure(detached.data[i]->figure);
    detachedFree.add(detached.data[i]);
  }
  detached.count = 0;
  releaseMarkers();
  // Sub-figures go with the figures that own them.
  for (int i = 0; i < liveFigures.count;)
    if (liveFigures.data[i]->isSubFigure)
      liveFigures.removeAt(i);
    else
      i++;
  while (liveFigures.count > 0) releaseFigure(liveFigures.data[liveFigures.count - 1]);
  // Kind prototypes come from the figure pool but are not in liveFigures, so they are released
  // separately.
  for (int i = 0; i < kinds.count; i++) releaseFigure(kinds.data[i]);
  kinds.count = 0;
  cellsToClear.count = 0;
  landedCells.count = 0;
  selectedCell = nullptr;
  selectedFigure = nullptr;
  pressedCell = hoveredCell = nullptr;
  pressed = false;
  hoverFade = 1.0f;
  // Side 2 matches the default drop side of a level.
  currentSide = 2;
  columns = rows = 0;
  idleCounter = 0;
  hintShowing = false;
  hintTicks = 0;
  // Arrays handed to scripts are emptied too.
  recycleScriptArrays();
}

void ETable::setLevel(const EInfoTable* level) {
  clear();
  // A null or badly sized record falls back to the built-in level. This keeps columns and rows at
  // 1 or more, so the divisions below never divide by zero.
  if (!level || !level->hasValidSize()) level = defaultLevel();
  const float w = width, h = height;
  columns = level->columns;
  rows = level->rows;
  currentSide = wrapSide(level->dropSide);
  // For example, a 450 by 450 board with 9 columns and 9 rows gives cells of 50 and figures of 45,
  // which is 0.9 of a cell.
  const float cw = w / static_cast<float>(columns), ch = h / static_cast<float>(rows);

  selectionMarker = makeMarker("selected_figure");
  hintMarker = makeMarker("hint_figure");
  if (ESceneElement* pattern = match3Scene->findElement("figure_pattern")) {
    patternFigure = takeFigure();
    patternFigure->initFromTemplate(pattern, this, true);
    patternFigure->posX = patternFigure->posY = 0;
    patternFigure->width = 0.9f * cw;
    patternFigure->height = 0.9f * ch;
  }

  for (int i = 0; i < kKindCount; i++) {
    // A kind without a template still gets a prototype, initialised from a null source.
    ESceneElement* source = templates && i < templates->count ? templates->data[i] : nullptr;
    EFigure* prototype = takeFigure();
    prototype->initFromTemplate(source, this, false);
    const EInfoKind& kind = level->kinds[i];
    prototype->matchId = kind.matchId;
    // The colour is packed as RGBA with red in the top byte: 0x80FF00FF gives R of about 0.502, G
    // 1, B 0 and A 1.
    const float channels[4] = {static_cast<float>((kind.colour >> 24) & 255) / 255.0f,
                               static_cast<float>((kind.colour >> 16) & 255) / 255.0f,
                               static_cast<float>((kind.colour >> 8) & 255) / 255.0f,
                               static_cast<float>(kind.colour & 255) / 255.0f};
    prototype->colourR = channels[0];
    prototype->colourG = channels[1];
    prototype->colourB = channels[2];
    prototype->colourA = channels[3];
    // The channels are mirrored into r, g, b and a, so scripts read the same colour.
    prototype->r.setNumber(channels[0]);
    prototype->g.setNumber(channels[1]);
    prototype->b.setNumber(channels[2]);
    prototype->a.setNumber(channels[3]);
    prototype->width = 0.9f * cw;
    prototype->height = 0.9f * ch;
    kinds.add(prototype);
  }

  const int count = columns * rows;
  cells = new EField[count];
  deliverStamp.freeStorage();
  deliverAnswer.freeStorage();
  // freeStorage drops the previous board's size, and setAt on the last index grows both arrays to
  // one slot per cell. Only the stamps are zeroed here.
  deliverStamp.setAt(count - 1, 0);
  deliverAnswer.setAt(count - 1, 0);
  for (int i = 0; i < count; i++) deliverStamp.data[i] = 0;
  deliverGeneration = 1;
  for (int r = 0; r < rows; r++)
    for (int c = 0; c < columns; c++) {
      EField* cell = &cells[r * columns + c];
      cell->board = this;
      cell->column = c;
      cell->row = r;
      cell->width = cw;
      cell->height = ch;
      // Cell centres are measured from the board's centre. With w = 450 and cw = 50, column 0 sits
      // at -200 and column 8 at 200.
      cell->posX = cw / 2 - w / 2 + static_cast<float>(c) * cw;
      cell->posY = ch / 2 - h / 2 + static_cast<float>(r) * ch;
      // Cells become children, so update ticks them through the children list.
      addChild(cell);
      cell->initialize(level->cell(c, r), this);
    }
}

// ---- the tick -----------------------------------------------------------------------------------------

void ETable::update() {
  frameCounter++;
  idleCounter++;
  // Every other event resets idleCounter to 0, so this event fires on the first tick after any
  // activity.
  if (idleCounter == 1) callBoardEvent(kOnIdleReset);
  hintStep();
  // The arrow event fires every arrowTime idle ticks, with 500 as the fallback.
  const int32_t arrowTime = truncToInt(numberOr(hintArrowTimeValue, 500.0f));
  // Below 1 the arrow is off (the counter would be taken modulo 0).
  if (arrowTime >= 1 && idleCounter % arrowTime == 0) callBoardEvent(kOnArrowNeeded);
  copyElementTransform();
  // The drop side is read again each tick; a non-number value falls back to 2.
  currentSide = dropSideValue.kind == EValueKind::Number ? wrapSide(truncToInt(dropSideValue.number)) : 2;
  // Arrays handed out during the previous tick are recycled here, so a script can use one only in
  // the event that received it.
  recycleScriptArrays();

  updateEffects();
  for (int i = 0; i < children.count; i++) children.data[i]->update();
  // busy records whether anything raised busyCounter during this tick's updates, and the counter
  // restarts for the next tick.
  busy = busyCounter > 0;
  busyCounter = 0;
  // Before start, only the effects, the cells and the transform update. There is no input, landing
  // or falling.
  if (!started) return;

  if (!selectedCell) {
    if (selectionMarker) selectionMarker->visible = 0;
    // The deselect event fires once after the selected cell is gone, and it carries the figure
    // that was selected.
    if (EFigure* forgotten = selectedFigure) {
      selectedFigure = nullptr;
      callEvent(kOnDiselect, forgotten);
    }
  } else if (selectionMarker) {
    selectionMarker->parentNode = selectedCell;
    selectionMarker->visible = 1;
  }
  if (hintMarker) hintMarker->update();
  if (selectionMarker) selectionMarker->update();

  // Clearing waits until this point, so cells queued during the updates above lose their figures
  // and effects all at once.
  for (int i = 0; i < cellsToClear.count; i++) {
    EField* cell = cellsToClear.data[i];
    cell->deleteEffects();
    releaseFigure(cell->takeFigure());
  }
  cellsToClear.count = 0;

  // Input is skipped only when disable_input is a number that rounds to 1: 0.6 disables it, 2 does
  // not.
  if (disableInputValue.kind != EValueKind::Number || roundToInt(disableInputValue.number) != 1) pointerStep();
  processLandedCells();
  fall();
  sortLiveFigures();
  updateDetached();
}

void ETable::processLandedCells() {
  for (int i = 0; i < landedCells.count;) {
    EField* cell = landedCells.data[i];
    // Inactive or busy cells stay queued for a later tick; every other cell is removed and handled
    // now.
    if (!cell->active || cell->busy) {
      i++;
      continue;
    }
    landedCells.removeAt(i);
    // The skip flag suppresses the drop event once.
    if (cell->skip) {
      cell->skip = false;
    } else if (cell->figure) {
      callEvent(kOnDrop, cell->figure);
      checkBorder(cell);
    }
    // Matches are searched only when the cell has no match list yet. The event receives the board,
    // the matched figures, an empty array and 0.
    if (cell->matchList.count == 0 && findLine(cell, cell->matchList, nullptr, false)) {
      EEventArgument arguments[4] = {{'T', {}}, {'A', {}}, {'A', {}}, {'d', {}}};
      arguments[0].value.setPointer(EValueKind::Function, static_cast<HoScriptFunction*>(this));
      arguments[1].value.setPointer(EValueKind::Array, figureArray(&cell->matchList));
      arguments[2].value.setPointer(EValueKind::Array, newScriptArray());
      arguments[3].value.setNumber(0);
      callEvent(kOnMatch, arguments, 4);
      cell->clearMatchList();
    }
  }
}

void ETable::checkBorder(EField* cell) {
  // The walk skips inactive cells. When no active cell follows, the figure has reached the border
  // and the event fires.
  EField* next = neighbour(cell, 0, 1);
  while (next && !next->active) next = neighbour(next, 0, 1);
  if (!next && cell->figure) callEvent(kOnDropToBorder, cell->figure);
}

// A stable insertion sort by descending drawDepth. Depths 1, 3, 2 become 3, 2, 1, so figures with
// higher depth draw first.
void ETable::sortLiveFigures() {
  EArray<EFigure*, 0>& list = liveFigures;
  for (int i = 1; i < list.count; i++) {
    EFigure* moving = list.data[i];
    int j = i - 1;
    while (j >= 0 && list.data[j]->drawDepth < moving->drawDepth) {
      list.data[j + 1] = list.data[j];
      j--;
    }
    list.data[j + 1] = moving;
  }
}

void ETable::updateDetached() {
  for (int i = 0; i < detached.count;) {
    EDetachedFigure* record = detached.data[i];
    // Detached figures keep updating for 1000 ticks and then go back to the free list.
    if (frameCounter - record->frame < 1000) {
      record->figure->update();
      i++;
      continue;
    }
    detached.removeAt(i);
    releaseFigure(record->figure);
    detachedFree.add(record);
  }
}

void ETable::draw(float opacity) {
  // Figures draw in the order sortLiveFigures left, before EElement::draw.
  for (int i = 0; i < liveFigures.count; i++) liveFigures.data[i]->draw(opacity);
  EElement::draw(opacity);
}

// addUnique keeps each cell in the queue once.
void ETable::addLanded(EField* cell) { landedCells.addUnique(cell); }

void ETable::addToClear(EField* cell) { cellsToClear.addUnique(cell); }

float ETable::dropSpeed() {
  if (dropSpeedValue.kind == EValueKind::Number) {
    const float speed = dropSpeedValue.number;
    // NaN, infinity, zero and negative speeds all give 0.
    return std::isfinite(speed) && speed > 0 ? speed : 0.0f;
  }
  // The warning is logged once per board.
  if (!dropSpeedWarned) {
    dropSpeedWarned = true;
    logWarning("WARNING: match-3 board %s of scene %s has no \"drop_speed\": its figures do not move",
               boardElement && boardElement->name ? boardElement->name : "",
               match3Scene && match3Scene->fullName ? match3Scene->fullName : "");
  }
  return 0;
}

// ---- events and script arrays -------------------------------------------------------------------------

bool ETable::callEvent(EEvent event, EEventArgument* arguments, int count) {
  // The return variable is preset to 1, so an event that does not set it counts as agreed. Without
  // a return variable the result is always true.
  if (returnVariable && returnVariable->value) returnVariable->value->setNumber(1);
  // Idle and arrow events do not count as activity, so they leave the idle counter running.
  if (event != kOnIdleReset && event != kOnArrowNeeded) idleCounter = 0;
  HoScriptFunction* function = events[event];
  if (function) {
    for (int i = 0; i < count; i++)
      if (EValue* formal = function->formal(i + 1)) *formal = arguments[i].value;
    function->call(false, nullptr);
    for (int i = 0; i < count; i++)
      if (arguments[i].reference) {
        EValue* formal = function->formal(i + 1);
        *arguments[i].reference = formal ? *formal : EValue();
      }
  }
  const EValue* result = returnVariable ? returnVariable->value : nullptr;
  // The result is false only when the return variable holds a non-number or the number 0.
  return !result || (result->kind == EValueKind::Number && result->number != 0);
}

bool ETable::callEvent(EEvent event, EFigure* figure) {
  EEventArgument arguments[2] = {{'T', {}}, {'F', {}}};
  arguments[0].value.setPointer(EValueKind::Function, static_cast<HoScriptFunction*>(this));
  // A null figure leaves the second argument empty.
  if (figure) arguments[1].value.setPointer(EValueKind::Element, static_cast<ESceneElement*>(figure));
  return callEvent(event, arguments, 2);
}

bool ETable::callBoardEvent(EEvent event) {
  EEventArgument argument = {'T', {}};
  argument.value.setPointer(EValueKind::Function, static_cast<HoScriptFunction*>(this));
  return callEvent(event, &argument, 1);
}

EValueArray* ETable::newScriptArray() {
  EValueArray* array = nullptr;
  // Arrays come from the free list first, otherwise from the global script context. The result is
  // null when there is no context.
  if (freeArrays.count > 0) {
    array = freeArrays.data[--freeArrays.count];
  } else {
    HoScriptContext* context = match3Scene->scriptContext;
    array = context ? context->globalContext()->newArray() : nullptr;
    if (!array) return nullptr;
    array->setGrowBy(10);
  }
  array->count = 0;
  handedArrays.add(array);
  return array;
}

void ETable::appendToScriptArray(EValueArray* array, const EValue& value) {
  if (!array) return;
  EValue* item = nullptr;
  // Items come from the free list the same way. When no item can be had, the value is dropped.
  if (freeItems.count > 0) {
    item = freeItems.data[--freeItems.count];
  } else {
    HoScriptContext* context = match3Scene->scriptContext;
    item = context ? context->globalContext()->allocateCells(1) : nullptr;
    if (!item) return;
  }
  *item = value;
  handedItems.add(item);
  array->add(item);
}

EValueArray* ETable::figureArray(const EArray<EField*, 0>* list) {
  EValueArray* array = newScriptArray();
  for (int i = 0; list && i < list->count; i++)
    if (EFigure* figure = list->data[i]->figure)
      appendToScriptArray(array, EValue::makePointer(EValueKind::Element, static_cast<ESceneElement*>(figure)));
  return array;
}

void ETable::recycleScriptArrays() {
  // A script that kept an array finds it empty: its storage lives as long as the content's scripts.
  for (int i = 0; i < handedArrays.count; i++) {
    // Emptied arrays go back to the free list; the script engine keeps their storage.
    handedArrays.data[i]->count = 0;
    freeArrays.add(handedArrays.data[i]);
  }
  handedArrays.count = 0;
  for (int i = 0; i < handedItems.count; i++) {
    // Items are cleared so recycled values do not keep pointers to figures.
    handedItems.data[i]->clear();
    freeItems.add(handedItems.data[i]);
  }
  handedItems.count = 0;
}

// ---- the renderer -------------------------------------------------------------------------------------

ETable::ERenderer::ERenderer(ETable* owner, HoRenderable* previousRenderable)
    : board(owner), previous(previousRenderable) {
  // The base image loads the previous renderable's name, or null when that name is empty.
  load(previous && previous->name && previous->name[0] ? previous->name : nullptr);
  // A scene image's frame grid, timing and blend are copied so the base image matches it.
  if (previous && previous->type == HO_RENDERABLE_SCENE_IMAGE) {
    const HoSceneImage* image = static_cast<const HoSceneImage*>(previous);
    columns = image->columns;
    rows = image->rows;
    startFrame = image->startFrame;
    frameRate = image->frameRate;
    delay = image->delay;
    blendKind = image->blendKind;
  }
}

// Texture, graphic, source rectangle and frame info all come from the previous renderable when
// there is one.
HoTexture* ETable::ERenderer::getTexture() { return previous ? previous->getTexture() : HoSceneImage::getTexture(); }

KGraphic* ETable::ERenderer::getGraphic() { return previous ? previous->getGraphic() : HoSceneImage::getGraphic(); }

void ETable::ERenderer::getSourceRect(float time, float* rect) {
  if (previous)
    previous->getSourceRect(time, rect);
  else
    HoSceneImage::getSourceRect(time, rect);
}

bool ETable::ERenderer::getFrameInfo(float time, int* out) {
  return previous ? previous->getFrameInfo(time, out) : HoSceneImage::getFrameInfo(time, out);
}

void ETable::ERenderer::acquire() {
  if (previous) previous->acquire();
}

void ETable::ERenderer::release() {
  if (previous) previous->release();
}

void ETable::ERenderer::drawImage(ESceneElement* element, float alpha, const float* source, const float* destination) {
  if (previous) previous->drawImage(element, alpha, source, destination);
  // The board draws on top of the element's own image with the same alpha.
  board->draw(alpha);
}

void ETable::ERenderer::collectPreloadFiles(EArray<const char*, 0>* list) {
  // The previous renderable's files are preloaded; the board adds none here.
  if (previous) previous->collectPreloadFiles(list);
}

}  // namespace NSMatch3
