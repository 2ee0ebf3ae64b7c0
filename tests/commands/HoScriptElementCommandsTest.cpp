// Element display commands run through compiled scripts: visibility on elements and groups with their
// changed marks, pinned colours, borrowed pictures, parent links that keep the screen place, group
// membership, and texts cut to their buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoTextInput.h"
#include "core/HoAngleTables.h"
#include "support/HoScriptRunSupport.h"

namespace {

// Gives NaN for any value that is not a number, so a float expectation against a text or an empty
// value fails instead of matching a stale number.
float num(const EValue& value) { return value.kind == EValueKind::Number ? value.number : NAN; }

class ElementCommands : public ScriptRunTest {
 protected:
  void SetUp() override {
    ScriptRunTest::SetUp();
    // Fills the angle tables before any command or transform step reads them; the rotation and
    // link tests depend on them.
    buildSineTables();
  }
  // An element with every channel a number, turned by the angle.
  ESceneElement* placed(const char* name, float x, float y, float angle = 0) {
    ESceneElement* e = ScriptRunTest::placed(name, x, y);
    e->angle.setNumber(angle);
    return e;
  }
};

// Showing through the group `$$pair` reaches a and b, but not c, which is outside the group, and
// marks only the scene; hiding a directly also sets a's own changed mark.
TEST_F(ElementCommands, ShowAndHideReachEveryGroupMemberButMarkOnlyElementsGivenDirectly) {
  ESceneElement* a = placed("a", 0, 0);
  ESceneElement* b = placed("b", 0, 0);
  ESceneElement* c = placed("c", 0, 0);
  ESceneGroup* group = addGroup("pair");
  group->members.add(a);
  group->members.add(b);
  // Every element starts hidden at a quarter alpha, so the show's reset to visible and alpha 1 can
  // be seen.
  for (ESceneElement* e : {a, b, c}) {
    e->visible = 0;
    e->alpha.setNumber(0.25f);
  }
  EXPECT_TRUE(runInit("show $$pair\n").empty());
  EXPECT_EQ(a->visible, 1);
  EXPECT_EQ(b->visible, 1);
  EXPECT_FLOAT_EQ(num(a->alpha), 1.0f);
  EXPECT_FLOAT_EQ(num(b->alpha), 1.0f);
  EXPECT_EQ(c->visible, 0);
  EXPECT_EQ(a->changed, 0);
  EXPECT_EQ(scene->changed, 1);

  // The scene mark is cleared so the second run's mark is its own.
  scene->changed = 0;
  // `is_visible` on a name that has no element stores 0 rather than reporting an error.
  runInit("hide $a\nis_visible $a $va\nis_visible $b $vb\nis_visible $nothing $vn\n");
  EXPECT_EQ(a->visible, 0);
  EXPECT_EQ(a->changed, 1);
  EXPECT_EQ(scene->changed, 1);
  EXPECT_FLOAT_EQ(num(*variable("$va")), 0);
  EXPECT_FLOAT_EQ(num(*variable("$vb")), 1);
  EXPECT_FLOAT_EQ(num(*variable("$vn")), 0);
}

// 255 scales to 255/255 = 1.0 and 51 to 51/255 = 0.2; green given as -1 and blue given as the text
// ~x keep the element's 0.4 and 0.6.
TEST_F(ElementCommands, RgbaScalesBy255AndKeepsComponentsGivenAsMinusOneOrNonNumbers) {
  ESceneElement* e = placed("e", 0, 0);
  e->r.setNumber(0.2f);
  e->g.setNumber(0.4f);
  e->b.setNumber(0.6f);
  e->a.setNumber(0.8f);
  runInit("rgba $e 255 -1 ~x 51\n");
  EXPECT_EQ(e->forces.colour, 1);
  EXPECT_FLOAT_EQ(e->forced.r, 1.0f);
  EXPECT_FLOAT_EQ(e->forced.g, 0.4f);
  EXPECT_FLOAT_EQ(e->forced.b, 0.6f);
  EXPECT_FLOAT_EQ(e->forced.a, 0.2f);
  // The transform step copies the forced colour over the channels every tick.
  e->r.setNumber(0);
  e->updateTransform();
  EXPECT_FLOAT_EQ(num(e->r), 1.0f);
}

TEST_F(ElementCommands, MovedRotatedAndDepthPinnedElementsKeepThoseValues) {
  ESceneElement* e = placed("e", 5, 6);
  // `move $e 100 ~x` pins y to 0, not to the placed 6; the second `blend` with a non-number
  // replaces the earlier 0.5.
  runInit("move $e 100 ~x\nrotate $e 30\nset_z $e 7\nblend $e 0.5\nblend $e ~no\n");
  // x is overwritten so the transform step can be seen putting back the pinned 100.
  e->x.setNumber(1);
  e->updateTransform();
  EXPECT_FLOAT_EQ(num(e->x), 100);
  EXPECT_FLOAT_EQ(num(e->y), 0);
  EXPECT_FLOAT_EQ(num(e->angle), 30);
  EXPECT_FLOAT_EQ(num(e->z), 7);
  EXPECT_FLOAT_EQ(e->customAlpha, 1.0f);  // a non-number gives the default factor
}

// The first borrow saves the element's own picture; a second borrow keeps that saved picture
// rather than saving the borrowed one; `0` restores it and clears both links.
TEST_F(ElementCommands, SetImageTwiceThenWithoutASourceBringsBackTheOwnPicture) {
  ESceneElement* e = placed("e", 0, 0);
  ESceneElement* first = placed("first", 0, 0);
  ESceneElement* second = placed("second", 0, 0);
  HoSceneImage* own = scene->sceneImagePool.allocate();
  HoSceneImage* one = scene->sceneImagePool.allocate();
  HoSceneImage* two = scene->sceneImagePool.allocate();
  e->renderable = own;
  first->renderable = one;
  second->renderable = two;
  runInit("set_image $e $first\n");
  EXPECT_EQ(e->renderable, one);
  EXPECT_EQ(e->imageElement, first);
  EXPECT_EQ(e->savedRenderable, own);
  runInit("set_image $e $second\n");
  EXPECT_EQ(e->renderable, two);
  // Still the element's own picture, not `one`: only the first borrow saves.
  EXPECT_EQ(e->savedRenderable, own);
  runInit("set_image $e 0\n");
  EXPECT_EQ(e->renderable, own);
  EXPECT_EQ(e->imageElement, nullptr);
  EXPECT_EQ(e->savedRenderable, nullptr);
  EXPECT_EQ(e->changed, 1);
}

TEST_F(ElementCommands, LinkingUnderARotatedParentKeepsTheScreenPlace) {
  ESceneElement* parent = placed("parent", 100, 100, 90);
  ESceneElement* child = placed("child", 150, 120);
  // Pinning the child's position shows that linking rewrites the pinned values as well as the
  // channels.
  child->forces.position = 1;
  child->forced.x = 150;
  child->forced.y = 120;
  child->updateTransform();
  runInit("link_element $child $parent\n");
  EXPECT_EQ(child->parent, parent);
  // dx 50, dy (upward) -20, the angle less the parent's 90 degrees, at the same distance.
  const double theta = std::atan2(-20.0, 50.0) - M_PI / 2, d = std::sqrt(50.0 * 50 + 20 * 20);
  EXPECT_NEAR(num(child->x), std::cos(theta) * d, 1e-3);
  EXPECT_NEAR(num(child->y), std::sin(theta) * d, 1e-3);
  EXPECT_NEAR(child->forced.x, std::cos(theta) * d, 1e-3);
  EXPECT_NEAR(num(child->angle), -90, 1e-4);
  parent->updateTransform();
  child->updateTransform();
  // Once both transform steps have run, the child's absolute place is back at (150, 120) within
  // 0.05.
  EXPECT_NEAR(num(child->transform.absX), 150, 0.05);
  EXPECT_NEAR(num(child->transform.absY), 120, 0.05);

  // Linking to the current parent again changes nothing; unlinking keeps the place too.
  child->x.setNumber(3);
  // With the pin off, x stays at 3 only because linking to the same parent does nothing.
  child->forces.position = 0;
  runInit("link_element $child $parent\n");
  EXPECT_FLOAT_EQ(num(child->x), 3);
  // The true local x is restored so that unlinking converts from the real place.
  child->x.setNumber(static_cast<float>(std::cos(theta) * d));
  child->updateTransform();
  runInit("unlink_element $child\n");
  EXPECT_EQ(child->parent, nullptr);
  EXPECT_NEAR(num(child->x), 150, 0.05);
  EXPECT_NEAR(num(child->y), 120, 0.05);
}

// Adding to the group `crop_box` links the element of the same name as the crop; the group
// `crop_other` has no element of that name, so the link stays.
TEST_F(ElementCommands, GroupMembershipMarksTheGroupAndLinksItsCropElement) {
  ESceneElement* e = placed("e", 0, 0);
  ESceneElement* box = placed("crop_box", 0, 0);
  ESceneGroup* crop = addGroup("crop_box");
  ESceneGroup* other = addGroup("crop_other");
  runInit("group_add $e $$crop_box\ngroup_add $e $$crop_other\n");
  EXPECT_EQ(crop->members.count, 1);
  EXPECT_EQ(e->cropElement, box);  // crop_other names no element: the crop stays
  EXPECT_EQ(other->members.count, 1);
  // The mark is cleared so that a repeated add can be seen to leave it and the count alone.
  crop->modified = 0;
  runInit("group_add $e $$crop_box\n");
  EXPECT_EQ(crop->modified, 0);
  EXPECT_EQ(crop->members.count, 1);
  runInit("group_remove $e $$crop_box\n");
  EXPECT_EQ(crop->members.count, 0);
  EXPECT_EQ(crop->modified, 1);
  EXPECT_EQ(e->cropElement, nullptr);
}

// The state carries over between runs: each removal moves the last member into the gap, so [a b c
// d] without b becomes [a d c].
TEST_F(ElementCommands, GroupRemoveMovesTheLastMemberIntoTheGap) {
  ESceneGroup* group = addGroup("row");
  for (const char* name : {"a", "b", "c", "d"}) group->members.add(placed(name, 0, 0));
  // What a script walking the group sees after each removal.
  EXPECT_EQ(runInit("group_remove $b $$row\nfor_each $m $$row {\n  print $m\n}\n"),
            (std::vector<std::string>{"$room:a", "$room:d", "$room:c"}));
  // After c is removed, removing b again finds no member and changes nothing.
  EXPECT_EQ(runInit("group_remove $c $$row\ngroup_remove $b $$row\nfor_each $m $$row {\n  print $m\n}\n"),
            (std::vector<std::string>{"$room:a", "$room:d"}));
  // Removing a from [a d] moves d into slot 0.
  EXPECT_EQ(runInit("group_remove $a $$row\nfor_each $m $$row {\n  print $m\n}\n"),
            (std::vector<std::string>{"$room:d"}));
  EXPECT_EQ(runInit("group_remove $d $$row\nfor_each $m $$row {\n  print $m\n}\n"), std::vector<std::string>{});
}

// The text `$long` holds 1000 characters; four copies plus "12.50" and "3" give 4006; five copies
// (5000) are cut to 4095.
TEST_F(ElementCommands, TextsAreCutToTheirBuffers) {
  ESceneElement* field = placed("name_box", 0, 0);
  HoTextInput input;
  // The input lives on the stack, so the pointer to it is cleared at the end of the test, before
  // the input goes out of scope.
  field->textInput = &input;
  *variable("$long") = EValue::makeText(HoApplication::intern(std::string(1000, 'x').c_str()));
  runInit("set_text $t $long $long $long $long 12.5 3\nset_input_text $name_box $long\n");
  const char* joined = variable("$t")->asText();
  ASSERT_NE(joined, nullptr);
  EXPECT_EQ(std::string(joined).size(), 4006u);  // 12.50 and 3
  runInit("set_text $t $long $long $long $long $long\n");
  EXPECT_EQ(std::string(variable("$t")->asText()).size(), 4095u);
  runInit("set_text $t ~a 1.5 2 ~b\n");
  // Whole numbers are written bare and others with two decimals: 1.5 becomes "1.50" and 2 becomes
  // "2".
  EXPECT_STREQ(variable("$t")->asText(), "a1.502b");
  EXPECT_LE(std::strlen(input.text), 255u);
  EXPECT_EQ(std::string(input.text), std::string(std::strlen(input.text), 'x'));
  // The variable `#name_box` holds the same cut text as the input field.
  EXPECT_STREQ(variable("#name_box")->asText(), input.text);
  EXPECT_EQ(input.focused, 1);
  field->textInput = nullptr;
}

}  // namespace
