// Drawing and render commands from a scene's own script, in an offscreen window: rubbing a picture away
// and restoring it with the counted alpha totals, and a single element rendered into another's texture.
#include <gtest/gtest.h>

#include "SceneObjects/HoRenderable.h"
#include "platform/KGraphic.h"
#include "script/HoScriptContext.h"
#include "support/SceneDrawSupport.h"

namespace {

using namespace scene_draw;

class DrawCommands : public SceneDrawFixture {
 protected:
  void call(const char* name) {
    HoScriptFunction* function = scene->scriptContext->getFunction(HoApplication::intern(name));
    ASSERT_NE(function, nullptr);
    function->call(true, nullptr);
  }
  float number(const char* name) {
    EValue* v = scene->scriptContext->getVariable(HoApplication::intern(name))->value;
    return v->kind == EValueKind::Number ? v->number : -1;
  }
};

TEST_F(DrawCommands, EraseAndRestoreChangeTheCountedAlpha) {
  writePicture("scenes/t/big.png", 100, 100, [](int, int) { return R; });
  writeFile("scenes/t/t.script",
            "fun scrub {\n"
            "  draw_total_alpha $before $board\n"
            "  draw_init $board\n"
            "  draw_init $board\n"
            "  draw_total_alpha $full $board\n"
            "  draw_eraser $board 100 100 10 1 1\n"
            "  draw_total_alpha $erased $board\n"
            "  draw_restore $board\n"
            "  draw_total_alpha $restored $board\n"
            "}\n");
  load(element("board", "big.png", 200, 200, 64, 64, 1));
  ESceneElement* board = scene->findElement(HoApplication::intern("board"));
  HoRenderable* picture = board->renderable;
  call("scrub");
  EXPECT_EQ(number("$before"), -1);  // no drawable image yet: left untouched
  ASSERT_EQ(board->renderable->type, HO_RENDERABLE_DRAWABLE_IMAGE);
  EXPECT_EQ(board->savedRenderable, picture);  // the second draw_init kept the first image
  EXPECT_EQ(number("$full"), 255.0f * 100 * 100);
  // Radius 10 units is 5 pixels about pixel (50, 50) at 2 units a pixel; hardness 1 takes everything
  // strictly inside: the 69 pixels with dx² + dy² < 25.
  EXPECT_EQ(number("$erased"), 255.0f * 100 * 100 - 69 * 255.0f);
  EXPECT_EQ(number("$restored"), 255.0f * 100 * 100);
}

TEST_F(DrawCommands, RenderDrawsJustTheGivenElementIntoTheCustomImage) {
  writeSolid("scenes/t/red.png", R);
  writeSolid("scenes/t/blue.png", B);
  writeFile("scenes/t/t.script", "fun shot {\n  render $canvas $spot\n}\n");
  load(element("spot", "red.png", 20, 20, 30, 40, 1) + element("other", "blue.png", 20, 20, 90, 40, 1) +
       element("canvas", "", 64, 32, 64, 64, 2));
  ESceneElement* canvas = scene->findElement(HoApplication::intern("canvas"));
  call("shot");
  ASSERT_NE(canvas->renderable, nullptr);
  ASSERT_EQ(canvas->renderable->type, HO_RENDERABLE_CUSTOM_IMAGE);
  auto* image = static_cast<HoCustomImage*>(canvas->renderable);
  EXPECT_FLOAT_EQ(image->offsetX, 64 - 32);
  EXPECT_FLOAT_EQ(image->offsetY, 64 - 16);
  EXPECT_FLOAT_EQ(image->width, 64);
  EXPECT_FLOAT_EQ(image->height, 32);
  ASSERT_NE(image->graphic, nullptr);
  uint32_t* pixels = image->graphic->copyPixelsOut();
  ASSERT_NE(pixels, nullptr);
  const int stride = static_cast<int>(image->graphic->textureWidth());
  EXPECT_TRUE(near(pixels[40 * stride + 30], R));          // the spot, 20..40 x 30..50
  EXPECT_FALSE(near(pixels[40 * stride + 90], B));         // the other element is not in the group
  EXPECT_EQ(pixels[40 * stride + 90] >> 24, 0u);
  delete[] pixels;
  call("shot");
  EXPECT_EQ(canvas->renderable, image);
}

}  // namespace
