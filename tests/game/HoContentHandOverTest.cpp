// What one content leaves to the next and to the end of the game: a content change waits for the save files
// the current content has queued (the new content reads the profile list and the saves), and closing the
// game calls the current content's global "on_cleanup" before anything goes.
#include <gtest/gtest.h>
#include <filesystem>
#include <memory>
#include <string>

#include "SceneObjects/HoSaveDocument.h"
#include "commands/HoScriptCommands.h"
#include "core/HoAngleTables.h"
#include "core/HoApplication.h"
#include "core/HoGame.h"
#include "core/HoSaveFiles.h"
#include "game/HoContent.h"
#include "platform/KSystem.h"
#include "support/GameFolderTest.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

class HandOver : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    writeFile("a/b/data/scenes/room/room.scene", "O door\nW 40\nH 40\n");
    writeFile("data/ch1/scenes.cfg", "a/b/data/scenes/room/room\n");
    writeFile("data/game.script", "fun on_cleanup {\n  call save_profiles\n}\n");
    writeFile("data/game.cfg", "startup=room\n");
    loadContent();
  }
};

TEST_F(HandOver, FinishingQueuedSavesReturnsOnceEveryFileIsWritten) {
  content->finishQueuedSaves();  // no writer yet: nothing to wait for
  for (int i = 0; i < 40; i++) {
    ZipData* job = new ZipData();
    job->path = (statePath() / ("f" + std::to_string(i) + ".sav")).string();
    job->text = "<n i=\"" + std::to_string(i) + "\"/>";
    content->queueZipData(job);
  }
  content->finishQueuedSaves();
  EXPECT_FALSE(content->saveWriter().isBusy());
  for (int i = 0; i < 40; i++) {
    std::string text;
    ASSERT_EQ(hoReadSaveArchive((statePath() / ("f" + std::to_string(i) + ".sav")).c_str(), &text),
              HoSaveArchiveRead::Read)
        << i;
    EXPECT_EQ(text, "<n i=\"" + std::to_string(i) + "\"/>");
  }
}

TEST_F(HandOver, ClosingTheGameCallsTheGlobalCleanUpOfTheCurrentContent) {
  ASSERT_FALSE(fs::exists(statePath() / "profiles.sav"));
  application->currentContent = content.release();
  game->application = application.release();
  EXPECT_TRUE(game->shutdown());
  EXPECT_EQ(game->application, nullptr);
  // "on_cleanup" wrote the profile list while the content was still there.
  EXPECT_TRUE(fs::exists(statePath() / "profiles.sav"));
}

}  // namespace
