// Scene files: the compiler's record stream, the record reader and what each record does to the scene.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SceneObjects/ESceneLoader.h"
#include "SceneObjects/HoScene.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"
#include "script/HoScriptContext.h"
#include "support/LogText.h"
#include "support/SavedDataPath.h"
#include "support/TempFolder.h"

namespace {

// Runs the scene compiler over the text and returns its record stream as a string. Each record is
// an 8-byte head holding the code and the variant, followed by fields aligned to 4 bytes, which
// the helpers below build by hand.
std::string compile(const std::string& text) {
  std::string out;
  compileSceneText(text.data(), static_cast<uint32_t>(text.size()), &out);
  return out;
}

// Builds a byte string from small integers, keeping the low 8 bits of each value, so {4, 'd', 'o',
// 'o', 'r'} spells a length byte followed by characters.
std::string bytes(std::initializer_list<int> list) {
  std::string out;
  for (int b : list) out.push_back(static_cast<char>(b));
  return out;
}

// Writes the four bytes least significant first: word(82) gives 82, 0, 0, 0 and word(uint32_t(-3))
// gives 0xFD, 0xFF, 0xFF, 0xFF, the layout the compiler gives integer fields.
std::string word(uint32_t w) { return bytes({int(w & 255), int((w >> 8) & 255), int((w >> 16) & 255), int(w >> 24)}); }

// Copies the float's bit pattern into an integer with memcpy and writes it like an integer field,
// so floatWord(0.5f) gives 0, 0, 0, 0x3F.
std::string floatWord(float f) {
  uint32_t w;
  std::memcpy(&w, &f, 4);
  return word(w);
}

// A record head is the code byte, three zeros, the variant byte and three zeros. The variant picks
// one of a code's field layouts: K with a time and a value is variant 0, K with a value only is
// variant 1.
std::string head(char code, int variant) { return bytes({code, 0, 0, 0, variant, 0, 0, 0}); }

// Creates any missing parent folders first. Binary mode writes every byte as given, which the
// hand-built compiled streams, holding NULs and 0x80, need.
void writeFile(const std::string& path, const std::string& content) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// A data folder of scene files and a scene reading from it.
class SceneFiles : public ::testing::Test {
 protected:
  // Every test reads its files from its own temporary folder through the direct archive. The
  // 2048x1536 screen is what places elements with no position at (1024, 768), as ElementRecords
  // checks.
  void SetUp() override {
    setDataPath(data.str().c_str());
    initDirectArchive();
    screenWidth = 2048;
    screenHeight = 1536;
  }
  // Pairs with initDirectArchive in SetUp.
  void TearDown() override { shutdownArchives(); }
  SavedDataPath savedDataPath;

  // Paths are relative to the temporary data folder.
  void write(const std::string& relative, const std::string& content) { writeFile(data / relative, content); }

  // Each scene stays owned by scenes until the fixture ends, so a returned pointer outlives later
  // loads in the same test. The name has no extension: the reader looks for name.sceneb and
  // name.scene in the folder and takes the compiled one first.
  HoScene* load(const char* folder, const char* name) {
    scenes.emplace_back(new HoScene(nullptr));
    scenes.back()->readSceneFile(HoApplication::intern(folder), HoApplication::intern(name));
    return scenes.back().get();
  }

  TempFolder data;
  // Owns every scene the test loads, in load order.
  std::vector<std::unique_ptr<HoScene>> scenes;
};

// A value that is not a number gives NaN, which no EXPECT_FLOAT_EQ accepts, so a channel holding
// another kind of value fails its check instead of passing on a stray number.
float num(const EValue& v) { return v.kind == EValueKind::Number ? v.number : NAN; }

}  // namespace

// A string is a length byte, its characters and a NUL, padded to 4 bytes: "door" takes 1 + 4 + 1 =
// 6 bytes, padded to 8, while "ab" takes exactly 4. A bad integer is read character by character,
// so "1x" gives 1 x 10 + ('x' - '0') = 82. In the last case no line gives a record: a bare code, a
// code followed only by a blank, an unknown code, a tab-led line and a line without a newline.
TEST(SceneCompiler, HandComputedRecordBytes) {
  struct Case {
    const char* text;
    std::string expected;
  } cases[] = {
      {"O door\n", head('O', 0) + bytes({4, 'd', 'o', 'o', 'r', 0, 0, 0})},
      {"O abc\n", head('O', 0) + bytes({3, 'a', 'b', 'c', 0, 0, 0, 0})},
      {"O ab\n", head('O', 0) + bytes({2, 'a', 'b', 0})},
      {"K 12 0.5\n", head('K', 0) + word(12) + floatWord(0.5f)},
      {"K 0.5\n", head('K', 1) + floatWord(0.5f)},
      {"C g:1:2\n", head('C', 0) + bytes({1, 'g', 0, 0}) + word(1) + word(2)},
      {"C g\n", head('C', 1) + bytes({1, 'g', 0, 0})},
      {"X 1x\n", head('X', 0) + word(82)},
      {"X -3\n", head('X', 0) + word(static_cast<uint32_t>(-3))},
      {"X .5\n", head('X', 0) + word(0)},
      {"W +5\n", head('W', 0) + word(0)},
      {"W -2.5\n", head('W', 0) + floatWord(-2.5f)},
      {"P\t\n", head('P', 0) + bytes({0, 0, 0, 0})},
      {"I my pic.png\n", head('I', 0) + bytes({10, 'm', 'y', ' ', 'p', 'i', 'c', '.', 'p', 'n', 'g', 0})},
      {"p 0.5 1\n", head('p', 0) + floatWord(0.5f) + word(1) + word(0) + floatWord(0)},
      {"   O a\r\nO b\r\n", head('O', 0) + bytes({1, 'a', 0, 0}) + head('O', 0) + bytes({1, 'b', 0, 0})},
      {"O\nZ \n? 5\n\tO x\nO last", ""},
  };
  // A failing case is reported with its source text.
  for (const Case& c : cases) EXPECT_EQ(compile(c.text), c.expected) << c.text;
}

// The length check holds the list at 38 codes. Each code compiled with a single '~' field falls
// back to its last alternative. The letters of that alternative give the field count, so the
// stream is 8 bytes of head plus 4 bytes per field.
TEST(SceneCompiler, EveryCodeOfTheTableCompilesWithItsDefaults) {
  const char* codes = "OpTPImfsdwhWHUVqQuvFXYZRSABrgbEKtGCcLD";
  ASSERT_EQ(std::strlen(codes), 38u);
  for (const char* c = codes; *c; c++) {
    ASSERT_NE(sceneRecordFormat(*c), nullptr) << *c;
    // A line without any usable field keeps the last alternative filled with defaults.
    const std::string stream = compile(std::string(1, *c) + " ~\n");
    std::string letters;
    // The variant byte sits at offset 4 of the head. A stream of 4 bytes or fewer reads as variant
    // 0, and the size check below then fails, since it expects at least 8 bytes.
    const int variant = static_cast<unsigned char>(stream.size() > 4 ? stream[4] : 0);
    ASSERT_TRUE(sceneRecordAlternative(*c, variant, &letters)) << *c;
    // Every field takes 4 bytes here: numbers, the empty string and '~' alike.
    const size_t expected = 8 + 4 * letters.size();
    EXPECT_EQ(stream.size(), expected) << *c;
    EXPECT_EQ(stream[0], *c);
  }
  // Lower-case x and a tab are not codes in the table.
  EXPECT_EQ(sceneRecordFormat('x'), nullptr);
  EXPECT_EQ(sceneRecordFormat('\t'), nullptr);
}

TEST(SceneCompiler, LinesAreCutAt255Characters) {
  // The line buffer holds "1", 253 blanks, "7"; the "9" after them is lost.
  const std::string line = "K 1" + std::string(253, ' ') + "79\n";
  // The result is K variant 0 with time 1 and value 7, not 79.
  EXPECT_EQ(compile(line), head('K', 0) + word(1) + floatWord(7.0f));
}

// The cut string takes 1 + 127 + 1 = 129 bytes, padded to 132. The X head therefore starts at 8 +
// 132 = 140, and the stream ends 12 bytes later.
TEST(SceneCompiler, StringsOver127BytesAreCutAndLogged) {
  clearLogBuffer();
  const std::string name(200, 'n');
  const std::string stream = compile("O " + name + "\nX 1\n");
  // length byte, 127 bytes, NUL, padding: 132 bytes.
  ASSERT_EQ(stream.size(), 8u + 132u + 8u + 4u);
  EXPECT_EQ(static_cast<unsigned char>(stream[8]), 127u);
  EXPECT_EQ(stream.substr(9, 127), std::string(127, 'n'));
  EXPECT_EQ(stream[8 + 132], 'X');
  EXPECT_NE(logText().find("longer than 127 bytes"), std::string::npos);

  // Reading the stream back shows that the cut record is well formed: the string ends after 127
  // characters and the next record starts where expected.
  ESceneLoader loader;
  loader.setData(stream.data(), static_cast<uint32_t>(stream.size()));
  ESceneRecord record;
  bool damaged = false;
  ASSERT_TRUE(loader.readRecord(&record, &damaged));
  EXPECT_EQ(std::strlen(record.fields[0].s), 127u);
  ASSERT_TRUE(loader.readRecord(&record, &damaged));
  EXPECT_EQ(record.code, 'X');
  EXPECT_EQ(record.fields[0].i, 1);
  // Reaching the end of a whole stream stops reading without setting damaged, which keeps a clean
  // end apart from a damaged one.
  EXPECT_FALSE(loader.readRecord(&record, &damaged));
  EXPECT_FALSE(damaged);
}

// good is 32 bytes: O door (an 8-byte head and an 8-byte string), then K 3 4 (an 8-byte head and
// two fields). The damaged cases cut inside the string, inside the K head and inside the last
// field. Others set the length byte to 0x80, replace the NUL after "door" (byte 8 + 1 + 4 = 13)
// with 'x', or set K's variant byte (16 + 4) to 5.
TEST(SceneReader, DamagedStreamsAreRefusedWithoutReadingPastTheEnd) {
  const std::string good = compile("O door\nK 3 4\n");
  std::string negativeLength = good;
  negativeLength[8] = static_cast<char>(0x80);
  std::string noTerminator = good;
  noTerminator[13] = 'x';
  std::string badVariant = good;
  badVariant[16 + 4] = 5;
  const std::string cases[] = {good.substr(0, 12), good.substr(0, 16 + 5), good.substr(0, good.size() - 1),
                               negativeLength, noTerminator, badVariant};
  // Each case gets a fresh loader and an empty log, so any message found belongs to that case. The
  // name passed to validate is the name that appears in the log.
  for (const std::string& stream : cases) {
    ESceneLoader loader;
    loader.setData(stream.data(), static_cast<uint32_t>(stream.size()));
    clearLogBuffer();
    EXPECT_FALSE(loader.validate("room/room"));
    EXPECT_NE(logText().find("damaged scene file room/room"), std::string::npos);
  }
  ESceneLoader loader;
  loader.setData(good.data(), static_cast<uint32_t>(good.size()));
  EXPECT_TRUE(loader.validate("room/room"));
}

// An unknown code's head is read as a record of its own, marked unknown, and reading goes on at
// the next head 8 bytes later.
TEST(SceneReader, UnknownCodesAreSkippedAsEightByteHeads) {
  const std::string stream = head('~', 0) + compile("O a\n");
  ESceneLoader loader;
  loader.setData(stream.data(), static_cast<uint32_t>(stream.size()));
  ESceneRecord record;
  bool damaged = false;
  ASSERT_TRUE(loader.readRecord(&record, &damaged));
  EXPECT_FALSE(record.known);
  ASSERT_TRUE(loader.readRecord(&record, &damaged));
  EXPECT_EQ(record.code, 'O');
  EXPECT_STREQ(record.fields[0].s, "a");
}

// The name before a colon is the element name and the rest is its resource name. A picture name
// without a slash gets the scene folder in front ("room/door.png"), while one with a slash is kept
// as it is. w 0.25 gives 4 columns and h 0 gives one row. knob_07 gets index 7, but key_7, key_00
// and keyx07 all get 0. key_picked starts hidden. Hotspot points flip the file's y, and points or
// hotspots beyond the declared counts are dropped.
TEST_F(SceneFiles, ElementRecords) {
  write("room/room.scene",
        "O door:frame.png\nI door.png\nm 2\nw 0.25\nh 0\nf 8\nd 0.505\ns 259\nW 200\nH 100\nU 0.25\nV 0.75\n"
        "O knob_07\nP door\nI pics/my knob.png\nF 101\nt TXT_KEY\n"
        "G 3 1 255 51 0 1 0 2.5 1 2 1 1\nT 12 1.5 0.25 30 2 0.5 2 16711935\np 0.5 1 0 0.25\n"
        "O key_7\nF 1111111111\nq 2\nQ 2\nu 1\nv 10\nu 2\nv 20\nu 99\nQ 1\nu 5\nv -5\nQ 1\n"
        "O key_00\nO keyx07\nO key_picked\nO a\n");
  HoScene* scene = load("room", "room");
  ASSERT_EQ(scene->elements.count, 7);
  ESceneElement* door = scene->elements.data[0];
  EXPECT_STREQ(door->name, "door");
  EXPECT_STREQ(door->resourceName, "frame.png");
  ASSERT_NE(door->renderable, nullptr);
  auto* image = static_cast<HoSceneImage*>(door->renderable);
  EXPECT_STREQ(image->name, "room/door.png");
  EXPECT_EQ(image->blendKind, 2);
  EXPECT_EQ(image->columns, 4);
  EXPECT_EQ(image->rows, 1);
  EXPECT_FLOAT_EQ(image->frameRate, 8);
  EXPECT_EQ(image->delay, 51);
  EXPECT_EQ(image->startFrame, 3);
  EXPECT_FLOAT_EQ(door->baseWidth, 200);
  EXPECT_FLOAT_EQ(door->baseHeight, 100);
  EXPECT_FLOAT_EQ(num(door->transform.pivotX), 0.25f);
  EXPECT_FLOAT_EQ(num(door->transform.pivotY), 0.75f);
  EXPECT_FLOAT_EQ(num(door->x), 1024);  // half the game width by default
  EXPECT_FLOAT_EQ(num(door->y), 768);
  EXPECT_FLOAT_EQ(num(door->index), 0);

  ESceneElement* knob = scene->elements.data[1];
  EXPECT_STREQ(knob->parentName, "door");
  EXPECT_STREQ(knob->renderable->name, "pics/my knob.png");
  EXPECT_FLOAT_EQ(num(knob->index), 7);
  const uint8_t flags101[9] = {1, 0, 0, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(std::memcmp(knob->parentFlags, flags101, 9), 0);
  EXPECT_EQ(knob->textKey.asText(), HoApplication::intern("TXT_KEY"));
  EXPECT_EQ(knob->fontIndex, 3);
  EXPECT_EQ(knob->verticalCentring, 1);
  // Colour bytes are divided by 255, so 51 gives 0.2.
  EXPECT_FLOAT_EQ(num(knob->textColorR), 1.0f);
  EXPECT_FLOAT_EQ(num(knob->textColorG), 0.2f);
  EXPECT_FLOAT_EQ(num(knob->textColorB), 0.0f);
  EXPECT_EQ(knob->rotateWithElement, 1);
  EXPECT_EQ(knob->boxSuppressed, 0);
  EXPECT_FLOAT_EQ(knob->boxLayout, 2.5f);
  EXPECT_EQ(knob->lineMode, 1);
  EXPECT_EQ(knob->outlineThickness, 2);
  EXPECT_EQ(knob->boxAlignment, 1);
  EXPECT_EQ(knob->scaleWithElement, 1);
  // Both warp counts come out as 10 here, though the T record names 12 and 30 among its fields.
  EXPECT_EQ(knob->warp.columns, 10);
  EXPECT_FLOAT_EQ(knob->warp.speedX, 1.5f);
  EXPECT_FLOAT_EQ(knob->warp.amplitudeX, 0.25f);
  EXPECT_EQ(knob->warp.rows, 10);
  EXPECT_EQ(knob->warp.shading, 2);
  // 16711935 is 0xFF00FF.
  EXPECT_EQ(knob->warp.shadingColour, 0xFF00FF);
  EXPECT_FLOAT_EQ(knob->parallax.strength, 0.5f);
  EXPECT_EQ(knob->parallax.switchX, 1);
  EXPECT_EQ(knob->parallax.switchY, 0);
  EXPECT_FLOAT_EQ(knob->parallax.smoothing, 0.25f);

  ESceneElement* key = scene->elements.data[2];
  EXPECT_FLOAT_EQ(num(key->index), 0);  // one digit after the underscore
  for (int i = 0; i < 9; i++) EXPECT_EQ(key->parentFlags[i], i == 2 ? 0 : 1) << i;
  ASSERT_EQ(key->hit.hotspotCount, 2);
  ASSERT_EQ(key->hit.hotspots[0].count, 2);
  EXPECT_FLOAT_EQ(key->hit.hotspots[0].points[0].x, 1);
  EXPECT_FLOAT_EQ(key->hit.hotspots[0].points[0].y, -10);
  EXPECT_FLOAT_EQ(key->hit.hotspots[0].points[1].x, 2);
  EXPECT_FLOAT_EQ(key->hit.hotspots[0].points[1].y, -20);
  ASSERT_EQ(key->hit.hotspots[1].count, 1);
  EXPECT_FLOAT_EQ(key->hit.hotspots[1].points[0].x, 5);
  EXPECT_FLOAT_EQ(key->hit.hotspots[1].points[0].y, 5);

  EXPECT_FLOAT_EQ(num(scene->elements.data[3]->index), 0);  // key_00
  EXPECT_FLOAT_EQ(num(scene->elements.data[4]->index), 0);  // keyx07
  EXPECT_EQ(scene->elements.data[5]->visible, 0);           // key_picked
  EXPECT_EQ(scene->elements.data[6]->visible, 1);

  // Each element is reachable from the scene script as "$" + name.
  HoScriptVariable* variable = scene->scriptContext->getVariable("$knob_07");
  ASSERT_NE(variable, nullptr);
  EXPECT_EQ(variable->value->asElement(), knob);
  EXPECT_FALSE(variable->saved);
}

// A channel whose count is above one gets a track with room for that many keys. r 1, B 0 and E 1
// put their key straight into the value and make no track, so the scene has three tracks: x, angle
// and f's y. The fourth key after X 3 finds no room. The element starts at its track's first key
// value: x is 1 and f's y is 7. r's key of 255 gives 1.0.
TEST_F(SceneFiles, ChannelsKeysAndTracks) {
  write("room/room.scene",
        "O e\nr 1\nK 0 255\nX 3\nK 0 1\nK 10 2\nK 20 3\nK 30 4\nA 2\nK 100 5\nK 5\nB 0\nK 0.5\nE 1\nK 40 2\n"
        "O f\nK 1 2\nY 2\nK -50 7\n");
  HoScene* scene = load("room", "room");
  ESceneElement* e = scene->elements.data[0];
  EXPECT_FLOAT_EQ(num(e->r), 1.0f);
  EXPECT_FLOAT_EQ(num(e->x), 1.0f);
  EXPECT_FLOAT_EQ(num(e->angle), 5.0f);
  EXPECT_FLOAT_EQ(num(e->a), 0.5f);
  EXPECT_FLOAT_EQ(num(e->emission), 2.0f);
  // lastKeyTime takes 100 from the angle key, not 40 from the E key that is read later.
  EXPECT_EQ(e->lastKeyTime, 100);
  ASSERT_EQ(scene->tracks.count, 3);
  ESceneElementProperty* x = scene->tracks.data[0];
  EXPECT_EQ(x->target, &e->x);
  ASSERT_EQ(x->count, 3);
  EXPECT_EQ(x->times[2], 20);
  EXPECT_FLOAT_EQ(x->values[2], 3);
  ESceneElementProperty* angle = scene->tracks.data[1];
  ASSERT_EQ(angle->count, 2);
  EXPECT_EQ(angle->times[1], 0);  // the single-value key has time 0
  ESceneElement* f = scene->elements.data[1];
  EXPECT_FLOAT_EQ(num(f->y), 7.0f);  // a key before any channel of f does nothing
  EXPECT_EQ(f->lastKeyTime, 0);
  EXPECT_EQ(scene->tracks.data[2]->count, 1);
}

// ../common/shared is read relative to the scene's folder, while tpl is read from
// data/templates/tpl.scene. Included elements take their place at the point of the include. c
// early, which comes before any group, and c nothing, a name no element has, add no member. A
// group given without numbers has first set to 0, and a group's value refers back to the group
// itself.
TEST_F(SceneFiles, GroupsIncludesAndTemplates) {
  write("scenes/room/room.scene",
        "c early\nO door\nL ../common/shared\nC grp:1:2\nc door\nc lamp\nc nothing\nC solo\nc door\nZ 1\nK 7\n");
  write("scenes/common/shared.scene", "O lamp\nO tpl_user\nL tpl\n");
  write("data/templates/tpl.scene", "O from_template\nY 1\nK 9");
  HoScene* scene = load("scenes/room", "room");
  std::vector<std::string> names;
  for (int i = 0; i < scene->elements.count; i++) names.push_back(scene->elements.data[i]->name);
  EXPECT_EQ(names, (std::vector<std::string>{"door", "lamp", "tpl_user", "from_template"}));
  // The includer's current element is door again after the include; the template's last line is lost.
  EXPECT_FLOAT_EQ(num(scene->elements.data[0]->z), 7);
  EXPECT_FLOAT_EQ(num(scene->elements.data[3]->y), 768);
  ASSERT_EQ(scene->groups.count, 2);
  ESceneGroup* grp = scene->groups.data[0];
  EXPECT_STREQ(grp->name, "grp");
  EXPECT_EQ(grp->first, 1);
  EXPECT_EQ(grp->second, 2);
  EXPECT_EQ(grp->value.asGroup(), grp);
  ASSERT_EQ(grp->members.count, 2);
  EXPECT_STREQ(grp->members.data[1]->name, "lamp");
  EXPECT_EQ(scene->findGroup("solo")->members.count, 1);
  EXPECT_EQ(scene->findGroup("solo")->first, 0);
}

TEST_F(SceneFiles, GroupMembersAreTheFirstElementOfTheirNameReadSoFar) {
  // The first member record looks its name up before "b" and the second "a" are read.
  write("scenes/room/room.scene",
        "O a\nO c\nC first\nc a\nO b\nO a\nO c\nC second\nc b\nc a\nc c\nc later\nO later\n");
  HoScene* scene = load("scenes/room", "room");
  ASSERT_EQ(scene->elements.count, 6);
  ESceneElement* a1 = scene->elements.data[0];
  ESceneElement* c1 = scene->elements.data[1];
  ESceneElement* b = scene->elements.data[2];
  ESceneElement* a2 = scene->elements.data[3];
  ASSERT_STREQ(a2->name, "a");
  ASSERT_NE(a1, a2);
  ASSERT_EQ(scene->groups.count, 2);
  // Members are kept in the order of their c records.
  const ENamedArray<ESceneElement*>& first = scene->groups.data[0]->members;
  ASSERT_EQ(first.count, 1);
  EXPECT_EQ(first.data[0], a1);
  const ENamedArray<ESceneElement*>& second = scene->groups.data[1]->members;
  ASSERT_EQ(second.count, 3) << "an element not read yet is no member";
  EXPECT_EQ(second.data[0], b) << "read after the first member look-up";
  EXPECT_EQ(second.data[1], a1) << "the first of two";
  EXPECT_EQ(second.data[2], c1) << "the first of two, the second read after the first member look-up";
}

// a includes b, and b's include of a is refused because a is still on the include path. The result
// is two elements and one error naming a.
TEST_F(SceneFiles, IncludeCycleStops) {
  // A file on the include path is not read again: each file of the cycle gives its element once.
  write("room/a.scene", "O a\nL b\n");
  write("room/b.scene", "O b\nL a\n");
  clearLogBuffer();
  HoScene* scene = load("room", "a");
  EXPECT_EQ(scene->elements.count, 2);
  EXPECT_NE(logText().find("ERROR: scene file room/a includes itself"), std::string::npos);
}

// In "self twice" both includes of room are refused, leaving one element. In "deep chain" room and
// f1 to f32 are read and f33 is refused. The size limit counts compiled bytes: 20000 records of 12
// bytes make 240000, eight reads make 1920000, and a ninth read would reach 2160000.
TEST_F(SceneFiles, IncludeLimitsOfOneLoad) {
  using Writer = std::function<void(const std::string&, const std::string&)>;
  struct Case {
    const char* what;
    void (*write)(const Writer&);
    int elements;
    const char* log;
  } cases[] = {
      // Twice itself: with only the depth limit this read 2^33 files.
      {"self twice", [](const Writer& put) { put("room/room.scene", "O a\nL room\nL room\n"); }, 1,
       "includes itself"},
      // A chain of distinct files stops at the depth limit: room and 32 nested includes.
      {"deep chain",
       [](const Writer& put) {
         put("room/room.scene", "O e\nL f1\n");
         for (int i = 1; i <= 40; i++)
           put("room/f" + std::to_string(i) + ".scene", "O e\nL f" + std::to_string(i + 1) + "\n");
       },
       33, "nested too deeply"},
      // 300 includes of one small file: 256 are read.
      {"many includes",
       [](const Writer& put) {
         std::string text;
         for (int i = 0; i < 300; i++) text += "L part\n";
         put("room/room.scene", text);
         put("room/part.scene", "O p\n");
       },
       256, "more than 256 scene includes"},
      // Includes of 2 MB (2097152 bytes) in all at most: a file of 240000 bytes is read 8 times, then refused.
      {"large includes",
       [](const Writer& put) {
         std::string text;
         for (int i = 0; i < 10; i++) text += "L big\n";
         put("room/room.scene", text);
         std::string big = "O b\n";
         // Every line compiles to a record of 12 bytes (an 8-byte head and one 4-byte field): 20000 lines.
         for (int i = 1; i < 20000; i++) big += "Z 1\n";
         put("room/big.scene", big);
       },
       8, "scene includes larger than 2097152 bytes"},
  };
  // Each case starts from an empty room folder, so files left by an earlier case, such as f1 to
  // f40, cannot answer a later include.
  for (const Case& c : cases) {
    std::filesystem::remove_all(data.path() / "room");
    // The case's plain function pointer reaches the fixture's write through this capturing lambda.
    c.write([this](const std::string& path, const std::string& text) { write(path, text); });
    clearLogBuffer();
    HoScene* scene = load("room", "room");
    EXPECT_EQ(scene->elements.count, c.elements) << c.what;
    EXPECT_NE(logText().find(c.log), std::string::npos) << c.what << ": " << logText();
  }
}

// X 5 after the refused O creates no track, so the records that follow reach no element, not even
// the last one kept.
TEST_F(SceneFiles, ElementsBeyondTheCapAreLeftOut) {
  // Each element costs about 2 KB: 32768 are kept, the records of the next one change nothing.
  std::string text;
  for (int i = 0; i < 32768; i++) text += "O e\n";
  text += "O extra\nX 5\nK 1\n";
  write("room/room.scene", text);
  clearLogBuffer();
  HoScene* scene = load("room", "room");
  EXPECT_EQ(scene->elements.count, 32768);
  EXPECT_EQ(scene->tracks.count, 0);
  EXPECT_EQ(scene->findElement("extra"), nullptr);
  EXPECT_NE(logText().find("more than 32768 elements"), std::string::npos);
}

TEST_F(SceneFiles, TrackRoomIsTheKeysTheFileHolds) {
  // A channel's count asks for room; the track gets no more than the key records up to the next element or
  // channel.
  write("room/room.scene", "O e\nX 2147483647\nK 0 1\nK 10 2\nI pic.png\nK 20 3\nY 1000\nK 0 4\nK 5 5\nO f\nK 9\n");
  clearLogBuffer();
  HoScene* scene = load("room", "room");
  ASSERT_EQ(scene->tracks.count, 2);
  EXPECT_EQ(scene->tracks.data[0]->capacity, 3);
  EXPECT_EQ(scene->tracks.data[0]->count, 3);
  EXPECT_EQ(scene->tracks.data[0]->times[2], 20);
  EXPECT_EQ(scene->tracks.data[1]->capacity, 2);
  EXPECT_EQ(scene->tracks.data[1]->count, 2);
  EXPECT_NE(logText().find("scene track of 2147483647 keys holds 3"), std::string::npos);
}

// The stream is built byte by byte so that NaN, the infinities and 1e30 reach the reader as raw
// float bits. For cells, 0.25 gives 4 and 1e-10 gives 1e10, held to 255. Infinity gives 1 / inf =
// 0, held to 1, and 2.0 gives 0.5, also held to 1. For delays, 0.5 gives 50, 1e30 and -1e30 hit
// 32767 and -32768, and NaN gives 0.
TEST_F(SceneFiles, SheetFractionsOutOfRangeAreHeld) {
  // Cells are 1 / fraction held to 1..255; not a number or not above 0 gives 1. Delays are held to 16 bits.
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    float w, h, d;
    int columns, rows, delay;
  } cases[] = {
      {0.25f, 0.5f, 0.5f, 4, 2, 50},
      {1e-10f, 1e-3f, 1e30f, 255, 255, 32767},
      {nan, inf, -1e30f, 1, 1, -32768},
      {-inf, 2.0f, nan, 1, 1, 0},
  };
  for (const Case& c : cases) {
    const std::string stream = head('O', 0) + bytes({1, 'a', 0, 0}) + head('I', 0) + bytes({5, 'a', '.', 'p', 'n', 'g', 0, 0}) +
                               head('w', 0) + floatWord(c.w) + head('h', 0) + floatWord(c.h) + head('d', 0) +
                               floatWord(c.d);
    // Each case overwrites the same room.sceneb, and each load adds a new scene.
    write("room/room.sceneb", stream);
    HoScene* scene = load("room", "room");
    ASSERT_EQ(scene->elements.count, 1);
    const HoSceneImage* image = static_cast<HoSceneImage*>(scene->elements.data[0]->renderable);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->columns, c.columns) << c.w;
    EXPECT_EQ(image->rows, c.rows) << c.h;
    EXPECT_EQ(image->delay, c.delay) << c.d;
  }
}

// Folder b holds both forms and the compiled one wins, since only_in_text never appears. describe
// flattens elements, tracks and groups into one string per scene so the two scenes compare in one
// check. Picture names are taken from their first '/' because the folder prefix differs, a/
// against b/.
TEST_F(SceneFiles, CompiledFormComesFirstAndLoadsTheSameScene) {
  const std::string text =
      "O door:frame.png\nI door.png\nw 0.5\nX 3\nK 0 10\nK 50 20\nK 100 30\nq 1\nQ 2\nu 1\nv 2\nu 3\nv 4\n"
      "O knob_07\nP door\nF 0110\nG 1 0 10 20 30 0 1 3 0 1 0 1\nT 2 1 1 2 1 1 0 255\nC g:4:5\nc door\nc knob_07\n";
  write("a/room.scene", text);
  write("b/room.sceneb", compile(text));
  write("b/room.scene", "O only_in_text\n");
  HoScene* fromText = load("a", "room");
  HoScene* fromCompiled = load("b", "room");
  auto describe = [](HoScene* scene) {
    std::ostringstream out;
    for (int i = 0; i < scene->elements.count; i++) {
      ESceneElement* e = scene->elements.data[i];
      out << e->name << '|' << e->resourceName << '|' << (e->parentName ? e->parentName : "-") << '|'
          << (e->renderable ? std::strchr(e->renderable->name, '/') : "-") << '|'
          << num(e->x) << ',' << num(e->y) << ',' << e->baseWidth << ',' << e->fontIndex << ','
          << num(e->textColorB) << ',' << e->warp.columns << ',' << e->warp.shadingColour << ',' << e->hit.hotspotCount;
      for (int f = 0; f < 9; f++) out << int(e->parentFlags[f]);
      for (int p = 0; p < e->hit.hotspotCount; p++)
        for (int k = 0; k < e->hit.hotspots[p].count; k++)
          out << ';' << e->hit.hotspots[p].points[k].x << ':' << e->hit.hotspots[p].points[k].y;
      out << '\n';
    }
    for (int i = 0; i < scene->tracks.count; i++) {
      ESceneElementProperty* t = scene->tracks.data[i];
      out << t->element->name << ':';
      for (int k = 0; k < t->count; k++) out << t->times[k] << '=' << t->values[k] << ' ';
      out << '\n';
    }
    for (int i = 0; i < scene->groups.count; i++) {
      ESceneGroup* g = scene->groups.data[i];
      out << g->name << ' ' << g->first << ' ' << g->second << ' ' << g->members.count << '\n';
    }
    return out.str();
  };
  EXPECT_EQ(describe(fromText), describe(fromCompiled));
  EXPECT_EQ(fromCompiled->elements.count, 2);
}

// With two bytes cut off, the whole file is refused. Even door, whose record is intact, is not
// created, so the stream is checked before any record is applied.
TEST_F(SceneFiles, DamagedCompiledFileGivesNothing) {
  std::string stream = compile("O door\nO lamp\n");
  write("room/room.sceneb", stream.substr(0, stream.size() - 2));
  clearLogBuffer();
  HoScene* scene = load("room", "room");
  EXPECT_EQ(scene->elements.count, 0);
  EXPECT_NE(logText().find("damaged scene file"), std::string::npos);
}

// A missing file is not an error: the scene gets no elements and the log stays empty.
TEST_F(SceneFiles, MissingFileGivesNothingSilently) {
  clearLogBuffer();
  HoScene* scene = load("room", "absent");
  EXPECT_EQ(scene->elements.count, 0);
  EXPECT_EQ(logText(), "");
}

// A number that is not wholly a number is read all the same (each character a digit worth its code less
// '0': "64O" is 64 * 10 + 31) and logged with the file and line; an include that finds no file is logged
// with the file that includes it.
TEST_F(SceneFiles, BadNumbersAndMissingIncludesAreLoggedWithTheirFile) {
  // The bad numbers still reach their keys: x becomes 671 and y becomes -12.5. Warnings name the
  // text file with its extension and count its lines from one. The include error names the missing
  // file and the includer, the latter without an extension.
  write("room/room.scene", "O lamp\nX 1\nK 0 64O\nW 1.5x\nH -\nY 1\nK 0 -12.5\nR 1\nK 0 1e-3\nL nothere\n");
  clearLogBuffer();
  HoScene* scene = load("room", "room");
  ASSERT_EQ(scene->elements.count, 1);
  EXPECT_FLOAT_EQ(num(scene->elements.data[0]->x), 671.0f);
  EXPECT_FLOAT_EQ(num(scene->elements.data[0]->y), -12.5f);
  const std::string log = logText();
  EXPECT_NE(log.find(": Warning: scene room/room.scene, line 3: bad number '64O' in record K\n"), std::string::npos) << log;
  EXPECT_NE(log.find(": Warning: scene room/room.scene, line 4: bad number '1.5x' in record W\n"), std::string::npos) << log;
  EXPECT_NE(log.find(": Warning: scene room/room.scene, line 5: bad number '-' in record H\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("line 7:"), std::string::npos) << log;  // -12.5 and 1e-3 are numbers
  EXPECT_EQ(log.find("line 9:"), std::string::npos) << log;
  EXPECT_NE(log.find(": ERROR: scene include room/nothere.scene finds no file (in room/room)\n"), std::string::npos)
      << log;
}
