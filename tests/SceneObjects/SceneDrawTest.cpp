// Golden pixels of scenes drawn through their own draw pass: scene files and pictures written to a data
// folder, the scene loaded, entered and ticked as a game does, one frame drawn into a 128x128 window. Every
// expected pixel is worked out from the element quads, the sprite-sheet timing, the crop and mask rules, the
// warp-grid line fractions and the camera mapping.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SceneObjects/HoScene.h"
#include "SceneObjects/ESceneMaskClip.h"
#include "SceneObjects/HoSceneCamera.h"
#include "SceneObjects/HoSceneStandalone.h"
#include "core/HoAngleTables.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "platform/KPixelImage.h"
#include "script/HoScriptCommandDescription.h"
#include "../platform/TextTestFonts.h"
#include "support/SceneDrawSupport.h"

void warpLineFractions(int i, int count, float speed, float amplitude, int frame, float* texture, float* screen);

namespace {

using namespace scene_draw;

class SceneDrawTest : public SceneDrawFixture {
 protected:
  // A font whose 'A' is a white 9x20 cell (left offset 1, top offset 2) advancing 10, font height 20; pages are
  // TGA files.
  void loadLetterFont() {
    writeFile("data/game.cfg", "textures.atlas_format=tga\n");
    writeFile("data/texts/fonts.cfg", "Plain");
    writeFile("data/texts/font_1.ktext", texttest::ktextText(texttest::evenGlyphs("A")));
    writeImage("data/texts/font_1_0.tga", 32, 32, [](int, int) { return W; }, 2);
    fontScale = 1;
    application->gameConfig = nullptr;
    application->readAtlasSettings();
    application->generateFonts();
    application->useFont(0, true);
  }
};

TEST_F(SceneDrawTest, DepthOrderAndParentRelativeChildren) {
  writeSolid("scenes/t/red.png", R);
  writeSolid("scenes/t/blue.png", B);
  writeSolid("scenes/t/green.png", G);
  // back: 40x40 about (40, 40), behind front (z 10 > 5); the child sits at local (30, -30) of back, whose
  // local y points up: (70, 70).
  load(element("back", "red.png", 40, 40, 40, 40, 10) + element("front", "blue.png", 20, 20, 50, 50, 5) +
       element("child", "green.png", 10, 10, 30, -30, 1, "P back\n"));
  const Probe probes[] = {{25, 25, R}, {45, 30, R}, {55, 55, B}, {42, 42, B}, {58, 45, B}, {70, 70, G},
                          {66, 74, G}, {63, 63, kBackground}, {100, 20, kBackground}, {18, 40, kBackground}};
  expectProbes(drawFrame(), probes);
}

TEST_F(SceneDrawTest, RotatedAndScaledAboutTheCentre) {
  // Left half red, right half green; 20x20 scaled 2 in x and turned 90 degrees about (64, 64): the quad's top
  // edge runs from TL (54, 84) up to TR (54, 44), so the picture's left half lies below y 64.
  writePicture("scenes/t/halves.png", 8, 8, [](int x, int) { return x < 4 ? R : G; });
  load(element("turned", "halves.png", 20, 20, 64, 64, 1, "R 1\nK 2\nS 1\nK 1\nA 1\nK 90\n"));
  const Probe probes[] = {{64, 74, R}, {58, 80, R}, {70, 70, R}, {64, 54, G}, {58, 48, G}, {70, 58, G},
                          {50, 64, kBackground}, {78, 64, kBackground}, {64, 40, kBackground}, {64, 88, kBackground}};
  expectProbes(drawFrame(), probes);
}

TEST_F(SceneDrawTest, SpriteSheetFrameAtAKnownTime) {
  // Four 8x8 frames red, green, blue, white; 4 frames at 8 a second loop every round(400 / 8) = 50
  // centiseconds: frame = 4 t / 50 with t brought into [0, 50).
  const uint32_t frames[] = {R, G, B, W};
  writePicture("scenes/t/sheet.png", 32, 8, [&](int x, int) { return frames[x / 8]; });
  load(element("sheet", "sheet.png", 32, 32, 64, 64, 1, "") + "");
  ESceneElement* e = scene->findElement("sheet");
  HoSceneImage* image = static_cast<HoSceneImage*>(e->renderable);
  image->columns = 4;
  image->rows = 1;
  image->frameRate = 8;
  const struct {
    float time;
    uint32_t colour;
  } cases[] = {{0, R}, {12, R}, {13, G}, {30, B}, {-30, G}, {49, W}, {50, R}, {137, B}};
  for (const auto& c : cases) {
    e->currentTime = c.time;
    const std::vector<uint32_t> pixels = drawFrame();
    EXPECT_TRUE(near(at(pixels, 64, 64), c.colour)) << "time " << c.time;
    EXPECT_TRUE(near(at(pixels, 50, 50), c.colour)) << "time " << c.time;
  }
}

TEST_F(SceneDrawTest, CropRectangleKeepsOnlyWhatLiesInside) {
  writeSolid("scenes/t/red.png", R);
  writeSolid("scenes/t/blue.png", B);
  // crop_box (no picture) is the crop element of big, the member of the group of its name; other is not
  // cropped.
  load(element("crop_box", "", 20, 20, 64, 64, 1) + element("big", "red.png", 80, 80, 64, 64, 2) +
       element("other", "blue.png", 10, 10, 15, 15, 3) + "C crop_box\nc big\n");
  ASSERT_EQ(scene->findElement("big")->cropElement, scene->findElement("crop_box"));
  const Probe probes[] = {{64, 64, R}, {56, 56, R}, {72, 72, R}, {50, 64, kBackground}, {64, 30, kBackground},
                          {80, 80, kBackground}, {30, 30, kBackground}, {15, 15, B}};
  expectProbes(drawFrame(), probes);
  // The stencil is off after the pass: drawn again without the crop, big fills its whole quad.
  scene->findElement("big")->cropElement = nullptr;
  const Probe uncropped[] = {{30, 30, R}, {64, 64, R}, {100, 100, R}};
  expectProbes(drawFrame(), uncropped);
}

// A plain picture is cut to its crop in the sprite batch: the pixels must be those of the stencil crop, which
// writes the crop quad into the stencil buffer and draws the uncropped picture where it was written. Each row:
// the crop's size, centre and turn, the picture's size, centre and turn.
TEST_F(SceneDrawTest, CropInTheBatchCoversWhatTheStencilCropCovers) {
  writePicture("scenes/t/grid.png", 16, 16, [](int x, int y) { return (x + y) % 2 ? R : (x < 8 ? G : B); });
  const struct {
    float cropW, cropH, cropX, cropY, cropAngle, w, h, x, y, angle;
  } cases[] = {
      {64, 64, 40, 40, 0, 64, 64, 80, 80, 0},      // corner overlap
      {60, 40, 64, 64, 0, 70, 70, 64, 64, 30},     // a turned picture across the whole crop
      {50, 70, 60, 70, 25, 60, 50, 70, 60, 0},     // a turned crop
      {56, 56, 64, 64, 45, 56, 56, 70, 58, 10},    // both turned
      {100, 100, 64, 64, 0, 40, 30, 64, 64, 30},   // wholly inside
      {20, 20, 20, 20, 0, 30, 30, 100, 100, 15},   // wholly outside
      {64.5f, 33.25f, 63.5f, 64.75f, 0, 47.5f, 80, 40.25f, 70.5f, 0},  // edges between pixel centres
  };
  for (const auto& c : cases) {
    char turn[64];
    std::snprintf(turn, sizeof turn, "A 1\nK %g\n", c.cropAngle);
    std::string crop = element("crop_box", "", c.cropW, c.cropH, c.cropX, c.cropY, 1, turn);
    std::snprintf(turn, sizeof turn, "A 1\nK %g\n", c.angle);
    load(crop + element("pic", "grid.png", c.w, c.h, c.x, c.y, 2, turn) + "C crop_box\nc pic\n");
    ESceneElement* pic = scene->findElement("pic");
    ESceneElement* box = scene->findElement("crop_box");
    ASSERT_EQ(pic->cropElement, box);
    ASSERT_TRUE(pic->drawsOnlyThroughBatch());
    const std::vector<uint32_t> inBatch = drawFrame();

    pic->cropElement = nullptr;
    window->device->clear(0, nullptr, HD_CLEAR_TARGET | HD_CLEAR_STENCIL, kBackground, 1.0f, 0);
    float quad[8];
    box->getQuad(quad);
    ESceneCrop::beginStencilMask(quad);
    scene->draw(1);
    application->flushBatch();
    ESceneCrop::end();
    const std::vector<uint32_t> stencil = readBackBuffer(window);

    int differing = 0, drawn = 0;
    for (size_t i = 0; i < stencil.size(); i++) {
      if (stencil[i] != kBackground) drawn++;
      if (!near(inBatch[i], stencil[i])) differing++;
    }
    EXPECT_EQ(differing, 0) << "crop at " << c.cropX << "," << c.cropY << " picture at " << c.x << "," << c.y;
    if (c.x != 100) {
      EXPECT_GT(drawn, 100) << "picture at " << c.x << "," << c.y;
    }
  }
}

TEST_F(SceneDrawTest, PolygonMaskClipsToTheMaskQuad) {
  writeSolid("scenes/t/red.png", R);
  writeSolid("scenes/t/white.png", W);
  // The mask: 40x40 turned 45 degrees about (64, 64), a diamond reaching 28.3 from its centre along the axes.
  load(element("mask_shape", "white.png", 40, 40, 64, 64, 1, "R 1\nK 1\nS 1\nK 1\nA 1\nK 45\n") +
       element("pic", "red.png", 60, 60, 64, 64, 2) + "C mask_shape\nc pic\n");
  ASSERT_EQ(scene->findElement("pic")->maskElement, scene->findElement("mask_shape"));
  ASSERT_EQ(scene->findElement("mask_shape")->notDrawn, 1);
  // |dx| + |dy| below 28.3 is inside; the square's corners are not.
  const Probe probes[] = {{64, 64, R}, {64, 40, R}, {88, 64, R}, {50, 75, R}, {40, 40, kBackground},
                          {88, 88, kBackground}, {40, 88, kBackground}, {64, 30, kBackground}, {98, 64, kBackground}};
  expectProbes(drawFrame(), probes);
}

TEST_F(SceneDrawTest, WarpGridMovesItsInnerLine) {
  // Two columns: the one inner line moves in texture and on screen, the outer lines move on screen only.
  writePicture("scenes/t/halves.png", 64, 8, [](int x, int) { return x < 32 ? R : G; });
  load(element("cloth", "halves.png", 80, 40, 64, 64, 1, "T 2 1.5 10 1 1 0 0 0\n"));
  ESceneElement* e = scene->findElement("cloth");
  ASSERT_EQ(e->warp.columns, 2);
  const int frame = scene->frameCounter;
  float texture[3], screen[3];
  for (int i = 0; i <= 2; i++) warpLineFractions(i, 2, 1.5f, 10, frame, &texture[i], &screen[i]);
  EXPECT_EQ(texture[0], 0);
  EXPECT_EQ(texture[2], 1);
  // Screen x of the picture's middle (texture 0.5), on the quad from x 24 to 104.
  const float left = 24, width = 80;
  float middle;
  if (texture[1] >= 0.5f)
    middle = left + width * (screen[0] + (screen[1] - screen[0]) * 0.5f / texture[1]);
  else
    middle = left + width * (screen[1] + (screen[2] - screen[1]) * (0.5f - texture[1]) / (1 - texture[1]));
  EXPECT_GT(std::fabs(middle - 64), 1.5f) << "the displacement shows";
  const std::vector<uint32_t> pixels = drawFrame();
  EXPECT_TRUE(near(at(pixels, static_cast<int>(std::floor(middle)) - 2, 64), R)) << "left of " << middle;
  EXPECT_TRUE(near(at(pixels, static_cast<int>(std::ceil(middle)) + 2, 64), G)) << "right of " << middle;
  // The outer lines: the left edge at 24 + 80 screen[0], the right edge at 24 + 80 screen[2].
  const float leftEdge = left + width * screen[0], rightEdge = left + width * screen[2];
  EXPECT_TRUE(near(at(pixels, static_cast<int>(std::ceil(leftEdge)) + 1, 64), R));
  EXPECT_TRUE(near(at(pixels, static_cast<int>(std::floor(leftEdge)) - 1, 64), kBackground));
  EXPECT_TRUE(near(at(pixels, static_cast<int>(std::floor(rightEdge)) - 1, 64), G));
  EXPECT_TRUE(near(at(pixels, static_cast<int>(std::ceil(rightEdge)) + 1, 64), kBackground));
}

TEST_F(SceneDrawTest, CameraZoomTwoAboutAPoint) {
  writeSolid("scenes/t/red.png", R);
  load(element("spot", "red.png", 20, 20, 48, 64, 1));
  // Zoom 2 about the centre (48, 64): a scene point (x, y) lands at (64 + 2 (x - 64) + 64 - 48,
  // 64 + 2 (y - 64) + 64 - 64) = (2x - 48, 2y - 64): the 20x20 square at (48, 64) covers x 28..68, y 44..84.
  scene->camera->zoom = 2;
  scene->camera->centreX = 48;
  scene->camera->centreY = 64;
  const Probe probes[] = {{30, 46, R}, {66, 82, R}, {48, 64, R}, {31, 81, R}, {25, 64, kBackground},
                          {71, 64, kBackground}, {48, 41, kBackground}, {48, 87, kBackground}};
  expectProbes(drawFrame(), probes);
  // ignore_camera 1 draws it in screen space: x 38..58, y 54..74.
  scene->findElement("spot")->ignoreCamera.setNumber(1);
  const Probe screenSpace[] = {{40, 56, R}, {56, 72, R}, {30, 46, kBackground}, {66, 82, kBackground}};
  expectProbes(drawFrame(), screenSpace);
}

TEST_F(SceneDrawTest, DrawableImageBrushAndRestore) {
  // A 100x100 opaque picture on an element 200 units square: 2 units a pixel.
  writeSolid("scenes/t/red.png", R);
  writePicture("scenes/t/big.png", 100, 100, [](int, int) { return R; });
  load(element("board", "big.png", 200, 200, 64, 64, 1));
  ESceneElement* e = scene->findElement("board");
  HoDrawableImage drawable;
  drawable.init(e);
  ASSERT_EQ(drawable.width, 100u);
  ASSERT_EQ(drawable.height, 100u);
  const uint32_t full = 255u * 100 * 100;
  EXPECT_EQ(drawable.alphaSum, full);
  auto alphaAt = [&](int x, int y) { return drawable.pixels[y * 100 + x] >> 24; };
  // Radius 10 units = 5 pixels about pixel (50, 50), hardness 1: every pixel nearer than the radius loses
  // everything, those at exactly the radius nothing.
  drawable.erase(100, 100, 10, 255, 1);
  EXPECT_EQ(alphaAt(50, 50), 0u);
  EXPECT_EQ(alphaAt(54, 50), 0u);
  EXPECT_EQ(alphaAt(50, 46), 0u);
  EXPECT_EQ(alphaAt(45, 50), 255u) << "exactly at the radius";
  EXPECT_EQ(alphaAt(54, 54), 255u) << "outside the disc";
  uint32_t sum = 0;
  for (int i = 0; i < 100 * 100; i++) sum += drawable.pixels[i] >> 24;
  EXPECT_EQ(drawable.alphaSum, sum);
  const uint32_t afterFirst = drawable.alphaSum;
  drawable.erase(100, 100, 10, 255, 1);
  EXPECT_EQ(drawable.alphaSum, afterFirst) << "nothing more to take";
  // Hardness 0.5, radius 10 about (40, 40) units = pixel (20, 20): between 5 and 10 units the loss is
  // 255 / 5 x (10 - d); pixel (20 + 3, 20) lies 6 units away: 255 - trunc(51 x 4) = 51 left.
  drawable.erase(40, 40, 10, 255, 0.5f);
  EXPECT_EQ(alphaAt(20, 20), 0u);
  EXPECT_EQ(alphaAt(23, 20), 255u - 204u);
  // Out-of-range settings: strength 300 works as 255, hardness -1 as 1.
  drawable.erase(160, 160, 4, 300, -1);
  EXPECT_EQ(alphaAt(80, 80), 0u);
  // Drawn in place of the picture: the copy stretched over the element's rectangle (-36..164 on screen, 2
  // units a pixel), so the wiped disc about image pixel (50, 50) shows at (64, 64).
  HoRenderable* picture = e->renderable;
  e->renderable = &drawable;
  const Probe wiped[] = {{64, 64, kBackground}, {68, 60, kBackground}, {64, 80, R}, {40, 64, R}};
  expectProbes(drawFrame(), wiped);
  drawable.restore();
  EXPECT_EQ(drawable.alphaSum, full);
  EXPECT_EQ(alphaAt(50, 50), 255u);
  const Probe restored[] = {{64, 64, R}, {68, 60, R}};
  expectProbes(drawFrame(), restored);
  e->renderable = picture;
}

TEST_F(SceneDrawTest, DrawableEraseOfRadiusFiveTakesTheDiscAndRestoreGivesItBack) {
  // One unit a pixel: radius 5 about (50, 50) with hardness 1 wipes the pixels strictly inside the circle,
  // the 69 offsets with dx^2 + dy^2 < 25 (9 + 2 x 9 + 2 x 9 + 2 x 7 + 2 x 5 by column); half strength
  // takes 128 of each instead.
  writePicture("scenes/t/plate.png", 100, 100, [](int, int) { return R; });
  load(element("plate", "plate.png", 100, 100, 64, 64, 1));
  const uint32_t full = 255u * 100 * 100;
  for (const float strength : {255.0f, 128.0f}) {
    SCOPED_TRACE(strength);
    HoDrawableImage drawable;
    drawable.init(scene->findElement("plate"));
    ASSERT_EQ(drawable.alphaSum, full);
    drawable.erase(50, 50, 5, strength, 1);
    EXPECT_EQ(drawable.alphaSum, full - 69u * static_cast<uint32_t>(strength));
    EXPECT_EQ(drawable.pixels[50 * 100 + 45] >> 24, 255u) << "at exactly the radius";
    drawable.restore();
    EXPECT_EQ(drawable.alphaSum, full);
  }
}

TEST_F(SceneDrawTest, TextOnAnElement) {
  loadLetterFont();
  ASSERT_NE(application->getFont(0), nullptr);
  // A 60x30 box about (64, 64): text from its left edge 34 and its top 49, in the text colour (green) with the
  // element's alpha.
  load(element("label", "", 60, 30, 64, 64, 1, "G 0 0 0 255 0 0 0 0 0 0 0 0\n"));
  ESceneElement* e = scene->findElement("label");
  e->text.setText(HoApplication::intern("AAA"));
  const std::vector<uint32_t> pixels = drawFrame();
  // Glyph k covers x 34 + 10k + 1 .. + 9 and y 49 + 2 .. 49 + 21.
  const Probe probes[] = {{39, 60, G}, {49, 55, G}, {59, 66, G}, {44, 60, kBackground}, {69, 60, kBackground},
                          {39, 47, kBackground}, {39, 75, kBackground}, {32, 60, kBackground}};
  expectProbes(pixels, probes);
  // chars_count 1 shows the first character only.
  e->charsCount.setNumber(1);
  const Probe first[] = {{39, 60, G}, {49, 55, kBackground}, {59, 66, kBackground}};
  expectProbes(drawFrame(), first);
}

// An element without a text of its own shows the localized text of its text key ("t" record), converted to the
// font's encoding like any text.
TEST_F(SceneDrawTest, ATextKeyShowsItsLocalizedText) {
  loadLetterFont();
  ASSERT_NE(application->getFont(0), nullptr);
  writeFile("data/texts/Localization.xml",
            "<Workbook><Worksheet><Table><Row><Cell><Data>label_text</Data></Cell><Cell><Data>AAA</Data></Cell>"
            "</Row></Table></Worksheet></Workbook>\n");
  application->loadLocalization();
  load(element("label", "", 60, 30, 64, 64, 1, "t label_text\nG 0 0 0 255 0 0 0 0 0 0 0 0\n"));
  // As in TextOnAnElement: glyph k covers x 34 + 10k + 1 .. + 9 and y 49 + 2 .. 49 + 21.
  const Probe probes[] = {{39, 60, G}, {49, 55, G}, {59, 66, G}, {44, 60, kBackground}, {69, 60, kBackground}};
  expectProbes(drawFrame(), probes);
  // A text of its own wins over the key.
  scene->findElement("label")->text.setText(HoApplication::intern("A"));
  const Probe own[] = {{39, 60, G}, {49, 55, kBackground}, {59, 66, kBackground}};
  expectProbes(drawFrame(), own);
}

TEST_F(SceneDrawTest, TextBoxSpacesItsCharactersByTheLayoutValue) {
  loadLetterFont();
  ASSERT_NE(application->getFont(0), nullptr);
  // The 60x30 box about (64, 64) of the text test, box layout value 5: every advance grows from 10 to 15.
  struct Case {
    const char* style;
    std::vector<Probe> probes;
  } cases[] = {
      // Left aligned from x 34, top 49: glyphs at 35, 50, 65 (9 wide), rows 51 to 70.
      {"G 0 0 0 255 0 0 0 5 0 0 0 0\n",
       {{39, 60, G}, {54, 60, G}, {69, 60, G}, {46, 60, kBackground}, {62, 60, kBackground}, {76, 60, kBackground}}},
      // Centred both ways: the 45-wide line starts at 34 + (60 - 45) / 2 = 41.5, the 20-high block at 64 - 10:
      // glyphs at 42.5, 57.5, 72.5, rows 56 to 75.
      {"G 0 1 0 255 0 0 0 5 0 0 0 0\n",
       {{47, 66, G}, {62, 66, G}, {77, 66, G}, {54, 66, kBackground}, {69, 66, kBackground}, {47, 54, kBackground}}},
  };
  for (const Case& c : cases) {
    load(element("label", "", 60, 30, 64, 64, 1, c.style));
    scene->findElement("label")->text.setText(HoApplication::intern("AAA"));
    const std::vector<uint32_t> pixels = drawFrame();
    for (const Probe& p : c.probes)
      EXPECT_TRUE(near(at(pixels, p.x, p.y), p.colour)) << c.style << " at " << p.x << "," << p.y;
  }
}

TEST_F(SceneDrawTest, TextAlongTheHotspotQuadTakesTheLayoutValueAndFlags) {
  loadLetterFont();
  ASSERT_NE(application->getFont(0), nullptr);
  // An element turning its text with it, about (64, 60), whose hotspot quad runs from (24, 40) to (104, 80):
  // 80 long along its middle line (file y points up).
  const std::string quad = "q 1\nQ 4\nu -40\nv 20\nu 40\nv 20\nu 40\nv -20\nu -40\nv -20\n";
  // "AAA" along the line: a glyph at pen p covers x 24 + p .. 24 + p + 9; the pen moves by the advance
  // (10) plus the layout value, and by the glyph's left offset (1) before every glyph but the first.
  struct Case {
    const char* name;
    const char* style;  // font, centring, colour, turning, box-suppress, layout value, line flag, ...
    std::vector<Probe> probes;
  } cases[] = {
      // From the start of the line (pen 0, 11, 22), the line's middle (60) minus half the font height: rows 52
      // to 71.
      {"plain", "G 0 0 0 255 0 1 0 0 0 0 0 0\n",
       {{28, 60, G}, {39, 60, G}, {50, 60, G}, {34, 60, kBackground}, {60, 60, kBackground}, {28, 49, kBackground},
        {28, 73, kBackground}}},
      // Centred: pen from (80 - 30) / 2 = 25: x 49, 60, 71.
      {"centred", "G 0 1 0 255 0 1 0 0 0 0 0 0\n",
       {{53, 60, G}, {64, 60, G}, {75, 60, G}, {28, 60, kBackground}, {39, 60, kBackground}, {59, 60, kBackground}}},
      // Centred with layout value 5: 45 wide, pen from 17.5: x 41.5, 57.5, 73.5.
      {"centred, spaced", "G 0 1 0 255 0 1 0 5 0 0 0 0\n",
       {{45, 60, G}, {61, 60, G}, {77, 60, G}, {39, 60, kBackground}, {53, 60, kBackground}, {69, 60, kBackground}}},
      // Line flag: the text starts at the quad's top-left corner: rows 42 to 61.
      {"line flag", "G 0 0 0 255 0 1 0 0 1 0 0 0\n",
       {{28, 45, G}, {39, 45, G}, {50, 55, G}, {28, 64, kBackground}, {34, 50, kBackground}}},
      // Box-suppress: fixed width, every glyph turned a quarter and 20 (the font height) along the line from
      // the start: one band from x 24 to 84, rows 54.5 to 63.5 (the middle minus half the glyph width, minus
      // its left offset).
      {"box-suppress", "G 0 0 0 255 0 1 1 0 0 0 0 0\n",
       {{30, 58, G}, {43, 58, G}, {70, 58, G}, {80, 58, G}, {30, 52, kBackground}, {30, 66, kBackground},
        {86, 58, kBackground}}},
  };
  for (const Case& c : cases) {
    load(element("sign", "", 80, 40, 64, 60, 1, std::string(c.style) + quad));
    scene->findElement("sign")->text.setText(HoApplication::intern("AAA"));
    const std::vector<uint32_t> pixels = drawFrame();
    for (const Probe& p : c.probes)
      EXPECT_TRUE(near(at(pixels, p.x, p.y), p.colour)) << c.name << " at " << p.x << "," << p.y;
  }
}

}  // namespace
