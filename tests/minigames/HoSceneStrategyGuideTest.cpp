// The strategy guide: the guide file and its limits (read and set up), the table-of-contents elements, page
// navigation through the natives, what each position shows, the screenshots held only while the scene is in
// play, and their names kept in the texture list in memory only.
#include "minigames/HoSceneStrategyGuide.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "SceneObjects/HoRenderable.h"
#include "core/HoConfiguration.h"
#include "core/HoResourceManager.h"
#include "core/HoTexture.h"
#include "script/HoScriptContext.h"
#include "../platform/TextTestFonts.h"
#include "support/LogText.h"
#include "support/SceneDrawSupport.h"

namespace {

using namespace scene_draw;

// A guide of chapters, each a list of pages given as their step counts and screenshot names.
struct PageSpec {
  int steps;
  std::vector<std::string> images;
};
std::string guideFile(const std::vector<std::vector<PageSpec>>& chapters, int tocEntries) {
  std::string text = "<xml>\n<guide>\n";
  for (size_t c = 0; c < chapters.size(); c++) {
    text += "<chapter><h2>Chapter " + std::to_string(c + 1) + "</h2>\n";
    for (size_t p = 0; p < chapters[c].size(); p++) {
      text += "<page><ul>";
      for (int s = 0; s < chapters[c][p].steps; s++)
        text += "<li>Step " + std::to_string(c + 1) + "." + std::to_string(p + 1) + "." + std::to_string(s + 1) + "</li>";
      text += "</ul>";
      for (const std::string& image : chapters[c][p].images) text += "<img src=\"" + image + "\"/>";
      text += "</page>\n";
    }
    text += "</chapter>\n";
  }
  text += "</guide>\n<toc><h2>Contents</h2><ul>";
  for (int i = 0; i < tocEntries; i++) text += "<li>Entry " + std::to_string(i + 1) + "</li>";
  return text + "</ul></toc>\n</xml>\n";
}

// A picture kind the guide cannot hold its screenshots in.
class OtherPicture : public HoRenderable {
 public:
  OtherPicture() { type = HO_RENDERABLE_ANIMATED_IMAGE; }
  HoTexture* getTexture() override { return nullptr; }
  KGraphic* getGraphic() override { return nullptr; }
  void getSourceRect(float, float*) override {}
  bool getFrameInfo(float, int*) override { return false; }
  void acquire() override {}
  void release() override {}
  void drawImage(ESceneElement*, float, const float*, const float*) override {}
  void collectPreloadFiles(EArray<const char*, 0>*) override {}
};

class GuideTest : public SceneDrawFixture {
 protected:
  void SetUp() override {
    SceneDrawFixture::SetUp();
    // Font 1: line height 20 (see the letter font of the scene drawing tests).
    writeFile("data/game.cfg", "textures.atlas_format=tga\n");
    writeFile("data/texts/fonts.cfg", "Plain");
    writeFile("data/texts/font_1.ktext", texttest::ktextText(texttest::evenGlyphs("A")));
    writeImage("data/texts/font_1_0.tga", 32, 32, [](int, int) { return W; }, 2);
    fontScale = 1;
    application->gameConfig = nullptr;
    application->readAtlasSettings();
    application->generateFonts();
    for (const char* name : {"a.png", "b.png", "c.png"}) writeSolid(std::string("data/strategy_guide/screens/") + name, R);
    reports.clear();
    application->errorCallback = [](const char* text, void* context) {
      static_cast<std::vector<std::string>*>(context)->push_back(text);
    };
    application->errorContext = &reports;
  }
  void TearDown() override {
    guide.reset();
    SceneDrawFixture::TearDown();
  }

  // The guide scene "strategy_guide" of "data/sg" with the nine templates ("sg_toc_text" at 100, 60, 40 high,
  // pivot 0.5, font 1), built, initialised and set up with the script's init run between.
  HoSceneStrategyGuide* build(const std::string& file, const std::string& script = "", float stepLimitAtBuild = 0,
                              bool withContentsTemplate = true) {
    writeFile("data/strategy_guide/guide.xml", file);
    std::string text = element("sg_title", "", 200, 30, 64, 10, 5) + element("sg_text", "", 200, 60, 64, 60, 5) +
                       element("sg_toc_title", "", 200, 30, 64, 10, 5);
    if (withContentsTemplate)
      text += element("sg_toc_text", "", 120, 40, 100, 60, 6, "G 1 0 255 255 255 0 0 0 0 0 0 0\n");
    for (int i = 1; i <= 5; i++) text += element("sg_image_0" + std::to_string(i), "", 16, 16, 10 * i, 100, 4);
    writeFile("data/sg/strategy_guide.scene", text);
    guide = std::make_unique<HoSceneStrategyGuide>(nullptr);
    guide->fileName = guide->fullName = HoApplication::intern("strategy_guide");
    guide->folder = HoApplication::intern("data/sg");
    HoScriptContext* context = guide->scriptContext;
    if (stepLimitAtBuild > 0) context->getVariable("#e_limit_guide_steps")->value->setNumber(stepLimitAtBuild);
    guide->loadAndLink();
    if (ESceneElement* image = guide->findElement("sg_image_03"); image && otherPicture) image->renderable = otherPicture;
    guide->initialize();
    context->compileText((script + "fun start {\n}\n").c_str(), context->topLevelBlock, "guide", false);
    context->compileScripts();
    context->runInitBlocks();
    guide->setUp();
    return guide.get();
  }
  void call(const std::string& line) {
    HoScriptContext* context = guide->scriptContext;
    const std::string text = "fun step {\n" + line + "\n}\n";
    context->compileText(text.c_str(), context->topLevelBlock, "guide", false);
    context->compileScripts();
    context->getFunction("step")->call(true, nullptr);
  }
  float variable(const char* name) { return numberOf(*guide->scriptContext->getVariable(name)->value); }
  bool shown(const char* name) { return guide->findElement(name)->visible != 0; }
  std::string textOf(const char* name) {
    const EValue& value = guide->findElement(name)->text;
    return value.kind == EValueKind::Text ? value.text : "";
  }
  // "chapter.page" of the position, 0.0 for the table of contents.
  std::string position() {
    return guide->currentChapter < 0 ? "toc" : std::to_string(guide->currentChapter + 1) + "." +
                                                   std::to_string(guide->currentPage + 1);
  }
  static int uses(HoSceneImage* holder) { return holder && holder->texture ? holder->texture->useCount : -1; }

  std::unique_ptr<HoSceneStrategyGuide> guide;
  std::vector<std::string> reports;
  HoRenderable* otherPicture = nullptr;
};

}  // namespace

TEST_F(GuideTest, AStepLimitWhileReadingKeepsTheFirstStepsAndDropsPagesWithoutAny) {
  // Limit 3: both steps of page 1 and the first of page 2; chapter 2 gets no step and goes.
  build(guideFile({{{2, {"a.png"}}, {2, {}}}, {{2, {}}}}, 2), "", 3);
  ASSERT_EQ(guide->chapters.count, 1);
  ASSERT_EQ(guide->chapters.data[0]->pages.count, 2);
  EXPECT_EQ(guide->chapters.data[0]->pages.data[0]->steps.count, 2);
  ASSERT_EQ(guide->chapters.data[0]->pages.data[1]->steps.count, 1);
  EXPECT_STREQ(guide->chapters.data[0]->pages.data[1]->steps.data[0], "Step 1.2.1");
  // The table of contents lists as many entries as chapters were kept.
  EXPECT_EQ(guide->contents->pages.data[0]->steps.count, 1);
}

TEST_F(GuideTest, AStepLimitAtSetUpCutsTheGuideAndTheContents) {
  // Limit 5 over chapters of two pages of two steps: the count reaches 5 on the first step of chapter 2,
  // page index 0, so the contents show 0 + 2 entries; the rest of chapter 2 and chapter 3 go.
  build(guideFile({{{2, {}}, {2, {}}}, {{2, {}}, {2, {}}}, {{2, {}}, {2, {}}}}, 3),
        "init {\n set #e_limit_guide_steps 5\n}\n");
  ASSERT_EQ(guide->chapters.count, 2);
  ASSERT_EQ(guide->chapters.data[1]->pages.count, 1);
  EXPECT_EQ(guide->chapters.data[1]->pages.data[0]->steps.count, 1);
  EXPECT_EQ(guide->contentsShown, 2);
}

TEST_F(GuideTest, TheContentsCountFromTheLimitStaysWithinItsElements) {
  // Limit 4 stops on page index 1 of chapter 1: 1 + 2 = 3 entries, but only two entries have elements.
  build(guideFile({{{2, {}}, {2, {}}}, {{2, {}}}}, 2), "init {\n set #e_limit_guide_steps 4\n}\n");
  EXPECT_EQ(guide->contentsElements.count, 2);
  EXPECT_EQ(guide->contentsShown, 2);
  guide->enter();
  EXPECT_TRUE(shown("e_sg_toc_01"));
  EXPECT_TRUE(shown("e_sg_toc_02"));
}

TEST_F(GuideTest, AnImageLimitCutsThePageWhereItIsReached) {
  build(guideFile({{{1, {"a.png", "b.png", "c.png"}}, {1, {"a.png"}}}}, 1), "init {\n set #e_limit_guide_imgs 2\n}\n");
  EXPECT_EQ(guide->chapters.data[0]->pages.data[0]->images.count, 2);
  EXPECT_EQ(guide->chapters.data[0]->pages.data[1]->images.count, 1);
}

TEST_F(GuideTest, APageWithoutStepsIsNotListedEvenWithImages) {
  build(guideFile({{{0, {"a.png"}}, {1, {"b.png"}}}}, 1));
  ASSERT_EQ(guide->chapters.count, 1);
  ASSERT_EQ(guide->chapters.data[0]->pages.count, 1);
  EXPECT_STREQ(guide->chapters.data[0]->pages.data[0]->images.data[0], "b.png");
}

TEST_F(GuideTest, ContentsEntriesAreElementsBelowTheirTemplate) {
  // Line height 20: the first entry at 20 / 2 + 60 - 40 x 1 x 0.5 = 50 (half a line below the template's
  // top), x 100; each next one a line lower.
  build(guideFile({{{1, {}}}, {{1, {}}}, {{1, {}}}}, 3), "");
  ASSERT_EQ(guide->contentsElements.count, 3);
  for (int i = 0; i < 3; i++) {
    ESceneElement* entry = guide->contentsElements.data[i];
    const std::string name = "e_sg_toc_0" + std::to_string(i + 1);
    EXPECT_EQ(entry->getName(), std::string(name));
    EXPECT_EQ(guide->scriptContext->getVariable(("$" + name).c_str())->value->asElement(), entry);
    EXPECT_FLOAT_EQ(numberOf(entry->index), i + 1.0f);
    EXPECT_FLOAT_EQ(numberOf(entry->x), 100);
    EXPECT_FLOAT_EQ(numberOf(entry->y), 50 + 20.0f * i);
    EXPECT_FLOAT_EQ(entry->baseHeight, 20);
    EXPECT_FLOAT_EQ(entry->baseWidth, 120);
    EXPECT_FLOAT_EQ(numberOf(entry->sy), 1);
    EXPECT_FLOAT_EQ(numberOf(entry->z), 6);
    EXPECT_EQ(entry->fontIndex, 1);
    EXPECT_STREQ(entry->text.text, ("Entry " + std::to_string(i + 1)).c_str());
  }
}

TEST_F(GuideTest, NavigationThroughTheNatives) {
  build(guideFile({{{2, {}}, {1, {}}}, {{1, {}}, {1, {}}}}, 2));
  guide->enter();
  EXPECT_EQ(position(), "toc");
  EXPECT_EQ(variable("#e_sg_chapter_current_page"), -1);
  EXPECT_TRUE(shown("sg_toc_title"));
  EXPECT_EQ(textOf("sg_toc_title"), "Contents");
  EXPECT_TRUE(shown("e_sg_toc_02"));
  EXPECT_FALSE(shown("sg_title"));
  // Next from the contents opens the first page.
  call("call e_sg_next_page");
  EXPECT_EQ(position(), "1.1");
  EXPECT_EQ(textOf("sg_title"), "Chapter 1");
  EXPECT_EQ(textOf("sg_text"), "Step 1.1.1\nStep 1.1.2\n");
  EXPECT_TRUE(shown("sg_title"));
  EXPECT_FALSE(shown("e_sg_toc_01"));
  EXPECT_EQ(variable("#e_sg_chapter_current_page"), 1);
  EXPECT_EQ(variable("#e_sg_chapter_total_pages"), 2);
  call("call e_sg_prev_page");  // the first page of the first chapter: nothing before it
  EXPECT_EQ(position(), "1.1");
  call("call e_sg_next_page\ncall e_sg_next_page");
  EXPECT_EQ(position(), "2.1");
  call("call e_sg_prev_page");
  EXPECT_EQ(position(), "1.2");
  call("call e_sg_goto_page 1 1");
  EXPECT_EQ(position(), "2.2");
  call("call e_sg_next_page");  // the last page of the last chapter
  EXPECT_EQ(position(), "2.2");
  call("call e_sg_goto_page 1 99");
  EXPECT_EQ(position(), "2.1");
  call("call e_sg_goto_page 5 0");  // no such chapter
  EXPECT_EQ(position(), "2.1");
  call("call e_sg_goto_page 0 ~one");  // a page that is not a number is page 0
  EXPECT_EQ(position(), "1.1");
  call("call e_sg_goto_toc");
  EXPECT_EQ(position(), "toc");
  EXPECT_EQ(guide->currentPage, 0);
  EXPECT_TRUE(shown("sg_toc_text"));
}

TEST_F(GuideTest, ScreenshotsAreHeldWhileTheirPageIsShownAndThePageIsKeptOverLeaving) {
  build(guideFile({{{1, {"a.png", "b.png"}}, {1, {"c.png"}}}}, 1));
  guide->enter();
  call("call e_sg_goto_page 0 0");
  HoSceneImage* first = guide->holders[0];
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(guide->findElement("sg_image_01")->renderable, first);
  EXPECT_STREQ(first->name, "data/strategy_guide/screens/a.png");
  HoTexture* a = first->texture;
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->useCount, 1);
  EXPECT_TRUE(shown("sg_image_01"));
  EXPECT_TRUE(shown("sg_image_02"));
  EXPECT_FALSE(shown("sg_image_03"));
  call("call e_sg_next_page");
  EXPECT_EQ(a->useCount, 0);
  EXPECT_STREQ(first->name, "data/strategy_guide/screens/c.png");
  EXPECT_EQ(uses(first), 1);
  EXPECT_FALSE(shown("sg_image_02"));
  HoTexture* c = first->texture;

  guide->leave();
  EXPECT_EQ(c->useCount, 0);
  EXPECT_EQ(guide->findElement("sg_image_01")->renderable, nullptr);
  guide->enter();
  EXPECT_EQ(position(), "1.2");
  EXPECT_EQ(c->useCount, 1);
  EXPECT_EQ(guide->findElement("sg_image_01")->renderable, first);
  // Leaving twice in a row releases once.
  guide->leave();
  guide->closed();
  EXPECT_EQ(c->useCount, 0);
}

TEST_F(GuideTest, ScreenshotNamesJoinTheTextureListInMemoryOnly) {
  writeFile("data/textures.cfg", "data/strategy_guide/screens/b.png=file\n");
  application->texturesConfiguration = application->resourceManager->getConfiguration("data/textures.cfg", true);
  build(guideFile({{{1, {"a.png", "b.png"}}}}, 1));
  HoConfiguration* textures = application->texturesConfiguration;
  ASSERT_NE(textures->find("data/strategy_guide/screens/a.png"), nullptr);
  EXPECT_STREQ(textures->find("data/strategy_guide/screens/a.png")->getText(), "file");
  EXPECT_EQ(textures->values.count, 2);  // b.png was listed already
  std::ifstream file(folder.path() / "data/textures.cfg");
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "data/strategy_guide/screens/b.png=file\n");
}

TEST_F(GuideTest, AnImageTemplateWithAnotherKindOfPictureIsReported) {
  OtherPicture picture;
  otherPicture = &picture;
  build(guideFile({{{1, {}}}}, 1));
  EXPECT_EQ(guide->holders[2], nullptr);
  EXPECT_NE(guide->holders[1], nullptr);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "Error Strategy guide: sg_image should be image objects");
  guide->findElement("sg_image_03")->renderable = nullptr;
}

// A missing template is logged, naming the scene, its file and the element; the guide still turns its pages
// and shows what it has.
TEST_F(GuideTest, WithoutATemplateTheGuideLogsItAndShowsTheRest) {
  build(guideFile({{{1, {}}}, {{1, {}}}}, 2), "", 0, false);
  const std::string log = logText();
  EXPECT_NE(log.find("strategy guide scene strategy_guide (data/sg/strategy_guide.scene) has no element sg_toc_text"),
            std::string::npos)
      << log;
  EXPECT_EQ(guide->contentsElements.count, 0);  // the entries are copies of the missing template
  guide->enter();
  EXPECT_TRUE(shown("sg_toc_title"));
  call("call e_sg_next_page");
  EXPECT_EQ(position(), "1.1");
  EXPECT_TRUE(shown("sg_title"));
  EXPECT_EQ(textOf("sg_text"), "Step 1.1.1\n");
  call("call e_sg_goto_toc");
  EXPECT_EQ(position(), "toc");
}

TEST_F(GuideTest, AnUnreadableGuideLeavesNoChapters) {
  build("<xml><guide><chapter>", "");
  EXPECT_EQ(guide->chapters.count, 0);
  EXPECT_NE(logText().find("strategy guide data/strategy_guide/guide.xml is not XML"), std::string::npos);
  guide->enter();
  call("call e_sg_next_page");
  EXPECT_EQ(position(), "toc");
}

TEST_F(GuideTest, AGuideReadAgainAtOpenWithoutThePageShownFallsBackToTheContents) {
  build(guideFile({{{1, {}}}, {{1, {"a.png"}}}}, 2));
  guide->enter();
  call("call e_sg_goto_page 1 0");
  EXPECT_EQ(position(), "2.1");
  guide->leave();
  writeFile("data/strategy_guide/guide.xml", guideFile({{{1, {}}}}, 1));
  guide->open();
  EXPECT_EQ(guide->chapters.count, 1);
  EXPECT_EQ(position(), "toc");
  EXPECT_TRUE(shown("sg_toc_title"));
}

TEST_F(GuideTest, UnloadLetsGoOfTheScreenshots) {
  build(guideFile({{{1, {"a.png"}}}}, 1));
  guide->enter();
  call("call e_sg_next_page");
  HoTexture* a = guide->holders[0]->texture;
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->useCount, 1);
  guide->unload();
  EXPECT_EQ(a->useCount, 0);
  EXPECT_EQ(guide->holders[0], nullptr);
  EXPECT_EQ(guide->contentsElements.count, 0);
  guide->nextPage();  // no templates: nothing is shown
}
