// Golden pixels of skeleton drawing. A page of two 4x4 pictures (quadrants red, green, blue, white; the
// second stored turned counter-clockwise) is drawn as an upright region, a turned region and a mesh; every
// quadrant must land where the bone, the attachment and the element position put it, with y pointing down.
// Also blend modes, colour and alpha, hidden slots, a missing page, the mask path and the mesh size limit.
#include "SceneObjects/Spine/SpineBase.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/ESceneMaskClip.h"
#include "core/HoApplication.h"
#include "platform/KGraphicD3D9.h"
#include "platform/KPixelImage.h"
#include "support/WindowTest.h"

namespace {

constexpr int kSize = 128;
constexpr uint32_t kBackground = 0xFF204060;
constexpr uint32_t R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, W = 0xFFFFFFFF;

// The upright picture: quadrants red, green / blue, white. The turned copy is that picture turned 90
// degrees counter-clockwise, picture (x, y) landing at (y, 3 - x): quadrants green, white / red, blue.
const uint32_t kPage[4][8] = {{R, R, G, G, G, G, W, W},
                              {R, R, G, G, G, G, W, W},
                              {B, B, W, W, R, R, B, B},
                              {B, B, W, W, R, R, B, B}};

const char* const kAtlas = "page.png\nsize: 8,4\nupright\n  xy: 0, 0\n  size: 4, 4\n"
                           "turned\n  rotate: true\n  xy: 4, 0\n  size: 4, 4\n";

// Regions 40x40 at x -30 and +30 around the root; a mesh square 40x40 centred 55 below it, on the turned
// picture.
const char* const kSkeleton = R"({"bones":[{"name":"root"}],
  "slots":[{"name":"left","bone":"root","attachment":"left"},{"name":"right","bone":"root","attachment":"right"},
           {"name":"mesh","bone":"root","attachment":"mesh"}],
  "skins":{"default":{
    "left":{"left":{"path":"upright","x":-30,"width":40,"height":40}},
    "right":{"right":{"path":"turned","x":30,"width":40,"height":40}},
    "mesh":{"mesh":{"type":"mesh","path":"turned","uvs":[0,1,0,0,1,0,1,1],
                    "vertices":[-20,-75,-20,-35,20,-35,20,-75],"triangles":[0,1,2,2,3,0]}}}},
  "animations":{"idle":{}}})";

int red(uint32_t p) { return (p >> 16) & 0xFF; }
int green(uint32_t p) { return (p >> 8) & 0xFF; }
int blue(uint32_t p) { return p & 0xFF; }

::testing::AssertionResult near(uint32_t actual, int r, int g, int b, int tolerance) {
  if (std::abs(red(actual) - r) <= tolerance && std::abs(green(actual) - g) <= tolerance &&
      std::abs(blue(actual) - b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << red(actual) << "," << green(actual) << "," << blue(actual)
                                       << " expected " << r << "," << g << "," << b;
}

::testing::AssertionResult near(uint32_t actual, uint32_t expected, int tolerance = 1) {
  return near(actual, red(expected), green(expected), blue(expected), tolerance);
}

struct Probe {
  int x, y;
  uint32_t colour;
};

// The skeleton at (64, 40): left region x 14..54, right region x 74..114, both y 20..60; the mesh x 44..84,
// y 75..115. Probes sit at the centres of the 20x20 quadrants.
const Probe kLeft[] = {{24, 30, R}, {44, 30, G}, {24, 50, B}, {44, 50, W}};
const Probe kRight[] = {{84, 30, R}, {104, 30, G}, {84, 50, B}, {104, 50, W}};
const Probe kMesh[] = {{54, 85, R}, {74, 85, G}, {54, 105, B}, {74, 105, W}};
const Probe kOutside[] = {{64, 40, kBackground}, {64, 68, kBackground}, {10, 100, kBackground},
                          {120, 10, kBackground}, {34, 64, kBackground}, {94, 17, kBackground}};

class SpineDrawTest : public WindowDataFolderTest<kSize> {
 protected:
  void SetUp() override {
    WindowDataFolderTest::SetUp();
    writePage("data/spine/quad/page.png");
    writeFile("data/spine/quad/quad.atlas", kAtlas);
    writeFile("data/spine/quad/quad.json", kSkeleton);
    application = std::make_unique<HoApplication>(nullptr);
    window->device->clear(0, nullptr, HD_CLEAR_TARGET, kBackground, 1.0f, 0);
  }
  void TearDown() override {
    animations.clear();
    application.reset();
    DataFolderTest::TearDown();
  }
  void writePage(const std::string& relative) {
    KPixelImage image;
    image.width = 8;
    image.height = 4;
    image.hasAlpha = 1;
    image.pixels = new uint32_t[32];
    for (int y = 0; y < 4; y++)
      for (int x = 0; x < 8; x++) image.pixels[y * 8 + x] = kPage[y][x];
    unsigned char* data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(image.encode(&data, &size, 3));
    writeFile(relative, std::string(reinterpret_cast<char*>(data), size));
    delete[] data;
  }
  SpineAnimation* load(const char* name = "quad") {
    animations.emplace_back(makeSpineAnimation(name, ""));
    SpineAnimation* animation = animations.back().get();
    EXPECT_TRUE(animation->loadSkeleton());
    animation->acquireResources();
    animation->x = 64;
    animation->y = 40;
    animation->update(0);  // world transform at the position
    return animation;
  }
  static std::vector<uint32_t> frame() { return readBackBuffer(window); }
  static uint32_t at(const std::vector<uint32_t>& pixels, int x, int y) {
    return pixels[static_cast<size_t>(y) * kSize + x];
  }
  template <size_t N>
  static void expectProbes(const std::vector<uint32_t>& pixels, const Probe (&probes)[N], const char* what) {
    for (const Probe& p : probes) EXPECT_TRUE(near(at(pixels, p.x, p.y), p.colour)) << what << " at " << p.x << "," << p.y;
  }
  template <size_t N>
  static void expectBackground(const std::vector<uint32_t>& pixels, const Probe (&probes)[N], const char* what) {
    for (const Probe& p : probes)
      EXPECT_TRUE(near(at(pixels, p.x, p.y), kBackground)) << what << " at " << p.x << "," << p.y;
  }

  std::unique_ptr<HoApplication> application;
  std::vector<std::unique_ptr<SpineAnimation>> animations;
};

TEST_F(SpineDrawTest, RegionsAndMeshesLandWhereTheirBonesPutThem) {
  SpineAnimation* quad = load();
  quad->draw(1);
  const std::vector<uint32_t> pixels = frame();
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize));
  expectProbes(pixels, kLeft, "upright region");
  expectProbes(pixels, kRight, "turned region");
  expectProbes(pixels, kMesh, "mesh");
  expectProbes(pixels, kOutside, "outside");
}

TEST_F(SpineDrawTest, BlendModesColourAndAlpha) {
  struct Case {
    uint8_t mode;
    float skeletonRed, alpha;
    int r, g, b;  // the red quadrant of the left region over the background (32, 64, 96)
  };
  const Case cases[] = {
      {0, 1, 1, 255, 0, 0},
      {1, 1, 1, 255, 64, 96},     // additive: source + destination
      {7, 1, 1, 255, 64, 96},     // another mode leaves the graphic's mode as the last draw set it
      {2, 1, 1, 0, 0, 0},         // erase: destination x (1 - source alpha)
      {0, 0.5f, 1, 127, 0, 0},    // skeleton colour 0.5 -> 127 of 255
      {0, 1, 0.5f, 143, 32, 48},  // alpha 0.5 -> 127: 255 x 127/255 + 32 x 128/255, ...
  };
  SpineAnimation* quad = load();
  for (const Case& c : cases) {
    window->device->clear(0, nullptr, HD_CLEAR_TARGET, kBackground, 1.0f, 0);
    quad->setBlendMode(c.mode);
    quad->skeleton->color.r = c.skeletonRed;
    quad->draw(c.alpha);
    EXPECT_TRUE(near(at(frame(), 24, 30), c.r, c.g, c.b, 2)) << "mode " << int(c.mode) << " alpha " << c.alpha;
  }
}

TEST_F(SpineDrawTest, HiddenSlotsAndUndrawableAttachmentsDrawNothing) {
  SpineAnimation* quad = load();
  ASSERT_TRUE(quad->showSlot("left", false));
  quad->skeleton->findSlot("mesh")->setAttachment(nullptr);
  quad->draw(1);
  const std::vector<uint32_t> pixels = frame();
  expectBackground(pixels, kLeft, "hidden slot");
  expectBackground(pixels, kMesh, "no attachment");
  expectProbes(pixels, kRight, "shown slot");
  // The null attachment is never looked up.
  EXPECT_EQ(quad->hiddenSlots.count("mesh"), 0u);
}

TEST_F(SpineDrawTest, AMaskedSkeletonDrawsOnlyThroughTheMaskRecord) {
  SpineAnimation* quad = load();
  ESceneElement mask;
  quad->maskElement = &mask;
  quad->draw(1);
  const std::vector<uint32_t> pixels = frame();
  // The mask element has no picture: the record draws regions as they are, and meshes, which it draws only
  // through a mask picture, not at all.
  expectProbes(pixels, kLeft, "masked region");
  expectProbes(pixels, kRight, "masked region");
  expectBackground(pixels, kMesh, "masked mesh");
  quad->maskElement = nullptr;
}

TEST_F(SpineDrawTest, NothingIsDrawnBeforeLoadingOrWithoutAPageImage) {
  writeFile("data/spine/bare/bare.atlas", "missing.png\nsize: 8,4\nupright\n  xy: 0, 0\n  size: 4, 4\n"
                                          "turned\n  rotate: true\n  xy: 4, 0\n  size: 4, 4\n");
  writeFile("data/spine/bare/bare.json", kSkeleton);
  SpineAnimation* bare = load("bare");
  bare->draw(1);
  animations.emplace_back(makeSpineAnimation("quad", ""));
  animations.back()->draw(1);
  const std::vector<uint32_t> pixels = frame();
  expectBackground(pixels, kLeft, "no page image");
  expectBackground(pixels, kMesh, "no page image");
}

TEST_F(SpineDrawTest, MeshesUpToTheScratchBufferAreDrawn) {
  // A mesh of n vertices: one visible triangle over the red quadrant, the other vertices unused.
  auto meshSkeleton = [](int vertices) {
    std::string uvs = "0,0,0,0.4,0.4,0", coordinates = "-10,10,-10,-10,10,10";
    for (int i = 3; i < vertices; i++) {
      uvs += ",0,0";
      coordinates += ",0,0";
    }
    return R"({"bones":[{"name":"root"}],"slots":[{"name":"s","bone":"root","attachment":"m"}],
      "skins":{"default":{"s":{"m":{"type":"mesh","path":"upright","uvs":[)" +
           uvs + R"(],"vertices":[)" + coordinates + R"(],"triangles":[0,1,2]}}}},"animations":{"idle":{}}})";
  };
  struct Case {
    const char* name;
    int vertices;
    bool drawn;
  };
  const Case cases[] = {{"fits", 499, true}, {"full", 500, false}};
  for (const Case& c : cases) {
    writeFile(std::string("data/spine/") + c.name + "/page.png", "");
    std::filesystem::copy_file(folder.path() / "data/spine/quad/page.png",
                               folder.path() / "data/spine" / c.name / "page.png",
                               std::filesystem::copy_options::overwrite_existing);
    writeFile(std::string("data/spine/") + c.name + "/" + c.name + ".atlas", kAtlas);
    writeFile(std::string("data/spine/") + c.name + "/" + c.name + ".json", meshSkeleton(c.vertices));
    window->device->clear(0, nullptr, HD_CLEAR_TARGET, kBackground, 1.0f, 0);
    SpineAnimation* mesh = load(c.name);
    mesh->draw(1);
    // The triangle's corner (-10, 10) lies at (54, 30) on screen; a pixel well inside it:
    const uint32_t pixel = at(frame(), 57, 33);
    EXPECT_TRUE(near(pixel, c.drawn ? R : kBackground)) << c.name;
  }
}

}  // namespace
