// Drawing the hidden-object list as words: each entry's text in its colour, the riddle box, and the strike-out
// of a found entry with its grey prefix and line.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoParticleSystem.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoSceneElementHoInfo.h"
#include "SceneObjects/HoSceneHOItem.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoTexture.h"
#include "game/HoContent.h"
#include "game/HoContentConfig.h"
#include "game/HoSceneHo.h"
#include "platform/KGraphic.h"
#include "platform/KTextEncoding.h"
#include "platform/KTextFace.h"

namespace {

// True only for a number above limit. Null and non-numeric values give false.
bool numberAbove(const EValue* value, float limit) {
  return value && value->kind == EValueKind::Number && value->number > limit;
}

// The colour of an entry's text: subzone, complex, hidden or normal, from the application's four colours.
const float* entryColour(HoApplication* application, ESceneElement* element, HoSceneHOItem* item, bool riddleBox) {
  // The four colours are consecutive RGB triples: normal at 0, complex at 3, hidden at 6, subzone
  // at 9.
  const float* colours = application->hoColours;
  const float* normal = colours, *complex = colours + 3, *hidden = colours + 6, *subzone = colours + 9;
  ENamedValue* subzoneValue = element->properties.get(HoApplication::intern("subzone"), false);
  // Outside the riddle box, the mere presence of a subzone property picks the subzone colour,
  // whatever its value. Inside the box it counts only when it is above 0.
  if (!riddleBox && subzoneValue) return subzone;
  const bool subzoneOn = subzoneValue && numberAbove(&subzoneValue->value, 0);
  // Entries with a target use the complex colour unless subzone is on. The concealed check is
  // reached only for entries without a target.
  if (item->hasTarget) return subzoneOn ? subzone : complex;
  ENamedValue* concealed = element->properties.get(HoApplication::intern("concealed"), false);
  if (concealed && numberAbove(&concealed->value, 0)) return hidden;
  return subzoneOn ? subzone : normal;
}

// Any nonzero number blocks. A missing value or a non-numeric one does not.
bool blocked(const EValue* value) { return value && value->kind == EValueKind::Number && value->number != 0; }

bool isNumber(const EValue* value) { return value && value->kind == EValueKind::Number; }

}  // namespace

// Counts how many characters the strike has passed. s includes 10 units of the 20 padding added
// around the text, so 10 is taken off first. For example, s = 60 over 8 characters 100 wide gives
// k = 50 * 8 / 100 = 4. The !(k > 0) test also returns 0 when k is not a number.
int HoSceneHo::strikePrefixCharacters(float s, int characters, float width) {
  if (!(width > 0) || characters <= 0) return 0;
  const float k = (s - 10) * static_cast<float>(characters) / width;
  if (!(k > 0)) return 0;
  return k >= static_cast<float>(characters) ? characters : static_cast<int>(k);
}

void HoSceneHo::drawHoList() {
  // Only the exact number 1 in disableItems hides the list.
  if (isNumberOne(disableItems)) return;
  HoApplication* application = HoApplication::instance();
  if (!application) return;
  // The silhouette bar is drawn before the words. List particles are drawn only in word mode,
  // because drawSilhouetteBar already draws them.
  if (silhouetteMode) drawSilhouetteBar();
  const HoContentConfig config(application);
  const int listFontIndex = config.integer("hud.ho.inventory_font", 0);
  KTextFace* listFont = application->getFont(listFontIndex);
  KTextFace* riddleFont = application->getFont(config.integer("hud.ho_riddle.inventory_font", listFontIndex));
  // Reset every frame so that, in drawWordList, only one element of each entry draws the entry's
  // text.
  for (int i = 0; i < items.count; i++) items.data[i]->shownInInventory = false;
  if (listFont) drawWordList(listFont, riddleFont);
  if (!silhouetteMode) drawParticles(false);
}

void HoSceneHo::drawWordList(KTextFace* listFont, KTextFace* riddleFont) {
  HoApplication* application = HoApplication::instance();
  const HoContentConfig config(application);
  const bool riddleStage = isRiddleStage();
  const bool renderBlocked = blocked(blockRender);
  const int encoding = listFont->encodingInUse();
  const float grey = config.number("hud.ho.found_alpha", 0.5f);
  const float strikeOffset = config.number("hud.ho.strikeout_offset_y", 0);
  HoContent* owner = HoContent::of(content);
  ESceneElement* strikeLine =
      owner && owner->hudScene ? owner->hudScene->findElement(HoApplication::intern("ho_strikeout")) : nullptr;
  char text[512];
  for (int e = 0; e < elements.count; e++) {
    ESceneElement* element = elements.data[e];
    HoSceneElementHoInfo* record = element->hoInfo;
    HoSceneHOItem* item = record ? record->item : nullptr;
    if (!inVisibleSlot(item)) continue;
    // The text is built in a 512-byte buffer, and all later conversions start from it.
    entryText(item, text, sizeof text);
    const char* converted = convertUtf8(text, encoding, HO_CONVERT_COUNTERS);
    const float width = listFont->measureText(converted, 0, 1, encoding);
    // The full strike spans the text plus 20 units. A negative strikeoutWidth stands for a
    // finished strike and gives this full width.
    const float full = width + 20;
    const float s = record->strikeoutWidth < 0 ? full : record->strikeoutWidth;
    // The found particle follows the end of the strike. This is done before the silhouette-mode
    // skip, so it happens in both modes.
    if (record->foundParticle) {
      record->foundParticle->positionX = item->x - full / 2 + s;
      record->foundParticle->positionY = item->y;
    }
    if (silhouetteMode) continue;
    // The left edge is rounded to a whole unit, and the coloured text, grey prefix and strike line
    // all share it.
    const float left = static_cast<float>(roundToInt(item->x - width / 2));
    const float top = item->y - 10;
    if (riddleStage) {
      // In the riddle stage only the entry's first element draws, and it draws a single centred
      // box. With the defaults the box spans 212 to 812 (centre 512, dx 300) at height 711 - 30 =
      // 681.
      if (item->elements.count == 0 || item->elements.data[0] != element || !riddleFont) continue;
      const float* colour = entryColour(application, element, item, true);
      const EValue* dxValue = variable("#e_inventory_ho_dx");
      const EValue* dyValue = variable("#e_inventory_ho_dy");
      const EValue* xValue = variable("#e_inventory_ho_x");
      const float dx = isNumber(dxValue) ? dxValue->number : config.number("hud.inventory_ho.dx", 300);
      const float dy = isNumber(dyValue) ? dyValue->number : config.number("hud.inventory_ho.dy", 30);
      const float centreX = config.number("hud.inventory_ho.x", 512);
      const float boxLeft = isNumber(xValue) ? xValue->number : centreX - dx;
      const float rgba[4] = {colour[0], colour[1], colour[2], 1};
      const float none[4] = {0, 0, 0, 0};
      const int riddleEncoding = riddleFont->encodingInUse();
      application->drawTextBoxCentred(riddleFont, convertUtf8(text, riddleEncoding, HO_CONVERT_COUNTERS), boxLeft,
                                      centreX + dx, config.number("hud.inventory_ho.y", 711) - dy, none, rgba, 1);
      continue;
    }
    // Until anything is found, the first element to reach this point draws the text. After a find,
    // only the element whose foundIndex equals the entry's foundOrderCounter draws it.
    // shownInInventory then stops the others.
    if (!item->shownInInventory && (item->foundCount == 0 || record->foundIndex == item->foundOrderCounter)) {
      if (item->alpha > 0 && !renderBlocked) {
        const float* colour = entryColour(application, element, item, false);
        const float rgba[4] = {colour[0], colour[1], colour[2], item->alpha};
        const float outline[4] = {0, 0, 0, item->alpha};
        application->drawTextOutlined(listFont, converted, 0, left, top, outline, rgba);
      }
      item->shownInInventory = true;
    }
    // The strike belongs only to the record whose foundIndex equals the entry's element count, and
    // only while s is positive.
    if (record->foundIndex != item->elements.count || !(s > 0)) continue;
    // Encodings above 5 count as zero characters, so they get no grey prefix.
    const int characters = encoding > 5 ? 0 : countChars(converted, encoding);
    const int k = strikePrefixCharacters(s, characters, width);
    if (k > 0 && !renderBlocked) {
      const float greyColour[4] = {grey, grey, grey, 1};
      const float none[4] = {0, 0, 0, 0};
      // The grey prefix is drawn over the coloured text at the same position, covering the first k
      // characters.
      application->drawTextOutlined(listFont, convertUtf8Prefix(text, k, encoding), 0, left, top, none, greyColour);
    }
    if (renderBlocked || !strikeLine || !strikeLine->renderable) continue;
    // The strike line is the current frame of the HUD element ho_strikeout, stretched from left to
    // left + s and moved down by the configured offset.
    HoTexture* texture = strikeLine->renderable->getTexture();
    if (!texture || !texture->graphic) continue;
    float source[4];
    strikeLine->renderable->getSourceRect(strikeLine->currentTime, source);
    const float lineHeight = source[3] - source[1];
    // Queued drawing is flushed before the blend factors and colour change, so earlier draws keep
    // their own state.
    application->flushBatch();
    texture->graphic->setBlendFactors(4, 5);
    texture->graphic->setDrawColour(1, 1, 1, 1);
    texture->blit(source[0], source[1], source[2], source[3], left, top + strikeOffset, left + s,
                  top + strikeOffset + lineHeight, 1.0f, 0, false, false, 0.5f, 0.5f);
  }
}
