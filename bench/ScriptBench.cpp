// The script interpreter against Lua 5.4 on the same work: a loop of 1,000,000 iterations with
// arithmetic, a comparison and a function call. Prints both times and their ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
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

namespace {

constexpr int kIterations = 1000000;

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

void BM_ScriptLoop(benchmark::State& state) {
  HoStringTable names;
  HoStringTable::setActive(&names);
  names.registerNames();
  registerMainCommandTable();
  {
    HoScriptContext context(nullptr, nullptr);
    context.compileText(kScript, context.topLevelBlock, "bench", false);
    context.compileScripts();
    if (context.state()->errorFlag) {
      state.SkipWithError("the script does not compile");
      return;
    }
    HoScriptFunction* work = context.getFunction("work");
    for (auto _ : state) work->call(true, nullptr);
    EValue* calls = context.getVariable("$calls")->value;
    if (calls->kind != EValueKind::Number || calls->number != static_cast<float>(kIterations))
      state.SkipWithError("the script loop did not run to its end");
  }
  HoStringTable::setActive(nullptr);
  state.SetItemsProcessed(state.iterations() * kIterations);
}
BENCHMARK(BM_ScriptLoop)->Unit(benchmark::kMillisecond);

void BM_LuaLoop(benchmark::State& state) {
  lua_State* lua = luaL_newstate();
  luaL_openlibs(lua);
  if (luaL_dostring(lua, kLua) != LUA_OK) {
    state.SkipWithError("the Lua chunk does not load");
    lua_close(lua);
    return;
  }
  lua_Integer result = 0;
  for (auto _ : state) {
    lua_getglobal(lua, "work");
    lua_call(lua, 0, 1);
    result = lua_tointeger(lua, -1);
    lua_pop(lua, 1);
  }
  if (result != 2 * kIterations) state.SkipWithError("the Lua loop did not run to its end");
  lua_close(lua);
  state.SetItemsProcessed(state.iterations() * kIterations);
}
BENCHMARK(BM_LuaLoop)->Unit(benchmark::kMillisecond);

// Keeps the mean real time of each run for the ratio printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred)
        seconds[run.run_name.function_name] = run.real_accumulated_time / static_cast<double>(run.iterations);
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto script = reporter.seconds.find("BM_ScriptLoop");
  auto lua = reporter.seconds.find("BM_LuaLoop");
  if (script != reporter.seconds.end() && lua != reporter.seconds.end() && lua->second > 0)
    std::printf("script %.1f ms, Lua %.1f ms, ratio %.2f\n", script->second * 1e3, lua->second * 1e3,
                script->second / lua->second);
  benchmark::Shutdown();
  return 0;
}
