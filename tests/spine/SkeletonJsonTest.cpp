// Skeleton JSON: the hand-made arm fixture read whole (bones, slots, skins and attachment kinds, events,
// animations in file order with their durations), texture coordinates of meshes on upright and turned
// regions, draw-order keys, and the refusal of damaged skeletons with the reader's message.
#include "spine/SkeletonJson.h"

#include <gtest/gtest.h>

#include <fstream>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "spine/Atlas.h"
#include "spine/SkeletonData.h"
#include "SpineTestSupport.h"

namespace {

// Reads the whole fixture in binary mode so its bytes reach the readers unchanged; if the file
// cannot be opened, nothing is copied and the returned text is empty.
std::string readFixture(const std::string& relative) {
  std::ifstream in(std::string(HO_SOURCE_DIR) + "/tests/data/spine/" + relative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// One 64x64 page with three regions. Region a covers u 0..0.25 and v 0..0.25, and region c covers
// u 0.5..1 and v 0.5..1. Region b is stored turned, so on the page it fills u 0.25..0.375 and v
// 0..0.25 rather than 16 by 8.
const char* const kAtlas =
    "page.png\nsize: 64,64\n"
    "a\n  xy: 0,0\n  size: 16,16\n"
    "b\n  rotate: true\n  xy: 16,0\n  size: 16,8\n"
    "c\n  xy: 32,32\n  size: 32,32\n";

// Each test gets a fresh atlas built from kAtlas, and every skeleton it reads through read() looks
// up its regions there.
class SkeletonJsonTest : public ::testing::Test {
 protected:
  // The empty directory and default FileHooks mean no page files are opened. Because an ASSERT
  // inside SetUp ends the test, no test body runs without an atlas.
  void SetUp() override {
    std::string error;
    atlas.reset(skel::Atlas::readText(kAtlas, std::strlen(kAtlas), "", skel::FileHooks(), &error));
    ASSERT_NE(atlas, nullptr) << error;
  }
  // Makes a new reader for each call, so one read's message never carries into the next. The
  // message is copied whether or not the read succeeded, and a null result means the skeleton was
  // refused.
  std::unique_ptr<skel::SkeletonData> read(const std::string& text, std::string* error = nullptr) {
    skel::SkeletonJson reader(atlas.get());
    std::unique_ptr<skel::SkeletonData> data(reader.readSkeletonData(text.data(), text.size()));
    if (error) *error = reader.error();
    return data;
  }
  // Outlives every read in the test because attachments are compared by address with regions found
  // in it.
  std::unique_ptr<skel::Atlas> atlas;
};

// Uses the arm fixture's own atlas rather than kAtlas, since the fixture's attachments name the
// fixture's regions.
TEST_F(SkeletonJsonTest, ReadsTheArmFixtureWhole) {
  const std::string atlasText = readFixture("data/spine/arm/arm.atlas");
  std::string error;
  std::unique_ptr<skel::Atlas> armAtlas(
      skel::Atlas::readText(atlasText.data(), atlasText.size(), "", skel::FileHooks(), &error));
  ASSERT_NE(armAtlas, nullptr) << error;
  skel::SkeletonJson reader(armAtlas.get());
  const std::string json = readFixture("data/spine/arm/arm.json");
  std::unique_ptr<skel::SkeletonData> data(reader.readSkeletonData(json.data(), json.size()));
  ASSERT_NE(data, nullptr) << reader.error();

  // Bones are held in file order, and a parent is stored as an index into that list: lower's
  // parent 1 is the second bone.
  ASSERT_EQ(data->bones.size(), 3u);
  EXPECT_EQ(data->bones[2].name, "lower");
  EXPECT_EQ(data->bones[2].parent, 1);
  EXPECT_FLOAT_EQ(data->bones[2].x, 40);
  EXPECT_FLOAT_EQ(data->bones[2].length, 30);
  EXPECT_FLOAT_EQ(data->bones[2].scaleX, 1);
  ASSERT_EQ(data->slots.size(), 3u);
  EXPECT_EQ(data->slots[2].name, "lower");
  EXPECT_EQ(data->slots[2].bone, 2);
  // Colour channels are stored as fractions of 255, so a green byte of 0x80 reads as 128/255,
  // about 0.502.
  EXPECT_FLOAT_EQ(data->slots[2].color.g, 128.0f / 255.0f);
  EXPECT_EQ(data->slots[0].attachmentName, "skin");

  ASSERT_EQ(data->skins.size(), 1u);
  // The default skin is one of the entries in skins, not a separate copy, so the pointers match.
  ASSERT_EQ(data->defaultSkin, data->skins[0].get());
  const skel::Attachment* upper = data->defaultSkin->find(1, "upper");
  ASSERT_NE(upper, nullptr);
  EXPECT_EQ(upper->kind, skel::AttachmentKind::Region);
  // A dynamic_cast gives null if the skin attachment was read as any other kind, and the ASSERT
  // then stops the test.
  const auto* skin = dynamic_cast<const skel::SkinnedMeshAttachment*>(data->defaultSkin->find(0, "skin"));
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->vertexCount(), 4);
  // Two vertices on one bone, two on two bones: counts and indexes.
  EXPECT_EQ(skin->bones, (std::vector<int>{1, 1, 1, 1, 2, 1, 2, 2, 1, 2}));
  // Weights hold three floats for each bone influence. The vertices have 1 + 1 + 2 + 2 = 6
  // influences, giving 18 floats.
  EXPECT_EQ(skin->weights.size(), 6u * 3u);
  EXPECT_EQ(skin->hullLength, 4);
  // The skin region spans x 0..32 and y 16..32 of the 64x32 page.
  EXPECT_EQ(skin->uvs, (std::vector<float>{0, 1, 0, 0.5f, 0.5f, 0.5f, 0.5f, 1}));

  ASSERT_EQ(data->events.size(), 2u);
  EXPECT_FLOAT_EQ(data->findEvent("step")->floatValue, 0.5f);
  EXPECT_EQ(data->findEvent("hit")->intValue, 3);

  // Only the first two animations are checked. The file order is kept, since wave comes before
  // rest although rest sorts first.
  ASSERT_GE(data->animations.size(), 2u);
  EXPECT_EQ(data->animations[0]->name, "wave");
  EXPECT_EQ(data->animations[1]->name, "rest");
  // Each duration is the time of that animation's latest key, so wave lasts 1 second and rest 0.5.
  EXPECT_FLOAT_EQ(data->animations[0]->duration, 1.0f);
  EXPECT_FLOAT_EQ(data->animations[1]->duration, 0.5f);
  const skel::Animation* wave = data->findAnimation("wave");
  // Both event keys of wave point at shared event data found by name; the first is step at 0.25
  // seconds.
  ASSERT_EQ(wave->events.size(), 2u);
  EXPECT_EQ(wave->events[0].data->name, "step");
  EXPECT_FLOAT_EQ(wave->events[0].time, 0.25f);
  EXPECT_FLOAT_EQ(wave->events[1].floatValue, 2.5f);  // the event's value when the key names none
  EXPECT_EQ(wave->timelines.size(), 2u);
}

TEST_F(SkeletonJsonTest, MeshTextureCoordinatesFollowTheirRegion) {
  // up finds its region by path. turn has no path and finds region b through its name field.
  // square has no type and is read as a region attachment. The bounding box needs no region at
  // all.
  const std::string json = R"({"bones":[{"name":"root"}],"slots":[{"name":"s","bone":"root"}],
    "skins":{"default":{"s":{
      "up":{"type":"mesh","path":"c","uvs":[0,0,1,0,0,1],"vertices":[0,0,1,0,0,1],"triangles":[0,1,2]},
      "turn":{"type":"mesh","name":"b","uvs":[0,0,1,0,0,1],"vertices":[0,0,1,0,0,1],"triangles":[0,1,2]},
      "box":{"type":"boundingbox","vertices":[0,0,4,0,4,4]},
      "square":{"path":"a","width":16,"height":8}}}}})";
  std::string error;
  auto data = read(json, &error);
  ASSERT_NE(data, nullptr) << error;
  // The static_cast is checked for null only, so it relies on the type field having produced a
  // mesh.
  const auto* up = static_cast<const skel::MeshAttachment*>(data->defaultSkin->find(0, "up"));
  ASSERT_NE(up, nullptr);
  // Region c: u 0.5..1, v 0.5..1.
  EXPECT_EQ(up->uvs, (std::vector<float>{0.5f, 0.5f, 1, 0.5f, 0.5f, 1}));
  // Region b lies turned at u 0.25..0.375, v 0..0.25: a picture point (ru, rv) sits at (rv, 1 - ru).
  const auto* turn = static_cast<const skel::MeshAttachment*>(data->defaultSkin->find(0, "turn"));
  ASSERT_NE(turn, nullptr);
  EXPECT_EQ(turn->region, atlas->findRegion("b"));
  // Tracing the turned rule: (0,0) becomes (0,1) and then u = 0.25 + 0 * 0.125, v = 1 * 0.25.
  // (1,0) becomes (0,0), giving (0.25, 0). (0,1) becomes (1,1), giving (0.375, 0.25).
  EXPECT_EQ(turn->uvs, (std::vector<float>{0.25f, 0.25f, 0.25f, 0, 0.375f, 0.25f}));
  EXPECT_EQ(data->defaultSkin->find(0, "box")->kind, skel::AttachmentKind::BoundingBox);
  // The width 16 and height 8 given in the JSON set the corner offsets, not region a's 16x16 size,
  // so the half sizes are 8 and 4.
  const auto* square = static_cast<const skel::RegionAttachment*>(data->defaultSkin->find(0, "square"));
  ASSERT_NE(square, nullptr);
  // Corners bottom-left, top-left, top-right, bottom-right around the bone.
  EXPECT_EQ(std::vector<float>(square->offsets, square->offsets + 8),
            (std::vector<float>{-8, -4, -8, 4, 8, 4, 8, -4}));
  // Region a: u 0..0.25, v 0..0.25; the picture's top is the page's smaller v.
  EXPECT_EQ(std::vector<float>(square->uvs, square->uvs + 8),
            (std::vector<float>{0, 0.25f, 0, 0, 0.25f, 0, 0.25f, 0.25f}));
}

// s0 moves 2 places to place 2, and s3 moves 3 places back to place 0. The unmoved s1 and s2 fill
// the free places 1 and 3 in their original order.
TEST_F(SkeletonJsonTest, DrawOrderKeysMoveSlotsAndKeepTheRestInOrder) {
  const std::string json = R"({"bones":[{"name":"root"}],
    "slots":[{"name":"s0","bone":"root"},{"name":"s1","bone":"root"},{"name":"s2","bone":"root"},
             {"name":"s3","bone":"root"}],
    "animations":{"shuffle":{"drawOrder":[
      {"time":0.5,"offsets":[{"slot":"s0","offset":2},{"slot":"s3","offset":-3}]},
      {"time":0.75}]}}})";
  std::string error;
  auto data = read(json, &error);
  ASSERT_NE(data, nullptr) << error;
  const auto* timeline = dynamic_cast<const skel::DrawOrderTimeline*>(data->animations[0]->timelines[0].get());
  ASSERT_NE(timeline, nullptr);
  // Each entry names the slot drawn at that place: s3, s1, s0, s2.
  EXPECT_EQ(timeline->orders[0], (std::vector<int>{3, 1, 0, 2}));
  // A key without offsets stores an empty order rather than a full list of places.
  EXPECT_TRUE(timeline->orders[1].empty());
  // The duration comes from the latest draw-order key, 0.75, even though that key moves nothing.
  EXPECT_FLOAT_EQ(data->animations[0]->duration, 0.75f);
}

TEST_F(SkeletonJsonTest, DamagedSkeletonsAreRefusedWithTheReadersMessage) {
  // Shared by the skin, mesh and draw-order cases so each case needs its one slot s on root.
  const std::string slot = R"("slots":[{"name":"s","bone":"root"}])";
  struct Case {
    std::string json;
    const char* error;
  };
  // Each case pairs a damaged skeleton with the exact message expected. In the first case the text
  // is 11 characters long, so column 12 is just past its end, where more input was expected.
  const Case cases[] = {
      {"{\"bones\": [", "Invalid JSON at line 1, column 12"},
      {"[1,2]", "the skeleton is not a JSON object"},
      {"{}", "skeleton has no bones"},
      {R"({"bones":[{"name":"a","parent":"b"},{"name":"b"}]})", "bone 'a': parent 'b' not found before it"},
      {R"({"bones":[{"name":"a"},{"name":"a"}]})", "bone 'a' appears twice"},
      {R"({"bones":[{"name":"a","x":"ten"}]})", "bone 'a': 'x' is not a number"},
      {R"({"bones":[{"name":"a","x":1e99}]})", "bone 'a': 'x' is out of range"},
      {R"({"bones":[{"name":"root"}],"slots":[{"name":"s","bone":"hand"}]})", "slot 's': bone 'hand' not found"},
      {R"({"bones":[{"name":"root"}],"slots":[{"name":"s","bone":"root","color":"fff"}]})",
       "slot 's': colour 'fff' is not 8 hex digits"},
      {R"({"bones":[{"name":"root"}],)" + slot + R"(,"skins":{"default":{"t":{}}}})",
       "skin 'default': slot 't' not found"},
      {R"({"bones":[{"name":"root"}],)" + slot + R"(,"skins":{"default":{"s":{"x":{"path":"zz"}}}}})",
       "skin 'default', attachment 'x': Region not found: zz"},
      {R"({"bones":[{"name":"root"}],)" + slot + R"(,"skins":{"default":{"s":{"x":{"type":"cloud"}}}}})",
       "skin 'default', attachment 'x': unknown attachment type 'cloud'"},
      {R"({"bones":[{"name":"root"}],)" + slot +
           R"(,"skins":{"default":{"s":{"x":{"type":"mesh","path":"a","uvs":[0,0,1,0,0,1],"vertices":[0,0,1,0,0,1],"triangles":[0,1,3]}}}}})",
       "skin 'default', attachment 'x': triangle index is not a whole number from 0 to 2"},
      {R"({"bones":[{"name":"root"}],)" + slot +
           R"(,"skins":{"default":{"s":{"x":{"type":"mesh","path":"a","uvs":[0,0,1,0],"vertices":[0,0,1,0,0,1]}}}}})",
       "skin 'default', attachment 'x': vertices and uvs do not pair up"},
      {R"({"bones":[{"name":"root"}],)" + slot +
           R"(,"skins":{"default":{"s":{"x":{"type":"mesh","path":"a","uvs":[0,0,1,0,0,1],"vertices":[0,0,1,0,0,1],"triangles":[0,1]}}}}})",
       "skin 'default', attachment 'x': the triangle indexes are not a multiple of 3"},
      {R"({"bones":[{"name":"root"}],)" + slot +
           R"(,"skins":{"default":{"s":{"x":{"type":"skinnedmesh","path":"a","uvs":[0,0],"vertices":[1,1,0,0,1]}}}}})",
       "skin 'default', attachment 'x': bad bone index of vertex 0"},
      {R"({"bones":[{"name":"root"}],)" + slot +
           R"(,"skins":{"default":{"s":{"x":{"type":"skinnedmesh","path":"a","uvs":[0,0],"vertices":[2,0,0,0,1]}}}}})",
       "skin 'default', attachment 'x': weighted vertices cut short"},
      {R"({"bones":[{"name":"root"}],)" + slot +
           R"(,"skins":{"default":{"s":{"x":{"type":"skinnedmesh","path":"a","uvs":[0,0],"vertices":[1,0,0,0,1,1,0,0,0,1]}}}}})",
       "skin 'default', attachment 'x': more weighted vertices than texture coordinates"},
      {R"({"bones":[{"name":"root"}],)" + slot +
           R"(,"skins":{"default":{"s":{"x":{"type":"skinnedmesh","path":"a","uvs":[0,0,1,1],"vertices":[1,0,0,0,1]}}}}})",
       "skin 'default', attachment 'x': fewer weighted vertices than texture coordinates"},
      {R"({"bones":[{"name":"root"}],"animations":{"a":{"bones":{"root":{"rotate":[{"time":1},{"time":0.5}]}}}}})",
       "animation 'a', bone 'root', rotate: key times go backwards"},
      {R"({"bones":[{"name":"root"}],"animations":{"a":{"bones":{"arm":{"rotate":[{"time":1}]}}}}})",
       "animation 'a', bone 'arm' not found"},
      {R"({"bones":[{"name":"root"}],"animations":{"a":{"bones":{"root":{"spin":[{"time":1}]}}}}})",
       "animation 'a', bone 'root': unknown timeline 'spin'"},
      {R"({"bones":[{"name":"root"}],"animations":{"a":{"bones":{"root":{"rotate":[{"time":0,"curve":[1,2]}]}}}}})",
       "animation 'a', bone 'root', rotate: a curve needs four numbers"},
      {R"({"bones":[{"name":"root"}],"animations":{"a":{"events":[{"time":0,"name":"boom"}]}}})",
       "animation 'a', events: event 'boom' not found"},
      {R"({"bones":[{"name":"root"}],)" + slot +
           R"(,"animations":{"a":{"drawOrder":[{"time":0,"offsets":[{"slot":"s","offset":1}]}]}}})",
       "animation 'a', draw order: slot 's' moves outside the order or onto another slot"},
      {R"({"bones":[{"name":"a"},{"name":"b"}],"ik":[{"name":"k","bones":["a","b"],"target":"a"}]})",
       "ik constraint 'k': the second bone is not a child of the first"},
      {R"({"bones":[{"name":"a"},{"name":"b","parent":"a"}],"ik":[{"name":"k","bones":["a"],"target":"a"}]})",
       "ik constraint 'k': a bone is its own target"},
      // A number beyond a double's range is damage like any other.
      {R"({"bones":[{"name":"root","length":1e999}]})", "Invalid JSON at line 1, column 39: a number out of range"},
      {"{\"bones\":[{\"name\":\"root\"}],\n\"x\":-1e400}", "Invalid JSON at line 2, column 10: a number out of range"},
      // A name given twice in an object stays twice, and is refused like a name twice in a list.
      {R"({"bones":[{"name":"root"}],"skins":{"default":{},"default":{}}})", "skin 'default' appears twice"},
      {R"({"bones":[{"name":"root"}],"animations":{"a":{},"a":{}}})", "animation 'a' appears twice"},
      {R"({"bones":[{"name":"root"}],"events":{"e":{},"e":{}}})", "event 'e' appears twice"},
      {R"({"bones":[{"name":"a"},{"name":"b","parent":"a"},{"name":"t"}],"ik":[{"name":"k","bones":["a"],"target":"t"},{"name":"k","bones":["b"],"target":"t"}]})",
       "ik constraint 'k' appears twice"},
  };
  // EXPECT rather than ASSERT lets every case run even after one fails, and each failure prints
  // its JSON so the case can be told apart.
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(read(c.json, &error), nullptr) << c.json;
    EXPECT_EQ(error, c.error) << c.json;
  }
}

// Names must be found among 80000 of each kind, with the bones chained so each is the child of the
// one before it.
TEST_F(SkeletonJsonTest, LargeSkeletonsAreReadWholeWithEveryNameFound) {
  // 80000 bones, each with a slot, an attachment of the default skin and an animation of its own.
  constexpr int kCount = 80000;
  std::string bones = R"({"name":"root"})", slots, skin, animations;
  for (int i = 0; i < kCount; i++) {
    const std::string n = std::to_string(i);
    // Bone bi's parent is b(i-1), or root for b0, so the chain is 80001 bones deep.
    bones += ",{\"name\":\"b" + n + "\",\"parent\":\"" + (i ? "b" + std::to_string(i - 1) : "root") + "\"}";
    // The comma operator adds a separator to all three lists only from the second entry on.
    if (i) slots += ",", skin += ",", animations += ",";
    slots += "{\"name\":\"s" + n + "\",\"bone\":\"b" + n + "\",\"attachment\":\"a\"}";
    // Each attachment is an empty object whose key, a, is also the name of a region in kAtlas.
    skin += "\"s" + n + "\":{\"a\":{}}";
    // Animation mi has one rotate key at time i, so its duration should be i.
    animations += "\"m" + n + "\":{\"bones\":{\"b" + n + "\":{\"rotate\":[{\"time\":" + n + "}]}}}";
  }
  std::string error;
  auto data = read("{\"bones\":[" + bones + "],\"slots\":[" + slots + "],\"skins\":{\"default\":{" + skin +
                       "}},\"animations\":{" + animations + "}}",
                   &error);
  ASSERT_NE(data, nullptr) << error;
  ASSERT_EQ(data->bones.size(), kCount + 1u);
  ASSERT_EQ(data->slots.size(), static_cast<size_t>(kCount));
  ASSERT_EQ(data->animations.size(), static_cast<size_t>(kCount));
  // Samples the first, second, middle and last names rather than checking all 80000.
  for (int i : {0, 1, 40000, kCount - 1}) {
    const std::string n = std::to_string(i);
    const int bone = data->findBone("b" + n);
    // Root takes index 0, so bi lands at index i+1 and its parent at index i.
    ASSERT_EQ(bone, i + 1);
    EXPECT_EQ(data->bones[static_cast<size_t>(bone)].parent, i);
    EXPECT_EQ(data->findSlot("s" + n), i);
    EXPECT_NE(data->defaultSkin->find(i, "a"), nullptr);
    const skel::Animation* animation = data->findAnimation("m" + n);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->name, "m" + n);
    // Exact comparison holds because whole numbers below 80000 are exactly representable as
    // floats.
    EXPECT_EQ(animation->duration, static_cast<float>(i));
  }
  // Animations keep the file's order.
  EXPECT_EQ(data->animations.front()->name, "m0");
  EXPECT_EQ(data->animations.back()->name, "m" + std::to_string(kCount - 1));
  // b80000 is one past the last bone name, and a missing name gives -1.
  EXPECT_EQ(data->findBone("b80000"), -1);
  // Slots are looked up only among slot names, so a bone's name finds no slot.
  EXPECT_EQ(data->findSlot("b0"), -1);
  // Slot 0 exists but has no attachment named b, so the lookup gives null.
  EXPECT_EQ(data->defaultSkin->find(0, "b"), nullptr);
}

TEST_F(SkeletonJsonTest, DrawOrderKeysHoldABoundedNumberOfSlotPlaces) {
  // Each key with offsets holds one place per slot: 2048 slots and 2049 such keys pass 4194304 places.
  auto skeleton = [](int keys) {
    std::string slots, order;
    for (int i = 0; i < 2048; i++) slots += std::string(i ? "," : "") + "{\"name\":\"s" + std::to_string(i) + "\",\"bone\":\"root\"}";
    // Every key has an offsets list, even an empty one, so every key counts a place for each slot.
    for (int i = 0; i < keys; i++) order += std::string(i ? "," : "") + "{\"time\":0,\"offsets\":[]}";
    return "{\"bones\":[{\"name\":\"root\"}],\"slots\":[" + slots + "],\"animations\":{\"a\":{\"drawOrder\":[" +
           order + "]}}}";
  };
  std::string error;
  // 2048 keys hold 2048 * 2048 = 4194304 places, exactly the limit, and are accepted.
  EXPECT_NE(read(skeleton(2048), &error), nullptr) << error;
  // One more key makes 4196352 places, and the read is refused. The same error string is reused,
  // so the message checked next comes from this read alone.
  EXPECT_EQ(read(skeleton(2049), &error), nullptr);
  EXPECT_EQ(error, "animation 'a', draw order: more than 4194304 slot places in draw-order keys");
}

}  // namespace
