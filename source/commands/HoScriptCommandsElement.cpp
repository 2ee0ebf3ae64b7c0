// Element display commands: visibility, pinned values, colour, pictures, fonts, tooltips, input texts,
// parent links, groups, messages and texts.
#include <cmath>
#include <cstring>
#include <string>

#include "SceneObjects/HoParticleSystem.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoTextInput.h"
#include "commands/HoScriptCommands.h"
#include "core/HoApplication.h"
#include "core/HoConfiguration.h"
#include "core/HoConfigurationValue.h"
#include "game/HoContent.h"
#include "platform/KSystem.h"
#include "script/HoScriptCommandsSupportScene.h"
#include "script/HoScriptContext.h"

namespace {

HoContent* contentOf(HoScriptContext* context) { return HoContent::of(context->owner); }

int32_t messageTicks(HoScriptContext* context, HoScriptCommand* command, int p) {
  // The duration is given in seconds, defaults to the configured hud.msg.default_time (or 6), and
  // becomes hundredths rounded: 2.5 gives 250.
  const float seconds = numberParameter(context, command, p, gameConfigurationNumber("hud.msg.default_time", 6.0f));
  return roundToInt(seconds * 100.0f);
}

void callMessageShow(HoScriptContext* context, HoScriptCommand* command, int32_t ticks, int p) {
  // A zero or negative duration skips msg_show entirely, and msg_show is called only when the
  // script defines it.
  if (ticks <= 0) return;
  if (HoScriptFunction* show = definedGlobalFunction(context, "msg_show")) show->callWithArgument(readParameter(context, command, p));
}

void showMessage(HoScriptContext* context, HoScriptCommand* command, int32_t ticks, bool top) {
  HoContent* content = contentOf(context);
  if (!content) return;
  // A missing text parameter shows an empty string. Without content, no message is shown.
  const char* text = textParameter(context, command, 0);
  content->hudTexts.showMessage(text ? text : "", ticks, top);
}

// The element takes the picture of the source element, or its own again without a source.
void borrowPicture(HoScriptContext* context, ESceneElement* element, ESceneElement* source) {
  if (source) {
    // savedRenderable records the element's own picture only on the first borrow, so chained
    // borrows still restore the original.
    if (!element->imageElement && !element->savedRenderable) element->savedRenderable = element->renderable;
    // During runtime loading, the renderable is acquired only when the source is itself borrowing
    // from another element.
    if (context->scene && context->scene->isRuntimeLoading() && source->imageElement && source->renderable)
      source->renderable->acquire();
    element->imageElement = source;
    element->renderable = source->renderable;
    // flightCount goes up once for each borrow made while content exists.
    if (HoContent* content = contentOf(context)) content->flightCount++;
    return;
  }
  // With no source, the borrow link is cleared and the saved picture is put back, if there is one.
  element->imageElement = nullptr;
  if (element->savedRenderable) {
    element->renderable = element->savedRenderable;
    element->savedRenderable = nullptr;
  }
}

}  // namespace

// ---- texts and messages -------------------------------------------------------------------------

void cmdMsg(HoScriptContext* context, HoScriptCommand* command) {
  // Suppressed messages skip everything, including msg_show and on_show_bbt.
  if (context->state()->messagesSuppressed) return;
  const int32_t ticks = messageTicks(context, command, 1);
  callMessageShow(context, command, ticks, 2);
  // on_show_bbt runs before the text reaches the HUD.
  if (HoScriptFunction* hook = definedGlobalFunction(context, "on_show_bbt")) hook->call(true, nullptr);
  showMessage(context, command, ticks, false);
}

void cmdMsgTop(HoScriptContext* context, HoScriptCommand* command) {
  // Unlike cmdMsg, the top message ignores suppression and reads its duration from parameter 3.
  const int32_t ticks = messageTicks(context, command, 3);
  callMessageShow(context, command, ticks, 2);
  ESceneElement* icon = elementParameter(context, command, 1);
  ESceneElement* picture = elementParameter(context, command, 2);
  // The icon takes the picture of the second element only when both are elements.
  if (icon && picture) borrowPicture(context, icon, picture);
  showMessage(context, command, ticks, true);
}

void cmdGetLocalText(HoScriptContext* context, HoScriptCommand* command) {
  EValue* out = writeParameter(context, command, 0);
  if (!out) return;
  const char* key = textParameter(context, command, 1);
  HoApplication* application = HoApplication::instance();
  // A missing key or application, or an untranslated key, sets the output to null text.
  const char* text = key && application ? application->getLocalizedText(key, 1) : nullptr;
  out->setText(text ? HoApplication::intern(text) : nullptr);
}

void cmdSetText(HoScriptContext* context, HoScriptCommand* command) {
  thread_local std::string text;
  // Parameters 1–8 are joined without spaces and capped at 4095 characters by joinValuesAsText.
  joinValuesAsText(context, command, 1, 8, false, text);
  if (EValue* out = writeParameter(context, command, 0)) out->setText(HoApplication::intern(text.c_str()));
}

// ---- element state ------------------------------------------------------------------------------

void cmdIsVisible(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* element = elementParameter(context, command, 0);
  if (element) element->markChanged();
  // Output parameter 1 gets 0 when parameter 0 is not an element.
  if (EValue* out = writeParameter(context, command, 1)) out->setNumber(element && element->visible ? 1.0f : 0.0f);
}

void cmdShow(HoScriptContext* context, HoScriptCommand* command) {
  // The `member` flag is false only for an element given directly, so text inputs are enabled and
  // focused only in that case, never for group members.
  const int reached = forElementOrMembers(context, command, 0, true, [](ESceneElement* e, bool member) {
    e->visible = 1;
    // Showing also resets alpha to 1.
    e->alpha.setNumber(1.0f);
    if (!member && e->textInput) {
      e->textInput->enabled = 1;
      e->textInput->focused = 1;
      e->textInput->blinkCounter = 1;
    }
  });
  // The context's scene is marked only when at least one element was reached.
  if (reached) markContextScene(context);
}

void cmdHide(HoScriptContext* context, HoScriptCommand* command) {
  const int reached = forElementOrMembers(context, command, 0, true, [](ESceneElement* e, bool member) {
    e->visible = 0;
    if (!member && e->textInput) {
      e->textInput->enabled = 0;
      e->textInput->focused = 0;
    }
  });
  if (reached) markContextScene(context);
}

void cmdMove(HoScriptContext* context, HoScriptCommand* command) {
  const float x = numberParameter(context, command, 1, 0), y = numberParameter(context, command, 2, 0);
  // Move sets only the forced position; it marks neither the elements nor the scene.
  forElementOrMembers(context, command, 0, true, [x, y](ESceneElement* e, bool) {
    e->forces.position = 1;
    e->forced.x = x;
    e->forced.y = y;
  });
}

void cmdSetZ(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* element = elementParameter(context, command, 0);
  if (!element) return;
  element->markChanged();
  element->forces.z = 1;
  element->forced.z = numberParameter(context, command, 1, 0);
}

void cmdRgba(HoScriptContext* context, HoScriptCommand* command) {
  EValue* components[4];
  for (int i = 0; i < 4; i++) components[i] = readParameter(context, command, i + 1);
  const int reached = forElementOrMembers(context, command, 0, true, [&components](ESceneElement* e, bool) {
    const EValue* current[4] = {&e->r, &e->g, &e->b, &e->a};
    float* forced[4] = {&e->forced.r, &e->forced.g, &e->forced.b, &e->forced.a};
    e->forces.colour = 1;
    for (int i = 0; i < 4; i++) {
      const EValue* value = components[i];
      // A colour component that is missing, not a number, or -1 keeps the element's current value.
      // Otherwise it is scaled from 0–255: 128 becomes about 0.502.
      const bool given = value && value->kind == EValueKind::Number && value->number != -1.0f;
      *forced[i] = given ? value->number * (1.0f / 255.0f) : numberOf(*current[i]);
    }
  });
  if (reached) markContextScene(context);
}

void cmdRotate(HoScriptContext* context, HoScriptCommand* command) {
  const float angle = numberParameter(context, command, 1, 0);
  forElementOrMembers(context, command, 0, true, [angle](ESceneElement* e, bool) {
    e->forces.angle = 1;
    e->forced.angle = angle;
  });
}

void cmdBlend(HoScriptContext* context, HoScriptCommand* command) {
  const float factor = numberParameter(context, command, 1, 1);
  // The blend factor defaults to 1 and is stored in customAlpha, not in alpha.
  forElementOrMembers(context, command, 0, true, [factor](ESceneElement* e, bool) { e->customAlpha = factor; });
}

void cmdSetTooltip(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* element = elementParameter(context, command, 0);
  if (!element) return;
  element->markChanged();
  const char* text = textParameter(context, command, 1);
  element->tooltipText = HoApplication::intern(text ? text : "");
  // The tooltip shows the key itself when the workbook lacks it: the author is told once.
  HoApplication* application = HoApplication::instance();
  // reportedMissing is kept on the command, so each command logs its missing key only once.
  if (text && *text && application && !command->reportedMissing && !application->getLocalizedText(text, 1)) {
    command->reportedMissing = true;
    logWarning("Warning: script %s, line %d: set_tooltip: text key %s has no translation (%s)",
               command->displayName ? command->displayName : "<console>", command->line, text,
               commandFilePath(context, command).c_str());
  }
}

void cmdSetFont(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* element = elementParameter(context, command, 0);
  if (!element) return;
  element->markChanged();
  HoApplication* application = HoApplication::instance();
  const float requested = numberParameter(context, command, 1, 1);
  int index = 1;
  // A non-finite or huge request, or a font that does not exist, leaves index at 1. Fractions are
  // truncated.
  if (application && std::isfinite(requested) && std::fabs(requested) < 1.0e6f) {
    const int whole = static_cast<int>(requested);
    if (application->getFont(whole == 0 ? 1 : whole)) index = whole;
  }
  // The previous font is released only when this element acquired it, and before the new one is
  // acquired; choosing the same index releases it and takes it again.
  if (application && element->fontIndex > 0 && element->fontAcquired) application->useFont(element->fontIndex, false);
  element->fontIndex = index;
  if (application) application->useFont(index, true);
  element->fontAcquired = 1;
}

void cmdSetInputText(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* element = elementParameter(context, command, 0);
  if (!element) return;
  element->markChanged();
  // The element is marked changed even when it has no text input.
  if (!element->textInput) return;
  thread_local std::string text;
  joinValuesAsText(context, command, 1, 8, false, text);
  // The field keeps what fits; the variable gets the same text.
  element->textInput->setText(text.c_str());
  element->textInput->focused = 1;
  element->textInput->blinkCounter = 1;
  // The variable is named "#" plus the element's name (element "box" gives "#box"). It receives
  // the field's text after setText, which can be shorter than the joined text.
  std::string name = "#";
  name += element->name ? element->name : "";
  context->getVariable(HoApplication::intern(name.c_str()))->value->setText(HoApplication::intern(element->textInput->text));
}

void cmdSetImage(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* element = elementParameter(context, command, 0);
  if (!element) return;
  element->markChanged();
  borrowPicture(context, element, elementParameter(context, command, 1));
}

void cmdParticles(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* element = elementParameter(context, command, 0);
  HoContent* content = contentOf(context);
  if (!element) return;
  element->markChanged();
  if (!content) return;
  ESceneElement* source = elementParameter(context, command, 1);
  // A source outside the particle scene that has a running instance is replaced by the owner of
  // that instance.
  if (source && source->scene != content->systemScenes.particlesScene && source->particleInstance && source->particleInstance->owner)
    source = source->particleInstance->owner;
  if (HoParticleSystemInstance* running = element->particleInstance) {
    // Any earlier fading instance is released before the running one takes its place. The fade
    // step is 1/ticks: the default of 50 ticks gives 0.02, and 0 ticks gives a step of 0.
    element->releaseFadingParticles();
    const int32_t ticks = ticksParameter(context, command, 2, 50);
    running->stopped = 1;
    element->fadingParticleInstance = running;
    element->particleFadeStep = ticks > 0 ? 1.0f / static_cast<float>(ticks) : 0.0f;
    element->particleInstance = nullptr;
  }
  // With no source, the command only stops the current particles.
  if (!source) return;
  HoParticleSystemInstance* instance = content->particles.pools()->take(nullptr);
  instance->start(source, true, 0, element, 0, 0, -1.0f);
  instance->layer = -1;
  element->particleInstance = instance;
}

void cmdEmit(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* system = elementParameter(context, command, 0);
  ESceneElement* placing = elementParameter(context, command, 1);
  HoContent* content = contentOf(context);
  if (!system || !placing || !content) return;
  const float x = numberParameter(context, command, 2, 0), y = numberParameter(context, command, 3, 0);
  // Looping starts at 0.5, whereas attaching needs exactly 1.
  const bool loop = numberParameter(context, command, 5, 0) >= 0.5f;
  const bool attach = numberParameter(context, command, 4, 0) == 1.0f;
  const float depth = numberParameter(context, command, 6, -1);
  HoParticleSystemInstance* instance = content->particles.pools()->take(nullptr);
  // Attached emission uses x and y relative to the placing element. Otherwise that element's
  // transform is updated and the offsets are added to its absolute position.
  if (attach) {
    instance->start(system, loop, 0, placing, x, y, -1.0f);
  } else {
    placing->updateTransform();
    instance->start(system, loop, 0, nullptr, numberOf(placing->transform.absX) + x,
                    numberOf(placing->transform.absY) + y, -1.0f);
  }
  // A depth that is non-finite or of magnitude 2e9 or more becomes layer -1; any other depth is
  // truncated.
  instance->layer = std::isfinite(depth) && std::fabs(depth) < 2.0e9f ? static_cast<int32_t>(depth) : -1;
  content->particles.addRunning(instance);
}

void cmdPreEmit(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* element = elementParameter(context, command, 0);
  if (!element) return;
  element->markChanged();
  HoParticleSystemInstance* instance = element->particleInstance;
  if (instance && instance->alive) instance->preEmit();
}

// ---- structure ----------------------------------------------------------------------------------

void cmdSetParent(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* element = elementParameter(context, command, 0);
  if (!element) return;
  ESceneElement* parent = elementParameter(context, command, 1);
  element->markChanged();
  if (parent) parent->markChanged();
  element->parent = parent;
  // The parent value is cleared first so a null parent leaves it empty. The subtree is then moved
  // to the end of the scene's order.
  element->parentValue.clear();
  if (parent) element->parentValue.setPointer(EValueKind::Element, parent);
  if (element->scene) element->scene->moveSubtreeToEnd(element);
}

void cmdLinkElement(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* child = elementParameter(context, command, 0);
  ESceneElement* parent = elementParameter(context, command, 1);
  if (!child || !parent) return;
  child->markChanged();
  parent->markChanged();
  // Both elements are marked changed even when linking turns out to be a no-op.
  if (child == parent || child->parent == parent) return;
  // Outermost ancestor first, then the parent and the child.
  ESceneElement* chain[64];
  int depth = 0;
  // Up to 64 ancestors are collected and updated from the outermost down, so each transform is
  // built on a fresh parent transform.
  for (ESceneElement* a = parent; a && depth < 64; a = a->parent) chain[depth++] = a;
  for (int i = depth - 1; i >= 0; i--) chain[i]->updateTransform();
  child->updateTransform();
  const ETransformValues& c = child->transform;
  const ETransformValues& p = parent->transform;
  const double dx = numberOf(c.absX) - numberOf(p.absX);
  // dy is parent minus child, with the sign opposite to dx. With the parent at (100,100), angle 0
  // and scale 1, a child at (150,100) gets x 50 and y 0. A child at (100,150) gets dy -50, theta
  // -π/2 and y -50. A parent scale of 2 halves both values.
  const double dy = numberOf(p.absY) - numberOf(c.absY);
  const double theta = std::atan2(dy, dx) - numberOf(p.absAngle) * M_PI / 180.0;
  const double d = std::sqrt(dx * dx + dy * dy);
  const float psx = numberOf(p.absScaleX), psy = numberOf(p.absScaleY);
  const float x = psx != 0 ? static_cast<float>(std::cos(theta) * d / psx) : 0.0f;
  const float y = psy != 0 ? static_cast<float>(std::sin(theta) * d / psy) : 0.0f;
  child->x.setNumber(x);
  child->y.setNumber(y);
  child->sx.setNumber(psx != 0 ? numberOf(c.absScaleX) / psx : 0.0f);
  child->sy.setNumber(psy != 0 ? numberOf(c.absScaleY) / psy : 0.0f);
  // The angle is worked out from the child's local angle, not from its absolute angle.
  const float angle = numberOf(child->angle) - numberOf(p.absAngle);
  child->angle.setNumber(angle);
  child->parent = parent;
  child->parentValue.setPointer(EValueKind::Element, parent);
  if (child->forces.position) {
    child->forced.x = x;
    child->forced.y = y;
  }
  if (child->forces.angle) child->forced.angle = angle;
  // With depth inheritance, z becomes the parent's forced or plain z minus the child's own value.
  if (child->parentFlags[PARENT_DEPTH]) {
    const float pz = parent->forces.z ? parent->forced.z : numberOf(parent->z);
    if (child->forces.z)
      child->forced.z = pz - child->forced.z;
    else
      child->z.setNumber(pz - numberOf(child->z));
  }
}

void cmdUnlinkElement(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* element = elementParameter(context, command, 0);
  if (!element) return;
  element->markChanged();
  if (!element->parent) return;
  element->parent = nullptr;
  element->parentValue.clear();
  // The absolute transform is copied as it stands, with no update first, so it holds the values
  // from the last transform update.
  const ETransformValues& t = element->transform;
  element->x.setNumber(numberOf(t.absX));
  element->y.setNumber(numberOf(t.absY));
  element->sx.setNumber(numberOf(t.absScaleX));
  element->sy.setNumber(numberOf(t.absScaleY));
  element->angle.setNumber(numberOf(t.absAngle));
  if (element->forces.position) {
    element->forced.x = numberOf(t.absX);
    element->forced.y = numberOf(t.absY);
  }
  if (element->forces.angle) element->forced.angle = numberOf(t.absAngle);
  // The element's depth replaces z, either in forced.z or in z, depending on which one is forced.
  if (element->parentFlags[PARENT_DEPTH]) {
    if (element->forces.z)
      element->forced.z = element->depth;
    else
      element->z.setNumber(element->depth);
  }
}

void cmdGroupAdd(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* element = elementParameter(context, command, 0);
  ESceneGroup* group = groupParameter(context, command, 1);
  if (!element || !group) return;
  // An element already in the group leaves the group unchanged, and modified stays unset.
  for (int i = 0; i < group->members.count; i++)
    if (group->members[i] == element) return;
  group->modified = 1;
  group->members.add(element);
  // linkCropAndMask runs after each addition, so the new member is included.
  group->linkCropAndMask();
}

void cmdGroupRemove(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* element = elementParameter(context, command, 0);
  ESceneGroup* group = groupParameter(context, command, 1);
  if (!element || !group) return;
  // The group is flagged modified even when the element is not a member.
  group->modified = 1;
  for (int i = 0; i < group->members.count; i++) {
    if (group->members[i] != element) continue;
    // Leaving a group whose name starts with "crop_" or "mask_" clears the element's crop or mask
    // link.
    if (group->name && std::strncmp(group->name, "crop_", 5) == 0) element->cropElement = nullptr;
    if (group->name && std::strncmp(group->name, "mask_", 5) == 0) element->maskElement = nullptr;
    // The last member takes the removed one's place: the order of the others is not kept.
    group->members.data[i] = group->members.data[group->members.count - 1];
    group->members.count--;
    return;
  }
}
