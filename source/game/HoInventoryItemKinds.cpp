// The inventory item kinds beside the plain item: plus items with a scene and numbered states,
// apparatus items between two HUD groups, and group items drawn from element groups.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/ESceneGroup.h"
#include "SceneObjects/HoFigure.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoSaveDocument.h"
#include "SceneObjects/HoSaveStream.h"
#include "SceneObjects/HoScene.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoResourceManager.h"
#include "core/HoTexture.h"
#include "game/HoContent.h"
#include "game/HoContentConfig.h"
#include "game/HoInventoryItem.h"
#include "platform/KSystem.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptFunction.h"

namespace {

// Falls back to the global application instance when the content is null or has no application, so
// config and resource lookups still have a source.
HoApplication* appOf(HoContent* content) {
  return content && content->application ? content->application : HoApplication::instance();
}

// Only a Number other than zero counts as set; a value of any other kind reads as unset.
bool isSet(const EValue& value) { return value.kind == EValueKind::Number && value.number != 0; }

// The base name of a plus item: without a trailing "_s" and two digits.
std::string plusBaseName(const char* itemName) {
  // Example: "key_s03" has n = 7 and ends in '_', 's', '0', '3', so it becomes "key". "ab_s1"
  // stays whole because its last two characters are not both digits. "_s01" also stays whole,
  // because n > 4 keeps at least one character of base. A null name gives "".
  std::string text = itemName ? itemName : "";
  const size_t n = text.size();
  if (n > 4 && text[n - 4] == '_' && text[n - 3] == 's' && std::isdigit(static_cast<unsigned char>(text[n - 2])) &&
      std::isdigit(static_cast<unsigned char>(text[n - 1])))
    text.resize(n - 4);
  return text;
}

// Shared by apparatus and group items. The config entry wins when it is present; otherwise the
// item keeps the hover pointer value it already has.
float apparatusHoverPointer(HoContent* content, const EValue& base) {
  const HoContentConfig config(appOf(content));
  return config.has("hud.inventory.item_aparatus.hover_pointer")
             ? config.number("hud.inventory.item_aparatus.hover_pointer", 0)
             : numberOf(base);
}

HoTexture* elementPicture(ESceneElement* element) {
  HoRenderable* picture = element ? element->renderable : nullptr;
  return picture ? picture->getTexture() : nullptr;
}

// True when the picture is in an atlas or a file of the data.
bool pictureAvailable(HoApplication* application, const char* path) {
  // With atlases on, a hit in the atlas is enough. Otherwise the picture must exist as a data
  // file.
  if (application && application->atlasesOn && application->findAtlasImage(path)) return true;
  return HoInventoryItem::dataFileExists(path);
}

void releaseTexture(HoContent* content, HoTexture* texture) {
  HoApplication* application = appOf(content);
  // Does nothing when there is no resource manager or no texture.
  if (application && application->resourceManager && texture) application->resourceManager->release(texture);
}

}  // namespace

// ---- plus item ----------------------------------------------------------------------------------------

HoPlusInventoryItem::HoPlusInventoryItem(HoContent* owner, const char* itemName)
    : HoInventoryItem(owner, plusBaseName(itemName).c_str(), kItemPlus) {
  // The base name has the state suffix stripped, so "key_s02" looks up and opens the scene "key".
  // The "always_check" function is fetched once here and called from layout.
  const HoContentConfig config(appOf(content));
  hoverPointer.setNumber(config.number("hud.inventory.item.hover_pointer", 1));
  itemScene = content ? content->findScene(name) : nullptr;
  if (itemScene && itemScene->scriptContext)
    alwaysCheck = itemScene->scriptContext->getFunction(HoApplication::intern("always_check"));
  // The script-visible flags start at 0, except is_plus, which starts at 1.
  stateValue.setNumber(0);
  markActiveValue.setNumber(0);
  isPlusValue.setNumber(1);
  disableSceneValue.setNumber(0);
  disableTemplateValue.setNumber(0);
}

HoPlusInventoryItem::~HoPlusInventoryItem() {
  // Unloads first, so textures and frame figures are released before the state arrays lose their
  // storage.
  HoPlusInventoryItem::unload();
  stateNumbers.freeStorage();
  stateImages.freeStorage();
}

// Only records the request. Pictures and the frame are built in show.
void HoPlusInventoryItem::load() { loadRequested = true; }

void HoPlusInventoryItem::show() {
  // Skips when already shown or when the item is used, so textures are never acquired twice.
  if (shown || isUsed()) return;
  startHoverParticles("inventory_hover");
  HoApplication* application = appOf(content);
  const HoContentConfig config(application);
  const char* folder = config.text("scenes.paths.inventory", "data/interface/inventory/");
  // Example: with content folder "ch1", the default folder and name "key", base is
  // "data/ch1/data/interface/inventory/key".
  const std::string base = std::string("data/") + (content && content->folder ? content->folder : "") + "/" + folder +
                           (name ? name : "");
  // Loads pictures "_s01.png" through "_sNN.png", where NN is stateNumbers.count. A missing
  // picture is warned about and skipped, so stateImages can end up shorter and later indexes shift
  // down. The image starts as the state-1 picture only when that picture exists.
  if (stateNumbers.count > 0) {
    stateImages.count = 0;
    for (int i = 1; i <= stateNumbers.count; i++) {
      char suffix[24];
      std::snprintf(suffix, sizeof suffix, "_s%.2d.png", i);
      const std::string path = base + suffix;
      HoTexture* picture = lookUpPicture(HoApplication::intern(path.c_str()));
      if (!picture || !pictureAvailable(application, path.c_str())) {
        logWarning("Warning: missing inventory picture %s", path.c_str());
        continue;
      }
      // Each kept picture is acquired once, matching the release loop in unload.
      if (application && application->resourceManager) application->resourceManager->acquire(picture);
      stateImages.add(picture);
      if (i == 1) image = picture;
    }
  } else {
    image = lookUpPicture(picturePath(0));
    if (application && application->resourceManager && image) application->resourceManager->acquire(image);
  }
  // The frame comes from the shared "inventory_plus" scene and its ROOT element. If either is
  // missing, the scene pointer is cleared, so unload skips the scene release and the three figures
  // stay null.
  plusFrameScene = content ? content->findScene(HoApplication::intern("inventory_plus")) : nullptr;
  plusFrameRoot = plusFrameScene ? plusFrameScene->findElement(HoApplication::intern("ROOT")) : nullptr;
  if (plusFrameScene && plusFrameRoot) {
    plusFrameScene->acquireResources();
    if (itemScene) itemScene->acquireResources();
    backFigure = buildFrameFigure(plusFrameScene, plusFrameRoot, "back");
    frontInactiveFigure = buildFrameFigure(plusFrameScene, plusFrameRoot, "front_inactive");
    frontActiveFigure = buildFrameFigure(plusFrameScene, plusFrameRoot, "front_active");
  } else {
    plusFrameScene = nullptr;
  }
  shown = true;
}

void HoPlusInventoryItem::unload() {
  if (!shown) return;
  for (int i = 0; i < stateImages.count; i++) releaseTexture(content, stateImages.data[i]);
  // With state pictures, image points into stateImages and was released by the loop above. Only
  // the single non-state picture needs its own release.
  if (stateImages.count == 0) releaseTexture(content, image);
  stateImages.count = 0;
  if (plusFrameScene) {
    int pickedPlus = 0;
    // Counts every picked plus item, this one or another. The shared frame scene releases its
    // resources only when exactly one is counted.
    for (int i = 0; content && i < content->inventoryItems.count; i++) {
      HoInventoryItem* item = HoInventoryItem::of(content->inventoryItems.data[i]);
      if (item && item->kind == kItemPlus && item->isPicked()) pickedPlus++;
    }
    if (pickedPlus == 1) plusFrameScene->releaseResources();
    if (itemScene) itemScene->releaseResources();
  }
  delete backFigure;
  delete frontActiveFigure;
  delete frontInactiveFigure;
  // The figures are owned here. Nulling them keeps a later draw or unload from touching deleted
  // objects.
  backFigure = frontActiveFigure = frontInactiveFigure = nullptr;
  shown = false;
}

void HoPlusInventoryItem::layout() {
  if (isUsed()) return;
  const HoContentConfig config(appOf(content));
  // A configured hover pointer overrides the default. Otherwise disable_scene equal to 1 gives
  // pointer 4, and anything else gives 1.
  if (config.has("hud.inventory.item.hover_pointer"))
    hoverPointer.setNumber(config.number("hud.inventory.item.hover_pointer", 1));
  else
    hoverPointer.setNumber(disableSceneValue.isNumber(1) ? 4 : 1);
  // Points the scene script's "#this_item" at this item on every layout, before the base layout
  // runs.
  if (itemScene && itemScene->scriptContext)
    itemScene->scriptContext->getVariable(HoApplication::intern("#this_item"))
        ->value->setInventoryItem(this);
  HoInventoryItem::layout();
  // Reasserted after each layout, so a value a script wrote in between does not survive.
  isPlusValue.setNumber(1);
  layoutCount++;
  if (!isSet(disableTemplateValue))
    for (HoFigure* figure : {backFigure, frontActiveFigure, frontInactiveFigure})
      if (figure) figure->update();
  if (stateImages.count > 0) {
    int state = static_cast<int>(numberOf(stateValue));
    // Example: a state of 5 with 3 loaded pictures gives index 2, and a negative state gives 0.
    // The index counts loaded pictures, not state numbers.
    state = std::clamp(state, 0, stateImages.count - 1);
    currentState = state;
    image = stateImages.data[state];
  }
  // layoutCount only grows on layouts not skipped by isUsed. So always_check runs on the 10th,
  // 20th and so on.
  if (layoutCount % 10 == 0 && alwaysCheck) alwaysCheck->call(true, nullptr);
}

void HoPlusInventoryItem::draw(float upscaleSize) {
  if (!shown) return;
  // Example: upscale 0.5 with upscaleSize 0.3 gives a scale of 1.15. A negative scale is clamped
  // to 0 when the figure is placed.
  const float scale = upscale * upscaleSize + 1;
  const float alpha = visibility * fade * panelAlpha();
  const float cx = x + width / 2, cy = y + height / 2;
  auto place = [&](HoFigure* figure) {
    if (!figure) return;
    figure->setScaleX(std::max(0.0f, scale));
    figure->setScaleY(std::max(0.0f, scale));
    figure->setX(cx);
    figure->setY(cy);
    figure->draw(alpha);
  };
  const bool framed = !isSet(disableTemplateValue);
  if (framed) place(backFigure);
  // Flushes the batch so the back frame is submitted before the base item draws its picture.
  if (HoApplication* application = appOf(content)) application->flushBatch();
  // The base draw without the base frame: the plus frame replaces it.
  HoFigure* ownBack = backFigure;
  backFigure = nullptr;
  HoInventoryItem::draw(upscaleSize);
  // Restored right after the base draw, so unload still finds and deletes the back figure.
  backFigure = ownBack;
  // The front frame goes on top of the picture: the active variant when mark_active is set, else
  // the inactive one.
  if (framed) place(isSet(markActiveValue) ? frontActiveFigure : frontInactiveFigure);
}

EValue* HoPlusInventoryItem::getPropertyAddress(const char* member) {
  const struct {
    const char* key;
    EValue HoPlusInventoryItem::*cell;
  } kMembers[] = {{"state", &HoPlusInventoryItem::stateValue},
                  {"mark_active", &HoPlusInventoryItem::markActiveValue},
                  {"is_plus", &HoPlusInventoryItem::isPlusValue},
                  {"disable_scene", &HoPlusInventoryItem::disableSceneValue},
                  {"disable_template", &HoPlusInventoryItem::disableTemplateValue}};
  // Compares pointers, not text. The member must be the interned string, or it falls through to
  // the base lookup.
  for (const auto& m : kMembers)
    if (member && member == HoApplication::intern(m.key)) return &(this->*m.cell);
  return HoInventoryItem::getPropertyAddress(member);
}

bool HoPlusInventoryItem::serializeBinary(HoSaveStream* stream) {
  // The four values go before the base data, and only for stream version 10 or later. Older
  // streams carry base data only. is_plus is never stored.
  if (stream->version >= 10)
    for (EValue* value : {&stateValue, &markActiveValue, &disableSceneValue, &disableTemplateValue})
      if (!stream->serializeValue(value)) return false;
  return HoInventoryItem::serializeBinary(stream);
}

bool HoPlusInventoryItem::serializeXml(HoSaveDocument* document) {
  const struct {
    const char* key;
    EValue* value;
  } kEntries[] = {{"_State", &stateValue},
                  {"_MarkActive", &markActiveValue},
                  {"_IsDisabledScene", &disableSceneValue},
                  {"_IsDisabledTemplate", &disableTemplateValue}};
  for (const auto& e : kEntries) document->keyed(e.key, [&] { document->serializeValue(e.value, e.key); });
  return HoInventoryItem::serializeXml(document);
}

void HoPlusInventoryItem::collectResources(EArray<const char*, 0>* list) {
  if (!list) return;
  // Without states this uses the base list. With states, each path uses the stored state number,
  // so 3 gives "_s03.png", and addUnique drops repeats.
  if (stateNumbers.count == 0) {
    HoInventoryItem::collectResources(list);
    return;
  }
  const HoContentConfig config(appOf(content));
  const char* folder = config.text("scenes.paths.inventory", "data/interface/inventory/");
  for (int i = 0; i < stateNumbers.count; i++) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "_s%.2d.png", stateNumbers.data[i]);
    const std::string path = std::string("data/") + (content && content->folder ? content->folder : "") + "/" +
                             folder + (name ? name : "") + suffix;
    list->addUnique(HoApplication::intern(path.c_str()));
  }
}

void HoPlusInventoryItem::open() {
  if (!content) return;
  // Clears the held item first, then runs the scene's on_click_item. It then opens the item scene
  // as a mini-scene with no source element and without transparency.
  content->setHeldItem(nullptr);
  if (itemScene && itemScene->scriptContext)
    itemScene->scriptContext->getFunction(HoApplication::intern("on_click_item"))->call(true, nullptr);
  if (itemScene) content->miniScenes.openMiniScene(itemScene, nullptr, false);
}

// ---- apparatus item -----------------------------------------------------------------------------------

HoAparatusInventoryItem::HoAparatusInventoryItem(HoContent* owner, const char* itemName)
    : HoInventoryItem(owner, itemName, kItemApparatus) {
  // The constructor passes the base-assigned hover pointer as the fallback when the config has no
  // apparatus entry.
  hoverPointer.setNumber(apparatusHoverPointer(content, hoverPointer));
}

// Draws each member of the named HUD group centred on this item's rectangle. Particle instances
// are moved to the centre only for the draw and then put back, so the HUD's own placement is
// unchanged. Pictures are stretched to the element's base size around the centre.
void HoAparatusInventoryItem::drawGroup(const char* groupName, float alpha) {
  HoScene* hud = content ? content->hudScene : nullptr;
  ESceneGroup* group = hud ? hud->findGroup(HoApplication::intern(groupName)) : nullptr;
  if (!group) return;
  const float cx = x + width / 2, cy = y + height / 2;
  for (int i = 0; i < group->members.count; i++) {
    ESceneElement* element = group->members.data[i];
    if (!element) continue;
    if (element->particleInstance) {
      HoParticleSystemInstance* particles = element->particleInstance;
      const float px = particles->positionX, py = particles->positionY;
      particles->positionX = cx;
      particles->positionY = cy;
      particles->draw(alpha, 0, false);
      particles->positionX = px;
      particles->positionY = py;
      continue;
    }
    HoTexture* texture = elementPicture(element);
    if (!texture) continue;
    const float hw = element->baseWidth / 2, hh = element->baseHeight / 2;
    texture->blit(0, 0, texture->width, texture->height, cx - hw, cy - hh, cx + hw, cy + hh, alpha, 0, false, false,
                  0.5f, 0.5f);
  }
  if (HoApplication* application = appOf(content)) application->flushBatch();
}

void HoAparatusInventoryItem::draw(float upscaleSize) {
  const float alpha = visibility * fade * panelAlpha();
  // Order matters: the back group goes under the item picture and the front group over it.
  drawGroup("inventory_aparatus_back", alpha);
  HoInventoryItem::draw(upscaleSize);
  drawGroup("inventory_aparatus_front", alpha);
}

// ---- group item ---------------------------------------------------------------------------------------

HoGroupInventoryItem::HoGroupInventoryItem(HoContent* owner, const char* itemName)
    : HoInventoryItem(owner, itemName, kItemGroup) {
  hoverPointer.setNumber(apparatusHoverPointer(content, hoverPointer));
}

HoGroupInventoryItem::~HoGroupInventoryItem() {
  // Unloads first, so member resources are released while the group lists still hold them.
  HoGroupInventoryItem::unload();
  groups.freeStorage();
  roots.freeStorage();
}

bool HoGroupInventoryItem::isLinkedTo(ESceneElement* root, ESceneElement* element) {
  // Walks the parent chain upward; an element that is the root itself counts as linked.
  for (ESceneElement* e = element; e; e = e->parent)
    if (e == root) return true;
  return false;
}

void HoGroupInventoryItem::sortGroupByZ(ESceneGroup* group) {
  EArray<ESceneElement*, 0>& members = group->members;
  // Insertion sort by z. Equal z values keep their order, so z values 3, 1, 2 become 1, 2, 3 and
  // ties never swap.
  for (int i = 1; i < members.count; i++) {
    ESceneElement* element = members.data[i];
    const float z = numberOf(element->z);
    int j = i - 1;
    while (j >= 0 && numberOf(members.data[j]->z) > z) {
      members.data[j + 1] = members.data[j];
      j--;
    }
    members.data[j + 1] = element;
  }
}

// Rebuilds the lists on each call. When the main group exists it sits at index 0, and piece i sits
// at index i after it.
void HoGroupInventoryItem::collectGroups() {
  groups.count = roots.count = 0;
  HoScene* scene = content ? content->systemScenes.inventoryScene : nullptr;
  if (!scene) return;
  HoApplication* application = appOf(content);
  const char* itemName = name ? name : "";
  auto missingRoot = [&] {
    char text[512];
    std::snprintf(text, sizeof text, "ERROR: Inventory group item %s: Missing element %s_root in group %s", itemName,
                  itemName, itemName);
    if (application) application->reportError(text);
  };
  auto badLink = [&](ESceneElement* element) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "ERROR: Inventory group item %s: Element %s mora biti linkovan za root element u grupi ili neki "
                  "drugi plen koji je linkovan za root",
                  itemName, element->name ? element->name : "");
    if (application) application->reportError(text);
  };
  // The main group shares the item's name and needs "<name>_root". Each member must be the root
  // when it has no parent, or link to the root through its parent chain. Any failure reports an
  // error and leaves both lists empty.
  ESceneGroup* main = scene->findGroup(name);
  if (main) {
    char rootName[160];
    std::snprintf(rootName, sizeof rootName, "%s_root", itemName);
    ESceneElement* root = main->members.find(HoApplication::intern(rootName));
    if (!root) {
      missingRoot();
      return;
    }
    for (int i = 0; i < main->members.count; i++) {
      ESceneElement* element = main->members.data[i];
      const bool ok = element->parent ? isLinkedTo(root, element) : element == root;
      if (!ok) {
        badLink(element);
        return;
      }
    }
    roots.add(root);
    groups.add(main);
  }
  // Pieces "<name>_01" up to totalCount stop at the first missing group. A piece member must be
  // its root or a direct child of it. A failure reports an error and keeps the groups found so
  // far.
  if (!complex) return;
  const int total = roundToInt(numberOf(totalCount));
  int found = 0;
  for (int i = 1; i <= total; i++) {
    char groupName[160], rootName[160];
    std::snprintf(groupName, sizeof groupName, "%s_%.2d", itemName, i);
    ESceneGroup* group = scene->findGroup(HoApplication::intern(groupName));
    if (!group) break;
    std::snprintf(rootName, sizeof rootName, "%s_root_%.2d", itemName, i);
    ESceneElement* root = group->members.find(HoApplication::intern(rootName));
    if (!root) {
      missingRoot();
      return;
    }
    for (int m = 0; m < group->members.count; m++) {
      ESceneElement* element = group->members.data[m];
      if (element != root && element->parent != root) {
        badLink(element);
        return;
      }
    }
    roots.add(root);
    groups.add(group);
    found++;
  }
  // With no piece group found, the item stops behaving as complex.
  if (found == 0) complex = false;
}

void HoGroupInventoryItem::load() {
  HoInventoryItem::load();
  collectGroups();
}

void HoGroupInventoryItem::show() {
  if (shown) return;
  HoInventoryItem::show();
  // Acquires resources for every member of every collected group, after the base show.
  for (int g = 0; g < groups.count; g++)
    for (int i = 0; i < groups.data[g]->members.count; i++) groups.data[g]->members.data[i]->acquireResources();
}

void HoGroupInventoryItem::unload() {
  if (!shown) return;
  HoInventoryItem::unload();
  for (int g = 0; g < groups.count; g++)
    for (int i = 0; i < groups.data[g]->members.count; i++) groups.data[g]->members.data[i]->releaseResources();
}

void HoGroupInventoryItem::layout() {
  HoInventoryItem::layout();
  const HoContentConfig config(appOf(content));
  // Example: width 80 with a 160-wide picture, upscale 1 and u 0.3 gives a scale of 0.5 × 1.3 =
  // 0.65. A zero picture size leaves the scale untouched.
  const float u = config.number("hud.inventory.upscale_size", 0.3f);
  // Re-sorted on every layout, so z changes made by scripts are reflected in draw order.
  for (int g = 0; g < groups.count; g++) sortGroupByZ(groups.data[g]);
  if (content && content->systemScenes.inventoryScene)
    for (int r = 0; r < roots.count; r++) {
      ESceneElement* root = roots.data[r];
      HoTexture* texture = elementPicture(root);
      const float imageW = texture ? texture->width : root->baseWidth;
      const float imageH = texture ? texture->height : root->baseHeight;
      root->x.setNumber(x + width / 2);
      root->y.setNumber(y + height / 2);
      if (imageW > 0) root->sx.setNumber(width / imageW * (upscale * u + 1));
      if (imageH > 0) root->sy.setNumber(height / imageH * (upscale * u + 1));
    }
  for (int g = 0; g < groups.count; g++)
    for (int i = 0; i < groups.data[g]->members.count; i++) {
      ESceneElement* element = groups.data[g]->members.data[i];
      // Every member's highlight follows upscale.
      element->highlight = upscale;
      element->highlightValue.setNumber(upscale);
    }
}

void HoGroupInventoryItem::draw(float) {
  HoScene* scene = content ? content->systemScenes.inventoryScene : nullptr;
  // upscaleSize is not used here. Group 0 is always drawn first.
  if (!scene || groups.count == 0 || roots.count == 0 || !roots.data[0]) return;
  const float alpha = visibility * fade * panelAlpha();
  scene->drawElements(alpha, groups.data[0], true);
  if (!complex) return;
  // Piece i draws group i + 1 only when piecePicked[i] is set. The count is capped by kPieceCount,
  // by totalCount and by the groups actually collected.
  const int total = std::min(kPieceCount, roundToInt(numberOf(totalCount)));
  for (int i = 0; i < total && i + 1 < groups.count; i++)
    if (piecePicked[i]) scene->drawElements(alpha, groups.data[i + 1], true);
}
