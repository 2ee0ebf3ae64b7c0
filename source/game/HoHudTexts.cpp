// The HUD's transient texts: the message line with its speaker face, the pointer tooltip typed out next to
// the pointer and the item tooltip next to a picked item's slot.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "core/HoTexture.h"
#include "game/HoContent.h"
#include "game/HoContentConfig.h"
#include "game/HoHudTexts.h"
#include "game/HoInventoryItem.h"
#include "platform/KGraphic.h"
#include "platform/KTextFace.h"
#include "script/HoScriptContext.h"

namespace {

// Ticks of a tooltip's fade in and of its fade out. The 0.04 factors in tooltipAlpha are 1/25, and
// chooseTooltipText starts a fade-out at this value.
constexpr int32_t kTooltipFade = 25;  // ticks of a tooltip's fade in and out

// Ticks of the message fade ("hud.msg.fade_time", 0.5 s).
int32_t messageFadeTicks(HoApplication* application) {
  // Seconds times 100, rounded. The 0.5 default gives 50 ticks.
  return roundToInt(HoContentConfig(application).number("hud.msg.fade_time", 0.5f) * 100.0f);
}

// Unbound elements are null and are skipped, so a message line missing some of its elements still
// fades the rest.
void setAlpha(ESceneElement* element, float alpha) {
  if (element) element->alpha.setNumber(alpha);
}

// Code points of a UTF-8 text.
int32_t characterCount(const char* text) {
  // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so a two-byte "é" counts
  // once.
  int32_t count = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++)
    if ((*p & 0xC0) != 0x80) count++;
  return count;
}

struct PlaneColour {
  float r, g, b, a;
};

// The flag picks the "tooltip.portal.plane.*" keys over "tooltip.plane.*". Each channel defaults
// to 1.
PlaneColour planeColour(const HoContentConfig& config, bool portal) {
  if (portal)
    return {config.number("tooltip.portal.plane.color_r", 1), config.number("tooltip.portal.plane.color_g", 1),
            config.number("tooltip.portal.plane.color_b", 1), config.number("tooltip.portal.plane.alpha", 1)};
  return {config.number("tooltip.plane.color_r", 1), config.number("tooltip.plane.color_g", 1),
          config.number("tooltip.plane.color_b", 1), config.number("tooltip.plane.alpha", 1)};
}

// One piece of the plane: the texture less its outer 1-pixel border, stretched over x1..x2, y1..y2.
void drawPlanePiece(HoTexture* texture, float x1, float y1, float x2, float y2, const PlaneColour& colour,
                    float alpha) {
  // Needs at least 3 pixels each way, because dropping the 1-pixel border of a smaller texture
  // leaves nothing to stretch.
  if (!texture || !texture->graphic || texture->width < 3 || texture->height < 3) return;
  texture->graphic->setBlendFactors(4, 5);
  texture->graphic->setDrawColour(colour.r, colour.g, colour.b, colour.a);
  // The source rectangle is (1,1) to (width-1, height-1), the inner area only, stretched over the
  // target rectangle.
  texture->blit(1, 1, texture->width - 1, texture->height - 1, x1, y1, x2, y2, alpha, 0, false, false, 0.5f, 0.5f);
}

// The plane behind a tooltip text at (x, y) of width w and height h: left piece, back, right piece.
void drawPlane(HoTexture* const pictures[3], float x, float y, float w, float h, int type, const PlaneColour& colour,
               float alpha) {
  // Order of the pictures as bindTooltipPictures stores them. The plane reaches 5 units above and
  // below the text. The left piece ends at x-2 and is as wide as its texture less the border.
  HoTexture *back = pictures[0], *left = pictures[1], *right = pictures[2];
  const float top = y - 5, bottom = y + h + 5;
  if (left) drawPlanePiece(left, x - 2 - (left->width - 2), top, x - 2, bottom, colour, alpha);
  // Types other than 0 and 1 get only the left piece, and drawTooltip then draws no text either.
  if (type != 0 && type != 1) return;
  // Example: x=100 and w=50 give a back from 98 to 156, and a 12-pixel right texture then spans
  // 156 to 166.
  const float end = x + w + 6;
  drawPlanePiece(back, x - 2, top, end, bottom, colour, alpha);
  if (right) drawPlanePiece(right, end, top, end + (right->width - 2), bottom, colour, alpha);
}

// The first `count` characters of the text in the tooltip colour at (x, y).
void drawTypedText(HoApplication* application, KTextFace* face, const HoContentConfig& config, const char* text,
                   int32_t count, float x, float y, float alpha) {
  if (count <= 0) return;
  // Default text colour; only the alpha carries the fade. A custom colour is read as 0..255 per
  // channel and scaled to 0..1.
  float colour[4] = {0.78f, 0.67f, 0.54f, alpha};
  if (config.integer("tooltip.font.custom_color", 0) == 1) {
    colour[0] = config.number("tooltip.font.color_r", 255) / 255.0f;
    colour[1] = config.number("tooltip.font.color_g", 255) / 255.0f;
    colour[2] = config.number("tooltip.font.color_b", 255) / 255.0f;
  }
  // Converts and draws only the first `count` code points, which makes the text appear typed.
  application->drawText(face, convertUtf8Prefix(text, count, face->encodingInUse()), x, y, colour);
}

// The text's width in the face, in game units.
float textWidth(KTextFace* face, const char* converted) {
  const float width = face->measureText(converted, 0, 1, face->encodingInUse());
  // Divides by fontScale only when it is positive. Otherwise the measured width is used as it is.
  return fontScale > 0 ? width / fontScale : width;
}

}  // namespace

float tooltipAlpha(float elapsed, float left) {
  // Example: elapsed 10 and left 10 give min(1, 0.4) * 0.4 = 0.16. With left at 0 only the fade-in
  // factor applies.
  if (left >= kTooltipFade) return 1.0f;
  return std::min(1.0f, elapsed * 0.04f) * (left > 0 ? left * 0.04f : 1.0f);
}

int32_t typedCharacters(float ticks, int32_t length, float speed) {
  // Example: ticks 20, a 30-character text and speed 1 give trunc(20 * 30 * 0.02) = 12 characters.
  // Any text of 10 or more characters is complete after 50/speed ticks; shorter ones finish
  // sooner.
  const double shown = std::trunc(static_cast<double>(ticks) * std::max(10, length) * speed * 0.02);
  // The negated test also turns a NaN or a negative count into 0. The next line caps the count at
  // the full length.
  if (!(shown > 0)) return 0;
  return shown >= length ? length : static_cast<int32_t>(shown);
}

// ---- loading ------------------------------------------------------------------------------------------

void HoHudTexts::bindTooltipPictures(HoTexture* back, HoTexture* left, HoTexture* right) {
  // Index order back, left, right is the order drawPlane reads.
  tooltipTextures[0] = back;
  tooltipTextures[1] = left;
  tooltipTextures[2] = right;
}

void HoHudTexts::bindMessageLine(float minAlpha, ESceneElement* back, ESceneElement* face, ESceneElement* text) {
  messageMinAlpha = minAlpha;
  messageBack = back;
  faceIcon = face;
  // Keeps the face's picture from load time so that updateMessage can put it back after a message
  // changes it.
  faceIconPicture = faceIcon ? faceIcon->renderable : nullptr;
  messageText = text;
}

void HoHudTexts::bindObjectives(ESceneElement* const titles[10], ESceneElement* const texts[10],
                                ESceneElement* const completed[10]) {
  // Copies 10 pointers from each array, so every caller array must hold at least 10.
  std::copy(titles, titles + 10, objectiveTitles);
  std::copy(texts, texts + 10, objectiveTexts);
  std::copy(completed, completed + 10, completedTitles);
}

// ---- the message line ---------------------------------------------------------------------------------

float HoHudTexts::messageAlpha() {
  // Fade-out is tested first, so in a message shorter than two fades the fade-out takes over
  // early. Example: duration 300 and fade 50 give 0.4 at age 20 and again at age 280.
  if (!msgActive) return 0.0f;
  const int32_t fade = messageFadeTicks(content->application);
  const float d = static_cast<float>(msgDuration), e = static_cast<float>(msgElapsed);
  if (fade <= 0) return 1.0f;
  const float f = static_cast<float>(fade);
  if (d - f < e) return std::max(0.0f, (d - e) / f);
  if (e < f) return e / f;
  return 1.0f;
}

void HoHudTexts::showMessage(const char* text, int32_t ticks, bool top) {
  const int32_t fade = messageFadeTicks(content->application);
  const float a = messageAlpha();
  // A message longer than the fade replaces the text. Its age is set to fade * alpha so the
  // fade-in resumes from the current brightness: alpha 0.4 and fade 50 give age 20, which is 0.4
  // again.
  if (ticks > fade) {
    msgDuration = ticks;
    msgElapsed = roundToInt(static_cast<float>(fade) * a);
    if (messageText) {
      messageText->text.setText(HoApplication::intern(text ? text : ""));
      messageText->markChanged();
    }
  } else {
    // A short request keeps the old text and fades it out from where it is. Alpha 0.4 and fade 50
    // give duration 50 and age 30, so (50 - 30) / 50 = 0.4.
    msgDuration = fade;
    msgElapsed = fade - roundToInt(static_cast<float>(fade) * a);
  }
  msgTop = top;
  msgActive = true;
}

void HoHudTexts::restoreMessage(const SavedMessage& saved) {
  msgActive = saved.active;
  msgDuration = saved.duration;
  msgElapsed = saved.elapsed;
}

void HoHudTexts::updateMessage() {
  // Ages the message only while it shows. At its end it clears imageElement and savedRenderable
  // and restores the loaded face picture.
  if (msgActive && ++msgElapsed >= msgDuration) {
    msgActive = msgTop = false;
    if (faceIcon && faceIconPicture) {
      faceIcon->imageElement = nullptr;
      faceIcon->savedRenderable = nullptr;
      faceIcon->renderable = faceIconPicture;
    }
  }
  // Runs every tick even with no message, so face and text sit at 0 while the back never drops
  // below messageMinAlpha.
  const float a = messageAlpha();
  setAlpha(messageBack, std::max(a, messageMinAlpha));
  setAlpha(faceIcon, a);
  setAlpha(messageText, a);
}

void HoHudTexts::stepTooltipTimers() {
  // tooltipTimer and itemTooltipElapsed count up without limit. The fade-out and the item time
  // count down and stop at 0.
  tooltipTimer++;
  itemTooltipElapsed++;
  if (tooltipFadeOut > 0) tooltipFadeOut--;
  if (itemTooltipTime > 0) itemTooltipTime -= 1;
}

// ---- the pointer tooltip ------------------------------------------------------------------------------

namespace {

bool tooltipSwitchOn(ESceneElement* element) {
  // On only for a number that rounds to 1 or more. Any other value kind counts as off.
  return element->tooltipActive.kind == EValueKind::Number && roundToInt(element->tooltipActive.number) >= 1;
}

}  // namespace

void HoHudTexts::chooseTooltipText() {
  HoApplication* application = content->application;
  const EPointerState& pointer = content->pointer;
  const char* text = nullptr;
  // A hovered inventory item counts only while nothing is held or taken.
  HoInventoryItem* item = !content->heldItem() && !content->takenElement ? content->inventory.hovered() : nullptr;
  if (item && application && item->getName()) {
    char key[300];
    const HoPlusInventoryItem* plus = item->kind == kItemPlus ? static_cast<HoPlusInventoryItem*>(item) : nullptr;
    // A plus item with states uses a per-state key with a 1-based, two-digit state, so state 0
    // gives "inventory_NAME_s01".
    if (plus && plus->stateNumbers.count > 0)
      std::snprintf(key, sizeof key, "inventory_%s_s%.2d", item->getName(), plus->currentState + 1);
    else if (item->kind == kItemInteractive)
      std::snprintf(key, sizeof key, "inventory_iho_%s", item->getName());
    else
      std::snprintf(key, sizeof key, "inventory_%s", item->getName());
    text = application->getLocalizedText(key, 1);
  }
  if (!text) {
    ESceneElement* const targets[6] = {pointer.lookTarget, pointer.pickTarget, pointer.useTarget,
                                       pointer.itemTarget, pointer.topElement, pointer.gotoTarget};
    // Targets are tried in priority order, but the first non-null one decides even when it has no
    // tooltip. The loop breaks there, so lower targets are never consulted.
    for (ESceneElement* target : targets) {
      if (!target) continue;
      if (target->tooltipText && *target->tooltipText && tooltipSwitchOn(target)) {
        const char* localized = application ? application->getLocalizedText(target->tooltipText, 1) : nullptr;
        // An untranslated tooltip text is shown as it stands.
        text = localized ? localized : target->tooltipText;
      }
      break;
    }
  }
  if (!text) {
    // Last resort: the localization name of the goto target, else of the look target.
    ESceneElement* named = pointer.gotoTarget && pointer.gotoTarget->localizationName ? pointer.gotoTarget
                           : pointer.lookTarget && pointer.lookTarget->localizationName ? pointer.lookTarget
                                                                        : nullptr;
    if (named && application) text = application->getLocalizedText(named->localizationName, 1);
  }
  if (text && *text) {
    // Compares the text's content, so choosing the same text every frame does not restart the
    // typing. A new text resets both timers and fires the hover hook when it comes from an item.
    if (!tooltipShown || tooltipText != text) {
      if (item) content->inventory.callInventoryHook(HoInventoryBar::kHookHoverItem, false, 0);
      tooltipTimer = 0;
      tooltipFadeOut = 0;
      tooltipText.assign(text);
      tooltipShown = true;
    }
  } else if (tooltipShown) {
    tooltipFadeOut = kTooltipFade;
    tooltipShown = false;
  }
}

void HoHudTexts::drawTooltip(float px, float py, float offsetX, float offsetY, const char* text, int32_t timer,
                            int32_t fadeOut) {
  HoApplication* application = content->application;
  if (!application || !text) return;
  const HoContentConfig config(application);
  KTextFace* face = application->getFont(config.integer("hud.tooltip.font", 0));
  if (!face) return;
  const char* converted = convertUtf8(text, face->encodingInUse(), HO_CONVERT_ELEMENTS);
  if (!converted || !*converted) return;
  const float w = textWidth(face, converted);
  const float h = config.number("tooltip.plane.height", 22);
  // Clamps the plane so its right end (text plus 16) stays inside the wide screen less both side
  // offsets, and the text line stays 6 units above the bottom.
  const float x = std::min(px + offsetX, wideScreenWidth - 2 * screenOffsetX - w - 16);
  const float y = std::min(py + offsetY, screenHeight - screenOffsetY - static_cast<float>(face->lineHeight()) - 6);
  const float alpha = tooltipAlpha(static_cast<float>(timer), static_cast<float>(fadeOut));
  HoScene* mainScene = content->mainScene;
  if (mainScene && mainScene->scriptContext) {
    // Publishes the plane size to the main scene's script on every draw.
    mainScene->scriptContext->getVariable(HoApplication::intern("#tooltip_plane_w"))->value->setNumber(w);
    mainScene->scriptContext->getVariable(HoApplication::intern("#tooltip_plane_h"))->value->setNumber(h);
  }
  const int type = config.integer("tooltip_type", 0);
  const PlaneColour colour = planeColour(config, config.integer("tooltip.portal.custom.color", 0) != 0);
  // Type 1 scales the plane's width by alpha. A 200-unit text at alpha 0.5 gets a 100-unit back,
  // so the plane grows and shrinks with the fade.
  drawPlane(tooltipTextures, x, y, type == 1 ? alpha * w : w, h, type, colour, alpha);
  if (type != 0 && type != 1) return;
  float t = static_cast<float>(timer);
  // Type 1 types by the timer while shown and by the remaining fade-out once hidden, both times
  // alpha, so the text untypes as it fades.
  if (type == 1) t = (tooltipShown ? static_cast<float>(timer) : static_cast<float>(fadeOut)) * alpha;
  const int32_t length = characterCount(text);
  drawTypedText(application, face, config, text, typedCharacters(t, length, config.number("tooltip_typing_speed", 1)),
                x, y, alpha);
}

// ---- the item tooltip ---------------------------------------------------------------------------------

void HoHudTexts::showItemTooltip(HoInventoryItem* item, int ticks) {
  if (!item) return;
  // The show time counts down in stepTooltipTimers. Resetting the age restarts the fade-in and the
  // typing.
  itemTooltipTime = static_cast<float>(ticks);
  itemTooltipElapsed = 0;
  itemTooltipName = item->getName();
}

// Zero time makes drawItemTooltip return at once, so hiding cuts the tooltip off with no fade-out.
void HoHudTexts::hideItemTooltip() { itemTooltipTime = 0; }

void HoHudTexts::drawItemTooltip(const char* itemName) {
  HoApplication* application = content->application;
  if (!(itemTooltipTime > 0) || !itemName || !application) return;
  const HoContentConfig config(application);
  KTextFace* face = application->getFont(config.integer("hud.tooltip.font", 0));
  if (!face) return;
  char key[300];
  // Only the plain "inventory_NAME" key is used here, without the state or interactive keys of
  // chooseTooltipText.
  std::snprintf(key, sizeof key, "inventory_%s", itemName);
  const char* text = application->getLocalizedText(key, 1);
  if (!text) return;
  const char* converted = convertUtf8(text, face->encodingInUse(), HO_CONVERT_ELEMENTS);
  if (!converted || !*converted) return;
  // The item supplies the position, so a name with no inventory item draws nothing.
  HoInventoryItem* item = content->findInventoryItem(itemName);
  if (!item) return;
  const float w = textWidth(face, converted);
  const float x = item->x - screenOffsetX + config.number("item_tooltip.offset_x", 0);
  const float y = item->y + config.number("item_tooltip.offset_y", 0);
  const float h = config.number("tooltip.plane.height", 22);
  // Fades in over the first 25 ticks of its age and out over the last 25 of its show time.
  const float alpha = tooltipAlpha(static_cast<float>(itemTooltipElapsed), itemTooltipTime);
  // Always a type 0 plane in the default plane colour, whatever "tooltip_type" and the portal
  // colour flag say.
  drawPlane(tooltipTextures, x, y, w, h, 0, planeColour(config, false), alpha);
  drawTypedText(application, face, config, text,
                typedCharacters(static_cast<float>(itemTooltipElapsed), characterCount(text),
                                config.number("tooltip_typing_speed", 1)),
                x, y, alpha);
}
