// Text, array and value commands: slices, splits, searches, counts, elements and groups by name, sorting
// and filtering with script functions, and the values of a running content: scenes by name, the transition
// state, the taken element and a text box's focus.
#include "support/HoScriptRunSupport.h"

#include <cstring>
#include <functional>

#include "SceneObjects/HoTextInput.h"
#include "support/TestContent.h"

namespace {

class TextCommandsTest : public ScriptRunTest {
 protected:
  // runInit is ScriptRunTest's; its result holds the printed values and the "Error:" reports, in
  // the order they were made.
  std::vector<std::string> run(const std::string& lines) { return runInit(lines); }

  // The texts of an array's slots, "-" for an empty one.
  std::vector<std::string> texts(const char* name) {
    std::vector<std::string> out;
    EValueArray* array = variable(name)->getArray();
    // A variable that holds no array gives the single entry "(no array)", which differs from every
    // list a test expects.
    if (!array) return {"(no array)"};
    for (int i = 0; i < array->count; i++) {
      std::string text;
      if ((*array)[i])
        context->valueToText((*array)[i], text);
      else
        text = "-";
      out.push_back(text);
    }
    return out;
  }

  // The text is interned before it is stored in the variable.
  void setText(const char* name, const char* text) { variable(name)->setText(HoApplication::intern(text)); }
};

TEST_F(TextCommandsTest, StringSlice) {
  setText("$t", "0123456789");
  struct Case {
    const char* range;
    std::vector<std::string> out;
  } cases[] = {
      {"2 5", {"234"}},
      {"-3", {"789"}},
      {"-3 -1", {"78"}},
      {"0", {"0123456789"}},
      {"9", {"9"}},
      {"2.7 4.9", {"23"}},  // truncated toward zero
      {"4 4", {"Error: ERROR: Entered value exceeds the size of the array."}},
      {"5 2", {"Error: ERROR: Entered value exceeds the size of the array."}},
      {"2 11", {"Error: ERROR: Entered value exceeds the size of the array."}},
      {"10", {"Error: ERROR: Entered value exceeds the size of the array."}},
      {"-11", {"Error: ERROR: Entered value exceeds the size of the array."}},
      {"~x", {"Error: ERROR: There is no third argument or he is not a number"}},
      {"", {"Error: ERROR: There is no third argument or he is not a number"}},
      {"2 ~x", {"23456789"}},  // an end that is not a number means the end of the text
  };
  for (const Case& c : cases) {
    // The result variable is reset before each case so an error can be seen to leave it unchanged.
    setText("$s", "untouched");
    std::vector<std::string> out = run(std::string("  string_slice $s $t ") + c.range + "\n  print $s\n");
    std::vector<std::string> expected = c.out;
    // A report leaves the result as it was.
    if (c.out[0].rfind("Error", 0) == 0) expected.push_back("untouched");
    EXPECT_EQ(out, expected) << c.range;
  }
  setText("$empty", "");
  // An empty source with start 0 neither reports nor writes, so $s keeps 1.
  EXPECT_EQ(run("  set $s 1\n  string_slice $s $empty 0\n  print $s\n"), std::vector<std::string>{"1"});
  // A number in place of either the result or the source variable gives the parameters report.
  EXPECT_EQ(run("  string_slice 5 $t 0\n  string_slice $s 5 0\n"),
            (std::vector<std::string>{"Error: ERROR: Make sure you enter the correct parameters",
                                      "Error: ERROR: Make sure you enter the correct parameters"}));
  // A slice holds at most 255 bytes.
  setText("$long", std::string(600, 'a').c_str());
  run("  string_slice $s $long 10\n");
  EXPECT_EQ(std::strlen(variable("$s")->text), 255u);
}

TEST_F(TextCommandsTest, StringSplit) {
  struct Case {
    const char* text;
    const char* separator;
    std::vector<std::string> pieces;
  } cases[] = {
      {"a,b,,c", ",", {"a", "b", "", "c"}},
      {"x::y", "::", {"x", "y"}},
      {"abc", ",", {"abc"}},
      {",a,", ",", {"", "a", ""}},
      {"", ",", {""}},
      {"abc", "", {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    setText("$text", c.text);
    setText("$sep", c.separator);
    EXPECT_TRUE(run("  string_split $p $text $sep\n").empty());
    EXPECT_EQ(texts("$p"), c.pieces) << c.text << " / " << c.separator;
  }
  // A 300-byte piece is cut to 258 bytes, and the piece after the separator is still found.
  setText("$long", (std::string(300, 'x') + ",y").c_str());
  run("  string_split $p $long ~,\n");
  EXPECT_EQ(texts("$p"), (std::vector<std::string>{std::string(258, 'x'), "y"}));
  EXPECT_EQ(run("  string_split $p 5 ~,\n"),
            std::vector<std::string>{"Error: ERROR: Make sure you enter the correct parameters"});
}

TEST_F(TextCommandsTest, StringContainsAndCount) {
  setText("$t", "lantern");
  setText("$none", "");
  // An empty search text counts as found. count_array on a text gives its length, 7, and
  // array_count on an array gives its slot count, 3.
  EXPECT_EQ(run("  string_contains $r $t ~tern\n  print $r\n  string_contains $r $t ~moon\n  print $r\n"
                "  string_contains $r $t $none\n  print $r\n  count_array $c $t\n  print $c\n"
                "  string_split $p ~a,b,c ~,\n  array_count $c $p\n  print $c\n"),
            (std::vector<std::string>{"1", "0", "1", "7", "3"}));
  EXPECT_EQ(run("  string_contains $r $t 5\n  count_array $c 5\n"),
            (std::vector<std::string>{"Error: ERROR: Make sure you enter the correct parameters",
                                      "Error: ERROR: Make sure you entered the correct parameters"}));
}

TEST_F(TextCommandsTest, ElementsByName) {
  // The names are added in this order, and every found list keeps that order.
  for (const char* name : {"key", "key_01", "keyring", "key_1", "key_99", "key_100", "door", "key_ab", "ke"})
    addElement(name);
  struct Case {
    const char* arguments;
    std::vector<std::string> found;
  } cases[] = {
      {"~key", {"$room:key", "$room:key_01", "$room:key_99"}},
      {"~key 0", {"$room:key", "$room:key_01", "$room:key_99"}},
      {"~key 3", {"$room:key", "$room:key_01", "$room:keyring", "$room:key_1", "$room:key_99", "$room:key_100",
                  "$room:key_ab"}},
      {"~key 2.9", {"$room:key", "$room:key_01", "$room:keyring", "$room:key_1", "$room:key_99", "$room:key_100",
                    "$room:key_ab", "$room:ke"}},
      {"~door 10", {"$room:door"}},
      {"~lamp", {}},
  };
  for (const Case& c : cases) {
    variable("$found")->clear();
    EXPECT_TRUE(run(std::string("  elements_by_name $found ") + c.arguments + "\n").empty());
    EXPECT_EQ(texts("$found"), c.found) << c.arguments;
  }
  // Appended to an array already held.
  run("  elements_by_name $twice ~door\n  elements_by_name $twice ~door\n");
  EXPECT_EQ(texts("$twice"), (std::vector<std::string>{"$room:door", "$room:door"}));
}

TEST_F(TextCommandsTest, GroupsByName) {
  ESceneGroup* group = addGroup("doors");
  // An unknown group name leaves the result as it was, so $h still prints 1.
  EXPECT_EQ(run("  text_to_group $g ~doors\n  print $g\n  set $h 1\n  get_group $h ~walls\n  print $h\n"
                "  get_group $h ~doors\n  print $h\n"),
            (std::vector<std::string>{"$$doors", "1", "$$doors"}));
  EXPECT_EQ(variable("$g")->asGroup(), group);
}

TEST_F(TextCommandsTest, ScenesByName) {
  // Without a running content no name is a scene's; the result is -1 whatever it held.
  struct Case {
    const char* argument;
  } cases[] = {{"~nowhere"}, {"~room"}, {"5"}, {"$unset"}};
  for (const Case& c : cases) {
    variable("$s")->setText(HoApplication::intern("before"));
    EXPECT_EQ(run(std::string("  get_scene $s ") + c.argument + "\n  print $s\n"), std::vector<std::string>{"-1"})
        << c.argument;
  }
  // No running content: no transition state either.
  EXPECT_EQ(run("  set $t 7\n  get_scene_state $t\n  print $t\n"), std::vector<std::string>{"7"});
}

TEST_F(TextCommandsTest, SortWithScriptFunctions) {
  // The comparator writes its answer into the third formal; ascending answers 1 when the first
  // value is smaller.
  ASSERT_TRUE(compile("fun ascending %a %b %answer {\n  set %answer 0\n  if %a < %b {\n    set %answer 1\n  }\n}\n"
                      "fun always %a %b %answer {\n  set %answer 1\n}\n"
                      "fun two %a %b {\n  set %b 1\n}\n"
                      "fun shorter %a %b %answer {\n  count_array %la %a\n  count_array %lb %b\n  set %answer 0\n"
                      "  if %la < %lb {\n    set %answer 1\n  }\n}\n"));
  struct Case {
    const char* function;
    std::vector<std::string> sorted;
  } cases[] = {
      {"&ascending", {"1", "2", "3", "5", "8"}},
      {"&always", {"2", "8", "1", "3", "5"}},  // every element moves to the front: reversed
      {"&two", {"5", "3", "1", "8", "2"}},     // fewer than three formals: no answer, no change
  };
  for (const Case& c : cases) {
    // A fresh array of five number cells is built for each case, so every sort starts from 5, 3,
    // 1, 8, 2.
    EValueArray* array = context->newArray();
    for (float n : {5.0f, 3.0f, 1.0f, 8.0f, 2.0f}) array->add(context->allocateCells(1))->setNumber(n);
    variable("$p")->setPointer(EValueKind::Array, array);
    EXPECT_TRUE(run(std::string("  sort_array $p ") + c.function + "\n").empty());
    EXPECT_EQ(texts("$p"), c.sorted) << c.function;
  }
  // Elements the function does not order keep their order.
  run("  string_split $q ~bb,a,cc,d ~,\n  array_sort $q &shorter\n");
  EXPECT_EQ(texts("$q"), (std::vector<std::string>{"a", "d", "bb", "cc"}));
  EXPECT_EQ(run("  sort_array $p 5\n"),
            std::vector<std::string>{"Error: ERROR: Make sure you entered the correct parameters"});
}

TEST_F(TextCommandsTest, MapKeepsWhatTheFunctionAccepts) {
  // `big` sets its second formal to 1 for values above 2; `one` has no second formal, so nothing
  // is kept.
  ASSERT_TRUE(compile("fun big %x %keep {\n  set %keep 0\n  if %x > 2 {\n    set %keep 1\n  }\n}\n"
                      "fun one %x {\n}\n"));
  // Index 2 is never set, so the source holds an empty slot, which the map skips.
  run("  set $src[0] 1\n  set $src[1] 5\n  set $src[3] 3\n  map_array $big $src &big\n  map_array $none $src &one\n");
  EXPECT_EQ(texts("$src"), (std::vector<std::string>{"1", "5", "-", "3"}));
  EXPECT_EQ(texts("$big"), (std::vector<std::string>{"5", "3"}));
  EXPECT_EQ(texts("$none"), std::vector<std::string>{});
  // The new array holds the source's own cells.
  run("  set $big[0] 50\n");
  EXPECT_EQ(texts("$src"), (std::vector<std::string>{"1", "50", "-", "3"}));
  EXPECT_EQ(run("  map_array 5 $src &big\n  map_array $m 5 &big\n"),
            (std::vector<std::string>{"Error: ERROR: Make sure you entered the correct parameters",
                                      "Error: ERROR: Make sure you entered the correct parameters"}));
}

// The scene "room" belongs to a running content.
class ContentValuesTest : public TextCommandsTest {
 protected:
  void SetUp() override {
    TextCommandsTest::SetUp();
    content = makeTestContent();
    newScene(content);
    content->scenes.add(scene.get());
  }
  void TearDown() override {
    // The content's scene list holds the fixture's scene, so it is emptied before the base
    // teardown and before the content is destroyed.
    content->scenes.count = 0;
    TextCommandsTest::TearDown();
    destroyTestContent(content);
  }

  HoContent* content = nullptr;
};

TEST_F(ContentValuesTest, ScenesByNameAndTransitionState) {
  struct Case {
    const char* argument;
    bool found;
  } cases[] = {{"~room", true}, {"~nowhere", false}, {"~roo", false}, {"5", false}, {"$unset", false}};
  for (const Case& c : cases) {
    variable("$s")->setText(HoApplication::intern("before"));
    EXPECT_TRUE(run(std::string("  get_scene $s ") + c.argument + "\n").empty()) << c.argument;
    if (c.found) {
      EXPECT_EQ(variable("$s")->asScene(), scene.get()) << c.argument;
    } else {
      EXPECT_EQ(variable("$s")->kind, EValueKind::Number) << c.argument;
      EXPECT_EQ(variable("$s")->number, -1) << c.argument;
    }
  }
  content->transitionState = EContent::kSwitching;
  // Setting the content's transition state to kSwitching makes the command write 2 over the 7.
  EXPECT_EQ(run("  set $t 7\n  get_scene_state $t\n  print $t\n"), std::vector<std::string>{"2"});
}

TEST_F(ContentValuesTest, PickedElementIsTheTakenOne) {
  ESceneElement* key = addElement("key");
  ESceneElement* coin = addElement("coin");
  struct Step {
    const char* what;
    std::function<void()> act;
    ESceneElement* picked;
  } steps[] = {
      {"nothing taken", [] {}, nullptr},
      {"key taken", [key] { key->take(); }, key},
      {"coin taken in its place", [coin] { coin->take(); }, coin},
      {"coin returned", [coin] { coin->untake(); }, nullptr},
  };
  for (const Step& step : steps) {
    step.act();
    // $p is set to 5 before each run so the command can be seen to overwrite it.
    variable("$p")->setNumber(5);
    EXPECT_TRUE(run("  get_picked_element $p\n").empty()) << step.what;
    if (step.picked) {
      EXPECT_EQ(variable("$p")->asElement(), step.picked) << step.what;
    } else {
      EXPECT_TRUE(variable("$p")->isNone()) << step.what;
    }
  }
  // The taken element leaves by its own scene's script too.
  key->take();
  EXPECT_EQ(run("  get_picked_element $p\n  print $p.name\n"), std::vector<std::string>{"key"});
  key->untake();
}

TEST_F(ContentValuesTest, PickedElementWithoutContentIsNone) {
  addElement("key")->take();  // no content: nothing is held
  // newScene() is called without the content, unlike in SetUp, so the script runs in a scene
  // outside any running content.
  newScene();
  variable("$p")->setNumber(5);
  EXPECT_TRUE(run("  get_picked_element $p\n").empty());
  EXPECT_TRUE(variable("$p")->isNone());
}

TEST_F(ContentValuesTest, ClearFocusTakesTheFocusOfThatBoxOnly) {
  // Elements named "KUIEdit_..." get a text box when they are set up.
  ESceneElement* name = addElement("KUIEdit_name");
  ESceneElement* town = addElement("KUIEdit_town");
  ESceneElement* label = addElement("label");
  for (ESceneElement* e : {name, town, label}) e->initialize();
  ASSERT_NE(name->textInput, nullptr);
  ASSERT_NE(town->textInput, nullptr);
  ASSERT_EQ(label->textInput, nullptr);
  // The hovered text-focus element takes the focus in its state step.
  content->pointer.hoveredElement = content->pointer.textFocusElement = name;
  name->updateState();
  ASSERT_EQ(name->textInput->focused, 1);
  // The other box is focused by hand to show that clear_focus on one element leaves every other
  // box alone.
  town->textInput->focused = 1;

  variable("$name")->setPointer(EValueKind::Element, name);
  variable("$label")->setPointer(EValueKind::Element, label);
  struct Case {
    const char* command;
    ESceneElement* marked;
    uint8_t nameFocused;
  } cases[] = {
      {"clear_focus 5", nullptr, 1},
      {"clear_focus $unset", nullptr, 1},
      {"clear_focus $label", label, 1},
      {"clear_focus $name", name, 0},
      {"clear_focus $name", name, 0},  // twice: still without focus
  };
  for (const Case& c : cases) {
    // The changed flags are reset before each case so only that case's marking is counted.
    for (ESceneElement* e : {name, town, label}) e->changed = 0;
    EXPECT_TRUE(run(std::string("  ") + c.command + "\n").empty()) << c.command;
    for (ESceneElement* e : {name, town, label})
      EXPECT_EQ(e->changed, e == c.marked ? 1 : 0) << c.command << " / " << e->name;
    EXPECT_EQ(name->textInput->focused, c.nameFocused) << c.command;
    EXPECT_EQ(town->textInput->focused, 1) << c.command;
  }
}

TEST_F(ContentValuesTest, EmitStopEndsTheParticlesOfThatElement) {
  ESceneElement* lamp = addElement("lamp");
  ESceneElement* candle = addElement("candle");
  std::vector<HoParticleSystemInstance*> started;
  // Lamp gets two instances and candle one, so stopping lamp must end both of its instances.
  for (ESceneElement* e : {lamp, candle, lamp}) started.push_back(content->particles.startParticlesOnElement(e, true));
  ASSERT_NE(started[0], nullptr);
  auto owners = [this] {
    std::vector<ESceneElement*> out;
    for (int i = 0; i < content->particles.running().count; i++) out.push_back(content->particles.running().data[i]->owner);
    return out;
  };
  ASSERT_EQ(owners(), (std::vector<ESceneElement*>{lamp, candle, lamp}));
  // A number or an unset variable stops nothing.
  EXPECT_TRUE(run("  emit_stop 5\n  emit_stop $unset\n").empty());
  EXPECT_EQ(owners().size(), 3u);
  EXPECT_TRUE(run("  emit_stop e'lamp\n").empty());
  EXPECT_EQ(owners(), std::vector<ESceneElement*>{candle});
  // The stopped instances went back to the pool: the next two taken are those.
  HoParticleSystemInstance* again[2] = {content->particles.pools()->take(nullptr), content->particles.pools()->take(nullptr)};
  EXPECT_TRUE((again[0] == started[0] && again[1] == started[2]) || (again[0] == started[2] && again[1] == started[0]));
  // The instances are given back so the pool holds them again after the test.
  for (HoParticleSystemInstance* instance : again) content->particles.pools()->giveBack(instance);
}

}  // namespace
