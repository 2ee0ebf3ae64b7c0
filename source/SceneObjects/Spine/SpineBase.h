// Skeletal animation on a scene element: the file and page hooks through which the runtime reads data,
// the element's skeleton instance on the shared skeleton data (SpineSkeleton), and its animation
// (SpineAnimation): per-tick update, slot visibility, elements that follow bones, commands given before the
// skeleton is loaded, script callbacks on the end of an animation, completed loops and keyed events, and
// the drawing of its attachments.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/EArray.h"
#include "core/HoSpineAtlasResource.h"
#include "spine/AnimationState.h"
#include "spine/Atlas.h"
#include "spine/FileHooks.h"
#include "spine/Skeleton.h"

class ESceneElement;
class HoScriptClosure;
class HoScriptFunction;
class HoSpineAtlasResource;
class KGraphic;

class SpineSkeleton {
 public:
  // The owner name is only kept.
  SpineSkeleton(const char* atlasPath, const char* jsonPath, const char* ownerName);
  virtual ~SpineSkeleton();
  virtual void update(float seconds);

  // Acquires the atlas resource named by the atlas path up to its first ".atlas" and makes this element's
  // skeleton on its data; false when the resource has no skeleton data (it stays acquired until destruction).
  bool load();
  std::string getAtlasPath() const { return atlasPath; }
  std::string getJsonPath() const { return jsonPath; }

  skel::Atlas* atlas = nullptr;                   // the atlas resource's
  skel::Skeleton* skeleton = nullptr;             // owned
  const skel::SkeletonData* skeletonData = nullptr;  // the atlas resource's
  HoSpineAtlasResource* atlasResource = nullptr;  // one use held while set
  std::string atlasPath, jsonPath, ownerName;
  bool loaded = false;
  float x = 0, y = 0;  // the element's absolute position
  float scaleX = 1, scaleY = 1;
  float angle = 0;  // degrees
  float colour[4] = {1, 1, 1, 1};
};

// A command given before the skeleton was loaded.
struct SpineDeferredCommand {
  enum Kind { ANIMATE = 1, SET_MIX = 2, MIX_ALL = 3, SHOW_SLOT = 4, SHOW_PARENT_SLOT = 5 };
  std::string first, second;
  bool flag = false;
  float value = 0;
  int kind = 0;
};

class SpineAnimation : public SpineSkeleton {
 public:
  static constexpr int kWorldVertexCapacity = 1000;
  // Closure states.
  static constexpr int32_t kClosureWaiting = 100;
  static constexpr int32_t kClosureFired = 101;

  // Position (-500, -500), scale 1, nothing loaded.
  SpineAnimation(const char* atlasPath, const char* jsonPath, const char* ownerName);
  SpineAnimation(const SpineAnimation&) = delete;
  SpineAnimation& operator=(const SpineAnimation&) = delete;
  ~SpineAnimation() override;
  // How many exist now, in any scene.
  static int liveCount();
  void update(float seconds) override;
  // 0 normal, 1 additive, 2 erase onto the graphic's blend modes; other values leave the graphic's mode.
  virtual void applyBlendMode(KGraphic* graphic);
  virtual void installListener();
  virtual void runDeferredCommands();
  // Before loading: deferred, true. Loaded: sets the mix when both names are animations; false in any case.
  virtual bool setMix(const char* from, const char* to, float duration);
  virtual bool setMixAnimations(const skel::Animation* from, const skel::Animation* to, float duration);
  // The skeleton with its first skin in the setup pose, the mix table and the animation state; false when
  // the files cannot be read or the data has no animation or no skin.
  virtual bool loadSkeleton();
  virtual void draw(float alpha);
  virtual void setBlendMode(uint8_t mode);
  // A mix duration of -1 keeps the table's mixes.
  virtual bool setAnimation(const char* name, bool loop, float mixDuration);
  virtual bool mixAll(float duration);
  virtual bool setSkin(const char* name);
  virtual bool showSlot(const char* slotName, bool visible);
  // Also the slots below bones of that name; the flag means hide.
  virtual bool showParentSlot(const char* name, bool hide);
  virtual void showAllSlots(bool visible);
  virtual bool rotateSlot(const char* slotName, float degrees);
  virtual bool setSpeed(float timeScale);
  virtual bool afterAnimate(HoScriptClosure* closure);
  virtual bool afterLoop(HoScriptFunction* function);
  virtual bool afterEvent(const char* eventName, HoScriptFunction* function);
  virtual void clearCallbacks();

  // The atlas page textures, by use count.
  void acquireResources();
  void releaseResources();
  // The element follows the bone of whatever slot stands at the draw-order positions of that slot name.
  void attachElement(ESceneElement* element, const char* slotName);
  void detachElement(ESceneElement* element);
  // The animation state's listener; the animation is the state's user pointer.
  static void onStateEvent(skel::AnimationState* state, const skel::TrackEntry* entry, int kind,
                           const skel::Event* event, int loopCount);

  uint8_t blendMode = 0;
  bool fading = false;
  float fade = 0;
  EArray<ESceneElement*, 0> attachedElements;
  EArray<int, 0> attachedIndices;
  ESceneElement* maskElement = nullptr;  // handed in before each draw
  const skel::Animation* currentAnimation = nullptr;
  skel::AnimationState* state = nullptr;
  skel::MixTable* stateData = nullptr;
  bool loop = false;
  HoScriptFunction* afterLoopFunction = nullptr;
  EArray<HoScriptClosure*, 0> afterAnimateClosures;
  std::unordered_map<std::string, HoScriptFunction*> eventFunctions;
  std::unordered_map<std::string, bool> hiddenSlots;  // absent: shown
  float scale = 1;
  float* worldVertices = nullptr;  // kWorldVertexCapacity floats, made at the first mesh draw
  bool active = false;
  std::deque<SpineDeferredCommand> deferredCommands;

 private:
  void drawRegion(skel::Slot* slot, skel::RegionAttachment* region, float alpha);
  void drawMesh(skel::Slot* slot, skel::MeshAttachment* mesh, float alpha);
  void drawSkinnedMesh(skel::Slot* slot, skel::SkinnedMeshAttachment* mesh, float alpha);
  // The graphic of the page texture of a region, or null.
  static KGraphic* pageGraphic(const skel::AtlasRegion* region);
  // Sets the draw colour of a slot's attachment.
  void setColour(KGraphic* graphic, const skel::Slot* slot, const skel::Attachment* attachment, float alpha);
  // One {x, y, u, v} vertex per triangle index into the scratch list, then one triangle-list draw.
  void drawTriangleList(KGraphic* graphic, const skel::MeshBase* mesh);
  // Deletes every pending closure without running it.
  void deleteClosures();

  std::vector<float> triangleScratch_;
};

// A new animation of the skeleton NAME: "data/spine/NAME/NAME.atlas" and ".json".
SpineAnimation* makeSpineAnimation(const char* name, const char* ownerName);
