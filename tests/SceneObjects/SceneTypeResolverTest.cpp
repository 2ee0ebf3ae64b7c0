// The scene type resolver: "data/templates.cfg" first, then the fixed name rules, else a plain scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SceneObjects/HoScene.h"
#include "SceneObjects/SceneTypeResolver.h"
#include "core/HoApplication.h"
#include "core/HoConfiguration.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"
#include "support/LogText.h"
#include "support/SavedDataPath.h"
#include "support/TempFolder.h"

namespace {

// Stands for each scene class the resolver can make; `kind` names the class.
class TaggedScene : public HoScene {
 public:
  TaggedScene(EContent* content, const char* className) : HoScene(content), kind(className) {}
  const char* kind;
};

std::string kindOf(HoScene* scene) {
  if (!scene) return "none";
  auto* tagged = dynamic_cast<TaggedScene*>(scene);
  return tagged ? tagged->kind : "HoScene";
}

}  // namespace

// Every class the resolver can make, registered with a maker that tags the scene with the class name.
template <const char* kClass>
HoScene* makeTagged(EContent* c) {
  return new TaggedScene(c, kClass);
}
constexpr char kGuide[] = "HoSceneStrategyGuide", kCredits[] = "ESceneCredits", kMatch3[] = "NSMatch3::EMatch3",
               kMahjong[] = "HoSceneMahjong", kScenesMatch3[] = "HoScenesMatch3", kZuma[] = "HoSceneZuma",
               kBubble[] = "HoSceneBubbleShooter", kUntangle[] = "HoSceneUntangle", kHo[] = "HoSceneHo",
               kIho[] = "HoSceneIho";

const std::pair<const char*, ESceneMaker> kTaggedMakers[] = {
    {kGuide, makeTagged<kGuide>},   {kCredits, makeTagged<kCredits>},         {kMatch3, makeTagged<kMatch3>},
    {kMahjong, makeTagged<kMahjong>}, {kScenesMatch3, makeTagged<kScenesMatch3>}, {kZuma, makeTagged<kZuma>},
    {kBubble, makeTagged<kBubble>}, {kUntangle, makeTagged<kUntangle>},       {kHo, makeTagged<kHo>},
    {kIho, makeTagged<kIho>}};

class SceneTypeResolverTest : public ::testing::Test {
 protected:
  SavedDataPath savedDataPath;
  void SetUp() override {
    // The registry is the process's: the makers in place are put back after the test.
    for (const auto& [className, maker] : kTaggedMakers) {
      kept.emplace_back(className, findSceneMaker(className));
      registerSceneMaker(className, maker);
    }
    setDataPath(data.str().c_str());
    initDirectArchive();
    std::ofstream(data / "templates.cfg") << "match3_level1=HoSceneMahjong\n"
                                             "credits=ESceneCredits\n"
                                             "guide=HoSceneStrategyGuide\n"
                                             "board=NSMatch3::EMatch3\n"
                                             "ho_twice=HoSceneMahjong\n"
                                             "twice=SomethingElse\n"
                                             "twice=ESceneCredits\n"
                                             "ho_other=HoSceneUnknown\n";
    templates.path = "templates.cfg";
    templates.load(nullptr);
  }
  void TearDown() override {
    for (const auto& [className, maker] : kept) registerSceneMaker(className, maker);
    templates.unload(nullptr);
    shutdownArchives();
  }

  std::string resolve(SceneTypeResolver& resolver, const char* name) {
    std::unique_ptr<HoScene> scene(resolver.resolve(name, nullptr));
    return kindOf(scene.get());
  }

  TempFolder data;
  HoConfiguration templates;
  std::vector<std::pair<const char*, ESceneMaker>> kept;
};

TEST_F(SceneTypeResolverTest, TemplateEntriesComeFirstThenNameRules) {
  SceneTypeResolver resolver(&templates);
  ASSERT_EQ(resolver.handlers.count, 2);
  struct Case {
    const char* name;
    const char* kind;
  } cases[] = {
      {"match3_level1", "HoSceneMahjong"},  // the template entry wins over the name rule
      {"match3_level2", "HoScenesMatch3"},
      {"alt_ho_match3", "HoScenesMatch3"},
      {"credits", "ESceneCredits"},
      {"guide", "HoSceneStrategyGuide"},
      {"board", "NSMatch3::EMatch3"},
      {"twice", "HoScene"},          // only the first line counts, and its class is none of the four
      {"ho_other", "HoSceneHo"},     // a class outside the four falls through to the name rules
      {"ho_twice", "HoSceneMahjong"},
      {"ho_kitchen", "HoSceneHo"},
      {"ho", "HoSceneHo"},
      {"mho", "HoSceneHo"},
      {"mho_2", "HoSceneHo"},
      {"hoard", "HoScene"},
      {"mhox", "HoScene"},
      {"iho", "HoSceneIho"},
      {"iho_attic", "HoSceneIho"},
      {"ihox", "HoScene"},
      {"zuma", "HoSceneZuma"},
      {"zuma_2", "HoScene"},
      {"bubbleshooter", "HoSceneBubbleShooter"},
      {"mg_untangle", "HoSceneUntangle"},
      {"zz_untangle", "HoSceneUntangle"},
      {"untangle", "HoScene"},
      {"Credits", "HoScene"},        // keys are case-sensitive
      {"MATCH3_x", "HoScene"},
      {"kitchen", "HoScene"},
  };
  for (const Case& c : cases) EXPECT_EQ(resolve(resolver, c.name), c.kind) << c.name;
}

TEST_F(SceneTypeResolverTest, WithoutTemplatesOnlyTheNameRulesApply) {
  SceneTypeResolver resolver(nullptr);
  EXPECT_EQ(resolve(resolver, "match3_level1"), "HoScenesMatch3");
  EXPECT_EQ(resolve(resolver, "credits"), "HoScene");
  // Without an application the default construction finds no configuration either.
  SceneTypeResolver plain;
  EXPECT_EQ(resolve(plain, "credits"), "HoScene");
  EXPECT_EQ(resolve(plain, "ho_x"), "HoSceneHo");
}

namespace {

class RefusingHandler : public ESceneTypeResolverHandler {
 public:
  HoScene* resolve(const char* sceneName, EContent*, bool* handled) override {
    *handled = std::string(sceneName) == "refused";
    return nullptr;
  }
};

}  // namespace

TEST_F(SceneTypeResolverTest, AHandledFlagWithoutSceneEndsTheSearch) {
  SceneTypeResolver resolver(&templates);
  delete resolver.handlers.data[0];
  resolver.handlers.data[0] = new RefusingHandler();
  EXPECT_EQ(resolve(resolver, "refused"), "none");
  EXPECT_EQ(resolve(resolver, "ho_a"), "HoSceneHo");
}

TEST_F(SceneTypeResolverTest, DefaultTemplatesFollowTheCurrentApplication) {
  // The configuration belongs to an application's resource manager: a later application's is used, never
  // the one deleted with the earlier application.
  std::filesystem::create_directories(data.path() / "data");
  std::ofstream(data.path() / "data/templates.cfg") << "credits=ESceneCredits\n";
  SceneTypeResolver resolver;
  EXPECT_EQ(resolve(resolver, "credits"), "HoScene");
  {
    HoApplication first(nullptr);
    EXPECT_EQ(resolve(resolver, "credits"), "ESceneCredits");
  }
  EXPECT_EQ(resolve(resolver, "credits"), "HoScene");
  std::ofstream(data.path() / "data/templates.cfg") << "credits=HoSceneMahjong\n";
  HoApplication second(nullptr);
  EXPECT_EQ(resolve(resolver, "credits"), "HoSceneMahjong");
}

// The game's templates are read once per application: each entry naming a class no template may name is
// logged as a warning with the file and the scene (its scene plays by its name), and a game without the file
// says so as information.
TEST_F(SceneTypeResolverTest, TemplatesNamingNoTemplateClassAreLogged) {
  std::filesystem::create_directories(data.path() / "data");
  std::ofstream(data.path() / "data/templates.cfg") << "; the game's templates\n"
                                                       "credits=ESceneCredits\n"
                                                       "lanterns=NSMatch3::EMatch\n"
                                                       "mahjong\n";
  {
    HeardLog heard;
    HoApplication application(nullptr);
    SceneTypeResolver resolver;
    EXPECT_EQ(resolve(resolver, "lanterns"), "HoScene");
    EXPECT_EQ(resolve(resolver, "credits"), "ESceneCredits");
    EXPECT_EQ(heard.at(LogLevel::Warning),
              "Warning: data/templates.cfg: the scene \"lanterns\" names the class \"NSMatch3::EMatch\", which no "
              "template may name (HoSceneStrategyGuide, ESceneCredits, NSMatch3::EMatch3, HoSceneMahjong); the "
              "scene's name gives its class\n"
              "Warning: data/templates.cfg: the line \"mahjong\" is not \"scene=class\", it is left out\n");
  }
  std::filesystem::remove(data.path() / "data/templates.cfg");
  HeardLog heard;
  HoApplication application(nullptr);
  SceneTypeResolver resolver;
  EXPECT_EQ(resolve(resolver, "credits"), "HoScene");
  EXPECT_EQ(heard.at(LogLevel::Warning), "");
  EXPECT_TRUE(heard.has(LogLevel::Information, "there is no data/templates.cfg")) << heard.at(LogLevel::Information);
}
