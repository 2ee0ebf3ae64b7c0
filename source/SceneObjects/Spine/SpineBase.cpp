/*
 * Spine animations are loaded, played and tied to the scene's scripts and elements. SpineSkeleton
 * takes a shared atlas-and-skeleton resource from the resource manager and owns one skeleton
 * instance. SpineAnimation adds the animation state and mix table, slot visibility, elements
 * following slots, and script callbacks. Calls made before loading are queued as deferred commands
 * and replayed by update once the animation is loaded and active. Page textures are acquired and
 * released in pairs as the animation becomes active or inactive. The state listener only marks
 * after-animate closures as fired; update runs and deletes them, while loop and event functions
 * are called from the listener directly.
 */
#include "SceneObjects/Spine/SpineBase.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "SceneObjects/ESceneElement.h"
#include "core/EFileBuffer.h"
#include "core/HoApplication.h"
#include "core/HoBuiltinNames.h"
#include "core/HoResourceManager.h"
#include "core/HoSpineAtlasResource.h"
#include "core/HoTexture.h"
#include "script/HoScriptClosure.h"
#include "script/HoScriptFunction.h"
#include "script/HoScriptTask.h"
#include "spine/Atlas.h"

namespace {

// Takes a closure off its task's closure list, the task's last closure moving into its place.
void removeFromTask(HoScriptClosure* closure) {
  // This is a swap-remove, so the order of the task's closures is not kept. A closure not in the
  // list leaves it unchanged.
  HoScriptTask* task = closure->task;
  if (!task) return;
  EArray<HoScriptClosure*, 0>& list = task->pendingClosures;
  for (int i = 0; i < list.count; i++) {
    if (list.data[i] != closure) continue;
    list.data[i] = list.data[list.count - 1];
    list.count--;
    return;
  }
}

// Takes a closure off its scene's closure list, frees its saved values and deletes it.
void deleteClosure(HoScriptClosure* closure) {
  if (!closure) return;
  // The one-element list performs the deletion through deleteAll. The caller must not touch the
  // closure afterwards.
  EArray<HoScriptClosure*, 0> one;
  one.add(closure);
  one.deleteAll();
}

// A null function is ignored. The number reaches the script as the single argument.
void callWithNumber(HoScriptFunction* function, float number) {
  if (!function) return;
  EValue argument;
  argument.setNumber(number);
  function->callWithArgument(&argument);
}

}  // namespace

SpineAnimation* makeSpineAnimation(const char* name, const char* ownerName) {
  // For example, "hero" gives data/spine/hero/hero.atlas and data/spine/hero/hero.json.
  const std::string folder = std::string("data/spine/") + (name ? name : "") + "/" + (name ? name : "");
  return new SpineAnimation((folder + ".atlas").c_str(), (folder + ".json").c_str(), ownerName);
}

// ---- SpineSkeleton -------------------------------------------------------------------------------------

SpineSkeleton::SpineSkeleton(const char* atlasFile, const char* jsonFile, const char* owner)
    : atlasPath(atlasFile ? atlasFile : ""), jsonPath(jsonFile ? jsonFile : ""), ownerName(owner ? owner : "") {}

// Releases the single acquire taken by load, but only while a resource manager exists.
SpineSkeleton::~SpineSkeleton() {
  delete skeleton;
  skeleton = nullptr;
  if (atlasResource)
    if (HoResourceManager* manager = HoResourceManager::current()) manager->release(atlasResource);
  atlasResource = nullptr;
}

void SpineSkeleton::update(float seconds) {
  if (skeleton) skeleton->update(seconds);
}

bool SpineSkeleton::load() {
  HoResourceManager* manager = HoResourceManager::current();
  if (!manager) return false;
  // A second load of the same animation does not take a second use.
  if (!atlasResource) {
    // The resource is named by the path up to ".atlas", e.g. "data/spine/hero/hero". A path
    // without ".atlas" is used whole, because find then returns npos.
    atlasResource = manager->getSpineAtlas(atlasPath.substr(0, atlasPath.find(".atlas")).c_str());
    manager->acquire(atlasResource);
  }
  // On this failure the resource stays acquired until the destructor.
  if (!atlasResource->skeletonData) return false;
  // Each successful load replaces the skeleton instance with a fresh one built from the shared
  // data.
  delete skeleton;
  skeleton = new skel::Skeleton(atlasResource->skeletonData);
  atlas = atlasResource->atlas;
  skeletonData = atlasResource->skeletonData;
  loaded = true;
  return true;
}

// ---- SpineAnimation ------------------------------------------------------------------------------------

namespace {
// Made and deleted by loading threads too.
std::atomic<int> g_liveSpineAnimations{0};
}  // namespace

// The relaxed counter gives an exact count but orders no other memory.
int SpineAnimation::liveCount() { return g_liveSpineAnimations.load(std::memory_order_relaxed); }

SpineAnimation::SpineAnimation(const char* atlasFile, const char* jsonFile, const char* owner)
    : SpineSkeleton(atlasFile, jsonFile, owner) {
  g_liveSpineAnimations.fetch_add(1, std::memory_order_relaxed);
  x = -500;
  y = -500;
}

// The state is deleted before the mix table it was built from. The base destructor then deletes
// the skeleton and releases the atlas.
SpineAnimation::~SpineAnimation() {
  g_liveSpineAnimations.fetch_sub(1, std::memory_order_relaxed);
  delete state;
  state = nullptr;
  delete stateData;
  stateData = nullptr;
  deleteClosures();
  delete[] worldVertices;
  worldVertices = nullptr;
  deferredCommands.clear();
  eventFunctions.clear();
  hiddenSlots.clear();
  attachedElements.freeStorage();
  attachedIndices.freeStorage();
}

void SpineAnimation::deleteClosures() {
  for (int i = 0; i < afterAnimateClosures.count; i++) deleteClosure(afterAnimateClosures.data[i]);
  afterAnimateClosures.freeStorage();
}

// loaded is set by the base load before setSkin runs, which setSkin requires. The animation then
// needs at least one animation and one skin, and gets the first of each. The first animation is
// only current; it plays once setAnimation is called.
bool SpineAnimation::loadSkeleton() {
  if (!SpineSkeleton::load()) {
    loaded = false;
    return false;
  }
  if (skeletonData->animations.empty() || skeletonData->skins.empty()) {
    loaded = false;
    return false;
  }
  setSkin(skeletonData->skins.front()->name.c_str());
  skel::setYDown(true);
  skeleton->updateWorldTransform();
  currentAnimation = skeletonData->animations.front().get();
  delete state;
  delete stateData;
  stateData = new skel::MixTable(skeletonData);
  state = new skel::AnimationState(stateData);
  // The state was just replaced, so the listener and user data must be set on the new one.
  installListener();
  return true;
}

// userData lets the static onStateEvent find this animation.
void SpineAnimation::installListener() {
  if (!state) return;
  state->userData = this;
  state->listener = onStateEvent;
}

void SpineAnimation::acquireResources() {
  // Each acquire is matched by one release, so a second acquire while active takes nothing more.
  if (active) return;
  HoResourceManager* manager = HoResourceManager::current();
  if (atlas && manager)
    for (const auto& page : atlas->pages)
      if (page->texture) manager->acquire(static_cast<HoTexture*>(page->texture));
  active = true;
}

// active is cleared in every case, but textures are released only if an acquire was taken, keeping
// each acquire matched by one release.
void SpineAnimation::releaseResources() {
  const bool wasActive = active;
  active = false;
  HoResourceManager* manager = HoResourceManager::current();
  if (!wasActive || !atlas || !manager) return;
  for (const auto& page : atlas->pages)
    if (page->texture) manager->release(static_cast<HoTexture*>(page->texture));
}

void SpineAnimation::update(float seconds) {
  // Closures whose animation ended run first, with the listener off, so that a closure starting another
  // animation does not mark the other closures as fired.
  for (int i = 0; i < afterAnimateClosures.count;) {
    HoScriptClosure* closure = afterAnimateClosures.data[i];
    // After a removal, i is not advanced, so the closure moved into slot i is examined next.
    if (closure->status != kClosureFired) {
      i++;
      continue;
    }
    skel::StateListener listener = state ? state->listener : nullptr;
    if (state) state->listener = nullptr;
    afterAnimateClosures.data[i] = afterAnimateClosures.data[afterAnimateClosures.count - 1];
    afterAnimateClosures.count--;
    closure->run();
    if (state) state->listener = listener;
    deleteClosure(closure);
  }
  SpineSkeleton::update(seconds);
  if (!loaded || !active) return;
  runDeferredCommands();

  skel::Bone* root = skeleton->rootBone();
  // The element's scale and angle are applied to the root bone only for this world transform, then
  // restored, so they do not compound on the next frame. For example, saved scaleX 1, scaleX 2 and
  // scale 0.5 give 1.
  const float savedScaleX = root->scaleX, savedScaleY = root->scaleY, savedRotation = root->rotation;
  root->scaleX = scaleX * scale * savedScaleX;
  root->scaleY = scale * scaleY * savedScaleY;
  root->rotation = angle + savedRotation;
  skeleton->updateWorldTransform();
  root->scaleX = savedScaleX;
  root->scaleY = savedScaleY;
  root->rotation = savedRotation;

  for (int i = 0; i < attachedElements.count; i++) {
    // Indices are draw-order positions captured at attach time, and positions outside the current
    // draw order are skipped.
    const int position = attachedIndices.data[i];
    if (position < 0 || static_cast<size_t>(position) >= skeleton->drawOrder.size()) continue;
    const skel::Bone* bone = skeleton->drawOrder[static_cast<size_t>(position)]->bone;
    ESceneElement* element = attachedElements.data[i];
    if (EValue* cell = element->getPropertyAddress(HoBuiltinNames::x))
      cell->setNumber(bone->worldX + x + (bone->x - bone->data->x));
    if (EValue* cell = element->getPropertyAddress(HoBuiltinNames::y))
      cell->setNumber(bone->worldY + y + (bone->y - bone->data->y));
    if (EValue* cell = element->getPropertyAddress(HoBuiltinNames::angle))
      cell->setNumber(bone->worldRotation + angle + bone->rotation);
  }

  // The world transform above was computed before this apply, so the pose applied here reaches the
  // bones' world values on the next update.
  state->update(seconds);
  state->apply(*skeleton);

  if (fading) {
    // Fade rises by 3 per second, so it goes from 0 to 1 in about a third of a second, then fading
    // stops.
    fade += 3 * seconds;
    if (fade >= 1) {
      fade = 1;
      fading = false;
    }
  }
}

void SpineAnimation::runDeferredCommands() {
  // Commands replay in the order they were queued. loaded is true here, so none of them is queued
  // again.
  while (!deferredCommands.empty()) {
    const SpineDeferredCommand command = deferredCommands.front();
    deferredCommands.pop_front();
    switch (command.kind) {
      case SpineDeferredCommand::ANIMATE: setAnimation(command.first.c_str(), command.flag, command.value); break;
      case SpineDeferredCommand::SET_MIX: setMix(command.first.c_str(), command.second.c_str(), command.value); break;
      case SpineDeferredCommand::MIX_ALL: mixAll(command.value); break;
      case SpineDeferredCommand::SHOW_SLOT: showSlot(command.first.c_str(), command.flag); break;
      case SpineDeferredCommand::SHOW_PARENT_SLOT: showParentSlot(command.first.c_str(), command.flag); break;
      default: break;
    }
  }
}

bool SpineAnimation::setAnimation(const char* name, bool loopFlag, float mixDuration) {
  if (!loaded) {
    deferredCommands.push_back({name ? name : "", "", loopFlag, mixDuration, SpineDeferredCommand::ANIMATE});
    return true;
  }
  const skel::Animation* animation = name ? skeletonData->findAnimation(name) : nullptr;
  if (!animation) return false;
  // Clears the loop callback, so the callback of an earlier animation does not fire for this one.
  afterLoopFunction = nullptr;
  loop = loopFlag;
  skeleton->setToSetupPose();
  // A duration of -1 sets no mix. Any other value sets the mix from the animation to itself.
  if (mixDuration != -1) setMixAnimations(animation, animation, mixDuration);
  state->setAnimation(0, animation, loopFlag);
  currentAnimation = animation;
  return true;
}

bool SpineAnimation::setMix(const char* from, const char* to, float duration) {
  if (!loaded) {
    // A call before loading is queued and reports success.
    deferredCommands.push_back({from ? from : "", to ? to : "", false, duration, SpineDeferredCommand::SET_MIX});
    return true;
  }
  const skel::Animation* a = from ? skeletonData->findAnimation(from) : nullptr;
  const skel::Animation* b = to ? skeletonData->findAnimation(to) : nullptr;
  if (a && b) setMixAnimations(a, b, duration);
  return false;
}

bool SpineAnimation::setMixAnimations(const skel::Animation* from, const skel::Animation* to, float duration) {
  if (!loaded) return false;
  if (from && to) stateData->setMix(from, to, duration);
  return true;
}

bool SpineAnimation::mixAll(float duration) {
  if (!loaded) {
    deferredCommands.push_back({"", "", false, duration, SpineDeferredCommand::MIX_ALL});
    return true;
  }
  // Every ordered pair of different animations gets the duration. For example, 3 animations set 6
  // mixes.
  for (const auto& from : skeletonData->animations)
    for (const auto& to : skeletonData->animations)
      if (from != to) setMixAnimations(from.get(), to.get(), duration);
  return true;
}

bool SpineAnimation::setSkin(const char* name) {
  if (!loaded || !name) return false;
  const skel::Skin* skin = skeletonData->findSkin(name);
  if (!skin) return false;
  skeleton->setSkin(skin);
  // Changing skin resets the skeleton to its setup pose.
  skeleton->setToSetupPose();
  return true;
}

bool SpineAnimation::showSlot(const char* slotName, bool visible) {
  if (!skeletonData) {
    // Queued only while there is no skeleton data. Afterwards, unknown slot names return false.
    deferredCommands.push_back({slotName ? slotName : "", "", visible, 0, SpineDeferredCommand::SHOW_SLOT});
    return true;
  }
  if (!slotName || skeletonData->findSlot(slotName) < 0) return false;
  hiddenSlots[slotName] = !visible;
  return true;
}

bool SpineAnimation::showParentSlot(const char* name, bool hide) {
  if (!skeleton) {
    deferredCommands.push_back({name ? name : "", "", hide, 0, SpineDeferredCommand::SHOW_PARENT_SLOT});
    return true;
  }
  // The name must be a slot of the skeleton, and it is then also matched against bone names below.
  if (!name || !skeletonData || !skeleton->findSlot(name)) return true;
  if (!showSlot(name, !hide)) return true;
  // Every slot whose bone has an ancestor bone with this name gets the same visibility. For
  // example, hiding "arm" also hides the slots of bones under a bone "arm".
  for (const skel::SlotData& slot : skeletonData->slots) {
    for (int bone = skeletonData->bones[static_cast<size_t>(slot.bone)].parent; bone >= 0;
         bone = skeletonData->bones[static_cast<size_t>(bone)].parent) {
      if (skeletonData->bones[static_cast<size_t>(bone)].name == name) showSlot(slot.name.c_str(), !hide);
    }
  }
  return true;
}

void SpineAnimation::showAllSlots(bool visible) {
  // Unlike showSlot, nothing is queued before the data is loaded.
  if (!skeletonData) return;
  for (const skel::SlotData& slot : skeletonData->slots) showSlot(slot.name.c_str(), visible);
}

bool SpineAnimation::rotateSlot(const char* slotName, float degrees) {
  skel::Slot* slot = skeleton && slotName ? skeleton->findSlot(slotName) : nullptr;
  if (!slot) return false;
  // The setup rotation belongs to the shared skeleton data: every element showing it turns.
  const_cast<skel::BoneData*>(slot->bone->data)->rotation = slot->bone->rotation + degrees;
  return true;
}

bool SpineAnimation::setSpeed(float timeScale) {
  if (!loaded) return false;
  state->timeScale = timeScale;
  return true;
}

bool SpineAnimation::afterAnimate(HoScriptClosure* closure) {
  // Any earlier closure is deleted first, so at most one closure waits at a time.
  deleteClosures();
  if (!loaded || !closure) return false;
  closure->status = kClosureWaiting;
  afterAnimateClosures.add(closure);
  return true;
}

bool SpineAnimation::afterLoop(HoScriptFunction* function) {
  if (!loaded) return false;
  afterLoopFunction = function;
  return true;
}

bool SpineAnimation::afterEvent(const char* eventName, HoScriptFunction* function) {
  if (!loaded || !eventName) return false;
  // A later call for the same event replaces its function.
  eventFunctions[eventName] = function;
  return true;
}

void SpineAnimation::clearCallbacks() {
  // Closures are taken off their task's pending list before deletion, so the task keeps no pointer
  // to them.
  for (int i = 0; i < afterAnimateClosures.count; i++) removeFromTask(afterAnimateClosures.data[i]);
  deleteClosures();
  afterLoopFunction = nullptr;
}

void SpineAnimation::attachElement(ESceneElement* element, const char* slotName) {
  if (!skeletonData || !skeleton || !element || !slotName) return;
  // Detaching first means attaching again moves the element instead of adding a second entry.
  detachElement(element);
  for (size_t i = 0; i < skeleton->drawOrder.size(); i++) {
    if (skeleton->drawOrder[i]->data->name != slotName) continue;
    attachedElements.add(element);
    attachedIndices.add(static_cast<int>(i));
  }
}

void SpineAnimation::detachElement(ESceneElement* element) {
  // Removes every entry for the element from both arrays at once, keeping them parallel.
  for (int i = 0; i < attachedElements.count;) {
    if (attachedElements.data[i] == element) {
      attachedElements.removeAt(i);
      attachedIndices.removeAt(i);
    } else {
      i++;
    }
  }
}

void SpineAnimation::onStateEvent(skel::AnimationState* state, const skel::TrackEntry*, int kind,
                                  const skel::Event* event, int loopCount) {
  auto* animation = static_cast<SpineAnimation*>(state->userData);
  if (!animation) return;
  switch (kind) {
    case skel::kStateEnd:
      // Each end event marks only the first waiting closure as fired, and update then runs it.
      for (int i = 0; i < animation->afterAnimateClosures.count; i++) {
        HoScriptClosure* closure = animation->afterAnimateClosures.data[i];
        if (closure->status != kClosureWaiting) continue;
        closure->status = kClosureFired;
        break;
      }
      break;
    case skel::kStateComplete:
      if (animation->loop && animation->afterLoopFunction)
        callWithNumber(animation->afterLoopFunction, static_cast<float>(loopCount));
      break;
    case skel::kStateEvent:
      // The event's float value is passed to the function registered for the event's name.
      if (event && event->data)
        if (HoScriptFunction* function = animation->eventFunctions[event->data->name])
          callWithNumber(function, event->floatValue);
      break;
    default: break;
  }
}
