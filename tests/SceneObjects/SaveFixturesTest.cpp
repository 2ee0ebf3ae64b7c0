// Saves written by an earlier build, kept in tests/data/save: a content's binary game state, the same
// state as a save folder of XML documents, and a script-object data store. Each must still read into
// the state it was written from; a change that cannot read them has broken players' saves.
// HO_WRITE_SAVE_FIXTURES=1 writes them anew (only when the format changes on purpose).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "SceneObjects/HoSaveDocument.h"
#include "SceneObjects/HoSaveStream.h"
#include "core/XMLDataStore.h"
#include "support/SaveTestScenes.h"

namespace {

// Returns the interned copy of text, used for the string pointers the save code reads and writes,
// such as the music path and the script name.
const char* I(const char* text) { return HoApplication::intern(text); }

// The fixtures live in the source tree, so rewriting them changes the files that every later run
// reads.
const std::string kFolder = std::string(HO_SOURCE_DIR) + "/tests/data/save";
const std::string kBinary = kFolder + "/profile_anna_main.sav";
const std::string kDocument = kFolder + "/profile_anna_main";
const std::string kStore = "progress";

// Only a value beginning with 1 turns writing on; an unset or empty variable, or any other first
// character, leaves the fixtures as they are.
bool writing() {
  const char* flag = std::getenv("HO_WRITE_SAVE_FIXTURES");
  return flag && *flag == '1';
}

// The content's head items of a binary game state, as the content writes them.
struct Head {
  // The default member values are what the fixture holds: the writer keeps them, and the reader
  // compares against a fresh Head.
  HoScene* mainScene = nullptr;
  uint8_t messageShown = 1;
  int32_t messageTotal = 250;
  int32_t messageElapsed = 40;
  const char* music = I("data/music/theme.ogg");
  float musicVolume = 0.8f;

  // One function both writes and reads, depending on the stream. The field order here is the file
  // order, and && stops at the first field that fails.
  bool transfer(HoSaveStream* s) {
    return s->serializeSceneRef(&mainScene) && s->serializeByte(&messageShown) && s->serializeInt(&messageTotal) &&
           s->serializeInt(&messageElapsed) && s->serializeString(&music) && s->serializeFloat(&musicVolume);
  }
};

// The play state of the hall scene that every fixture holds.
void playHall(HoScene* hall) {
  // expectHall compares the door's rows through expectElementRows, so whatever is filled in here
  // must read back unchanged.
  fillElementState(hall->findElement("door"), hall, 1);
  ESceneElement* lamp = hall->findElement("lamp");
  lamp->changed = 1;
  lamp->visible = 0;
  HoScriptContext* script = hall->getScriptContext();
  script->getVariable("#score")->value->setNumber(1234567);
  script->getVariable("#name")->value->setText(I("Anna"));
  // The time needs more than 32 bits, so a truncating read would fail the comparison in
  // expectHall.
  script->getVariable("#when")->value->setTime(0x1122334455ull);
  // A three-entry array of a number, a null slot and an element pointer; the reader must map the
  // element to the knob of its own scene.
  EValueArray* list = script->newArray();
  EValue* cells = script->allocateCells(2);
  cells[0].setNumber(1);
  cells[1].setPointer(EValueKind::Element, hall->findElement("knob"));
  list->add(&cells[0]);
  list->add(nullptr);
  list->add(&cells[1]);
  script->getVariable("#list")->value->setPointer(EValueKind::Array, list);
  script->getSignal("door_opened")->raised = 1;
  script->getSignal("bell")->delay = 150;
  ESceneGroup* crop = hall->findGroup("crop_window");
  // The group is emptied and then given only the lamp; after reading, the lamp's crop element is
  // expected to be the crop window.
  crop->members.freeStorage();
  crop->members.add(lamp);
  crop->modified = 1;
}

// Comparisons run against the separately built read scene, so the knob and the lamp must resolve
// to that scene's elements, not the source's.
void expectHall(HoScene* source, HoScene* read) {
  expectElementRows(source->findElement("door"), read->findElement("door"), nullptr, HoSaveStream::kVersion);
  EXPECT_EQ(read->findElement("lamp")->visible, 0);
  EXPECT_EQ(read->findElement("door")->properties.get(I("colour"), false)->value.number, 4.0f);
  HoScriptContext* script = read->getScriptContext();
  EXPECT_EQ(script->getVariable("#score")->value->number, 1234567.0f);
  EXPECT_STREQ(script->getVariable("#name")->value->text, "Anna");
  EXPECT_EQ(script->getVariable("#when")->value->time, 0x1122334455ull);
  EValueArray* list = script->getVariable("#list")->value->getArray();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, 3);
  EXPECT_EQ(list->data[0]->number, 1.0f);
  EXPECT_EQ(list->data[1], nullptr);
  EXPECT_EQ(list->data[2]->asElement(), read->findElement("knob"));
  EXPECT_EQ(script->getSignal("door_opened")->raised, 1);
  EXPECT_EQ(script->getSignal("bell")->delay, 150);
  ESceneGroup* crop = read->findGroup("crop_window");
  ASSERT_EQ(crop->members.count, 1);
  EXPECT_EQ(crop->members.data[0], read->findElement("lamp"));
  EXPECT_EQ(read->findElement("lamp")->cropElement, read->findElement("crop_window"));
}

class SaveFixtures : public ::testing::Test {
 protected:
  // Builds hall scenes; each call returns a new one, so the written scene and the read scene never
  // share state.
  SaveTestData data;
};

}  // namespace

TEST_F(SaveFixtures, BinaryGameState) {
  auto source = data.hall();
  playHall(source.get());
  if (writing()) {
    HoSaveStream out(nullptr);
    ASSERT_TRUE(out.beginWrite());
    Head head;
    // Written as a reference to the source scene; on reading it must resolve to the scene
    // registered through addKnownScene.
    head.mainScene = source.get();
    ASSERT_TRUE(head.transfer(&out));
    // The scene writes its own record: 'S', its name, its records.
    ASSERT_TRUE(source->serializeBinary(&out));
    ASSERT_TRUE(out.openWrite(kBinary.c_str()) && out.close());
  }
  auto read = data.hall();
  HoSaveStream in(nullptr);
  in.addKnownScene(read.get());
  ASSERT_TRUE(in.openRead(kBinary.c_str())) << in.error();
  EXPECT_EQ(in.version, 37);
  Head head;
  // Starts at 0 so that reading the stored 1 is proven rather than left over from the default.
  head.messageShown = 0;
  ASSERT_TRUE(head.transfer(&in));
  Head expected;
  EXPECT_EQ(head.mainScene, read.get());
  EXPECT_EQ(head.messageShown, expected.messageShown);
  EXPECT_EQ(head.messageTotal, expected.messageTotal);
  EXPECT_EQ(head.messageElapsed, expected.messageElapsed);
  EXPECT_STREQ(head.music, expected.music);
  EXPECT_EQ(head.musicVolume, expected.musicVolume);
  uint8_t tag = 0;
  const char* name = nullptr;
  // On reading, the test takes the 'S' tag and the scene name itself, and the scene's
  // serializeBinary then reads only the records that follow.
  ASSERT_TRUE(in.serializeByte(&tag) && in.serializeString(&name));
  EXPECT_EQ(tag, 'S');
  EXPECT_STREQ(name, "hall");
  ASSERT_TRUE(read->serializeBinary(&in));
  // No bytes may follow the scene's records.
  EXPECT_TRUE(in.atEnd());
  expectHall(source.get(), read.get());
}

TEST_F(SaveFixtures, SaveFolderOfDocuments) {
  auto source = data.hall();
  playHall(source.get());
  if (writing()) {
    // The folder is removed first so that files from an earlier write cannot linger next to the
    // new documents.
    std::filesystem::remove_all(kDocument);
    HoSaveDocument out(nullptr);
    out.reset(kDocument.c_str());
    out.node("CONTENT", [&] {
      out.current().append_attribute("name") = "main";
      HoScene* main = source.get();
      out.serializeSceneRef(&main, "MainScene");
      float volume = 0.8f;
      out.serializeFloat(&volume, "_TargetMusicVolume");
      // An empty SCENES node is written here; the hall's state goes into its own document below.
      out.node("SCENES", [] {});
    });
    // Scene state goes into the hall's own document, picked through sceneDocuments.
    out.setCurrent(out.sceneDocuments["hall"]);
    ASSERT_TRUE(out.serializeScene(source.get()));
    ASSERT_TRUE(out.save());
  }
  auto read = data.hall();
  HoSaveDocument in(nullptr);
  in.addKnownScene(read.get());
  ASSERT_TRUE(in.open(kDocument.c_str(), false));
  HoScene* main = nullptr;
  float volume = 0;
  EXPECT_TRUE(in.node("CONTENT", [&] {
    // keyed reads each value by its key name inside CONTENT.
    in.keyed("MainScene", [&] { in.serializeSceneRef(&main); });
    in.keyed("_TargetMusicVolume", [&] { in.serializeFloat(&volume); });
  }));
  EXPECT_EQ(main, read.get());
  EXPECT_EQ(volume, 0.8f);
  // Reading moves to the Scene node of the hall document before the scene reads its state.
  in.setCurrent(in.sceneDocument("hall")->child("Scene"));
  ASSERT_TRUE(in.current());
  ASSERT_TRUE(in.serializeScene(read.get()));
  expectHall(source.get(), read.get());
}

TEST_F(SaveFixtures, DataStore) {
  if (writing()) {
    XMLDataStore out(kStore.c_str(), kFolder.c_str());
    out.clear();
    // Each value is a prefix, a bar and text; save_revision and timestamp are read back into the
    // store's saveRevision and timestamp fields rather than looked up as keys.
    out.setValue("save_revision", "1|3");
    out.setValue("timestamp", "2|Sat 14:05");
    out.setValue("score", "1|1234567");
    out.setValue("player", "2|Anna");
    out.setValue("door", "4|$hall:door");
    out.setValue("hall", "6|c'hall");
    out.setValue("list.0", "1|1");
    out.setValue("list.2", "4|$hall:knob");
    // The lamp's values go into a child store, which is read back through childStore below.
    out.childStore("lamp")->setValue("visible", "1|0");
    ASSERT_TRUE(out.save());
  }
  XMLDataStore in(kStore.c_str(), kFolder.c_str());
  ASSERT_TRUE(in.load());
  EXPECT_EQ(in.saveVersion, 1);
  EXPECT_EQ(in.saveRevision, 3);
  EXPECT_EQ(in.timestamp, "Sat 14:05");
  struct Key {
    const char* key;
    const char* text;
  } keys[] = {{"score", "1|1234567"}, {"player", "2|Anna"}, {"door", "4|$hall:door"},
              {"hall", "6|c'hall"},   {"list.0", "1|1"},    {"list.2", "4|$hall:knob"}};
  // valueAt gives the stored text for a key, with its prefix included.
  for (const Key& key : keys) EXPECT_STREQ(in.valueAt(in.node.child(key.key)).text(), key.text) << key.key;
  std::unique_ptr<XMLDataStore> lamp = in.childStore("lamp");
  EXPECT_STREQ(lamp->node.child("visible").attribute("data").value(), "1|0");
}
