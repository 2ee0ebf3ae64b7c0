// Scene and element state in both save forms: every element row, the older stream versions, the scene's
// records and what a damaged record stream does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "SceneObjects/HoEffectKinds.h"
#include "SceneObjects/HoSaveDocument.h"
#include "SceneObjects/HoSaveStream.h"
#include "support/LogText.h"
#include "support/SaveTestScenes.h"

namespace {

// Same interning helper as in the model tests: bag entries and element names are matched by the
// interned pointer.
const char* I(const char* text) { return HoApplication::intern(text); }

// A stream writing in memory with a chosen version in its header.
void beginVersion(HoSaveStream* stream, int version) {
  // The current version goes through beginWrite. An older version gets its header written by hand
  // so that a reader's openReadBytes reports that version. The stream is put in writing and memory
  // mode first so the ints go to its buffer: two header ints with a filler value, then the version
  // number.
  if (version == HoSaveStream::kVersion) {
    ASSERT_TRUE(stream->beginWrite());
    return;
  }
  stream->writing = 1;
  stream->memoryMode = 1;
  stream->version = version;
  int32_t header = 12345, written = version;
  ASSERT_TRUE(stream->serializeInt(&header) && stream->serializeInt(&header) && stream->serializeInt(&written));
}

std::vector<uint8_t> bytesOf(const HoSaveStream& stream) { return stream.buffer; }

// The scene is registered before opening so that references in the read state, such as a parent
// link naming the scene and an element, can be resolved against it.
bool openBytes(HoSaveStream* stream, const std::vector<uint8_t>& bytes, HoScene* known) {
  stream->addKnownScene(known);
  return stream->openReadBytes(bytes.data(), bytes.size());
}

class SceneState : public ::testing::Test {
 protected:
  // The log buffer is cleared before each test so that logText checks see only that test's
  // messages. data supplies fresh copies of the "hall" test scene.
  void SetUp() override { clearLogBuffer(); }
  SaveTestData data;
};

// The records of a written scene as "TAG name" texts, read back with the stream's own items.
std::vector<std::string> recordsOf(const std::vector<uint8_t>& bytes) {
  // Walks a written scene record by record. Each record is a tag byte, then a name for every tag
  // except 'X', then the payload that tag carries. The payload is read and thrown away so the next
  // tag byte lines up. Tags not listed carry only their name. An unreadable stream gives one
  // "unreadable" entry so comparisons fail visibly.
  std::vector<std::string> out;
  HoSaveStream stream(nullptr);
  if (!stream.openReadBytes(bytes.data(), bytes.size())) return {"unreadable"};
  // No scene is registered with this stream, so resolving is turned off and references inside
  // values are read without being looked up.
  stream.resolving = 0;
  for (;;) {
    uint8_t tag = 0;
    if (!stream.serializeByte(&tag)) break;
    const char* name = nullptr;
    std::string record(1, static_cast<char>(tag));
    if (tag == 'X') {
      out.push_back(record);
      break;
    }
    stream.serializeString(&name);
    out.push_back(record + " " + (name ? name : "-"));
    EValue value;
    int32_t number = 0;
    uint8_t flag = 0;
    switch (tag) {
      case 'V':
      case 'R': stream.serializeValue(&value); break;
      case 'A': stream.serializeInt(&number), stream.serializeByte(&flag); break;
      case 'G':
        stream.serializeInt(&number);
        // A group record holds a member count and that many names. Each name is appended to the
        // record's text, giving entries such as "G spare knob".
        for (int i = 0; i < number; i++) stream.serializeString(&name), out.back() += std::string(" ") + name;
        break;
      case 'E': {
        HoSaveStream* s = &stream;
        // An element record carries a whole element state. A scratch element reads it so the
        // following bytes stay aligned, and its contents are then dropped.
        ESceneElement scratch;
        scratch.serializeBinary(s);
        break;
      }
      default: break;
    }
  }
  return out;
}

}  // namespace

TEST_F(SceneState, ElementRowsRoundTripInBothForms) {
  auto source = data.hall();
  auto fresh = data.hall();
  ESceneElement* door = source->findElement("door");
  // fillElementState gives the door's rows non-default values. fresh keeps the scene file's
  // values, so expectElementRows can tell restored rows from untouched ones.
  fillElementState(door, source.get(), 1);

  // Binary.
  HoSaveStream out(nullptr);
  ASSERT_TRUE(out.beginWrite());
  ASSERT_TRUE(door->serializeBinary(&out));
  auto binary = data.hall();
  ESceneElement* binaryDoor = binary->findElement("door");
  // changed is cleared first so the check below shows that reading a state marks the element
  // changed.
  binaryDoor->changed = 0;
  HoSaveStream in(nullptr);
  ASSERT_TRUE(openBytes(&in, bytesOf(out), binary.get()));
  ASSERT_TRUE(binaryDoor->serializeBinary(&in));
  // atEnd shows the reader consumed exactly the bytes the writer produced.
  EXPECT_TRUE(in.atEnd());
  EXPECT_EQ(binaryDoor->changed, 1);
  expectElementRows(door, binaryDoor, fresh->findElement("door"), 0);

  // XML, through its printed text.
  HoSaveDocument written(nullptr);
  written.reset("unused");
  ASSERT_TRUE(written.serializeElement(door));
  // The document is printed and parsed again so the text form is tested, not just the in-memory
  // tree.
  const std::string text = HoSaveDocument::printDocument(written.globalDocument());
  auto xml = data.hall();
  ESceneElement* xmlDoor = xml->findElement("door");
  HoSaveDocument read(nullptr);
  ASSERT_TRUE(read.globalDocument().load_string(text.c_str()));
  // With resolving on and the scene known, the parent reference naming "frame" can be turned into
  // the target scene's element.
  read.resolving = 1;
  read.addKnownScene(xml.get());
  read.setCurrent(read.globalDocument().child("Element"));
  ASSERT_TRUE(read.serializeElement(xmlDoor));
  expectElementRows(door, xmlDoor, fresh->findElement("door"), 0);
  // The property bag travels in the XML form of the element (the binary form leaves it to the scene).
  ENamedValue* colour = xmlDoor->properties.get(I("colour"), false);
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(colour->value.number, 4.0f);
  EXPECT_STREQ(xmlDoor->properties.get(I("label"), false)->value.text, "brass");
  EXPECT_EQ(binaryDoor->properties.get(I("colour"), false), nullptr);
  // The parent link follows the restored parent: name and script value too.
  EXPECT_STREQ(xmlDoor->parentName, "frame");
  EXPECT_EQ(xmlDoor->parentValue.asElement(), xml->findElement("frame"));
}

TEST_F(SceneState, XmlKeysAreTheElementsChildrenInFormatOrder) {
  auto scene = data.hall();
  ESceneElement* lamp = scene->findElement("lamp");
  lamp->forces.colour = 0;
  HoSaveDocument document(nullptr);
  document.reset("unused");
  ASSERT_TRUE(document.serializeElement(lamp));
  std::vector<std::string> keys;
  // Children are collected in document order, so the comparison checks their order as well as
  // their presence.
  for (pugi::xml_node child : document.globalDocument().child("Element").children()) keys.push_back(child.name());
  // Forced colour values only with the flag; no references for empty links; the property bag node is there
  // even when empty.
  const std::vector<std::string> expected = {
      "_AnimateFromTime", "_AnimateToTime", "ELEMENT_PROPERTIES", "_AnimateSpeed", "_CurrentTime",
      "_IsAnimateActive", "_AnimateIsEffect", "_HasForcedPosition", "_ForcedX", "_ForcedY", "_HasForcedZ",
      "_HasForcedRGBA", "_ForcedZ", "_HasForcedAngle", "_ForcedAngle", "_CustomAlpha", "_IsVisible",
      "_IsActiveVar", "_IsProActiveVar", "_IsLookable", "_IsPickable", "_IsGotoable", "_IsMovable",
      "_MovingType", "_IsRotatable", "_IsClickable", "_IsSlidable", "_IsTakeable", "_PointerIndex",
      "_NoHintVar", "_HoverVolume", "_CustomText", "_TextKey", "_TextColorR", "_TextColorG", "_TextColorB"};
  EXPECT_EQ(keys, expected);
  // The pointer index is written with type "char", so its value appears in signed form.
  EXPECT_STREQ(document.globalDocument().child("Element").child("_PointerIndex").attribute("type").value(), "char");
  EXPECT_STREQ(document.globalDocument().child("Element").child("_PointerIndex").attribute("value").value(), "-1");
}

TEST_F(SceneState, OlderStreamsHoldOnlyTheirRows) {
  auto source = data.hall();
  ESceneElement* door = source->findElement("door");
  fillElementState(door, source.get(), 2);
  auto fresh = data.hall();
  ESceneElement* untouched = fresh->findElement("door");

  // stateBytes writes the door's state under the given version and returns its size without the
  // header. Two versions can then be compared row for row.
  auto stateBytes = [&](int version, bool colour) {
    door->forces.colour = colour;
    HoSaveStream out(nullptr);
    beginVersion(&out, version);
    const size_t header = out.buffer.size();
    EXPECT_TRUE(door->serializeBinary(&out));
    return out.buffer.size() - header;
  };
  // Growth of the state between versions, from the rows each version adds (a chunk is its bytes and a
  // check byte): speed and current time (4 + 4) and the two animation flags (1 + 1); the no_hint value (a
  // kind and a number); the parent reference (scene "hall" and element "frame", each a length and its
  // bytes); the takeable flag; the four forced colour values when the flag is set.
  struct Step {
    int from, to;
    bool colour;
    size_t grows;
  } steps[] = {
      {22, 23, true, 5 + 5},           {24, 25, true, 5 + 5 + 2 + 2}, {28, 29, true, 5 + 5 + 5 + 6},
      {33, 34, true, 2},               {35, 36, true, 4 * 5},         {35, 36, false, 0},
      {36, 37, true, 0},
  };
  // The size difference between two consecutive versions leaves only the rows the later version
  // adds. Without the colour flag, version 36 adds nothing, and version 37 adds nothing to an
  // element's state.
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(step.from) + " to " + std::to_string(step.to));
    EXPECT_EQ(stateBytes(step.to, step.colour) - stateBytes(step.from, step.colour), step.grows);
  }
  // A version-9 stream holds no element state at all; the version < 10 branch of the read loop
  // below relies on this.
  EXPECT_EQ(stateBytes(9, true), 0u);

  // Every version is written and read back with and without the forced colour flag. Each rows
  // check falls back to untouched for rows that version lacks.
  for (int version : {9, 10, 22, 23, 24, 25, 28, 29, 33, 34, 35, 36, 37}) {
    for (bool colour : {false, true}) {
      SCOPED_TRACE("version " + std::to_string(version) + (colour ? " with" : " without") + " forced colour");
      door->forces.colour = colour;
      HoSaveStream out(nullptr);
      beginVersion(&out, version);
      ASSERT_TRUE(door->serializeBinary(&out));
      auto target = data.hall();
      ESceneElement* read = target->findElement("door");
      HoSaveStream in(nullptr);
      ASSERT_TRUE(openBytes(&in, bytesOf(out), target.get()));
      EXPECT_EQ(in.version, version);
      ASSERT_TRUE(read->serializeBinary(&in));
      EXPECT_TRUE(in.atEnd());
      if (version < 10) {
        // Nothing at all was read: every row keeps the scene file's value.
        expectElementRows(untouched, read, untouched, 0);
        continue;
      }
      expectElementRows(door, read, untouched, version);
      EXPECT_EQ(read->fromTime, door->fromTime);
      // Speed and the animation rows start at version 25. Below that, speed and animateActive keep
      // the scene file's values; from 25 on, animateActive reads back as 1.
      EXPECT_EQ(read->speed, version >= 25 ? door->speed : untouched->speed);
      EXPECT_EQ(read->animateActive, version >= 25 ? 1 : untouched->animateActive);
      // The forced colour flag itself travels in every version from 10 on. The forced colour
      // values need both version 36 or later and the flag.
      EXPECT_EQ(read->forces.colour, colour ? 1 : 0);
      EXPECT_EQ(read->forced.r, version > 35 && colour ? door->forced.r : untouched->forced.r);
    }
  }
}

// A picture element that borrows another element's image stores that link. Restoring it borrows
// the target scene's frame image and keeps the element's own renderable in savedRenderable.
TEST_F(SceneState, RestoringABorrowedPictureBorrowsItAgain) {
  auto source = data.hall();
  ESceneElement* picture = source->findElement("picture");
  picture->imageElement = source->findElement("frame");
  picture->changed = 1;
  HoSaveStream out(nullptr);
  ASSERT_TRUE(out.beginWrite());
  ASSERT_TRUE(picture->serializeBinary(&out));

  auto target = data.hall();
  ESceneElement* frame = target->findElement("frame");
  ESceneElement* restored = target->findElement("picture");
  HoRenderable* framePicture = target->sceneImagePool.allocate();
  HoRenderable* ownPicture = target->sceneImagePool.allocate();
  frame->renderable = framePicture;
  restored->renderable = ownPicture;
  HoSaveStream in(nullptr);
  ASSERT_TRUE(openBytes(&in, bytesOf(out), target.get()));
  ASSERT_TRUE(restored->serializeBinary(&in));
  EXPECT_EQ(restored->imageElement, frame);
  EXPECT_EQ(restored->renderable, framePicture);
  EXPECT_EQ(restored->savedRenderable, ownPicture);
  // Restoring the same state again keeps the element's own picture as the saved one.
  HoSaveStream again(nullptr);
  ASSERT_TRUE(openBytes(&again, bytesOf(out), target.get()));
  ASSERT_TRUE(restored->serializeBinary(&again));
  EXPECT_EQ(restored->savedRenderable, ownPicture);
}

// An element with no particle instance writes no ParticlesElement child in XML, and the binary
// read leaves particleInstance null.
TEST_F(SceneState, AnElementWithoutParticlesStoresNoParticlesElement) {
  auto scene = data.hall();
  ESceneElement* lamp = scene->findElement("lamp");
  HoSaveDocument document(nullptr);
  document.reset("unused");
  ASSERT_TRUE(document.serializeElement(lamp));
  EXPECT_FALSE(document.globalDocument().child("Element").child("ParticlesElement"));
  HoSaveStream out(nullptr);
  ASSERT_TRUE(out.beginWrite());
  ASSERT_TRUE(lamp->serializeBinary(&out));
  auto target = data.hall();
  HoSaveStream in(nullptr);
  ASSERT_TRUE(openBytes(&in, bytesOf(out), target.get()));
  ASSERT_TRUE(target->findElement("lamp")->serializeBinary(&in));
  EXPECT_EQ(target->findElement("lamp")->particleInstance, nullptr);
}

// Records come in this order: the scene, then each changed element unless its no_serialize is 1,
// each followed by its bag entries as R records. Then come script variables as V, signals as A,
// modified groups as G with member names, and X to end.
TEST_F(SceneState, SceneRecordsFollowWhatChanged) {
  auto scene = data.hall();
  HoScriptContext* script = scene->getScriptContext();
  script->getVariable("#score")->value->setNumber(12);
  script->getVariable("#helper")->value->setPointer(EValueKind::Function, script->getFunction("__hash__x1"));
  script->getVariable("#local")->saved = false;
  script->getSignal("quiet");
  // "later" has a delay and "now" is raised, so both get A records; "quiet" has neither.
  script->getSignal("later")->delay = 30;
  script->getSignal("now")->raised = 1;
  ESceneElement* door = scene->findElement("door");
  ESceneElement* lamp = scene->findElement("lamp");
  ESceneElement* knob = scene->findElement("knob");
  door->changed = 1;
  door->properties.get(I("colour"), true)->value.setNumber(5);
  lamp->changed = 1;
  lamp->noSerialize.setNumber(1);
  knob->noSerialize.setNumber(0);  // changed clear: not saved either
  scene->findGroup("spare")->modified = 1;

  HoSaveStream out(nullptr);
  ASSERT_TRUE(out.beginWrite());
  ASSERT_TRUE(scene->serializeBinary(&out));
  // "#scene" is a variable of every scene script; the function variable, the unmarked one, the quiet
  // signal, the element with no_serialize 1 and the unchanged knob are left out.
  const std::vector<std::string> expected = {"S hall", "E door", "R colour", "V #scene", "V #score",
                                             "A later", "A now", "G spare knob", "X"};
  EXPECT_EQ(recordsOf(bytesOf(out)), expected);
}

// With nothing changed, only the scene record, the "#scene" variable and the end record remain.
TEST_F(SceneState, AnUnchangedSceneWritesItsScriptRecordsOnly) {
  auto scene = data.hall();
  HoSaveStream out(nullptr);
  ASSERT_TRUE(out.beginWrite());
  ASSERT_TRUE(scene->serializeBinary(&out));
  const std::vector<std::string> expected = {"S hall", "V #scene", "X"};
  EXPECT_EQ(recordsOf(bytesOf(out)), expected);
}

// The round trip covers a number, a text, an element reference, a time, an array holding a null
// slot, signals, group membership and a bag entry. All of them are resolved against the target
// scene.
TEST_F(SceneState, WholeSceneRoundTripsInBothForms) {
  auto source = data.hall();
  HoScriptContext* script = source->getScriptContext();
  fillElementState(source->findElement("door"), source.get(), 3);
  fillElementState(source->findElement("knob"), source.get(), 4);
  script->getVariable("#score")->value->setNumber(1234567);
  script->getVariable("#name")->value->setText(I("Varno"));
  script->getVariable("#where")->value->setPointer(EValueKind::Element, source->findElement("lamp"));
  script->getVariable("#when")->value->setTime(0x1234567890ull);
  EValueArray* list = script->newArray();
  EValue* first = script->allocateCells(1);
  first->setNumber(1);
  EValue* third = script->allocateCells(1);
  third->setText(I("three"));
  list->add(first);
  // The null slot must come back as null, which keeps the third entry at index 2.
  list->add(nullptr);
  list->add(third);
  script->getVariable("#list")->value->setPointer(EValueKind::Array, list);
  script->getSignal("later")->delay = 30;
  script->getSignal("now")->raised = 1;
  ESceneGroup* crop = source->findGroup("crop_window");
  // The crop group's members are replaced by lamp alone, so restoring must also drop the target's
  // previous member.
  crop->members.freeStorage();
  crop->members.add(source->findElement("lamp"));
  crop->modified = 1;

  auto check = [&](HoScene* target) {
    HoScriptContext* read = target->getScriptContext();
    expectElementRows(source->findElement("door"), target->findElement("door"), nullptr, 37);
    expectElementRows(source->findElement("knob"), target->findElement("knob"), nullptr, 37);
    EXPECT_EQ(read->getVariable("#score")->value->number, 1234567.0f);
    EXPECT_STREQ(read->getVariable("#name")->value->text, "Varno");
    EXPECT_EQ(read->getVariable("#where")->value->asElement(), target->findElement("lamp"));
    EXPECT_EQ(read->getVariable("#when")->value->time, 0x1234567890ull);
    EValueArray* got = read->getVariable("#list")->value->getArray();
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(got->count, 3);
    EXPECT_EQ(got->data[0]->number, 1.0f);
    EXPECT_EQ(got->data[1], nullptr);
    EXPECT_STREQ(got->data[2]->text, "three");
    EXPECT_EQ(read->getSignal("later")->delay, 30);
    EXPECT_EQ(read->getSignal("now")->raised, 1);
    ESceneGroup* group = target->findGroup("crop_window");
    ASSERT_EQ(group->members.count, 1);
    EXPECT_EQ(group->members.data[0], target->findElement("lamp"));
    EXPECT_EQ(group->modified, 1);
    // Group membership is what sets cropElement: lamp, the restored member, points at the scene's
    // "crop_window" element.
    EXPECT_EQ(target->findElement("lamp")->cropElement, target->findElement("crop_window"));
    EXPECT_EQ(target->findElement("door")->properties.get(I("colour"), false)->value.number, 6.0f);
  };

  {
    SCOPED_TRACE("binary");
    HoSaveStream out(nullptr);
    ASSERT_TRUE(out.beginWrite());
    ASSERT_TRUE(source->serializeBinary(&out));
    auto target = data.hall();
    // picture is made a crop member in the target so the test can show that the restore clears the
    // link of an element no longer in the group.
    target->findElement("picture")->cropElement = target->findElement("crop_window");
    HoSaveStream in(nullptr);
    ASSERT_TRUE(in.openReadBytes(out.buffer.data(), out.buffer.size()));
    uint8_t tag = 0;
    const char* name = nullptr;
    // The caller consumes the scene's own tag and name, and the scene's serializeBinary starts at
    // the records after them.
    ASSERT_TRUE(in.serializeByte(&tag) && in.serializeString(&name));
    EXPECT_EQ(tag, 'S');
    EXPECT_STREQ(name, "hall");
    ASSERT_TRUE(target->serializeBinary(&in));
    EXPECT_TRUE(in.atEnd());
    check(target.get());
    // The crop group's old member lost its crop element.
    EXPECT_EQ(target->findElement("picture")->cropElement, nullptr);
  }
  {
    SCOPED_TRACE("XML");
    HoSaveDocument written(nullptr);
    written.reset("unused");
    ASSERT_TRUE(written.serializeScene(source.get()));
    const std::string text = HoSaveDocument::printDocument(written.globalDocument());
    auto target = data.hall();
    target->findElement("picture")->cropElement = target->findElement("crop_window");
    HoSaveDocument read(nullptr);
    ASSERT_TRUE(read.globalDocument().load_string(text.c_str()));
    read.resolving = 1;
    // The reader is placed on the "Scene" node with resolving on before serializeScene runs.
    read.setCurrent(read.globalDocument().child("Scene"));
    ASSERT_TRUE(read.serializeScene(target.get()));
    check(target.get());
    EXPECT_EQ(target->findElement("picture")->cropElement, nullptr);
  }
}

TEST_F(SceneState, RunningEffectsAreNeitherWrittenNorRestored) {
  // The same changed scene written with and without effects on its elements gives the same records and the
  // same document; a scene read from them starts with no effects.
  auto source = data.hall();
  ESceneElement* door = source->findElement("door");
  door->changed = 1;
  // The lambda writes both forms of the same scene, so the two runs can be compared byte for byte
  // and text for text.
  auto write = [&](std::vector<uint8_t>* bytes, std::string* text) {
    HoSaveStream out(nullptr);
    ASSERT_TRUE(out.beginWrite());
    ASSERT_TRUE(source->serializeBinary(&out));
    *bytes = bytesOf(out);
    HoSaveDocument written(nullptr);
    written.reset("unused");
    ASSERT_TRUE(written.serializeScene(source.get()));
    *text = HoSaveDocument::printDocument(written.globalDocument());
  };
  std::vector<uint8_t> plainBytes, effectBytes;
  std::string plainText, effectText;
  write(&plainBytes, &plainText);
  // The effects are added between the two writes, so any difference between the runs could only
  // come from them.
  door->effects.add(new HoEffectRotate(door, 90, 1));
  door->effects.add(new HoEffectWobble(door, 1, 5));
  write(&effectBytes, &effectText);
  EXPECT_EQ(recordsOf(effectBytes), recordsOf(plainBytes));
  EXPECT_EQ(effectText, plainText);

  auto target = data.hall();
  target->findElement("door")->effects.add(new HoEffectWobble(target->findElement("door"), 1, 5));
  // Both the release and the read below happen before the count check, and after them no element
  // may hold an effect.
  target->findElement("door")->releaseResources();  // what a scene does before it restores its state
  HoSaveStream in(nullptr);
  ASSERT_TRUE(in.openReadBytes(effectBytes.data(), effectBytes.size()));
  uint8_t tag = 0;
  const char* name = nullptr;
  ASSERT_TRUE(in.serializeByte(&tag) && in.serializeString(&name));
  ASSERT_TRUE(target->serializeBinary(&in));
  for (int i = 0; i < target->elements.count; i++) EXPECT_EQ(target->elements.data[i]->effects.count, 0);
}

// Records naming a missing target still have their payload consumed, so later records are read
// correctly; the V record after them restores "#after" as 9.
TEST_F(SceneState, RecordsWithoutATargetAreReadPast) {
  auto scene = data.hall();
  HoSaveStream out(nullptr);
  ASSERT_TRUE(out.beginWrite());
  // tagged writes the tag and, when one is given, a name. 'Q' and 'S' get no name, and "#after"
  // still lines up, so the reader reads nothing after these two tags.
  auto tagged = [&](char tag, const char* name) {
    uint8_t t = static_cast<uint8_t>(tag);
    out.serializeByte(&t);
    if (name) out.serializeString(&name);
  };
  EValue number = EValue::makeNumber(9);
  // An R record read before any element has nowhere to go. Its value is read and dropped, and
  // door's bag does not gain "orphan".
  tagged('R', "orphan");  // before any element
  out.serializeValue(&number);
  tagged('P', "orphan");  // no task read yet
  out.serializeValue(&number);
  // The record for an unknown group still declares 2 members, and both names are written so the
  // reader has them to consume.
  tagged('G', "no_such_group");
  int32_t two = 2;
  out.serializeInt(&two);
  const char* member = "door";
  out.serializeString(&member);
  out.serializeString(&member);
  tagged('Q', nullptr);   // unknown: logged, skipped
  tagged('S', nullptr);   // not expected while reading: the same
  tagged('V', "#after");
  out.serializeValue(&number);
  tagged('X', nullptr);

  HoSaveStream in(nullptr);
  ASSERT_TRUE(in.openReadBytes(out.buffer.data(), out.buffer.size()));
  ASSERT_TRUE(scene->serializeBinary(&in));
  EXPECT_TRUE(in.atEnd());
  EXPECT_EQ(scene->getScriptContext()->getVariable("#after")->value->number, 9.0f);
  EXPECT_EQ(scene->findElement("door")->properties.get(I("orphan"), false), nullptr);
  // Both 'Q' and 'S' are logged as unknown serialization types. The second find starts after the
  // first, so two separate messages are required.
  const std::string log = logText();
  size_t first = log.find("Unknown serialization type");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(log.find("Unknown serialization type", first + 1), std::string::npos);
}

// Unlike the records above, an element record for a name the scene lacks stops the load.
// serializeBinary returns false, and the log names the missing element.
TEST_F(SceneState, ARecordOfAMissingElementEndsTheLoad) {
  auto scene = data.hall();
  HoSaveStream out(nullptr);
  ASSERT_TRUE(out.beginWrite());
  uint8_t tag = 'E';
  const char* name = "chandelier";
  out.serializeByte(&tag);
  out.serializeString(&name);
  tag = 'X';
  out.serializeByte(&tag);
  HoSaveStream in(nullptr);
  ASSERT_TRUE(in.openReadBytes(out.buffer.data(), out.buffer.size()));
  EXPECT_FALSE(scene->serializeBinary(&in));
  EXPECT_NE(logText().find("chandelier"), std::string::npos);
}

TEST_F(SceneState, TaskRecordsAreWrittenAndReadBack) {
  auto scene = data.hall();
  HoScriptTask* task = scene->getScriptContext()->getTask("t_open");
  // The task is given the completed state so the written stream carries a T record for it.
  task->state = kTaskCompleted;
  HoSaveStream out(nullptr);
  ASSERT_TRUE(out.beginWrite());
  ASSERT_TRUE(scene->serializeBinary(&out));
  const std::vector<std::string> records = recordsOf(out.buffer);
  const bool written = std::find(records.begin(), records.end(), "T t_open") != records.end();
  EXPECT_TRUE(written);

  // Read back into a fresh scene, the record gives the task its state.
  auto target = data.hall();
  // The fresh task must not already be completed, or the read below would prove nothing.
  ASSERT_NE(target->getScriptContext()->getTask("t_open")->state, kTaskCompleted);
  HoSaveStream in(nullptr);
  ASSERT_TRUE(in.openReadBytes(out.buffer.data(), out.buffer.size()));
  uint8_t tag = 0;
  const char* name = nullptr;
  ASSERT_TRUE(in.serializeByte(&tag) && in.serializeString(&name));  // the scene's own record, read by its owner
  EXPECT_TRUE(target->serializeBinary(&in));
  EXPECT_EQ(target->getScriptContext()->getTask("t_open")->state, kTaskCompleted);
}

TEST_F(SceneState, AnElementNameHeldTwiceRestoresTheFirstInBothForms) {
  // Restoring finds saved elements and group members by name as findElement does: the first element of
  // that name in the scene's list, not a later one of the same name.
  auto source = data.hall();
  ESceneElement* door = source->findElement("door");
  door->changed = 1;
  door->forces.position = 1;
  door->forced.x = 321;
  ESceneGroup* crop = source->findGroup("crop_window");
  crop->members.freeStorage();
  crop->members.add(door);
  crop->modified = 1;

  auto restoredInto = [&](bool binary) {
    auto target = data.hall();
    ESceneElement* first = target->findElement("door");
    // createElement appends the copy after the original, so findElement("door") still returns
    // first.
    ESceneElement* second = target->createElement(first, "door");
    EXPECT_NE(first, second);
    if (binary) {
      HoSaveStream out(nullptr);
      EXPECT_TRUE(out.beginWrite());
      EXPECT_TRUE(source->serializeBinary(&out));
      HoSaveStream in(nullptr);
      EXPECT_TRUE(in.openReadBytes(out.buffer.data(), out.buffer.size()));
      uint8_t tag = 0;
      const char* name = nullptr;
      EXPECT_TRUE(in.serializeByte(&tag) && in.serializeString(&name));
      EXPECT_TRUE(target->serializeBinary(&in));
    } else {
      HoSaveDocument written(nullptr);
      written.reset("unused");
      EXPECT_TRUE(written.serializeScene(source.get()));
      const std::string text = HoSaveDocument::printDocument(written.globalDocument());
      HoSaveDocument read(nullptr);
      EXPECT_TRUE(read.globalDocument().load_string(text.c_str()));
      read.resolving = 1;
      read.setCurrent(read.globalDocument().child("Scene"));
      EXPECT_TRUE(read.serializeScene(target.get()));
    }
    // The forced position goes to the first door only; the second door keeps its own value.
    EXPECT_EQ(first->forced.x, 321.0f);
    EXPECT_NE(second->forced.x, 321.0f);
    ESceneGroup* group = target->findGroup("crop_window");
    EXPECT_EQ(group->members.count, 1);
    if (group->members.count == 1) {
      // Group membership also resolves by name to the first door.
      EXPECT_EQ(group->members.data[0], first);
    }
    // The look-up index lived only for the read.
    EXPECT_EQ(target->restoreIndex, nullptr);
  };
  for (bool binary : {true, false}) {
    SCOPED_TRACE(binary ? "binary" : "XML");
    restoredInto(binary);
  }
}
