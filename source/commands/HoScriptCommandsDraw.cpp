// Drawing and render commands: pictures a brush rubs away and restores, groups rendered into an element's
// own texture, and the animation of a frame-animated element.
#include <cmath>

#include "SceneObjects/HoRenderable.h"
#include "commands/HoScriptCommands.h"
#include "core/HoDisplayState.h"
#include "platform/KGraphic.h"
#include "script/HoScriptCommandsSupportScene.h"
#include "script/HoScriptContext.h"

namespace {

// Resolves parameter p as an element and sets its changed mark before returning it; when the
// parameter is not an element, the result is null and nothing is marked.
ESceneElement* markedElement(HoScriptContext* context, HoScriptCommand* command, int p) {
  ESceneElement* element = elementParameter(context, command, p);
  if (element) element->markChanged();
  return element;
}

// Doubles as a type test and a downcast: a null element, a missing renderable or any renderable
// type other than a drawable image all give null.
HoDrawableImage* drawableOf(ESceneElement* element) {
  HoRenderable* renderable = element ? element->renderable : nullptr;
  return renderable && renderable->type == HO_RENDERABLE_DRAWABLE_IMAGE ? static_cast<HoDrawableImage*>(renderable)
                                                                         : nullptr;
}

}  // namespace

void cmdDrawInit(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* element = markedElement(context, command, 0);
  // The early return for an element that is already drawable keeps savedRenderable from being
  // overwritten by the drawable itself. Without a scene there is no pool to take the image from.
  if (!element || !element->renderable || drawableOf(element) || !element->scene) return;
  HoDrawableImage* image = element->scene->drawableImagePool.take<HoDrawableImage>();
  // init runs while element->renderable still holds the original picture; the swap happens only
  // afterwards.
  image->init(element);
  element->savedRenderable = element->renderable;
  element->renderable = image;
}

void cmdDrawRestore(HoScriptContext* context, HoScriptCommand* command) {
  if (HoDrawableImage* image = drawableOf(markedElement(context, command, 0))) image->restore();
}

void cmdDrawEraser(HoScriptContext* context, HoScriptCommand* command) {
  HoDrawableImage* image = drawableOf(markedElement(context, command, 0));
  if (!image) return;
  // Parameters 1–3 default to 0 and parameter 5 to 1. Parameter 4 defaults to 1 and is multiplied
  // by 255, so 0.5 is passed as 127.5.
  image->erase(numberParameter(context, command, 1, 0), numberParameter(context, command, 2, 0),
               numberParameter(context, command, 3, 0), numberParameter(context, command, 4, 1) * 255.0f,
               numberParameter(context, command, 5, 1));
}

void cmdDrawTotalAlpha(HoScriptContext* context, HoScriptCommand* command) {
  // Unlike the other draw commands, the element comes from parameter 1 and is not marked changed;
  // the output goes to parameter 0.
  HoDrawableImage* image = drawableOf(elementParameter(context, command, 1));
  if (!image) return;
  if (EValue* out = writeParameter(context, command, 0)) out->setNumber(static_cast<float>(image->alphaSum));
}

void cmdRender(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* element = markedElement(context, command, 0);
  if (!element) return;
  HoRenderable* renderable = element->renderable;
  // Only an element with no renderable or with a custom image can be rendered into; any other kind
  // of renderable leaves the command without effect.
  if (renderable && renderable->type != HO_RENDERABLE_CUSTOM_IMAGE) return;
  EValue* what = readParameter(context, command, 1);
  ESceneGroup* group = what ? what->asGroup() : nullptr;
  // A temporary one-member group used when parameter 1 is a single element rather than a group;
  // its member storage is freed at the end.
  ESceneGroup single;
  if (!group) {
    ESceneElement* only = what ? what->asElement() : nullptr;
    if (!only) return;
    only->markChanged();
    single.init(only->scene, only->name);
    single.members.add(only);
    group = &single;
  }
  // The custom image is taken from the pool only after parameter 1 has been checked, so a bad
  // source leaves the element as it was.
  if (!renderable) {
    if (!element->scene) return;
    renderable = element->scene->customImagePool.take<HoCustomImage>();
    element->renderable = renderable;
  }
  HoCustomImage* image = static_cast<HoCustomImage*>(renderable);
  EValue* sceneValue = readParameter(context, command, 2);
  // A scene given in parameter 2 draws the group; otherwise the element's own scene does.
  HoScene* scene = sceneValue && sceneValue->asScene() ? sceneValue->asScene() : element->scene;
  if (image->graphic && scene) {
    // The target spans the screen plus the offset on both sides: with screenWidth 1024 and
    // screenOffsetX 128, the width is 1280.
    const int width = static_cast<int>(2.0f * screenOffsetX + screenWidth);
    const int height = static_cast<int>(screenHeight);
    if (image->graphic->createRenderTarget(width, height, true, true, false)) {
      image->graphic->startRenderToTarget();
      scene->drawElements(1.0f, group, true);
      image->graphic->endRenderToTarget();
    }
    // The geometry is set even when the render target could not be created. The image is placed so
    // the element's centre lands at x: with x 400, width 200 and offset 128, offsetX is 172.
    const float w = element->baseWidth, h = element->baseHeight;
    image->offsetX = numberOf(element->x) - w * 0.5f - screenOffsetX;
    image->offsetY = numberOf(element->y) - h * 0.5f;
    image->width = w;
    image->height = h;
  }
  single.members.freeStorage();
}

void cmdSetSpriteAnimation(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* element = markedElement(context, command, 0);
  // Parameter 1 is passed as read, so it may be null when the parameter is missing.
  if (element) element->setSpriteAnimation(readParameter(context, command, 1));
}
