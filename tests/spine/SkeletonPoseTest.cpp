// World transforms of a skeleton against transforms computed by hand: parent chains with rotation,
// translation and scale, bones that do not inherit rotation or scale, the mirror flags and the y-down
// switch; world vertices of regions, meshes and weighted meshes; one- and two-bone inverse kinematics.
#include "spine/Skeleton.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "spine/Atlas.h"
#include "spine/SkeletonJson.h"

namespace {

const char* const kAtlas = "page.png\nsize: 16,16\nr\n  xy: 0,0\n  size: 4,2\n";

// root at (10, 20); a turned 90 with scale x 2; b and c on a; c keeps its own rotation, d its own scale.
const char* const kChain = R"({
  "bones":[{"name":"root","x":10,"y":20},
           {"name":"a","parent":"root","x":100,"rotation":90,"scaleX":2},
           {"name":"b","parent":"a","x":10},
           {"name":"c","parent":"a","x":10,"rotation":30,"inheritRotation":false},
           {"name":"d","parent":"a","y":5,"scaleX":3,"inheritScale":false}],
  "slots":[{"name":"box","bone":"a","attachment":"box"},{"name":"mesh","bone":"b","attachment":"mesh"},
           {"name":"skin","bone":"root","attachment":"skin"}],
  "skins":{"default":{
    "box":{"box":{"path":"r","width":4,"height":2}},
    "mesh":{"mesh":{"type":"mesh","path":"r","uvs":[0,0,1,0,0,1],"vertices":[0,0,1,0,0,1],"triangles":[0,1,2]}},
    "skin":{"skin":{"type":"skinnedmesh","path":"r","uvs":[0,0],"vertices":[2,0,1,0,0.5,1,1,0,0.5]}}}}})";

class SkeletonPoseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    atlas.reset(skel::Atlas::readText(kAtlas, std::strlen(kAtlas), "", skel::FileHooks(), &error));
    ASSERT_NE(atlas, nullptr) << error;
    skel::setYDown(false);
  }
  void TearDown() override { skel::setYDown(false); }
  std::unique_ptr<skel::SkeletonData> read(const char* json) {
    skel::SkeletonJson reader(atlas.get());
    std::unique_ptr<skel::SkeletonData> data(reader.readSkeletonData(json, std::strlen(json)));
    EXPECT_NE(data, nullptr) << reader.error();
    return data;
  }
  std::unique_ptr<skel::Atlas> atlas;
};

void expectWorld(const skel::Bone& bone, float x, float y, float rotation) {
  EXPECT_NEAR(bone.worldX, x, 1e-4) << bone.data->name;
  EXPECT_NEAR(bone.worldY, y, 1e-4) << bone.data->name;
  EXPECT_NEAR(bone.worldRotation, rotation, 1e-4) << bone.data->name;
}

TEST_F(SkeletonPoseTest, ParentChainsComposeRotationTranslationAndScale) {
  auto data = read(kChain);
  ASSERT_NE(data, nullptr);
  skel::Skeleton skeleton(data.get());
  skeleton.updateWorldTransform();
  // a: (100, 0) from root's (10, 20); 90 degrees with scale (2, 1): m = [0 -1; 2 0].
  const skel::Bone& a = *skeleton.findBone("a");
  expectWorld(*skeleton.findBone("root"), 10, 20, 0);
  expectWorld(a, 110, 20, 90);
  EXPECT_NEAR(a.m00, 0, 1e-6);
  EXPECT_NEAR(a.m01, -1, 1e-6);
  EXPECT_NEAR(a.m10, 2, 1e-6);
  EXPECT_NEAR(a.m11, 0, 1e-6);
  // b: a's matrix times (10, 0) = (0, 20).
  expectWorld(*skeleton.findBone("b"), 110, 40, 90);
  EXPECT_NEAR(skeleton.findBone("b")->worldScaleX, 2, 1e-6);
  // c keeps its own 30 degrees.
  expectWorld(*skeleton.findBone("c"), 110, 40, 30);
  // d: a's matrix times (0, 5) = (-5, 0); its scale x stays 3.
  expectWorld(*skeleton.findBone("d"), 105, 20, 90);
  EXPECT_NEAR(skeleton.findBone("d")->worldScaleX, 3, 1e-6);
}

TEST_F(SkeletonPoseTest, MirrorFlagsAndTheYDownSwitchFlipWorldSpace) {
  auto data = read(kChain);
  ASSERT_NE(data, nullptr);
  skel::Skeleton skeleton(data.get());
  struct Case {
    bool flipX, flipY, yDown;
    float ax, ay, m10;
  };
  const Case cases[] = {
      {false, false, true, 110, -20, -2},
      {true, false, false, -110, 20, 2},
      {false, true, false, 110, -20, -2},
      {false, true, true, 110, 20, 2},  // both flips cancel
      {true, false, true, -110, -20, -2},
  };
  for (const Case& c : cases) {
    skel::setYDown(c.yDown);
    skeleton.flipX = c.flipX;
    skeleton.flipY = c.flipY;
    skeleton.updateWorldTransform();
    const skel::Bone& a = *skeleton.findBone("a");
    EXPECT_NEAR(a.worldX, c.ax, 1e-4);
    EXPECT_NEAR(a.worldY, c.ay, 1e-4);
    EXPECT_NEAR(a.m10, c.m10, 1e-5);
    EXPECT_NEAR(a.worldRotation, 90, 1e-4);  // the unmirrored rotation
  }
  // The skeleton's own offset is added last.
  skel::setYDown(true);
  skeleton.flipX = skeleton.flipY = false;
  skeleton.x = 5;
  skeleton.y = 7;
  skeleton.updateWorldTransform();
  EXPECT_NEAR(skeleton.findBone("a")->worldX, 115, 1e-4);
  EXPECT_NEAR(skeleton.findBone("a")->worldY, -13, 1e-4);
}

TEST_F(SkeletonPoseTest, WorldVerticesOfRegionsMeshesAndWeightedMeshes) {
  auto data = read(kChain);
  ASSERT_NE(data, nullptr);
  skel::Skeleton skeleton(data.get());
  skeleton.updateWorldTransform();
  // Region 4x2 on a: corners (-2,-1), (-2,1), (2,1), (2,-1) through [0 -1; 2 0] + (110, 20).
  const skel::Slot& box = *skeleton.findSlot("box");
  ASSERT_NE(box.attachment, nullptr);
  float corners[8];
  static_cast<const skel::RegionAttachment*>(box.attachment)->computeWorldVertices(*box.bone, corners);
  const float expectedCorners[8] = {111, 16, 109, 16, 109, 24, 111, 24};
  for (int i = 0; i < 8; i++) EXPECT_NEAR(corners[i], expectedCorners[i], 1e-4) << i;
  // Mesh on b: (0,0), (1,0), (0,1) through b's matrix + (110, 40).
  const skel::Slot& meshSlot = *skeleton.findSlot("mesh");
  float vertices[6];
  static_cast<const skel::MeshAttachment*>(meshSlot.attachment)->computeWorldVertices(meshSlot, vertices);
  const float expectedMesh[6] = {110, 40, 110, 42, 109, 40};
  for (int i = 0; i < 6; i++) EXPECT_NEAR(vertices[i], expectedMesh[i], 1e-4) << i;
  // One vertex, half on root at (1, 0) -> (11, 20), half on a at (1, 0) -> (110, 22).
  const skel::Slot& skinSlot = *skeleton.findSlot("skin");
  float weighted[2];
  static_cast<const skel::SkinnedMeshAttachment*>(skinSlot.attachment)->computeWorldVertices(skinSlot, weighted);
  EXPECT_NEAR(weighted[0], 60.5f, 1e-4);
  EXPECT_NEAR(weighted[1], 21.0f, 1e-4);
}

TEST_F(SkeletonPoseTest, InverseKinematicsReachesTheTarget) {
  // A 3-4-5 triangle: upper bone 3 long, lower 4 long, target 5 away along x.
  const char* json = R"({"bones":[{"name":"root"},{"name":"p","parent":"root","length":3},
      {"name":"c","parent":"p","x":3,"length":4},{"name":"t","parent":"root","x":5},
      {"name":"single","parent":"root","x":0,"y":0},{"name":"up","parent":"root","y":5}],
      "ik":[{"name":"arm","bones":["p","c"],"target":"t"},{"name":"look","bones":["single"],"target":"up"}]})";
  auto data = read(json);
  ASSERT_NE(data, nullptr);
  skel::Skeleton skeleton(data.get());
  skeleton.updateWorldTransform();
  // cos A = (9 + 25 - 16) / 30 = 0.6: the upper bone turns by acos 0.6 = 53.1301 degrees; the elbow is at
  // (1.8, 2.4) and the lower bone points at the target, -36.8699 degrees.
  expectWorld(*skeleton.findBone("p"), 0, 0, 53.1301f);
  expectWorld(*skeleton.findBone("c"), 1.8f, 2.4f, -36.8699f);
  EXPECT_NEAR(skeleton.findBone("c")->rotationIK, -90, 1e-3);
  EXPECT_NEAR(skeleton.findBone("c")->rotation, 0, 1e-6);  // the local pose stays
  expectWorld(*skeleton.findBone("single"), 0, 0, 90);
  // Bending the other way mirrors the elbow; a mix of 0 leaves the pose.
  skeleton.ikConstraints[0].bendDirection = -1;
  skeleton.updateWorldTransform();
  expectWorld(*skeleton.findBone("c"), 1.8f, -2.4f, 36.8699f);
  skeleton.ikConstraints[0].mix = 0;
  skeleton.updateWorldTransform();
  expectWorld(*skeleton.findBone("c"), 3, 0, 0);
}

TEST_F(SkeletonPoseTest, SkinsSwapTheAttachmentsOfTheOldSkin) {
  const char* json = R"({"bones":[{"name":"root"}],"slots":[{"name":"s","bone":"root","attachment":"hat"}],
      "skins":{"default":{"s":{"hat":{"path":"r"}}},"red":{"s":{"hat":{"path":"r","width":8}}},
               "blue":{"s":{"hat":{"path":"r","width":16}}}}})";
  auto data = read(json);
  ASSERT_NE(data, nullptr);
  skel::Skeleton skeleton(data.get());
  skel::Slot& slot = *skeleton.findSlot("s");
  EXPECT_EQ(slot.attachment, data->defaultSkin->find(0, "hat"));
  skeleton.setSkin(data->findSkin("red"));
  EXPECT_EQ(slot.attachment, data->findSkin("red")->find(0, "hat"));
  skeleton.setSkin(data->findSkin("blue"));
  EXPECT_EQ(slot.attachment, data->findSkin("blue")->find(0, "hat"));
  slot.setAttachment(nullptr);
  skeleton.setSlotsToSetupPose();
  EXPECT_EQ(slot.attachment, data->findSkin("blue")->find(0, "hat"));
}

}  // namespace
