// Skeletal animations read as an element's "sp_load" reads them: the atlas and the skeleton of
// data/spine/fuzz through the shared atlas resource, then each animation and skin played for a few ticks.
#pragma once

#include <cstring>
#include <memory>

#include "FuzzData.h"
#include "SceneObjects/Spine/SpineBase.h"
#include "core/HoApplication.h"
#include "platform/KGraphic.h"

namespace fuzz {

// An atlas of one page with an upright, a turned and a large region.
inline const char kSpineAtlas[] =
    "fuzz.png\nsize: 64,64\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
    "a\n  rotate: false\n  xy: 0, 0\n  size: 16, 16\n  orig: 16, 16\n  offset: 0, 0\n  index: -1\n"
    "b\n  rotate: true\n  xy: 16, 0\n  size: 16, 8\n  orig: 16, 8\n  offset: 0, 0\n  index: -1\n"
    "c\n  xy: 32, 32\n  size: 32, 32\n";

// A skeleton using the three regions: a chain of bones with an inverse-kinematics pair, a region, a mesh and
// a weighted mesh, events and one animation of every timeline kind.
inline const char kSpineSkeleton[] = R"({
"bones":[{"name":"root"},{"name":"upper","parent":"root","length":40},
  {"name":"lower","parent":"upper","length":30,"x":40},{"name":"aim","parent":"root","x":60,"y":10}],
"ik":[{"name":"reach","bones":["upper","lower"],"target":"aim"}],
"slots":[{"name":"s1","bone":"upper","attachment":"a"},{"name":"s2","bone":"lower","attachment":"b"},
  {"name":"s3","bone":"root","attachment":"c"}],
"skins":{"default":{"s1":{"a":{"width":16,"height":16}},
  "s2":{"b":{"type":"mesh","uvs":[0,0,1,0,0,1],"vertices":[0,0,8,0,0,8],"triangles":[0,1,2],"hull":3}},
  "s3":{"c":{"type":"skinnedmesh","uvs":[0,0,1,0,0,1],"triangles":[0,1,2],
    "vertices":[1,1,0,0,1, 2,1,5,0,0.5,2,5,0,0.5, 1,2,0,8,1]}}}},
"events":{"step":{"int":1},"hit":{"string":"bang"}},
"animations":{"wave":{
  "bones":{"upper":{"rotate":[{"time":0,"angle":0},{"time":0.5,"angle":45,"curve":[0.25,0,0.75,1]},{"time":1,"angle":0}],
    "translate":[{"time":0,"x":0,"y":0},{"time":1,"x":5,"y":2,"curve":"stepped"}],"scale":[{"time":0.2,"x":1.2,"y":0.8}]}},
  "slots":{"s1":{"color":[{"time":0,"color":"ffffffff"},{"time":1,"color":"ff000080"}],
    "attachment":[{"time":0.5,"name":null},{"time":0.8,"name":"a"}]}},
  "ik":{"reach":[{"time":0,"mix":1,"bendPositive":false},{"time":1,"mix":0.5}]},
  "drawOrder":[{"time":0.3,"offsets":[{"slot":"s1","offset":2}]},{"time":0.9}],
  "events":[{"time":0.25,"name":"step"},{"time":0.5,"name":"hit","int":3}]}}
})";

inline DataFolder& spineData() {
  DataFolder& folder = data();
  static const bool prepared = [] {
    g_rendererType = 2;  // headless: page textures are looked up, never uploaded
    static HoApplication* application = new HoApplication(nullptr);
    (void)application;
    return true;
  }();
  (void)prepared;
  return folder;
}

inline void playSpine() {
  std::unique_ptr<SpineAnimation> animation(makeSpineAnimation("fuzz", "room"));
  if (!animation->loadSkeleton()) return;
  animation->acquireResources();
  const skel::SkeletonData* skeleton = animation->skeletonData;
  for (size_t i = 0; i < skeleton->skins.size() && i < 4; i++) animation->setSkin(skeleton->skins[i]->name.c_str());
  for (size_t i = 0; i < skeleton->animations.size() && i < 4; i++) {
    animation->setAnimation(skeleton->animations[i]->name.c_str(), i % 2 == 0, -1);
    for (int tick = 0; tick < 20; tick++) animation->update(0.05f);
  }
  animation->releaseResources();
}

}  // namespace fuzz
