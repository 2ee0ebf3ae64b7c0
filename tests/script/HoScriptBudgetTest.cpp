// The budget of script steps: without one a loop runs to its end; with one every loop turn and every call
// is a step, the steps run out at the budget, the loop ends there and is recorded with its file and line,
// and the script goes on; a budget given to each init block starts every block afresh.
#include "support/HoScriptRunSupport.h"
#include "script/HoScriptBudget.h"

namespace {

class BudgetTest : public ScriptRunTest {
 protected:
  float number(const char* name) { return numberOf(*variable(name)); }
};

TEST_F(BudgetTest, WithoutABudgetLoopsRunToTheirEnd) {
  ASSERT_FALSE(g_scriptBudget.on);
  runInit("  set #n 0\n  while #n < 5000 {\n    add #n 1\n  }\n  for #i 1 3000 {\n    add #n 1\n  }\n");
  EXPECT_EQ(number("#n"), 8000);
  EXPECT_TRUE(g_scriptBudget.stops.empty());
}

// Each loop of the table alone against a budget of 100 steps: the loop ends after 100 turns (50 when each
// turn calls a function), the line after it runs, and the stop names the loop's line (the function's
// definition for calls that run out).
TEST_F(BudgetTest, StepsRunOutAtTheBudget) {
  struct Case {
    const char* loop;
    float turns;
    int line;
  } cases[] = {
      {"  while 1 = 1 {\n    add #n 1\n  }\n", 100, 3},
      {"  for #i 1 1000000000 {\n    add #n 1\n  }\n", 100, 3},
      // The array grows by one with every turn.
      {"  set #list[0] 1\n  for_each #item #list {\n    add #n 1\n    set #list[#n] 1\n  }\n", 100, 4},
      {"  while 1 = 1 {\n    call count\n  }\n", 50, 3},
  };
  for (const Case& c : cases) {
    newScene();
    ASSERT_TRUE(compile("fun count {\n  add #n 1\n}\n")) << c.loop;
    HoScriptBudgetScope budget(100);
    const std::vector<std::string> out = runInit(std::string("  set #n 0\n") + c.loop + "  set #after 1\n");
    EXPECT_TRUE(out.empty()) << c.loop << out.front();
    EXPECT_EQ(number("#n"), c.turns) << c.loop;
    EXPECT_EQ(number("#after"), 1) << c.loop;
    ASSERT_EQ(g_scriptBudget.stops.size(), 1u) << c.loop;
    EXPECT_EQ(g_scriptBudget.stops[0].file, "data/scripts/test.script") << c.loop;
    EXPECT_EQ(g_scriptBudget.stops[0].line, c.line) << c.loop;
  }
  EXPECT_FALSE(g_scriptBudget.on);  // the scope gave the earlier state back
}

// A function that calls itself twice would take 2^256 calls within the depth limit: every call is a step,
// so it ends at the budget, recorded at the function's definition.
TEST_F(BudgetTest, RecursionRunsOutAtTheFunction) {
  ASSERT_TRUE(compile("fun spin {\n  add #n 1\n  call spin\n  call spin\n}\n"));
  HoScriptBudgetScope budget(1000);
  runInit("  set #n 0\n  call spin\n  set #after 1\n");
  EXPECT_GT(number("#n"), 256);  // more than one chain down to the depth limit
  EXPECT_LE(number("#n"), 1000);
  EXPECT_EQ(number("#after"), 1);
  ASSERT_EQ(g_scriptBudget.stops.size(), 1u);
  EXPECT_EQ(g_scriptBudget.stops[0].line, 1);
}

TEST_F(BudgetTest, EachInitBlockStartsWithItsOwnBudget) {
  HoScriptBudgetScope budget(100, true);
  runInit("  set #a 0\n  while 1 = 1 {\n    add #a 1\n  }\n}\ninit {\n  set #b 0\n  while #b < 80 {\n    add #b 1\n  }\n"
          "  while 1 = 1 {\n    add #c 1\n  }\n");
  EXPECT_EQ(number("#a"), 100);
  EXPECT_EQ(number("#b"), 80);  // within its own budget
  EXPECT_EQ(number("#c"), 20);  // what the second block has left
  ASSERT_EQ(g_scriptBudget.stops.size(), 2u);
  EXPECT_EQ(g_scriptBudget.stops[0].line, 3);
  EXPECT_EQ(g_scriptBudget.stops[1].line, 12);
}

}  // namespace
