// A game killed (SIGKILL) while it saves, over and over, in both forms: at the named moments of a save
// (between two files of an XML save, before the rename that makes its set current and after it; before
// the rename of a binary save or of the profile list), and at random moments. Each run forks a child that
// loads the save the run before left, as a game started again does, and goes on saving: save n puts the
// coin in one of its three places (n % 3: shown in the room, in the bar, or used, a variable of the second
// room) and writes n into every part the save spreads over (a variable of each room, the count of the item
// "tally"). After each kill the parent loads what is on the disk: the coin is in exactly one place, every
// part holds the same n, and n is the save the moment of the kill leaves: the last one written whole
// before a pause ahead of the rename that makes a save current, the one being written after it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "commands/HoScriptCommands.h"
#include "core/HoAngleTables.h"
#include "core/HoApplication.h"
#include "core/HoGame.h"
#include "game/HoContent.h"
#include "game/HoInventoryItem.h"
#include "host/system/HostChildProcess.h"
#include "host/system/HostClock.h"
#include "host/system/HostPausePoint.h"
#include "script/HoProfileVariables.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptFunction.h"
#include "support/DataFolderTest.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

const char* I(const char* text) { return HoApplication::intern(text); }

// A game started in the state folder, profile "anna" current, in the first room.
struct Game {
  explicit Game(const std::string& state) {
    game = new HoGame();
    std::snprintf(game->statePath, sizeof game->statePath, "%s", state.c_str());
    application = new HoApplication(game);
    content = new HoContent(application, "ch1", "ch1");
    content->load();
    content->profiles.slot(1)->profileName->setText(I("anna"));
    content->globals.profileIndexValue->setNumber(1);
    room = content->findScene(I("room"));
    room2 = content->findScene(I("room2"));
    coin = content->findInventoryItem(I("coin"));
    tally = content->findInventoryItem(I("tally"));
    content->setMainScene(room);
    content->activeScene = room;
  }
  ~Game() {
    delete content;
    delete application;
    delete game;
  }
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  EValue* value(HoScene* scene, const char* name) { return scene->scriptContext->getVariable(I(name))->value; }
  bool inBar() const {
    for (int i = 0; i < content->inventory.items().count; i++)
      if (content->inventory.items().data[i] == coin) return true;
    return false;
  }
  // Save n's state: the coin in its place, n everywhere.
  void play(int n) {
    const int place = n % 3;
    room->scriptContext->getFunction(I(place == 0 ? "show_coin" : "hide_coin"))->call(true, nullptr);
    if (place == 1 && !inBar()) content->inventory.addToInventoryBar(coin);
    if (place != 1) content->inventory.removeFromInventoryBar(coin);
    value(room2, "#used")->setNumber(place == 2 ? 1.0f : 0.0f);
    value(room, "#n")->setNumber(static_cast<float>(n));
    value(room2, "#n")->setNumber(static_cast<float>(n));
    tally->totalCount.setNumber(1);
    tally->maxCount.setNumber(1e6f);
    tally->count.setNumber(static_cast<float>(n));
    room->changed = 1;
    room2->changed = 1;
  }
  // The save the game holds: its n, or -1 when its parts disagree or the coin is not in exactly one place.
  int saved() {
    const int n = static_cast<int>(value(room, "#n")->number);
    if (value(room2, "#n")->number != n || tally->count.number != n) return -1;
    const bool shown = room->findElement(I("coin"))->visible != 0, used = value(room2, "#used")->number == 1;
    if (int(shown) + int(inBar()) + int(used) != 1) return -1;
    const int place = shown ? 0 : inBar() ? 1 : 2;
    return place == n % 3 ? n : -1;
  }

  HoGame* game;
  HoApplication* application;
  HoContent* content;
  HoScene* room;
  HoScene* room2;
  HoInventoryItem* coin;
  HoInventoryItem* tally;
};

// One run: the child loads the save, arms `pause` (none: killed at a random moment) and saves n + 1,
// n + 2, ... reporting 's' after each save (written, with `waitWrites`, else only queued) and, at the pause,
// 'P' when the pausing write is of the game's save, 'Q' when it is of the profile list.
struct KillRun {
  std::string state;
  std::string pause;
  bool waitWrites = false;
};

void reportPause(const char* detail, void* user) {
  static_cast<HostChildProcess*>(user)->report(std::strstr(detail, "profile_anna_ch1") ? 'P' : 'Q');
}

int saveForever(void* user, HostChildProcess* self) {
  const KillRun* run = static_cast<const KillRun*>(user);
  Game game(run->state);
  if (!game.content->saves.loadProfileFile(game.content->saves.profileSavePath(1).c_str())) return 3;
  const int first = game.saved();
  if (first < 0) return 4;
  if (!run->pause.empty() && !hostArmPausePoint(run->pause.c_str(), &reportPause, self)) return 5;
  for (int n = first + 1;; n++) {
    game.play(n);
    if (!game.content->saves.saveProfile(true)) return 6;
    if (run->waitWrites)
      while (game.content->saveWriter().isBusy()) hostSleepMs(1);
    else
      hostSleepMs(3);  // the frames between two saves of a game
    self->report('s');
  }
}

class SaveKills : public DataFolderTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    savedFolder = fs::current_path();
    fs::current_path(folder.path());
    registerMainCommandTable();
    buildSineTables();
    writeFile("data/game.cfg", std::string("startup=room\nscenes.paths.inventory=inventory/\n") +
                                   (GetParam() ? "serialization.xml=1\n" : ""));
    writeFile("x/y/common/hud/hud.scene", "");
    writeFile("data/ch1/inventory/inventory.cfg", "coin\ntally\n");
    writeFile("a/b/data/scenes/room/room.scene", "O coin\nW 40\nH 40\n");
    writeFile("a/b/data/scenes/room/room.script",
              "init {\n  set #n 0\n}\nfun show_coin {\n  show $coin\n}\nfun hide_coin {\n  hide $coin\n}\n");
    writeFile("a/b/data/scenes/room2/room2.scene", "O door\nW 40\nH 40\n");
    writeFile("a/b/data/scenes/room2/room2.script", "init {\n  set #n 0\n  set #used 0\n}\n");
    writeFile("data/ch1/scenes.cfg", "x/y/common/hud/hud\na/b/data/scenes/room/room\na/b/data/scenes/room2/room2\n");
  }
  void TearDown() override {
    DataFolderTest::TearDown();
    fs::current_path(savedFolder);
  }

  // Runs the child, kills it at its pause (or, without one, at a random moment) and loads what is left;
  // the save that is loaded is checked against `expected(n0, saves, report)`, where n0 is the save the
  // child started from, `saves` the count of its 's' reports and `report` its pause report (0 without).
  template <class Expected>
  void killAndLoad(const KillRun& run, std::mt19937* random, Expected expected) {
    SCOPED_TRACE("pause '" + run.pause + "'");
    int n0 = 0;
    {
      Game before(run.state);
      ASSERT_TRUE(before.content->saves.loadProfileFile(before.content->saves.profileSavePath(1).c_str()));
      n0 = before.saved();
      ASSERT_GE(n0, 0);
    }
    HostChildProcess child;
    ASSERT_TRUE(child.start(&saveForever, const_cast<KillRun*>(&run)));
    int saves = 0;
    char report = 0, byte = 0;
    if (run.pause.empty()) {
      ASSERT_TRUE(child.waitReport(&byte)) << "the child saved once";
      saves++;
      hostSleepMs(static_cast<int>((*random)() % 30));
    } else {
      // Every pause of the runs below comes within the child's first few saves.
      while (report == 0 && saves < 40 && child.waitReport(&byte)) {
        if (byte == 's') saves++;
        else report = byte;
      }
      if (report == 0) {
        // Still saving after 40 saves, or ended (its pipe closed).
        const int status = saves >= 40 ? -2 : child.wait(nullptr, 5000);
        if (status == -2) child.kill();
        FAIL() << "the child did not reach the pause: "
               << (status == -2 ? std::string("it went on saving") : "it ended with status " + std::to_string(status));
      }
    }
    EXPECT_TRUE(child.kill());
    // Every report sent before the kill, read or not, counts.
    while (child.waitReport(&byte)) saves += byte == 's';

    Game after(run.state);
    ASSERT_TRUE(after.content->saves.loadProfileFile(after.content->saves.profileSavePath(1).c_str()));
    const int n = after.saved();
    EXPECT_GE(n, 0) << "the loaded save is whole: one place for the coin, one save in every part";
    expected(n0, saves, report, n);
    loaded += n >= 0;
    for (const auto& entry : fs::recursive_directory_iterator(run.state)) {
      const std::string path = entry.path().string();
      EXPECT_EQ(path.find(".corrupt"), std::string::npos) << path;
      EXPECT_EQ(path.find(".bck"), std::string::npos) << path;
    }
  }

  fs::path savedFolder;
  int loaded = 0;
};

TEST_P(SaveKills, EveryKillLeavesOneWholeSave) {
  TempFolder state;
  std::mt19937 random(20261216);
  int kills = 0, betweenFiles = 0;
  KillRun run{state.str(), "", true};
  // A pause ahead of the rename that makes a save current leaves the save before it; one after it, the
  // save itself. The pause report tells whose write paused: the game's save ('P'), or the profile list
  // ('Q'), which the binary form writes after the save, and the writer thread before it or after it.
  auto atPause = [](const std::string& point) {
    return [point](int n0, int saves, char report, int n) {
      if (report == 'P') {
        EXPECT_EQ(n, n0 + saves + (point == "set-old" ? 1 : 0)) << point;
      } else if (point == "file-replace") {
        EXPECT_EQ(n, n0 + saves + 1) << point << ", the profile list";
      } else {
        EXPECT_TRUE(n == n0 + saves || n == n0 + saves + 1) << point << ", the profile list: " << n;
      }
    };
  };
  if (GetParam()) {
    // Between two files of an XML save: each pass of the point counted from the child's start, so that
    // the kills fall between every pair of files of its first three saves (four such moments a save, whose
    // files are the content's, the global script's, the two rooms' and the task states).
    for (int i = 0; i < 48; i++) {
      run.pause = "set-file:" + std::to_string(1 + i % 12);
      killAndLoad(run, &random, atPause("set-file"));
      kills++;
      betweenFiles++;
    }
    for (const char* point : {"set-commit", "set-old"})
      for (int i = 1; i <= 6; i++) {
        run.pause = point + (":" + std::to_string(i));
        killAndLoad(run, &random, atPause(point));
        kills++;
      }
  } else {
    for (int i = 1; i <= 8; i++) {
      run.pause = "file-replace:" + std::to_string(i);
      killAndLoad(run, &random, atPause("file-replace"));
      kills++;
    }
  }
  // At random moments, the game saving as fast as it can: the save written last, or the one being written
  // (XML saves queued meanwhile are not yet written).
  run.pause.clear();
  run.waitWrites = false;
  for (int i = 0; i < 12; i++) {
    killAndLoad(run, &random, [xml = GetParam()](int n0, int saves, char, int n) {
      EXPECT_GE(n, xml ? n0 : n0 + saves);
      EXPECT_LE(n, n0 + saves + 1);
    });
    kills++;
  }
  EXPECT_EQ(loaded, kills);
  std::printf("%s: %d kills, %d between two files of a save, %d whole saves loaded\n", GetParam() ? "XML" : "binary",
              kills, betweenFiles, loaded);
}

INSTANTIATE_TEST_SUITE_P(BothForms, SaveKills, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Xml" : "Binary"; });

}  // namespace
