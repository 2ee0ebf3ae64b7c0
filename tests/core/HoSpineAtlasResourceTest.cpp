// The Spine atlas resource: the half-resolution atlas fallback, one report for a skeleton file that cannot
// be read or parsed (and an empty resource), no report for a missing atlas, loading again on every first
// use, and a name held by another kind of resource never handed out as a skeleton.
#include "core/HoSpineAtlasResource.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/HoApplication.h"
#include "core/HoResourceManager.h"
#include "core/HoTexture.h"
#include "spine/Atlas.h"
#include "spine/SkeletonData.h"
#include "support/DataFolderTest.h"

namespace {

const char* const kAtlas = "page.png\nsize: 8,8\nr\n  xy: 0,0\n  size: 8,8\n";
const char* const kSkeleton = R"({"bones":[{"name":"root"}],"animations":{"first":{}}})";

class HoSpineAtlasResourceTest : public DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    application = std::make_unique<HoApplication>(nullptr);
    application->errorContext = &reports;
    application->errorCallback = [](const char* text, void* context) {
      static_cast<std::vector<std::string>*>(context)->push_back(text);
    };
    manager = application->resourceManager;
  }
  void TearDown() override {
    application.reset();
    DataFolderTest::TearDown();
  }
  HoSpineAtlasResource* acquire(const char* name) {
    HoSpineAtlasResource* resource = manager->getSpineAtlas(name);
    manager->acquire(resource);
    return resource;
  }

  std::unique_ptr<HoApplication> application;
  HoResourceManager* manager = nullptr;
  std::vector<std::string> reports;
};

TEST_F(HoSpineAtlasResourceTest, LoadsTheAtlasAndTheSkeletonBesideIt) {
  writeFile("data/spine/a/a.atlas", kAtlas);
  writeFile("data/spine/a/a.json", kSkeleton);
  HoSpineAtlasResource* resource = manager->getSpineAtlas("data/spine/a/a");
  EXPECT_EQ(resource->kind, HO_RESOURCE_SPINE_ATLAS);
  EXPECT_EQ(resource->atlas, nullptr);  // not acquired by the getter
  EXPECT_EQ(manager->getSpineAtlas("data/spine/a/a"), resource);
  manager->acquire(resource);
  ASSERT_NE(resource->atlas, nullptr);
  ASSERT_NE(resource->skeletonData, nullptr);
  EXPECT_EQ(resource->jsonReader, nullptr);
  EXPECT_EQ(resource->skeletonData->animations[0]->name, "first");
  // The page's texture: the manager's, found or created, not acquired.
  auto* page = static_cast<HoTexture*>(resource->atlas->pages[0]->texture);
  ASSERT_NE(page, nullptr);
  EXPECT_STREQ(page->name, "data/spine/a/page.png");
  EXPECT_EQ(page->useCount, 0);
  EXPECT_TRUE(reports.empty());

  // The last release frees everything; the next first use reads the files again.
  manager->release(resource);
  EXPECT_EQ(resource->atlas, nullptr);
  EXPECT_EQ(resource->skeletonData, nullptr);
  writeFile("data/spine/a/a.json", R"({"bones":[{"name":"root"}],"animations":{"second":{}}})");
  manager->acquire(resource);
  ASSERT_NE(resource->skeletonData, nullptr);
  EXPECT_EQ(resource->skeletonData->animations[0]->name, "second");
  manager->release(resource);
}

TEST_F(HoSpineAtlasResourceTest, AHalfResolutionAtlasStandsInForAMissingOne) {
  writeFile("data/spine/x/x0.5.atlas", kAtlas);
  writeFile("data/spine/x/x.json", kSkeleton);
  HoSpineAtlasResource* resource = acquire("data/spine/x/x");
  ASSERT_NE(resource->atlas, nullptr);
  EXPECT_NE(resource->skeletonData, nullptr);
  manager->release(resource);
}

TEST_F(HoSpineAtlasResourceTest, SkeletonFilesThatCannotBeReadAreReportedOnce) {
  writeFile("data/spine/bad/bad.atlas", kAtlas);
  writeFile("data/spine/bad/bad.json", R"({"bones":[{"name":"root","parent":"sky"}]})");
  writeFile("data/spine/lost/lost.atlas", kAtlas);
  writeFile("data/spine/half/half0.5.atlas", kAtlas);
  writeFile("data/spine/half/half.json", "{");
  HoSpineAtlasResource* bad = acquire("data/spine/bad/bad");
  HoSpineAtlasResource* lost = acquire("data/spine/lost/lost");
  HoSpineAtlasResource* half = acquire("data/spine/half/half");
  HoSpineAtlasResource* none = acquire("data/spine/none/none");
  const std::vector<std::string> expected = {
      "Error parsing animation: data/spine/bad/bad.atlas (bone 'root': parent 'sky' not found before it)",
      "Error parsing animation: data/spine/lost/lost.atlas (Unable to read skeleton file: data/spine/lost/lost.json)",
      "Error parsing animation: data/spine/half/half0.5.atlas (Invalid JSON at line 1, column 2)"};
  EXPECT_EQ(reports, expected);
  for (HoSpineAtlasResource* resource : {bad, lost, half, none}) {
    EXPECT_EQ(resource->atlas, nullptr) << resource->name;
    EXPECT_EQ(resource->skeletonData, nullptr) << resource->name;
    EXPECT_EQ(resource->jsonReader, nullptr) << resource->name;
    manager->release(resource);
  }
  // A missing atlas is not reported; its text stays with the resource for tools.
  EXPECT_EQ(none->lastError, "Unable to read atlas file: data/spine/none/none.atlas");
}

TEST_F(HoSpineAtlasResourceTest, ANameHeldByAnotherKindGetsASkeletonResourceOfItsOwn) {
  HoTexture* texture = manager->getTexture("data/spine/a/a", 0, true);
  HoSpineAtlasResource* resource = manager->getSpineAtlas("data/spine/a/a");
  EXPECT_NE(static_cast<HoResource*>(resource), static_cast<HoResource*>(texture));
  EXPECT_EQ(resource->kind, HO_RESOURCE_SPINE_ATLAS);
  EXPECT_EQ(manager->getSpineAtlas("data/spine/a/a"), resource);
}

}  // namespace
