// Effects that draw in place of their element, drawn through the scene's draw pass into a 128x128 window:
// golden pixels of a gradient and of a brush stroke worked out from their rules, the brush's alpha
// arithmetic, explode fragments fading out, sand rows, a black hole's centre and the ghost's scale.
#include <gtest/gtest.h>

#include "SceneObjects/HoEffectKinds.h"
#include "SceneObjects/HoRenderable.h"
#include "script/HoScriptContext.h"
#include "support/SceneDrawSupport.h"

namespace {

using namespace scene_draw;

class EffectDrawTest : public SceneDrawFixture {
 protected:
  ESceneElement* find(const char* name) { return scene->findElement(name); }
  void tick(int times = 1) {
    for (int i = 0; i < times; i++) tickSceneOnItsOwn(scene.get());
  }
};

// Blends are checked to a few levels: a vertex colour ramp changes by 4 levels a pixel here.
::testing::AssertionResult within(uint32_t actual, uint32_t expected, int tolerance) {
  if (std::abs(red(actual) - red(expected)) <= tolerance && std::abs(green(actual) - green(expected)) <= tolerance &&
      std::abs(blue(actual) - blue(expected)) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << red(actual) << "," << green(actual) << "," << blue(actual)
                                       << " expected " << red(expected) << "," << green(expected) << ","
                                       << blue(expected);
}

uint32_t withAlpha(uint32_t colour, uint32_t alpha) { return (colour & 0x00FFFFFFu) | (alpha << 24); }

// The colour a blend of two colours gives at fraction t of the way.
uint32_t mix(uint32_t from, uint32_t to, float t) {
  auto channel = [t](int a, int b) { return static_cast<uint32_t>(std::lround(a + (b - a) * t)); };
  return 0xFF000000u | channel(red(from), red(to)) << 16 | channel(green(from), green(to)) << 8 |
         channel(blue(from), blue(to));
}

}  // namespace

TEST_F(EffectDrawTest, GradientBlendsTopToBottomOverTheElementAndFollowsIt) {
  writeSolid("scenes/t/green.png", G);
  load(element("panel", "green.png", 64, 64, 64, 64, 1));
  ESceneElement* panel = find("panel");
  const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
  panel->effects.add(new HoEffectGradient(panel, red, blue));
  tick();
  // The quad spans 32..96; a pixel centre y + 0.5 lies (y + 0.5 - 32) / 64 of the way down.
  auto ramp = [](int y) { return mix(R, B, (static_cast<float>(y) + 0.5f - 32) / 64); };
  const Probe probes[] = {{64, 33, ramp(33)}, {40, 48, ramp(48)}, {64, 64, ramp(64)}, {90, 80, ramp(80)},
                          {64, 94, ramp(94)}, {20, 64, kBackground}, {64, 100, kBackground}};
  std::vector<uint32_t> pixels = drawFrame();
  for (const Probe& p : probes) EXPECT_TRUE(within(at(pixels, p.x, p.y), p.colour, 5)) << p.x << "," << p.y;
  // Moved 20 to the right and 16 down: the blend moves with it and the picture stays hidden.
  panel->x.setNumber(84);
  panel->y.setNumber(80);
  tick();
  auto moved = [](int y) { return mix(R, B, (static_cast<float>(y) + 0.5f - 48) / 64); };
  const Probe after[] = {{84, 50, moved(50)}, {60, 100, moved(100)}, {100, 70, moved(70)}, {40, 60, kBackground}};
  pixels = drawFrame();
  for (const Probe& p : after) EXPECT_TRUE(within(at(pixels, p.x, p.y), p.colour, 5)) << p.x << "," << p.y;
}

TEST_F(EffectDrawTest, BrushStrokeTakesTheBrushAlphaOutOfThePicture) {
  // The element: 8x8 red texels on 64x64 units about (64, 64), quad 32..96, 8 units a texel. The brush: 8x8
  // texels, opaque in columns 0..3 and clear in 4..7, on 32x32 units about (64, 64), quad 48..80.
  // Overlap: first column and row (int)(1/8 x 16) = 2, count (int)(1/8 x 48) - 2 = 4; brush texel per
  // element texel (0 + j) / (32/8 x 1/8) = 2j: columns 0 and 2 are opaque, 4 and 6 clear. So element
  // columns 2 and 3 (units 48..64), rows 2..5 (units 48..80) are wiped.
  writeSolid("scenes/t/red.png", R);
  writePicture("scenes/t/brush.png", 8, 8, [](int x, int) { return x < 4 ? W : withAlpha(W, 0); });
  load(element("board", "red.png", 64, 64, 64, 64, 2) + element("brush", "brush.png", 32, 32, 64, 64, 1));
  ESceneElement* brush = find("brush");
  brush->notDrawn = 1;
  HoEffectBrushCpu* effect = HoEffectBrushCpu::create(find("board"), brush);
  ASSERT_NE(effect, nullptr);
  find("board")->effects.add(effect);
  tick();
  const Probe probes[] = {{50, 50, kBackground}, {62, 78, kBackground}, {56, 64, kBackground},
                          {66, 64, R},           {46, 64, R},           {52, 46, R},
                          {52, 82, R},           {34, 34, R},           {94, 94, R}};
  expectProbes(drawFrame(), probes);
  // Moved off the element: the picture comes back whole.
  brush->x.setNumber(10);
  tick();
  const Probe whole[] = {{50, 50, R}, {62, 78, R}, {56, 64, R}};
  expectProbes(drawFrame(), whole);
}

TEST_F(EffectDrawTest, BrushAlphaIsTheElementsLessTheBrushs) {
  // Pictures drawn one texel a unit: element alpha 200 everywhere, brush alpha 128 (or 255) over its left
  // half; 200 - 128 leaves 72, an opaque brush leaves 0, a clear texel nothing.
  for (const uint32_t brushAlpha : {128u, 255u}) {
    SCOPED_TRACE(brushAlpha);
    writePicture("scenes/t/half.png", 8, 8, [](int, int) { return withAlpha(R, 200); });
    writePicture("scenes/t/brush.png", 4, 4, [brushAlpha](int x, int) { return withAlpha(W, x < 2 ? brushAlpha : 0); });
    load(element("board", "half.png", 8, 8, 20, 20, 2) + element("brush", "brush.png", 4, 4, 20, 20, 1));
    HoEffectBrushCpu* effect = HoEffectBrushCpu::create(find("board"), find("brush"));
    ASSERT_NE(effect, nullptr);
    // The brush quad 18..22 covers element texels 2..5; its columns 0 and 1 fall on element columns 2, 3.
    const uint32_t left = effect->workPixels[3 * 8 + 2] >> 24, right = effect->workPixels[3 * 8 + 4] >> 24;
    EXPECT_EQ(left, brushAlpha >= 200 ? 0u : 200 - brushAlpha);
    EXPECT_EQ(effect->workPixels[3 * 8 + 3] >> 24, left);
    EXPECT_EQ(right, 200u);
    EXPECT_EQ(effect->workPixels[0] >> 24, 200u) << "outside the brush";
    EXPECT_EQ(effect->sourcePixels[3 * 8 + 2] >> 24, 200u) << "the source copy is never touched";
    delete effect;
  }
}

TEST_F(EffectDrawTest, ABrushOverhangingAnEnlargedPictureReadsNothingOutsideItself) {
  // 10x10 texels drawn on 40x40 units (a texel 4 units); a 4x4 brush on 40x40 units hanging 20 units over
  // the left edge. Its index (20 + j) / 2.5 passes its 4 columns for every overlapping element texel, so
  // nothing is wiped and nothing outside the brush is read.
  writePicture("scenes/t/big.png", 10, 10, [](int, int) { return R; });
  writePicture("scenes/t/brush.png", 4, 4, [](int, int) { return W; });
  load(element("board", "big.png", 40, 40, 60, 60, 2) + element("brush", "brush.png", 40, 40, 40, 60, 1));
  HoEffectBrushCpu* effect = HoEffectBrushCpu::create(find("board"), find("brush"));
  ASSERT_NE(effect, nullptr);
  for (int i = 0; i < 100; i++) ASSERT_EQ(effect->workPixels[i] >> 24, 255u) << i;
  delete effect;
}

TEST_F(EffectDrawTest, BrushNeedsTwoReadablePictures) {
  writeSolid("scenes/t/red.png", R);
  load(element("board", "red.png", 8, 8, 20, 20, 2) + element("ghost", "missing.png", 8, 8, 20, 20, 1) +
       element("bare", "", 8, 8, 20, 20, 1));
  EXPECT_EQ(HoEffectBrushCpu::create(find("board"), find("ghost")), nullptr);
  EXPECT_EQ(HoEffectBrushCpu::create(find("board"), find("bare")), nullptr);
  EXPECT_EQ(HoEffectBrushCpu::create(find("board"), nullptr), nullptr);
}

TEST_F(EffectDrawTest, ExplodeFragmentsFadeOverTheLastFifthOfTheirLifeAndGo) {
  writeSolid("scenes/t/red.png", R);
  load(element("vase", "red.png", 40, 40, 64, 64, 1));
  ESceneElement* vase = find("vase");
  HoScriptFunction* settings = scene->scriptContext->getFunction("settings");
  settings->getPropertyAddress(HoApplication::intern("parts"), true)->setNumber(2);
  settings->getPropertyAddress(HoApplication::intern("max_speed"), true)->setNumber(0);
  settings->getPropertyAddress(HoApplication::intern("min_speed"), true)->setNumber(0);
  settings->getPropertyAddress(HoApplication::intern("rotation_min"), true)->setNumber(0);
  settings->getPropertyAddress(HoApplication::intern("rotation_max"), true)->setNumber(0);
  EValue settingsValue = EValue::makePointer(EValueKind::Function, settings);
  EValue seconds = EValue::makeNumber(2);
  HoEffectExplode* effect = HoEffectExplode::create(vase, &settingsValue, &seconds);
  ASSERT_NE(effect, nullptr);
  ASSERT_EQ(effect->fragments.count, 4);
  // Lives 100 (the one under test), 200, 300 and 400: the last two outlive the effect.
  for (int i = 0; i < 4; i++) effect->fragments.data[i]->life = 100.0f * static_cast<float>(i + 1);
  HoEffectExplode::Particle* first = effect->fragments.data[0];
  vase->effects.add(effect);
  struct Step {
    int tick;
    float alpha;
    int fragments;
  };
  // Opaque through tick 80, then 1 - (c - 80) / 20; gone (not drawn) from tick 100.
  const Step steps[] = {{80, 1, 4}, {81, 0.95f, 4}, {90, 0.5f, 4}, {99, 0.05f, 4}, {100, 0, 3}};
  int done = 0;
  for (const Step& s : steps) {
    tick(s.tick - done);
    done = s.tick;
    drawFrame();
    ASSERT_EQ(effect->fragments.count, s.fragments) << s.tick;
    if (s.fragments == 4) {
      EXPECT_NEAR(first->alpha, s.alpha, 1e-5) << s.tick;
    }
  }
  // The fragment in the top-left quarter (44..64) is gone; the picture itself is never drawn.
  const std::vector<uint32_t> pixels = drawFrame();
  EXPECT_TRUE(near(at(pixels, 50, 50), kBackground));
  EXPECT_TRUE(near(at(pixels, 74, 50), R));
}

TEST_F(EffectDrawTest, SandActivatesARowEveryFiveTicksAndRunsAtLeastOneSecond) {
  writeSolid("scenes/t/red.png", R);
  load(element("wall", "red.png", 40, 40, 64, 64, 1));
  ESceneElement* wall = find("wall");
  auto* sand = new HoEffectSand(wall, 3, 4, 0.5f);
  wall->effects.add(sand);
  EXPECT_EQ(sand->duration, 100u) << "at least one second";
  EXPECT_EQ(sand->activeRows, 1);
  EXPECT_EQ(wall->drawingEffect, sand);
  tick(4);
  EXPECT_EQ(sand->activeRows, 2) << "the tick count reached 5";
  tick(10);
  EXPECT_EQ(sand->activeRows, 4) << "all rows after 15 ticks";
  tick(84);
  EXPECT_FALSE(sand->done);
  tick();
  EXPECT_TRUE(sand->done);
}

TEST_F(EffectDrawTest, BlackHolePointsNearTheCentreStay) {
  writeSolid("scenes/t/red.png", R);
  load(element("plate", "red.png", 40, 40, 64, 64, 1));
  ESceneElement* plate = find("plate");
  // The quad spans 44..84; the hole sits on grid point (row 5, column 2) = (52, 64). It and its neighbour 4
  // units away (column 3) never move; the top-left corner (44, 44) is pulled toward the hole.
  auto* hole = new HoEffectBlackHole(plate, {52, 64}, 1);
  plate->effects.add(hole);
  ASSERT_FALSE(hole->done);
  EXPECT_FLOAT_EQ(hole->grid[0][0].x, 44);
  EXPECT_FLOAT_EQ(hole->grid[5][3].x, 56);
  tick(10);
  EXPECT_FLOAT_EQ(hole->grid[5][2].x, 52);
  EXPECT_FLOAT_EQ(hole->grid[5][2].y, 64);
  EXPECT_FLOAT_EQ(hole->grid[5][3].x, 56);
  EXPECT_GT(hole->grid[0][0].x, 44);
  EXPECT_GT(hole->grid[0][0].y, 44);
  EXPECT_LT(hole->grid[0][0].x, 52);
  HoEffectBlackHole noTime(plate, {52, 64}, 0);
  EXPECT_TRUE(noTime.done);
}

TEST_F(EffectDrawTest, GhostOutHalvesTheScaleThenRestoresIt) {
  writeSolid("scenes/t/red.png", R);
  load(element("cat", "red.png", 20, 20, 64, 64, 1, "R 1\nK 2\nS 1\nK 1\n"));
  ESceneElement* cat = find("cat");
  ASSERT_FLOAT_EQ(cat->sx.number, 2);
  const int elements = scene->elements.count;
  HoEffectGhost* ghost = HoEffectGhost::create(cat, 1, 1, false);
  ASSERT_NE(ghost, nullptr);
  cat->effects.add(ghost);
  EXPECT_EQ(scene->elements.count, elements + 2) << "two glowing copies join the scene";
  // The forced scale shrinks by half of 2 x 1 over 100 ticks.
  tick(99);
  EXPECT_NEAR(cat->forced.scaleX, 2 - 99 * 1.0f / 100, 1e-3);
  EXPECT_NEAR(cat->forced.scaleY, 1 - 99 * 0.5f / 100, 1e-3);
  EXPECT_NEAR(cat->sx.number, 2 - 98 * 1.0f / 100, 1e-3) << "the element follows its forced scale";
  tick();
  EXPECT_FLOAT_EQ(cat->sx.number, 2);
  EXPECT_FLOAT_EQ(cat->sy.number, 1);
  tick();
  EXPECT_EQ(cat->effects.count, 0);
  EXPECT_EQ(scene->elements.count, elements) << "the copies leave with the effect";
  load(element("bare", "", 20, 20, 64, 64, 1));
  EXPECT_EQ(HoEffectGhost::create(find("bare"), 1, 1, false), nullptr);
}
