/*
 * Lays out and saves one entry of a hidden-object list. layout finds the entry's slot in a grid of
 * at most four columns and three rows. It takes slot size and grid centre from the game
 * configuration and script variables, or from the element "inventory_mho_background" in a
 * zoom-zone scene, and then looks up the silhouette element. The serializers move the name,
 * counters and flags to and from a binary stream or a keyed document, passing the bools through
 * bytes. The helpers return a fallback or null when the configuration, script or scene is missing.
 */
#include "SceneObjects/HoSceneHOItem.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoSaveDocument.h"
#include "SceneObjects/HoSaveStream.h"
#include "SceneObjects/HoScene.h"
#include "core/HoApplication.h"
#include "core/HoConfiguration.h"
#include "core/HoConfigurationValue.h"
#include "script/HoScriptContext.h"

namespace {

// The fallback is returned both when there is no game configuration and when the key is absent.
float configNumber(const char* key, float fallback) {
  HoConfiguration* config = HoApplication::gameConfiguration();
  HoConfigurationValue* value = config ? config->find(key) : nullptr;
  return value ? value->number : fallback;
}

// The value of a variable of the scene's script (not created), or null.
const EValue* scriptValue(HoScene* scene, const char* name) {
  HoScriptContext* script = scene ? scene->scriptContext : nullptr;
  const char* interned = script ? HoApplication::intern(name) : nullptr;
  // The variable is only looked up, never created, so an unset script variable gives null.
  HoScriptVariable* variable = interned ? script->variables.find(interned) : nullptr;
  return variable ? variable->value : nullptr;
}

bool isNumberValue(const EValue* value) { return value && value->kind == EValueKind::Number; }

ESceneElement* elementOf(HoScene* scene, const char* name) {
  return scene ? scene->findElement(HoApplication::intern(name)) : nullptr;
}

// An entry under its key: the writer appends it, the reader reads the child of that name.
template <class Op>
void keyed(HoSaveDocument* document, const char* key, Op op) {
  document->keyed(key, op);
}

}  // namespace

HoSceneHOItem::HoSceneHOItem(HoScene* owner) : scene(owner) { elements.setGrowBy(10); }

// The name is truncated to kNameSize - 1 characters and always terminated; null text gives an
// empty name.
void HoSceneHOItem::setName(const char* text) { std::snprintf(name, sizeof name, "%s", text ? text : ""); }

// "ho_coin" gives "coin"; "ho_" itself, at exactly three characters, gives "".
const char* HoSceneHOItem::shortName() const { return std::strlen(name) > 3 ? name + 3 : ""; }

void HoSceneHOItem::gridShape(int n, int* columns, int* rows) {
  // 1 slot gives 1 column, 2 to 4 give 2, 5 to 9 give 3, 10 or more give 4. The rows are n divided
  // by the columns, rounded up and capped at 3. So 7 slots give 3 x 3, 20 slots give 4 x 3, and 0
  // slots give 1 x 0.
  const int c = n < 2 ? 1 : n < 5 ? 2 : n < 10 ? 3 : 4;
  int r = n > 0 ? (n + c - 1) / c : 0;
  if (r > 3) r = 3;
  *columns = c;
  *rows = r;
}

// Slots fill row by row, and the grid is centred on the given point. Example: 4 slots (2 x 2), w
// 168, h 23, centre (512, 711), slot 3 is in column 1, row 1, so x = 512 - 84 + 168 = 596 and y =
// 11.5 + 711 - 23 = 699.5.
void HoSceneHOItem::slotCentre(int i, int n, float centreX, float centreY, float w, float h, float* x, float* y) {
  int c, r;
  gridShape(n, &c, &r);
  *x = centreX - static_cast<float>(c - 1) * w / 2 + static_cast<float>(i % c) * w;
  *y = static_cast<float>(r - 1) * h / 2 + centreY - static_cast<float>(i / c) * h;
}

void HoSceneHOItem::layout(int i, int n) {
  enabled = true;
  index = i;
  float columnWidth = configNumber("hud.inventory_ho.w", 168);
  // The script's "#e_inventory_ho_w" is checked last, so it wins over "#e_inventory_ho_dw" when
  // both are numbers; the configuration width applies only when neither is.
  if (const EValue* dw = scriptValue(scene, "#e_inventory_ho_dw"); isNumberValue(dw)) columnWidth = dw->number;
  if (const EValue* cw = scriptValue(scene, "#e_inventory_ho_w"); isNumberValue(cw)) columnWidth = cw->number;
  const float rowHeight = configNumber("hud.inventory_ho.h", 23);
  bool placed = true;
  float centreX, centreY;
  // In a zoom-zone scene without the background element, size, position and home are left as they
  // were, but the entry is still enabled and indexed.
  if (scene && (scene->kindFlags & kSceneZoomZone)) {
    ESceneElement* background = elementOf(scene, "inventory_mho_background");
    placed = background != nullptr;
    centreX = background ? numberOf(background->cx) : 0;
    centreY = background ? numberOf(background->cy) : 0;
  } else {
    centreX = configNumber("hud.inventory_ho.x", 512);
    centreY = configNumber("hud.inventory_ho.y", 711);
  }
  if (placed) {
    w = columnWidth;
    h = rowHeight;
    slotCentre(i, n, centreX, centreY, w, h, &x, &y);
    homeX = x;
    homeY = y;
  }
  // Eight extra bytes leave room for the "sil_" prefix after a full-length name. "ho_coin" is
  // tried as "sil_ho_coin" first, then "sil_coin".
  char silhouetteName[kNameSize + 8];
  std::snprintf(silhouetteName, sizeof silhouetteName, "sil_%s", name);
  silhouette = elementOf(scene, silhouetteName);
  if (!silhouette) {
    std::snprintf(silhouetteName, sizeof silhouetteName, "sil_%s", shortName());
    silhouette = elementOf(scene, silhouetteName);
  }
}

bool HoSceneHOItem::isConcealed() const {
  const char* concealed = HoApplication::intern("concealed");
  for (int i = 0; i < elements.count; i++) {
    ESceneElement* element = elements.data[i];
    ENamedValue* value = element ? element->properties.get(concealed, false) : nullptr;
    // Null elements, missing properties and non-number values are skipped; one positive number is
    // enough.
    if (value && value->value.kind == EValueKind::Number && value->value.number > 0) return true;
  }
  return false;
}

bool HoSceneHOItem::serializeBinary(HoSaveStream* stream) {
  const char* text = name;
  if (!stream->serializeString(&text)) return false;
  // When reading, the stream's string becomes the name, truncated by setName.
  if (!stream->writing) setName(text);
  // The two flags are written back only after all six fields succeeded.
  uint8_t target = hasTarget, shown = shownInInventory;
  if (!stream->serializeInt(&index) || !stream->serializeInt(&foundOrderCounter) || !stream->serializeInt(&foundCount) ||
      !stream->serializeByte(&target) || !stream->serializeByte(&shown) || !stream->serializeFloat(&alpha))
    return false;
  hasTarget = target != 0;
  shownInInventory = shown != 0;
  return true;
}

bool HoSceneHOItem::serializeXml(HoSaveDocument* document) {
  const char* text = name;
  uint8_t target = hasTarget, shown = shownInInventory;
  // The name goes through a pointer so one call serves both directions. When reading, it is
  // applied only at the end through setName.
  keyed(document, "Name", [&] { document->serializeString(&text, "Name"); });
  keyed(document, "_Index", [&] { document->serializeInt(&index, "_Index"); });
  keyed(document, "_LastFoundIndex", [&] { document->serializeInt(&foundOrderCounter, "_LastFoundIndex"); });
  keyed(document, "_FoundCount", [&] { document->serializeInt(&foundCount, "_FoundCount"); });
  keyed(document, "_HasTarget", [&] { document->serializeBool(&target, "_HasTarget"); });
  keyed(document, "_ShownInInventory", [&] { document->serializeBool(&shown, "_ShownInInventory"); });
  keyed(document, "_CurrentAlpha", [&] { document->serializeFloat(&alpha, "_CurrentAlpha"); });
  if (!document->writing) {
    setName(text);
    hasTarget = target != 0;
    shownInInventory = shown != 0;
  }
  return true;
}
