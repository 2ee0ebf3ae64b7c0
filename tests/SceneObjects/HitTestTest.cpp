// Hit testing on the real path: elements of a scene with their transform updated, hit through
// ESceneElement::hitTest, the scene's front element (topElementAt) and the scene's input pass. Expected
// answers come from the rectangles, polygons, mask bits and camera mapping worked out by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "SceneObjects/HoSceneCamera.h"
#include "SceneObjects/HoSceneStandalone.h"
#include "SceneObjects/HoTextInput.h"
#include "game/HoContent.h"
#include "game/HoInventoryItem.h"
#include "support/LogText.h"
#include "support/SceneTestSupport.h"
#include "support/TestContent.h"

namespace {

// Half-screen sizes of 512 x 384 with no offset make the camera's centre (512, 384) the middle of
// the screen.
class HitTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    halfScreenWidth = 512;
    halfScreenHeight = 384;
    screenOffsetX = screenOffsetY = 0;
    scene = newScene("room");
  }
  // A w x h element about (x, y), turned by `angle`, transform updated.
  ESceneElement* place(const char* name, float w, float h, float x, float y, float angle = 0, float z = 0) {
    // Scale 1 keeps the base size as the on-screen size. updateTransform runs last so that hitTest
    // sees every value set above.
    ESceneElement* e = addElement(scene, name);
    e->baseWidth = w;
    e->baseHeight = h;
    e->sx.setNumber(1);
    e->sy.setNumber(1);
    e->x.setNumber(x);
    e->y.setNumber(y);
    e->z.setNumber(z);
    e->angle.setNumber(angle);
    e->updateTransform();
    return e;
  }
  // A polygon of the given points (local frame, y down), set up as after loading.
  void polygon(ESceneElement* e, const std::vector<KVector2>& points) {
    // The hotspot comes from the scene's pool. Its points array is tracked in `owned` so that
    // TearDown can delete it, and initialize runs only once the points are in place.
    e->hit.hotspots = scene->hotspotPool.allocate(1);
    e->hit.hotspotCount = 1;
    e->hit.hotspots[0].count = static_cast<int>(points.size());
    e->hit.hotspots[0].points = new KVector2[points.size() + 1];
    owned.push_back(e->hit.hotspots[0].points);
    for (size_t i = 0; i < points.size(); i++) e->hit.hotspots[0].points[i] = points[i];
    e->initialize();
  }
  // The point arrays are freed before the scene teardown.
  void TearDown() override {
    for (KVector2* p : owned) delete[] p;
    SceneTest::TearDown();
  }

  HoScene* scene = nullptr;
  std::vector<KVector2*> owned;
};

// Flat covers x 80..120 and y 90..110. Its left and top borders hit, while its right and bottom
// borders miss. Turned is 20 wide and 40 high, covering x 290..310 and y 80..120.
TEST_F(HitTest, RectangleBordersAndRotation) {
  ESceneElement* flat = place("flat", 40, 20, 100, 100);
  ESceneElement* turned = place("turned", 40, 20, 300, 100, 90);
  const struct {
    ESceneElement* e;
    float x, y;
    bool hit;
  } cases[] = {
      {flat, 80, 90, true},         // top-left corner
      {flat, 119.9f, 109.9f, true},  // just inside the bottom-right
      {flat, 120, 100, false},       // right border
      {flat, 100, 110, false},       // bottom border
      {flat, 79.9f, 100, false},
      // Turned 90 degrees: 20 wide and 40 high about (300, 100).
      {turned, 300, 82, true},
      {turned, 291, 118, true},
      {turned, 315, 100, false},
      {turned, 300, 125, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.e->hitTest(c.x, c.y), c.hit) << c.e->name << " at " << c.x << "," << c.y;
  // The local point is measured from the top-left corner: 85 - 80 = 5 and 95 - 90 = 5.
  KVector2 local;
  EXPECT_TRUE(flat->hitTest(85, 95, &local));
  EXPECT_FLOAT_EQ(local.x, 5);
  EXPECT_FLOAT_EQ(local.y, 5);
}

// The square's points span 490..510 about (500, 500), while its 100 x 100 rectangle spans
// 450..550. So (515, 500) is inside the rectangle but outside the polygon.
TEST_F(HitTest, PolygonsAreSortedAndTestedWithEdgesInside) {
  // A square listed in a scrambled order: sorting makes it counter-clockwise on screen.
  ESceneElement* square = place("square", 100, 100, 500, 500);
  polygon(square, {{-10, -10}, {10, 10}, {10, -10}, {-10, 10}});
  EXPECT_TRUE(square->hitTest(500, 500));
  EXPECT_TRUE(square->hitTest(510, 505)) << "a point on an edge is inside";
  EXPECT_FALSE(square->hitTest(515, 500)) << "inside the rectangle, outside the polygon";
  // Three points are not sorted: clockwise on screen they never hit, counter-clockwise they do.
  ESceneElement* clockwise = place("clockwise", 100, 100, 200, 200);
  polygon(clockwise, {{0, -10}, {10, 10}, {-10, 10}});
  EXPECT_FALSE(clockwise->hitTest(200, 203));
  ESceneElement* counter = place("counter", 100, 100, 300, 300);
  polygon(counter, {{0, -10}, {-10, 10}, {10, 10}});
  EXPECT_TRUE(counter->hitTest(300, 303));
  EXPECT_FALSE(counter->hitTest(300, 280));
  // Two points: the rectangle decides.
  ESceneElement* line = place("line", 40, 40, 700, 100);
  // With only two points the 40 x 40 rectangle about (700, 100) decides. It covers x 680..720, so
  // 715 hits and 721 misses.
  polygon(line, {{0, 0}, {5, 5}});
  EXPECT_TRUE(line->hitTest(715, 115));
  EXPECT_FALSE(line->hitTest(721, 100));
}

TEST_F(HitTest, HitMaskHolesLetThePointerThrough) {
  // A 16x2 mask on a 160x20 element: each mask pixel covers 10x10 units. Row 0: 0xF0 0x0F, row 1: 0x00 0xFF.
  ESceneElement* e = place("door", 160, 20, 80, 10);
  // setHitMask takes the file's bytes from memory, and its result reports whether they were
  // accepted.
  const uint8_t bytes[] = {16, 0, 0, 0, 2, 0, 0, 0, 0xF0, 0x0F, 0x00, 0xFF, 0};
  ASSERT_TRUE(e->setHitMask(bytes, sizeof bytes));
  const struct {
    float x, y;
    bool hit;
  } cases[] = {{5, 5, true}, {35, 5, true}, {45, 5, false}, {75, 5, false}, {125, 5, true}, {155, 5, true},
               {5, 15, false}, {75, 15, false}, {85, 15, true}, {159, 19, true}, {160, 5, false}};
  // Each point lies in mask column x / 10 and row y / 10. (159, 19) is the last pixel, and x = 160
  // lies on the element's right border.
  for (const auto& c : cases) EXPECT_EQ(e->hitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST_F(HitTest, DamagedMaskFilesAreRefusedAndNeverReadPastTheirEnd) {
  ESceneElement* e = place("door", 40, 40, 20, 20);
  // The element's picture is named door.png, and the damaged-file message names
  // scenes/room/door.hit, the file the load reads.
  HoSceneImage* image = scene->sceneImagePool.allocate();
  image->name = HoApplication::intern("scenes/room/door.png");
  e->renderable = image;
  // The length is passed explicitly because the embedded zero bytes would end a C string.
  const std::string header8x8("\x08\0\0\0\x08\0\0\0", 8);
  const struct {
    const char* what;
    std::string bytes;
    bool kept;
  } cases[] = {
      {"whole", header8x8 + std::string(9, '\xFF'), true},
      {"one byte short", header8x8 + std::string(8, '\xFF'), false},
      {"header only", header8x8, false},
      {"shorter than its header", std::string("\x08\0\0", 3), false},
      {"negative width", std::string("\xF8\xFF\xFF\xFF\x08\0\0\0", 8) + std::string(9, '\xFF'), false},
      {"zero height", std::string("\x08\0\0\0\0\0\0\0", 8) + std::string(9, '\xFF'), false},
      {"huge", std::string("\xFF\xFF\xFF\x7F\xFF\xFF\xFF\x7F", 8) + std::string(9, '\xFF'), false},
  };
  for (const auto& c : cases) {
    // The same file is rewritten for each case and the log is cleared, so the message check sees
    // only this load.
    writeFile("scenes/room/door.hit", c.bytes);
    clearLogBuffer();
    e->loadHitMask();
    EXPECT_EQ(e->hit.mask != nullptr, c.kept) << c.what;
    if (!c.kept) {
      EXPECT_NE(logText().find("hit mask scenes/room/door.hit is damaged"), std::string::npos) << c.what;
      // After a refused file the mask stays null, and the 40 x 40 rectangle decides at its centre
      // (20, 20).
      EXPECT_TRUE(e->hitTest(20, 20)) << c.what << ": the rectangle decides";
    }
  }
  e->renderable = nullptr;
}

// At zoom 2 about (512, 384), screen x 522 maps to 512 + 10 / 2 = 517. That is inside near
// (516..518) and outside far (521..523), unless far ignores the camera.
TEST_F(HitTest, CameraZoomMapsTheScreenPointIntoTheScene) {
  scene->camera = new HoSceneCamera(scene);
  scene->camera->zoom = 2;
  scene->camera->centreX = 512;
  scene->camera->centreY = 384;
  // Screen (H + 10, V) is scene (H + 5, V).
  ESceneElement* near = place("near", 2, 2, 517, 384);
  ESceneElement* far = place("far", 2, 2, 522, 384);
  EXPECT_TRUE(near->hitTest(522, 384));
  EXPECT_FALSE(far->hitTest(522, 384));
  far->ignoreCamera.setNumber(1);
  EXPECT_TRUE(far->hitTest(522, 384)) << "ignore_camera takes the point as it is";
}

TEST_F(HitTest, TheUpperElementWinsAndHiddenElementsAreNeverHit) {
  ESceneElement* lower = place("lower", 100, 100, 200, 200, 0, 10);
  ESceneElement* upper = place("upper", 40, 40, 210, 210, 0, 2);
  scene->sortByDepth();
  EXPECT_EQ(topElementAt(scene, 210, 210), upper);
  EXPECT_EQ(topElementAt(scene, 160, 160), lower);
  EXPECT_EQ(topElementAt(scene, 400, 400), nullptr);
  upper->visible = 0;
  EXPECT_EQ(topElementAt(scene, 210, 210), lower);
  lower->visible = 0;
  EXPECT_EQ(topElementAt(scene, 210, 210), nullptr);
}

// The scene is the content's active scene. TearDown detaches the scene's content before destroying
// it.
class InputPass : public HitTest {
 protected:
  void SetUp() override {
    HitTest::SetUp();
    content = makeTestContent();
    scene->content = content;
    content->activeScene = scene;
  }
  void TearDown() override {
    scene->content = nullptr;
    destroyTestContent(content);
    HitTest::TearDown();
  }
  // One input pass with the pointer at (x, y).
  bool pointAt(float x, float y, bool click) {
    content->pointer.x = x;
    content->pointer.y = y;
    content->pointer.clicked = click;
    return scene->processInput();
  }
  HoContent* content = nullptr;
};

// Hovering with the held key over its bound lock sets only useTarget, while clicking also sets
// useClicked, usedItem and useAttempt. The pointer fields are cleared between passes so each check
// sees only the latest pass.
TEST_F(InputPass, HeldItemSetsTheUseTargetAndItsClickedTwin) {
  ESceneElement* lock = place("lock", 40, 40, 300, 300, 0, 1);
  ESceneElement* elsewhere = place("elsewhere", 40, 40, 600, 300, 0, 1);
  scene->sortByDepth();
  HoInventoryItem key;
  key.boundElements.add(lock);
  content->setHeldItem(&key);
  EXPECT_TRUE(pointAt(305, 305, false));
  EXPECT_EQ(content->pointer.useTarget, lock);
  EXPECT_EQ(content->pointer.useClicked, nullptr);
  EXPECT_EQ(lock->itemTarget, 0) << "only the content's items mark targets";
  content->pointer.useTarget = nullptr;
  EXPECT_TRUE(pointAt(305, 305, true));
  EXPECT_EQ(content->pointer.useClicked, lock);
  EXPECT_EQ(content->pointer.usedItem, &key);
  EXPECT_EQ(content->pointer.useAttempt, 1);
  content->pointer.useTarget = content->pointer.useClicked = nullptr;
  content->pointer.usedItem = nullptr;
  pointAt(605, 305, true);
  EXPECT_EQ(content->pointer.useTarget, nullptr) << "not a target of the item";
  EXPECT_EQ(content->pointer.usedItem, nullptr);
  (void)elsewhere;
  // The held item is cleared before the stack key goes out of scope.
  content->setHeldItem(nullptr);
}

// Shelf (z 5) lies behind cover (z 1). Because key is in the content's inventoryItems, shelf is
// marked as its target.
TEST_F(InputPass, MarkedItemTargetsTakeThePointerAndUnmarkedElementsLetItThrough) {
  ESceneElement* shelf = place("shelf", 100, 100, 300, 300, 0, 5);
  ESceneElement* cover = place("cover", 40, 40, 300, 300, 0, 1);
  scene->sortByDepth();
  HoInventoryItem key;
  key.boundElements.add(shelf);
  content->inventoryItems.add(&key);
  // cover has no marks and lies in front: the item-target mark of shelf wins.
  EXPECT_TRUE(pointAt(300, 300, true));
  EXPECT_EQ(shelf->itemTarget, 1);
  EXPECT_EQ(content->pointer.itemTarget, shelf);
  EXPECT_EQ(content->pointer.itemClicked, shelf);
  EXPECT_EQ(content->pointer.hoveredElement, shelf);
  // Hidden, it takes nothing.
  content->pointer.itemTarget = content->pointer.itemClicked = content->pointer.hoveredElement = nullptr;
  shelf->visible = 0;
  EXPECT_FALSE(pointAt(300, 300, true));
  EXPECT_EQ(content->pointer.itemTarget, nullptr);
  // Outside the game area nothing is reached.
  shelf->visible = 1;
  // x = -5 lies outside the game area.
  EXPECT_FALSE(pointAt(-5, 300, true));
  EXPECT_EQ(content->pointer.itemTarget, nullptr);
  content->inventoryItems.freeStorage();
  (void)cover;
}

// Back covers 250..350 and front 270..370. (310, 310) lies in both and goes to front, while (260,
// 260) lies only in back.
TEST_F(InputPass, OverlappingClickableElementsTheFrontOneTakesTheClick) {
  ESceneElement* back = place("back", 100, 100, 300, 300, 0, 5);
  ESceneElement* front = place("front", 100, 100, 320, 320, 0, 1);
  scene->sortByDepth();
  // Text inputs make elements clickable in the reset step.
  HoTextInput fieldA, fieldB;
  back->textInput = &fieldA;
  front->textInput = &fieldB;
  back->active.setNumber(1);
  front->active.setNumber(1);
  EXPECT_TRUE(pointAt(310, 310, true));
  EXPECT_EQ(content->pointer.clickedElement, front);
  EXPECT_EQ(content->pointer.hoveredElement, front);
  content->pointer.clickedElement = content->pointer.hoveredElement = nullptr;
  EXPECT_TRUE(pointAt(260, 260, true));
  EXPECT_EQ(content->pointer.clickedElement, back);
  // The text-input pointers refer to stack objects and are cleared before those objects go out of
  // scope.
  back->textInput = front->textInput = nullptr;
}

}  // namespace
