// One row of a script command table, the registry of tables, and lookup by interned word.
#pragma once

#include <cstdint>

class HoScriptContext;
class HoScriptCommand;

using HoScriptHandler = void (*)(HoScriptContext* context, HoScriptCommand* command);

// Row kinds.
enum HoScriptCommandKind : int32_t {
  kCommandPlain = 0,         // runs its handler where it stands
  kCommandInclude = 1,       // processed while parsing, never stored
  kCommandInit = 2,          // run once at initialisation
  kCommandFunction = 3,      // "fun" declaration
  kCommandTask = 4,          // "task" or "action" declaration
  kCommandSignalHandler = 5, // "on"
  kCommandElementEvent = 6,  // allowed only in a task or action body
};

struct HoScriptCommandDescription {
  int32_t kind;
  const char* name;       // the interned word; a table ends with the empty text
  const char* signature;  // one letter per parameter position
  HoScriptHandler handler;
  // What the row does and what its parameters are, in one sentence for authors (`hotool script table`
  // and docs/script-commands.md); null in the terminating row.
  const char* summary = nullptr;
  int32_t signatureLength = 0;  // computed at registration
  // Set by the table's owner: picks, from a command's compiled slots, a handler that replaces the row's
  // for that command (null keeps the row's). The picked handler gives the row handler's results for any
  // slot, also one bound again after compiling.
  HoScriptHandler (*specialise)(const HoScriptCommand* command) = nullptr;
};

// Inserts a table at `index` of the registry (0 for the main table, the end for later tables) and
// computes its rows' signature lengths; a table already registered stays where it is. Safe against
// lookups running on another thread.
void registerCommandTable(HoScriptCommandDescription* table, int index);
// Appends a table once, after the tables registered so far.
void appendCommandTable(HoScriptCommandDescription* table);

// The table at `index` of the registry, or null past the last one.
HoScriptCommandDescription* commandTableAt(int index);

// The first row, walking the tables in registry order, whose name pointer is `name`; null when none.
HoScriptCommandDescription* findCommandDescription(const char* name);

// Handler of the accepted rows that do nothing.
void cmdNothing(HoScriptContext* context, HoScriptCommand* command);
