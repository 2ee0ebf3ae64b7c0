// Profiles and game-state saves over a loaded content "ch1" whose state folder is a fresh temporary
// folder: the ten slots and their list in both forms, deleting and shifting, unreadable lists and saves
// kept aside, unsafe profile names, the binary save with its backup, the XML save through the writer
// thread, and the natives that reach them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "SceneObjects/HoSaveDocument.h"
#include "SceneObjects/HoSaveStream.h"
#include "SceneObjects/HoScene.h"
#include "commands/HoScriptCommands.h"
#include "core/HoAngleTables.h"
#include "core/HoApplication.h"
#include "core/HoGame.h"
#include "core/HoSaveFiles.h"
#include "core/HoSaveSet.h"
#include "game/HoContent.h"
#include "script/HoProfileVariables.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptFunction.h"
#include "script/HoScriptSignal.h"
#include "script/HoScriptTask.h"
#include "support/GameFolderTest.h"
#include "platform/KSystem.h"
#include "support/LogText.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes; a missing file gives an empty string, so comparing it with
// saved bytes or with "keep" fails as a mismatch.
std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every path below `root`, relative to it.
std::set<std::string> treeOf(const fs::path& root) {
  std::set<std::string> out;
  // recursive_directory_iterator throws on a missing root, so a folder that was never made gives
  // an empty set. The unsafe-name test compares trees taken before and after the calls.
  if (!fs::exists(root)) return out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) out.insert(fs::relative(entry.path(), root).string());
  return out;
}

// Each test writes a small game before loading it: a hud scene, two rooms with scripts, a scene
// list and a global script. Each global function wraps one native, so tests drive the natives
// through call() as a script would. The content, application, game, statePath(), stateRoot and
// loadContent used below come from GameFolderTest.
class Saves : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    writeFile("x/y/common/hud/hud.scene", "");
    // The room declares the elements coin and door, which element() and the scripts' $coin reach.
    writeFile("a/b/data/scenes/room/room.scene", "O coin\nW 40\nH 40\nO door\nW 40\nH 40\n");
    // The task take_coin gives the room task state for tasks_data.sav. hide_coin is the change
    // most save tests make, so a loaded state can be told from the start state, where the coin is
    // visible.
    writeFile("a/b/data/scenes/room/room.script",
              "task take_coin $coin {\n  init { enable }\n  on_click { }\n}\n"
              "fun hide_coin {\n  hide $coin\n}\n");
    writeFile("a/b/data/scenes/room2/room2.scene", "O lamp\nW 40\nH 40\nO lid\nW 10\nH 10\n");
    // The task light on $lamp, add_lid to extend it, and hide_lamp, which changes room2 so that an
    // XML save writes its file.
    writeFile("a/b/data/scenes/room2/room2.script",
              "task light $lamp {\n}\nfun add_lid {\n  task_add @light $lid\n}\nfun hide_lamp {\n  hide $lamp\n}\n");
    writeFile("data/ch1/scenes.cfg", "x/y/common/hud/hud\na/b/data/scenes/room/room\na/b/data/scenes/room2/room2\n");
    // init clears ##corrupted, and on_corrupted_profiles_list sets it to 1, so a test can see that
    // the engine called that hook for an unreadable list. sel_11 passes a slot past the ten and is
    // expected to be refused.
    writeFile("data/game.script",
              "init {\n  set ##corrupted 0\n}\n"
              "fun on_corrupted_profiles_list {\n  set ##corrupted 1\n}\n"
              "fun sel_3 {\n  call select_profile 3\n}\nfun sel_11 {\n  call select_profile 11\n}\n"
              "fun check_anna {\n  call check_profile_name ~anna\n}\n"
              "fun save_now {\n  call save_profile\n}\nfun drop_save {\n  call delete_savegame ~ch1\n}\n"
              "fun reset_1 {\n  call reset_profile 1\n}\nfun delete_1 {\n  call delete_profile 1\n}\n"
              "fun scroll_3 {\n  call scroll_inventory 3\n}\nfun load_now {\n  call load_profile\n}\n");
    // The binary form by default; a test that needs the XML form calls config again before load(),
    // because the file is read when the content loads.
    config("");
  }
  // Rewrites game.cfg whole, keeping startup=room ahead of the extra lines.
  void config(const std::string& extra) { writeFile("data/game.cfg", "startup=room\n" + extra); }

  // A fresh application and content "ch1" (or `contentName`), loaded.
  HoContent* load(const char* contentName = "ch1") { return loadContent(contentName); }
  // Slot `slot` named `name` and made current.
  void useProfile(int slot, const char* name) {
    // Naming a slot and setting the profile index global is all that makes a profile current here.
    // The save path is then built from that name: slot 1 "anna" in content ch1 gives
    // profile_anna_ch1.sav, as the tests check.
    content->profiles.slot(slot)->profileName->setText(HoApplication::intern(name));
    content->globals.profileIndexValue->setNumber(static_cast<float>(slot));
  }
  HoScene* scene(const char* name) { return content->findScene(HoApplication::intern(name)); }
  ESceneElement* element(const char* sceneName, const char* name) {
    return scene(sceneName)->findElement(HoApplication::intern(name));
  }
  void call(HoScene* s, const char* function) {
    s->scriptContext->getFunction(HoApplication::intern(function))->call(true, nullptr);
  }
  EValue* global(const char* name) {
    return content->scriptState.globalContext->getVariable(HoApplication::intern(name))->value;
  }
  const char* slotName(int slot) { return content->profiles.slot(slot)->profileName->asText(); }
  // Puts the content in a quiet state with `main` as main and active scene.
  void play(const char* main) {
    // Sets both the main and the active scene, so a save records `main` as the scene that a load
    // restores into targetScene.
    content->setMainScene(scene(main));
    content->activeScene = scene(main);
  }
  void waitForWriter() {
    // Polls up to 500 times, 10 ms apart, about five seconds in all. ASSERT_FALSE returns only
    // from this helper, so a test whose writer never drains records the failure and goes on.
    for (int i = 0; i < 500 && content->saveWriter().isBusy(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(content->saveWriter().isBusy());
  }

};

// ---- profiles ----

TEST_F(Saves, DeletingSlot3Of5MovesTheLaterSlotsUp) {
  // Slots 1 to 5 hold A to E and slot 10 holds J. Deleting slot 3 moves slots 4 to 10 down by one:
  // D goes to 3, E to 4, J to 9, and slots 5 and 10 end empty. Slot 4's #&score of 4 must follow D
  // into slot 3.
  load();
  const char* names[] = {"", "A", "B", "C", "D", "E"};
  for (int i = 1; i <= 5; i++) content->profiles.slot(i)->profileName->setText(HoApplication::intern(names[i]));
  content->profiles.slot(4)->findOrCreate(HoApplication::intern("#&score"))->value->setNumber(4);
  content->profiles.slot(10)->profileName->setText(HoApplication::intern("J"));
  ASSERT_TRUE(content->profiles.deleteProfile(3));
  EXPECT_STREQ(slotName(1), "A");
  EXPECT_STREQ(slotName(2), "B");
  EXPECT_STREQ(slotName(3), "D");
  EXPECT_STREQ(slotName(4), "E");
  EXPECT_EQ(slotName(5), nullptr);
  EXPECT_STREQ(slotName(9), "J");
  EXPECT_EQ(slotName(10), nullptr);
  EXPECT_EQ(content->profiles.slot(3)->findOrCreate(HoApplication::intern("#&score"))->value->number, 4.0f)
      << "the variables move with the name";
  EXPECT_STREQ(global("##profile_name_03")->asText(), "D") << "the names' globals follow the slots";
  // Slots are numbered 1 to 10, so 0 and 11 are refused.
  EXPECT_FALSE(content->profiles.deleteProfile(0));
  EXPECT_FALSE(content->profiles.deleteProfile(11));
}

TEST_F(Saves, BinaryListRoundTripAndCount12FillsTen) {
  load();
  // A list written by hand with 12 slot records.
  HoSaveStream stream(content.get());
  ASSERT_TRUE(stream.beginWrite());
  int32_t index = 2, count = 12;
  ASSERT_TRUE(stream.serializeInt(&index) && stream.serializeInt(&count));
  HoProfileVariables record;
  for (int i = 1; i <= 12; i++) {
    record.profileName->setText(HoApplication::intern(("P" + std::to_string(i)).c_str()));
    ASSERT_TRUE(record.serializeBinary(&stream));
  }
  ASSERT_TRUE(stream.openWrite((statePath() / "profiles.sav").c_str()) && stream.close());
  load();
  for (int i = 1; i <= 10; i++) EXPECT_STREQ(slotName(i), ("P" + std::to_string(i)).c_str());
  EXPECT_EQ(content->profiles.currentProfileSlot(), 2);
  // Written back: 10 slots, read again the same.
  content->profiles.slot(10)->profileName->setText(HoApplication::intern("last"));
  // Writing the list back keeps the old one as profiles.bak and leaves no profiles.temp. Reloading
  // reads "last" in slot 10, so the ten slots read back as they were written.
  ASSERT_TRUE(content->profiles.saveProfilesList());
  load();
  EXPECT_STREQ(slotName(10), "last");
  EXPECT_STREQ(slotName(1), "P1");
  EXPECT_TRUE(fs::exists(statePath() / "profiles.bak")) << "the previous list is kept";
  EXPECT_FALSE(fs::exists(statePath() / "profiles.temp"));
}

TEST_F(Saves, ListOfVersion9IsAcceptedWithoutReading) {
  load();
  HoSaveStream stream(content.get());
  // The list header is written with 9 in place of the default, followed by one stray int.
  // readProfilesList must still return true, keep the slot set by useProfile, leave ##corrupted at
  // 0 and leave the existing save on disk.
  ASSERT_TRUE(stream.beginWrite(9));
  int32_t junk = 77;
  ASSERT_TRUE(stream.serializeInt(&junk));
  ASSERT_TRUE(stream.openWrite((statePath() / "profiles.sav").c_str()) && stream.close());
  std::ofstream(statePath() / "profile_anna_ch1.sav") << "x";
  useProfile(1, "anna");
  EXPECT_TRUE(content->profiles.readProfilesList());
  EXPECT_STREQ(slotName(1), "anna");
  EXPECT_EQ(content->profiles.currentProfileSlot(), 1);
  EXPECT_EQ(global("##corrupted")->number, 0.0f);
  EXPECT_TRUE(fs::exists(statePath() / "profile_anna_ch1.sav"));
}

TEST_F(Saves, UnreadableListIsKeptAsideAndSavesStay) {
  // Each case gives the config to use, how to damage the list, and the list's name on disk in that
  // form.
  struct Case {
    const char* extra;
    std::function<void(const fs::path&)> damage;
    const char* list;
  } cases[] = {
      {"", [](const fs::path& s) { std::ofstream(s / "profiles.sav") << "not a list at all"; }, "profiles.sav"},
      {"serialization.xml=1\n", [](const fs::path& s) { std::ofstream(s / "profiles") << "a file"; }, "profiles"},
      {"serialization.xml=1\n",
       [](const fs::path& s) {
         fs::create_directories(s / "profiles");
         std::ofstream(s / "profiles" / "global.sav") << "PK half written";
       },
       "profiles"},
  };
  // Three damaged lists: a binary profiles.sav that is plain text, an XML list name that is a file
  // rather than a folder, and an XML list folder whose global.sav is not an archive. Every case
  // expects the hook called, no current slot, all ten slots empty, the list renamed to .corrupt,
  // and the saves of two contents left in place.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list + std::string(" ") + c.extra);
    // Each case starts from an empty state folder, so a .corrupt left by the case before cannot
    // pass this case's check.
    fs::remove_all(statePath());
    fs::create_directories(statePath());
    config(c.extra);
    c.damage(statePath());
    std::ofstream(statePath() / "profile_anna_ch1.sav") << "save";
    fs::create_directories(statePath() / "profile_anna_ch2");
    std::ofstream(statePath() / "profile_anna_ch2" / "global.sav") << "save";
    load();
    EXPECT_EQ(global("##corrupted")->number, 1.0f) << "the scripts are told";
    EXPECT_EQ(content->profiles.currentProfileSlot(), 0);
    for (int i = 1; i <= 10; i++) EXPECT_EQ(slotName(i), nullptr);
    EXPECT_TRUE(fs::exists(statePath() / (std::string(c.list) + ".corrupt"))) << "kept aside";
    EXPECT_FALSE(fs::exists(statePath() / c.list));
    EXPECT_TRUE(fs::exists(statePath() / "profile_anna_ch1.sav")) << "no save is removed";
    EXPECT_TRUE(fs::exists(statePath() / "profile_anna_ch2" / "global.sav"));
  }
}

// A list folder holding only a temporary file from a first write that never ended counts as no
// list yet: the hook is not called and nothing is renamed to .corrupt. A folder with a damaged
// global.sav, as in the case above, counts as a corrupt list instead.
TEST_F(Saves, ListFolderWhoseFirstWriteNeverEndedIsANewList) {
  config("serialization.xml=1\n");
  fs::create_directories(statePath() / "profiles");
  std::ofstream(statePath() / "profiles" / "global.sav.123-1.tmp") << "PK half";
  load();
  EXPECT_EQ(global("##corrupted")->number, 0.0f);
  EXPECT_FALSE(fs::exists(statePath() / "profiles.corrupt"));
}

TEST_F(Saves, CollectorsEditionPathsAreInsideCe) {
  // Set before load, so every path is built below CE. The flag is put back at the end of the test.
  game->collectorsEdition = true;
  load();
  useProfile(1, "anna");
  play("room");
  ASSERT_TRUE(content->saves.saveProfile(true));
  EXPECT_TRUE(fs::exists(statePath() / "CE" / "profile_anna_ch1.sav"));
  EXPECT_TRUE(fs::exists(statePath() / "CE" / "profiles.sav"));
  std::set<std::string> top = treeOf(statePath());
  // rfind with position 0 only looks at the start, so a result of 0 means the relative path begins
  // with "CE".
  for (const std::string& path : top) EXPECT_EQ(path.rfind("CE", 0), 0u) << path;
  ASSERT_TRUE(content->profiles.deleteProfileFiles(1));
  EXPECT_FALSE(fs::exists(statePath() / "CE" / "profile_anna_ch1.sav"));
  game->collectorsEdition = false;
}

// Each name holds a separator, a parent step or a newline. The bait files stand where a path built
// from such a name could land, and saving must refuse. drop_save, reset_1 and delete_1 must leave
// the whole tree as it was, except for the profile list files.
TEST_F(Saves, UnsafeProfileNamesTouchNothingOutsideTheirFiles) {
  for (const char* unsafe : {"../x", "a/b", "..", "a\\b", "bad\nname"}) {
    SCOPED_TRACE(unsafe);
    // Wipes stateRoot, not only statePath(), because one bait file, x_ch1.sav, lies beside the
    // state folder.
    fs::remove_all(stateRoot.path());
    fs::create_directories(statePath());
    // Files a path built from the name would reach.
    fs::create_directories(statePath() / "profile_a");
    fs::create_directories(statePath() / "profile_..");
    std::ofstream(statePath() / "profile_a" / "b_ch1.sav") << "keep";
    std::ofstream(statePath() / "profile_.." / "x_ch1.sav") << "keep";
    std::ofstream(stateRoot.path() / "x_ch1.sav") << "keep";
    load();
    useProfile(1, unsafe);
    play("room");
    const std::set<std::string> before = treeOf(stateRoot.path());
    EXPECT_FALSE(content->saves.saveProfile(true));
    call(content->systemScenes.gameScene, "drop_save");
    call(content->systemScenes.gameScene, "reset_1");
    // The unsafe name is set again, so delete_1 runs on it whatever reset_1 left in the slot.
    useProfile(1, unsafe);
    call(content->systemScenes.gameScene, "delete_1");
    std::set<std::string> after = treeOf(stateRoot.path());
    // The profile list may be written by these calls, so its files are left out of the comparison.
    // Paths are relative to stateRoot, which is why they start with "state/".
    for (const char* list : {"state/profiles.sav", "state/profiles.bak"}) after.erase(list);
    EXPECT_EQ(after, before);
    EXPECT_EQ(readBytes(statePath() / "profile_a" / "b_ch1.sav"), "keep");
    EXPECT_EQ(readBytes(stateRoot.path() / "x_ch1.sav"), "keep");
  }
}

// ---- binary saves ----

TEST_F(Saves, FirstSaveDirectSecondMakesTheBackup) {
  // The first save writes profile_anna_ch1.sav with no backup. The second, after hide_coin has
  // changed the room, moves the first save's bytes to .bak and writes different bytes. No .temp is
  // left either time.
  load();
  useProfile(1, "anna");
  play("room");
  const fs::path save = statePath() / "profile_anna_ch1.sav", backup = statePath() / "profile_anna_ch1.bak";
  ASSERT_TRUE(content->saves.saveProfile(true));
  ASSERT_TRUE(fs::exists(save));
  EXPECT_FALSE(fs::exists(backup));
  const std::string first = readBytes(save);
  call(scene("room"), "hide_coin");
  ASSERT_TRUE(content->saves.saveProfile(true));
  EXPECT_EQ(readBytes(backup), first);
  EXPECT_NE(readBytes(save), first);
  EXPECT_FALSE(fs::exists(statePath() / "profile_anna_ch1.temp"));
}

TEST_F(Saves, BinarySaveRestoresSceneElementsAndMainScene) {
  // Run once per form. content.reset() destroys the content, and with it the writer, which writes
  // its queued files, so in the XML round the load that follows reads a finished save.
  for (const char* extra : {"", "serialization.xml=1\n"}) {
    SCOPED_TRACE(extra);
    fs::remove_all(statePath());
    fs::create_directories(statePath());
    config(extra);
    load();
    useProfile(1, "anna");
    play("room2");
    call(scene("room"), "hide_coin");
    ASSERT_FALSE(element("room", "coin")->visible);
    // A message 300 ticks long, advanced 40 ticks, is saved with the state. A fresh load shows no
    // message; loadProfileFile brings it back as active, with duration 300 and elapsed 40.
    content->hudTexts.showMessage("Hi", 300, false);
    for (int i = 0; i < 40; i++) content->hudTexts.updateMessage();
    ASSERT_TRUE(content->saves.saveProfile(true));
    content.reset();  // the writer finishes its files
    load();
    ASSERT_FALSE(content->hudTexts.savedMessage().active);
    // Loading the content reads the list, which gives slot 1 "anna" as current. The scene state
    // stays as the content starts it, coin visible, until loadProfileFile reads the save.
    ASSERT_EQ(content->profiles.currentProfileSlot(), 1) << "the list holds the current slot";
    ASSERT_STREQ(slotName(1), "anna");
    EXPECT_TRUE(element("room", "coin")->visible);
    const std::string path = content->saves.profileSavePath(1);
    ASSERT_TRUE(content->saves.loadProfileFile(path.c_str()));
    EXPECT_EQ(content->targetScene, scene("room2"));
    EXPECT_FALSE(element("room", "coin")->visible);
    EXPECT_EQ(global("##hud_deserialized")->number, 1.0f);
    // The message line goes on where it was: showing, 300 ticks long, 40 of them gone.
    const HoHudTexts::SavedMessage message = content->hudTexts.savedMessage();
    EXPECT_TRUE(message.active);
    EXPECT_EQ(message.duration, 300);
    EXPECT_EQ(message.elapsed, 40);
  }
}

TEST_F(Saves, UnknownTagFailsKeepsTheSaveAsideAndRestoresTheBackup) {
  load();
  useProfile(1, "anna");
  play("room");
  ASSERT_TRUE(content->saves.saveProfile(true));
  const fs::path save = statePath() / "profile_anna_ch1.sav", backup = statePath() / "profile_anna_ch1.bak";
  const std::string good = readBytes(save);
  HoSaveStream stream(content.get());
  // Builds a save as the game writes it, then appends the byte 'Z' as an unknown tag. openWrite
  // with true leaves the good save as .bak, which the next assertion checks. Loading must fail and
  // log "Unknown serialization type", put the backup in the save's place and keep the damaged
  // bytes as .sav.corrupt. A second load then succeeds.
  ASSERT_TRUE(stream.beginWrite() && content->saves.serializeBinary(&stream));
  uint8_t tag = 'Z';
  ASSERT_TRUE(stream.serializeByte(&tag));
  ASSERT_TRUE(stream.openWrite(save.c_str(), true) && stream.close());
  ASSERT_EQ(readBytes(backup), good);
  const std::string bad = readBytes(save);
  load();
  useProfile(1, "anna");
  clearLogBuffer();
  EXPECT_FALSE(content->saves.loadProfileFile(save.c_str()));
  EXPECT_NE(logText().find("Unknown serialization type"), std::string::npos);
  EXPECT_EQ(readBytes(save), good) << "the backup took the save's place";
  EXPECT_EQ(readBytes(statePath() / "profile_anna_ch1.sav.corrupt"), bad) << "the damaged save is kept aside";
  load();
  EXPECT_TRUE(content->saves.loadProfileFile(save.c_str()));
}

// "load_profile" into the content being loaded (made as the content-change thread makes it): a damaged
// save whose backup takes its place drops that content, loads it again and reads the backup; without a
// backup the content is dropped and "corrupted_profile" is raised.
TEST_F(Saves, ADamagedSaveOfTheLoadingContentIsReadFromItsBackupAfterOneReload) {
  // Content ch2 lists the same scenes as ch1, so the same room names and saves work for it.
  writeFile("data/ch2/scenes.cfg", "x/y/common/hud/hud\na/b/data/scenes/room/room\na/b/data/scenes/room2/room2\n");
  const fs::path save = statePath() / "profile_anna_ch2.sav", backup = statePath() / "profile_anna_ch2.bak";
  struct Maker {
    // Installed as HoApplication::contentMaker, so contentChangeThread makes and loads ch2 through
    // this function.
    static EContent* make(HoApplication* app, const char* folder, const char* name) {
      HoContent* made = new HoContent(app, folder, name);
      made->load();
      return made;
    }
  };
  // The maker, the application's current content and its content in waiting are put back however the
  // test ends (the fixture owns the current content).
  struct Restore {
    // A local destructor, so it also runs when an ASSERT returns early. It puts the maker back,
    // deletes any content still waiting in loadedContent and clears currentContent, which points
    // at a content the test does not own.
    ~Restore() {
      HoApplication::contentMaker = maker;
      if (*app) {
        delete (*app)->loadedContent.exchange(nullptr);
        (*app)->currentContent = nullptr;
      }
    }
    HoApplication::ContentMaker maker;
    std::unique_ptr<HoApplication>* app;
  } restore{HoApplication::contentMaker, &application};
  HoApplication::contentMaker = &Maker::make;
  for (bool withBackup : {true, false}) {
    SCOPED_TRACE(withBackup ? "with a backup" : "without a backup");
    fs::remove_all(statePath());
    fs::create_directories(statePath());
    // The saved state of "ch2": the coin hidden, the main scene room2; saved twice, so the backup holds it too.
    load("ch2");
    useProfile(1, "anna");
    play("room2");
    call(scene("room"), "hide_coin");
    ASSERT_TRUE(content->saves.saveProfile(true));
    // Saved twice, so the .bak holds the same state as the save.
    ASSERT_TRUE(content->saves.saveProfile(true));
    ASSERT_TRUE(fs::exists(backup));
    if (!withBackup) fs::remove(backup);
    // Truncates the save and writes bytes that cannot be read as a save.
    std::ofstream(save, std::ios::binary | std::ios::trunc) << "damaged";

    load("ch1");
    useProfile(1, "anna");
    play("room");
    // With ch1 as the current content, contentChangeThread loads ch2 into loadedContent; the
    // assertion checks that a content is waiting.
    application->currentContent = content.get();
    application->contents.add(new EContentInfo{HoApplication::intern("ch2"), HoApplication::intern("ch2")});
    // The thread function is called directly on this thread, so ch2 is made and loaded before the
    // call returns.
    HoApplication::contentChangeThread(const_cast<char*>(HoApplication::intern("ch2")), 0);
    ASSERT_NE(application->loadedContent.load(), nullptr);
    HoScriptContext* script = scene("room")->getScriptContext();
    HoScriptSignal* corrupted = script->getSignal(HoApplication::intern("corrupted_profile"));
    HoScriptSignal* loaded = script->getSignal(HoApplication::intern("profile_loaded"));
    // Counts are cleared so the ones checked below come only from loadProfile.
    corrupted->raised = loaded->raised = 0;
    clearLogBuffer();

    // loadProfile returns true only with a backup. In that case the waiting content is replaced by
    // a new one, fetched again below, whose coin is hidden and whose target is room2;
    // profile_loaded is raised once and "is loaded again" is logged. Without a backup nothing
    // waits, corrupted_profile is raised once and the save is gone. Either way the damaged save
    // stays as .corrupt.
    EXPECT_EQ(content->saves.loadProfile(), withBackup);
    HoContent* loading = HoContent::of(application->loadedContent.load());
    if (withBackup) {
      ASSERT_NE(loading, nullptr) << "the content was loaded again";
      EXPECT_FALSE(loading->findScene(HoApplication::intern("room"))->findElement(HoApplication::intern("coin"))->visible);
      EXPECT_EQ(loading->targetScene, loading->findScene(HoApplication::intern("room2")));
      EXPECT_EQ(corrupted->raised, 0);
      EXPECT_EQ(loaded->raised, 1);
      EXPECT_NE(logText().find("is loaded again"), std::string::npos);
    } else {
      EXPECT_EQ(loading, nullptr) << "the content being loaded is dropped";
      EXPECT_EQ(corrupted->raised, 1);
      EXPECT_EQ(loaded->raised, 0);
      EXPECT_FALSE(fs::exists(save));
    }
    EXPECT_TRUE(fs::exists(statePath() / "profile_anna_ch2.sav.corrupt"));
    // Clears the waiting content after each round, so the next round's contentChangeThread starts
    // with none.
    delete application->loadedContent.exchange(nullptr);
    application->currentContent = nullptr;
  }
}

// "load_profile" while no content is being loaded does nothing: the running content keeps its state, no
// signal is raised, and the save, even a damaged one, is neither read nor touched.
TEST_F(Saves, LoadProfileWithNoContentBeingLoadedDoesNothing) {
  const fs::path save = statePath() / "profile_anna_ch1.sav";
  load();
  useProfile(1, "anna");
  play("room2");
  call(scene("room"), "hide_coin");
  ASSERT_TRUE(content->saves.saveProfile(true));
  const std::string saved = readBytes(save);
  // One round with the real save bytes and one with "damaged". Each round writes the bytes,
  // reloads and calls load_now while no content is waiting. Nothing may change: the coin stays
  // visible, the target and signals stay as they were, the bytes stay and no .corrupt appears.
  for (const std::string& bytes : {saved, std::string("damaged")}) {
    SCOPED_TRACE(bytes == saved ? "a good save" : "a damaged save");
    std::ofstream(save, std::ios::binary | std::ios::trunc) << bytes;
    load();
    useProfile(1, "anna");
    play("room");
    application->currentContent = content.get();
    ASSERT_EQ(application->loadedContent.load(), nullptr);
    HoScriptContext* script = scene("room")->getScriptContext();
    HoScriptSignal* corrupted = script->getSignal(HoApplication::intern("corrupted_profile"));
    HoScriptSignal* loaded = script->getSignal(HoApplication::intern("profile_loaded"));
    corrupted->raised = loaded->raised = 0;
    // Taken before the call, to show that load_now did not set it.
    HoScene* target = content->targetScene;

    call(content->systemScenes.gameScene, "load_now");
    EXPECT_TRUE(element("room", "coin")->visible) << "the running content read nothing";
    EXPECT_EQ(content->targetScene, target);
    EXPECT_EQ(loaded->raised, 0);
    EXPECT_EQ(corrupted->raised, 0);
    EXPECT_EQ(readBytes(save), bytes);
    EXPECT_FALSE(fs::exists(statePath() / "profile_anna_ch1.sav.corrupt"));
    application->currentContent = nullptr;
  }
}

// Two saves leave a .bak, so with the .sav removed the load reads the backup and restores room2.
// Then a stream written with 34 and no body stands in place of the save; it is refused and moved
// to .sav.corrupt.
TEST_F(Saves, MissingSaveLoadsItsBackupAndOldVersionsAreRefused) {
  load();
  useProfile(1, "anna");
  play("room2");
  ASSERT_TRUE(content->saves.saveProfile(true));
  ASSERT_TRUE(content->saves.saveProfile(true));
  const fs::path save = statePath() / "profile_anna_ch1.sav";
  fs::remove(save);
  load();
  EXPECT_TRUE(content->saves.loadProfileFile(save.c_str()));
  EXPECT_EQ(content->targetScene, scene("room2"));

  HoSaveStream old(content.get());
  ASSERT_TRUE(old.beginWrite(34) && old.openWrite(save.c_str()) && old.close());
  load();
  EXPECT_FALSE(content->saves.loadProfileFile(save.c_str()));
  EXPECT_TRUE(fs::exists(statePath() / "profile_anna_ch1.sav.corrupt"));
}

// While closing, with room as the main scene and room2 as the target, the save stores the target,
// and a later load restores targetScene as room2.
TEST_F(Saves, SaveWhileClosingStoresTheTarget) {
  load();
  useProfile(1, "anna");
  play("room");
  content->transitionState = EContent::kClosing;
  content->targetScene = scene("room2");
  ASSERT_TRUE(content->saves.saveProfile(true));
  content->transitionState = EContent::kIdle;
  load();
  ASSERT_TRUE(content->saves.loadProfileFile((statePath() / "profile_anna_ch1.sav").c_str()));
  EXPECT_EQ(content->targetScene, scene("room2"));
}

// Saves are refused with no current profile, when the scene sets #singleplay to 1, and for the
// content "main". The native save_profile writes nothing while closing, although a direct
// saveProfile(true) while closing does write, as the test before shows. Once idle with no target,
// the same native writes the save.
TEST_F(Saves, NoSaveForSingleplayMainContentOrNoProfile) {
  load();
  play("room");
  EXPECT_FALSE(content->saves.saveProfile(true)) << "no profile";
  useProfile(1, "anna");
  scene("room")->scriptContext->getVariable(HoApplication::intern("#singleplay"))->value->setNumber(1);
  EXPECT_FALSE(content->saves.saveProfile(true));
  scene("room")->scriptContext->getVariable(HoApplication::intern("#singleplay"))->value->setNumber(0);
  content->transitionState = EContent::kClosing;
  content->targetScene = scene("room2");
  call(content->systemScenes.gameScene, "save_now");
  EXPECT_FALSE(fs::exists(statePath() / "profile_anna_ch1.sav")) << "save_profile while closing";
  content->transitionState = EContent::kIdle;
  content->targetScene = nullptr;
  call(content->systemScenes.gameScene, "save_now");
  EXPECT_TRUE(fs::exists(statePath() / "profile_anna_ch1.sav"));
  writeFile("data/main/scenes.cfg", "x/y/common/hud/hud\na/b/data/scenes/room/room\n");
  load("main");
  useProfile(1, "anna");
  play("room");
  EXPECT_FALSE(content->saves.saveProfile(true)) << "the content main is never saved";
}

// An unforced save is refused while scripts are waiting or while ##save_disabled is 1. ##paused
// does not stop it, and the save sets ##paused back to 0.
TEST_F(Saves, UnforcedSaveWaitsForQuietPlay) {
  load();
  useProfile(1, "anna");
  play("room");
  content->scriptState.waiting = true;
  EXPECT_FALSE(content->saves.saveProfile(false));
  content->scriptState.waiting = false;
  global("##save_disabled")->setNumber(1);
  EXPECT_FALSE(content->saves.saveProfile(false));
  global("##save_disabled")->setNumber(0);
  global("##paused")->setNumber(1);
  EXPECT_TRUE(content->saves.saveProfile(false));
  EXPECT_EQ(global("##paused")->number, 0.0f);
}

// ---- XML saves and the writer ----

TEST_F(Saves, XmlUnchangedSceneKeepsItsFile) {
  // An XML save writes a set folder. The 20 ms sleep means a rewritten room.sav would get a later
  // write time. The second save changes only room2, so set.2 must hold room.sav with the same
  // bytes and the same time, carried over rather than written again.
  config("serialization.xml=1\n");
  load();
  useProfile(1, "anna");
  play("room");
  call(scene("room"), "hide_coin");
  ASSERT_TRUE(content->saves.saveProfile(true));
  waitForWriter();
  const fs::path folder = statePath() / "profile_anna_ch1";
  // One save is one set of files: the content's, the task states and the scenes that changed (the room by
  // "hide_coin", the global script's scene "game" by its init).
  EXPECT_EQ(treeOf(folder), (std::set<std::string>{"set.1", "set.1/global.sav", "set.1/game.sav", "set.1/room.sav",
                                                    "set.1/tasks_data.sav"}));
  const auto stamp = fs::last_write_time(folder / "set.1" / "room.sav");
  const std::string bytes = readBytes(folder / "set.1" / "room.sav");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  call(scene("room2"), "hide_lamp");
  ASSERT_TRUE(content->saves.saveProfile(true));
  waitForWriter();
  // The next save is the next set, which keeps the file of the room that did not change; the older set
  // is gone.
  EXPECT_FALSE(fs::exists(folder / "set.1"));
  EXPECT_EQ(readBytes(folder / "set.2" / "room.sav"), bytes);
  EXPECT_EQ(fs::last_write_time(folder / "set.2" / "room.sav"), stamp);
  EXPECT_TRUE(fs::exists(folder / "set.2" / "room2.sav"));
  // The XML profile list is a set folder as well; after the two saves it is at set.2.
  EXPECT_TRUE(fs::exists(statePath() / "profiles" / "set.2" / "global.sav"));
}

TEST_F(Saves, XmlGlobalVariablesSetFromASceneScriptAreSaved) {
  config("serialization.xml=1\n");
  // Replaces the room script before load, so the room's only function is found, which sets a
  // global. A save of that change must also write the global script's scene, since the value is
  // read back after a reload.
  writeFile("a/b/data/scenes/room/room.script", "fun found {\n  set ##found_amulet 1\n}\n");
  load();
  useProfile(1, "anna");
  play("room");
  ASSERT_TRUE(content->saves.saveProfile(true));
  waitForWriter();
  // The room's script sets a global variable: it marks the room, and the global script's scene is saved too.
  call(scene("room"), "found");
  ASSERT_TRUE(content->saves.saveProfile(true));
  content.reset();
  load();
  ASSERT_TRUE(content->saves.loadProfileFile(content->saves.profileSavePath(1).c_str()));
  EXPECT_EQ(global("##found_amulet")->number, 1.0f);
}

// A set folder named like a temporary write of a process that no longer runs, holding a damaged
// global.sav. The load must read set.1, log the message that names both folders, and never log
// "damaged". The next save removes the leftover folder and writes set.2.
TEST_F(Saves, ALoadReadsTheLastWholeSaveAndLogsTheOneCutShort) {
  config("serialization.xml=1\n");
  load();
  useProfile(1, "anna");
  play("room2");
  call(scene("room"), "hide_coin");
  ASSERT_TRUE(content->saves.saveProfile(true));
  content.reset();  // the writer finishes its files
  // A later save that a killed game left half written: a set folder of a process that no longer runs (no
  // process id reaches 999999999), whose one file is damaged.
  const fs::path folder = statePath() / "profile_anna_ch1";
  const fs::path cut = folder / "set.999999999-3.tmp";
  fs::create_directories(cut);
  std::ofstream(cut / "global.sav") << "PK half written";
  load();
  clearLogBuffer();
  ASSERT_TRUE(content->saves.loadProfileFile(content->saves.profileSavePath(1).c_str()));
  EXPECT_EQ(content->targetScene, scene("room2"));
  EXPECT_FALSE(element("room", "coin")->visible);
  const std::string log = logText();
  EXPECT_NE(log.find("Save " + folder.string() + ": its newest save was not written whole (" + cut.string() +
                     " was left by a write that did not finish); reading the one before it, " +
                     (folder / "set.1").string()),
            std::string::npos)
      << log;
  // The cut-short write is reported as not written whole, not as a damaged save.
  EXPECT_EQ(log.find("damaged"), std::string::npos) << log;
  // The next save removes what the killed write left.
  play("room");
  ASSERT_TRUE(content->saves.saveProfile(true));
  waitForWriter();
  EXPECT_FALSE(fs::exists(cut));
  EXPECT_TRUE(fs::exists(folder / "set.2" / "global.sav"));
}

// Two jobs for the same path are queued before the writer runs. start then stop writes them, and
// only the later text, "<b/>", is left in the archive.
TEST_F(Saves, TwoQueuedSavesOfOneFileGiveTheSecondText) {
  load();
  const std::string path = (statePath() / "one.sav").string();
  for (const char* text : {"<a/>", "<b/>"}) {
    ZipData* job = new ZipData();
    job->path = path;
    job->text = text;
    job->scene = scene("room");
    content->saveWriter().queue(job);  // queued before the writer runs
  }
  // stop() returns only after every queued job is written, so the file is there when it is read.
  content->saveWriter().start("ch1");
  content->saveWriter().stop();
  std::string text;
  ASSERT_EQ(hoReadSaveArchive(path.c_str(), &text), HoSaveArchiveRead::Read);
  EXPECT_EQ(text, "<b/>");
}

// Thirty loose jobs go through queueZipData. Destroying the content writes every one before
// returning, and each file reads back with its own i.
TEST_F(Saves, DestroyingTheContentWritesEveryQueuedFile) {
  load();
  for (int i = 0; i < 30; i++) {
    ZipData* job = new ZipData();
    job->path = (statePath() / ("f" + std::to_string(i) + ".sav")).string();
    job->text = "<n i=\"" + std::to_string(i) + "\"/>";
    content->queueZipData(job);
  }
  content.reset();
  for (int i = 0; i < 30; i++) {
    std::string text;
    ASSERT_EQ(hoReadSaveArchive((statePath() / ("f" + std::to_string(i) + ".sav")).c_str(), &text),
              HoSaveArchiveRead::Read);
    EXPECT_EQ(text, "<n i=\"" + std::to_string(i) + "\"/>");
  }
}

// Stands in for the writer thread: one job is queued, the scene is marked as saving by hand, and
// another thread writes it after 50 ms. waitWhileSaving must block until that write clears the
// mark, then find the file written and the mark at 0, and log that a load was tried during a save.
TEST_F(Saves, ReaderWaitsForTheSceneBeingWritten) {
  load();
  HoScene* room = scene("room");
  const std::string path = (statePath() / "room.sav").string();
  ZipData* job = new ZipData();
  job->path = path;
  job->text = "<room/>";
  job->scene = room;
  content->saveWriter().queue(job);
  room->saving.store(1);  // as the writer marks the scene of a job it takes
  // The 50 ms delay makes sure the reader is already waiting when the write happens.
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    content->saveWriter().writeNext();
  });
  clearLogBuffer();
  content->saveWriter().waitWhileSaving(room, "ch1");
  std::string text;
  EXPECT_EQ(hoReadSaveArchive(path.c_str(), &text), HoSaveArchiveRead::Read)
      << "the reader went on only once the writer had written the scene's file";
  EXPECT_EQ(text, "<room/>");
  EXPECT_EQ(room->saving.load(), 0);
  // The thread captures locals by reference, so it is joined before they go out of scope; a
  // std::thread destroyed while still joinable ends the program.
  writer.join();
  EXPECT_NE(logText().find("Tryed loading while saving: room"), std::string::npos);
}

// Writing inside a regular file cannot work. stop() drains the queue, counts one failure and logs
// the error. publishSaveFailure then sets ##save_failed to 1, so scripts learn of the failure on
// the game's thread.
TEST_F(Saves, UnwritableJobRaisesTheErrorFlag) {
  load();
  std::ofstream(statePath() / "file") << "x";
  ZipData* job = new ZipData();
  job->path = (statePath() / "file" / "inside.sav").string();  // a folder that is a file
  job->text = "<a/>";
  clearLogBuffer();
  content->queueZipData(job);
  content->saveWriter().stop();
  EXPECT_EQ(content->saveWriter().failures(), 1u);
  EXPECT_NE(logText().find("ERROR: the save writer could not write"), std::string::npos);
  content->saves.publishSaveFailure();
  EXPECT_EQ(global("##save_failed")->number, 1.0f);
}

// ---- natives ----

TEST_F(Saves, NativesSelectCheckAndScroll) {
  // check_profile_name ~anna finds "ANNA" in slot 2 and sets ##duplicated_profile to 1, so the
  // match ignores letter case. Once slot 2 is cleared it sets the flag to 0.
  load();
  content->profiles.slot(2)->profileName->setText(HoApplication::intern("ANNA"));
  useProfile(1, "bob");
  call(content->systemScenes.gameScene, "check_anna");
  EXPECT_EQ(global("##duplicated_profile")->number, 1.0f);
  content->profiles.slot(2)->profileName->clear();
  call(content->systemScenes.gameScene, "check_anna");
  EXPECT_EQ(global("##duplicated_profile")->number, 0.0f);

  // select_profile 11 is out of range and leaves slot 1 current.
  call(content->systemScenes.gameScene, "sel_11");
  EXPECT_EQ(content->profiles.currentProfileSlot(), 1);
  content->profiles.slot(3)->findOrCreate(HoApplication::intern("#&score"))->value->setNumber(33);
  HoScene* room = scene("room");
  EValue slot;
  // Binds a local EValue to the profile variable #&score. After selecting slot 3 it must point at
  // slot 3's variable, which holds 33. deleteAll drops the reference before the local goes out of
  // scope.
  room->addProfileReference(HoApplication::intern("#&score"), &slot);
  call(content->systemScenes.gameScene, "sel_3");
  EXPECT_EQ(content->profiles.currentProfileSlot(), 3);
  HoScriptVariable* bound = slot.asVariable();
  ASSERT_NE(bound, nullptr);
  EXPECT_EQ(bound->value->number, 33.0f);
  room->profileReferences.deleteAll();

  // With a scroll to slot 3 already under way, scroll_3 leaves a speed of 0. From slot 1, scroll_3
  // sets a speed of 0.05 toward slot 3.
  content->inventory.scrollTo(3);
  ASSERT_GT(content->inventory.scrollSpeed(), 0.0f);
  call(content->systemScenes.gameScene, "scroll_3");
  EXPECT_EQ(content->inventory.scrollSpeed(), 0.0f);
  content->inventory.scrollTo(1);
  call(content->systemScenes.gameScene, "scroll_3");
  EXPECT_FLOAT_EQ(content->inventory.scrollSpeed(), 0.05f);
  EXPECT_EQ(content->inventory.scrollTargetSlot(), 3);
}

// After load, each name must resolve in the global context to a function with a native body.
TEST_F(Saves, EveryNativeIsBound) {
  load();
  for (const char* name : {"check_fullscreen_mode", "update_aspect_ratio", "update_hd_graphics", "update_hardware_cursor",
                           "save_settings", "scroll_inventory", "engine_request_hint", "engine_request_glitter_hint",
                           "check_location_tasks", "reset_profile", "delete_profile", "load_profile", "select_profile",
                           "delete_savegame", "load_quicksave", "save_profile", "save_profiles", "check_profile_name"})
    EXPECT_NE(content->scriptState.globalContext->getFunction(HoApplication::intern(name))->nativeBody, nullptr) << name;
}

}  // namespace
