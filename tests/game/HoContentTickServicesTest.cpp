// Two services of the content that the lower layers and the tick call: the video step that starts every
// tick (each playing clip's clock advances 10 ms, once), and the particle instances with an explicit depth
// that a scene's draw pass sorts among its elements.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoParticleSystem.h"
#include "core/EContent.h"
#include "game/HoContentTestSupport.h"
#include "host/video/HostVideo.h"
#include "support/VideoClips.h"

namespace {

class ContentTickServices : public LoadedContentTest {
 protected:
  void SetUp() override {
    LoadedContentTest::SetUp();
    writeFile("data/game.cfg", "startup=room1\n");
    writeFile("data/main/scenes.cfg", "x/y/common/hud/hud\na/b/data/scenes/room1/room1\na/b/data/scenes/room2/room2\n");
    loadContent();
    room1 = scene("room1");
    room2 = scene("room2");
    ASSERT_NE(room1, nullptr);
    ASSERT_NE(room2, nullptr);
  }
  ESceneElement* addElement(HoScene* owner, const char* name) {
    ESceneElement* element = owner->elementPool.allocate();
    owner->elements.add(element);
    element->attach(owner, name);
    return element;
  }
  HoParticleSystemInstance* running(ESceneElement* owner, int32_t layer) {
    HoParticleSystemInstance* instance = content->particles.pools()->take(nullptr);
    instance->owner = owner;
    instance->layer = layer;
    content->particles.addRunning(instance);
    return instance;
  }

  HoScene* room1 = nullptr;
  HoScene* room2 = nullptr;
};

TEST_F(ContentTickServices, EveryTickAdvancesEachPlayingClipByTenMillisecondsOnce) {
  ASSERT_EQ(writeSmallClip(folder.path() / "clip.ogv", FlatClip{{{200, 30, 40}}}, 60), "");
  application->videoManager = new HostVideoManager(1);
  HostVideoClip* playing = application->videoManager->createClip(
      HostVideoFileSource::open((folder.path() / "clip.ogv").string().c_str()), HOST_VIDEO_RGB);
  HostVideoClip* paused = application->videoManager->createClip(
      HostVideoFileSource::open((folder.path() / "clip.ogv").string().c_str()), HOST_VIDEO_RGB);
  ASSERT_NE(playing, nullptr);
  ASSERT_NE(paused, nullptr);
  playing->play();
  content->setMainScene(room1);

  for (int i = 0; i < 3; i++) content->tick();
  EXPECT_NEAR(playing->getTimePosition(), 0.03, 1e-9);
  EXPECT_EQ(paused->getTimePosition(), 0.0) << "a paused clip keeps its time";

  // A frame of five logic ticks: the scene passes of each tick leave the clocks alone.
  game->logicTicks = 5;
  content->update();
  EXPECT_NEAR(playing->getTimePosition(), 0.08, 1e-9);
  playing->setPlaybackSpeed(2);
  content->tick();
  EXPECT_NEAR(playing->getTimePosition(), 0.10, 1e-9) << "the clock's speed scales the tick";
  EXPECT_EQ(paused->getTimePosition(), 0.0);
}

TEST_F(ContentTickServices, ATickWithoutVideoManagerRuns) {
  ASSERT_EQ(application->videoManager, nullptr);
  content->setMainScene(room1);
  const int before = content->tickCounter;
  content->tick();
  EXPECT_EQ(content->tickCounter, before + 1);
}

TEST_F(ContentTickServices, DepthParticlesAreTheSceneInstancesWithAnExplicitDepth) {
  ESceneElement* lamp = addElement(room1, "lamp");
  ESceneElement* door = addElement(room2, "door");
  HoParticleSystemInstance* deep = running(lamp, 7);
  running(lamp, -1);  // no explicit depth: drawn after the scene's elements
  running(door, 3);   // another scene's
  running(nullptr, 2);
  HoParticleSystemInstance* front = running(lamp, -5);
  HoParticleSystemInstance* zero = running(lamp, 0);

  EContent* face = content.get();
  HoParticleSystemInstance* instances[8] = {};
  int32_t depths[8] = {};
  ASSERT_EQ(face->depthParticlesOfScene(room1, instances, depths, 8), 3);
  EXPECT_EQ(instances[0], deep);
  EXPECT_EQ(depths[0], 7);
  EXPECT_EQ(instances[1], front);
  EXPECT_EQ(depths[1], -5);
  EXPECT_EQ(instances[2], zero);
  EXPECT_EQ(depths[2], 0);

  // The first `capacity` in running order, and the whole number, so that a caller can make room for all;
  // nothing for a scene without such instances.
  HoParticleSystemInstance* few[3] = {};
  int32_t fewDepths[3] = {};
  ASSERT_EQ(face->depthParticlesOfScene(room1, few, fewDepths, 2), 3);
  EXPECT_EQ(few[0], deep);
  EXPECT_EQ(few[1], front);
  EXPECT_EQ(few[2], nullptr) << "nothing written past the capacity";
  ASSERT_EQ(face->depthParticlesOfScene(room2, instances, depths, 8), 1);
  EXPECT_EQ(depths[0], 3);
  EXPECT_EQ(face->depthParticlesOfScene(scene("hud"), instances, depths, 8), 0);
}

}  // namespace
