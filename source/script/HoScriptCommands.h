// Handlers of the main command table, by family, and the helpers they share.
#pragma once

#include <string>

#include "script/EValue.h"

// Only pointers to these two types appear in this header, so declaring their names is enough.
class HoScriptContext;
class HoScriptCommand;

// The comparison of the language: numbers equal within 0.0001, texts equal or different, identity for
// everything else. Only the operator's first character, and its second for "<=", ">=" and "<>", count.
bool compareOperands(const EValue* left, const EValue* op, const EValue* right);
// compareOperands over parameters first, first + 1 and first + 2 of a command.
bool compareValues(HoScriptContext* context, HoScriptCommand* command, int first);

// Parameters first to last (from 0) written one after another by their text form; absent ones and ones
// that resolve to nothing are skipped; with `blanks` a blank goes before each written value but the
// first position's. Cut at 4095 bytes.
void joinValuesAsText(HoScriptContext* context, HoScriptCommand* command, int first, int last, bool blanks,
                      std::string& out);

// Control flow and arithmetic.
void cmdDo(HoScriptContext* context, HoScriptCommand* command);
// Every handler takes the context that runs the command and the command itself, and returns
// nothing.
void cmdIf(HoScriptContext* context, HoScriptCommand* command);
void cmdIf2(HoScriptContext* context, HoScriptCommand* command);
void cmdIf3(HoScriptContext* context, HoScriptCommand* command);
void cmdIf4(HoScriptContext* context, HoScriptCommand* command);
void cmdWhile(HoScriptContext* context, HoScriptCommand* command);
void cmdFor(HoScriptContext* context, HoScriptCommand* command);
void cmdForEach(HoScriptContext* context, HoScriptCommand* command);
void cmdCall(HoScriptContext* context, HoScriptCommand* command);
void cmdSet(HoScriptContext* context, HoScriptCommand* command);
void cmdAdd(HoScriptContext* context, HoScriptCommand* command);
void cmdSub(HoScriptContext* context, HoScriptCommand* command);
void cmdMul(HoScriptContext* context, HoScriptCommand* command);
void cmdDiv(HoScriptContext* context, HoScriptCommand* command);
void cmdModulo(HoScriptContext* context, HoScriptCommand* command);
void cmdAbs(HoScriptContext* context, HoScriptCommand* command);
void cmdSqrt(HoScriptContext* context, HoScriptCommand* command);
void cmdPow(HoScriptContext* context, HoScriptCommand* command);
void cmdSin(HoScriptContext* context, HoScriptCommand* command);
void cmdCos(HoScriptContext* context, HoScriptCommand* command);
void cmdAtan(HoScriptContext* context, HoScriptCommand* command);
void cmdFloor(HoScriptContext* context, HoScriptCommand* command);
void cmdSetInt(HoScriptContext* context, HoScriptCommand* command);
void cmdSetRandom(HoScriptContext* context, HoScriptCommand* command);
void cmdMath(HoScriptContext* context, HoScriptCommand* command);
void cmdTextToNumber(HoScriptContext* context, HoScriptCommand* command);
void cmdGetLocalNumber(HoScriptContext* context, HoScriptCommand* command);
void cmdShuffleArray(HoScriptContext* context, HoScriptCommand* command);
void cmdShuffleArrayA(HoScriptContext* context, HoScriptCommand* command);

// Element display.
void cmdPrint(HoScriptContext* context, HoScriptCommand* command);

// Objects, stores and time.
void cmdNewObject(HoScriptContext* context, HoScriptCommand* command);
void cmdResetObj(HoScriptContext* context, HoScriptCommand* command);
void cmdObjToStore(HoScriptContext* context, HoScriptCommand* command);
void cmdStoreToObj(HoScriptContext* context, HoScriptCommand* command);
void cmdDump(HoScriptContext* context, HoScriptCommand* command);
void cmdGetTimestamp(HoScriptContext* context, HoScriptCommand* command);
void cmdGetTimeSec(HoScriptContext* context, HoScriptCommand* command);

// Conditional and geometric queries.
void cmdIfTask(HoScriptContext* context, HoScriptCommand* command);
void cmdIfElement(HoScriptContext* context, HoScriptCommand* command);
void cmdIfSound(HoScriptContext* context, HoScriptCommand* command);
void cmdIfScene(HoScriptContext* context, HoScriptCommand* command);
void cmdIfFunction(HoScriptContext* context, HoScriptCommand* command);
void cmdIfArray(HoScriptContext* context, HoScriptCommand* command);
void cmdIfSignal(HoScriptContext* context, HoScriptCommand* command);
void cmdIfGroup(HoScriptContext* context, HoScriptCommand* command);
void cmdIfNumber(HoScriptContext* context, HoScriptCommand* command);
void cmdIfParticle(HoScriptContext* context, HoScriptCommand* command);
void cmdIfVideo(HoScriptContext* context, HoScriptCommand* command);
void cmdIfType(HoScriptContext* context, HoScriptCommand* command);
void cmdInElement(HoScriptContext* context, HoScriptCommand* command);
void cmdIsCollided(HoScriptContext* context, HoScriptCommand* command);
void cmdInRadius(HoScriptContext* context, HoScriptCommand* command);
void cmdGetDistance(HoScriptContext* context, HoScriptCommand* command);
void cmdGetAtAngle(HoScriptContext* context, HoScriptCommand* command);
void cmdLinesIntersect(HoScriptContext* context, HoScriptCommand* command);
void cmdCamTransform(HoScriptContext* context, HoScriptCommand* command);

// Texts, arrays and values.
void cmdTextWidth(HoScriptContext* context, HoScriptCommand* command);
void cmdStringSlice(HoScriptContext* context, HoScriptCommand* command);
void cmdStringSplit(HoScriptContext* context, HoScriptCommand* command);
void cmdStringContains(HoScriptContext* context, HoScriptCommand* command);
void cmdTextToGroup(HoScriptContext* context, HoScriptCommand* command);
void cmdElementsByName(HoScriptContext* context, HoScriptCommand* command);
void cmdCountArray(HoScriptContext* context, HoScriptCommand* command);
void cmdSortArray(HoScriptContext* context, HoScriptCommand* command);
void cmdMapArray(HoScriptContext* context, HoScriptCommand* command);
void cmdGetType(HoScriptContext* context, HoScriptCommand* command);
void cmdGetScene(HoScriptContext* context, HoScriptCommand* command);
void cmdGetSceneState(HoScriptContext* context, HoScriptCommand* command);
void cmdGetPickedElement(HoScriptContext* context, HoScriptCommand* command);
void cmdClearFocus(HoScriptContext* context, HoScriptCommand* command);
void cmdEmitStop(HoScriptContext* context, HoScriptCommand* command);

// Inventory, navigation and tasks.
void cmdPick(HoScriptContext* context, HoScriptCommand* command);
void cmdUse(HoScriptContext* context, HoScriptCommand* command);
void cmdUntake(HoScriptContext* context, HoScriptCommand* command);
void cmdInventoryState(HoScriptContext* context, HoScriptCommand* command);
void cmdGoto(HoScriptContext* context, HoScriptCommand* command);
void cmdGotoClean(HoScriptContext* context, HoScriptCommand* command);
void cmdDisable(HoScriptContext* context, HoScriptCommand* command);
void cmdEnable(HoScriptContext* context, HoScriptCommand* command);
void cmdComplete(HoScriptContext* context, HoScriptCommand* command);
void cmdTmpDisableAllTasks(HoScriptContext* context, HoScriptCommand* command);
void cmdEnableTmpDisabledTasks(HoScriptContext* context, HoScriptCommand* command);
void cmdTmpDisableAllActions(HoScriptContext* context, HoScriptCommand* command);
void cmdEnableTmpDisabledActions(HoScriptContext* context, HoScriptCommand* command);
void cmdTaskAdd(HoScriptContext* context, HoScriptCommand* command);
void cmdGetTasksForScene(HoScriptContext* context, HoScriptCommand* command);
void cmdCheckLocationTasks(HoScriptContext* context, HoScriptCommand* command);
