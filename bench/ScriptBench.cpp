// The script interpreter against Lua 5.4 on the same work: a loop of 1,000,000 iterations with
// arithmetic, a comparison and a function call. Rounds run side by side (script, Lua, ...). Reported: the
// median time of each in milliseconds and the median ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "commands/HoScriptCommands.h"
#include "core/HoStringTable.h"
#include "script/HoScriptCommandDescription.h"
#include "script/HoScriptContext.h"
#include "SideBySide.h"

namespace {

// Must match the loop bound written into both scripts; the checks below compare the results
// against it.
constexpr int kIterations = 1000000;

// Each pass calls step once, so $calls ends at 1,000,000; $t = 3i exceeds 1,500,000 only for i
// above 500,000, so $acc rises 500,000 times and falls 500,000 times.
const char* const kScript = R"(
fun step %v {
  add $calls %v
}
fun work {
  set $i 0
  set $acc 0
  set $calls 0
  while $i < 1000000 {
    add $i 1
    set $t $i
    mul $t 3
    if $t > 1500000 {
      sub $acc 1
    } else {
      add $acc 1
    }
    call step 1
  }
}
)";

// Returns 1,000,000 + 0 + 1,000,000 = 2,000,000, the value the check after the rounds expects.
const char* const kLua = R"(
function work()
  local calls = 0
  local function step(v) calls = calls + v end
  local i, acc = 0, 0
  while i < 1000000 do
    i = i + 1
    local t = i
    t = t * 3
    if t > 1500000 then acc = acc - 1 else acc = acc + 1 end
    step(1)
  end
  return i + acc + calls
end
)";

using Clock = std::chrono::steady_clock;

void BM_ScriptAgainstLua(benchmark::State& state) {
  HoStringTable names;
  // The string table is made active and the commands registered before compiling, since the
  // script's names and commands are resolved against them.
  HoStringTable::setActive(&names);
  names.registerNames();
  registerMainCommandTable();
  lua_State* lua = luaL_newstate();
  luaL_openlibs(lua);
  {
    HoScriptContext context(nullptr, nullptr);
    context.compileText(kScript, context.topLevelBlock, "bench", false);
    context.compileScripts();
    if (context.state()->errorFlag) state.SkipWithError("the script does not compile");
    else if (luaL_dostring(lua, kLua) != LUA_OK) state.SkipWithError("the Lua chunk does not load");
    HoScriptFunction* work = context.state()->errorFlag ? nullptr : context.getFunction("work");
    SideBySide rounds;
    lua_Integer result = 0;
    for (auto _ : state) {
      // A null function means compiling failed; leaving the loop avoids calling through it.
      if (!work) break;
      Clock::time_point start = Clock::now();
      work->call(true, nullptr);
      const double script = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      start = Clock::now();
      lua_getglobal(lua, "work");
      lua_call(lua, 0, 1);
      // Only the last round's result is kept for the check.
      result = lua_tointeger(lua, -1);
      lua_pop(lua, 1);
      const double reference = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      rounds.add(script, reference);
    }
    // $calls holds a float; 1,000,000 is exact in a float, so the equality test is sound.
    if (work) {
      EValue* calls = context.getVariable("$calls")->value;
      if (calls->kind != EValueKind::Number || calls->number != static_cast<float>(kIterations))
        state.SkipWithError("the script loop did not run to its end");
      if (result != 2 * kIterations) state.SkipWithError("the Lua loop did not run to its end");
    }
    rounds.report(state, "script_ms", "lua_ms", "script_over_lua");
  }
  // The inner block has already destroyed the script context, so it goes while the string table is
  // still active.
  lua_close(lua);
  HoStringTable::setActive(nullptr);
}
// Nine rounds, timed by wall clock.
BENCHMARK(BM_ScriptAgainstLua)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(9);

}  // namespace
