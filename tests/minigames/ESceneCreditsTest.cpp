// The credits roll: the workbook's lines, rows and styles, the split into columns, the layout from the
// templates, scrolling with its band and end callbacks, pausing, recycling, enter, and the bounds of the
// reader.
#include "minigames/ESceneCredits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/LogText.h"
#include "support/SceneTestSupport.h"

namespace {

// A workbook: style "t" centred and bold (titles), "n" plain (names), "c" centred; each row given as the
// text of its Row element's inside.
std::string workbook(const std::vector<std::string>& rows) {
  std::string text =
      "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
      "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n<Styles>\n"
      "<Style ss:ID=\"t\"><Font ss:Bold=\"1\"/><Alignment ss:Horizontal=\"Center\"/></Style>\n"
      "<Style ss:ID=\"n\"><Font ss:Bold=\"0\"/></Style>\n"
      "<Style ss:ID=\"c\"><Alignment ss:Horizontal=\"Center\"/></Style>\n</Styles>\n"
      "<Worksheet ss:Name=\"Credits\"><Table>\n";
  for (const std::string& row : rows) text += row + "\n";
  return text + "</Table></Worksheet></Workbook>\n";
}

std::string line(const char* style, const std::string& value) {
  return std::string("<Row><Cell ss:StyleID=\"") + style + "\"><Data ss:Type=\"String\">" + value +
         "</Data></Cell></Row>";
}

// A title, `names` names and an empty row.
std::vector<std::string> titleAndNames(int names) {
  std::vector<std::string> rows = {line("t", "Team")};
  for (int i = 1; i <= names; i++) rows.push_back(line("n", "Name " + std::to_string(i)));
  rows.push_back("<Row/>");
  return rows;
}

class CreditsTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    screenHeight = 768;
  }

  // A credits scene in "data/credits" with its workbook, the three templates (text boxes 20 high, titles 30,
  // the target at 512, 400 with depth 5), the script text given, initialised and set up.
  ESceneCredits* roll(const std::string& file, const std::string& script = "", bool setUp = true) {
    auto* scene = adopt(new ESceneCredits(nullptr), "credits");
    scene->folder = HoApplication::intern("data/credits");
    writeFile("data/credits/credits.xml", file);
    ESceneElement* target = addElement(scene, "e_credits_target");
    target->x.setNumber(512);
    target->y.setNumber(400);
    target->z.setNumber(5);
    ESceneElement* title = addElement(scene, "e_credits_title");
    title->baseWidth = 600;
    title->baseHeight = 30;
    title->textColorR.setNumber(1);
    ESceneElement* text = addElement(scene, "e_credits_text");
    text->baseWidth = 300;
    text->baseHeight = 20;
    text->textColorR.setNumber(0.5f);
    if (!script.empty()) {
      scene->scriptContext->compileText(script.c_str(), scene->scriptContext->topLevelBlock, "credits", false);
      scene->scriptContext->compileScripts();
      scene->scriptContext->runInitBlocks();
    }
    scene->initialize();
    if (setUp) scene->setUp();
    return scene;
  }
  static std::vector<int> columns(const ESceneCredits* scene) {
    std::vector<int> codes;
    for (const CreditsEnty& entry : scene->entries) codes.push_back(entry.column);
    return codes;
  }
  static float variable(HoScene* scene, const char* name) {
    return numberOf(*scene->scriptContext->getVariable(name)->value);
  }
  static float y(ESceneCredits* scene, int i) { return numberOf(scene->textElements.data[i]->y); }
};

const char kCallbacks[] =
    "fun e_on_text_enter %e %t {\n add #enters 1\n set #entered %t\n}\n"
    "fun e_on_text_leave %e {\n add #leaves 1\n set #left %e\n}\n"
    "fun e_on_text_set %e %t {\n add #sets 1\n}\n"
    "fun e_on_end_credits {\n add #ends 1\n}\n";

}  // namespace

TEST_F(CreditsTest, RunsOfNamesSplitIntoColumnsPastTheSplit) {
  struct Case {
    int names;
    std::vector<int> codes;  // of the names
  };
  const Case cases[] = {
      {10, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {12, {0, -1, 1, 0, -1, 1, 0, -1, 1, 0, -1, 1}},
      // The last row of a centre and a left name becomes a right and a left name.
      {11, {0, -1, 1, 0, -1, 1, 0, -1, 1, 1, -1}},
  };
  for (const Case& c : cases) {
    ESceneCredits* scene = roll(workbook(titleAndNames(c.names)), "", false);
    ASSERT_TRUE(scene->readCreditsFile());
    std::vector<int> expected = {0};
    expected.insert(expected.end(), c.codes.begin(), c.codes.end());
    expected.push_back(0);
    EXPECT_EQ(columns(scene), expected) << c.names;
    EXPECT_EQ(scene->entries[0].title, 1);
    EXPECT_EQ(scene->entries[1].title, 0);
    EXPECT_STREQ(scene->entries[1].style, "n");
  }
}

TEST_F(CreditsTest, TheSplitComesFromTheScriptAndCentredLinesEndARun) {
  // With a split of 2 three names go into columns; a centred line between names starts a new run.
  std::vector<std::string> rows = {line("n", "a"), line("n", "b"), line("n", "c"), line("c", "centre"),
                                   line("n", "d"), line("n", "e")};
  ESceneCredits* scene = roll(workbook(rows), "init {\n set #e_split_num 2\n}\n", false);
  ASSERT_TRUE(scene->readCreditsFile());
  EXPECT_EQ(columns(scene), (std::vector<int>{0, -1, 1, 0, 0, 0}));
}

TEST_F(CreditsTest, RowsSkippedByAnIndexBecomeEmptyLines) {
  std::vector<std::string> rows = {line("n", "one"), line("n", "two"),
                                   "<Row ss:Index=\"5\"><Cell><Data>five</Data></Cell></Row>",
                                   "<Row ss:Index=\"2\"><Cell ss:StyleID=\"\"><Data></Data></Cell></Row>", "<Row/>"};
  ESceneCredits* scene = roll(workbook(rows), "", false);
  ASSERT_TRUE(scene->readCreditsFile());
  ASSERT_EQ(scene->entries.size(), 7u);
  const char* texts[] = {"one", "two", nullptr, nullptr, "five", "", nullptr};
  const int rowNumbers[] = {1, 2, 3, 4, 5, 6, 7};
  for (size_t i = 0; i < 7; i++) {
    if (texts[i])
      EXPECT_STREQ(scene->entries[i].text, texts[i]) << i;
    else
      EXPECT_EQ(scene->entries[i].text, nullptr) << i;
    EXPECT_EQ(scene->entries[i].row, rowNumbers[i]) << i;
  }
  // Missing and empty style names are "Default", a style the workbook does not list.
  EXPECT_STREQ(scene->entries[4].style, "Default");
  EXPECT_STREQ(scene->entries[5].style, "Default");
  EXPECT_STREQ(scene->entries[2].style, "Default");
}

TEST_F(CreditsTest, AHugeIndexGapIsCappedWithALogLine) {
  std::vector<std::string> rows = {line("n", "one"), "<Row ss:Index=\"2000000000\"><Cell><Data>far</Data></Cell></Row>",
                                   line("n", "after")};
  ESceneCredits* scene = roll(workbook(rows), "", false);
  clearLogBuffer();
  ASSERT_TRUE(scene->readCreditsFile());
  ASSERT_EQ(scene->entries.size(), 3u + ESceneCredits::kMaxRowGap);
  EXPECT_STREQ(scene->entries[1 + ESceneCredits::kMaxRowGap].text, "far");
  EXPECT_EQ(scene->entries[1 + ESceneCredits::kMaxRowGap].row, 2000000000);
  EXPECT_EQ(scene->entries.back().row, 2000000001);
  EXPECT_NE(logText().find("data/credits/credits.xml: row 2000000000 skips"), std::string::npos) << logText();
}

TEST_F(CreditsTest, TheLineCountIsCapped) {
  std::vector<std::string> rows(ESceneCredits::kMaxEntries + 10, "<Row/>");
  ESceneCredits* scene = roll(workbook(rows), "", false);
  clearLogBuffer();
  ASSERT_TRUE(scene->readCreditsFile());
  EXPECT_EQ(scene->entries.size(), static_cast<size_t>(ESceneCredits::kMaxEntries));
  EXPECT_NE(logText().find("more than"), std::string::npos);
}

TEST_F(CreditsTest, LinesAreLaidOutFromTheTemplates) {
  // Twelve names after a title: rows of a centre, a left and a right name. The first line stands one
  // spacing (2 x 20 + 10) below the target; each new row one spacing (from the box of the line placed
  // before it) below that line; left and right names share their row.
  ESceneCredits* scene = roll(workbook(titleAndNames(12)));
  ASSERT_EQ(scene->textElements.count, 14);
  EXPECT_STREQ(scene->textElements.data[0]->getName(), "e_credits_01");
  EXPECT_STREQ(scene->textElements.data[13]->getName(), "e_credits_14");
  const ESceneElement* titleLine = scene->textElements.data[0];
  EXPECT_FLOAT_EQ(numberOf(titleLine->x), 512);
  EXPECT_FLOAT_EQ(y(scene, 0), 400 + 50);
  EXPECT_FLOAT_EQ(titleLine->baseWidth, 600);
  EXPECT_FLOAT_EQ(numberOf(titleLine->textColorR), 1);
  EXPECT_FLOAT_EQ(numberOf(titleLine->z), 5);
  EXPECT_STREQ(titleLine->text.text, "Team");
  // The name after the title: a new row one spacing below the title's 30-high box.
  EXPECT_FLOAT_EQ(y(scene, 1), 450 + 70);
  EXPECT_FLOAT_EQ(numberOf(scene->textElements.data[1]->x), 512);
  EXPECT_FLOAT_EQ(numberOf(scene->textElements.data[1]->textColorR), 0.5f);
  EXPECT_FLOAT_EQ(numberOf(scene->textElements.data[2]->x), 512 - 300);
  EXPECT_FLOAT_EQ(numberOf(scene->textElements.data[3]->x), 512 + 300);
  EXPECT_FLOAT_EQ(y(scene, 2), 520);
  EXPECT_FLOAT_EQ(y(scene, 3), 520);
  EXPECT_FLOAT_EQ(y(scene, 4), 520 + 50);
  // The empty line at the end has no text.
  EXPECT_EQ(scene->textElements.data[13]->text.kind, EValueKind::None);
}

TEST_F(CreditsTest, ScrollingCallsTheBandAndEndFunctions) {
  // Three lines: the third stands at 400 + 3 x 50 = 550, 20 high; it has left the top once
  // 550 - t + 10 < -10, that is after 571 ticks.
  std::vector<std::string> rows = {line("n", "one"), line("n", "two"), line("n", "three")};
  ESceneCredits* scene = roll(workbook(rows), kCallbacks);
  ASSERT_EQ(scene->textElements.count, 3);
  EXPECT_EQ(variable(scene, "#sets"), 3);
  EXPECT_FLOAT_EQ(y(scene, 2), 550);
  scene->update();
  EXPECT_FLOAT_EQ(y(scene, 2), 549);
  EXPECT_EQ(variable(scene, "#enters"), 3);
  EXPECT_STREQ(scene->scriptContext->getVariable("#entered")->value->text, "three");
  // The first line (450) leaves the band (top 0) when 450 - t + 10 <= 0: tick 460.
  for (int t = 2; t < 460; t++) scene->update();
  EXPECT_EQ(variable(scene, "#leaves"), 0);
  scene->update();
  EXPECT_EQ(variable(scene, "#leaves"), 1);
  EXPECT_EQ(scene->scriptContext->getVariable("#left")->value->asElement(), scene->textElements.data[0]);
  for (int t = 461; t < 571; t++) scene->update();
  EXPECT_EQ(variable(scene, "#ends"), 0);
  scene->update();
  EXPECT_EQ(variable(scene, "#ends"), 1);
  for (int t = 0; t < 10; t++) scene->update();
  EXPECT_EQ(variable(scene, "#ends"), 1);
  EXPECT_EQ(variable(scene, "#leaves"), 3);
  // Enter starts the roll again from the first line, and the end comes once more.
  scene->enter();
  EXPECT_FLOAT_EQ(y(scene, 0), 450);
  EXPECT_STREQ(scene->textElements.data[0]->text.text, "one");
  for (int t = 0; t < 571; t++) scene->update();
  EXPECT_EQ(variable(scene, "#ends"), 2);
}

TEST_F(CreditsTest, PausedNothingMovesAndNoBandCallbackIsMade) {
  std::vector<std::string> rows = {line("n", "one"), line("n", "two"), line("n", "three")};
  ESceneCredits* scene = roll(workbook(rows), std::string(kCallbacks) + "init {\n set #e_paused 1\n}\n");
  for (int t = 0; t < 20; t++) scene->update();
  EXPECT_FLOAT_EQ(y(scene, 0), 450);
  EXPECT_EQ(variable(scene, "#enters"), 0);
  // The scene keeps the variable: unpausing at run time takes effect, as does the speed.
  scene->scriptContext->getVariable("#e_paused")->value->setNumber(0);
  scene->scriptContext->getVariable("#e_speed")->value->setNumber(4);
  scene->update();
  EXPECT_FLOAT_EQ(y(scene, 0), 446);
  EXPECT_EQ(variable(scene, "#enters"), 3);
}

TEST_F(CreditsTest, ElementsThatLeaveTheTopTakeTheNextLines) {
  // Sixty lines, fifty elements: the first element is wholly above the recycle line (-10) once
  // 450 - t + 10 < -10, after 471 ticks, and then takes line 51 one spacing below line 50 as it stood
  // before its own move of that tick (the elements move in turn).
  std::vector<std::string> rows;
  for (int i = 1; i <= 60; i++) rows.push_back(line("c", "line " + std::to_string(i)));  // centred: one row each
  ESceneCredits* scene = roll(workbook(rows), kCallbacks);
  ASSERT_EQ(scene->textElements.count, ESceneCredits::kMaxTextElements);
  EXPECT_FLOAT_EQ(y(scene, 49), 400 + 50 * 50);
  for (int t = 0; t < 470; t++) scene->update();
  EXPECT_STREQ(scene->textElements.data[0]->text.text, "line 1");
  scene->update();
  EXPECT_STREQ(scene->textElements.data[0]->text.text, "line 51");
  EXPECT_FLOAT_EQ(y(scene, 0), y(scene, 49) + 1 + 50);
  EXPECT_EQ(scene->lastPlaced, 0);
}

TEST_F(CreditsTest, WithoutItsFileOrATemplateNothingRolls) {
  ESceneCredits* scene = roll("not a workbook", kCallbacks);
  EXPECT_EQ(scene->textElements.count, 0);
  for (int t = 0; t < 5; t++) scene->update();
  EXPECT_EQ(variable(scene, "#ends"), 0);
  EXPECT_NE(logText().find("credits file data/credits/credits.xml is not XML"), std::string::npos);

  auto* bare = adopt(new ESceneCredits(nullptr), "credits");
  bare->folder = HoApplication::intern("data/credits");
  writeFile("data/credits/credits.xml", workbook({line("n", "one")}));
  addElement(bare, "e_credits_target");
  bare->initialize();
  bare->setUp();
  EXPECT_EQ(bare->textElements.count, 0);
  const std::string log = logText();
  for (const char* name : {"e_credits_title", "e_credits_text"})
    EXPECT_NE(log.find(std::string("credits scene credits (data/credits/credits.scene) has no element ") + name),
              std::string::npos)
        << log;
  EXPECT_EQ(log.find("has no element e_credits_target"), std::string::npos) << log;
}

TEST_F(CreditsTest, UnloadForgetsTheTextElements) {
  ESceneCredits* scene = roll(workbook({line("n", "one"), line("n", "two")}), kCallbacks);
  ASSERT_EQ(scene->textElements.count, 2);
  scene->unload();
  EXPECT_EQ(scene->textElements.count, 0);
  EXPECT_EQ(scene->target, nullptr);
  scene->update();  // nothing left to move (the address sanitizer sees a freed element otherwise)
  scene->enter();
}
