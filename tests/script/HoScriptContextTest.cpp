/*
 * Tests how a script context turns a letter and a token into a typed value, where each name lands
 * (this context or the shared global one), and how its find-or-create records behave. Each test
 * goes through the fixture's `value` and `variable` helpers and its `context`. Every message a
 * compile reports is collected in `errors`, so a test can check both the value it gets and the
 * exact complaint. Tests that set `globalContext` on the shared state clear it again before they
 * end.
 */
#include "support/HoScriptTestSupport.h"

#include "core/ENotificationCenter.h"

namespace {

using ContextTest = ScriptTest;

// A token's own prefix decides the kind over the letter: 'e' with "~door" gives Text, not Element.
// A bare token falls back to the letter, and "?" gives None under either '*' or 'e'.
TEST_F(ContextTest, SigilsChooseTheKind) {
  struct Case {
    char letter;
    const char* token;
    EValueKind kind;
  } cases[] = {
      {'*', "!ring", EValueKind::Signal},     {'*', "$$doors", EValueKind::Group},
      {'*', "$x", EValueKind::Variable},      {'*', "#x", EValueKind::Variable},
      {'*', "&fn", EValueKind::Function},     {'*', "*bag", EValueKind::Object},
      {'*', "@task", EValueKind::Task},       {'*', "^key", EValueKind::InventoryItem},
      {'e', "~door", EValueKind::Text},       {'*', "c'room", EValueKind::Scene},
      {'*', "a'ring", EValueKind::Signal},    {'*', "plain", EValueKind::Text},
      {'x', "plain", EValueKind::Text},       {'X', "plain", EValueKind::Text},
      {'e', "door", EValueKind::Element},     {'g', "doors", EValueKind::Group},
      {'c', "room", EValueKind::Scene},       {'i', "key", EValueKind::InventoryItem},
      {'f', "fn", EValueKind::Function},      {'t', "task", EValueKind::Task},
      {'a', "ring", EValueKind::Signal},      {'o', "bag", EValueKind::Object},
      {'s', "click", EValueKind::Sound},      {'m', "theme", EValueKind::Sound},
      {'*', "?", EValueKind::None},           {'e', "?", EValueKind::None},
  };
  // Streaming the letter and token names the failing row, since the loop runs every case under one
  // test.
  for (const Case& c : cases) EXPECT_EQ(value(c.letter, c.token).kind, c.kind) << c.letter << " " << c.token;
  // None of the rows reports anything, the None rows included.
  EXPECT_TRUE(errors.empty());
}

// Records are keyed by the name after the sigil ("&fn" finds "fn", "a'ring" finds "ring"), but
// variables keep theirs: "$x" is looked up as "$x".
TEST_F(ContextTest, NamesAfterTheSigil) {
  EXPECT_EQ(value('*', "&fn").asFunction(), context->getFunction("fn"));
  EXPECT_EQ(value('*', "!ring").asSignal(), context->getSignal("ring"));
  EXPECT_EQ(value('*', "@task").asTask(), context->getTask("task"));
  EXPECT_EQ(value('*', "a'ring").asSignal(), context->getSignal("ring"));
  EXPECT_EQ(value('*', "$x").asVariable(), context->getVariable("$x"));
  EXPECT_EQ(value('*', "*bag").asObject(), context->getObject("bag"));
  // A context without a content is its own global context: && and !! reach it.
  EXPECT_EQ(value('*', "&&on_win").asFunction(), context->getFunction("on_win"));
  EXPECT_EQ(value('*', "!!tick").asSignal(), context->getSignal("tick"));
  // Both hashes stay in the variable's name.
  EXPECT_EQ(value('*', "##g").asVariable(), context->getVariable("##g"));
}

TEST_F(ContextTest, GlobalNamesGoToTheGlobalContext) {
  // A second context sharing this one's state acts as a scene beneath it.
  HoScriptContext scene(nullptr, nullptr, context->state());
  // Set before compiling; without it, "&&" names in `scene` would have no global context to reach.
  context->state()->globalContext = context.get();
  EValue global;
  scene.compileValue('*', HoApplication::intern("&&on_win"), &global);
  EXPECT_EQ(global.asFunction(), context->getFunction("on_win"));
  EValue local;
  scene.compileValue('*', HoApplication::intern("&on_win"), &local);
  EXPECT_EQ(local.asFunction(), scene.getFunction("on_win"));
  // "&on_win" and "&&on_win" are two different records in two contexts.
  EXPECT_NE(local.asFunction(), global.asFunction());
  // A '#' followed by '#', '$', '@' or '^' sends the variable to the global context under its full
  // name.
  for (const char* name : {"##a", "#$b", "#@c", "#^d"}) {
    EValue v;
    scene.compileValue('*', HoApplication::intern(name), &v);
    EXPECT_EQ(v.asVariable(), context->getVariable(name)) << name;
  }
  // A single '#' or '$' keeps the variable in the scene.
  for (const char* name : {"#a", "$b"}) {
    EValue v;
    scene.compileValue('*', HoApplication::intern(name), &v);
    EXPECT_EQ(v.asVariable(), scene.getVariable(name)) << name;
  }
  EValue signal;
  // Signals follow the same rule under the 'a' letter: one '!' is local, two are global.
  scene.compileValue('a', HoApplication::intern("!tick"), &signal);
  EXPECT_EQ(signal.asSignal(), scene.getSignal("tick"));
  scene.compileValue('a', HoApplication::intern("!!tick"), &signal);
  EXPECT_EQ(signal.asSignal(), context->getSignal("tick"));
  // Cleared because the state outlives this test.
  context->state()->globalContext = nullptr;
}

// Under 'v' the token must start with %, $ or #; otherwise the value is None and exactly one error
// names the token.
TEST_F(ContextTest, VariableReferencesNeedASigil) {
  EXPECT_TRUE(value('v', "plain").isNone());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Error: Variable reference must start with % or $ or # - plain");
}

// '%' locals are accepted only inside a special block, and a bare context is in none.
TEST_F(ContextTest, LocalsOutsideABlockAreReported) {
  EXPECT_TRUE(value('v', "%i").isNone());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Error: Local variable outside special block - %i");
}

TEST_F(ContextTest, SceneVariableHoldsTheScene) {
  HoScriptVariable* scene = context->getVariable("#scene");
  // The variable points at the context's own `sceneValue`, so the two cannot drift apart.
  EXPECT_EQ(scene->value, &context->sceneValue);
  EXPECT_EQ(scene->value->kind, EValueKind::Scene);
  EXPECT_NE(context->functions.find(HoApplication::intern("on_escape")), nullptr);
  EXPECT_NE(context->functions.find(HoApplication::intern("on_dummy_click")), nullptr);
}

// "$key_03" and "$key[3]" resolve to one cell: 5 is written through the name, 8 through the index,
// and the name then reads 8.
TEST_F(ContextTest, NameAliasingSharesOneCell) {
  HoScriptVariable* key3 = context->getVariable("$key_03");
  key3->value->setNumber(5.0f);
  EValueArray* key = context->getVariable("$key")->value->getArray();
  ASSERT_NE(key, nullptr);
  // With slot 3 present the array has four entries, 0 through 3.
  ASSERT_EQ(key->count, 4);
  EXPECT_EQ((*key)[3], key3->value);
  EValue indexed = value('v', "$key[3]");
  context->resolveValue(&indexed, true)->setNumber(8.0f);
  EXPECT_NEAR(key3->value->number, 8.0f, 1e-6f);
  // An array slot written first is taken over by the suffixed name.
  EValue slot = value('v', "$door[12]");
  EValue* cell = context->resolveValue(&slot, true);
  EXPECT_EQ(context->getVariable("$door_12")->value, cell);
  // Making the new alias leaves the earlier one untouched.
  EXPECT_EQ(context->getVariable("$key_03"), key3);
}

TEST_F(ContextTest, CommandNamesUsedAsFunctionNames) {
  // A bare command name still compiles to a Function but reports once, shown with a ':' prefix.
  EXPECT_EQ(value('f', "show").kind, EValueKind::Function);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Error: Command name used as name of function - :show");
  EXPECT_EQ(value('f', "&show").kind, EValueKind::Function);
  // With the '&' sigil the same name adds no second error.
  EXPECT_EQ(errors.size(), 1u);
}

TEST_F(ContextTest, FindOrCreateReturnsTheSameRecord) {
  EXPECT_EQ(context->getFunction("f"), context->getFunction("f"));
  EXPECT_EQ(context->getTask("t"), context->getTask("t"));
  EXPECT_EQ(context->getSignal("s"), context->getSignal("s"));
  EXPECT_EQ(context->getVariable("$v"), context->getVariable("$v"));
  HoScriptTask* task = context->getTask("fresh");
  // Defaults of fresh records: task created and disabled (0), signal active (1), function not yet
  // defined.
  EXPECT_EQ(task->state, kTaskCreated);
  EXPECT_NEAR(task->isEnabled.number, 0.0f, 1e-6f);
  EXPECT_NEAR(context->getSignal("fresh")->active.number, 1.0f, 1e-6f);
  EXPECT_TRUE(context->getFunction("fresh")->isDefined.isNone());
}

TEST_F(ContextTest, VariablesAreFoundAmongManyAndAfterLaterAdditions) {
  std::vector<HoScriptVariable*> made;
  for (int i = 0; i < 500; i++) made.push_back(context->getVariable(("$v" + std::to_string(i)).c_str()));
  // The count after 500 creations; repeating every look-up must leave it unchanged.
  const int count = context->variables.count;
  for (int i = 0; i < 500; i++) {
    const std::string name = "$v" + std::to_string(i);
    EXPECT_EQ(context->getVariable(name.c_str()), made[i]) << name;
    EXPECT_EQ(context->findVariable(HoApplication::intern(name.c_str())), made[i]) << name;
  }
  EXPECT_EQ(context->variables.count, count) << "asking again creates nothing";

  // Made after the look-ups above: by getVariable, and listed directly as a loader could.
  HoScriptVariable* late = context->getVariable("$late");
  EXPECT_EQ(context->findVariable(HoApplication::intern("$late")), late);
  // Listed straight into `variables`, bypassing `getVariable`, yet both look-ups must still find
  // it.
  HoScriptVariable* listed = context->variablePool.allocate();
  listed->name = HoApplication::intern("$listed");
  listed->value = context->allocateCells(1);
  context->variables.add(listed);
  EXPECT_EQ(context->getVariable("$listed"), listed);
  EXPECT_EQ(context->findVariable(HoApplication::intern("$listed")), listed);
  EXPECT_EQ(context->findVariable(HoApplication::intern("$never_made")), nullptr);
  // An unknown or null name gives nullptr without creating a record.
  EXPECT_EQ(context->findVariable(nullptr), nullptr);
  // Exactly two records were added: "$late" and "$listed".
  EXPECT_EQ(context->variables.count, count + 2);
}

TEST_F(ContextTest, ConfigurationAndProfileNamesWithoutAnApplication) {
  // No game configuration and no profile: the values stay none, nothing is reported.
  EXPECT_TRUE(value('*', "#!hint_delay").isNone());
  EXPECT_TRUE(value('*', "#?hint_delay").isNone());
  variable("##profile_index")->setNumber(0.0f);
  EXPECT_TRUE(value('*', "#&score").isNone());
  variable("##profile_index")->setNumber(3.0f);
  EXPECT_TRUE(value('*', "#&score").isNone());
  EXPECT_TRUE(errors.empty());
  // A sound without a resource manager is a null sound reference.
  EValue sound = value('s', "door!open");
  EXPECT_EQ(sound.kind, EValueKind::Sound);
  EXPECT_EQ(sound.pointer, nullptr);
  // "s'" with nothing after it gives None, not a Sound.
  EXPECT_TRUE(value('s', "s'").isNone());
}

// Counts the key-3 posts seen by the callback below.
int g_nameNotifications = 0;

TEST_F(ContextTest, PlainNamesPostNotificationThree) {
  // The game's center is process-wide and keeps its callbacks: one is added once, and this test counts the
  // posts from its start.
  static const bool counting = [] {
    ENotificationCenter::gameCenter()->addKeyCallback(3, [](HoGame*, HoApplication*) { g_nameNotifications++; });
    return true;
  }();
  (void)counting;
  const int start = g_nameNotifications;
  // Each of these compiles posts one notification: a plain name, "$x", the object part of "a.b",
  // and the number "5".
  value('*', "plain");
  value('*', "$x");
  EXPECT_EQ(g_nameNotifications - start, 2);
  value('*', "a.b");  // the object part is a plain name too
  EXPECT_EQ(g_nameNotifications - start, 3);
  value('*', "5");
  EXPECT_EQ(g_nameNotifications - start, 4);
}

}  // namespace
