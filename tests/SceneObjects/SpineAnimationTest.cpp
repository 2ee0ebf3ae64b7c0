// Skeletal animation on elements, on the hand-made arm skeleton: loading through the shared atlas resource,
// bone poses and elements that follow bones against transforms computed by hand, commands given before
// loading, slot visibility, cross-fades set through the element's animation, the timing of end-of-animation
// closures, the fade-in after resources come back, and the element and scene-file hooks that make, load,
// copy and drop animations.
#include "SceneObjects/Spine/SpineBase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "core/HoApplication.h"
#include "core/HoBuiltinNames.h"
#include "core/HoResourceManager.h"
#include "core/HoSpineAtlasResource.h"
#include "core/HoTexture.h"
#include "script/HoScriptClosure.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptFunction.h"
#include "script/HoScriptTask.h"
#include "support/DataFolderTest.h"

namespace {

float num(const EValue& value) { return value.kind == EValueKind::Number ? value.number : NAN; }

class SpineAnimationTest : public DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    const std::filesystem::path fixture = std::filesystem::path(HO_SOURCE_DIR) / "tests/data/spine/data/spine/arm";
    std::filesystem::create_directories(folder.path() / "data/spine/arm");
    for (const char* file : {"arm.atlas", "arm.json"})
      std::filesystem::copy_file(fixture / file, folder.path() / "data/spine/arm" / file);
    application = std::make_unique<HoApplication>(nullptr);
    scriptContext = std::make_unique<HoScriptContext>(nullptr, nullptr);
  }
  void TearDown() override {
    animations.clear();
    scriptContext.reset();
    application.reset();
    DataFolderTest::TearDown();
  }
  SpineAnimation* make(const char* name = "arm") {
    animations.emplace_back(makeSpineAnimation(name, "room"));
    return animations.back().get();
  }
  // A loaded animation with its textures acquired, at the origin.
  SpineAnimation* ready(const char* name = "arm") {
    SpineAnimation* animation = make(name);
    EXPECT_TRUE(animation->loadSkeleton());
    animation->acquireResources();
    animation->x = animation->y = 0;
    return animation;
  }
  static void ticks(SpineAnimation* animation, int count) {
    for (int i = 0; i < count; i++) animation->update(0.01f);
  }
  static skel::Bone& bone(SpineAnimation* animation, const char* name) { return *animation->skeleton->findBone(name); }
  // A closure of an empty script, with nothing to run.
  HoScriptClosure* newClosure() {
    return new HoScriptClosure(scriptContext.get(), nullptr, nullptr, nullptr, nullptr, false);
  }

  std::unique_ptr<HoApplication> application;
  std::unique_ptr<HoScriptContext> scriptContext;
  std::vector<std::unique_ptr<SpineAnimation>> animations;
};

TEST_F(SpineAnimationTest, LoadsThroughOneSharedAtlasResource) {
  SpineAnimation* a = make();
  EXPECT_EQ(a->getAtlasPath(), "data/spine/arm/arm.atlas");
  EXPECT_EQ(a->getJsonPath(), "data/spine/arm/arm.json");
  EXPECT_EQ(a->ownerName, "room");
  EXPECT_FLOAT_EQ(a->x, -500);
  EXPECT_FALSE(a->loaded);
  ASSERT_TRUE(a->loadSkeleton());
  EXPECT_TRUE(a->loaded);
  EXPECT_EQ(a->currentAnimation->name, "wave");
  EXPECT_EQ(a->skeleton->skin, a->skeletonData->skins[0].get());
  EXPECT_EQ(a->state->getCurrent(0), nullptr);  // nothing plays until asked
  HoSpineAtlasResource* resource = a->atlasResource;
  ASSERT_NE(resource, nullptr);
  EXPECT_STREQ(resource->name, "data/spine/arm/arm");
  EXPECT_EQ(resource->useCount, 1);

  SpineAnimation* b = make();
  ASSERT_TRUE(b->loadSkeleton());
  EXPECT_EQ(b->atlasResource, resource);
  EXPECT_EQ(resource->useCount, 2);
  EXPECT_EQ(b->skeletonData, a->skeletonData);
  EXPECT_NE(b->skeleton, a->skeleton);

  // The page texture is the resource manager's, made while the atlas was read and acquired only by users.
  auto* page = static_cast<HoTexture*>(a->atlas->pages[0]->texture);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(HoResourceManager::current()->findResource("data/spine/arm/arm.png"), page);
  EXPECT_EQ(page->useCount, 0);
  a->acquireResources();
  a->acquireResources();  // a second acquire while active takes nothing more
  b->acquireResources();
  EXPECT_EQ(page->useCount, 2);
  a->releaseResources();
  a->releaseResources();  // a second release takes nothing more
  EXPECT_EQ(page->useCount, 1);
  EXPECT_FALSE(a->active);

  animations.clear();
  EXPECT_EQ(resource->useCount, 0);
  EXPECT_EQ(resource->skeletonData, nullptr);
}

TEST_F(SpineAnimationTest, SkeletonsThatCannotPlayDoNotLoad) {
  writeFile("data/spine/still/still.atlas", "p.png\nsize: 4,4\n");
  writeFile("data/spine/still/still.json", R"({"bones":[{"name":"root"}],"skins":{"default":{}}})");
  writeFile("data/spine/bare/bare.atlas", "p.png\nsize: 4,4\n");
  writeFile("data/spine/bare/bare.json", R"({"bones":[{"name":"root"}],"animations":{"a":{}}})");
  for (const char* name : {"missing", "still", "bare"}) {
    SpineAnimation* animation = make(name);
    EXPECT_FALSE(animation->loadSkeleton()) << name;
    EXPECT_FALSE(animation->loaded) << name;
  }
}

TEST_F(SpineAnimationTest, BonePosesAndFollowingElementsAgainstHandComputedTransforms) {
  SpineAnimation* arm = ready();
  arm->x = 100;
  arm->y = 200;
  arm->scaleX = 2;
  ESceneElement follower;
  follower.attach(nullptr, "follower");
  arm->attachElement(&follower, "lower");
  ASSERT_TRUE(arm->setAnimation("wave", false, -1));
  ticks(arm, 51);
  // Local pose at 0.51 s: upper turned 90 x 0.51; lower moved back from 10 by 10 x 0.02 (keys at 0.5 and 1).
  EXPECT_NEAR(bone(arm, "upper").rotation, 45.9f, 1e-3);
  EXPECT_NEAR(bone(arm, "lower").x, 49.8f, 1e-3);
  // The follower was placed from the world transform of the pose at 0.50 s: upper at 45 degrees with the
  // root scaled (2, 1), so lower (50, 0) lies at (50 x 2 cos 45, 50 x 2 sin 45) = (70.7107, 70.7107), y
  // pointing down on screen; plus the position (100, 200) and lower's offset from its setup x (50 - 40).
  EXPECT_NEAR(num(follower.x), 180.7107f, 2e-3);
  EXPECT_NEAR(num(follower.y), 129.2893f, 2e-3);
  EXPECT_NEAR(num(follower.angle), 45, 1e-3);

  // "swap" puts upper where lower stood in the draw order: the follower now follows upper's bone.
  ASSERT_TRUE(arm->setAnimation("swap", false, -1));
  ticks(arm, 2);
  EXPECT_EQ(arm->skeleton->drawOrder[2]->data->name, "upper");
  EXPECT_NEAR(num(follower.x), 100, 1e-3);
  EXPECT_NEAR(num(follower.y), 200, 1e-3);
  EXPECT_NEAR(num(follower.angle), 0, 1e-3);
  arm->detachElement(&follower);
  EXPECT_EQ(arm->attachedElements.count, 0);
  EXPECT_EQ(arm->attachedIndices.count, 0);
}

TEST_F(SpineAnimationTest, CommandsGivenBeforeLoadingRunAtTheFirstActiveUpdateInOrder) {
  SpineAnimation* arm = make();
  EXPECT_TRUE(arm->setAnimation("wave", false, -1));
  EXPECT_TRUE(arm->setAnimation("rest", true, -1));
  EXPECT_TRUE(arm->showSlot("lower", false));
  EXPECT_TRUE(arm->setMix("wave", "rest", 0.3f));
  EXPECT_TRUE(arm->mixAll(0.7f));
  EXPECT_TRUE(arm->showParentSlot("skin", true));
  EXPECT_EQ(arm->deferredCommands.size(), 6u);
  // Refused before loading.
  EXPECT_FALSE(arm->setSkin("default"));
  EXPECT_FALSE(arm->setSpeed(2));
  EXPECT_FALSE(arm->rotateSlot("upper", 5));
  EXPECT_FALSE(arm->setMixAnimations(nullptr, nullptr, 1));

  ASSERT_TRUE(arm->loadSkeleton());
  arm->update(0.01f);  // not active yet: nothing runs
  EXPECT_EQ(arm->deferredCommands.size(), 6u);
  EXPECT_EQ(arm->state->getCurrent(0), nullptr);
  arm->acquireResources();
  arm->update(0.01f);
  EXPECT_TRUE(arm->deferredCommands.empty());
  const skel::TrackEntry* entry = arm->state->getCurrent(0);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->animation->name, "rest");
  EXPECT_TRUE(entry->loop);
  EXPECT_TRUE(entry->started);
  EXPECT_TRUE(arm->loop);
  EXPECT_EQ(arm->currentAnimation->name, "rest");
  EXPECT_TRUE(arm->hiddenSlots["lower"]);
  EXPECT_TRUE(arm->hiddenSlots["skin"]);
  const skel::Animation* wave = arm->skeletonData->findAnimation("wave");
  const skel::Animation* rest = arm->skeletonData->findAnimation("rest");
  // The later mix-all replaced the single mix.
  EXPECT_FLOAT_EQ(arm->stateData->getMix(wave, rest), 0.7f);
  EXPECT_FLOAT_EQ(arm->stateData->getMix(rest, wave), 0.7f);
  EXPECT_FLOAT_EQ(arm->stateData->getMix(rest, rest), 0.0f);
}

TEST_F(SpineAnimationTest, SlotVisibilityRotationSkinAndSpeed) {
  SpineAnimation* arm = ready();
  EXPECT_FALSE(arm->showSlot("elbow", false));
  EXPECT_TRUE(arm->showSlot("upper", false));
  EXPECT_TRUE(arm->hiddenSlots["upper"]);
  EXPECT_TRUE(arm->showSlot("upper", true));
  EXPECT_FALSE(arm->hiddenSlots["upper"]);
  // The flag means hide: the slot and the slots whose bones hang below a bone of that name.
  EXPECT_TRUE(arm->showParentSlot("upper", true));
  EXPECT_TRUE(arm->hiddenSlots["upper"]);
  EXPECT_TRUE(arm->hiddenSlots["lower"]);
  EXPECT_FALSE(arm->hiddenSlots["skin"]);
  EXPECT_TRUE(arm->showParentSlot("upper", false));
  EXPECT_FALSE(arm->hiddenSlots["lower"]);
  EXPECT_TRUE(arm->showParentSlot("nothing", true));
  arm->showAllSlots(false);
  for (const char* slot : {"skin", "upper", "lower"}) EXPECT_TRUE(arm->hiddenSlots[slot]) << slot;

  EXPECT_FALSE(arm->rotateSlot("elbow", 5));
  EXPECT_TRUE(arm->rotateSlot("lower", 15));
  EXPECT_FLOAT_EQ(arm->skeletonData->bones[2].rotation, 15);
  arm->skeleton->setToSetupPose();
  EXPECT_FLOAT_EQ(bone(arm, "lower").rotation, 15);

  EXPECT_FALSE(arm->setSkin("winter"));
  EXPECT_TRUE(arm->setSkin("default"));
  EXPECT_TRUE(arm->setSpeed(2));
  EXPECT_FLOAT_EQ(arm->state->timeScale, 2);
  EXPECT_FALSE(arm->setAnimation("jump", false, -1));
}

TEST_F(SpineAnimationTest, CrossFadesSetThroughTheElementAreHalfWayAtTheirMidpoint) {
  SpineAnimation* arm = ready();
  // Known names set the mix, yet the answer is false.
  EXPECT_FALSE(arm->setMix("wave", "rest", 0.2f));
  EXPECT_FALSE(arm->setMix("wave", "jump", 0.2f));
  ASSERT_TRUE(arm->setAnimation("wave", false, -1));
  ticks(arm, 50);
  ASSERT_TRUE(arm->setAnimation("rest", false, -1));
  ticks(arm, 10);
  // Wave at 0.6 s turns upper 54 degrees, rest holds it at -30: half way is 12.
  EXPECT_NEAR(bone(arm, "upper").rotation, 12, 1e-3);
  ticks(arm, 10);
  EXPECT_NEAR(bone(arm, "upper").rotation, -30, 1e-3);
  // A mix duration given with the animation is set from the animation to itself.
  ASSERT_TRUE(arm->setAnimation("wave", true, 0.25f));
  const skel::Animation* wave = arm->skeletonData->findAnimation("wave");
  EXPECT_FLOAT_EQ(arm->stateData->getMix(wave, wave), 0.25f);
}

TEST_F(SpineAnimationTest, EndOfAnimationClosuresFireInTheTickTheAnimationEnds) {
  SpineAnimation* unloaded = make();
  auto* refused = newClosure();
  EXPECT_FALSE(unloaded->afterAnimate(refused));
  delete refused;  // the caller disposes of a refused closure

  SpineAnimation* arm = ready();
  ASSERT_TRUE(arm->setAnimation("rest", false, -1));  // 0.5 s
  auto* first = newClosure();
  auto* second = newClosure();
  ASSERT_TRUE(arm->afterAnimate(first));
  EXPECT_EQ(first->status, SpineAnimation::kClosureWaiting);
  ASSERT_TRUE(arm->afterAnimate(second));  // the first is dropped without running
  ASSERT_EQ(arm->afterAnimateClosures.count, 1);
  EXPECT_EQ(arm->afterAnimateClosures.data[0], second);
  ticks(arm, 49);
  EXPECT_EQ(second->status, SpineAnimation::kClosureWaiting);
  ticks(arm, 1);
  EXPECT_EQ(second->status, SpineAnimation::kClosureFired);
  EXPECT_EQ(arm->afterAnimateClosures.count, 1);
  arm->afterAnimateClosures.freeStorage();
  delete second;

  // Replacing a looping animation ends it at once.
  ASSERT_TRUE(arm->setAnimation("wave", true, -1));
  ticks(arm, 3);
  auto* third = newClosure();
  ASSERT_TRUE(arm->afterAnimate(third));
  ASSERT_TRUE(arm->setAnimation("rest", false, -1));
  EXPECT_EQ(third->status, SpineAnimation::kClosureFired);

  // Clearing the callbacks takes the closure off its task's list, the task's last closure into its place.
  HoScriptTask task;
  auto* before = newClosure();
  auto* after = newClosure();
  third->task = &task;
  task.pendingClosures.add(before);
  task.pendingClosures.add(third);
  task.pendingClosures.add(after);
  HoScriptFunction function;
  ASSERT_TRUE(arm->afterLoop(&function));
  arm->clearCallbacks();
  EXPECT_EQ(arm->afterAnimateClosures.count, 0);
  EXPECT_EQ(arm->afterLoopFunction, nullptr);
  ASSERT_EQ(task.pendingClosures.count, 2);
  EXPECT_EQ(task.pendingClosures.data[0], before);
  EXPECT_EQ(task.pendingClosures.data[1], after);
  delete before;
  delete after;
  task.pendingClosures.freeStorage();
}

TEST_F(SpineAnimationTest, LoopAndEventFunctionsNeedALoadedAnimation) {
  SpineAnimation* unloaded = make();
  HoScriptFunction function;
  EXPECT_FALSE(unloaded->afterLoop(&function));
  EXPECT_FALSE(unloaded->afterEvent("step", &function));
  SpineAnimation* arm = ready();
  EXPECT_TRUE(arm->afterEvent("step", &function));
  EXPECT_EQ(arm->eventFunctions["step"], &function);
  EXPECT_TRUE(arm->afterLoop(&function));
  EXPECT_EQ(arm->afterLoopFunction, &function);
  // Starting another animation forgets the loop function, not the event functions.
  ASSERT_TRUE(arm->setAnimation("wave", true, -1));
  EXPECT_EQ(arm->afterLoopFunction, nullptr);
  EXPECT_EQ(arm->eventFunctions["step"], &function);
}

TEST_F(SpineAnimationTest, AfterItsResourcesComeBackTheSkeletonFadesInOverAThirdOfASecond) {
  SpineAnimation* arm = ready();
  arm->draw(1);
  EXPECT_FALSE(arm->fading);
  arm->releaseResources();
  arm->draw(1);  // not drawable: arms the fade
  EXPECT_TRUE(arm->fading);
  EXPECT_FLOAT_EQ(arm->fade, 0);
  arm->acquireResources();
  ticks(arm, 33);
  EXPECT_TRUE(arm->fading);
  EXPECT_NEAR(arm->fade, 0.99f, 1e-4);
  ticks(arm, 1);
  EXPECT_FALSE(arm->fading);
  EXPECT_FLOAT_EQ(arm->fade, 1);
}

TEST_F(SpineAnimationTest, ElementsLoadTheirSkeletonOnFirstAcquireAndDropOneThatFails) {
  ESceneElement failing;
  failing.attach(nullptr, "ghost");
  failing.spine = makeSpineAnimation("ghost", "");
  failing.acquireResources();
  EXPECT_EQ(failing.spine, nullptr);
  EXPECT_EQ(failing.spineLoaded, 0);

  ESceneElement element;
  element.attach(nullptr, "arm");
  element.spine = makeSpineAnimation("arm", "");
  element.acquireResources();
  ASSERT_NE(element.spine, nullptr);
  EXPECT_EQ(element.spineLoaded, 1);
  EXPECT_TRUE(element.spine->active);
  element.releaseResources();
  EXPECT_FALSE(element.spine->active);
  element.acquireResources();
  EXPECT_TRUE(element.spine->active);
}

TEST_F(SpineAnimationTest, SceneFilesMakeAnimationsNamedAfterTheirElements) {
  std::filesystem::create_directories(folder.path() / "data/spine/arm_long_name_of_a_skeleton_element_that_is_"
                                                      "longer_than_a_hundred_characters_for_sure_and_then_some");
  writeFile("scenes/room.scene",
            "O arm_02:arm.spine\nO arm_00:arm.spine\nO hero\nO a:b.spine\n"
            "O arm_long_name_of_a_skeleton_element_that_is_longer_than_a_hundred_characters_for_sure_and_then_some:"
            "xy.spine\n");
  HoScene scene(nullptr);
  scene.fullName = HoApplication::intern("room");
  scene.readSceneFile(HoApplication::intern("scenes"), HoApplication::intern("room"));
  ASSERT_EQ(scene.elements.count, 5);
  // "_02" gives index 2 and is dropped from the folder and file names; "_00" stays.
  SpineAnimation* suffixed = scene.elements.data[0]->spine;
  ASSERT_NE(suffixed, nullptr);
  EXPECT_EQ(suffixed->atlasPath, "data/spine/arm/arm.atlas");
  EXPECT_EQ(suffixed->jsonPath, "data/spine/arm/arm.json");
  EXPECT_EQ(suffixed->ownerName, "room");
  EXPECT_EQ(scene.elements.data[1]->spine->atlasPath, "data/spine/arm_00/arm_00.atlas");
  EXPECT_EQ(scene.elements.data[2]->spine, nullptr);
  // "b.spine" is too short a resource name: it needs more than 7 characters.
  EXPECT_EQ(scene.elements.data[3]->spine, nullptr);
  const std::string longName =
      "arm_long_name_of_a_skeleton_element_that_is_longer_than_a_hundred_characters_for_sure_and_then_some";
  ASSERT_NE(scene.elements.data[4]->spine, nullptr);
  EXPECT_EQ(scene.elements.data[4]->spine->jsonPath, "data/spine/" + longName + "/" + longName + ".json");

  // A copy gets an animation of its own on the same files, loaded when the source's was.
  ESceneElement* source = scene.elements.data[0];
  source->acquireResources();
  ASSERT_EQ(source->spineLoaded, 1);
  source->spine->scale = 0.5f;
  ESceneElement* copy = scene.createElement(source, "arm_copy");
  ASSERT_NE(copy->spine, nullptr);
  EXPECT_NE(copy->spine, source->spine);
  EXPECT_EQ(copy->spine->atlasPath, source->spine->atlasPath);
  EXPECT_EQ(copy->spineLoaded, 1);
  EXPECT_TRUE(copy->spine->loaded);
  EXPECT_TRUE(copy->spine->active);
  EXPECT_FLOAT_EQ(copy->spine->scale, 0.5f);
  EXPECT_EQ(source->spine->atlasResource->useCount, 2);
  // The copy's animation holds its use of the shared atlas until it goes.
  delete copy->spine;
  copy->spine = nullptr;
  EXPECT_EQ(source->spine->atlasResource->useCount, 1);
}

}  // namespace
