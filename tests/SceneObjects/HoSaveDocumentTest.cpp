// XML save documents: the node vocabulary, every value kind both ways through the printed text, the
// reading rules for missing and damaged parts, and the save folder's ZIP files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "SceneObjects/HoSaveDocument.h"
#include "core/HoSaveFiles.h"
#include "support/FileBytes.h"
#include "support/LogText.h"
#include "support/SaveTestScenes.h"
#include "support/TempFolder.h"

namespace {

const char* I(const char* text) { return HoApplication::intern(text); }

// A reading document over a text, its root element current.
struct Reading {
  // Loads the text into the global document and fails the test with the text shown if pugixml
  // refuses it. It sets resolving to 1, as every reading document in these tests does, and makes
  // the root element current so the serialize calls read from it at once. A scene is registered
  // only when one is given, for references to be found in.
  explicit Reading(const std::string& text, HoScene* known = nullptr) : document(nullptr) {
    EXPECT_TRUE(document.globalDocument().load_string(text.c_str())) << text;
    document.resolving = 1;
    document.setCurrent(document.globalDocument().first_child());
    if (known) document.addKnownScene(known);
  }
  HoSaveDocument document;
};

// Clears the log buffer before each test, so the log checks see only that test's messages; data
// builds the scenes and folder gives each test its own directory.
class SaveDocument : public ::testing::Test {
 protected:
  void SetUp() override { clearLogBuffer(); }
  SaveTestData data;
  TempFolder folder;
};

}  // namespace

// Writes one entry of each kind under a DATA node and compares the printed text. A given name
// replaces the element name only for the char entry: the time keeps its default "item" though
// "ignored" was passed. Each kind has its own default name ("value", "item", "element_ref",
// "SceneRef").
TEST_F(SaveDocument, EntriesArePrintedInTheVocabularysForm) {
  auto hall = data.hall();
  HoScriptContext* script = hall->getScriptContext();
  HoSaveDocument document(nullptr);
  document.reset("unused");
  // 0xFE stored in a byte is printed as a signed char: 254 − 256 = −2.
  uint8_t flag = 1, signedChar = 0xFE;
  int32_t number = -7;
  float real = 1234567.0f;
  // 5000000000 is above 2^32 (4294967296), so the printed value shows that the time is written as
  // 64 bits.
  uint64_t time = 5000000000ull;
  const char* text = I("a & b");
  const char* none = nullptr;
  ESceneElement* lamp = hall->findElement("lamp");
  ESceneElement* missing = nullptr;
  ESceneGroup* group = hall->findGroup("grp");
  HoScene* scene = hall.get();
  HoScriptFunction* function = script->getFunction("on_light");
  HoScriptTask* task = script->getTask("t_light");
  HoScriptSignal* signal = script->getSignal("lit");
  EValue array;
  // A number cell and a null slot, so the array prints with array_lenght 2 and the null slot as a
  // child marked vtNone.
  EValueArray* list = script->newArray();
  EValue* one = script->allocateCells(1);
  one->setNumber(1);
  list->add(one);
  list->add(nullptr);
  array.setPointer(EValueKind::Array, list);
  EValue object;
  // An Object value with a null pointer prints as a bare element that carries only its kind
  // number, 19.
  object.setPointer(EValueKind::Object, nullptr);
  document.node("DATA", [&] {
    document.serializeBool(&flag);
    document.serializeChar(&signedChar, "Signed");
    document.serializeInt(&number);
    document.serializeFloat(&real);
    document.serializeTime(&time, "ignored");
    document.serializeString(&text);
    document.serializeString(&none);  // no element for no text
    document.serializeElementRef(&lamp);
    document.serializeElementRef(&missing);  // nothing for a null reference
    document.serializeGroupRef(&group);
    document.serializeSceneRef(&scene);
    document.serializeFunctionRef(&function);
    document.serializeTaskRef(&task);
    document.serializeSignalRef(&signal);
    document.serializeValue(&array);
    document.serializeValue(&object);
  });
  // Tab indentation and self-closing " />" elements, with & printed as &amp;. There are no lines
  // for the null string or the null element reference, and the attributes of evalue entries come
  // in the order evalue_type2, type, evalue_type.
  const std::string expected =
      "<DATA>\n"
      "\t<value type=\"bool\" value=\"true\" />\n"
      "\t<Signed type=\"char\" value=\"-2\" />\n"
      "\t<value type=\"int\" value=\"-7\" />\n"
      "\t<value type=\"float\" value=\"1234567\" />\n"
      "\t<item type=\"time\" value=\"5000000000\" />\n"
      "\t<value type=\"string\" value=\"a &amp; b\" />\n"
      "\t<element_ref type=\"element_ref\" name=\"lamp\" scene=\"hall\" />\n"
      "\t<item type=\"group\" value=\"grp\" scene=\"hall\" />\n"
      "\t<SceneRef type=\"scene_ref\" value=\"hall\" />\n"
      "\t<item type=\"function\" value=\"on_light\" scene=\"hall\" />\n"
      "\t<item type=\"task_ref\" value=\"t_light\" scene=\"hall\" />\n"
      "\t<item type=\"signal\" value=\"lit\" scene=\"hall\" />\n"
      "\t<value evalue_type2=\"14\" type=\"evalue\" evalue_type=\"vtArray\" array_lenght=\"2\">\n"
      "\t\t<value evalue_type2=\"1\" type=\"evalue\" evalue_type=\"vtNumber\">\n"
      "\t\t\t<value type=\"float\" value=\"1\" />\n"
      "\t\t</value>\n"
      "\t\t<value type=\"evalue\" evalue_type2=\"vtNone\" />\n"
      "\t</value>\n"
      "\t<value evalue_type2=\"19\" type=\"evalue\" />\n"
      "</DATA>\n";
  EXPECT_EQ(HoSaveDocument::printDocument(document.globalDocument()), expected);
}

// Float values are printed as "%.*g" with the fewest digits from 6 to 9 that read back exactly: stored
// files keep that text, so the printing must match the C library's for every float.
TEST_F(SaveDocument, FloatTextIsTheShortestRoundTrippingPrintfText) {
  // Reference printing tries 6, 7, 8 and 9 significant digits and keeps the first text that strtof
  // reads back as the same float. For example, 1234567 gives "1.23457e+06" at 6 digits, which
  // reads as 1234570, so the 7-digit text "1234567" is kept. NaN never compares equal, so its
  // 9-digit text stays.
  auto printfText = [](float value) {
    char text[32];
    for (int digits = 6; digits <= 9; digits++) {
      std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
      if (std::strtof(text, nullptr) == value) break;
    }
    return std::string(text);
  };
  // Zeros of both signs, decimal fractions, values near the 6-to-7 digit boundary around 999999
  // and 1e6, and 2^24. It also has the largest finite, the smallest normal and the smallest
  // denormal float, and both infinities and NaN.
  std::vector<float> values = {0.0f, -0.0f, 1.0f, -1.5f, 0.1f, 0.3f, 100.0f, 1e-4f, 9.99999e-5f, 1e-5f,
                               123456.0f, 999999.0f, 999999.5f, 1e6f, 1234567.0f, 16777216.0f, 3.4028235e38f,
                               1.17549435e-38f, 1e-45f, 0.5f, 2.5f, 1048576.5f, 12345.678f, -0.000123456789f,
                               std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                               std::nanf("")};
  // A fixed seed, so every run checks the same values.
  std::mt19937 random(20261215);
  // Each of the 200000 rounds adds a float made of random bits, covering every sign, exponent and
  // NaN form. It also adds a multiple of 1/64: bits % 2000001 lies in 0..2000000, so after
  // subtracting 1000000 and dividing by 64 the value lies within ±15625.
  for (int i = 0; i < 200000; i++) {
    const uint32_t bits = random();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    values.push_back(value);
    values.push_back(static_cast<float>(static_cast<int>(bits % 2000001) - 1000000) / 64.0f);
  }
  // For each power of ten from 1e-40 to 1e38 this adds the nearest float, its neighbours on both
  // sides and 2^power. These are the points where the number of digits needed changes.
  for (int power = -40; power <= 38; power++) {
    const float p = std::pow(10.0f, static_cast<float>(power));
    values.insert(values.end(), {p, std::nextafter(p, 0.0f), std::nextafter(p, std::numeric_limits<float>::infinity()), std::ldexp(1.0f, power)});
  }
  // Only the first ten mismatches are reported one by one; the total is checked at the end.
  int mismatches = 0;
  for (float value : values) {
    const std::string expected = printfText(value);
    char text[32];
    // floatText writes into the caller's buffer and returns the length, and both the text and the
    // length must match the reference.
    const int length = HoSaveDocument::floatText(value, text);
    if (expected != text || length != static_cast<int>(expected.size())) {
      if (++mismatches <= 10) ADD_FAILURE() << "bits of the value " << std::hexfloat << value << ": " << text
                                            << " printed, " << expected << " expected";
    }
  }
  EXPECT_EQ(mismatches, 0);
  // The one-argument form gives the text itself.
  EXPECT_EQ(HoSaveDocument::floatText(0.25f), "0.25");
}

// Writes fourteen values, one of each kind plus float edge cases, and prints them. The text is
// then parsed into a reading document over a second hall scene and read back child by child.
// References must come back as the target scene's own objects, found by name.
TEST_F(SaveDocument, EveryValueKindRoundTrips) {
  auto hall = data.hall();
  HoScriptContext* script = hall->getScriptContext();
  EValue values[14];
  values[0].clear();
  values[1].setNumber(0.1f);
  values[2].setText(I("brass key"));
  values[3].setPointer(EValueKind::Element, hall->findElement("lamp"));
  values[4].setPointer(EValueKind::Group, hall->findGroup("grp"));
  values[5].setPointer(EValueKind::Scene, hall.get());
  values[6].setPointer(EValueKind::Function, script->getFunction("on_light"));
  values[7].setPointer(EValueKind::Task, script->getTask("t_light"));
  values[8].setPointer(EValueKind::Signal, script->getSignal("lit"));
  values[9].setTime(0xFFFFFFFF12345678ull);
  values[10].setNumber(16777217.0f);  // not a float: 16777216
  // −3.0e-38 is a normal float close to the smallest normal (1.17549435e-38), and it must survive
  // its printed text exactly.
  values[11].setNumber(-3.0e-38f);
  values[12].setPointer(EValueKind::Block, nullptr);
  EValueArray* list = script->newArray();
  EValue* cells = script->allocateCells(2);
  cells[0].setText(I("first"));
  cells[1].setPointer(EValueKind::Element, hall->findElement("door"));
  list->add(&cells[0]);
  // The null slot between the two cells must read back as a null slot, not as a value and not as a
  // shorter array.
  list->add(nullptr);
  list->add(&cells[1]);
  values[13].setPointer(EValueKind::Array, list);

  HoSaveDocument written(nullptr);
  written.reset("unused");
  written.node("DATA", [&] {
    for (EValue& value : values) written.serializeValue(&value);
  });
  const std::string text = HoSaveDocument::printDocument(written.globalDocument());

  auto target = data.hall();
  // The target is a separate hall built from the same data, so a reference resolves only if its
  // names are found in it.
  Reading reading(text, target.get());
  HoScriptContext* targetScript = target->getScriptContext();
  EValue read[14];
  int index = 0;
  // Each child of DATA is made current before its value is read, because serializeValue reads the
  // current node.
  for (pugi::xml_node child : reading.document.current().children()) {
    reading.document.setCurrent(child);
    ASSERT_TRUE(reading.document.serializeValue(&read[index++]));
  }
  ASSERT_EQ(index, 14);
  EXPECT_EQ(read[0].kind, EValueKind::None);
  EXPECT_EQ(read[1].number, 0.1f);  // exactly
  EXPECT_STREQ(read[2].text, "brass key");
  EXPECT_EQ(read[3].asElement(), target->findElement("lamp"));
  EXPECT_EQ(read[4].asGroup(), target->findGroup("grp"));
  EXPECT_EQ(read[5].asScene(), target.get());
  // Script references resolve to entries of the target's own function, task and signal tables,
  // found by interned name.
  EXPECT_EQ(read[6].asFunction(), targetScript->functions.find(I("on_light")));
  EXPECT_EQ(read[7].asTask(), targetScript->tasks.find(I("t_light")));
  EXPECT_EQ(read[8].asSignal(), targetScript->signals.find(I("lit")));
  EXPECT_EQ(read[9].kind, EValueKind::Time);
  EXPECT_EQ(read[9].time, 0xFFFFFFFF12345678ull);  // the whole 64-bit value
  EXPECT_EQ(read[10].number, 16777216.0f);
  EXPECT_EQ(read[11].number, -3.0e-38f);
  EXPECT_EQ(read[12].kind, EValueKind::Block);
  EXPECT_EQ(read[12].pointer, nullptr);
  EValueArray* got = read[13].getArray();
  ASSERT_NE(got, nullptr);
  ASSERT_EQ(got->count, 3);
  EXPECT_STREQ(got->data[0]->text, "first");
  EXPECT_EQ(got->data[1], nullptr);  // the missing middle element stays missing
  EXPECT_EQ(got->data[2]->asElement(), target->findElement("door"));
}

TEST_F(SaveDocument, ReadingRulesForOldAndMissingAttributes) {
  // Each case is one element, the operation that reads it and the expected result. A bool reads 1,
  // "Yes", "true" and "TRUE" as true, and a missing value attribute gives 0 for bool and int even
  // though the field started at 7. The 6-digit float text reads as 1234570, not 1234567.
  struct Case {
    const char* xml;
    const char* operation;
    int64_t expected;
  } cases[] = {
      {"<value type=\"bool\" value=\"1\"/>", "bool", 1},
      {"<value type=\"bool\" value=\"Yes\"/>", "bool", 1},
      {"<value type=\"bool\" value=\"true\"/>", "bool", 1},
      {"<value type=\"bool\" value=\"TRUE\"/>", "bool", 1},
      {"<value type=\"bool\" value=\"false\"/>", "bool", 0},
      {"<value type=\"bool\" value=\"0\"/>", "bool", 0},
      {"<value type=\"bool\"/>", "bool", 0},
      {"<value type=\"char\" value=\"1\"/>", "char", 1},
      {"<value type=\"char\" value=\"0\"/>", "char", 0},
      {"<value type=\"int\"/>", "int", 0},
      {"<value type=\"int\" value=\"-12\"/>", "int", -12},
      // A time written as its low 32 bits reads back sign-extended.
      {"<item type=\"time\" value=\"-5\"/>", "time", -5},
      {"<item type=\"time\" value=\"2147483647\"/>", "time", 2147483647},
      {"<value type=\"float\" value=\"1.23457e+06\"/>", "float", 1234570},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    Reading reading(c.xml);
    HoSaveDocument& d = reading.document;
    const std::string op = c.operation;
    // got starts at −99 and each field at 7, so an operation that did nothing, or left its field
    // alone, cannot match an expected value by chance.
    int64_t got = -99;
    uint8_t byte = 7;
    int32_t number = 7;
    uint64_t time = 7;
    float real = 7;
    // Each comma expression reads the field and copies it into got in one statement.
    if (op == "bool") d.serializeBool(&byte), got = byte;
    if (op == "char") d.serializeChar(&byte), got = byte;
    if (op == "int") d.serializeInt(&number), got = number;
    // A time of −5 read sign-extended is 0xFFFFFFFFFFFFFFFB, which casts back to −5.
    if (op == "time") d.serializeTime(&time), got = static_cast<int64_t>(time);
    // The float is truncated for the comparison: 1234570.0 becomes 1234570.
    if (op == "float") d.serializeFloat(&real), got = static_cast<int64_t>(real);
    EXPECT_EQ(got, c.expected);
  }
  // A string without its attribute keeps the field; a reference without its names becomes null.
  Reading empty("<value type=\"string\"/>");
  const char* kept = I("kept");
  empty.document.serializeString(&kept);
  EXPECT_STREQ(kept, "kept");
  auto hall = data.hall();
  ESceneElement* element = hall->findElement("door");
  // The same element, which has no name and no scene attribute, read as an element reference sets
  // a pointer that held the door to null.
  empty.document.serializeElementRef(&element);
  EXPECT_EQ(element, nullptr);
}

TEST_F(SaveDocument, ArrayLengthsAreCheckedAgainstTheChildren) {
  struct Case {
    const char* lenght;
    int children;
    int expectedCount;
  } cases[] = {
      {"2", 3, 2},           // more children than the length: only the length is read
      {"2000000000", 3, 3},  // a damaged length grows the array only as far as the children
      {"-4", 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lenght);
    // Child i holds the number i + 1, so the check below also proves that the order is kept and
    // nothing is skipped.
    std::string xml =
        std::string("<value evalue_type2=\"14\" type=\"evalue\" evalue_type=\"vtArray\" array_lenght=\"") + c.lenght +
        "\">";
    for (int i = 0; i < c.children; i++)
      xml += "<value evalue_type2=\"1\" type=\"evalue\"><value type=\"float\" value=\"" + std::to_string(i + 1) +
             "\"/></value>";
    xml += "</value>";
    Reading reading(xml);
    EValue value;
    ASSERT_TRUE(reading.document.serializeValue(&value));
    EValueArray* array = value.getArray();
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->count, c.expectedCount);
    for (int i = 0; i < array->count; i++) EXPECT_EQ(array->data[i]->number, static_cast<float>(i + 1));
  }
  // A middle element marked "vtNone" keeps what that index held.
  Reading middle(
      "<value evalue_type2=\"14\" type=\"evalue\" array_lenght=\"3\">"
      "<value evalue_type2=\"1\" type=\"evalue\"><value type=\"float\" value=\"10\"/></value>"
      "<value type=\"evalue\" evalue_type2=\"vtNone\"/>"
      "<value evalue_type2=\"1\" type=\"evalue\"><value type=\"float\" value=\"30\"/></value></value>");
  // The existing array's cells are read in place. a and c take 10 and 30 from the document, and b
  // keeps 2 because its child is marked vtNone. The outer element has no evalue_type attribute and
  // still reads as an array from evalue_type2 14 alone.
  EValue a = EValue::makeNumber(1), b = EValue::makeNumber(2), c = EValue::makeNumber(3);
  EValueArray existing;
  existing.add(&a);
  existing.add(&b);
  existing.add(&c);
  EValue value;
  value.setPointer(EValueKind::Array, &existing);
  ASSERT_TRUE(middle.document.serializeValue(&value));
  EXPECT_EQ(a.number, 10.0f);
  EXPECT_EQ(b.number, 2.0f);
  EXPECT_EQ(c.number, 30.0f);
}

TEST_F(SaveDocument, AValueOfAnotherKindNeverKeepsItsOldPayload) {
  // A text value read as an element whose scene is gone, and a number read as a text without its text.
  Reading reading("<value evalue_type2=\"2\" type=\"evalue\"><value type=\"string\"/></value>");
  // The value starts as the number 3.5, and the document gives kind 2 with a string child that
  // lacks its value. The result must be a Text value with a null text, with nothing of the
  // number's payload left as the pointer.
  EValue value = EValue::makeNumber(3.5f);
  ASSERT_TRUE(reading.document.serializeValue(&value));
  EXPECT_EQ(value.kind, EValueKind::Text);
  EXPECT_EQ(value.text, nullptr);
}

// A scene document written as text (as a game's save writes it) is byte for byte the printed document
// built as nodes: every row and value kind, nested arrays, and texts that need entities.
TEST_F(SaveDocument, SceneWrittenAsTextIsThePrintedDocument) {
  auto hall = data.hall();
  int seed = 0;
  // Each element gets different state from fillElementState with seeds 1, 2, 3 and so on, so no
  // two rows print alike.
  for (int i = 0; i < hall->elements.count; i++) fillElementState(hall->elements.data[i], hall.get(), ++seed);
  ESceneElement* door = hall->findElement("door");
  // The text mixes the XML special characters, tab, newline, carriage return, control bytes 0x01
  // and 0x1f, non-ASCII bytes, the CDATA end marker "]]>" and a text that already looks like an
  // entity.
  std::string awkward = "a&b<c>d\"e'f\tg\nh\ri\x01j\x1f k \xc3\xa9 \xe2\x82\xac ]]> &amp;";
  door->properties.get(I("awkward"), true)->value.setText(I(awkward.c_str()));
  door->properties.get(I("empty"), true)->value.clear();
  // The list becomes ["<two>", null, [1/3]]: a text that needs escaping, a null slot and a nested
  // array whose number has no short decimal form.
  EValueArray outer, inner;
  EValue one = EValue::makeNumber(1.0f / 3), two, nested;
  two.setText(I("<two>"));
  inner.add(&one);
  outer.add(&two);
  outer.add(nullptr);
  nested.setPointer(EValueKind::Array, &inner);
  outer.add(&nested);
  door->properties.get(I("list"), true)->value.setPointer(EValueKind::Array, &outer);

  // The tree writer builds nodes under the "hall" scene document, which operator[] creates, after
  // making it current.
  HoSaveDocument tree(nullptr);
  tree.reset(folder.str().c_str());
  tree.setCurrent(tree.sceneDocuments["hall"]);
  ASSERT_TRUE(tree.serializeScene(hall.get()));
  const std::string printed = HoSaveDocument::printDocument(tree.sceneDocuments["hall"]);

  // The streamed writer appends the same scene straight to a string between beginText and endText,
  // and the result must equal the printed tree.
  HoSaveDocument streamed(nullptr);
  streamed.reset(folder.str().c_str());
  std::string text;
  streamed.beginText(&text);
  ASSERT_TRUE(streamed.serializeScene(hall.get()));
  streamed.endText();
  // In the printed attribute, &, < and " become entities and > and ' stay as they are. Tab,
  // newline, carriage return and the control bytes become decimal character references with two
  // digits.
  EXPECT_NE(printed.find("&amp;b&lt;c>d&quot;e'f&#09;g&#10;h&#13;i&#01;j&#31; k"), std::string::npos) << printed;
  EXPECT_NE(printed.find("vtArray"), std::string::npos);
  EXPECT_EQ(text, printed);
  // Read back, the text gives the awkward value again.
  pugi::xml_document parsed;
  ASSERT_TRUE(parsed.load_string(text.c_str()));
  bool found = false;
  for (pugi::xpath_node hit : parsed.select_nodes("//NamedVal/value[@type='string']"))
    found = found || awkward == hit.node().attribute("value").value();
  EXPECT_TRUE(found);
  // The list points at outer and inner, which live on this function's stack, so it is cleared
  // before they go out of scope.
  door->properties.get(I("list"), true)->value.clear();
}

TEST_F(SaveDocument, SaveFolderFilesRoundTrip) {
  auto hall = data.hall();
  const std::string saveFolder = folder / "profile_anna_main";
  HoSaveDocument writer(nullptr);
  writer.reset(saveFolder.c_str());
  int32_t number = 17;
  writer.node("CONTENT", [&] { writer.serializeInt(&number, "Counter"); });
  // The door is marked changed before writing; the read must bring that 1 back into a target whose
  // flag is set to 0.
  hall->findElement("door")->changed = 1;
  pugi::xml_document* sceneDocument = &writer.sceneDocuments["hall"];
  writer.setCurrent(*sceneDocument);
  writer.serializeScene(hall.get());
  writer.sceneDocuments["cellar"];  // no nodes: no file
  ASSERT_TRUE(writer.save());
  // The files are the folder's first set.
  const std::string set = saveFolder + "/set.1";
  EXPECT_TRUE(std::filesystem::exists(set + "/global.sav"));
  EXPECT_TRUE(std::filesystem::exists(set + "/hall.sav"));
  EXPECT_FALSE(std::filesystem::exists(set + "/cellar.sav"));
  EXPECT_FALSE(writer.globalDocument().first_child());  // emptied

  // Each file is a ZIP archive of one entry "data.xml" holding the printed document.
  std::string text;
  // hoReadSaveArchive reports Read and fills the text with the printed global document.
  ASSERT_EQ(hoReadSaveArchive((set + "/global.sav").c_str(), &text), HoSaveArchiveRead::Read);
  EXPECT_EQ(text, "<CONTENT>\n\t<Counter type=\"int\" value=\"17\" />\n</CONTENT>\n");

  auto target = data.hall();
  HoSaveDocument reader(nullptr);
  ASSERT_TRUE(reader.open(saveFolder.c_str(), false));
  int32_t read = 0;
  // node enters CONTENT and keyed makes its Counter child current, so serializeInt reads without a
  // name.
  reader.node("CONTENT", [&] { reader.keyed("Counter", [&] { reader.serializeInt(&read); }); });
  EXPECT_EQ(read, 17);
  // sceneDocument loads hall.sav from the folder; its Scene root is made current before
  // serializeScene reads it into the target.
  pugi::xml_document* scene = reader.sceneDocument("hall");
  reader.setCurrent(scene->child("Scene"));
  target->findElement("door")->changed = 0;
  ASSERT_TRUE(reader.serializeScene(target.get()));
  EXPECT_EQ(target->findElement("door")->changed, 1);
}

TEST_F(SaveDocument, DamagedFilesLeaveTheDocumentAndAreKept) {
  const std::string saveFolder = folder / "profile_anna_main";
  HoSaveDocument writer(nullptr);
  writer.reset(saveFolder.c_str());
  int32_t number = 17;
  writer.node("CONTENT", [&] { writer.serializeInt(&number, "Counter"); });
  ASSERT_TRUE(writer.save());
  const std::string path = saveFolder + "/global.sav";
  // The good bytes are the base for each damaged variant below.
  const std::string good = readFileBytes(path);

  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"flipped byte",
       [&] {
         std::string b = good;
         // XOR with 0x20 changes one bit of the middle byte.
         b[b.size() / 2] ^= 0x20;
         return b;
       }()},
      {"truncated", good.substr(0, good.size() - 30)},
      {"not a zip", "<CONTENT/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFileBytes(path, c.bytes);
    // The backup is removed before each case, so the check that follows sees the copy this case
    // made.
    std::filesystem::remove(saveFolder + "/global.bck");
    pugi::xml_document document;
    // A Previous child stands for what the document held before; a failed read must leave it in
    // place.
    document.append_child("Previous");
    EXPECT_FALSE(HoSaveDocument::readSavFile(&document, path.c_str()));
    EXPECT_TRUE(document.child("Previous"));
    // The damaged file stays where it is, and a copy is kept beside it.
    EXPECT_EQ(readFileBytes(path), c.bytes);
    EXPECT_EQ(readFileBytes(saveFolder + "/global.bck"), c.bytes);
  }
  // An archive whose text is not XML is damaged as well.
  ASSERT_TRUE(hoWriteSaveArchive(path.c_str(), "<CONTENT><unclosed></CONTENT>"));
  pugi::xml_document document;
  EXPECT_FALSE(HoSaveDocument::readSavFile(&document, path.c_str()));
  // The failure is logged with the text "damaged save file".
  EXPECT_NE(logText().find("damaged save file"), std::string::npos);
}

namespace {

// `levels` values nested one in the other, arrays of one element each when `arrays`, plain elements
// otherwise; the innermost holds a number.
std::string nested(int levels, bool arrays) {
  // With arrays, every level is an array element of length 1 holding the next level; without, each
  // level is a plain <e>. The innermost number adds two elements, the value and its float child,
  // so nested(93, false) inside <a> is 1 + 93 + 2 = 96 elements deep.
  std::string open, close;
  for (int i = 0; i < levels; i++) {
    open += arrays ? "<value evalue_type2=\"14\" type=\"evalue\" evalue_type=\"vtArray\" array_lenght=\"1\">"
                   : "<e>";
    close += arrays ? "</value>" : "</e>";
  }
  return open + "<value evalue_type2=\"1\" type=\"evalue\"><value type=\"float\" value=\"5\"/></value>" + close;
}

// Puts `value` into a little-endian field of the bytes.
void patch32(std::string& bytes, size_t at, uint32_t value) {
  // Stores the value low byte first: 0x04000001 becomes the bytes 01 00 00 04.
  for (int i = 0; i < 4; i++) bytes[at + static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
}

}  // namespace

TEST_F(SaveDocument, DocumentsNestedBeyondTheLimitsAreDamaged) {
  const std::string path = folder / "global.sav";
  // Each text is written as an archive and read back. damage gives the reason the log must show;
  // null means the read succeeds.
  struct Case {
    std::string text;
    const char* damage;  // null: read
  } cases[] = {
      // 64 arrays inside a scene's variable: as deep as the writer goes.
      {"<Scene><VARS><var>" + nested(64, true) + "</var></VARS></Scene>", nullptr},
      {"<Scene><VARS><var>" + nested(65, true) + "</var></VARS></Scene>", "arrays nested deeper than 64"},
      // <a>, the plain levels and the value's two elements: 96 deep, then 97.
      {"<a>" + nested(93, false) + "</a>", nullptr},
      {"<a>" + nested(94, false) + "</a>", "elements nested deeper than 96"},
      {"<a>" + nested(20000, false) + "</a>", "elements nested deeper than 96"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage ? c.damage : "read");
    clearLogBuffer();
    ASSERT_TRUE(hoWriteSaveArchive(path.c_str(), c.text));
    pugi::xml_document document;
    document.append_child("Previous");
    EXPECT_EQ(HoSaveDocument::readSavFile(&document, path.c_str()), c.damage == nullptr);
    if (c.damage) {
      EXPECT_TRUE(document.child("Previous"));
      EXPECT_NE(logText().find("damaged save file " + path + ": " + c.damage), std::string::npos) << logText();
    } else {
      // A successful read replaces the document's contents, so Previous is gone.
      EXPECT_FALSE(document.child("Previous"));
    }
  }
  // The deepest array the writer accepts reads back whole, its innermost number included.
  ASSERT_TRUE(hoWriteSaveArchive(path.c_str(), nested(64, true)));
  pugi::xml_document document;
  ASSERT_TRUE(HoSaveDocument::readSavFile(&document, path.c_str()));
  HoSaveDocument reading(nullptr);
  reading.resolving = 1;
  reading.setCurrent(document.first_child());
  EValue value;
  ASSERT_TRUE(reading.serializeValue(&value));
  const EValue* inner = &value;
  // Walking 64 levels of one-element arrays reaches the number 5.
  for (int level = 0; level < 64; level++) {
    ASSERT_EQ(inner->kind, EValueKind::Array) << level;
    ASSERT_EQ(inner->getArray()->count, 1);
    inner = inner->getArray()->data[0];
  }
  EXPECT_EQ(inner->kind, EValueKind::Number);
  EXPECT_EQ(inner->number, 5.0f);
}

TEST_F(SaveDocument, AnEntryLargerThanASaveCanBeIsDamagedBeforeItIsInflated) {
  const std::string path = folder / "global.sav";
  ASSERT_TRUE(hoWriteSaveArchive(path.c_str(), "<CONTENT/>"));
  // The sizes the archive declares for data.xml: its local header (offset 22) and its central directory
  // record (offset 24 after the record's signature) say 64 MB and one byte.
  std::string bytes = readFileBytes(path);
  const size_t central = bytes.find(std::string("PK\x01\x02", 4));
  ASSERT_NE(central, std::string::npos);
  // (64 << 20) + 1 = 67108865, one byte more than 64 MB and the figure in the expected log
  // message.
  patch32(bytes, 22, (64u << 20) + 1);
  patch32(bytes, central + 24, (64u << 20) + 1);
  writeFileBytes(path, bytes);
  clearLogBuffer();
  std::string text = "kept";
  EXPECT_EQ(hoReadSaveArchive(path.c_str(), &text), HoSaveArchiveRead::Damaged);
  // A Damaged result leaves the caller's text as it was.
  EXPECT_EQ(text, "kept");
  pugi::xml_document document;
  EXPECT_FALSE(HoSaveDocument::readSavFile(&document, path.c_str()));
  EXPECT_NE(logText().find("damaged save file " + path + ": data.xml holds 67108865 bytes, more than 64 MB"),
            std::string::npos)
      << logText();
  // The backup beside the file holds the patched bytes.
  EXPECT_EQ(readFileBytes(folder / "global.bck"), bytes);
}

TEST_F(SaveDocument, SceneNamesThatLeaveTheFolderAreRefused) {
  const std::string saveFolder = folder / "save";
  std::filesystem::create_directories(saveFolder);
  // A real archive sits one level above the save folder, so any name that reached it would load a
  // document with a Secret root.
  ASSERT_TRUE(hoWriteSaveArchive((folder / "outside.sav").c_str(), "<Secret/>"));
  HoSaveDocument reader(nullptr);
  reader.open(saveFolder.c_str(), false);
  // Names that use a parent reference or either path separator. Each one still gets a document,
  // but an empty one.
  for (const char* name : {"../outside", "a/b", "a\\b", ".."}) {
    SCOPED_TRACE(name);
    pugi::xml_document* document = reader.sceneDocument(name);
    EXPECT_FALSE(document->first_child());
  }
  HoSaveDocument writer(nullptr);
  writer.reset(saveFolder.c_str());
  // A document keyed by a name that leaves the folder: save must not create escaped.sav above the
  // save folder, and it logs "cannot be a file name".
  writer.sceneDocuments["../escaped"].append_child("Scene");
  writer.save();
  EXPECT_FALSE(std::filesystem::exists(folder / "escaped.sav"));
  EXPECT_NE(logText().find("cannot be a file name"), std::string::npos);
}
