// Spine commands: skeletons loaded and unloaded, animations, mixes, skins, slots, speed and time, elements
// on slots, and script work at an animation's end, at each loop or at a named event.
#include <string>

#include "SceneObjects/Spine/SpineBase.h"
#include "commands/HoScriptCommands.h"
#include "script/HoScriptClosure.h"
#include "script/HoScriptCommandsSupportScene.h"
#include "script/HoScriptContext.h"
#include "spine/AnimationState.h"

namespace {

// Built paths are cut to this many characters, which can cut off the extension of a very long
// name.
constexpr size_t kMaxSpinePath = 259;

// The element is marked changed before any check, even when the command later fails.
ESceneElement* markedElement(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* element = elementParameter(context, command, 0);
  if (element) element->markChanged();
  return element;
}

void report(HoScriptContext* context, const char* text, const char* name = nullptr) {
  std::string message = text;
  if (name) message += name;
  context->reportError(message.c_str(), nullptr, 0);
}

// The element's animation after the common checks; null (reported) when there is none or no name.
SpineAnimation* namedTarget(HoScriptContext* context, HoScriptCommand* command, const char** name) {
  // The name stays null when the element check fails, which cmdSpAnimate uses to tell the two
  // failures apart.
  ESceneElement* element = markedElement(context, command);
  if (!element || !element->spine) {
    report(context, "Something is wrong with the element");
    return nullptr;
  }
  *name = textParameter(context, command, 1);
  if (!*name) {
    report(context, "There is no name");
    return nullptr;
  }
  return element->spine;
}

// The animation of the element of parameter 1 for the attach commands, with the element of parameter 2.
SpineAnimation* attachTarget(HoScriptContext* context, HoScriptCommand* command, ESceneElement** attached) {
  ESceneElement* element = markedElement(context, command);
  if (!element || !element->spine) {
    report(context, "Not spine element.");
    return nullptr;
  }
  *attached = elementParameter(context, command, 1);
  if (!*attached) {
    report(context, "There is no element to attach");
    return nullptr;
  }
  return element->spine;
}

std::string spinePath(const char* name, const char* extension) {
  // For name "hero" and ".atlas" this gives "data/spine/hero/hero.atlas".
  std::string path = std::string("data/spine/") + name + "/" + name + extension;
  if (path.size() > kMaxSpinePath) path.resize(kMaxSpinePath);
  return path;
}

// Replaces the element's animation: the old one's resources go back when it was loaded.
void replaceAnimation(ESceneElement* element, SpineAnimation* animation) {
  // The old animation's resources are released only when it was loaded. The new one starts
  // unloaded, so the caller must load it and set spineLoaded.
  if (element->spine && element->spineLoaded) element->spine->releaseResources();
  delete element->spine;
  element->spine = animation;
  element->spineLoaded = 0;
}

}  // namespace

void cmdSpAnimate(HoScriptContext* context, HoScriptCommand* command) {
  EValue* result = nullptr;
  const char* name = nullptr;
  SpineAnimation* spine = namedTarget(context, command, &name);
  if (!spine) {
    // The result becomes -1 only when the element has an animation but no name was given; an
    // element without one leaves the result untouched.
    if (!name && elementParameter(context, command, 0) && elementParameter(context, command, 0)->spine &&
        (result = writeParameter(context, command, 4)))
      result->setNumber(-1.0f);
    return;
  }
  // Looping only when parameter 2 is exactly 1. Parameter 3 defaults to -1 when missing.
  const bool loop = numberParameter(context, command, 2, 0) == 1.0f;
  const bool started = spine->setAnimation(name, loop, numberParameter(context, command, 3, -1));
  if (!started) report(context, "Cannot find animation: ", name);
  // The result is 1 when the animation started and 0 when the name wasn't found.
  if ((result = writeParameter(context, command, 4))) result->setNumber(started ? 1.0f : 0.0f);
}

void cmdSpSetMix(HoScriptContext* context, HoScriptCommand* command) {
  const char* from = nullptr;
  SpineAnimation* spine = namedTarget(context, command, &from);
  if (!spine) return;
  const char* to = textParameter(context, command, 2);
  if (!to) {
    report(context, "There is no name");
    return;
  }
  // The mix time is parameter 3, 0 when missing.
  spine->setMix(from, to, numberParameter(context, command, 3, 0));
}

void cmdSpSetSkin(HoScriptContext* context, HoScriptCommand* command) {
  const char* name = nullptr;
  SpineAnimation* spine = namedTarget(context, command, &name);
  if (spine && !spine->setSkin(name)) report(context, "Cannot find skin: ", name);
}

void cmdSpMixAll(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* element = markedElement(context, command);
  if (!element || !element->spine) {
    report(context, "First parameter must be a spine animation");
    return;
  }
  element->spine->mixAll(numberParameter(context, command, 1, 1));
}

void cmdSpShowSlot(HoScriptContext* context, HoScriptCommand* command) {
  const char* name = nullptr;
  SpineAnimation* spine = namedTarget(context, command, &name);
  if (!spine) return;
  // The slot is hidden only when parameter 2 is a number equal to 0; when it is missing the slot
  // is shown.
  const bool hide = isNumberParameter(context, command, 2) && numberParameter(context, command, 2, 1) == 0.0f;
  if (!spine->showSlot(name, !hide)) report(context, "Cannot find slot: ", name);
}

void cmdSpShowParentSlot(HoScriptContext* context, HoScriptCommand* command) {
  const char* name = nullptr;
  SpineAnimation* spine = namedTarget(context, command, &name);
  if (!spine) return;
  const bool hide = isNumberParameter(context, command, 2) && numberParameter(context, command, 2, 1) == 0.0f;
  // showParentSlot is given the hide flag itself, not the show flag as showSlot is.
  if (!spine->showParentSlot(name, hide)) report(context, "Cannot find slot: ", name);
}

void cmdSpRotateSlot(HoScriptContext* context, HoScriptCommand* command) {
  const char* name = nullptr;
  SpineAnimation* spine = namedTarget(context, command, &name);
  if (spine && !spine->rotateSlot(name, numberParameter(context, command, 2, 1))) report(context, "Cannot find slot: ", name);
}

void cmdSpSetSpeed(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* element = markedElement(context, command);
  if (element && element->spine) element->spine->setSpeed(numberParameter(context, command, 1, 1));
}

void cmdSpSeek(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* element = markedElement(context, command);
  if (!element || !element->spine) {
    report(context, "Not spine element.");
    return;
  }
  EValue* time = readParameter(context, command, 1);
  // The time must be a number at or above 0; NaN fails the test too. Every track's current entry
  // is then moved to that time.
  if (!time || time->kind != EValueKind::Number || !(time->number >= 0) || !element->spine->state) return;
  for (int track = 0; track < skel::AnimationState::kTrackCount; track++)
    if (skel::TrackEntry* entry = element->spine->state->getCurrent(track)) entry->time = time->number;
}

void cmdSpAfterAnimate(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* element = markedElement(context, command);
  if (!element || !element->spine || !element->spineLoaded) return;
  // The closure for parameter 1 belongs to the animation only when afterAnimate accepts it;
  // otherwise it is deleted here.
  HoScriptClosure* closure = command->makeClosure(context, 1, false);
  if (!closure) return;
  if (!element->spine->afterAnimate(closure)) {
    report(context, "After is not ready");
    delete closure;
  }
}

void cmdSpAfterLoop(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* element = markedElement(context, command);
  if (!element || !element->spine || !element->spine->state) return;
  EValue* value = readParameter(context, command, 1);
  // A missing or non-function parameter hands afterLoop null.
  if (!element->spine->afterLoop(value ? value->asFunction() : nullptr)) report(context, "After is not ready");
}

void cmdSpAfterEvent(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* element = markedElement(context, command);
  if (!element || !element->spine) return;
  const char* name = textParameter(context, command, 1);
  EValue* value = readParameter(context, command, 2);
  // A missing event name is passed as an empty text.
  if (!element->spine->afterEvent(name ? name : "", value ? value->asFunction() : nullptr))
    report(context, "Spine element not ready for after event");
}

void cmdSpAttachElement(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* attached = nullptr;
  SpineAnimation* spine = attachTarget(context, command, &attached);
  if (!spine) return;
  // The attached element is marked changed before the slot check, so it is marked even when no
  // slot is given.
  attached->markChanged();
  const char* slot = textParameter(context, command, 2);
  if (!slot) {
    report(context, "There is no slot defined");
    return;
  }
  spine->attachElement(attached, slot);
}

void cmdSpDetachElement(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* attached = nullptr;
  if (SpineAnimation* spine = attachTarget(context, command, &attached)) spine->detachElement(attached);
}

void cmdSpLoad(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* element = markedElement(context, command);
  const char* name = textParameter(context, command, 1);
  if (!element || !name) return;
  const std::string atlas = spinePath(name, ".atlas"), skeleton = spinePath(name, ".json");
  // The old animation is replaced before loading. A failed load leaves the new, unloaded animation
  // on the element with spineLoaded 0.
  replaceAnimation(element, new SpineAnimation(atlas.c_str(), skeleton.c_str(), context->sceneName()));
  if (!element->spine->loadSkeleton()) return;
  element->spineLoaded = 1;
  // Resources are taken only after a successful load, which pairs with releaseResources in
  // sp_unload.
  element->acquireResources();
}

void cmdSpUnload(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* element = markedElement(context, command);
  // Only a loaded animation is unloaded; an unloaded one stays on the element.
  if (!element || !element->spine || !element->spineLoaded) return;
  element->releaseResources();
  delete element->spine;
  element->spine = nullptr;
  element->spineLoaded = 0;
}

void cmdSpCopyAnimation(HoScriptContext* context, HoScriptCommand* command) {
  context->toErrorHook("cmdSPCopyAnimation");
  ESceneElement* source = elementParameter(context, command, 0);
  ESceneElement* target = elementParameter(context, command, 1);
  if (target) target->markChanged();
  if (!source || !target || !source->spine) return;
  const std::string atlas = source->spine->getAtlasPath(), skeleton = source->spine->getJsonPath();
  replaceAnimation(target, new SpineAnimation(atlas.c_str(), skeleton.c_str(), source->name ? source->name : ""));
  // spineLoaded follows the load result. The scale copies the source's sx when it is a number,
  // else 1, and the renderable is cleared.
  target->spineLoaded = target->spine->loadSkeleton() ? 1 : 0;
  target->spine->scale = source->sx.kind == EValueKind::Number ? source->sx.number : 1.0f;
  target->renderable = nullptr;
}
