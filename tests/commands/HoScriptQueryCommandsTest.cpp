// Kind tests, if_type, distances and angles between points, segment intersection, rectangle collision and
// the camera transform, run as script commands over a scene's elements.
#include "support/HoScriptRunSupport.h"

#include <cmath>
#include <cstdio>

#include "SceneObjects/HoSceneCamera.h"
#include "core/HoAngleTables.h"

namespace {

// Fixture for the query commands. Each test places elements, arrays and variables in the scene,
// runs script lines through run, and then checks the printed lines or the variables the commands
// left behind.
class QueryTest : public ScriptRunTest {
 protected:
  void SetUp() override {
    ScriptRunTest::SetUp();
    // The tables are built for every test before any script runs, because several cases here turn
    // points by an angle: rotated rectangles, the camera and the rotated bar.
    buildSineTables();
  }

  // Returns the lines the init block printed or reported, so an empty result means the commands
  // ran silently.
  std::vector<std::string> run(const std::string& lines) { return runInit(lines); }

  // An element whose rectangle is centred on (x, y) (pivot in the middle), w by h, turned by `angle`.
  ESceneElement* place(const char* name, float x, float y, float w, float h, float angle = 0) {
    // An element that already has this name is reused, so a loop can move the same "a" and "b"
    // from case to case instead of adding new elements each time.
    ESceneElement* element = scene->findElement(HoApplication::intern(name));
    if (!element) element = addElement(name);
    element->transform.absX.setNumber(x);
    element->transform.absY.setNumber(y);
    element->transform.w.setNumber(w);
    element->transform.h.setNumber(h);
    element->transform.absAngle.setNumber(angle);
    element->cx.setNumber(x);
    element->cy.setNumber(y);
    return element;
  }

  // Builds a fresh array with one allocated cell per number, in the given order, so index 0 holds
  // the first number. Calling it again points the variable at a new array.
  void setArray(const char* name, std::vector<float> numbers) {
    EValueArray* array = context->newArray();
    for (float n : numbers) {
      EValue* cell = context->allocateCells(1);
      cell->setNumber(n);
      array->add(cell);
    }
    variable(name)->setPointer(EValueKind::Array, array);
  }

  // Wraps a condition command in a then/else pair. A run returns one line when the command picks a
  // branch, and an empty list when it takes neither branch.
  static std::string yesNo(const char* command) {
    return std::string("  ") + command + " {\n    print yes\n  } else {\n    print no\n  }\n";
  }
};

// Each case runs one if_ command on one value and expects the yes or the no branch. The streamed
// text names the case that failed.
TEST_F(QueryTest, KindTests) {
  ESceneElement* lamp = addElement("lamp");
  addGroup("doors");
  setArray("$list", {1, 2});
  int stand = 0;  // any object: the tests look at kinds and references only
  variable("$sound")->setPointer(EValueKind::Sound, &stand);
  // Pointing $was at the element and then clearing it shows that a cleared variable no longer
  // counts as an element.
  variable("$was")->setPointer(EValueKind::Element, lamp);
  variable("$was")->clear();
  struct Case {
    const char* command;
    const char* value;
    bool holds;
  } cases[] = {
      {"if_element", "e'lamp", true},     {"if_element", "e'nothing", false}, {"if_element", "$was", false},
      {"if_element", "5", false},         {"if_number", "5", true},           {"if_number", "~five", false},
      {"if_number", "$unset", false},     {"if_group", "$$doors", true},      {"if_group", "e'lamp", false},
      {"if_scene", "#scene", true},       {"if_scene", "e'lamp", false},      {"if_function", "&f", true},
      {"if_function", "@t", false},       {"if_task", "@t", true},            {"if_task", "!s", false},
      {"if_signal", "!s", true},          {"if_signal", "&f", false},         {"if_array", "$list", true},
      {"if_array", "$list[0]", false},    {"if_sound", "$sound", true},       {"if_sound", "e'lamp", false},
      {"if_particle", "e'lamp", false},   {"if_video", "e'lamp", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(run(yesNo((std::string(c.command) + " " + c.value).c_str())),
              std::vector<std::string>{c.holds ? "yes" : "no"})
        << c.command << " " << c.value;
  // Elements with a particle system or a video.
  lamp->particleSystem = reinterpret_cast<HoParticleSystem*>(&stand);
  // The commands only look at whether these pointers are set, so any non-null address makes the
  // element count as having them. They are reset to null straight after, so the element never
  // keeps pointing at the local.
  lamp->video = reinterpret_cast<HoVideo*>(&stand);
  EXPECT_EQ(run(yesNo("if_particle e'lamp") + yesNo("if_video e'lamp")), (std::vector<std::string>{"yes", "yes"}));
  lamp->particleSystem = nullptr;
  lamp->video = nullptr;
  // No then-block: nothing at all; the else-block is optional.
  EXPECT_TRUE(run("  if_number 5\n  if_element e'lamp\n  if_number ~x {\n    print yes\n  }\n").empty());
}

// if_type compares the kind code of the left value with the number on the right. For example, an
// element has code 4, so "$e < 5" holds, and &f has code 9, so "&f > 8" holds but "&f >= 10" does
// not.
TEST_F(QueryTest, IfTypeComparesKindCodes) {
  addElement("lamp");
  variable("$e")->setPointer(EValueKind::Element, scene->findElement(HoApplication::intern("lamp")));
  struct Case {
    const char* condition;
    bool holds;
  } cases[] = {
      {"$e = 4", true},  {"$e <> 4", false}, {"5 = 1", true},   {"~t = 2", true},
      {"$unset = 0", true}, {"&f > 8", true}, {"&f >= 10", false}, {"$e < 5", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(run(yesNo((std::string("if_type ") + c.condition).c_str())),
              std::vector<std::string>{c.holds ? "yes" : "no"})
        << c.condition;
  // Run twice on one variable: the same answer, the variable unchanged.
  EXPECT_EQ(run(yesNo("if_type $e = 4") + yesNo("if_type $e = 4") + "  print $e\n"),
            (std::vector<std::string>{"yes", "yes", "$room:lamp"}));
  // A condition with no number, and a command with no block, both produce no output.
  EXPECT_TRUE(run("  if_type $e = {\n    print yes\n  }\n  if_type $e = 4\n").empty());
}

// The codes written here are the same kind codes that if_type compares: number 1, ~t 2, element 4,
// scene 6, function 9, array 14, unset 0.
TEST_F(QueryTest, GetType) {
  addElement("lamp");
  setArray("$list", {1});
  EXPECT_EQ(run("  get_type $k 5\n  print $k\n  get_type $k ~t\n  print $k\n  get_type $k e'lamp\n  print $k\n"
                "  get_type $k $list\n  print $k\n  get_type $k &f\n  print $k\n  get_type $k $unset\n  print $k\n"
                "  get_type $k #scene\n  print $k\n"),
            (std::vector<std::string>{"1", "2", "4", "14", "9", "0", "6"}));
}

// There are two pairs of points: centre (0,0) with east (10,0), and a (0,0) with b (3,4), which
// form a 3-4-5 triangle. An element can stand in for an x y pair, on either side.
TEST_F(QueryTest, AnglesAndDistancesBetweenPoints) {
  place("centre", 0, 0, 1, 1);
  place("east", 10, 0, 1, 1);
  place("a", 0, 0, 1, 1);
  place("b", 3, 4, 1, 1);
  struct Case {
    const char* command;
    const char* points;
    float expected;
  } cases[] = {
      {"get_at_angle", "0 0 0 10", 90},        {"get_at_angle", "0 0 -10 0", 180},
      {"get_at_angle", "0 0 0 -10", 270},      {"get_at_angle", "0 0 10 0", 0},
      {"get_at_angle", "0 0 10 10", 45},       {"get_at_angle", "5 5 5 5", 0},
      {"get_at_angle", "e'centre 0 10", 90},   {"get_at_angle", "0 -10 e'centre", 90},
      {"get_at_angle", "e'east e'centre", 180}, {"get_at_angle", "~x ~y 0 -10", 270},
      {"get_distance", "0 0 3 4", 5},          {"get_distance", "e'a 3 4", 5},
      {"get_distance", "3 4 e'a", 5},          {"get_distance", "e'a e'b", 5},
      {"get_distance", "e'b 3 4", 0},          {"get_distance", "6 8 e'b", 5},
  };
  for (const Case& c : cases) {
    // $r is cleared first, so the kind check proves that this command wrote a number.
    variable("$r")->clear();
    EXPECT_TRUE(run(std::string("  ") + c.command + " $r " + c.points + "\n").empty()) << c.command << " " << c.points;
    ASSERT_EQ(variable("$r")->kind, EValueKind::Number) << c.command << " " << c.points;
    EXPECT_NEAR(variable("$r")->number, c.expected, 0.001) << c.command << " " << c.points;
  }
  // The radius is inclusive: a distance of exactly 5 in radius 5 gives 1, while radius 4.9 gives
  // 0. With ~x as the radius and two equal points, the distance 0 still counts as inside.
  EXPECT_EQ(run("  in_radius $r 5 e'a e'b\n  print $r\n  in_radius $r 4.9 0 0 3 4\n  print $r\n"
                "  in_radius $r ~x 1 1 1 1\n  print $r\n"),
            (std::vector<std::string>{"1", "0", "1"}));
  // Without a result variable (or, for in_radius, a radius) the report and nothing else.
  const std::vector<std::string> report{"Error: ERROR: Make sure you entered the correct parameters"};
  // A number where the result variable belongs, or in_radius with no radius, must produce only the
  // parameter report.
  for (const char* line : {"get_at_angle 5 0 0 1 1", "get_distance 5 0 0 1 1", "in_radius $r", "in_radius 5 1 0 0 1 1"})
    EXPECT_EQ(run(std::string("  ") + line + "\n"), report) << line;
}

// Each segment is a four-number array x1 y1 x2 y2. When the segments meet, the crossing point is
// written to $x and $y. Otherwise both variables stay as they were cleared.
TEST_F(QueryTest, LinesIntersect) {
  struct Case {
    std::vector<float> first, second;
    bool meets;
    float x, y;
  } cases[] = {
      {{0, 0, 10, 10}, {0, 10, 10, 0}, true, 5, 5},
      {{0, 0, 10, 0}, {5, -5, 5, 5}, true, 5, 0},
      {{0, 0, 10, 0}, {10, 0, 10, 10}, true, 10, 0},  // end points count
      {{0, 0, 10, 0}, {0, 5, 10, 5}, false, 0, 0},    // parallel
      {{0, 0, 10, 0}, {5, 0, 15, 0}, false, 0, 0},    // on one line
      {{0, 0, 10, 0}, {5, 1, 5, 10}, false, 0, 0},    // the lines meet outside the second segment
  };
  // The variables are cleared before every case, so a miss shows up as isNone rather than a
  // leftover result from the previous case.
  for (const Case& c : cases) {
    setArray("$a", c.first);
    setArray("$b", c.second);
    variable("$x")->clear();
    variable("$y")->clear();
    EXPECT_TRUE(run("  lines_intersect $x $y $a $b\n").empty());
    if (c.meets) {
      EXPECT_NEAR(variable("$x")->number, c.x, 1e-4);
      EXPECT_NEAR(variable("$y")->number, c.y, 1e-4);
    } else {
      EXPECT_TRUE(variable("$x")->isNone() && variable("$y")->isNone());
    }
  }
  setArray("$a", {0, 0, 10, 10});
  setArray("$b", {0, 10, 10, 0});
  // An array with only three numbers is refused, and the report names the parameter that is short.
  setArray("$short", {0, 0, 10});
  EXPECT_EQ(run("  lines_intersect $x $y $short $b\n"),
            std::vector<std::string>{
                "Error: Prvi parametar mora biti niz od 4 koordinate (2 tacke) sa pocetnim indexom 0"});
  EXPECT_EQ(run("  lines_intersect $x $y $a $short\n"),
            std::vector<std::string>{
                "Error: Drugi parametar mora biti niz od 4 koordinate (2 tacke) sa pocetnim indexom 0"});
  // The two result slots must be variables, so the literal 1 is refused.
  EXPECT_EQ(run("  lines_intersect 1 $y $a $b\n"),
            std::vector<std::string>{"Error: Prva dva parametra moraju biti tipa: %var, #var, &fun.var, $elem.var"});
  // A non-array segment argument ends the command without any report and without writing results.
  EXPECT_TRUE(run("  lines_intersect $x $y 5 $b\n").empty());
}

// Worked numbers: "near but apart" has half-widths 5 + 5 = 10, which is less than the gap of 12.
// Turned by 45 degrees, a's corner reaches 5·√2 ≈ 7.07 along x. Against b's left edge at 12 − 5 =
// 7 it collides, but against 13 − 5 = 8 it does not.
TEST_F(QueryTest, CollisionOfRectangles) {
  struct Case {
    const char* name;
    float a[5], b[5];  // centre x, centre y, w, h, angle
    bool collide;
  } cases[] = {
      {"small inside large", {100, 100, 20, 20, 0}, {100, 100, 200, 200, 0}, true},
      {"large around small", {100, 100, 200, 200, 0}, {100, 100, 20, 20, 0}, true},
      {"inside, off centre", {30, 40, 10, 10, 0}, {100, 100, 200, 200, 0}, true},
      {"crossing bars", {100, 100, 200, 20, 0}, {100, 100, 20, 200, 0}, true},
      {"overlapping corner", {0, 0, 10, 10, 0}, {8, 8, 10, 10, 0}, true},
      {"far apart", {0, 0, 10, 10, 0}, {100, 0, 10, 10, 0}, false},
      {"near but apart", {0, 0, 10, 10, 0}, {12, 0, 10, 10, 0}, false},
      {"turned corner reaches", {0, 0, 10, 10, 45}, {12, 0, 10, 10, 0}, true},
      {"turned corner short", {0, 0, 10, 10, 45}, {13, 0, 10, 10, 0}, false},
  };
  for (const Case& c : cases) {
    place("a", c.a[0], c.a[1], c.a[2], c.a[3], c.a[4]);
    place("b", c.b[0], c.b[1], c.b[2], c.b[3], c.b[4]);
    EXPECT_EQ(run(yesNo("is_collided e'a e'b")), std::vector<std::string>{c.collide ? "yes" : "no"}) << c.name;
  }
  // The pivot is where the position is: a pivot of (0, 0) puts the rectangle right of and below it.
  ESceneElement* a = place("a", 0, 0, 10, 10);
  place("b", 11, 11, 4, 4);
  EXPECT_EQ(run(yesNo("is_collided e'a e'b")), std::vector<std::string>{"no"});
  a->transform.pivotX.setNumber(0);
  a->transform.pivotY.setNumber(0);
  EXPECT_EQ(run(yesNo("is_collided e'a e'b")), std::vector<std::string>{"yes"});
}

TEST_F(QueryTest, CameraTransformWithoutCameraKeepsThePoint) {
  place("lamp", 120, 80, 10, 10);
  // The second line, with a number as its target, reports nothing and leaves $x as the first line
  // wrote it.
  EXPECT_TRUE(run("  cam_transform $x $y e'lamp\n  cam_transform 1 $y e'lamp\n").empty());
  EXPECT_EQ(variable("$x")->number, 120);
  EXPECT_EQ(variable("$y")->number, 80);
}

TEST_F(QueryTest, CameraTransformThroughTheSceneCamera) {
  place("lamp", 120, 80, 10, 10);
  scene->camera = new HoSceneCamera(scene.get());
  HoSceneCamera* camera = scene->camera;
  camera->zoom = 2;
  camera->centreX = 100;
  camera->centreY = 50;
  camera->offsetX = 10;
  camera->offsetY = -5;
  // The point's offset from the centre, (20, 30), doubled to (40, 60), turned by minus the camera angle,
  // then moved by the offset and back to the centre.
  struct Case {
    float angle, x, y;
  } cases[] = {
      {0, 40 + 10 + 100, 60 - 5 + 50},
      {90, 60 + 10 + 100, -40 - 5 + 50},
      {180, -40 + 10 + 100, -60 - 5 + 50},
      {-90, -60 + 10 + 100, 40 - 5 + 50},
  };
  // At 90 degrees, turning (40, 60) by −90 gives (60, −40). Adding the offset (10, −5) and the
  // centre (100, 50) then gives (170, 5).
  for (const Case& c : cases) {
    camera->angle = c.angle;
    EXPECT_TRUE(run("  cam_transform $x $y e'lamp\n").empty());
    EXPECT_NEAR(variable("$x")->number, c.x, 1e-3) << c.angle;
    EXPECT_NEAR(variable("$y")->number, c.y, 1e-3) << c.angle;
  }
}

TEST_F(QueryTest, InElementUsesTheElementsHitTest) {
  // 20 by 20 about (50, 50): x and y from 40 up to, not including, 60.
  place("door", 50, 50, 20, 20);
  struct Case {
    const char* point;
    std::vector<std::string> out;
  } cases[] = {
      {"50 50", {"yes"}},   {"40 40", {"yes"}},  {"59.9 59.9", {"yes"}}, {"60 50", {"no"}},
      {"39.9 50", {"no"}},  {"50 61", {"no"}},   {"~a 50", {}},          {"50", {}},
  };
  // A non-number coordinate, or a missing y, takes neither branch, so the run returns nothing.
  for (const Case& c : cases)
    EXPECT_EQ(run(yesNo((std::string("in_element e'door ") + c.point).c_str())), c.out) << c.point;
  // Turned a quarter about its centre, a 40 by 10 bar stands upright.
  place("bar", 50, 50, 40, 10, 90);
  EXPECT_EQ(run(yesNo("in_element e'bar 52 65")), std::vector<std::string>{"yes"});
  EXPECT_EQ(run(yesNo("in_element e'bar 65 52")), std::vector<std::string>{"no"});
}

}  // namespace
