// The script commands of the second match-3 game: a command table of their own.
#pragma once

#include "script/HoScriptCommandDescription.h"

class ESceneElement;
class HoScriptCommand;
class HoScriptContext;

namespace NSMatch3 {

class EFigure;
class ETable;

// Appends the match-3 command table to the registry; does its work once a run (true that time). Its words
// and the boards' property names are among the engine's built-in names, interned before any script.
bool registerCommands();

// The table: "drop_side", "detach_figure", "fire_light_surf", "get_figures", "get_figure", "emit_pulse",
// "reset", "effect_whirl", "effect_end", "count_by_index", then the empty row.
extern HoScriptCommandDescription g_match3CommandTable[];

// Parameter p as a board (a function value whose function is a board), or as a figure (an element value
// whose element is a match-3 figure); null otherwise.
ETable* boardParameter(HoScriptContext* context, HoScriptCommand* command, int p);
EFigure* figureParameter(HoScriptContext* context, HoScriptCommand* command, int p);

}  // namespace NSMatch3
