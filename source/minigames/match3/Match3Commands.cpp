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

int32_t wholeParameter(HoScriptContext* context, HoScriptCommand* command, int p, float fallback) {
  return truncToInt(numberParameter(context, command, p, fallback));
}

void cmdDropSide(HoScriptContext* context, HoScriptCommand* command) {
  // Only the boards of the running script's scene; another scene's script changes nothing.
  EMatch3* scene = dynamic_cast<EMatch3*>(context->scene);
  ETable* board = scene ? scene->findBoard(elementParameter(context, command, 0)) : nullptr;
  if (board) board->setDropSideAndEmpty(numberParameter(context, command, 1, 2));
}

void cmdDetachFigure(HoScriptContext* context, HoScriptCommand* command) {
  ETable* board = boardParameter(context, command, 0);
  EFigure* figure = figureParameter(context, command, 1);
  if (board && figure) board->detachFigure(figure, numberParameter(context, command, 2, 0));
}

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
  if (EValue* result = writeParameter(context, command, 0)) *result = cell->figure->selfValue;
}

void cmdEmitPulse(HoScriptContext* context, HoScriptCommand* command) {
  ETable* board = boardParameter(context, command, 0);
  if (!board) return;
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
  if (!figure || key < -1) return;
  if (EEffect* effect = figure->findEffect(key)) effect->finishNow();
}

void cmdCountByIndex(HoScriptContext* context, HoScriptCommand* command) {
  EValue* result = writeParameter(context, command, 0);
  if (!result) return;
  result->setNumber(0);
  ETable* board = boardParameter(context, command, 1);
  const int32_t id = wholeParameter(context, command, 2, -1);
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
    {0, N::drop_side, "e*", cmdDropSide, 0},
    {0, N::detach_figure, "fe*", cmdDetachFigure, 0},
    {0, N::fire_light_surf, "f*", cmdFireLightSurf, 0},
    {0, N::get_figures, "vf*", cmdGetFigures, 0},
    {0, N::get_figure, "vf**", cmdGetFigure, 0},
    {0, N::emit_pulse, "f****", cmdEmitPulse, 0},
    {0, N::reset, "f", cmdReset, 0},
    {0, N::effect_whirl, "***", cmdEffectWhirl, 0},
    {0, N::effect_end, "**", cmdEffectEnd, 0},
    {0, N::count_by_index, "vf*", cmdCountByIndex, 0},
    {0, "", "", nullptr, 0},
};
// clang-format on

bool registerCommands() {
  static std::atomic<bool> registered{false};
  if (registered.exchange(true)) return false;
  appendCommandTable(g_match3CommandTable);
  return true;
}

ETable* boardParameter(HoScriptContext* context, HoScriptCommand* command, int p) {
  EValue* value = readParameter(context, command, p);
  HoScriptFunction* function = value ? value->asFunction() : nullptr;
  return function ? dynamic_cast<ETable*>(function) : nullptr;
}

EFigure* figureParameter(HoScriptContext* context, HoScriptCommand* command, int p) {
  EValue* value = readParameter(context, command, p);
  ESceneElement* element = value ? value->asElement() : nullptr;
  return element ? dynamic_cast<EFigure*>(element) : nullptr;
}

}  // namespace NSMatch3
