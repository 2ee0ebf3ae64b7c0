// The untangle puzzle: the crossing and angle tests, the solved event and what holds it back, the pins and
// settings of the after-link, the string commands, the drawing of strings along their pins, and both save
// forms restored by pin name.
#include "minigames/HoSceneUntangle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "SceneObjects/HoFigure.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoSaveDocument.h"
#include "SceneObjects/HoSaveStream.h"
#include "support/LogText.h"
#include "support/SceneTestSupport.h"

namespace {

// One drawn copy of a string: the name of the element that drew it and its four corners as x, y
// pairs in draw order. The centre is the mean of the four corners. minX and maxX give the
// horizontal span, which the stretched-string test checks against the pin ends.
struct Quad {
  std::string element;
  float corners[8];
  float centreX() const { return (corners[0] + corners[2] + corners[4] + corners[6]) / 4; }
  float centreY() const { return (corners[1] + corners[3] + corners[5] + corners[7]) / 4; }
  float minX() const { return std::min({corners[0], corners[2], corners[4], corners[6]}); }
  float maxX() const { return std::max({corners[0], corners[2], corners[4], corners[6]}); }
};
// Shared by every TemplateElement: drawPart appends here. SetUp clears it, and so do tests before
// each draw they count, so it only holds quads from the current check.
std::vector<Quad> g_quads;

// A renderable with no texture or graphic whose source rectangle is always the whole 0..1 area. It
// gives each template something to draw with while all output reaches drawPart.
class StubPicture : public HoRenderable {
 public:
  HoTexture* getTexture() override { return nullptr; }
  KGraphic* getGraphic() override { return nullptr; }
  void getSourceRect(float, float* rect) override {
    rect[0] = rect[1] = 0;
    rect[2] = rect[3] = 1;
  }
  bool getFrameInfo(float, int*) override { return false; }
  void acquire() override {}
  void release() override {}
  void drawImage(ESceneElement*, float, const float*, const float*) override {}
  void collectPreloadFiles(EArray<const char*, 0>*) override {}
};

// A string template that records the quads its figures draw.
class TemplateElement : public ESceneElement {
 public:
  // Copies the eight corner floats the figure passes in. Tests count the quads and read their
  // centres to see how many copies a string needs and where each one lies.
  void drawPart(void*, float, const float* corners, const float*) override {
    Quad quad{getName(), {}};
    std::copy(corners, corners + 8, quad.corners);
    g_quads.push_back(quad);
  }
  // Each template owns its stub. puzzle() sets it as the renderable, so it lives exactly as long
  // as the template in `templates`.
  StubPicture picture;
};

class UntangleTest : public SceneTest {
 protected:
  // Each test gets a new application whose error callback appends to `reports`. This lets tests
  // count the user-facing messages, such as the missing-pins and invalid-params texts.
  void SetUp() override {
    SceneTest::SetUp();
    wideScreenWidth = 1024;
    g_quads.clear();
    application = std::make_unique<HoApplication>(nullptr);
    application->errorCallback = [](const char* text, void* context) {
      static_cast<std::vector<std::string>*>(context)->push_back(text);
    };
    application->errorContext = &reports;
  }
  void TearDown() override {
    scenes.clear();  // the strings' figures release their templates
    templates.clear();
    // The application goes last, after the scenes that hold it as their log hook.
    application.reset();
    SceneTest::TearDown();
  }

  // A puzzle scene with pins 1..n at the given points, the two string templates (z 50, `width` wide) and
  // "$<name>" variables for all of them; its script holds the text given, the after-link done.
  HoSceneUntangle* puzzle(const std::vector<std::pair<float, float>>& points, const std::string& script = "",
                          float width = 10) {
    // The log lines checked below name this scene as mg_untangle with the file /mg_untangle.scene.
    auto* scene = adopt(new HoSceneUntangle(nullptr), "mg_untangle");
    scene->logHook = application.get();
    // Pins are numbered from 1 in the order of `points`; pin(), place() and connect() use the same
    // numbering.
    for (size_t i = 0; i < points.size(); i++) {
      ESceneElement* pin = addElement(scene, ("untangle_pin_" + std::to_string(i + 1)).c_str());
      pin->x.setNumber(points[i].first);
      pin->y.setNumber(points[i].second);
      // Gives the script a variable such as $untangle_pin_1 for each pin, so script commands can
      // pass pins by name.
      bind(scene, pin);
    }
    for (const char* name : {"untangle_string", "untangle_string_tangled"}) {
      // The templates are owned by the fixture rather than the scene. TearDown must therefore
      // clear the scenes, and the figures built on these templates, before freeing them.
      auto element = std::make_unique<TemplateElement>();
      addElement(scene, name, element.get());
      element->renderable = &element->picture;
      // Copy spacing follows this width. A width of 10 gives 11 copies nine units apart over a
      // 98-unit string; a width of 1 gives 99 copies one unit apart.
      element->baseWidth = width;
      element->baseHeight = 4;
      // Both templates sit at depth 50, which becomes the scene's stringDepth. Scale 1 keeps drawn
      // sizes equal to the base sizes.
      element->z.setNumber(50);
      element->transform.absScaleX.setNumber(1);
      element->transform.absScaleY.setNumber(1);
      bind(scene, element.get());
      templates.push_back(std::move(element));
    }
    // Init blocks run before afterLink, so settings such as #UNTANGLE_LOW_ANGLE are already set
    // when afterLink reads them.
    if (!script.empty()) {
      scene->scriptContext->compileText(script.c_str(), scene->scriptContext->topLevelBlock, "test", false);
      scene->scriptContext->compileScripts();
      scene->scriptContext->runInitBlocks();
    }
    // afterLink must come last: it lists the pins and reads the settings, and it reads the
    // settings only when pins exist.
    scene->afterLink();
    return scene;
  }
  static void bind(HoScene* scene, ESceneElement* element) {
    const std::string variable = std::string("$") + element->getName();
    scene->scriptContext->getVariable(variable.c_str())->value->setPointer(EValueKind::Element, element);
  }
  static ESceneElement* pin(HoScene* scene, int n) {
    return scene->findElement(("untangle_pin_" + std::to_string(n)).c_str());
  }
  static void place(HoScene* scene, int n, float x, float y) {
    pin(scene, n)->x.setNumber(x);
    pin(scene, n)->y.setNumber(y);
  }
  // Calls newUntangleString directly, without the script command. It still needs both templates
  // present and stays under kMaxStrings.
  static void connect(HoSceneUntangle* scene, int from, int to) { scene->newUntangleString(pin(scene, from), pin(scene, to)); }
  static float variable(HoScene* scene, const char* name) {
    return numberOf(*scene->scriptContext->getVariable(name)->value);
  }
  static void setVariable(HoScene* scene, const char* name, float value) {
    scene->scriptContext->getVariable(name)->value->setNumber(value);
  }
  // Opens the bytes of a written scene and reads its leading scene record, as the game's save reader does.
  static void openScene(HoSaveStream* in, const std::vector<uint8_t>& bytes, HoScene* scene) {
    in->addKnownScene(scene);
    ASSERT_TRUE(in->openReadBytes(bytes.data(), bytes.size()));
    uint8_t tag = 0;
    const char* name = nullptr;
    ASSERT_TRUE(in->serializeByte(&tag) && in->serializeString(&name));
    ASSERT_EQ(tag, 'S');
  }
  // Gives each string as "start-stop" pin names in list order, which is the form the save tests
  // compare.
  static std::vector<std::string> stringNames(HoSceneUntangle* scene) {
    std::vector<std::string> names;
    for (int i = 0; i < scene->strings.count; i++)
      names.push_back(std::string(scene->strings.data[i]->startPin->getName()) + "-" +
                      scene->strings.data[i]->stopPin->getName());
    return names;
  }
  // Runs the script text as a function "start" of the scene.
  static void run(HoScene* scene, const std::string& body) {
    // Each call compiles another "fun start" into the top-level block and runs it at once.
    const std::string text = "fun start {\n" + body + "\n}\n";
    scene->scriptContext->compileText(text.c_str(), scene->scriptContext->topLevelBlock, "test", false);
    scene->scriptContext->compileScripts();
    scene->scriptContext->getFunction("start")->call(true, nullptr);
  }

  std::unique_ptr<HoApplication> application;
  std::vector<std::string> reports;
  std::vector<std::unique_ptr<TemplateElement>> templates;
};

// Each solved event adds 1 to #over, so a value of 1 after several updates shows that the event
// fired exactly once.
const char kGameOver[] = "fun on_untangle_game_over {\n add #over 1\n}\n";

}  // namespace

TEST_F(UntangleTest, CrossingTable) {
  struct Case {
    const char* what;
    std::pair<float, float> a0, a1, b0, b1;
    bool cross;
  };
  // The table treats collinear segments as crossing whether or not they overlap. Segments meeting
  // only at an end point do not cross, while a foot passing five units beyond the other segment
  // does cross.
  const Case cases[] = {
      {"an X", {0, 0}, {100, 100}, {0, 100}, {100, 0}, true},
      {"a T whose foot ends on the other", {0, 0}, {100, 0}, {50, 0}, {50, 100}, false},
      {"a T whose foot passes the other", {0, 0}, {100, 0}, {50, -5}, {50, 100}, true},
      {"segments that end before they meet", {0, 0}, {40, 40}, {100, 0}, {60, 40}, false},
      {"parallel", {0, 0}, {100, 0}, {0, 50}, {100, 50}, false},
      {"collinear and apart", {0, 0}, {100, 0}, {200, 0}, {300, 0}, true},
      {"collinear and overlapping", {0, 0}, {100, 0}, {50, 0}, {150, 0}, true},
  };
  for (const Case& c : cases) {
    HoSceneUntangle* scene = puzzle({c.a0, c.a1, c.b0, c.b1});
    connect(scene, 1, 2);
    connect(scene, 3, 4);
    ASSERT_EQ(scene->strings.count, 2);
    // Both argument orders are checked, so stringsCross must give the same answer either way
    // round.
    EXPECT_EQ(HoSceneUntangle::stringsCross(*scene->strings.data[0], *scene->strings.data[1]), c.cross) << c.what;
    EXPECT_EQ(HoSceneUntangle::stringsCross(*scene->strings.data[1], *scene->strings.data[0]), c.cross) << c.what;
  }
}

TEST_F(UntangleTest, StringsMeetingAtTheirSharedPinOrLyingTwiceCross) {
  // Two strings from one pin at a right angle touch only there: the shortened ends keep them apart. Two
  // strings between the same pins, either way round, lie on each other.
  HoSceneUntangle* scene = puzzle({{0, 0}, {100, 0}, {100, 100}});
  // s[0] is 1-2 and s[1] is 2-3, at a right angle through pin 2. s[2] and s[3] repeat 1-2 forward
  // and reversed.
  connect(scene, 1, 2);
  connect(scene, 2, 3);
  connect(scene, 1, 2);
  connect(scene, 2, 1);
  HoSceneUntangle::UntangleString* const* s = scene->strings.data;
  EXPECT_FALSE(HoSceneUntangle::stringsCross(*s[0], *s[1]));
  EXPECT_TRUE(HoSceneUntangle::stringsCross(*s[0], *s[2]));
  EXPECT_TRUE(HoSceneUntangle::stringsCross(*s[0], *s[3]));
  // When the strings share both pins, the result is 1000 rather than an angle.
  EXPECT_FLOAT_EQ(HoSceneUntangle::angleAtSharedPin(*s[0], *s[2]), 1000);
  EXPECT_FLOAT_EQ(HoSceneUntangle::angleAtSharedPin(*s[0], *s[3]), 1000);
  EXPECT_NEAR(HoSceneUntangle::angleAtSharedPin(*s[0], *s[1]), 90, 1e-3);
  // A pin dragged onto the shared pin leaves no angle, and no nan: the strings lie on each other.
  place(scene, 3, 100, 0);
  EXPECT_FLOAT_EQ(HoSceneUntangle::angleAtSharedPin(*s[0], *s[1]), 0);
  // A string paired with itself shares both pins, which is another case that must not give a NaN.
  EXPECT_FALSE(std::isnan(HoSceneUntangle::angleAtSharedPin(*s[1], *s[1])));
}

TEST_F(UntangleTest, LowAngleTenTanglesNineDegreesAndNotEleven) {
  for (float degrees : {9.0f, 11.0f}) {
    const float radians = degrees * 3.14159265f / 180;
    // Pin 3 lies 200 units from pin 1 at the given angle above the 1-2 string. At 9 degrees that
    // is about (297.5, 68.7).
    HoSceneUntangle* scene =
        puzzle({{100, 100}, {300, 100}, {100 + 200 * std::cos(radians), 100 - 200 * std::sin(radians)}}, kGameOver);
    connect(scene, 1, 2);
    connect(scene, 1, 3);
    EXPECT_FLOAT_EQ(scene->lowAngle, 10);
    EXPECT_NEAR(HoSceneUntangle::angleAtSharedPin(*scene->strings.data[0], *scene->strings.data[1]), degrees, 1e-3);
    // With the default low angle of 10, the 9-degree pair is tangled, so there is no event and the
    // puzzle stays active. The 11-degree pair is solved.
    scene->update();
    const bool tangled = degrees < 10;
    EXPECT_EQ(scene->strings.data[0]->tangled, tangled) << degrees;
    EXPECT_EQ(scene->strings.data[1]->tangled, tangled) << degrees;
    EXPECT_EQ(variable(scene, "#over"), tangled ? 0 : 1) << degrees;
    EXPECT_EQ(scene->active, tangled) << degrees;
  }
}

TEST_F(UntangleTest, TheLowAngleComesFromTheScript) {
  HoSceneUntangle* scene = puzzle({{100, 100}, {300, 100}, {100, 300}}, "init {\n set #UNTANGLE_LOW_ANGLE 95\n}\n" +
                                                                           std::string(kGameOver));
  EXPECT_FLOAT_EQ(scene->lowAngle, 95);
  connect(scene, 1, 2);
  connect(scene, 1, 3);
  // The strings meet at pin 1 at 90 degrees, which is below the script's 95, so both count as
  // tangled and nothing is solved.
  scene->update();
  EXPECT_TRUE(scene->strings.data[0]->tangled);
  EXPECT_EQ(variable(scene, "#over"), 0);
}

TEST_F(UntangleTest, OneStringIsSolvedAtTheFirstUpdateOnce) {
  HoSceneUntangle* scene = puzzle({{100, 100}, {300, 100}}, kGameOver);
  connect(scene, 1, 2);
  ASSERT_TRUE(scene->active);
  // A single string has no pair to test, so the first update solves it. active turns false, and
  // that keeps the second update from firing again.
  scene->update();
  EXPECT_EQ(variable(scene, "#over"), 1);
  EXPECT_FALSE(scene->active);
  scene->update();
  EXPECT_EQ(variable(scene, "#over"), 1);
}

TEST_F(UntangleTest, OneStringWaitsWhileBlockCheckIsSet) {
  HoSceneUntangle* scene = puzzle({{100, 100}, {300, 100}}, "init {\n set #UNTANGLE_BLOCK_CHECK 1\n}\n" + std::string(kGameOver));
  connect(scene, 1, 2);
  for (int i = 0; i < 3; i++) scene->update();
  EXPECT_EQ(variable(scene, "#over"), 0);
  EXPECT_TRUE(scene->active);
  setVariable(scene, "#UNTANGLE_BLOCK_CHECK", 2);  // only the number 1 holds it back
  scene->update();
  EXPECT_EQ(variable(scene, "#over"), 1);
}

TEST_F(UntangleTest, APuzzleWithoutStringsIsNeverSolved) {
  HoSceneUntangle* scene = puzzle({{100, 100}, {300, 100}}, kGameOver);
  // Without strings the solved check never passes, however many updates run.
  for (int i = 0; i < 5; i++) scene->update();
  EXPECT_EQ(variable(scene, "#over"), 0);
  EXPECT_TRUE(scene->active);
}

TEST_F(UntangleTest, BlockCheckHoldsTheSolvedEventWhileTheMarksFollowThePins) {
  HoSceneUntangle* scene =
      puzzle({{0, 0}, {100, 100}, {0, 100}, {100, 0}}, "init {\n set #UNTANGLE_BLOCK_CHECK 1\n}\n" + std::string(kGameOver));
  connect(scene, 1, 2);
  connect(scene, 3, 4);
  scene->update();
  EXPECT_TRUE(scene->strings.data[0]->tangled);
  EXPECT_TRUE(scene->strings.data[1]->tangled);
  place(scene, 4, 100, 200);  // 3-4 now runs below 1-2
  scene->update();
  // The strings now run along y = x and y = x + 100, so they are parallel and apart. The marks
  // clear even though the event stays held back.
  EXPECT_FALSE(scene->strings.data[0]->tangled);
  EXPECT_FALSE(scene->strings.data[1]->tangled);
  EXPECT_EQ(variable(scene, "#over"), 0);
  EXPECT_TRUE(scene->active);
  setVariable(scene, "#UNTANGLE_BLOCK_CHECK", 0);
  scene->update();
  EXPECT_EQ(variable(scene, "#over"), 1);
  EXPECT_FALSE(scene->active);
}

TEST_F(UntangleTest, AfterLinkListsPinsAndReadsSettingsOnlyWithPins) {
  const std::string settings =
      "init {\n set #UNTANGLE_LOW_ANGLE 20\n set #UNTANGLE_KEEP_STRINGS 1\n set #UNTANGLE_STRETCH_STRINGS 1\n}\n";
  HoSceneUntangle* scene = puzzle({{1, 1}, {2, 2}, {3, 3}}, settings);
  EXPECT_TRUE(scene->active);
  ASSERT_EQ(scene->pins.count, 3);
  EXPECT_EQ(scene->pins.data[2], pin(scene, 3));
  EXPECT_FLOAT_EQ(scene->lowAngle, 20);
  EXPECT_TRUE(scene->keepStrings);
  EXPECT_TRUE(scene->stretchStrings);
  EXPECT_TRUE(reports.empty());

  // Without pins, afterLink leaves the puzzle inactive and keeps the defaults: low angle 10 and
  // both flags off, even though the script set them. It reports once to the user and once to the
  // log.
  HoSceneUntangle* empty = puzzle({}, settings);
  EXPECT_FALSE(empty->active);
  EXPECT_EQ(empty->pins.count, 0);
  EXPECT_FLOAT_EQ(empty->lowAngle, 10);
  EXPECT_FALSE(empty->keepStrings);
  EXPECT_FALSE(empty->stretchStrings);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "This scene is Untangle mini game but has no pins. Player can't play it.");
  EXPECT_NE(logText().find("no pins"), std::string::npos);
}

TEST_F(UntangleTest, StringsNeedBothTemplates) {
  HoSceneUntangle* scene = puzzle({{1, 1}, {2, 2}});
  // Renaming makes the tangled template missing while the plain one stays. One missing template is
  // enough to refuse every string.
  scene->findElement("untangle_string_tangled")->name = HoApplication::intern("renamed");
  connect(scene, 1, 2);
  connect(scene, 2, 1);
  EXPECT_EQ(scene->strings.count, 0);
  // The hook hears of the first string only; the log names the missing template once.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "new_untangle_string() called but cannot find base elements in scene.");
  const std::string log = logText();
  const std::string line = "untangle scene mg_untangle (/mg_untangle.scene) has no element untangle_string_tangled";
  const size_t at = log.find(line);
  EXPECT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find(line, at + 1), std::string::npos) << log;
}

// Every tick tests each pair of strings: a script that keeps making them stops at the bound, logged once.
TEST_F(UntangleTest, StringsAreBounded) {
  HoSceneUntangle* scene = puzzle({{1, 1}, {2, 2}, {3, 5}});
  clearLogBuffer();
  // Cycles through 1-2, 2-3 and 3-1 until 40 calls past the bound.
  for (int i = 0; i < HoSceneUntangle::kMaxStrings + 40; i++) connect(scene, 1 + i % 3, 1 + (i + 1) % 3);
  EXPECT_EQ(scene->strings.count, HoSceneUntangle::kMaxStrings);
  const std::string log = logText();
  const std::string line = "has " + std::to_string(HoSceneUntangle::kMaxStrings) + " strings; new_untangle_string makes no more";
  const size_t at = log.find(line);
  EXPECT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find(line, at + 1), std::string::npos) << log;
  scene->update();  // the tangle test over the bounded list
}

TEST_F(UntangleTest, StringCommands) {
  HoSceneUntangle* scene = puzzle({{100, 100}, {300, 100}, {200, 300}}, kGameOver);
  run(scene, "new_untangle_string $untangle_pin_1 $untangle_pin_2\nnew_untangle_string $untangle_pin_2 $untangle_pin_3");
  EXPECT_EQ(stringNames(scene), (std::vector<std::string>{"untangle_pin_1-untangle_pin_2", "untangle_pin_2-untangle_pin_3"}));
  EXPECT_EQ(pin(scene, 1)->changed, 1);
  // The string depth comes from the templates' z of 50.
  EXPECT_FLOAT_EQ(scene->stringDepth, 50);

  // $nothing holds no element, so the command is refused with a report and the two strings stay.
  run(scene, "new_untangle_string $untangle_pin_1 $nothing");
  EXPECT_EQ(scene->strings.count, 2);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "new_untangle_string() called with invalid params.");

  // The strings meet at pin 2 at about 63 degrees: the vectors (-200, 0) and (-100, 200) give a
  // cosine of 0.447. That is above 10, so the puzzle is solved.
  scene->update();
  EXPECT_EQ(variable(scene, "#over"), 1);
  EXPECT_FALSE(scene->active);
  // Clearing starts the puzzle again: no strings, the pins listed anew, active.
  run(scene, "clear_untangle_strings");
  EXPECT_EQ(scene->strings.count, 0);
  EXPECT_EQ(scene->pins.count, 3);
  EXPECT_TRUE(scene->active);

  // In a scene of another class the commands change nothing.
  HoScene* plain = newScene("room");
  ESceneElement* a = addElement(plain, "untangle_pin_1");
  bind(plain, a);
  run(plain, "new_untangle_string $untangle_pin_1 $untangle_pin_1\nclear_untangle_strings");
  EXPECT_EQ(reports.size(), 1u);
}

TEST_F(UntangleTest, StringsAreDrawnAlongTheirPinsOnTheirLayer) {
  // Pins at (100, 100) and (200, 100): the string runs from 101 to 199 (one unit in at each end), 98 long;
  // a 10-wide template is drawn every 9 units (copies overlap by one), 11 copies centred at 101 ... 191.
  HoSceneUntangle* scene = puzzle({{100, 100}, {200, 100}});
  connect(scene, 1, 2);
  ESceneElement* layer = scene->findElement("untangle_string");
  ESceneElement* other = addElement(scene, "other");
  // Depth 40 differs from the templates' 50. Only an element on the string layer draws the
  // strings.
  other->z.setNumber(40);
  EXPECT_TRUE(scene->isUntangleScene());
  other->drawUntangleStrings();
  EXPECT_TRUE(g_quads.empty());
  layer->drawUntangleStrings();
  ASSERT_EQ(g_quads.size(), 11u);
  for (size_t i = 0; i < g_quads.size(); i++) {
    EXPECT_EQ(g_quads[i].element, "untangle_string");
    EXPECT_NEAR(g_quads[i].centreX(), 101 + 9 * static_cast<float>(i), 1e-3);
    EXPECT_NEAR(g_quads[i].centreY(), 100, 1e-3);
  }
  // A crossing string shows the tangled template.
  g_quads.clear();
  scene->strings.data[0]->tangled = true;
  layer->drawUntangleStrings();
  ASSERT_FALSE(g_quads.empty());
  EXPECT_EQ(g_quads[0].element, "untangle_string_tangled");
}

TEST_F(UntangleTest, ATemplateOneUnitWideStillAdvances) {
  HoSceneUntangle* scene = puzzle({{100, 100}, {200, 100}}, "", 1);
  connect(scene, 1, 2);
  // Draws every string straight away. The width-1 template still moves one unit per copy: 99
  // copies from 101 to 199.
  scene->updateStrings();
  ASSERT_EQ(g_quads.size(), 99u);  // positions 0, 1, ... 98
  EXPECT_NEAR(g_quads.back().centreX(), 199, 1e-3);
}

TEST_F(UntangleTest, AStretchedStringIsOneCopyFromEndToEnd) {
  HoSceneUntangle* scene = puzzle({{100, 100}, {200, 100}}, "init {\n set #UNTANGLE_STRETCH_STRINGS 1\n}\n");
  connect(scene, 1, 2);
  // With stretching on, the template's pivot x becomes 1 and a single copy spans the whole string.
  EXPECT_FLOAT_EQ(numberOf(scene->findElement("untangle_string")->transform.pivotX), 1);
  scene->updateStrings();
  ASSERT_EQ(g_quads.size(), 1u);
  EXPECT_NEAR(g_quads[0].minX(), 101, 0.5);
  EXPECT_NEAR(g_quads[0].maxX(), 199, 0.5);
}

TEST_F(UntangleTest, SolvedStringsStayOnlyWithKeepStrings) {
  for (bool keep : {false, true}) {
    g_quads.clear();
    HoSceneUntangle* scene =
        puzzle({{100, 100}, {200, 100}}, keep ? "init {\n set #UNTANGLE_KEEP_STRINGS 1\n}\n" : "");
    connect(scene, 1, 2);
    // One string solves at the first update. After that, strings are drawn only if
    // #UNTANGLE_KEEP_STRINGS was set.
    scene->update();
    ASSERT_FALSE(scene->active);
    scene->updateStrings();
    EXPECT_EQ(g_quads.empty(), !keep);
  }
}

TEST_F(UntangleTest, XmlAndBinarySavesRestoreStringsByPinNameInPlaceOfTheScriptsOwn) {
  const std::vector<std::pair<float, float>> points = {{0, 0}, {100, 100}, {0, 100}, {100, 0}};
  // The source strings form an X, with 1-2 along y = x and 3-4 from (0, 100) to (100, 0), so a
  // restored layout must still be tangled.
  auto source = [&] {
    HoSceneUntangle* scene = puzzle(points);
    connect(scene, 1, 2);
    connect(scene, 3, 4);
    return scene;
  };
  // The target's script made its own string 1-2 at start; a save of the solved layout holds 1-2 and 3-4.
  auto target = [&] {
    HoSceneUntangle* scene = puzzle(points, kGameOver);
    connect(scene, 1, 2);
    return scene;
  };
  const std::vector<std::string> saved = {"untangle_pin_1-untangle_pin_2", "untangle_pin_3-untangle_pin_4"};
  // The restore must replace the target's own 1-2 string rather than append to it. Moving pin 4 to
  // (100, 200) then makes the strings parallel and solves the puzzle.
  auto solveAndCheck = [&](HoSceneUntangle* scene, const char* form) {
    EXPECT_EQ(stringNames(scene), saved) << form;
    EXPECT_NE(scene->strings.data[0]->startPin, nullptr);
    scene->update();
    EXPECT_EQ(variable(scene, "#over"), 0) << form;  // the strings still cross
    place(scene, 4, 100, 200);
    scene->update();
    EXPECT_EQ(variable(scene, "#over"), 1) << form;
  };

  HoSaveDocument written(nullptr);
  written.reset("unused");
  ASSERT_TRUE(written.serializeScene(source()));
  const std::string text = HoSaveDocument::printDocument(written.globalDocument());
  EXPECT_NE(text.find("<UntangleElement StartElement=\"untangle_pin_3\" StopElement=\"untangle_pin_4\""),
            std::string::npos)
      << text;
  HoSaveDocument read(nullptr);
  ASSERT_TRUE(read.globalDocument().load_string(text.c_str()));
  // The reader is set to resolving mode and placed on the Scene node before it reads into the
  // target.
  read.resolving = 1;
  read.setCurrent(read.globalDocument().child("Scene"));
  HoSceneUntangle* fromXml = target();
  ASSERT_TRUE(read.serializeScene(fromXml));
  solveAndCheck(fromXml, "xml");

  // The same layout goes through the binary form. Its stream holds the scene record that openScene
  // reads back first.
  HoSaveStream out(nullptr);
  ASSERT_TRUE(out.beginWrite());
  ASSERT_TRUE(source()->serializeBinary(&out));
  HoSceneUntangle* fromBinary = target();
  HoSaveStream in(nullptr);
  openScene(&in, out.buffer, fromBinary);
  ASSERT_TRUE(fromBinary->serializeBinary(&in));
  // The reader consumed exactly the bytes the writer produced.
  EXPECT_TRUE(in.atEnd());
  solveAndCheck(fromBinary, "binary");
}

TEST_F(UntangleTest, SavedPinsThatAreGoneMakeNoString) {
  HoSceneUntangle* source = puzzle({{0, 0}, {100, 0}, {200, 0}});
  connect(source, 1, 2);
  connect(source, 2, 3);
  HoSaveStream out(nullptr);
  ASSERT_TRUE(out.beginWrite());
  ASSERT_TRUE(source->serializeBinary(&out));
  // The target has no pin 3, so the saved 2-3 string finds no pin and is skipped, while 1-2 is
  // restored.
  HoSceneUntangle* target = puzzle({{0, 0}, {100, 0}});
  HoSaveStream in(nullptr);
  openScene(&in, out.buffer, target);
  ASSERT_TRUE(target->serializeBinary(&in));
  EXPECT_EQ(stringNames(target), std::vector<std::string>{"untangle_pin_1-untangle_pin_2"});
}

TEST_F(UntangleTest, ADamagedStringCountFailsTheRead) {
  HoSceneUntangle* source = puzzle({{0, 0}, {100, 0}});
  connect(source, 1, 2);
  HoSaveStream out(nullptr);
  ASSERT_TRUE(out.beginWrite());
  // Only the base scene data is written, followed by a string count of one million with no strings
  // after it.
  ASSERT_TRUE(source->HoScene::serializeBinary(&out));
  int32_t count = 1000000;
  ASSERT_TRUE(out.serializeInt(&count));
  HoSceneUntangle* target = puzzle({{0, 0}, {100, 0}});
  connect(target, 1, 2);
  HoSaveStream in(nullptr);
  openScene(&in, out.buffer, target);
  // The read fails on that count. The string the target already had is left as it was, and the log
  // mentions the damage.
  EXPECT_FALSE(target->serializeBinary(&in));
  EXPECT_EQ(target->strings.count, 1);  // left as it was
  EXPECT_NE(logText().find("damaged untangle strings"), std::string::npos);
}

TEST_F(UntangleTest, UnloadDropsTheStringsBeforeTheirElements) {
  // Pins and templates of the scene's own pool: the unload frees them, so the strings must go first (the
  // address sanitizer sees a figure that outlives its template).
  auto* scene = adopt(new HoSceneUntangle(nullptr), "mg_untangle");
  for (const char* name : {"untangle_pin_1", "untangle_pin_2", "untangle_string", "untangle_string_tangled"})
    addElement(scene, name);
  // These elements come from the scene's own pool. unload frees them, so the strings have to go
  // before their pins and templates.
  scene->afterLink();
  connect(scene, 1, 2);
  ASSERT_EQ(scene->strings.count, 1);
  scene->unload();
  EXPECT_EQ(scene->strings.count, 0);
  EXPECT_EQ(scene->pins.count, 0);
  EXPECT_FALSE(scene->active);
}
