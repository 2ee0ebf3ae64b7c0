// The binary save stream: every item and value kind both ways, the chunk checks against damage, the
// limits on counts read from a file, and files replaced only whole.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "SceneObjects/HoSaveStream.h"
#include "support/FileBytes.h"
#include "support/LogText.h"
#include "support/SaveTestScenes.h"
#include "support/TempFolder.h"

namespace {

// read.text is compared by pointer with I("lantern") below, so the reader must hand back interned
// texts.
const char* I(const char* text) { return HoApplication::intern(text); }

// Everything a stream can carry, in one fixed order; `fill` gives the writer's values.
struct Items {
  int32_t number = 0;
  float real = 0;
  uint64_t time = 0;
  const char* text = nullptr;
  // empty is a zero-length text, which must stay different from a null one.
  const char* empty = nullptr;
  // none starts as a non-null text, so only a stream that carried a null can set it to null.
  const char* none = I("not cleared");
  ESceneElement* element = nullptr;
  // elsewhere points into a second scene, which the reading stream does not know.
  ESceneElement* elsewhere = nullptr;
  ESceneGroup* group = nullptr;
  HoScene* scene = nullptr;
  HoScriptFunction* function = nullptr;
  HoScriptTask* task = nullptr;
  HoScriptSignal* signal = nullptr;
  EValue values[16];
  EValue array;

  void fill(HoScene* hall, HoScene* other) {
    HoScriptContext* script = hall->getScriptContext();
    number = -123456789;
    real = 0.1f;
    time = 0xFEDCBA9876543210ull;
    text = I("lantern");
    empty = I("");
    none = nullptr;
    element = hall->findElement("lamp");
    elsewhere = other->findElement("door");
    group = hall->findGroup("grp");
    scene = hall;
    function = script->getFunction("on_light");
    task = script->getTask("t_light");
    signal = script->getSignal("lit");
    values[0].clear();
    values[1].setNumber(-2.5f);
    values[2].setText(I("brass key"));
    // Kind 3 is set directly with no payload, and the read must give back kind 3.
    values[3].kind = static_cast<EValueKind>(3);
    values[4].setPointer(EValueKind::Element, element);
    values[5].setPointer(EValueKind::Group, group);
    values[6].setPointer(EValueKind::Scene, hall);
    values[7].setPointer(EValueKind::Function, function);
    values[8].setPointer(EValueKind::Task, task);
    values[9].setPointer(EValueKind::Signal, signal);
    values[10].setTime(1ull << 40);
    values[11].setPointer(EValueKind::Block, nullptr);
    values[12].setPointer(EValueKind::Element, elsewhere);
    values[13].setText(nullptr);
    values[14].setPointer(EValueKind::Object, nullptr);
    values[15].setInventoryItem(nullptr);
    // [7, none, ["x", 2]]
    EValueArray* outer = script->newArray();
    EValueArray* inner = script->newArray();
    EValue* seven = script->allocateCells(3);
    seven[0].setNumber(7);
    seven[1].setText(I("x"));
    seven[2].setNumber(2);
    inner->add(&seven[1]);
    inner->add(&seven[2]);
    EValue* nested = script->allocateCells(1);
    nested->setPointer(EValueKind::Array, inner);
    outer->add(&seven[0]);
    outer->add(nullptr);
    outer->add(nested);
    array.setPointer(EValueKind::Array, outer);
  }

  // The same call sequence writes or reads, depending on the stream, so writer and reader always
  // agree on the order. && stops at the first failed item, and a damaged read returns false
  // without reading further.
  bool transfer(HoSaveStream* s) {
    bool ok = s->serializeInt(&number) && s->serializeFloat(&real) && s->serializeTime(&time) &&
              s->serializeString(&text) && s->serializeString(&empty) && s->serializeString(&none) &&
              s->serializeElementRef(&element) && s->serializeElementRef(&elsewhere) &&
              s->serializeGroupRef(&group) && s->serializeSceneRef(&scene) && s->serializeFunctionRef(&function) &&
              s->serializeTaskRef(&task) && s->serializeSignalRef(&signal);
    for (EValue& value : values) ok = ok && s->serializeValue(&value);
    return ok && s->serializeValue(&array);
  }
};

class SaveStream : public ::testing::Test {
 protected:
  void SetUp() override { clearLogBuffer(); }

  // A stream of every item, written with the hall scene and a second scene "cellar".
  std::vector<uint8_t> writeItems() {
    auto hall = data.hall();
    // A copy of the hall renamed "cellar": references into it name a scene the reader lacks.
    auto cellar = data.hall();
    cellar->fullName = I("cellar");
    Items items;
    items.fill(hall.get(), cellar.get());
    HoSaveStream out(nullptr);
    EXPECT_TRUE(out.beginWrite());
    EXPECT_TRUE(items.transfer(&out));
    // beginWrite collects the items in buffer, and no file is involved.
    return out.buffer;
  }

  SaveTestData data;
  TempFolder folder;
};

}  // namespace

TEST_F(SaveStream, EveryItemRoundTrips) {
  const std::vector<uint8_t> bytes = writeItems();
  auto hall = data.hall();
  HoSaveStream in(nullptr);
  in.addKnownScene(hall.get());  // "cellar" is not loaded
  ASSERT_TRUE(in.openReadBytes(bytes.data(), bytes.size()));
  // 37 is the version the header carries.
  EXPECT_EQ(in.version, 37);
  Items read;
  ASSERT_TRUE(read.transfer(&in));
  EXPECT_TRUE(in.atEnd());
  HoScriptContext* script = hall->getScriptContext();

  EXPECT_EQ(read.number, -123456789);
  EXPECT_EQ(read.real, 0.1f);
  EXPECT_EQ(read.time, 0xFEDCBA9876543210ull);
  EXPECT_EQ(read.text, I("lantern"));  // interned
  ASSERT_NE(read.empty, nullptr);
  EXPECT_STREQ(read.empty, "");
  EXPECT_EQ(read.none, nullptr);
  EXPECT_EQ(read.element, hall->findElement("lamp"));
  EXPECT_EQ(read.elsewhere, nullptr);  // its scene is not loaded; the read goes on
  EXPECT_EQ(read.group, hall->findGroup("grp"));
  EXPECT_EQ(read.scene, hall.get());
  EXPECT_EQ(read.function, script->functions.find(I("on_light")));
  EXPECT_EQ(read.task, script->tasks.find(I("t_light")));
  EXPECT_EQ(read.signal, script->signals.find(I("lit")));

  // Expected kinds and pointers for the sixteen values. Index 1 is checked by number and index 10
  // by time, since those kinds hold no pointer.
  struct Expected {
    EValueKind kind;
    const void* pointer;
  } expected[] = {
      {EValueKind::None, nullptr},
      {EValueKind::Number, nullptr},
      {EValueKind::Text, I("brass key")},
      {static_cast<EValueKind>(3), nullptr},
      {EValueKind::Element, hall->findElement("lamp")},
      {EValueKind::Group, hall->findGroup("grp")},
      {EValueKind::Scene, hall.get()},
      {EValueKind::Function, script->functions.find(I("on_light"))},
      {EValueKind::Task, script->tasks.find(I("t_light"))},
      {EValueKind::Signal, script->signals.find(I("lit"))},
      {EValueKind::Time, nullptr},
      {EValueKind::Block, nullptr},
      {EValueKind::Element, nullptr},
      {EValueKind::Text, nullptr},
      {EValueKind::Object, nullptr},
      {EValueKind::InventoryItem, nullptr},
  };
  for (int i = 0; i < 16; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read.values[i].kind, expected[i].kind);
    if (i == 1)
      EXPECT_EQ(read.values[i].number, -2.5f);
    else if (i == 10)
      EXPECT_EQ(read.values[i].time, 1ull << 40);
    else
      EXPECT_EQ(read.values[i].pointer, expected[i].pointer);
  }
  EValueArray* outer = read.array.getArray();
  ASSERT_NE(outer, nullptr);
  ASSERT_EQ(outer->count, 3);
  EXPECT_EQ(outer->data[0]->number, 7.0f);
  EXPECT_EQ(outer->data[1], nullptr);
  EValueArray* inner = outer->data[2]->getArray();
  ASSERT_NE(inner, nullptr);
  ASSERT_EQ(inner->count, 2);
  EXPECT_STREQ(inner->data[0]->text, "x");
  EXPECT_EQ(inner->data[1]->number, 2.0f);
}

TEST_F(SaveStream, AnArrayReadIntoALongerArrayKeepsItsTail) {
  EValueArray shortArray;
  EValue one = EValue::makeNumber(1);
  shortArray.add(&one);
  HoSaveStream out(nullptr);
  ASSERT_TRUE(out.beginWrite());
  // A one-element array is written.
  ASSERT_TRUE(out.serializeValueArray(&shortArray));

  EValue a = EValue::makeNumber(10), b = EValue::makeNumber(20);
  EValueArray longer;
  longer.add(&a);
  longer.add(&b);
  HoSaveStream in(nullptr);
  ASSERT_TRUE(in.openReadBytes(out.buffer.data(), out.buffer.size()));
  // Read into a two-element array: a is overwritten in place, b keeps 20 and the count stays 2.
  ASSERT_TRUE(in.serializeValueArray(&longer));
  ASSERT_EQ(longer.count, 2);
  EXPECT_EQ(a.number, 1.0f);  // read in place
  EXPECT_EQ(b.number, 20.0f);
}

TEST_F(SaveStream, TwoSavesDifferOnlyInTheirHeaderValues) {
  const std::vector<uint8_t> first = writeItems();
  std::vector<uint8_t> second;
  // The header value is drawn anew for each save; draw until it differs.
  for (int attempt = 0; attempt < 8; attempt++) {
    second = writeItems();
    // Compares the first four bytes, the first copy of the header value.
    if (std::memcmp(first.data(), second.data(), 4) != 0) break;
  }
  ASSERT_EQ(first.size(), second.size());
  // Header value twice: two chunks of four bytes and a check byte each.
  const size_t headers = 2 * 5;
  // The first 10 bytes must differ and every byte after them must match.
  EXPECT_NE(std::memcmp(first.data(), second.data(), headers), 0);
  EXPECT_EQ(std::memcmp(first.data() + headers, second.data() + headers, first.size() - headers), 0);
}

TEST_F(SaveStream, EveryFlippedByteFailsTheRead) {
  const std::vector<uint8_t> bytes = writeItems();
  auto hall = data.hall();
  for (size_t at = 0; at < bytes.size(); at++) {
    // Flips the low bit, the high bit and all eight bits of each byte. Every variant must fail at
    // open or during the items.
    for (uint8_t flip : {0x01, 0x80, 0xFF}) {
      std::vector<uint8_t> damaged = bytes;
      damaged[at] ^= flip;
      HoSaveStream in(nullptr);
      in.addKnownScene(hall.get());
      Items read;
      const bool ok = in.openReadBytes(damaged.data(), damaged.size()) && read.transfer(&in);
      ASSERT_FALSE(ok) << "byte " << at << " flipped by " << int(flip);
      // The failure is either a damaged stream or, when a header byte changed, the two copies of
      // the header value disagreeing.
      EXPECT_TRUE(in.isDamaged() || in.error() == "the header values differ") << "byte " << at;
    }
  }
}

TEST_F(SaveStream, EveryTruncationFailsTheRead) {
  const std::vector<uint8_t> bytes = writeItems();
  auto hall = data.hall();
  // Every prefix, from empty to one byte short, must fail at open or before all the items are
  // read.
  for (size_t length = 0; length < bytes.size(); length++) {
    HoSaveStream in(nullptr);
    in.addKnownScene(hall.get());
    Items read;
    const bool ok = in.openReadBytes(bytes.data(), length) && read.transfer(&in);
    ASSERT_FALSE(ok) << "cut at " << length;
  }
}

TEST_F(SaveStream, CountsAndLengthsMustFitTheRestOfTheFile) {
  struct Case {
    const char* what;
    int32_t kind;   // 14 array, 2 text
    int32_t count;  // declared count or length
  } cases[] = {
      {"array of a billion", 14, 1000000000},
      {"negative array", 14, -5},
      {"array one too long", 14, 3},
      {"text longer than any text", 2, 70000},
      {"text longer than the file", 2, 60000},
      {"text length below -1", 2, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HoSaveStream out(nullptr);
    ASSERT_TRUE(out.beginWrite());
    // A kind and a declared count are written by hand, followed by two present number cells, each
    // a present byte, kind 1 and a float.
    int32_t kind = c.kind, count = c.count;
    out.serializeInt(&kind);
    out.serializeInt(&count);
    // Two present numbers: a real array of two would fit, one of three would not.
    for (int i = 0; i < 2; i++) {
      uint8_t present = 1;
      int32_t numberKind = 1;
      float number = 1;
      out.serializeByte(&present);
      out.serializeInt(&numberKind);
      out.serializeFloat(&number);
    }
    HoSaveStream in(nullptr);
    ASSERT_TRUE(in.openReadBytes(out.buffer.data(), out.buffer.size()));
    EValue value;
    EXPECT_FALSE(in.serializeValue(&value));
    // Refused at the count, or (one too long) at the end of the file.
    EXPECT_TRUE(in.isDamaged() || in.atEnd());
    EValueArray* array = value.getArray();
    // Whatever part was read, the array never holds more than 3 cells, so a declared billion never
    // becomes its count.
    EXPECT_LE(array ? array->count : 0, 3);
  }
}

TEST_F(SaveStream, ArraysNestedBeyondTheLimitAreRefused) {
  HoSaveStream out(nullptr);
  ASSERT_TRUE(out.beginWrite());
  // kMaxDepth + 1 nested arrays of one present cell each, with a kind 0 value innermost: one level
  // beyond the limit, so the read fails.
  for (int depth = 0; depth <= HoSaveStream::kMaxDepth; depth++) {
    int32_t kind = 14, count = 1;
    uint8_t present = 1;
    out.serializeInt(&kind);
    out.serializeInt(&count);
    out.serializeByte(&present);
  }
  int32_t none = 0;
  out.serializeInt(&none);
  HoSaveStream in(nullptr);
  ASSERT_TRUE(in.openReadBytes(out.buffer.data(), out.buffer.size()));
  EValue value;
  EXPECT_FALSE(in.serializeValue(&value));
}

TEST_F(SaveStream, WritingReplacesTheFileWholeAndKeepsTheBackup) {
  const std::string path = folder / "profile_anna_main.sav";
  writeFileBytes(path, "previous save");
  HoSaveStream out(nullptr);
  ASSERT_TRUE(out.beginWrite());
  int32_t value = 42;
  ASSERT_TRUE(out.serializeInt(&value));
  // The items are already in buffer. With true, close keeps the previous content as a .bak file.
  ASSERT_TRUE(out.openWrite(path.c_str(), true));
  // Until the close the target is untouched; the bytes go to the temporary companion.
  EXPECT_EQ(readFileBytes(path), "previous save");
  EXPECT_TRUE(std::filesystem::exists(folder / "profile_anna_main.temp"));
  // After close the target holds the new bytes, the .temp file is gone and the old content is in
  // .bak; a second close does nothing more.
  ASSERT_TRUE(out.close());
  out.close();  // does nothing more
  EXPECT_FALSE(std::filesystem::exists(folder / "profile_anna_main.temp"));
  EXPECT_EQ(readFileBytes(folder / "profile_anna_main.bak"), "previous save");

  HoSaveStream in(nullptr);
  // The int reads back as 42 and nothing follows it.
  ASSERT_TRUE(in.openRead(path.c_str()));
  int32_t read = 0;
  ASSERT_TRUE(in.serializeInt(&read));
  EXPECT_EQ(read, 42);
  EXPECT_TRUE(in.atEnd());
}

TEST_F(SaveStream, AFailedWriteLeavesTheSaveAsItWas) {
  const std::string path = folder / "keep.sav";
  writeFileBytes(path, "good save");
  // A folder stands where the temporary file would go: the write cannot happen.
  std::filesystem::create_directories(folder / "keep.temp");
  HoSaveStream out(nullptr);
  ASSERT_TRUE(out.beginWrite());
  // A directory occupies keep.temp, so openWrite fails. The close after it leaves the target's
  // bytes unchanged.
  EXPECT_FALSE(out.openWrite(path.c_str()));
  out.close();
  EXPECT_EQ(readFileBytes(path), "good save");

  // A text too long for the format fails the item, and the caller does not write.
  HoSaveStream tooLong(nullptr);
  ASSERT_TRUE(tooLong.beginWrite());
  // 70000 characters, the same length the counts test refuses as longer than any text.
  std::string huge(70000, 'a');
  const char* text = huge.c_str();
  EXPECT_FALSE(tooLong.serializeString(&text));
}

TEST_F(SaveStream, MissingAndForeignFilesDoNotOpen) {
  HoSaveStream in(nullptr);
  // A file that does not exist does not open.
  EXPECT_FALSE(in.openRead((folder / "missing.sav").c_str()));
  writeFileBytes(folder / "text.sav", "this is not a save stream at all");
  // A text file without the stream's header does not open either.
  EXPECT_FALSE(in.openRead((folder / "text.sav").c_str()));
  int32_t value = 0;
  // After the failed opens, reading an item fails as well.
  EXPECT_FALSE(in.serializeInt(&value));
}
