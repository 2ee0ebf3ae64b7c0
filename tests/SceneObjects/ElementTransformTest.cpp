// An element's absolute transform from its local values and its parent's, forced values, and pointer
// parallax.
#include <gtest/gtest.h>

#include <cmath>

#include "game/HoContent.h"
#include "support/SceneTestSupport.h"
#include "support/TestContent.h"

namespace {

// Adds nothing to SceneTest; each test builds its scenes with newScene and addElement, runs
// updateTransform or updateState, then reads the element's transform fields.
class ElementTransform : public SceneTest {};

}  // namespace

// Checks position, depth, angle, scale and size together for a child under a parent at (100, 100)
// with depth 3; the child always has local depth 2, angle 15, scale 0.5 by 0.25 and a 40 by 80
// base size.
TEST_F(ElementTransform, ChildFollowsItsParent) {
  struct Case {
    const char* name;
    const char* flags;  // parent flags as the F record gives them (0 x, 1 y, 2 depth, 4 angle, 6 sx, 7 sy)
    float parentAngle, parentScale;
    float x, y;
    float absX, absY;
  };
  // Parent at (100, 100), depth 3. A relative child's local y axis points up; a non-relative child keeps
  // scene coordinates, turned around the parent.
  const Case cases[] = {
      {"relative", "111111111", 0, 1, 10, -10, 110, 110},
      {"relative, y up", "111111111", 0, 1, 10, 10, 110, 90},
      {"not relative", "000111111", 0, 1, 110, 90, 110, 90},
      {"relative, parent scaled", "111111111", 0, 2, 10, -10, 120, 120},
      {"relative, parent turned 90", "111111111", 90, 1, 10, 0, 100, 90},
      {"not relative, parent turned 90", "000111111", 90, 1, 110, 100, 100, 90},
      {"relative, parent turned 180", "111111111", 180, 1, 10, 10, 90, 110},
  };
  // Worked case "relative, parent scaled": local (10, -10) is doubled to (20, -20), the y axis is
  // flipped to (20, 20), and adding the parent gives (120, 120); "relative, parent turned 90"
  // sends local (10, 0) to (0, -10), so (100, 90).
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HoScene* scene = newScene("room");
    ESceneElement* parent = addElement(scene, "parent");
    parent->x.setNumber(100);
    parent->y.setNumber(100);
    parent->z.setNumber(3);
    parent->sx.setNumber(c.parentScale);
    parent->sy.setNumber(c.parentScale);
    parent->angle.setNumber(c.parentAngle);
    ESceneElement* child = addElement(scene, "child");
    child->parent = parent;
    // Character i of the flags string sets flag i, with '1' meaning on, so "000111111" clears only
    // x, y and depth.
    for (int i = 0; i < PARENT_FLAG_COUNT; i++) child->parentFlags[i] = c.flags[i] == '1';
    child->x.setNumber(c.x);
    child->y.setNumber(c.y);
    child->z.setNumber(2);
    child->sx.setNumber(0.5f);
    child->sy.setNumber(0.25f);
    child->angle.setNumber(15);
    child->baseWidth = 40;
    child->baseHeight = 80;
    // The parent's absolute values are computed first, because the child's expected results are
    // built from them.
    parent->updateTransform();
    child->updateTransform();
    EXPECT_NEAR(child->transform.absX.number, c.absX, 1e-3);
    EXPECT_NEAR(child->transform.absY.number, c.absY, 1e-3);
    // Depth is added only when flag 2 is on: 3 + 2 = 5. Otherwise the child keeps its own 2.
    EXPECT_EQ(child->depth, c.flags[2] == '1' ? 5.0f : 2.0f);
    // Flags 4, 6 and 7 are on in every case, so angle and scale always combine: for example 90 +
    // 15 = 105, width 40 * 2 * 0.5 = 40 and height 80 * 2 * 0.25 = 40.
    EXPECT_FLOAT_EQ(child->transform.absAngle.number, c.parentAngle + 15);
    EXPECT_FLOAT_EQ(child->transform.absScaleX.number, c.parentScale * 0.5f);
    EXPECT_FLOAT_EQ(child->transform.w.number, 40 * c.parentScale * 0.5f);
    EXPECT_FLOAT_EQ(child->transform.h.number, 80 * c.parentScale * 0.25f);
  }
}

// With the angle flag and both scale flags cleared, the parent's 30 degrees and its 2 by 3 scale
// leave the child's 10, 0.5 and 0.75 untouched.
TEST_F(ElementTransform, FlagsOffKeepTheLocalAngleAndScale) {
  HoScene* scene = newScene("room");
  ESceneElement* parent = addElement(scene, "parent");
  parent->sx.setNumber(2);
  parent->sy.setNumber(3);
  parent->angle.setNumber(30);
  ESceneElement* child = addElement(scene, "child");
  child->parent = parent;
  child->parentFlags[PARENT_ANGLE] = 0;
  child->parentFlags[PARENT_SCALE_X] = 0;
  child->parentFlags[PARENT_SCALE_Y] = 0;
  child->sx.setNumber(0.5f);
  child->sy.setNumber(0.75f);
  child->angle.setNumber(10);
  parent->updateTransform();
  child->updateTransform();
  EXPECT_EQ(child->transform.absAngle.number, 10.0f);
  EXPECT_EQ(child->transform.absScaleX.number, 0.5f);
  EXPECT_EQ(child->transform.absScaleY.number, 0.75f);
}

// Forcing the position writes the forced point into the local x as well as into the absolute
// values. The hotspot centre is the forced point plus its offset: 300 + 5 = 305 and 200 - 7 = 193.
TEST_F(ElementTransform, ForcedValuesReplaceTheLocalOnesAndTheHotspotCentreFollows) {
  HoScene* scene = newScene("room");
  ESceneElement* e = addElement(scene, "e");
  e->forces.position = 1;
  e->forced.x = 300;
  e->forced.y = 200;
  e->forces.z = 1;
  e->forced.z = -4;
  e->forces.angle = 1;
  e->forced.angle = 45;
  e->hotspotCentreX = 5;
  e->hotspotCentreY = -7;
  e->updateTransform();
  EXPECT_EQ(e->x.number, 300.0f);
  EXPECT_EQ(e->transform.absY.number, 200.0f);
  EXPECT_EQ(e->depth, -4.0f);
  EXPECT_EQ(e->transform.absAngle.number, 45.0f);
  EXPECT_EQ(e->cx.number, 305.0f);
  EXPECT_EQ(e->cy.number, 193.0f);
  // The position of the scene's first update is kept as the starting position.
  scene->update();
  // The second update runs with a different forced x, so the check can tell a value kept from the
  // first update apart from one rewritten on every update.
  e->forced.x = 10;
  scene->update();
  EXPECT_EQ(e->startAbsX, 300.0f);
}

// The cases fit a pointer x mapped to (x - 512) / 512 and clamped to -1..1: 256 gives -0.5, and
// 1025.9 gives about 1.004, which is clamped to 1. With smoothing 0.5 the element's offset is half
// the scene value plus half its old 0.2. The shift is that offset times the strength 20, so at the
// right edge 0.5 + 0.1 = 0.6 gives a shift of 12 and an absX of 388.
TEST_F(ElementTransform, PointerParallaxIsClampedAndSmoothed) {
  HoContent* content = makeTestContent();
  struct Case {
    const char* name;
    float pointerX;
    float sceneParallax;  // -1..1 after the pointer step (unchanged outside the area)
  };
  // Game width 1024: the pointer counts while strictly inside -2 .. 1026.
  const Case cases[] = {
      {"centre", 512, 0},       {"right edge", 1024, 1}, {"just inside", 1025.9f, 1},
      {"left", -1.9f, -1},      {"quarter", 256, -0.5f}, {"outside keeps the last", 1026, 0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HoScene* scene = newScene("room", content);
    // The scene is marked initialised, because before that the pointer step leaves parallax at 0.
    scene->initialized = 1;
    // A pointer outside the area leaves this scene value unchanged, as the last case shows.
    scene->parallaxX = 0.25f;
    ESceneElement* e = addElement(scene, "e");
    e->x.setNumber(400);
    e->parallax.strength = 20;
    e->parallax.smoothing = 0.5f;
    e->parallax.switchX = 1;
    e->parallax.offsetX = 0.2f;
    content->pointer.x = c.pointerX;
    content->pointer.y = 384;
    e->updateState();
    EXPECT_FLOAT_EQ(scene->parallaxX, c.sceneParallax);
    const float offset = c.sceneParallax * 0.5f + 0.5f * 0.2f;
    EXPECT_FLOAT_EQ(e->parallax.offsetX, offset);
    const float shift = offset * 20;
    // A shift of 0.1 pixel or less is dropped, and the element then stays at its local 400.
    EXPECT_FLOAT_EQ(e->transform.absX.number, std::fabs(shift) > 0.1f ? 400 - shift : 400);
  }
  scenes.clear();  // the scenes share the content's script state: they go first
  destroyTestContent(content);
}

// With the pointer at (1024, 0) and full smoothing, the offsets become 1 and -1. tiny would move
// only 0.09 pixel, which is under the threshold. off still records its offsets although both of
// its switches are off. child has its switches on but, having a parent, takes no shift of its own.
// All three stay at the unshifted 512, 384.
TEST_F(ElementTransform, SmallParallaxAndSwitchedOffAxesAndChildrenStayPut) {
  HoContent* content = makeTestContent();
  HoScene* scene = newScene("room", content);
  scene->initialized = 1;
  content->pointer.x = 1024;
  content->pointer.y = 0;
  ESceneElement* tiny = addElement(scene, "tiny");
  tiny->parallax.strength = 0.09f;
  tiny->parallax.smoothing = 1;
  tiny->parallax.switchX = tiny->parallax.switchY = 1;
  ESceneElement* off = addElement(scene, "off");
  off->parallax.strength = 50;
  off->parallax.smoothing = 1;
  ESceneElement* child = addElement(scene, "child");
  child->parent = off;
  child->parallax.strength = 50;
  child->parallax.smoothing = 1;
  child->parallax.switchX = child->parallax.switchY = 1;
  for (ESceneElement* e : {tiny, off, child}) e->updateState();
  EXPECT_EQ(tiny->transform.absX.number, 512.0f);  // 0.09 is below the 0.1 pixel threshold
  EXPECT_EQ(tiny->transform.absY.number, 384.0f);
  EXPECT_EQ(off->transform.absX.number, 512.0f);
  EXPECT_EQ(off->parallax.offsetY, -1.0f);
  EXPECT_EQ(child->parallax.offsetX, 1.0f);
  EXPECT_EQ(child->transform.absX.number, 512.0f) << "a child moves only with its parent";
  scenes.clear();  // the scenes share the content's script state: they go first
  destroyTestContent(content);
}

// Without scene->initialized, a pointer at the right edge sets nothing: the scene value stays 0
// and the element keeps its unshifted 512.
TEST_F(ElementTransform, NoParallaxBeforeTheSceneIsInitialised) {
  HoContent* content = makeTestContent();
  HoScene* scene = newScene("room", content);
  content->pointer.x = 1024;
  ESceneElement* e = addElement(scene, "e");
  e->parallax.strength = 50;
  e->parallax.smoothing = 1;
  e->parallax.switchX = 1;
  e->updateState();
  EXPECT_EQ(scene->parallaxX, 0.0f);
  EXPECT_EQ(e->transform.absX.number, 512.0f);
  scenes.clear();  // the scenes share the content's script state: they go first
  destroyTestContent(content);
}

// Only a hovered element that has a renderable rises, and a blocked input does not bring it down.
// Once the hover ends it falls 0.05 per update, from 1 to 0.85 in three updates.
TEST_F(ElementTransform, HighlightRisesWhileHoveredAndFallsOtherwise) {
  HoContent* content = makeTestContent();
  HoScene* scene = newScene("room", content);
  HoSceneImage picture;
  ESceneElement* e = addElement(scene, "e");
  e->renderable = &picture;
  ESceneElement* bare = addElement(scene, "bare");
  content->pointer.hoveredElement = bare;
  bare->updateState();
  EXPECT_EQ(bare->highlight, 0.0f) << "only elements with a picture or a text input light up";
  content->pointer.hoveredElement = e;
  for (int i = 0; i < 30; i++) e->updateState();
  EXPECT_FLOAT_EQ(e->highlight, 1.0f);
  content->pointer.inputBlocked = 1;
  e->updateState();
  EXPECT_FLOAT_EQ(e->highlight, 1.0f);
  content->pointer.inputBlocked = 0;
  content->pointer.hoveredElement = nullptr;
  for (int i = 0; i < 3; i++) e->updateState();
  EXPECT_NEAR(e->highlight, 0.85f, 1e-6);
  // The element stops pointing at the local picture before the scenes are cleared.
  e->renderable = nullptr;
  scenes.clear();  // the scenes share the content's script state: they go first
  destroyTestContent(content);
}
