// The script state shared by every script context of one content: the current block and task, the
// scenes in compilation, the activity counters and probe flags, the error flag and the error hook.
#pragma once

#include <cstdint>

#include "core/EValue.h"

class HoScriptBlock;
class HoScriptClosure;
class HoScriptContext;
class HoScriptTask;
struct HoScriptClosureBatch;

using HoScriptErrorCallback = void (*)(const char* text, void* userData);

struct HoScriptState {
  HoScriptContext* globalContext = nullptr;  // the global script scene's context
  HoScriptBlock* currentBlock = nullptr;     // whose local frame '%' names refer to
  HoScriptTask* currentTask = nullptr;       // mirrored into "#@" and "#$"
  HoScene* activeScene = nullptr;
  HoScene* mainScene = nullptr;
  HoScene* rootScene = nullptr;
  int32_t busyCount = 0;
  int32_t taskBlockingCount = 0;
  bool waiting = false;
  bool elementProbe = false;
  bool hintProbe = false;
  bool errorFlag = false;
  bool glitterProbe = false;        // the hint pass looks for a glitter hint
  bool messagesSuppressed = false;  // "msg" shows nothing (a dummy use's block runs)
  // The application's error hook: the text goes to the callback (and the log) when one is installed
  // and the level is not negative.
  HoScriptErrorCallback errorCallback = nullptr;
  void* errorUserData = nullptr;
  int32_t errorLevel = 0;
  // Set while reportError hands a report to the hook, so that the hook can tell reports from what
  // "print" and "dump" write.
  bool reporting = false;
  // While a report is handed to the hook: the script file being compiled (null when running) and the
  // line of the report (0 when unknown).
  const char* reportFile = nullptr;
  int32_t reportLine = 0;

  // Cells of the global "#@" and "#$", found on the first change of the current task.
  HoScriptContext* mirrorContext = nullptr;
  EValue* taskMirror = nullptr;
  EValue* elementMirror = nullptr;
  // Every closure alive in the contexts of this state, and the collections being run, so that a
  // closure deleted early leaves every holder.
  HoScriptClosure* closures = nullptr;
  HoScriptClosureBatch* batches = nullptr;
  // Script function calls in progress.
  int32_t callDepth = 0;
};
