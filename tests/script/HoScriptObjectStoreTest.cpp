// Script objects and their stores: stored value texts, read-back, revisions, refused names, damaged files,
// the upgrade hook, reset and dump, run through the script commands.
#include "support/HoScriptRunSupport.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "core/XMLDataStore.h"
#include "platform/KGame.h"
#include "script/HoScriptObjectSaveManager.h"
#include "support/LogText.h"
#include "support/TempFolder.h"

namespace {

// A game object whose state folder (where stores go by default) is a temporary folder.
class StoreGame : public KGame {
 public:
  // The folder path is copied into the fixed-size statePath buffer with snprintf, which cuts a
  // longer path short rather than writing past the buffer.
  explicit StoreGame(const std::string& folder) { std::snprintf(statePath, sizeof statePath, "%s", folder.c_str()); }
  const char* getGameName() override { return "Store Test"; }
  const char* getSafeGameName() override { return "StoreTest"; }
  const char* getCompanyName() override { return "Varno"; }
  const char* getGameVersion() override { return "1"; }
  // run is empty because the game loop is never started here; the object only supplies names and
  // the state folder.
  void run() override {}
};

// Adds store helpers to the script fixture. Each test gets its own temporary folder, which the
// game uses as its state folder. folder is declared before game, so it is built first and
// folder.str() is valid when game is constructed.
class ObjectStoreTest : public ScriptRunTest {
 protected:
  // Runs an init block of these lines and lets the store worker finish; what was printed and reported.
  std::vector<std::string> run(const std::string& lines) {
    std::vector<std::string> out = runInit(lines);
    // Store writes are queued for a worker. Draining the queue before returning means storedKeys
    // and the file checks see the finished files rather than racing the writer.
    HoScriptObjectSaveManager::drainQueue();
    return out;
  }

  // The keys of a store file in document order, "key=data" for plain keys and "key{...}" for nested
  // stores; "save_version" left out.
  static std::string keysOf(pugi::xml_node node) {
    std::string out;
    // Walks direct children in document order and recurses into nested stores, so the result is
    // one flat line that can be compared with a single string.
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
      // save_version is skipped so the expected strings do not depend on the current save version.
      if (std::strcmp(child.name(), "save_version") == 0) continue;
      if (!out.empty()) out += ' ';
      out += child.name();
      // A type attribute marks a nested store. For example, a child inner with type set and a
      // child x with data 1|7 gives inner{x=1|7}, while a plain key gives key=data.
      if (child.attribute("type"))
        out += "{" + keysOf(child) + "}";
      else
        out += std::string("=") + child.attribute("data").value();
    }
    return out;
  }
  std::string storedKeys(const char* name) {
    // If the load fails, the method returns (unreadable), so a missing or damaged file shows up as
    // a clear mismatch instead of an empty key list.
    XMLDataStore store(name, "");
    if (!store.load()) return "(unreadable)";
    return keysOf(store.node);
  }

  std::string textOf(const EValue* value) {
    std::string out;
    // A null value yields an empty string, so a missing property compares equal to "".
    if (value) context->valueToText(value, out);
    return out;
  }
  // asObject can be null when the variable does not hold an object, so callers assert on it before
  // use.
  HoScriptObject* objectIn(const char* variableName) { return variable(variableName)->asObject(); }

  TempFolder folder;
  StoreGame game{folder.str()};
};

// Each value kind goes through obj_to_store once. Array slots are flattened to name.index keys. An
// object inside a property or an array slot becomes a nested store, as in items.1{y=1|8}.
TEST_F(ObjectStoreTest, ValuesAreStoredAsKindAndText) {
  addElement("lamp");
  addGroup("doors");
  run("  new_object #o\n"
      "  set #o.score 5\n"
      "  set #o.ratio 2.5\n"
      "  set #o.name ~Anna\n"
      "  set #o.list[0] 1\n"
      "  set #o.list[2] 3\n"
      "  set #o.lamp e'lamp\n"
      "  set #o.doors $$doors\n"
      "  set #o.hook &hook\n"
      "  set #o.job @job\n"
      "  set #o.bell !bell\n"
      "  set #o.nothing ?\n"
      "  new_object #inner\n"
      "  set #inner.x 7\n"
      "  set #o.inner #inner\n"
      "  new_object #item\n"
      "  set #item.y 8\n"
      "  set #o.items[1] #item\n"
      "  set #o.items[0] 4\n"
      "  obj_to_store #o progress\n");
  // Kind code, '|' and the text form; the unset slot 1 of list and the none property are not written as
  // values, "is_saved" never.
  EXPECT_EQ(storedKeys("progress"),
            "score=1|5 ratio=1|2.50 name=2|Anna list.0=1|1 list.2=1|3 lamp=4|$room:lamp doors=5|$$doors "
            "hook=9|&room:hook job=10|@room:job bell=11|!room:bell nothing=0|? inner{x=1|7} items.0=1|4 "
            "items.1{y=1|8} save_revision=1|0");
}

TEST_F(ObjectStoreTest, StoredObjectsReadBack) {
  addElement("lamp");
  addGroup("doors");
  run("  new_object #o\n"
      "  set #o.score 5\n  set #o.name ~Anna\n  set #o.list[0] 1\n  set #o.list[2] 3\n"
      "  set #o.lamp e'lamp\n  set #o.doors $$doors\n  set #o.hook &hook\n  set #o.job @job\n  set #o.bell !bell\n"
      "  new_object #inner\n  set #inner.x 7\n  set #o.inner #inner\n"
      "  obj_to_store #o progress\n");
  // obj_to_store writes is_saved back onto the object it stored.
  HoScriptObject* saved = objectIn("#o");
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(textOf(saved->getProperty("is_saved", false)), "1");  // applied once written

  // A successful store_to_obj prints and reports nothing.
  EXPECT_TRUE(run("  new_object #back\n  store_to_obj #back progress\n").empty());
  HoScriptObject* back = objectIn("#back");
  ASSERT_NE(back, nullptr);
  // Each restored property is checked for both its kind and its text, including the save_revision
  // and is_loaded numbers that the load itself adds.
  struct Case {
    const char* property;
    const char* text;
    EValueKind kind;
  } cases[] = {
      {"score", "5", EValueKind::Number},       {"name", "Anna", EValueKind::Text},
      {"lamp", "$room:lamp", EValueKind::Element}, {"doors", "$$doors", EValueKind::Group},
      {"hook", "&room:hook", EValueKind::Function}, {"job", "@room:job", EValueKind::Task},
      {"bell", "!room:bell", EValueKind::Signal},  {"save_revision", "0", EValueKind::Number},
      {"is_loaded", "1", EValueKind::Number},
  };
  for (const Case& c : cases) {
    EValue* value = back->getProperty(c.property, false);
    ASSERT_NE(value, nullptr) << c.property;
    EXPECT_EQ(value->kind, c.kind) << c.property;
    EXPECT_EQ(textOf(value), c.text) << c.property;
  }
  // The same records, not copies.
  EXPECT_EQ(back->getProperty("lamp", false)->asElement(), scene->findElement(HoApplication::intern("lamp")));
  EXPECT_EQ(back->getProperty("hook", false)->asFunction(), function("hook"));
  EXPECT_EQ(back->getProperty("job", false)->asTask(), task("job"));
  // The list keeps its empty slot.
  EValueArray* list = back->getProperty("list", false)->getArray();
  ASSERT_NE(list, nullptr);
  // The count is 3 because the highest stored index is 2, even though only two slots were written.
  ASSERT_EQ(list->count, 3);
  EXPECT_EQ(textOf((*list)[0]), "1");
  EXPECT_EQ((*list)[1], nullptr);
  EXPECT_EQ(textOf((*list)[2]), "3");
  // A nested store comes back as a new anonymous object.
  HoScriptObject* inner = back->getProperty("inner", false)->asObject();
  ASSERT_NE(inner, nullptr);
  EXPECT_NE(inner, objectIn("#inner"));
  // The nested object gets a generated name: o_ plus eight more characters, ten in all.
  EXPECT_EQ(std::strncmp(inner->name, "o_", 2), 0);
  EXPECT_EQ(std::strlen(inner->name), 10u);
  EXPECT_EQ(textOf(inner->getProperty("x", false)), "7");
  // The restore bookkeeping map is empty once the load has finished.
  EXPECT_TRUE(back->restoreMap.empty());
}

TEST_F(ObjectStoreTest, StoredTextsThatCannotBeRestoredGiveNone) {
  addElement("lamp");
  // Written by hand: references to what this scene and content do not have.
  std::ofstream(folder / "odd_store.xml") << "<value>"
                                              "<missing_element data=\"4|$room:chair\"/>"
                                              "<other_scene data=\"4|$cellar:lamp\"/>"
                                              "<group data=\"5|$$nowhere\"/>"
                                              "<scene data=\"6|c'cellar\"/>"
                                              "<item data=\"7|^key\"/>"
                                              "<time data=\"21|0\"/>"
                                              "<stamp data=\"21|4294967301\"/>"
                                              "<no_bar data=\"5\"/>"
                                              "<no_data/>"
                                              "<list.0 data=\"1|1\"/><list2.0 data=\"1|2\"/><list.x data=\"1|9\"/>"
                                              "<far.2000000000 data=\"1|1\"/>"
                                              "</value>";
  // The odd keys do not stop the load; each bad key is handled on its own.
  run("  new_object #o\n  store_to_obj #o odd\n");
  HoScriptObject* object = objectIn("#o");
  // A missing element of an existing scene is a null element reference; everything else is none.
  EXPECT_EQ(object->getProperty("missing_element", false)->kind, EValueKind::Element);
  EXPECT_EQ(object->getProperty("missing_element", false)->pointer, nullptr);
  for (const char* none : {"other_scene", "group", "scene", "item", "time", "no_bar", "no_data"})
    EXPECT_TRUE(object->getProperty(none, false)->isNone()) << none;
  // 4294967301 is 2^32 + 5, so the stamp keeps all 64 bits, while a time text of 0 reads back as
  // none.
  EXPECT_EQ(object->getProperty("stamp", false)->kind, EValueKind::Time);
  EXPECT_EQ(object->getProperty("stamp", false)->time, 4294967301ull);
  // "list2" is an array of its own; an index that is not a number, or absurdly large, is skipped.
  EValueArray* list = object->getProperty("list", false)->getArray();
  EValueArray* list2 = object->getProperty("list2", false)->getArray();
  ASSERT_TRUE(list && list2);
  // list.x is skipped because its index is not a number, so list holds only slot 0. far still
  // becomes an array property, but its huge index leaves it with no slots.
  EXPECT_EQ(list->count, 1);
  EXPECT_EQ(list2->count, 1);
  EXPECT_EQ(textOf((*list2)[0]), "2");
  EXPECT_EQ(object->getProperty("far", false)->getArray()->count, 0);
}

// The revision starts at 0 and rises by one only for saves whose flag is 1. For example, the flags
// 0 1 0 give revision 1, and 1 1 gives 2.
TEST_F(ObjectStoreTest, RevisionCountsSavesThatAskForIt) {
  struct Case {
    const char* flags;  // obj_to_store parameters after the name, one save per entry
    std::vector<const char*> saves;
    const char* revision;
  } cases[] = {
      {"", {"1", "1"}, "2"},
      {"", {"0", "1", "0"}, "1"},
      {"", {"0"}, "0"},
  };
  // Each case writes to its own store name, rev0 to rev2, so no case reads another's file.
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "rev" + std::to_string(n++);
    std::string lines = "  new_object #o\n";
    for (const char* flag : c.saves) lines += "  obj_to_store #o " + name + " " + flag + "\n";
    run(lines);
    EXPECT_EQ(textOf(objectIn("#o")->getProperty("save_revision", false)), c.revision) << name;
    EXPECT_EQ(storedKeys(name.c_str()), std::string("save_revision=1|") + c.revision) << name;
  }
  // A revision that is not a number starts again at 1.
  run("  new_object #o\n  set #o.save_revision ~x\n  obj_to_store #o revtext 1\n");
  EXPECT_EQ(storedKeys("revtext"), "save_revision=1|1");
}

TEST_F(ObjectStoreTest, AnEqualSaveStillWaitingIsQueuedOnce) {
  run("  new_object #o\n");
  HoScriptObject* object = objectIn("#o");
  HoScriptObjectSaveManager* manager = HoScriptObjectSaveManager::instance();
  // Each pass changes score and queues a save that asks for a revision rise, without draining the
  // queue in between, so the saves pile up while the worker is busy.
  for (int i = 1; i <= 200; i++) {
    object->getProperty("score", true)->setNumber(static_cast<float>(i));
    ASSERT_TRUE(queueScriptObjectSave(object, "burst", "", true));
    // At most the one being written and one waiting, which took the newer keys.
    ASSERT_LE(manager->pending(), 2u) << i;
  }
  HoScriptObjectSaveManager::drainQueue();
  // Every save raised the revision; the store holds the last keys.
  EXPECT_EQ(storedKeys("burst"), "score=1|200 save_revision=1|200");
  EXPECT_EQ(textOf(object->getProperty("is_saved", false)), "1");
}

TEST_F(ObjectStoreTest, SceneFolderOnRequest) {
  TempFolder sceneFolder;
  // The scene folder is set to a second temporary folder so the test can tell which folder each
  // file lands in.
  scene->folder = HoApplication::intern(sceneFolder.str().c_str());
  // The argument after the revision flag picks the folder: here 0 1 writes to the scene folder,
  // and there 0 0 writes to the state folder. Each file is named after the store with _store.xml
  // added.
  run("  new_object #o\n  set #o.a 1\n  obj_to_store #o here 0 1\n  obj_to_store #o there 0 0\n");
  run("  new_object #p\n  store_to_obj #p here 1\n");
  EXPECT_TRUE(std::filesystem::exists(sceneFolder / "here_store.xml"));
  EXPECT_FALSE(std::filesystem::exists(folder / "here_store.xml"));
  EXPECT_TRUE(std::filesystem::exists(folder / "there_store.xml"));
  EXPECT_EQ(textOf(objectIn("#p")->getProperty("a", false)), "1");
}

TEST_F(ObjectStoreTest, StoreNamesThatLeaveTheFolderAreRefused) {
  // Texts with dots cannot be written as script words: the names are set directly.
  for (const char* name : {"../up", "a/b", "a\\b", "x..y", ".."}) {
    variable("$name")->setText(HoApplication::intern(name));
    // Both commands run on the refused name, so the checks below cover saving and loading alike.
    run("  new_object #o\n  set #o.a 1\n  obj_to_store #o $name\n  store_to_obj #o $name\n");
    HoScriptObject* object = objectIn("#o");
    EXPECT_EQ(textOf(object->getProperty("is_saved", false)), "0") << name;
    EXPECT_EQ(textOf(object->getProperty("is_loaded", false)), "0") << name;
    // A refused save never creates a save_revision property.
    EXPECT_EQ(object->getProperty("save_revision", false), nullptr) << name;
    EXPECT_NE(logText().find(std::string("store name '") + name + "' cannot be a file name"),
              std::string::npos)
        << name;
  }
  // Nothing was written anywhere near the folder.
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
  // ../up would resolve to this file in the parent folder had it been accepted.
  EXPECT_FALSE(std::filesystem::exists(folder.path().parent_path() / "up_store.xml"));
}

TEST_F(ObjectStoreTest, CommandsWithoutObjectOrNameDoNothing) {
  // The forms tried are: a number in place of an object, a missing store name, a number as the
  // store name, and reset_obj and dump given a number or text. None of these prints or reports
  // anything.
  EXPECT_TRUE(run("  set $n 5\n  obj_to_store $n progress\n  store_to_obj $n progress\n  new_object #o\n"
                  "  obj_to_store #o\n  obj_to_store #o 12\n  store_to_obj #o\n  reset_obj 5\n  dump 5\n  dump ~text\n")
                  .empty());
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
  // #o gets no properties at all, not even is_saved or is_loaded, unlike the refused-name case.
  EXPECT_EQ(objectIn("#o")->properties.list.count, 0);
}

TEST_F(ObjectStoreTest, UnreadableStoreIsKeptAndReplacedByAnEmptyOne) {
  // The file stops before its closing tags, so it cannot be parsed.
  std::ofstream(folder / "broken_store.xml") << "<value><score data=\"1|5\"";
  run("  new_object #o\n  store_to_obj #o broken\n  new_object #p\n  store_to_obj #p fresh\n");
  EXPECT_EQ(textOf(objectIn("#o")->getProperty("is_loaded", false)), "0");
  EXPECT_EQ(objectIn("#o")->getProperty("score", false), nullptr);
  std::stringstream kept;
  // The damaged bytes are kept unchanged in a .bck file next to the store.
  kept << std::ifstream(folder / "broken_store.bck").rdbuf();
  EXPECT_EQ(kept.str(), "<value><score data=\"1|5\"");
  // An empty key list shows that the replacement store now loads, holding nothing.
  EXPECT_EQ(storedKeys("broken"), "");
  // A missing store is made empty too, and the object reports it was not loaded.
  EXPECT_EQ(textOf(objectIn("#p")->getProperty("is_loaded", false)), "0");
  EXPECT_EQ(storedKeys("fresh"), "");
}

TEST_F(ObjectStoreTest, OutdatedStoreCallsTheUpgradeHook) {
  // Without a running content the current save version is 1: a store of version 0 is outdated.
  std::ofstream(folder / "old_store.xml") << "<value><score data=\"1|5\"/><save_version data=\"0\"/></value>";
  std::ofstream(folder / "new_store.xml") << "<value><score data=\"1|6\"/><save_version data=\"1\"/></value>";
  // The upgrade hook takes the object's name and the old and new versions as its three formals.
  ASSERT_TRUE(compile("fun deprecated_save %name %from %to {\n  print upgrade %name %from %to\n}\n"));
  HoScriptObject* object = context->getObject("profile");
  // readObjectFromStore is called directly, without a script line. It still reports success for an
  // outdated store.
  EXPECT_TRUE(readObjectFromStore(object, "old", ""));
  EXPECT_EQ(take(), std::vector<std::string>{"upgrade profile 0 1"});
  // The same object reads a current store: the hook stays silent, and score is replaced by that
  // store's 6.
  EXPECT_TRUE(readObjectFromStore(object, "new", ""));
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(textOf(object->getProperty("score", false)), "6");
}

TEST_F(ObjectStoreTest, ResetEmptiesNestedObjectsAndArrays) {
  // *box holds a value (9), properties, itself, a nested object that points back to it, and an
  // array shared with $list. The reset has to clear all of these without looping on the cycles.
  run("  set *box 9\n  set *box.a 1\n  new_object #n\n  set #n.b 2\n  set *box.n #n\n"
      "  new_object #m\n  set #m.c 3\n  set *box.list[0] #m\n  set *box.list[1] 4\n  set *box.self *box\n"
      "  set #n.back *box\n  set $list *box.list\n  reset_obj *box\n");
  HoScriptObject* object = context->getObject("box");
  EXPECT_EQ(object->properties.list.count, 0);
  EXPECT_EQ(objectIn("#n")->properties.list.count, 0);
  EXPECT_EQ(objectIn("#m")->properties.list.count, 0);
  // The array's slots were set to none before the property went.
  EValueArray* list = variable("$list")->getArray();
  ASSERT_NE(list, nullptr);
  for (int i = 0; i < list->count; i++) EXPECT_TRUE((*list)[i]->isNone());
  // The value slot keeps its value.
  EXPECT_EQ(textOf(&object->value), "9");
}

TEST_F(ObjectStoreTest, DumpLines) {
  // The header counts five properties: score, list, inner, items and grid.
  std::vector<std::string> out = run(
      "  new_object #o\n  set #o.score 5\n  set #o.list[0] 1\n  set #o.list[1] ~b\n"
      "  new_object #n\n  set #n.x 2.5\n  set #o.inner #n\n  set #o.items[1] #n\n  set #o.grid[0][0] 1\n"
      "  dump #o\n");
  // Object names are generated, so they are read back to build the expected lines.
  const std::string o = objectIn("#o")->name, n = objectIn("#n")->name;
  // The number after Array is the highest index, not the slot count: list has slots 0 and 1 and
  // shows 1, and grid has only row 0 and shows 0. The unset slot 0 of items prints nothing. The
  // nested grid row has no header of its own.
  EXPECT_EQ(out, (std::vector<std::string>{
                     "Dumping object: " + o + " (properties: 5) Value: Object: " + o,
                     " - score : 5",
                     " - list : Array (1)",
                     " - -  [0]: 1",
                     " - -  [1]: b",
                     " - inner : Object: " + n,
                     " - - x : 2.50",
                     " - items : Array (1)",
                     " - -  [1] Object:\t" + n,
                     " - - - x : 2.50",
                     " - grid : Array (0)",
                     " - - -  [0]: 1",
                 }));
}

TEST_F(ObjectStoreTest, ObjectsHoldingThemselvesStayFinite) {
  std::vector<std::string> out = run("  new_object #o\n  set #o.self #o\n  set #o.list[0] #o\n  set #o.a 1\n"
                                     "  dump #o\n  obj_to_store #o loop\n");
  const std::string o = objectIn("#o")->name;
  // The self reference is printed by name and not expanded, and the array's self entry prints no
  // properties, so the dump ends.
  EXPECT_EQ(out, (std::vector<std::string>{"Dumping object: " + o + " (properties: 3) Value: Object: " + o,
                                           " - self : Object: " + o, " - list : Array (0)",
                                           " - -  [0] Object:\t" + o, " - a : 1"}));
  // Properties that refer back to the object, self and list, are left out of the store, which
  // keeps only a and the revision.
  EXPECT_EQ(storedKeys("loop"), "a=1|1 save_revision=1|0");
}

TEST_F(ObjectStoreTest, LongTextsAreStoredWholeAndDumpLinesCut) {
  const std::string longText(1200, 'x');
  variable("$long")->setText(HoApplication::intern(longText.c_str()));
  std::vector<std::string> out = run("  new_object #o\n  set #o.t $long\n  dump #o\n  obj_to_store #o long\n");
  // The two lines are the header and the line for t.
  ASSERT_EQ(out.size(), 2u);
  // The dump line keeps only the first 398 characters of the 1200-character text, while the store
  // below keeps all of it.
  EXPECT_EQ(out[1], " - t : " + longText.substr(0, 398));
  EXPECT_EQ(storedKeys("long"), "t=2|" + longText + " save_revision=1|0");
}

TEST_F(ObjectStoreTest, Timestamps) {
  // Number words compile to numbers: the timestamp texts are set directly.
  variable("$ago")->setText(HoApplication::intern("100"));
  variable("$zero")->setText(HoApplication::intern("0"));
  variable("$hundred")->setNumber(100);
  const long long before = static_cast<long long>(std::time(nullptr));
  std::vector<std::string> out = run(
      "  get_timestamp $t\n  get_timestamp_local $l\n  get_time_sec $s $ago\n  set $keep 42\n"
      "  get_time_sec $keep ~soon\n  get_time_sec $keep $zero\n  get_time_sec $keep $hundred\n"
      "  get_time_sec_local $u $t\n");
  const long long after = static_cast<long long>(std::time(nullptr));
  EXPECT_TRUE(out.empty());
  const long long stamp = std::atoll(variable("$t")->text);
  // The stamp is compared with the clock cut to 32 bits: the timestamp text holds seconds wrapped
  // to an unsigned 32-bit value.
  EXPECT_GE(stamp, static_cast<long long>(static_cast<uint32_t>(before)));
  EXPECT_LE(stamp, static_cast<long long>(static_cast<uint32_t>(after)));
  EXPECT_EQ(variable("$t")->kind, EValueKind::Text);
  // The local timestamp may differ from the plain one by at most a second.
  EXPECT_LE(std::llabs(std::atoll(variable("$l")->text) - stamp), 1);
  // Seconds since the timestamp 100.
  EXPECT_GE(variable("$s")->number, static_cast<float>(before - 100 - 1));
  EXPECT_LE(variable("$s")->number, static_cast<float>(after - 100 + 1));
  // $keep keeps 42 when get_time_sec is given the text soon, the text 0, or a number.
  EXPECT_EQ(textOf(variable("$keep")), "42");
  // $u is measured from $t, which was made moments earlier, so at most about a second has passed.
  EXPECT_GE(variable("$u")->number, 0.0f);
  EXPECT_LE(variable("$u")->number, 1.0f);
}

}  // namespace
