// The figure tree: setters that move, turn and scale a whole subtree, sizes handed down to children, trees
// built from a scene's parent links, the draw order by z with the corners of each picture, culling, fades
// and the figure's own frame clock.
#include "SceneObjects/HoFigure.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "core/HoAngleTables.h"
#include "core/HoDisplayState.h"

namespace {

struct DrawCall {
  std::string element;
  float alpha;
  float corners[8];
  float source[4];
};
std::vector<DrawCall> g_draws;

// A picture whose source rectangle starts at the time it is asked for.
class StubPicture : public HoRenderable {
 public:
  HoTexture* getTexture() override { return nullptr; }
  KGraphic* getGraphic() override { return nullptr; }
  void getSourceRect(float time, float* rect) override {
    rect[0] = time;
    rect[1] = 0;
    rect[2] = time + 10;
    rect[3] = 10;
  }
  bool getFrameInfo(float, int*) override { return false; }
  void acquire() override {}
  void release() override {}
  void drawImage(ESceneElement*, float, const float*, const float*) override {}
  void collectPreloadFiles(EArray<const char*, 0>*) override {}
};

// An element that records what it is asked to draw.
class RecordingElement : public ESceneElement {
 public:
  explicit RecordingElement(const char* name) {
    attach(nullptr, name);
    renderable = &picture;
    transform.absScaleX.setNumber(1);
    transform.absScaleY.setNumber(1);
  }
  void drawPart(void*, float alpha, const float* corners, const float* source) override {
    DrawCall call{getName(), alpha, {}, {}};
    std::copy(corners, corners + 8, call.corners);
    std::copy(source, source + 4, call.source);
    g_draws.push_back(call);
  }
  StubPicture picture;
};

// An empty figure at x with a given size and z.
HoFigure* figure(float x, float z = 0, float width = 0) {
  auto* f = new HoFigure(nullptr, nullptr, nullptr);
  f->x = x;
  f->z = z;
  f->width = width;
  return f;
}

class HoFigureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    buildSineTables();
    screenWidth = wideScreenWidth = 1024;
    screenHeight = 768;
    g_draws.clear();
  }
};

TEST_F(HoFigureTest, PositionSettersMoveEveryDescendantByTheSameDifference) {
  struct Case {
    const char* name;
    std::function<void(HoFigure*, float)> set;
    std::function<float&(HoFigure*)> value;
  };
  const Case cases[] = {
      {"x", [](HoFigure* f, float v) { f->setX(v); }, [](HoFigure* f) -> float& { return f->x; }},
      {"y", [](HoFigure* f, float v) { f->setY(v); }, [](HoFigure* f) -> float& { return f->y; }},
      {"z", [](HoFigure* f, float v) { f->setZ(v); }, [](HoFigure* f) -> float& { return f->z; }},
      {"angle", [](HoFigure* f, float v) { f->setAngle(v); }, [](HoFigure* f) -> float& { return f->angle; }},
  };
  for (const Case& c : cases) {
    HoFigure root(nullptr, nullptr, nullptr);
    HoFigure* child = figure(0);
    HoFigure* grandchild = figure(0);
    root.addChild(child);
    child->addChild(grandchild);
    EXPECT_EQ(grandchild->parent, child);
    c.value(child) = 5;
    c.value(grandchild) = 7;
    c.set(&root, 10);
    EXPECT_FLOAT_EQ(c.value(&root), 10) << c.name;
    EXPECT_FLOAT_EQ(c.value(child), 15) << c.name;
    EXPECT_FLOAT_EQ(c.value(grandchild), 17) << c.name;
  }
}

TEST_F(HoFigureTest, ScalesNeverGoBelowZero) {
  HoFigure root(nullptr, nullptr, nullptr);
  HoFigure* child = figure(0);
  HoFigure* grandchild = figure(0);
  root.addChild(child);
  child->addChild(grandchild);
  child->scaleX = child->scaleY = 0.5f;
  grandchild->scaleX = grandchild->scaleY = 1.2f;
  root.setScaleX(0.5f);  // by -0.5: the child reaches 0, the grandchild 0.7
  EXPECT_FLOAT_EQ(root.scaleX, 0.5f);
  EXPECT_FLOAT_EQ(child->scaleX, 0);
  EXPECT_FLOAT_EQ(grandchild->scaleX, 0.7f);
  root.setScaleY(-1);  // -1 becomes 0: a change of -1
  EXPECT_FLOAT_EQ(root.scaleY, 0);
  EXPECT_FLOAT_EQ(child->scaleY, 0);
  // The child's own change, stopped at 0 (-0.5), is what reaches the grandchild.
  EXPECT_FLOAT_EQ(grandchild->scaleY, 0.7f);
}

TEST_F(HoFigureTest, SizesAreHandedDownByOldSizeOverNewSize) {
  HoFigure root(nullptr, nullptr, nullptr);
  root.width = 100;
  root.height = 40;
  root.scaleX = 3;
  HoFigure* child = figure(0, 0, 50);
  child->height = 10;
  HoFigure* grandchild = figure(0, 0, 10);
  root.addChild(child);
  child->addChild(grandchild);
  root.setWidth(200);
  // r = 100 / 200: the child 50 x 1 x 0.5 = 25; the child's own r = 50 / 25 doubles the grandchild.
  EXPECT_FLOAT_EQ(root.width, 200);
  EXPECT_FLOAT_EQ(root.scaleX, 1);
  EXPECT_FLOAT_EQ(child->width, 25);
  EXPECT_FLOAT_EQ(grandchild->width, 20);
  root.setHeight(80);
  EXPECT_FLOAT_EQ(child->height, 5);
  // A size of 0 leaves the children at 0 instead of dividing by zero.
  root.setWidth(0);
  EXPECT_FLOAT_EQ(child->width, 0);
  EXPECT_FLOAT_EQ(grandchild->width, 0);
}

TEST_F(HoFigureTest, BindingBuildsTheSubtreeFromTheScenesParentLinks) {
  HoScene scene(nullptr);
  auto add = [&](const char* name, ESceneElement* parent, float x, float y, float depth) {
    ESceneElement* e = scene.elementPool.allocate();
    e->attach(&scene, name);
    e->parent = parent;
    e->x.setNumber(x);
    e->y.setNumber(y);
    e->depth = depth;
    e->transform.absScaleX.setNumber(1);
    e->transform.absScaleY.setNumber(1);
    scene.elements.add(e);
    return e;
  };
  ESceneElement* top = add("top", nullptr, 300, 300, 1);
  top->baseWidth = 100;
  top->baseHeight = 50;
  top->angle.setNumber(30);
  top->transform.pivotX.setNumber(0.25f);
  top->transform.pivotY.setNumber(0.75f);
  top->transform.absScaleX.setNumber(2);
  top->transform.absScaleY.setNumber(-1);
  ESceneElement* high = add("high", top, 5, 6, 3);
  add("grand", high, 1, 2, 4);
  add("low", top, -3, 0, 0);
  add("stranger", nullptr, 9, 9, 9);
  {
    HoFigure f(&scene, top, nullptr);
    EXPECT_EQ(f.element, top);
    EXPECT_EQ(top->resourcesAcquired, 1);
    EXPECT_FLOAT_EQ(f.width, 100);
    EXPECT_FLOAT_EQ(f.angle, 30);
    EXPECT_FLOAT_EQ(f.depth, 1);
    EXPECT_FLOAT_EQ(f.pivotX, 0.25f);
    EXPECT_FLOAT_EQ(f.pivotY, 0.75f);
    EXPECT_FLOAT_EQ(f.scaleX, 2);
    EXPECT_FLOAT_EQ(f.scaleY, 0);  // an absolute scale below 0 binds as 0
    ASSERT_EQ(f.children.count, 2);
    // Sorted by z = depth - the parent's depth: low (-1) before high (2).
    HoFigure* low = f.children.data[0];
    HoFigure* high = f.children.data[1];
    EXPECT_STREQ(low->element->getName(), "low");
    EXPECT_FLOAT_EQ(low->z, -1);
    EXPECT_FLOAT_EQ(high->z, 2);
    EXPECT_EQ(high->parent, &f);
    ASSERT_EQ(high->children.count, 1);
    HoFigure* grand = high->children.data[0];
    // Placed relative to its parent figure, then moved along with it: 1 + 5, 2 + 6; z 1 + 2.
    EXPECT_FLOAT_EQ(high->x, 5);
    EXPECT_FLOAT_EQ(grand->x, 6);
    EXPECT_FLOAT_EQ(grand->y, 8);
    EXPECT_FLOAT_EQ(grand->z, 3);
    // Setting x and width of the figure moves and sizes its children.
    high->width = 40;
    f.setX(10);
    f.setWidth(50);
    EXPECT_FLOAT_EQ(high->x, 15);
    EXPECT_FLOAT_EQ(grand->x, 16);
    EXPECT_FLOAT_EQ(low->x, 7);
    EXPECT_FLOAT_EQ(high->width, 80);  // 40 x 1 x (100 / 50)
    // Binding again rebuilds the children rather than adding a second set.
    f.bind(top);
    EXPECT_EQ(f.children.count, 2);
  }
  EXPECT_EQ(top->resourcesAcquired, 0);  // the figure's destruction released them
}

TEST_F(HoFigureTest, ChildrenAboveTheParentDrawFirstAndEveryPictureGetsItsCorners) {
  RecordingElement a("a"), b("b"), c("c"), d("d");
  HoFigure root(nullptr, &a, nullptr);
  root.x = 100;
  root.y = 50;
  root.width = 10;
  root.height = 20;
  root.alpha = 0.8f;
  root.frameTime = 2.5f;
  HoFigure* above = new HoFigure(nullptr, &b, nullptr);
  HoFigure* below = new HoFigure(nullptr, &c, nullptr);
  HoFigure* alsoAbove = new HoFigure(nullptr, &d, nullptr);
  above->z = alsoAbove->z = 1;
  below->z = -1;
  root.addChild(above);
  root.addChild(below);
  root.addChild(alsoAbove);
  root.sortChildrenByZ();
  EXPECT_EQ(root.children.data[0], below);
  EXPECT_EQ(root.children.data[1], above);  // equal z keep the order they were added in
  EXPECT_EQ(root.children.data[2], alsoAbove);
  above->width = 10;
  above->height = 20;
  above->angle = 90;
  root.draw(0.5f);
  ASSERT_EQ(g_draws.size(), 4u);
  EXPECT_EQ(g_draws[0].element, "b");
  EXPECT_EQ(g_draws[1].element, "d");
  EXPECT_EQ(g_draws[2].element, "a");
  EXPECT_EQ(g_draws[3].element, "c");
  // a: 10 x 20 about its centre at (100, 50); alpha 0.5 x 0.8; frame time 2.5 rounds to 3.
  const DrawCall& own = g_draws[2];
  EXPECT_FLOAT_EQ(own.alpha, 0.4f);
  const float corners[8] = {95, 40, 105, 40, 105, 60, 95, 60};
  for (int i = 0; i < 8; i++) EXPECT_NEAR(own.corners[i], corners[i], 1e-4) << i;
  EXPECT_FLOAT_EQ(own.source[0], 3);
  // b turned 90 degrees about (0, 0): P0 = (-10, 5), then (-10, -5), (10, -5), (10, 5).
  const float turned[8] = {-10, 5, -10, -5, 10, -5, 10, 5};
  for (int i = 0; i < 8; i++) EXPECT_NEAR(g_draws[0].corners[i], turned[i], 1e-4) << i;

  // Outside the view a figure draws nothing of its own, its children are tested one by one.
  g_draws.clear();
  root.x = 5000;
  root.draw(1);
  EXPECT_EQ(g_draws.size(), 3u);
  for (const DrawCall& call : g_draws) EXPECT_NE(call.element, "a");
  // An invisible figure draws nothing, children included.
  g_draws.clear();
  root.visible = false;
  root.draw(1);
  EXPECT_TRUE(g_draws.empty());
}

TEST_F(HoFigureTest, FadesAndTheFrameClockRunEachUpdate) {
  HoFigure fading(nullptr, nullptr, nullptr);
  fading.fadeTicks = 10;
  fading.fadeStep = -0.1f;
  for (int i = 0; i < 10; i++) fading.update();
  EXPECT_NEAR(fading.alpha, 0, 1e-5);
  EXPECT_EQ(fading.fadeTicks, 0);
  fading.update();
  EXPECT_NEAR(fading.alpha, 0, 1e-5);

  RecordingElement e("e");
  struct Case {
    int from, to;
    float speed, start;
    std::vector<float> frames;
    bool activeAfter;
  };
  const Case cases[] = {
      {-5, 3, 1, 0, {1, 2, 3, 3}, false},         // playing forward up to its end
      {0, 30, 1, 0, {1, 2, 3, 4}, false},         // a time at or above 0 stops the element at once
      {5, 2, 1, 4, {3, 2, 2, 2}, false},          // backward down to its end
      {-10, 20, 0.5f, 0, {0.5f, 1, 1.5f, 2}, true},
  };
  for (const Case& c : cases) {
    HoFigure f(nullptr, &e, nullptr);
    e.fromTime = c.from;
    e.toTime = c.to;
    e.speed = c.speed;
    e.animateActive = 1;
    f.frameTime = c.start;
    for (float expected : c.frames) {
      f.update();
      EXPECT_FLOAT_EQ(f.frameTime, expected) << c.from << " to " << c.to;
    }
    EXPECT_EQ(e.animateActive != 0, c.activeAfter) << c.from << " to " << c.to;
    f.setAnimating(false);
    f.update();
    EXPECT_FLOAT_EQ(f.frameTime, c.frames.back());
  }
}

}  // namespace
