// The resource table: getters that never fail, use counts, the three load modes (a file whose time reads 0
// included), image unload and reload around a data-set switch, and the two threads sharing the table.
#include "core/HoResourceManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/HoAtlasTexture.h"
#include "core/HoConfiguration.h"
#include "core/HoFont.h"
#include "core/HoStringTable.h"
#include "core/HoTexture.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"
#include "support/DataFolderTest.h"

namespace {

// A resource that counts its loads and unloads; a load may take a while.
struct CountingResource : HoResource {
  int mode = 1;
  int delayMs = 0;
  std::atomic<int> loads{0};
  std::atomic<int> unloads{0};
  std::atomic<bool> started{false};
  int getLoadMode() override { return mode; }
  void load(HoResourceManager*) override {
    started = true;
    if (delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    loads++;
  }
  void unload(HoResourceManager*) override { unloads++; }
};

class HoResourceManagerTest : public DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    manager = std::make_unique<HoResourceManager>(nullptr);
  }
  void TearDown() override {
    manager.reset();
    DataFolderTest::TearDown();
  }

  void setFileTime(const std::string& relative, int64_t seconds) {
    std::filesystem::last_write_time(
        folder.path() / relative,
        std::chrono::file_clock::from_sys(std::chrono::sys_seconds{std::chrono::seconds{seconds}}));
  }

  CountingResource* add(const char* name, int mode, int kind = HO_RESOURCE_TEXTURE) {
    owned.push_back(std::make_unique<CountingResource>());
    CountingResource* resource = owned.back().get();
    resource->init(manager.get(), name, kind);
    resource->mode = mode;
    manager->insert(resource);
    return resource;
  }

  std::vector<std::unique_ptr<CountingResource>> owned;  // outlives the manager
  std::unique_ptr<HoResourceManager> manager;
};

TEST_F(HoResourceManagerTest, GettersNeverFailAndFindByName) {
  HoTexture* texture = manager->getTexture("data/nothing.png", 0, true);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->kind, HO_RESOURCE_TEXTURE);
  EXPECT_EQ(manager->getTexture("data/nothing.png", 0, true), texture);
  EXPECT_NE(texture->path, texture->name);  // a private copy in the path pool
  EXPECT_STREQ(texture->path, "data/nothing.png");
  manager->acquire(texture);
  EXPECT_EQ(texture->useCount, 1);
  EXPECT_EQ(texture->graphic, nullptr);  // missing file: a resource without data

  HoFont* font = manager->getFont("data/texts/font_9.ktext");
  EXPECT_EQ(font->kind, HO_RESOURCE_FONT);
  EXPECT_EQ(font->face, nullptr);  // not loaded until acquired

  HoConfiguration* missing = manager->getConfiguration("data/missing.cfg", true);
  EXPECT_EQ(missing->useCount, 1);
  EXPECT_EQ(missing->values.count, 0);
  EXPECT_EQ(manager->getConfiguration("data/missing.cfg", true), missing);
  EXPECT_EQ(missing->useCount, 1);  // only a new resource is acquired at creation

  // The volume table was fetched and acquired by the constructor.
  ASSERT_NE(manager->volumes(), nullptr);
  EXPECT_EQ(manager->findResource("data/sounds/volumes.cfg"), manager->volumes());
  EXPECT_EQ(manager->findResource("data/other.png"), nullptr);
}

TEST_F(HoResourceManagerTest, RequiringATextureHidesAnAtlasTextureOfTheSameName) {
  HoAtlasTexture* atlas = manager->getAtlasTexture("ui/button");
  EXPECT_EQ(atlas->kind, HO_RESOURCE_ATLAS_TEXTURE);
  EXPECT_EQ(manager->getAtlasTexture("ui/button"), atlas);
  EXPECT_EQ(manager->getTexture("ui/button", 0, false), atlas);  // any kind without requireTexture
  HoTexture* texture = manager->getTexture("ui/button", 0, true);
  EXPECT_NE(texture, atlas);
  EXPECT_EQ(texture->kind, HO_RESOURCE_TEXTURE);
  EXPECT_EQ(manager->findResource("ui/button"), texture);
  EXPECT_EQ(manager->getTexture("ui/button", 0, false), texture);
  // The atlas texture stays in the table; an atlas getter now makes a third resource.
  HoAtlasTexture* again = manager->getAtlasTexture("ui/button");
  EXPECT_NE(again, atlas);
  EXPECT_EQ(manager->resourceCount(), 1 + 3);  // with the volume table
}

TEST_F(HoResourceManagerTest, LoadModesOverAcquireReleaseAcquire) {
  writeFile("data/present.bin", "x");
  writeFile("data/stamped0.bin", "y");
  setFileTime("data/stamped0.bin", 0);
  struct Case {
    const char* path;
    int mode;
    int loads;  // after acquire, release, acquire
  } cases[] = {
      {"data/present.bin", 0, 0},   // never
      {"data/missing.bin", 2, 2},   // always, even without a file
      {"data/present.bin", 2, 2},
      {"data/missing.bin", 1, 0},   // a missing file never reaches load
      {"data/present.bin", 1, 2},   // the release reset the recorded time
      {"data/stamped0.bin", 1, 2},  // a file whose time reads 0 still loads
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " mode " + std::to_string(c.mode));
    CountingResource* resource = add(c.path, c.mode);
    manager->acquire(resource);
    manager->acquire(resource);  // a second user loads nothing
    manager->release(resource);
    EXPECT_EQ(resource->unloads, 0);
    manager->release(resource);
    EXPECT_EQ(resource->unloads, 1);
    EXPECT_EQ(resource->modificationTime, 0);
    manager->acquire(resource);
    EXPECT_EQ(resource->loads, c.loads);
    EXPECT_EQ(resource->useCount, 1);
  }
}

TEST_F(HoResourceManagerTest, ModeOneSkipsAnUnchangedFileUntilItsTimeChanges) {
  writeFile("data/a.png", "a");
  setFileTime("data/a.png", 1000000);
  CountingResource* resource = add("data/a.png", 1);
  manager->acquire(resource);
  EXPECT_EQ(resource->loads, 1);
  EXPECT_EQ(resource->modificationTime, 1000000);
  resource->acquireData(manager.get());
  EXPECT_EQ(resource->loads, 1);
  setFileTime("data/a.png", 2000000);
  resource->acquireData(manager.get());
  EXPECT_EQ(resource->loads, 2);
  EXPECT_EQ(resource->modificationTime, 2000000);
}

TEST_F(HoResourceManagerTest, ReleaseAtZeroStaysAtZero) {
  CountingResource* resource = add("data/x.png", 2);
  manager->release(resource);
  EXPECT_EQ(resource->useCount, 0);
  EXPECT_EQ(resource->unloads, 1);
  manager->acquire(nullptr);
  manager->release(nullptr);
}

TEST_F(HoResourceManagerTest, DataSetSwitchUnloadsAndReloadsImagesInUseKeepingCounts) {
  writeFile("data/t.png", "t");
  writeFile("data/f.ktext", "f");
  CountingResource* texture = add("data/t.png", 1, HO_RESOURCE_TEXTURE);
  CountingResource* atlas = add("data/a", 2, HO_RESOURCE_ATLAS_TEXTURE);
  CountingResource* font = add("data/f.ktext", 1, HO_RESOURCE_FONT);
  CountingResource* idle = add("data/idle.png", 2, HO_RESOURCE_TEXTURE);
  CountingResource* other = add("data/o.cfg", 2, HO_RESOURCE_CONFIGURATION);
  for (CountingResource* r : {texture, atlas, font, other}) manager->acquire(r);
  manager->acquire(texture);
  manager->unloadTextures();
  EXPECT_EQ(texture->unloads, 1);
  EXPECT_EQ(atlas->unloads, 1);
  EXPECT_EQ(font->unloads, 1);
  EXPECT_EQ(idle->unloads, 0);   // not in use
  EXPECT_EQ(other->unloads, 0);  // not an image
  EXPECT_EQ(texture->modificationTime, 0);
  EXPECT_EQ(texture->useCount, 2);
  manager->reloadChanged();
  EXPECT_EQ(texture->loads, 2);
  EXPECT_EQ(atlas->loads, 2);
  EXPECT_EQ(font->loads, 2);
  EXPECT_EQ(idle->loads, 0);
  EXPECT_EQ(other->loads, 1);
  EXPECT_EQ(texture->useCount, 2);
}

TEST_F(HoResourceManagerTest, ASecondAcquirerWaitsForTheLoadRunningOnTheOtherThread) {
  CountingResource* resource = add("data/slow.png", 2);
  resource->delayMs = 150;
  std::thread loader([&] { manager->acquire(resource); });
  while (!resource->started) std::this_thread::yield();
  manager->acquire(resource);
  EXPECT_EQ(resource->loads, 1);  // the data is there when acquire returns
  loader.join();
  EXPECT_EQ(resource->loads, 1);
  EXPECT_EQ(resource->useCount, 2);
}

TEST_F(HoResourceManagerTest, TwoThreadsShareTheTableAndTheUseCounts) {
  constexpr int kNames = 600;
  auto work = [&](int thread) {
    for (int i = 0; i < kNames; i++) {
      std::string shared = "data/shared_" + std::to_string(i) + ".png";
      std::string own = "data/own_" + std::to_string(thread) + "_" + std::to_string(i) + ".png";
      HoTexture* texture = manager->getTexture(shared.c_str(), 0, true);
      manager->acquire(texture);
      manager->getTexture(own.c_str(), 0, true);
    }
  };
  std::thread other(work, 1);
  work(0);
  other.join();
  EXPECT_EQ(manager->resourceCount(), 1 + 3 * kNames);
  int shared = 0;
  for (HoResource* r = manager->firstResource(); r; r = r->creationNext)
    if (std::string(r->name).rfind("data/shared_", 0) == 0) {
      shared++;
      EXPECT_EQ(r->useCount, 2);
    }
  EXPECT_EQ(shared, kNames);
}

}  // namespace
