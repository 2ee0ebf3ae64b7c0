#include "support/HoScriptRunSupport.h"
#include "host/system/HostRandom.h"
#include "platform/KGame.h"
#include "script/HoScriptBudget.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

class FlowTest : public ScriptRunTest {
 protected:
  std::vector<std::string> run(const std::string& lines) { return runInit(lines); }
  // The text of a value, as print writes it.
  std::string textOf(const EValue* value) {
    std::string out;
    context->valueToText(value, out);
    return out;
  }
};

TEST_F(FlowTest, Comparisons) {
  variable("$text")->setText(HoApplication::intern("abc"));
  struct Case {
    const char* condition;
    bool expected;
  } cases[] = {
      {"$unset = 0", true},      {"$unset = ~", true},         {"$unset = $other", true},
      {"&f <> $unset", true},    {"&f = $unset", false},       {"&f = &f", true},
      {"&f <> &g", true},        {"&f < &g", true},            {"&f < &f", false},
      {"0.00005 = 0", true},     {"1 < 1.00005", false},       {"1 <= 1.00005", true},
      {"1 <> 1.00005", false},   {"2 > 1", true},              {"2 >= 2", true},
      {"1 >= 2", false},         {"2 == 2", true},             {"2 >> 1", false},
      {"1 <> 2", true},          {"$text < abd", true},        {"$text < abc", false},
      {"$text > abd", true},     {"$text = abc", true},        {"$text = abd", false},
      {"5 = ~five", false},      {"0 = ~five", true},          {"1 ? 1", false},
      {"1 x 1", false},          {"$unset < $other", false},   {"$unset <> $other", false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> out =
        run(std::string("  if ") + c.condition + " {\n    print yes\n  } else {\n    print no\n  }\n");
    EXPECT_EQ(out, std::vector<std::string>{c.expected ? "yes" : "no"}) << c.condition;
  }
}

TEST_F(FlowTest, ConditionChains) {
  struct Case {
    const char* command;
    std::vector<std::string> expected;
  } cases[] = {
      {"if2 1 = 1 | 1 = 0", {"yes"}},
      {"if2 1 = 0 | 1 = 1", {"yes"}},
      {"if2 1 = 0 | 1 = 0", {"no"}},
      {"if2 1 = 1 & 1 = 0", {"no"}},
      {"if2 1 = 1 & 1 = 1", {"yes"}},
      {"if3 1 = 0 | 1 = 1 & 1 = 0", {"no"}},  // false or (true and false)
      {"if3 1 = 1 & 1 = 0 | 1 = 1", {"yes"}},
      {"if4 1 = 1 & 1 = 0 | 1 = 1 & 1 = 1", {"yes"}},
      {"if4 1 = 0 & 1 = 1 | 1 = 1 & 1 = 0", {"no"}},
      // '|' after a true part ends the chain: the word after it is never read.
      {"if3 1 = 1 | 1 = 0 and 1 = 1", {"yes"}},
      {"if2 1 = 1 and 1 = 0", {"Error in script test, line 2: Unknown logic operand \"and\"", "yes"}},
      {"if3 1 = 0 | 1 = 1 ^ 1 = 0", {"Error in script test, line 2: Unknown logic operand \"^\"", "yes"}},
      {"if2 1 = 1", {"Error: Missing logic operand"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(std::string("  ") + c.command + " {\n    print yes\n  } else {\n    print no\n  }\n"), c.expected)
        << c.command;
  }
}

TEST_F(FlowTest, ForBounds) {
  struct Case {
    const char* bounds;
    std::vector<std::string> values;
  } cases[] = {
      {"1 3 1", {"1", "2", "3"}},     {"3 1 -1", {"3", "2", "1"}},    {"1 3 0", {}},
      {"1 0 1", {}},                  {"1.5 3.5 1", {"2", "3", "4"}}, {"-1.5 -3.5 -1", {"-2", "-3", "-4"}},
      {"1 5 2", {"1", "3", "5"}},     {"~a 2 ~b", {"1", "2"}},        {"0.4 0.6 1", {"0", "1"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> expected = c.values;
    expected.push_back("after keep");
    EXPECT_EQ(run(std::string("  set $v ~keep\n  for $v ") + c.bounds + " {\n    print $v\n  }\n  print after $v\n"),
              expected)
        << c.bounds;
  }
}

TEST_F(FlowTest, ForEachWalksArraysAndGroups) {
  EValueArray* array = context->newArray();
  array->setAt(0, context->allocateCells(1));
  (*array)[0]->setNumber(1);
  array->setAt(2, context->allocateCells(1));
  (*array)[2]->setText(HoApplication::intern("x"));
  variable("$list")->setPointer(EValueKind::Array, array);
  ESceneGroup* group = addGroup("doors");
  group->members.add(addElement("a"));
  group->members.add(addElement("b"));
  EXPECT_EQ(run("  set $v ~keep\n  for_each $v $list {\n    print $v\n  }\n  for_each $v $$doors {\n    print $v\n"
                "  }\n  for_each $v 5 {\n    print no\n  }\n  print after $v\n"),
            (std::vector<std::string>{"1", "?", "x", "$room:a", "$room:b", "after keep"}));
}

TEST_F(FlowTest, ArrayIndexesBeyondTheLargestAreRefused) {
  // Each write is refused with the script's name and line and leaves the array as it was; the read gives
  // nothing.
  struct Case {
    const char* setup;
    const char* index;
    const char* shown;
  } cases[] = {
      {"math $x 1 / 0", "$x", "inf"},
      {"set $x 0\nmath $x $x / 0", "$x", "nan"},
      {"set $x 1000000\nmath $x $x * 3000", "$x", "2147483647"},  // 3e9, saturated
      {"set $x 1000001", "$x", "1000001"},
      {"set $x 100001", "$x,0", "1000010"},
      {"set $x 1000000\nmath $x $x * 3000", "$x,$x", "23622320117"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setup);
    run("set $a 0\nset $a[0] 5\n");
    std::vector<std::string> out = run(std::string(c.setup) + "\nset $a[" + c.index + "] 1\nprint $a[0] $a[" +
                                       c.index + "]\ncount_array $n $a\nprint $n\n");
    // "init {" is line 1, the setup starts on line 2 and the write follows it.
    const int line = 3 + static_cast<int>(std::count(c.setup, c.setup + std::strlen(c.setup), '\n'));
    EXPECT_EQ(out, (std::vector<std::string>{"Error in script test, line " + std::to_string(line) + ": Array index " +
                                                 c.shown + " out of range 0 to 1000000",
                                             "5", "1"}));
  }
  // A negative index, infinite too, is no slot: nothing is written and nothing reported.
  EXPECT_EQ(run("set $c[0] 5\nmath $x 0 - 1\nmath $x $x / 0\nset $c[$x] 1\nset $c[-1] 1\ncount_array $n $c\n"
                "print $n\n"),
            std::vector<std::string>{"1"});
  // The largest index is written.
  EXPECT_EQ(run("set $b[1000000] 7\ncount_array $n $b\nprint $b[1000000]\nif $n = 1000001 {\n  print full\n}\n"),
            (std::vector<std::string>{"7", "full"}));
}

TEST_F(FlowTest, WhileAndDo) {
  EXPECT_EQ(run("  set $i 0\n  while $i < 3 {\n    add $i 1\n  }\n  print $i\n"
                "  do {\n    print %x\n    set %x 1\n  }\n"),
            (std::vector<std::string>{"3", "?"}));
}

TEST_F(FlowTest, RecursionThroughCallFindsItsFormalsClearedAfterTheInnerCall) {
  ASSERT_TRUE(compile(
      "fun down %n {\n  print in %n\n  if %n > 0 {\n    set %m %n\n    sub %m 1\n    call down %m\n  }\n"
      "  print out %n\n}\n"
      "fun bump %n %list {\n  add %n 1\n  set %list[0] ~changed\n}\n"
      "fun loop {\n  call loop\n}\n"));
  EXPECT_EQ(run("  call down 2\n"),
            (std::vector<std::string>{"in 2", "in 1", "in 0", "out 0", "out ?", "out ?"}));
  // Arguments are copies; an array argument still names the same array.
  EXPECT_EQ(run("  set $n 5\n  set $l[0] ~same\n  call bump $n $l\n  print $n $l[0]\n"),
            (std::vector<std::string>{"5 changed"}));
  // Recursion without end stops at the depth limit instead of the stack.
  EXPECT_EQ(run("  call loop\n  print done\n"),
            (std::vector<std::string>{"Error: Call depth limit reached - loop", "done"}));
}

TEST_F(FlowTest, CallReadsEveryArgumentBeforeBindingAny) {
  ASSERT_TRUE(compile(
      "fun pair %a %b {\n  print in %a %b\n  if %a < %b {\n    call pair %b %a\n  }\n  print out %a %b\n}\n"));
  // The inner call swaps the caller's formals: binding %a first would hand %b its new value. The inner
  // call clears the body's locals, so the caller finds its formals none after it.
  EXPECT_EQ(run("  call pair 1 2\n"),
            (std::vector<std::string>{"in 1 2", "in 2 1", "out 2 1", "out ? ?"}));
  // A missing argument binds nothing: that formal is none in the call.
  EXPECT_EQ(run("  set $x 7\n  call pair $x\n  call pair $x 9\n"),
            (std::vector<std::string>{"in 7 ?", "out 7 ?", "in 7 9", "in 9 7", "out 9 7", "out ? ?"}));
}

TEST_F(FlowTest, Math) {
  struct Case {
    const char* expression;
    std::vector<std::string> expected;
  } cases[] = {
      {"2 + 3 * 4", {"14"}},        {"10 - 4 - 3", {"3"}},   {"8 / 2 / 2", {"2"}},
      {"10 - 2 * 3", {"4"}},        {"2 * 3 - 1", {"5"}},    {"7 % 4 + 1", {"4"}},
      {"1 - 6 / 3 * 2", {"-3"}},    {"-7 % 2", {"-1"}},      {"1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9 + 10", {"55"}},
      {"5", {"99"}},                {"2 +", {"99"}},         {"2 + ~x", {"99"}},
      {"2 ^ 3", {"Error: Invalid math operand \"^\"", "99"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(run(std::string("  set $r 99\n  math $r ") + c.expression + "\n  print $r\n"), c.expected)
        << c.expression;
}

TEST_F(FlowTest, NumberCommands) {
  struct Case {
    const char* start;  // the variable's value before
    const char* command;
    const char* expected;
  } cases[] = {
      {"5", "add $v 2", "7"},          {"~x", "add $v 2", "2"},       {"5", "add $v ~x", "5"},
      {"5", "sub $v 7", "-2"},         {"5", "mul $v 3", "15"},       {"5", "mul $v ~x", "0"},
      {"7", "div $v 2", "3.50"},       {"7", "div $v 0", "0"},        {"7", "div $v ~x", "7"},
      {"-7", "modulo $v 2", "-1"},     {"7", "modulo $v -2", "1"},    {"-7", "modulo $v -2", "-1"},
      {"7.9", "modulo $v 2.5", "1"},   {"-7.5", "modulo $v 2", "-1"}, {"5", "modulo $v 0.4", "0"},
      {"5", "modulo $v 0", "0"},       {"~x", "abs $v -3", "3"},      {"1", "sqrt $v 16", "4"},
      {"1", "pow $v 2 10", "1024"},    {"1", "sin $v 30", "0.50"},    {"1", "cos $v 60", "0.50"},
      {"1", "cos $v ~x", "1"},         {"1", "atan $v 1 1", "45"},    {"1", "atan $v 1 ~y", "45"},
      {"1", "atan $v -1 0", "-90"},    {"1", "floor $v 2.7", "2"},    {"1", "floor $v -2.5", "-3"},
      {"1", "floor $v ~x", "1"},       {"1", "set_int $v 2.5", "3"},  {"1", "set_int $v -2.5", "-3"},
      {"1", "set_int $v 2.49", "2"},   {"1", "set $v ~word", "word"}, {"1", "set $v $unset", "?"},
      {"1", "set $v $nothing[4]", "?"}, {"1", "set $v &f", "&room:f"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(std::string("  set $v ") + c.start + "\n  " + c.command + "\n  print $v\n"),
              std::vector<std::string>{c.expected})
        << c.command;
  }
  // A result that cannot be written changes nothing.
  EXPECT_EQ(run("  add 5 1\n  set ~x 2\n  math 3 1 + 2\n  print ok\n"), std::vector<std::string>{"ok"});
}

// set, add, sub and mul with plain operands, and if and while comparing plain operands, get a handler picked
// at compile time. Each case runs twice on
// the runtime's path, with the picked handlers and with every command given back its row's handler: both
// runs print the same, and what the rules give.
class PickedHandlerTest : public FlowTest {
 protected:
  // Compiles the lines as an init block, gives every command its row's handler when asked, runs the block
  // (under a budget when one is given) and counts the commands that ran a picked handler.
  std::vector<std::string> runWith(const std::string& lines, bool rowHandlers, int64_t budget, int* picked) {
    const std::string script = "init {\n" + lines + "}\n";
    context->compileText(script.c_str(), context->topLevelBlock, "test", false);
    context->compileScripts();
    *picked = 0;
    HoScriptBlock* top = context->topLevelBlock;
    for (int i = 0; i < top->commands.count; i++) visit(top->commands[i], rowHandlers, picked);
    if (budget > 0) {
      HoScriptBudgetScope scope(budget);
      context->runInitBlocks();
    } else {
      context->runInitBlocks();
    }
    context->topLevelBlock->commands.count = 0;
    return take();
  }

 private:
  void visit(HoScriptCommand* command, bool rowHandlers, int* picked) {
    if (command->handler != command->description->handler) {
      if (rowHandlers)
        command->handler = command->description->handler;
      else
        ++*picked;
    }
    for (int p = 0; p < command->parameterCount(); p++)
      if (HoScriptBlock* block = command->parameters[p].asBlock())
        for (int i = 0; i < block->commands.count; i++) visit(block->commands[i], rowHandlers, picked);
  }
};

TEST_F(PickedHandlerTest, PickedHandlersGiveTheRowHandlersResults) {
  struct Case {
    const char* lines;
    std::vector<std::string> expected;
    int picked;          // commands of the lines that get a picked handler
    int64_t budget = 0;  // steps, when above 0
  } cases[] = {
      {"  set $v 5\n  add $v 2\n  print $v\n", {"7"}, 2},
      {"  set $v 0.25\n  add $v 0.5\n  print $v\n", {"0.75"}, 2},
      {"  set $v 5\n  set $x 0.5\n  sub $v $x\n  print $v\n", {"4.50"}, 3},
      {"  set $v -3\n  mul $v 2.5\n  print $v\n", {"-7.50"}, 2},
      {"  set $v 7\n  mul $v $v\n  sub $v $v\n  print $v\n", {"0"}, 3},
      // Beyond the exact integers of a float, and beyond the largest float.
      {"  set $v 16777216\n  add $v 1\n  if $v = 16777216 {\n    print same\n  }\n", {"same"}, 3},
      {"  set $v 100000\n  mul $v $v\n  mul $v $v\n  mul $v $v\n  if $v > 1000000000000000000000000000000 {\n"
       "    print huge\n  }\n", {"huge"}, 5},
      // A text is no number: as an operand it counts 0, as the variable's value it counts 0.
      {"  set $v 5\n  set $x ~abc\n  add $v $x\n  sub $v ~abc\n  print $v $x\n", {"5 abc"}, 4},
      {"  set $v ~abc\n  mul $v 3\n  print $v\n  set $v ~abc\n  add $v 3\n  print $v\n", {"0", "3"}, 4},
      {"  set $v ~word\n  print $v\n", {"word"}, 1},
      // None: as an operand it counts 0, as the variable's value too, and set copies it.
      {"  set $v 5\n  add $v $unset\n  print $v\n  mul $v $unset\n  print $v\n", {"5", "0"}, 3},
      {"  set $v $unset\n  print $v\n  sub $v 2\n  print $v\n", {"?", "-2"}, 2},
      // A variable looked up when the command runs (created then), and an array cell: the row's handlers.
      {"  set ::$late 4\n  set $v 1\n  add $v ::$late\n  add ::$late 1\n  print $v ::$late\n", {"5 5"}, 1},
      {"  set $v 2\n  set $list[3] 6\n  mul $v $list[3]\n  add $list[3] $v\n  print $v $list[3]\n", {"12 18"}, 1},
      // With a budget the loop ends at its steps whichever handler counts.
      {"  set $i 0\n  while $i < 100 {\n    add $i 1\n  }\n  print $i\n", {"10"}, 3, 10},
  };
  for (const Case& c : cases) {
    int picked = 0;
    int none = 0;
    EXPECT_EQ(runWith(c.lines, false, c.budget, &picked), c.expected) << c.lines;
    EXPECT_EQ(picked, c.picked) << c.lines;
    EXPECT_EQ(runWith(c.lines, true, c.budget, &none), c.expected) << c.lines;
    EXPECT_EQ(none, 0) << c.lines;
  }
}

// Each condition by the picked if and by the row's if: numbers equal within 0.0001, a text or none against a
// number counts 0, texts are only equal or not, two nones are equal, other kinds compare by identity.
TEST_F(PickedHandlerTest, PickedComparisonsGiveTheRowHandlersResults) {
  const std::string setup = "  set $a 1\n  set $n 0\n  set $t ~abc\n  set $x 0.1\n  add $x 0.2\n  set $op ~<=\n";
  const int setupPicked = 6;
  struct Case {
    const char* condition;
    bool expected;
    bool picked;  // the if gets a picked handler
  } cases[] = {
      {"$a = 1.00005", true, true},  {"$a < 1.00005", false, true},  {"$a <= 1.00005", true, true},
      {"$a <> 1.00005", false, true}, {"2 > $a", true, true},        {"$a >= 2", false, true},
      {"$a > $n", true, true},       {"$x = 0.3", true, true},       {"$a == 1", true, true},
      {"$a >> 0", false, true},      {"1 < 2", true, true},
      {"$t = abc", true, true},      {"$t < abd", true, true},       {"$t = abd", false, true},
      {"$a = ~one", false, true},    {"$n = ~zero", true, true},     {"$t < 1", true, true},
      {"$unset = 0", true, true},    {"$unset < 1", true, true},     {"$unset = $other", true, true},
      {"$unset <> $other", false, true}, {"$unset < $other", false, true}, {"$unset = ~", true, true},
      {"&f = &f", true, true},       {"&f <> $unset", true, true},   {"&f < &g", true, true},
      // An operator in a variable or none (`?`), or an operand looked up when the command runs: the row's
      // handler.
      {"$a $op 1.00005", true, false}, {"$a ? 1", false, false},   {"$a < ::$a", false, false},
  };
  for (const Case& c : cases) {
    const std::string lines =
        setup + "  if " + c.condition + " {\n    print yes\n  } else {\n    print no\n  }\n";
    const std::vector<std::string> expected{c.expected ? "yes" : "no"};
    int picked = 0;
    int none = 0;
    EXPECT_EQ(runWith(lines, false, 0, &picked), expected) << c.condition;
    EXPECT_EQ(picked, setupPicked + (c.picked ? 1 : 0)) << c.condition;
    EXPECT_EQ(runWith(lines, true, 0, &none), expected) << c.condition;
    EXPECT_EQ(none, 0) << c.condition;
  }
}

// A compared variable whose kind changes between rounds of a picked while, or before a picked if.
TEST_F(PickedHandlerTest, PickedComparisonsFollowKindChanges) {
  struct Case {
    const char* lines;
    std::vector<std::string> expected;
    int picked;
  } cases[] = {
      // A text counts 0 against a number: the loop ends once the variable is a text.
      {"  set $i 3\n  while $i <> 0 {\n    sub $i 1\n    print $i\n    if $i = 2 {\n      set $i ~two\n"
       "    }\n  }\n  print $i\n", {"2", "two"}, 5},
      // None counts 0 too.
      {"  set $i 3\n  while $i > 0 {\n    sub $i 1\n    if $i = 1 {\n      set $i $unset\n    }\n  }\n"
       "  print $i\n", {"?"}, 5},
      // From a text back to a number, compared with a text and then with a number.
      {"  set $v ~abc\n  set $w ~abc\n  set $k 0\n  while $k < 2 {\n    if $v = $w {\n      print same\n"
       "    } else {\n      print other\n    }\n    set $v 0.00001\n    set $w 0\n    add $k 1\n  }\n",
       {"same", "same"}, 8},
      {"  set $v ~abc\n  set $w ~abd\n  set $k 0\n  while $k < 2 {\n    if $v = $w {\n      print same\n"
       "    } else {\n      print other\n    }\n    set $v 1\n    set $w 2\n    add $k 1\n  }\n",
       {"other", "other"}, 8},
  };
  for (const Case& c : cases) {
    int picked = 0;
    int none = 0;
    EXPECT_EQ(runWith(c.lines, false, 100, &picked), c.expected) << c.lines;
    EXPECT_EQ(picked, c.picked) << c.lines;
    EXPECT_EQ(runWith(c.lines, true, 100, &none), c.expected) << c.lines;
    EXPECT_EQ(none, 0) << c.lines;
  }
}

TEST_F(FlowTest, ChangedMarkOfTheScene) {
  struct Case {
    const char* command;
    bool marks;
  } cases[] = {
      {"set $v 1", true},          {"add $v 1", true},          {"sub $v 1", true},
      {"mul $v 1", true},          {"div $v 1", true},          {"abs $v 1", true},
      {"sqrt $v 1", true},         {"pow $v 1 1", true},        {"sin $v 1", true},
      {"cos $v 1", true},          {"atan $v 1 1", true},       {"floor $v 1", true},
      {"set_int $v 1", true},      {"set_random $v 1 2", true}, {"modulo $v 1", false},
      {"math $v 1 + 1", false},    {"text_to_number ~1 $v", false}, {"get_local_number 1 $v", false},
      {"shuffle_array $v", false}, {"for %i 1 1 1 {\n  }", false},
  };
  for (const Case& c : cases) {
    scene->changed = 0;
    run(std::string("  ") + c.command + "\n");
    EXPECT_EQ(scene->changed != 0, c.marks) << c.command;
  }
}

TEST_F(FlowTest, RandomNumbersStayInTheirRange) {
  seedRandom(1234);
  struct Case {
    int lo, hi;
  } cases[] = {{5, 5}, {1, 3}, {-3, -1}, {0, 1}};
  for (const Case& c : cases) {
    variable("$lo")->setNumber(static_cast<float>(c.lo));
    variable("$hi")->setNumber(static_cast<float>(c.hi));
    std::string lines;
    for (int i = 0; i < 300; i++) lines += "  set_random $v $lo $hi\n  print $v\n";
    std::vector<std::string> out = run(lines);
    ASSERT_EQ(out.size(), 300u);
    std::set<int> seen;
    for (const std::string& text : out) seen.insert(std::stoi(text));
    std::set<int> all;
    for (int v = c.lo; v <= c.hi; v++) all.insert(v);
    EXPECT_EQ(seen, all) << c.lo << ".." << c.hi;
  }
}

TEST_F(FlowTest, Conversions) {
  struct Case {
    const char* text;
    const char* number;
  } cases[] = {{"  12.5e1xyz", "125"}, {"-3.5abc", "-3.50"}, {"abc", "0"},   {".5", "0.50"},
               {"1e", "1"},            {"+7", "7"},          {"1.5.5", "1.50"}, {"", "0"}};
  for (const Case& c : cases) {
    variable("$t")->setText(HoApplication::intern(c.text));
    EXPECT_EQ(run("  set $n 9\n  text_to_number $t $n\n  print $n\n"), std::vector<std::string>{c.number}) << c.text;
  }
  EXPECT_EQ(run("  set $n 9\n  text_to_number 5 $n\n  print $n\n"), std::vector<std::string>{"9"});

  struct Local {
    const char* number;
    const char* text;
  } locals[] = {{"2", "2"}, {"2.5", "2.50"}, {"-0.75", "-0.75"}, {"3", "3"}, {"~x", "0"}, {"1234567", "1234567"}};
  for (const Local& c : locals) {
    run(std::string("  set $x ") + c.number + "\n  get_local_number $x $out\n");
    EXPECT_EQ(variable("$out")->kind, EValueKind::Text) << c.number;
    EXPECT_EQ(textOf(variable("$out")), c.text) << c.number;
    EXPECT_EQ(variable("$out")->text, HoApplication::intern(c.text));  // interned
  }
  EXPECT_EQ(run("  get_local_number 2 5\n"), std::vector<std::string>{"Error: Parameter 2 has to exist."});
}

TEST_F(FlowTest, ShuffleFollowsTheRuntimeGenerator) {
  // With seed 1 the generator gives 41, 18467, 6334: j = i + r / (32767 / (n - i) + 1) swaps only 1 and 2.
  runtimeSeedRand(1);
  EXPECT_EQ(run("  set $a[0] ~a\n  set $a[1] ~b\n  set $a[2] ~c\n  set $a[3] ~d\n  shuffle_array $a\n"
                "  print $a[0] $a[1] $a[2] $a[3]\n"),
            std::vector<std::string>{"a c b d"});
}

TEST_F(FlowTest, SeededRangeShuffleIsRepeatableAndStaysInItsRange) {
  auto makeArray = [&](const char* name) {
    std::string lines;
    for (int i = 0; i < 8; i++) lines += std::string("  set ") + name + "[" + std::to_string(i) + "] " + std::to_string(i) + "\n";
    return lines;
  };
  struct Case {
    const char* range;
    int from, to;  // positions that may move
  } cases[] = {{"2 6", 2, 6}, {"-1 -1", 0, 8}, {"5 100", 5, 8}, {"~a 3", 0, 3}, {"-5 2", 0, 2}};
  for (const Case& c : cases) {
    const std::string print = "  print $a[0] $a[1] $a[2] $a[3] $a[4] $a[5] $a[6] $a[7]\n";
    std::vector<std::string> first = run(makeArray("$a") + "  shuffle_array_a $a 3 7 " + c.range + "\n" + print);
    runtimeSeedRand(99);  // whatever came before, the seeded call gives the same order
    std::vector<std::string> second = run(makeArray("$a") + "  shuffle_array_a $a 3 7 " + c.range + "\n" + print);
    EXPECT_EQ(first, second) << c.range;
    ASSERT_EQ(first.size(), 1u);
    std::vector<int> order;
    for (size_t at = 0; at < first[0].size(); at += 2) order.push_back(first[0][at] - '0');
    ASSERT_EQ(order.size(), 8u);
    std::vector<int> sorted = order;
    std::sort(sorted.begin() + c.from, sorted.begin() + c.to);
    for (int i = 0; i < 8; i++) EXPECT_EQ(sorted[i], i) << c.range << " position " << i;
  }
  // Later draws do not follow the seed.
  run(makeArray("$a") + "  shuffle_array_a $a 3 7 2 6\n");
  std::vector<int> after;
  for (int i = 0; i < 4; i++) after.push_back(runtimeRand());
  runtimeSeedRand(static_cast<uint32_t>(7 * 100000 + 3));
  for (int i = 0; i < 2 * 5; i++) runtimeRand();
  std::vector<int> seededNext;
  for (int i = 0; i < 4; i++) seededNext.push_back(runtimeRand());
  EXPECT_NE(after, seededNext);
}

}  // namespace
