/*
 * Script commands that reach into a match-3 board. Each handler reads its parameters, resolves a
 * board (a function value whose function is an ETable) or a figure (an element value that is an
 * EFigure), then calls a board service or edits a cell or figure. Missing or out-of-range
 * parameters end a handler early and leave its result variable unchanged, except for
 * count_by_index, which writes 0 first. registerCommands appends the description table to the
 * command registry once per run, and the table ends with an empty row.
 */
#include "minigames/match3/Match3Commands.h"

#include <atomic>

#include "core/HoBuiltinNames.h"
#include "minigames/match3/EEffect.h"
#include "minigames/match3/EField.h"
#include "minigames/match3/EFigure.h"
#include "minigames/match3/EMatch3.h"
#include "minigames/match3/ETable.h"
#include "minigames/match3/Match3Numbers.h"
#include "script/HoScriptCommandsSupportScene.h"

namespace N = HoBuiltinNames;

namespace NSMatch3 {

namespace {

// Truncated through truncToInt, so NaN becomes 0 and huge values clamp to ±2e9 before any range
// check compares them.
int32_t wholeParameter(HoScriptContext* context, HoScriptCommand* command, int p, float fallback) {
  return truncToInt(numberParameter(context, command, p, fallback));
}

void cmdDropSide(HoScriptContext* context, HoScriptCommand* command) {
  // Only the boards of the running script's scene; another scene's script changes nothing.
  EMatch3* scene = dynamic_cast<EMatch3*>(context->scene);
  ETable* board = scene ? scene->findBoard(elementParameter(context, command, 0)) : nullptr;
  // SIDE defaults to 2 when absent, and the board then empties every cell.
  if (board) board->setDropSideAndEmpty(numberParameter(context, command, 1, 2));
}

void cmdDetachFigure(HoScriptContext* context, HoScriptCommand* command) {
  ETable* board = boardParameter(context, command, 0);
  EFigure* figure = figureParameter(context, command, 1);
  if (board && figure) board->detachFigure(figure, numberParameter(context, command, 2, 0));
}

// Only the top-left cell is touched: its light counter and light period both get PERIOD, with 10
// as the default.
void cmdFireLightSurf(HoScriptContext* context, HoScriptCommand* command) {
  ETable* board = boardParameter(context, command, 0);
  EField* corner = board ? board->topLeftCell() : nullptr;
  if (!corner) return;
  const float period = numberParameter(context, command, 1, 10);
  corner->lightCounter = period;
  corner->lightPeriod = period;
}

void cmdGetFigures(HoScriptContext* context, HoScriptCommand* command) {
  ETable* board = boardParameter(context, command, 1);
  const int32_t index = wholeParameter(context, command, 2, -1);
  // Kinds run from 0 to 29. A missing board or an index outside that range returns before V is
  // resolved, so V keeps its old value.
  if (!board || index < 0 || index >= 30) return;
  EValue* result = writeParameter(context, command, 0);
  if (!result) return;
  result->setPointer(EValueKind::Array, board->figuresOfIndex(index));
}

void cmdGetFigure(HoScriptContext* context, HoScriptCommand* command) {
  ETable* board = boardParameter(context, command, 1);
  if (!board) return;
  EField* cell = board->cellAt(wholeParameter(context, command, 2, -1), wholeParameter(context, command, 3, -1));
  if (!cell || !cell->figure) return;
  // V receives a copy of the figure's own value, which refers to the figure element.
  if (EValue* result = writeParameter(context, command, 0)) *result = cell->figure->selfValue;
}

void cmdEmitPulse(HoScriptContext* context, HoScriptCommand* command) {
  ETable* board = boardParameter(context, command, 0);
  if (!board) return;
  // STRENGTH and RADIUS default to 0, and a radius of 0 makes emitPulse use half the board's
  // diagonal.
  board->emitPulse(wholeParameter(context, command, 1, 0), wholeParameter(context, command, 2, 0),
                   numberParameter(context, command, 3, 0), numberParameter(context, command, 4, 0));
}

void cmdReset(HoScriptContext* context, HoScriptCommand* command) {
  if (ETable* board = boardParameter(context, command, 0)) board->shuffle();
}

void cmdEffectWhirl(HoScriptContext* context, HoScriptCommand* command) {
  EValue* value = readParameter(context, command, 0);
  ESceneElement* element = value ? value->asElement() : nullptr;
  if (!element) return;
  // The element is marked changed even when it is not a match-3 figure; only a figure gets the
  // whirl.
  element->markChanged();
  if (EFigure* figure = dynamic_cast<EFigure*>(element))
    new EEffectWhirl(figure, numberParameter(context, command, 1, 0), numberParameter(context, command, 2, 0));
}

void cmdEffectEnd(HoScriptContext* context, HoScriptCommand* command) {
  EValue* value = readParameter(context, command, 0);
  ESceneElement* element = value ? value->asElement() : nullptr;
  if (!element) return;
  element->markChanged();
  EFigure* figure = dynamic_cast<EFigure*>(element);
  const int32_t key = wholeParameter(context, command, 1, -1);
  // A key of -1, which is also the default, passes; keys below -1 are refused. Only the first
  // effect that findEffect returns is finished.
  if (!figure || key < -1) return;
  if (EEffect* effect = figure->findEffect(key)) effect->finishNow();
}

void cmdCountByIndex(HoScriptContext* context, HoScriptCommand* command) {
  EValue* result = writeParameter(context, command, 0);
  if (!result) return;
  // V is a number from here on, so a bad board or id still leaves it at 0.
  result->setNumber(0);
  ETable* board = boardParameter(context, command, 1);
  const int32_t id = wholeParameter(context, command, 2, -1);
  // Ids from 0 to 30 inclusive are counted. Each cell is visited through cellAt row by row, and
  // figures are compared by matchId.
  if (!board || id < 0 || id > 30) return;
  int count = 0;
  for (int row = 0; row < board->rows; row++)
    for (int column = 0; column < board->columns; column++) {
      EField* cell = board->cellAt(column, row);
      if (cell && cell->figure && cell->figure->matchId == id) count++;
    }
  result->setNumber(static_cast<float>(count));
}

}  // namespace

// clang-format off
HoScriptCommandDescription g_match3CommandTable[] = {
    {0, N::drop_side, "e*", cmdDropSide,
     "`drop_side BOARD_ELEMENT SIDE`: empties the match-3 board whose board element it is, so that its spawners fill it again (SIDE holds only until the board's next update, which reads its `drop_side` property)."},
    {0, N::detach_figure, "fe*", cmdDetachFigure,
     "`detach_figure BOARD FIGURE SLEEP`: takes the figure out of its cell; the emptied cell sleeps SLEEP seconds before it fills again."},
    {0, N::fire_light_surf, "f*", cmdFireLightSurf,
     "`fire_light_surf BOARD PERIOD`: sends a light wave over the board from its top-left cell, with the period PERIOD (default 10)."},
    {0, N::get_figures, "vf*", cmdGetFigures,
     "`get_figures V BOARD INDEX`: V becomes an array of the board's idle figures of kind INDEX (0 to 29), valid until the board's next update."},
    {0, N::get_figure, "vf**", cmdGetFigure,
     "`get_figure V BOARD COLUMN ROW`: V becomes the figure in that cell (V is unchanged when the cell is empty or off the board)."},
    {0, N::emit_pulse, "f****", cmdEmitPulse,
     "`emit_pulse BOARD COLUMN ROW STRENGTH RADIUS`: pushes the figures away from that cell (pulls them with a negative STRENGTH) within RADIUS (0: half the board's diagonal)."},
    {0, N::reset, "f", cmdReset,
     "`reset BOARD`: shuffles the board's figures without making new lines."},
    {0, N::effect_whirl, "***", cmdEffectWhirl,
     "`effect_whirl FIGURE AMPLITUDE SECONDS`: the match-3 figure whirls for SECONDS with that amplitude."},
    {0, N::effect_end, "**", cmdEffectEnd,
     "`effect_end FIGURE KEY`: ends the figure's first running effect of that key (0 bounce, 1 implode, 3 match of four, 5 whirl)."},
    {0, N::count_by_index, "vf*", cmdCountByIndex,
     "`count_by_index V BOARD ID`: V becomes the number of the board's figures whose match id is ID (0 to 30)."},
    {0, "", "", nullptr, nullptr, 0},
};
// clang-format on

bool registerCommands() {
  static std::atomic<bool> registered{false};
  // exchange returns the previous value. Only the first call, even across threads, sees false and
  // appends the table, and every later call returns false.
  if (registered.exchange(true)) return false;
  appendCommandTable(g_match3CommandTable);
  return true;
}

ETable* boardParameter(HoScriptContext* context, HoScriptCommand* command, int p) {
  EValue* value = readParameter(context, command, p);
  HoScriptFunction* function = value ? value->asFunction() : nullptr;
  // Each step can fail (no value, not a function, not a board), and any failure gives null.
  return function ? dynamic_cast<ETable*>(function) : nullptr;
}

EFigure* figureParameter(HoScriptContext* context, HoScriptCommand* command, int p) {
  EValue* value = readParameter(context, command, p);
  ESceneElement* element = value ? value->asElement() : nullptr;
  return element ? dynamic_cast<EFigure*>(element) : nullptr;
}

}  // namespace NSMatch3
