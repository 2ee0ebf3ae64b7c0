// Atlases: map files, the lookup of an image, the choice between atlas and file textures, trimmed drawing
// at the logical size, and a texture loaded on the content-change thread and drawn on the main thread.
#include "support/TestWindow.h"
#include "core/HoAtlasTexture.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/HoApplication.h"
#include "core/HoConfiguration.h"
#include "support/LogText.h"
#include "core/HoResourceManager.h"
#include "core/HoStringTable.h"
#include "platform/KGraphic.h"
#include "platform/KPixelImage.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"
#include "platform/KThreadRunner.h"
#include "platform/KWindowD3D9.h"
#include "support/DataFolderTest.h"

namespace {

// Each test writes its data files before calling start, so the application finds them when it is
// built; TearDown drops the application before the base fixture's TearDown runs.
class HoAtlasTest : public DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
  }
  void TearDown() override {
    application.reset();
    DataFolderTest::TearDown();
  }

  // A PNG of `width` x `height` words, each made by `texel`.
  template <class F>
  void writePng(const std::string& relative, int width, int height, F texel) {
    KPixelImage image;
    image.width = width;
    image.height = height;
    image.hasAlpha = 1;
    // The image is filled row by row, so texel (x, y) lands at index y * width + x.
    image.pixels = new uint32_t[static_cast<size_t>(width) * height];
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) image.pixels[y * width + x] = texel(x, y);
    unsigned char* data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(image.encode(&data, &size, 3));
    // encode hands back a buffer that this helper frees with delete[] once its bytes have been
    // copied into the file.
    writeFile(relative, std::string(reinterpret_cast<char*>(data), size));
    delete[] data;
  }

  // Builds the application in the order the tests rely on: atlas settings first, then the textures
  // list, then the atlases named in atlas_map.cfg.
  void start() {
    application = std::make_unique<HoApplication>(nullptr);
    application->readAtlasSettings();
    application->texturesConfiguration = application->resourceManager->getConfiguration("data/textures.cfg", true);
    application->loadAtlases();
  }
  HoResourceManager* manager() { return application->resourceManager; }

  // The map list has five names with CRLF endings: empty.map holds no entry and nofile has no map
  // file, so only ui, early and half become atlases. In ui.map the format line before pages is
  // ignored, short gives only two numbers, noequals has no '=', and far names page 3 of an atlas
  // with 2 pages.
  void writeUiAtlas() {
    writeFile("data/atlas/atlas_map.cfg", "ui\r\nempty\r\nnofile\r\nearly\r\nhalf\r\n");
    writeFile("data/atlas/ui.map",
              "format=jpg\npages=2\nformat=png,dds\nimg=10,20,100,50,1\ntrim=10,20,80,40,2:5,6,7,8\n"
              "short=1,2\nnoequals\nfar=0,0,4,4,3\n");
    writeFile("data/atlas/empty.map", "pages=1\nscale=2\n");
    writeFile("data/atlas/early.map", "format=png\npages=1\nimg=0,0,1,1,1\nsolo=0,0,8,8,1\n");
    writeFile("data/atlas/half.map", "pages=1\nscale=0.5\nhalved=0,0,80,40,1:5,6,7,8\n");
  }

  std::unique_ptr<HoApplication> application;
};

TEST_F(HoAtlasTest, MapFilesGiveEntriesAtTheirLogicalSize) {
  writeUiAtlas();
  start();
  ASSERT_EQ(application->atlases.count, 3);  // empty and nofile hold no entry
  const HoAtlas* ui = application->atlases.data[0];
  EXPECT_STREQ(ui->name, "ui");
  // img, trim, short and far; the noequals line makes no entry.
  EXPECT_EQ(ui->count, 4);
  EXPECT_FLOAT_EQ(ui->scale, 1.0f);

  const HoAtlasTextureInfo* img = application->findAtlasImage("img");
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->atlas, ui);
  EXPECT_EQ(img->x, 10);
  EXPECT_EQ(img->y, 20);
  EXPECT_EQ(img->w, 100);
  EXPECT_EQ(img->h, 50);
  EXPECT_EQ(img->page, 1);
  // An entry without the colon part has all four margins at 0.
  EXPECT_EQ(img->left + img->top + img->right + img->bottom, 0);

  const HoAtlasTextureInfo* trim = application->findAtlasImage("trim");
  ASSERT_NE(trim, nullptr);
  EXPECT_EQ(trim->w, 92);  // 80 + 5 + 7
  EXPECT_EQ(trim->h, 54);  // 40 + 6 + 8
  EXPECT_EQ(trim->page, 2);
  EXPECT_EQ(trim->left, 5);
  EXPECT_EQ(trim->top, 6);
  EXPECT_EQ(trim->right, 7);
  EXPECT_EQ(trim->bottom, 8);

  const HoAtlasTextureInfo* shortEntry = application->findAtlasImage("short");
  ASSERT_NE(shortEntry, nullptr);
  EXPECT_EQ(shortEntry->y, 2);
  EXPECT_EQ(shortEntry->w, 0);  // missing numbers are 0
  EXPECT_EQ(shortEntry->page, 0);
  EXPECT_EQ(application->findAtlasImage("noequals"), nullptr);
  EXPECT_EQ(application->findAtlasImage("nothing"), nullptr);

  // The first atlas holding a name wins; format before pages has no effect.
  EXPECT_EQ(application->findAtlasImage("img")->atlas, ui);
  ASSERT_EQ(ui->pages.count, 2);
  // format=png,dds comes after pages, so the first page takes png and the second dds, while the
  // earlier format=jpg is ignored.
  EXPECT_STREQ(ui->pages.data[0]->path, "data/atlas/ui_01.png");
  EXPECT_STREQ(ui->pages.data[1]->path, "data/atlas/ui_02.dds");
  EXPECT_EQ(ui->pages.data[0]->useCount, 0);  // fetched, not acquired
  // early.map puts its format line before pages, so its page keeps the dds extension; early also
  // lists img, which findAtlasImage still resolves to ui.
  EXPECT_STREQ(application->findAtlasImage("solo")->atlas->pages.data[0]->path, "data/atlas/early_01.dds");
  EXPECT_FLOAT_EQ(application->findAtlasImage("halved")->atlas->scale, 0.5f);
}

TEST_F(HoAtlasTest, TexturesListAndSettingsChooseTheKind) {
  writeUiAtlas();
  writeFile("data/textures.cfg", "img=file\n");
  start();
  // textures.cfg marks img as file, which overrides the atlas entry ui holds for it.
  EXPECT_EQ(application->getTexture("img", true)->kind, HO_RESOURCE_TEXTURE);  // listed as a file texture
  EXPECT_EQ(application->getTexture("trim", true)->kind, HO_RESOURCE_ATLAS_TEXTURE);
  // With false as the second argument, trim becomes a file texture even though an atlas holds it.
  EXPECT_EQ(application->getTexture("trim", false)->kind, HO_RESOURCE_TEXTURE);
  // A path that no atlas holds is always a file texture.
  EXPECT_EQ(application->getTexture("data/elsewhere.png", true)->kind, HO_RESOURCE_TEXTURE);
  // A key added at run time with the file marker turns the name into a file texture.
  HoConfigurationValue* added = application->texturesConfiguration->addValue("solo");
  added->setFileMarker();
  EXPECT_EQ(application->getTexture("solo", true)->kind, HO_RESOURCE_TEXTURE);
}

TEST_F(HoAtlasTest, AtlasSettingsOfTheGameConfiguration) {
  struct Case {
    const char* cfg;
    bool on;
    int format;
  } cases[] = {{"", true, 0},
               {"textures.atlas=0\ntextures.atlas_format=PNG\n", false, 2},
               {"textures.atlas=2\ntextures.atlas_format=pvrt\n", false, 1},
               {"textures.atlas_format=tga\n", true, 4},
               {"textures.atlas_format=pkm\n", true, 3},
               {"textures.atlas_format=webp\n", true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cfg);
    writeFile("data/game.cfg", c.cfg);
    // Each case builds a fresh application so that readAtlasSettings reads that case's game.cfg.
    application = std::make_unique<HoApplication>(nullptr);
    application->readAtlasSettings();
    EXPECT_EQ(application->atlasesOn, c.on);
    EXPECT_EQ(application->atlasTextureFormat, c.format);
    application.reset();
  }
}

TEST_F(HoAtlasTest, TrimmedImagesMapToTheirStoredPixels) {
  writeUiAtlas();
  start();
  HoAtlasTexture* trim = manager()->getAtlasTexture("trim");
  manager()->acquire(trim);
  ASSERT_EQ(trim->info, application->findAtlasImage("trim"));
  EXPECT_FLOAT_EQ(trim->width, 92);
  EXPECT_FLOAT_EQ(trim->height, 54);
  // Page 2 of the map is pages.data[1]; acquiring the texture raises its count.
  EXPECT_EQ(application->findAtlasImage("trim")->atlas->pages.data[1]->useCount, 1);  // holds its page

  // trim is stored as 80 x 40 at (10, 20) with margins left 5, top 6, right 7 and bottom 8. Source
  // x 0..92 maps to stored x 10 + (sx - 5), clamped to 10..90, and the quad moves in by the
  // margins: 100 + 5 = 105, 192 - 7 = 185, 200 + 6 = 206, 254 - 8 = 246.
  struct Case {
    const char* what;
    float rect[4];
    float quad[8];
    bool drawn;
    float wantRect[4];
    float wantQuad[8];
  } cases[] = {
      {"whole image: destination inset by the margins",
       {0, 0, 92, 54}, {100, 200, 192, 200, 192, 254, 100, 254}, true,
       {10, 20, 90, 60}, {105, 206, 185, 206, 185, 246, 105, 246}},
      {"left half: the left edge lies in the margin",
       {0, 0, 46, 54}, {0, 0, 46, 0, 46, 54, 0, 54}, true,
       {10, 20, 51, 60}, {5, 6, 46, 6, 46, 46, 5, 46}},
      {"right half reaching the image's right edge",
       {46, 0, 92, 54}, {0, 0, 46, 0, 46, 54, 0, 54}, true,
       {51, 20, 90, 60}, {0, 6, 39, 6, 39, 46, 0, 46}},
      {"an edge inside the right margin moves by the part of the margin it covers",
       {0, 0, 88, 54}, {0, 0, 88, 0, 88, 54, 0, 54}, true,
       {10, 20, 90, 60}, {5, 6, 85, 6, 85, 46, 5, 46}},
      {"wholly in the left margin", {0, 0, 4, 54}, {0, 0, 4, 0, 4, 54, 0, 54}, false, {}, {}},
      {"wholly in the bottom margin", {0, 47, 92, 54}, {0, 0, 92, 0, 92, 7, 0, 7}, false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    float rect[4], quad[8];
    std::copy(c.rect, c.rect + 4, rect);
    std::copy(c.quad, c.quad + 8, quad);
    // An edge at 88 lies 3 into the right margin (85..92), so the stored edge clamps to 90 and the
    // quad edge moves to 88 - 3 = 85. A rect wholly inside a margin (x below 5, or y from 47, past
    // 54 - 8 = 46) draws nothing and returns false.
    ASSERT_EQ(trim->mapSourceRect(rect, quad), c.drawn);
    if (!c.drawn) continue;
    for (int i = 0; i < 4; i++) EXPECT_NEAR(rect[i], c.wantRect[i], 1e-4) << "rect " << i;
    for (int i = 0; i < 8; i++) EXPECT_NEAR(quad[i], c.wantQuad[i], 1e-4) << "quad " << i;
  }

  // At atlas scale 0.5 the destination insets double.
  HoAtlasTexture* halved = manager()->getAtlasTexture("halved");
  manager()->acquire(halved);
  float rect[4] = {0, 0, 92, 54};
  float quad[8] = {0, 0, 92, 0, 92, 54, 0, 54};
  ASSERT_TRUE(halved->mapSourceRect(rect, quad));
  const float want[8] = {10, 12, 78, 12, 78, 38, 10, 38};
  for (int i = 0; i < 8; i++) EXPECT_NEAR(quad[i], want[i], 1e-4) << i;

  // An untrimmed image only moves to the page.
  HoAtlasTexture* img = manager()->getAtlasTexture("img");
  manager()->acquire(img);
  float plain[4] = {1, 2, 3, 4};
  float plainQuad[8] = {};
  ASSERT_TRUE(img->mapSourceRect(plain, plainQuad));
  // Only the page offset (10, 20) is added: 1 + 10 = 11 and 4 + 20 = 24.
  EXPECT_FLOAT_EQ(plain[0], 11);
  EXPECT_FLOAT_EQ(plain[3], 24);

  // Unloading gives the page back.
  manager()->release(trim);
  EXPECT_EQ(trim->info, nullptr);
  EXPECT_EQ(application->findAtlasImage("trim")->atlas->pages.data[1]->useCount, 0);
}

TEST_F(HoAtlasTest, AnImageNoAtlasHoldsStaysEmpty) {
  writeUiAtlas();
  start();
  // ghost is held by no atlas, so acquire leaves both info and graphic null and mapSourceRect
  // refuses to map.
  HoAtlasTexture* ghost = manager()->getAtlasTexture("ghost");
  manager()->acquire(ghost);
  EXPECT_EQ(ghost->info, nullptr);
  EXPECT_EQ(ghost->graphic, nullptr);
  float rect[4] = {0, 0, 10, 10};
  float quad[8] = {};
  EXPECT_FALSE(ghost->mapSourceRect(rect, quad));
  // A page number past the atlas's pages gives no graphic.
  HoAtlasTexture* far = manager()->getAtlasTexture("far");
  manager()->acquire(far);
  EXPECT_NE(far->info, nullptr);
  EXPECT_EQ(far->graphic, nullptr);
  manager()->release(far);
}

// ---- Drawing through the device ------------------------------------------------------------------------------

constexpr int kWidth = 128;
constexpr int kHeight = 96;
// The colour words are ARGB with full alpha; pixel masks away the top byte before comparing.
constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00;

// All tests in this suite draw into one window, opened once for the suite and deleted after its
// last test.
class HoAtlasDrawTest : public HoAtlasTest {
 protected:
  static void SetUpTestSuite() {
    window = openTestWindow(kWidth, kHeight, "atlas");
    ASSERT_NE(window, nullptr);
  }
  static void TearDownTestSuite() {
    delete window;
    window = nullptr;
  }
  void TearDown() override {
    application.reset();  // graphics go while the device lives
    HoAtlasTest::TearDown();
  }
  // The back buffer pixel at (x, y), without alpha.
  uint32_t pixel(KGraphic* any, int x, int y) {
    uint32_t word = 0;
    // readScreenRegion reads a 1 x 1 region into one word; a failed read leaves the word 0 and
    // fails the test.
    EXPECT_TRUE(any->readScreenRegion(x, y, 1, 1, &word));
    return word & 0xFFFFFF;
  }
  // Fills the whole window black, so any pixel the draw leaves alone reads back as 0.
  void clear(KGraphic* any) { any->fillRectangle(0, 0, kWidth, kHeight, 0, 0, 0, 1); }

  static KWindowD3D9* window;
};
KWindowD3D9* HoAtlasDrawTest::window = nullptr;

TEST_F(HoAtlasDrawTest, ATrimmedImageDrawsAtItsLogicalSize) {
  // Page 1: the stored 16 x 16 pixels of "t" are red at (8, 8), surrounded by blue.
  writePng("data/atlas/pg_01.png", 64, 64,
           [](int x, int y) { return x >= 8 && x < 24 && y >= 8 && y < 24 ? kRed : kBlue; });
  writeFile("data/atlas/atlas_map.cfg", "pg\n");
  // t is stored as 16 x 16 at (8, 8) on page 1 with margins 2, 3, 4 and 5, giving a logical 22 x
  // 24 image.
  writeFile("data/atlas/pg.map", "pages=1\nformat=png\nt=8,8,16,16,1:2,3,4,5\n");
  start();
  // The batch must exist before a texture is bound to it and quads are added.
  application->createBatch();
  ASSERT_NE(application->batch, nullptr);
  HoTexture* texture = application->getTexture("t", true);
  ASSERT_EQ(texture->kind, HO_RESOURCE_ATLAS_TEXTURE);
  manager()->acquire(texture);
  ASSERT_NE(texture->graphic, nullptr);
  EXPECT_FLOAT_EQ(texture->width, 22);   // 16 + 2 + 4
  EXPECT_FLOAT_EQ(texture->height, 24);  // 16 + 3 + 5
  clear(texture->graphic);
  application->bindBatchTexture(texture, 0);
  const float source[8] = {0, 0, 22, 0, 22, 24, 0, 24};
  const float corners[8] = {40, 40, 62, 40, 62, 64, 40, 64};
  // The source is the whole logical 22 x 24 box and goes through the margin mapping, so only the
  // stored 16 x 16 pixels are drawn, at 40 + 2 .. 62 - 4 and 40 + 3 .. 64 - 5.
  texture->addToBatch(source, corners);
  application->flushBatch();
  // The stored pixels cover x 42..57 and y 43..58 of the logical 40..61 x 40..63 box.
  EXPECT_EQ(pixel(texture->graphic, 43, 44), kRed & 0xFFFFFF);
  EXPECT_EQ(pixel(texture->graphic, 56, 57), kRed & 0xFFFFFF);
  // Points just outside the stored area on each of the four sides stay at the cleared black.
  EXPECT_EQ(pixel(texture->graphic, 41, 50), 0u);
  EXPECT_EQ(pixel(texture->graphic, 59, 50), 0u);
  EXPECT_EQ(pixel(texture->graphic, 50, 42), 0u);
  EXPECT_EQ(pixel(texture->graphic, 50, 60), 0u);
  // A blit only moves the source to the page.
  clear(texture->graphic);
  // Source 0..16 moves to page 8..24, the red area, so the destination box 10..26 shows red.
  texture->blit(0, 0, 16, 16, 10, 10, 26, 26, 1, 0, false, false, 0, 0);
  EXPECT_EQ(pixel(texture->graphic, 12, 12), kRed & 0xFFFFFF);
}

TEST_F(HoAtlasDrawTest, ATextureLoadedOnTheContentChangeThreadDrawsOnTheMainThread) {
  writePng("data/pic.png", 8, 8, [](int, int) { return kGreen; });
  start();
  struct Job {
    HoApplication* application;
    HoTexture* texture = nullptr;
  } job{application.get()};
  KThreadRunner runner;
  ASSERT_TRUE(runner.start(
      [](void* user, int) {
        Job* j = static_cast<Job*>(user);
        j->texture = j->application->getTexture("data/pic.png", true);
        j->application->resourceManager->acquire(j->texture);
      },
      &job));
  // join comes before any read of job, so the main thread sees the texture the worker stored.
  runner.join();
  ASSERT_NE(job.texture, nullptr);
  ASSERT_NE(job.texture->graphic, nullptr);
  EXPECT_FLOAT_EQ(job.texture->width, 8);
  clear(job.texture->graphic);
  job.texture->blit(0, 0, 8, 8, 20, 20, 36, 36, 1, 0, false, false, 0, 0);
  EXPECT_EQ(pixel(job.texture->graphic, 28, 28), kGreen & 0xFFFFFF);
  // (10, 10) lies outside the 20..36 destination and stays black.
  EXPECT_EQ(pixel(job.texture->graphic, 10, 10), 0u);
}

}  // namespace

// A map cannot ask for billions of pages (256 are read) nor for sizes that overflow: a size with its
// margins is held to the int range.
TEST_F(HoAtlasTest, HostileMapsAreBounded) {
  writeFile("data/atlas/atlas_map.cfg", "huge\r\n");
  writeFile("data/atlas/huge.map",
            "pages=2000000000\nformat=png\nwide=0,0,2147483647,-2147483648,1:1,0,2,0\n"
            "tall=0,0,5,-2147483647,1:0,-1,0,-1\n");
  clearLogBuffer();
  start();
  ASSERT_EQ(application->atlases.count, 1);
  const HoAtlas* huge = application->atlases.data[0];
  // The page count is cut to 256 both in the stored count and in the number of page entries
  // created.
  EXPECT_EQ(huge->pageCount, 256);
  EXPECT_EQ(huge->pages.count, 256);
  EXPECT_NE(logText().find("Atlas huge: 2000000000 pages, only the first 256 are read"), std::string::npos);
  ASSERT_EQ(huge->count, 2);
  EXPECT_EQ(huge->data[0]->w, INT_MAX);   // 2147483647 + 1 + 2
  EXPECT_EQ(huge->data[0]->h, INT_MIN);   // -2147483648 + 0 + 0
  EXPECT_EQ(huge->data[1]->w, 5);
  EXPECT_EQ(huge->data[1]->h, INT_MIN);   // -2147483647 - 1 - 1
}
