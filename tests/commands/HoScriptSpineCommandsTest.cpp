// Spine commands from a scene script on the hand-made arm skeleton: requests before the skeleton loads,
// loading and unloading by name, slots, seeking, attaching, copying, and the reports of what is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "SceneObjects/Spine/SpineBase.h"
#include "spine/AnimationState.h"
#include "script/HoScriptContext.h"
#include "support/SceneTestSupport.h"

namespace {

// The fixture copies the arm atlas and json into the temporary folder under data/spine/arm, so
// that sp_load ~arm finds them by name. It then gives each of arm, copy and other an sx of 1 and a
// $ variable pointing at the element.
class SpineCommands : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    const std::filesystem::path fixture = std::filesystem::path(HO_SOURCE_DIR) / "tests/data/spine/data/spine/arm";
    std::filesystem::create_directories(folder.path() / "data/spine/arm");
    for (const char* file : {"arm.atlas", "arm.json"})
      std::filesystem::copy_file(fixture / file, folder.path() / "data/spine/arm" / file);
    application = std::make_unique<HoApplication>(nullptr);
    scene = newScene("room");
    context = scene->scriptContext;
    // Every report goes through this callback into output, and run takes the collected lines from
    // there.
    context->state()->errorCallback = [](const char* text, void* user) {
      static_cast<std::vector<std::string>*>(user)->push_back(text);
    };
    context->state()->errorUserData = &output;
    for (const char* name : {"arm", "copy", "other"}) {
      ESceneElement* e = addElement(scene, name);
      e->sx.setNumber(1);
      context->getVariable(HoApplication::intern((std::string("$") + name).c_str()))->value->setPointer(EValueKind::Element, e);
    }
  }
  void TearDown() override {
    // The scenes are released before the application they were created with.
    scenes.clear();
    application.reset();
    SceneTest::TearDown();
  }
  ESceneElement* element(const char* name) { return scene->findElement(HoApplication::intern(name)); }
  // Runs the lines as an init block; what they reported.
  std::vector<std::string> run(const std::string& lines) {
    // The lines become an init block, which is compiled, added to the scripts and run right away.
    const std::string text = "init {\n" + lines + "}\n";
    context->compileText(text.c_str(), context->topLevelBlock, "test", false);
    context->compileScripts();
    context->runInitBlocks();
    // Emptying the top-level block means the next call compiles and runs only its own lines, not
    // the earlier ones again.
    context->topLevelBlock->commands.count = 0;
    std::vector<std::string> lines_;
    // Swapping hands back this run's reports and leaves output empty for the next call.
    lines_.swap(output);
    return lines_;
  }
  float number(const char* name) {
    EValue* v = context->getVariable(HoApplication::intern(name))->value;
    // −100 marks a variable that holds no number, keeping it apart from the 0, 1 and −1 results
    // the commands write.
    return v->kind == EValueKind::Number ? v->number : -100;
  }
  static bool reports(const std::vector<std::string>& lines, const std::string& text) {
    // A substring match is used, because each report line carries a prefix before the message.
    for (const std::string& line : lines)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  std::unique_ptr<HoApplication> application;
  HoScene* scene = nullptr;
  HoScriptContext* context = nullptr;
  std::vector<std::string> output;
};

TEST_F(SpineCommands, RequestsBeforeLoadingSucceedAndRefusalsAreReported) {
  ESceneElement* arm = element("arm");
  // The animation exists but is not loaded yet, so sp_animate queues one deferred command, sets
  // $started to 1 and marks the element changed.
  arm->spine = makeSpineAnimation("arm", "room");
  EXPECT_TRUE(run("sp_animate $arm ~wave 1 -1 $started\n").empty());
  EXPECT_EQ(number("$started"), 1);
  EXPECT_EQ(arm->spine->deferredCommands.size(), 1u);
  EXPECT_EQ(arm->changed, 1);

  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"sp_set_skin $arm ~default", "Cannot find skin: default"},  // refused before loading
      {"sp_animate $other ~wave 1", "Something is wrong with the element"},
      {"sp_animate $arm 5 1 -1 $named", "There is no name"},
      {"sp_set_mix $arm ~wave 3", "There is no name"},
      {"sp_mix_all $other 1", "First parameter must be a spine animation"},
      {"sp_seek $other 1", "Not spine element."},
      {"sp_attach_element $arm $nothing ~lower", "There is no element to attach"},
      {"sp_attach_element $arm $other", "There is no slot defined"},
      {"sp_dettach_element $other $arm", "Not spine element."},
  };
  for (const auto& c : cases) EXPECT_TRUE(reports(run(std::string(c.line) + "\n"), c.message)) << c.line;
  // The failed sp_animate, whose name was the number 5, wrote −1 into $named.
  EXPECT_EQ(number("$named"), -1);
  // Without an animation these return silently.
  EXPECT_TRUE(run("sp_set_speed $other 2\nsp_after_loop $other &f\nsp_unload $other\nsp_seek $arm -1\n").empty());
}

TEST_F(SpineCommands, LoadingByNameThenSlotsSeekingAndUnloading) {
  ESceneElement* arm = element("arm");
  // Loading by name resolves to data/spine/<name>/<name>.atlas and .json, as the two path checks
  // below confirm.
  EXPECT_TRUE(run("sp_load $arm ~arm\n").empty());
  ASSERT_NE(arm->spine, nullptr);
  EXPECT_EQ(arm->spineLoaded, 1);
  EXPECT_EQ(arm->spine->getAtlasPath(), "data/spine/arm/arm.atlas");
  EXPECT_EQ(arm->spine->getJsonPath(), "data/spine/arm/arm.json");

  // A missing animation sets its result to 0 and reports. A found one sets its result to 1.
  std::vector<std::string> lines = run("sp_animate $arm ~jump 0 -1 $jump\nsp_animate $arm ~wave 0 -1 $wave\n");
  EXPECT_EQ(number("$jump"), 0);
  EXPECT_EQ(number("$wave"), 1);
  EXPECT_TRUE(reports(lines, "Cannot find animation: jump"));

  // Only the number 0 hides a slot.
  const struct {
    const char* line;
    bool hidden;
  } slots[] = {{"sp_show_slot $arm ~lower 0", true}, {"sp_show_slot $arm ~lower 2", false},
               {"sp_show_slot $arm ~lower 0", true}, {"sp_show_slot $arm ~lower", false},
               {"sp_show_slot $arm ~lower ~no", false}};
  for (const auto& s : slots) {
    EXPECT_TRUE(run(std::string(s.line) + "\n").empty()) << s.line;
    EXPECT_EQ(arm->spine->hiddenSlots["lower"], s.hidden) << s.line;
  }
  // Both slot commands report the same message for an unknown slot.
  EXPECT_TRUE(reports(run("sp_show_slot $arm ~elbow 1\n"), "Cannot find slot: elbow"));
  EXPECT_TRUE(reports(run("sp_rotate_slot $arm ~elbow 1\n"), "Cannot find slot: elbow"));

  // Seeking sets the track's time; a negative time changes nothing.
  run("sp_seek $arm 0.25\n");
  skel::TrackEntry* entry = arm->spine->state->getCurrent(0);
  ASSERT_NE(entry, nullptr);
  EXPECT_DOUBLE_EQ(entry->time, 0.25);
  run("sp_seek $arm -1\n");
  EXPECT_DOUBLE_EQ(entry->time, 0.25);

  // Attaching marks the attached element changed, and detaching removes it from the list.
  EXPECT_TRUE(run("sp_attach_element $arm $other ~lower\n").empty());
  ASSERT_EQ(arm->spine->attachedElements.count, 1);
  EXPECT_EQ(element("other")->changed, 1);
  run("sp_dettach_element $arm $other\n");
  EXPECT_EQ(arm->spine->attachedElements.count, 0);

  // Unloading removes the animation and clears the loaded flag together.
  run("sp_unload $arm\n");
  EXPECT_EQ(arm->spine, nullptr);
  EXPECT_EQ(arm->spineLoaded, 0);
}

TEST_F(SpineCommands, CopiesAndFailedLoadsKeepTheLoadedFlagHonest) {
  ESceneElement* arm = element("arm");
  ESceneElement* copy = element("copy");
  // The copy's scale follows the source's sx of 0.5, not the copy's own sx of 1.
  arm->sx.setNumber(0.5f);
  run("sp_load $arm ~arm\n");
  // The copy reports a single line of its own and leaves the copy without a renderable.
  EXPECT_EQ(run("sp_copy_animation $arm $copy\n"), std::vector<std::string>{"cmdSPCopyAnimation"});
  ASSERT_NE(copy->spine, nullptr);
  EXPECT_EQ(copy->spineLoaded, 1);
  EXPECT_FLOAT_EQ(copy->spine->scale, 0.5f);
  EXPECT_EQ(copy->spine->getJsonPath(), "data/spine/arm/arm.json");
  EXPECT_EQ(copy->renderable, nullptr);

  // A skeleton that does not load stays the element's animation, without the flag.
  run("sp_load $arm ~missing\n");
  ASSERT_NE(arm->spine, nullptr);
  EXPECT_EQ(arm->spineLoaded, 0);
  EXPECT_EQ(arm->spine->getJsonPath(), "data/spine/missing/missing.json");
  run("sp_copy_animation $arm $copy\n");
  EXPECT_EQ(copy->spineLoaded, 0);
  // The closure of an element that is not loaded is never taken.
  EXPECT_TRUE(run("sp_after_animate $arm { set $done 1 }\n").empty());
  EXPECT_EQ(arm->spine->afterAnimateClosures.count, 0);
}

}  // namespace
