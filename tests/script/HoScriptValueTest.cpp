/*
 * Tests how script tokens compile into values and how context->resolveValue finds their cells. The
 * areas are number tokens with suffixes, the printed text of each kind, indexing that grows arrays
 * when written, properties of script records and objects, and "::" scene-object references.
 * value(letter, token) returns the compiled EValue, and text gives its printed form.
 * resolveValue(v, false) only finds an existing cell, while resolveValue(v, true) may create the
 * storage and returns null where nothing can be written. Compile messages collect in errors.
 */
#include "support/HoScriptTestSupport.h"

namespace {

using ValueTest = ScriptTest;

// The cases show an "f" suffix giving tenths ("3f" is 0.3, "5f" is 0.5), a "t" suffix giving
// hundredths ("25t" is 0.25, "5t" is 0.05), and a trailing minus negating ("2-" is -2).
TEST(NumberTokenTest, LiteralsAndSuffixes) {
  struct Case {
    const char* token;
    float number;
  } cases[] = {{"3f", 0.3f}, {"25t", 0.25f}, {"-2.5", -2.5f}, {"2-", -2.0f}, {"1.2.3", 1.5f},
               {"1.5.5", 2.0f}, {"5f", 0.5f}, {"5t", 0.05f}, {"42", 42.0f}, {"0.125", 0.125f}};
  for (const Case& c : cases) EXPECT_NEAR(parseNumberToken(c.token), c.number, 1e-5f) << c.token;
  // Only the start is checked: a digit, or a minus then a digit, makes a number token, so "7a"
  // passes while "-a" and "a1" do not.
  EXPECT_TRUE(isNumberToken("7a"));
  EXPECT_TRUE(isNumberToken("-1"));
  EXPECT_FALSE(isNumberToken("-a"));
  EXPECT_FALSE(isNumberToken("a1"));
  EXPECT_FALSE(isNumberToken(""));
}

// A numeric token becomes a Number under every letter. After "~", digits still make a number,
// while letters make Text with the "~" dropped.
TEST_F(ValueTest, NumbersCompileWhateverTheLetter) {
  for (char letter : {'*', 'x', 'e', 'v', 'f'}) {
    EValue v = value(letter, "3f");
    ASSERT_EQ(v.kind, EValueKind::Number) << letter;
    EXPECT_NEAR(v.number, 0.3f, 1e-6f);
  }
  EXPECT_NEAR(value('*', "~5").number, 5.0f, 1e-6f);
  EValue five = value('*', "~five");
  ASSERT_EQ(five.kind, EValueKind::Text);
  EXPECT_STREQ(five.text, "five");
}

TEST_F(ValueTest, NumbersPrint) {
  struct Case {
    float number;
    const char* text;
  } cases[] = {{2.5f, "2.50"}, {2.0f, "2"}, {2.999f, "3"}, {-0.004f, "0"}, {-0.75f, "-0.75"}, {1234.0f, "1234"}};
  for (const Case& c : cases) EXPECT_EQ(text(EValue::makeNumber(c.number)), c.text) << c.number;
}

TEST_F(ValueTest, OtherKindsPrint) {
  EXPECT_EQ(text(EValue()), "?");
  EXPECT_EQ(text(EValue::makeText("hello")), "hello");
  EXPECT_EQ(text(EValue::makePointer(EValueKind::Element, nullptr)), "$");
  EXPECT_EQ(text(EValue::makePointer(EValueKind::Group, nullptr)), "$$");
  EXPECT_EQ(text(EValue::makePointer(EValueKind::Scene, nullptr)), "c'");
  EXPECT_EQ(text(EValue::makeInventoryItem(nullptr)), "^");
  EXPECT_EQ(text(EValue::makePointer(EValueKind::Sound, nullptr)), "s'");
  EXPECT_EQ(text(EValue::makePointer(EValueKind::Block, nullptr)), "");
  // Script records print a kind marker, then ":" and their name.
  EXPECT_EQ(text(value('f', "on_win")), "&:on_win");
  EXPECT_EQ(text(value('t', "open_box")), "@:open_box");
  EXPECT_EQ(text(value('a', "door_open")), "!:door_open");
  EValue time;
  time.setTime(12345678901234ull);
  EXPECT_EQ(text(time), "12345678901234");
  // A variable prints the value it holds, not its name.
  variable("$x")->setNumber(7.0f);
  EXPECT_EQ(text(value('v', "$x")), "7");

  HoScriptObject* object = context->getObject("box");
  EXPECT_EQ(text(*object->ownValue), "Object: box");
  object->value.setNumber(4.0f);
  // Once the object's value holds something other than the object itself, " Value: " and that
  // value are appended.
  EXPECT_EQ(text(*object->ownValue), "Object: box Value: 4");
  object->value = *object->ownValue;
  EXPECT_EQ(text(*object->ownValue), "Object: box");
}

// Reading an index never creates anything. Writing creates the array on the variable and grows it
// to index + 1 slots: index 3 gives count 4, with the earlier slots left null. A read past the
// count, or of a null slot, gives null.
TEST_F(ValueTest, IndexingReadsAndWritesArraySlots) {
  EValue list = value('v', "#list[3]");
  ASSERT_EQ(list.kind, EValueKind::Indexing);
  EXPECT_EQ(context->resolveValue(&list, false), nullptr);  // #list is none
  EValue* slot = context->resolveValue(&list, true);
  ASSERT_NE(slot, nullptr);
  slot->setNumber(9.0f);
  EValueArray* array = variable("#list")->getArray();
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(array->count, 4);
  EXPECT_EQ((*array)[0], nullptr);
  EXPECT_EQ((*array)[3], slot);
  EXPECT_EQ(context->resolveValue(&list, false), slot);
  EValue beyond = value('v', "#list[7]");
  EXPECT_EQ(context->resolveValue(&beyond, false), nullptr);
  EValue empty = value('v', "#list[1]");
  EXPECT_EQ(context->resolveValue(&empty, false), nullptr);
}

// A write through [1,2] grows $a to 13 slots. A negative index resolves to nothing for reading or
// writing. A text index counts as slot 0, giving one slot. An index of 1.5 rounds to 2, giving
// three slots.
TEST_F(ValueTest, TwoIndicesAndOddIndices) {
  EValue twelve = value('v', "$a[1,2]");
  ASSERT_EQ(twelve.kind, EValueKind::Indexing);
  context->resolveValue(&twelve, true)->setNumber(1.0f);
  EXPECT_EQ(variable("$a")->getArray()->count, 13);

  EValue negative = value('v', "$a[-1]");
  EXPECT_EQ(context->resolveValue(&negative, false), nullptr);
  EXPECT_EQ(context->resolveValue(&negative, true), nullptr);

  variable("$t")->setText("word");
  EValue textIndex = value('v', "$b[$t]");
  EValue* zero = context->resolveValue(&textIndex, true);
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(variable("$b")->getArray()->count, 1);

  variable("$i")->setNumber(1.5f);  // rounds half away from zero
  EValue rounded = value('v', "$c[$i]");
  context->resolveValue(&rounded, true);
  EXPECT_EQ(variable("$c")->getArray()->count, 3);
}

TEST_F(ValueTest, ConstantsCannotBeWritten) {
  EValue number = value('*', "5");
  // A constant can be read as its own cell but has no cell to write.
  EXPECT_EQ(context->resolveValue(&number, false), &number);
  EXPECT_EQ(context->resolveValue(&number, true), nullptr);
  // A constant base is not turned into an array.
  EValue indexed = value('*', "word[2]");
  EXPECT_EQ(context->resolveValue(&indexed, true), nullptr);
}

TEST_F(ValueTest, MissingBracketFallsBackToAName) {
  // Without "[" the token is kept whole as text, and one error is recorded.
  EValue v = value('x', "abc]");
  ASSERT_EQ(v.kind, EValueKind::Text);
  EXPECT_STREQ(v.text, "abc]");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Error: Invalid indexing - missing [");
}

// Record properties: name is the record's name text, is_defined of the function on_win is none,
// and active of a signal reads 1. A free property such as counter has no cell until the first
// write, and later reads find that same cell.
TEST_F(ValueTest, PropertiesOfScriptRecords) {
  EValue name = value('f', "on_win.name");
  ASSERT_EQ(name.kind, EValueKind::Property);
  EValue* cell = context->resolveValue(&name, false);
  ASSERT_NE(cell, nullptr);
  EXPECT_STREQ(cell->text, "on_win");

  EValue defined = value('f', "on_win.is_defined");
  EXPECT_TRUE(context->resolveValue(&defined, false)->isNone());

  EValue active = value('a', "!door.active");
  EXPECT_NEAR(context->resolveValue(&active, false)->number, 1.0f, 1e-6f);

  EValue free = value('t', "@box.counter");
  EXPECT_EQ(context->resolveValue(&free, false), nullptr);
  EValue* written = context->resolveValue(&free, true);
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(context->resolveValue(&free, false), written);
}

TEST_F(ValueTest, ScriptObjectsReadAndWriteThemselves) {
  EValue object = value('*', "*bag");
  ASSERT_EQ(object.kind, EValueKind::Object);
  // Reading "*bag" gives the object's ownValue. Writing gives its value slot, which starts out
  // holding the object.
  HoScriptObject* bag = object.asObject();
  EXPECT_EQ(context->resolveValue(&object, false), bag->ownValue);
  EValue* slot = context->resolveValue(&object, true);
  EXPECT_EQ(slot, &bag->value);
  EXPECT_EQ(slot->asObject(), bag);
  EXPECT_EQ(context->getObject("bag"), bag);
  // An empty name makes a new object with a generated ten-character name beginning "o_".
  HoScriptObject* anonymous = context->getObject("");
  ASSERT_NE(anonymous, nullptr);
  EXPECT_EQ(std::string(anonymous->name).size(), 10u);
  EXPECT_EQ(std::string(anonymous->name).rfind("o_", 0), 0u);
}

// An object property exists only once written, and getProperty then returns the same cell.
// Indexing a property grows that property's array, so index 2 gives three slots.
TEST_F(ValueTest, ScriptObjectProperties) {
  EValue score = value('v', "*bag.score");
  ASSERT_EQ(score.kind, EValueKind::Property);
  EXPECT_EQ(context->resolveValue(&score, false), nullptr);
  EValue* cell = context->resolveValue(&score, true);
  ASSERT_NE(cell, nullptr);
  cell->setNumber(5.0f);
  EXPECT_EQ(context->getObject("bag")->getProperty("score", false), cell);

  EValue slot = value('v', "*bag.list[2]");
  ASSERT_EQ(slot.kind, EValueKind::Indexing);
  EXPECT_EQ(context->resolveValue(&slot, false), nullptr);
  EValue* written = context->resolveValue(&slot, true);
  ASSERT_NE(written, nullptr);
  EValueArray* list = context->getObject("bag")->getProperty("list", false)->getArray();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count, 3);
  EXPECT_EQ((*list)[2], written);
  EXPECT_EQ(context->resolveValue(&slot, false), written);
}

TEST_F(ValueTest, SceneObjectsOfTheOwnScene) {
  // With nothing before "::" the reference resolves in the current scene. "@" finds a task, "#" a
  // variable and "!" a signal.
  EValue task = value('e', "::@open_box");
  ASSERT_EQ(task.kind, EValueKind::SceneObject);
  EValue* resolved = context->resolveValue(&task, false);
  ASSERT_NE(resolved, nullptr);
  EXPECT_EQ(resolved->asTask(), context->getTask("open_box"));

  EValue variableRef = value('*', "::#score");
  context->resolveValue(&variableRef, false)->setNumber(3.0f);
  EXPECT_NEAR(variable("#score")->number, 3.0f, 1e-6f);

  EValue signal = value('*', "::!ring");
  EXPECT_EQ(context->resolveValue(&signal, false)->asSignal(), context->getSignal("ring"));

  // A name with no kind marker after a bare "::" cannot be placed, so it compiles to text with an
  // error.
  EValue bad = value('*', "::plain");
  EXPECT_EQ(bad.kind, EValueKind::Text);
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back(), "Error: Invalid scene object type");
}

// After "scene::" a marker sets the wanted kind, and otherwise the letter does. "$$", "!", "&" and
// "@" are stripped from the stored name, while variable names keep their "$" or "#". The scene
// part always compiles to a Scene value.
TEST_F(ValueTest, SceneObjectWantedKindFromTheText) {
  struct Case {
    char letter;
    const char* token;
    EValueKind wanted;
    const char* name;
  } cases[] = {
      {'e', "room::$$doors", EValueKind::Group, "doors"},   {'*', "room::!s", EValueKind::Signal, "s"},
      {'*', "room::#v", EValueKind::Variable, "#v"},        {'*', "room::$v", EValueKind::Variable, "$v"},
      {'*', "room::&fn", EValueKind::Function, "fn"},       {'*', "room::@t", EValueKind::Task, "t"},
      {'e', "room::door", EValueKind::Element, "door"},     {'g', "room::doors", EValueKind::Group, "doors"},
      {'f', "room::fn", EValueKind::Function, "fn"},        {'t', "room::t", EValueKind::Task, "t"},
      {'a', "room::s", EValueKind::Signal, "s"},            {'v', "room::$v", EValueKind::Variable, "$v"},
  };
  for (const Case& c : cases) {
    EValue v = value(c.letter, c.token);
    ASSERT_EQ(v.kind, EValueKind::SceneObject) << c.token;
    auto* object = static_cast<EValueSceneObject*>(v.pointer);
    EXPECT_EQ(object->wanted, c.wanted) << c.token;
    ASSERT_EQ(object->name.kind, EValueKind::Text) << c.token;
    EXPECT_STREQ(object->name.text, c.name);
    EXPECT_EQ(object->scene.kind, EValueKind::Scene);
  }
  // A name held in a local variable is compiled as a variable reference.
  EValue local = value('*', "::$%which");
  // The "$%" form asks for an Element.
  EXPECT_EQ(static_cast<EValueSceneObject*>(local.pointer)->wanted, EValueKind::Element);
}

}  // namespace
