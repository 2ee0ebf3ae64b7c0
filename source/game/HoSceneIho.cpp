/*
 * Runs the item bar of an interactive hidden-object scene. initialize reads the bar layout from
 * the content config, makes one hidden item for each "sil_" element, and binds the "iho_" elements
 * as pieces, generating a script task for the first piece of an item found in each scene. Each
 * tick, updateItemBar sorts and renumbers the items, shrinks the shown count as items get used,
 * and slides the bar toward the centre over the configured scroll time. It then places the unused
 * items in slots and calls "iho_finished" once none remain. Resource calls reach owned zoom zones
 * and non-gameplay scenes, and both save formats address items by name.
 */
#include "game/HoSceneIho.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoSaveDocument.h"
#include "SceneObjects/HoSaveStream.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "core/HoStringTable.h"
#include "game/HoContent.h"
#include "game/HoContentConfig.h"
#include "platform/KSystem.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptFunction.h"

namespace {

// Null text never matches, and an empty prefix matches any non-null text.
bool startsWith(const char* text, const char* prefix) {
  return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// A name that can stand in a generated script text: no blank, brace or ';'.
bool isPlainName(const char* text) {
  for (const char* c = text; *c; c++)
    if (static_cast<unsigned char>(*c) <= ' ' || *c == '{' || *c == '}' || *c == ';') return false;
  // The loop accepts an empty string, so emptiness is rejected here.
  return *text != 0;
}

}  // namespace

HoScene* createHoSceneIho(EContent* content) { return new HoSceneIho(content); }

HoSceneIho::HoSceneIho(EContent* owner) : HoScene(owner) {
  kindFlags |= kSceneInteractiveHiddenObject;
  items.setGrowBy(10);
}

HoSceneIho::~HoSceneIho() { items.deleteAll(); }

HoSceneIho* HoSceneIho::of(HoScene* scene) {
  // The downcast is chosen by the virtual hasHiddenObjectItemBar, not a type check; a null scene
  // gives null.
  return scene && scene->hasHiddenObjectItemBar() ? static_cast<HoSceneIho*>(scene) : nullptr;
}

void HoSceneIho::syncBarInfo() {
  barInfo.slotWidth = slotW;
  barInfo.slotHeight = slotH;
  barInfo.padding = padding;
  // The bar's count field carries the tick counter, so items see the current tick through barInfo.
  barInfo.barCount = ticks;
  barInfo.visibleSlots = visibleItems;
  barInfo.blockInput = false;
}

void HoSceneIho::initialize() {
  HoScene::initialize();
  if (scriptContext) {
    onFinished = scriptContext->getFunction(HoApplication::intern("iho_finished"));
    // blockInput keeps the script variable's value and is read again on every updateItemBar tick.
    blockInput = scriptContext->getVariable(HoApplication::intern("#e_block_iho_inventory_input"))->value;
  }
  const HoContentConfig config(HoApplication::instance());
  const float w = screenWidth, h = screenHeight, x0 = screenOffsetX;
  // The default width is half the screen plus both side offsets, e.g. w 1024 and x0 0 give 512.
  barW = config.number("hud.inventory_iho.w", (2 * x0 + w) / 2);
  barH = config.number("hud.inventory_iho.h", 0.2f * h);
  // The configured y is measured up from the bottom edge: h 768, y 0 and the default barH 153.6
  // give barY 614.4.
  barY = h - config.number("hud.inventory_iho.y", 0) - barH;
  const float x = config.number("hud.inventory_iho.x", -1);
  // An x of -1 centres the bar, e.g. (0 + 1024 - 512) / 2 = 256.
  barX = x == -1 ? (2 * x0 + w - barW) / 2 : x;
  padding = config.number("hud.inventory_iho.padding", 10);
  // At least one slot is kept, so the slot width below never divides by zero.
  visibleItems = std::max(1, config.integer("hud.inventory_iho.visible_items", 5));
  shownItems = visibleItems;
  slotW = barW / static_cast<float>(visibleItems);
  slotH = barH;
  scrollStep = 1;
  offset = 0;
  pendingShift = 0;
  ticks = 0;
  finished = false;
  syncBarInfo();
  for (int i = 0; i < elements.count; i++) {
    ESceneElement* element = elements.data[i];
    if (!startsWith(element->name, "sil_")) continue;
    element->visible = 0;
    // Each item gets a pointer to barInfo, so later syncBarInfo calls reach it without being
    // passed again.
    auto* item = new HoInventoryIhoItem(this, element, &barInfo);
    item->slotPosition = 0;
    items.add(item);
  }
  // Binding looks items up by key, so it must follow the loop that creates them.
  bindIhoPieces(this);
}

void HoSceneIho::pieceKey(const char* elementName, char* key, int size) {
  char name[300];
  // Names longer than the buffer are cut short, and a null name gives an empty key.
  std::snprintf(name, sizeof name, "%s", elementName ? elementName : "");
  if (char* underscore = std::strrchr(name, '_')) {
    const char* rest = underscore + 1;
    if (std::strlen(rest) == 2 && std::isdigit(static_cast<unsigned char>(rest[0])) &&
        std::isdigit(static_cast<unsigned char>(rest[1])))
      *underscore = 0;
  }
  // The "iho_" test comes after the digit suffix is cut, and a name without that prefix yields an
  // empty key.
  std::snprintf(key, static_cast<size_t>(size), "%s", startsWith(name, "iho_") ? name + 4 : "");
}

void HoSceneIho::bindIhoPieces(HoScene* scene) {
  if (!scene) return;
  for (int i = 0; i < scene->elements.count; i++) {
    ESceneElement* element = scene->elements.data[i];
    if (!startsWith(element->name, "iho_")) continue;
    char key[300];
    pieceKey(element->name, key, sizeof key);
    if (!*key) continue;
    // Items are found by interned name, so a key absent from the active string table, or no table
    // at all, skips the piece.
    const char* interned = HoStringTable::active() ? HoStringTable::active()->lookup(key) : nullptr;
    HoInventoryIhoItem* item = interned ? items.find(interned) : nullptr;
    if (!item) continue;
    // This check runs before the piece is added, so only the first piece of an item in a given
    // scene compiles a task.
    bool pieceHere = false;
    for (int j = 0; j < item->pieces.count && !pieceHere; j++)
      pieceHere = item->pieces.data[j]->sourceElement && item->pieces.data[j]->sourceElement->scene == scene;
    item->addPiece(element);
    element->inventory.setInventoryItem(item);
    if (pieceHere || !scene->scriptContext) continue;
    char cutName[310];
    std::snprintf(cutName, sizeof cutName, "iho_%s", key);
    // Both names are spliced into script text, where a blank, brace or ';' would change what is
    // compiled.
    if (!isPlainName(item->name) || !isPlainName(cutName)) {
      logError("ERROR: piece %s of scene %s cannot name a script task, none generated", element->name,
                 scene->fullName ? scene->fullName : "");
      continue;
    }
    char text[700];
    // For key "key" and item name N this compiles "task iho_N $iho_key { include
    // task_iho_inventory }".
    std::snprintf(text, sizeof text, "task iho_%s $%s { include task_iho_inventory }", item->name, cutName);
    scene->scriptContext->compileText(text, scene->scriptContext->topLevelBlock, "inline task_inventory", false);
  }
}

void HoSceneIho::sortAndNumber() {
  // The stable sort keeps items with equal order values in their current relative order.
  std::stable_sort(items.data, items.data + items.count, [](HoInventoryIhoItem* a, HoInventoryIhoItem* b) {
    return numberOf(a->indexValue) < numberOf(b->indexValue);
  });
  int order = 0;
  for (int i = 0; i < items.count; i++)
    if (!items.data[i]->isUsed()) items.data[i]->indexValue.setNumber(static_cast<float>(order++));
}

void HoSceneIho::refresh() {
  sortAndNumber();
  for (int i = 0; i < items.count; i++) items.data[i]->load();
}

void HoSceneIho::updateItemBar() {
  // Once finished, nothing runs until unload clears the flag, so "iho_finished" is called once.
  if (finished) return;
  const HoContentConfig config(HoApplication::instance());
  // The scroll time is at least one tick, because it divides the shift below.
  const int scroll = std::max(1, config.integer("hud.inventory_iho.scroll_time", 20));
  ticks++;
  syncBarInfo();
  sortAndNumber();
  int remaining = 0;
  for (int i = 0; i < items.count; i++) {
    if (!items.data[i]->isUsed()) remaining++;
    // Every item's bound elements are emptied each tick, so markItemElements sees only those bound
    // after this point.
    items.data[i]->boundElements.count = 0;
  }
  if (remaining < shownItems) {
    // Each lost item moves the bar half a slot: shown 5, remaining 4 and slotW 102.4 give 51.2, or
    // 2.56 per tick over 20 ticks.
    pendingShift = static_cast<float>(shownItems - remaining) * 0.5f * slotW;
    shownItems = remaining;
    scrollStep = pendingShift / static_cast<float>(scroll);
  }
  if (pendingShift <= 0) {
    // With no shift pending, the offset is set to centre fewer items than slots: visible 5,
    // remaining 3 gives 102.4.
    if (visibleItems > remaining) offset = static_cast<float>(visibleItems - remaining) * 0.5f * slotW;
  } else {
    offset += scrollStep;
    pendingShift -= scrollStep;
  }
  // Input is blocked only while the script variable is a number of at least 1.
  const bool inputAllowed = !(blockInput && blockInput->kind == EValueKind::Number && blockInput->number >= 1);
  // k is the 1-based slot counter, advanced by unused items and by used ones still inside their
  // scroll time.
  int k = 1;
  HoInventoryIhoItem* previous = nullptr;
  for (int i = 0; i < items.count; i++) {
    HoInventoryIhoItem* item = items.data[i];
    const bool used = item->isUsed();
    if (!used && k <= visibleItems) {
      item->place(offset + barX + static_cast<float>(k - 1) * slotW, barY, inputAllowed);
      item->barVisible = true;
    }
    // A used item keeps its place for scroll ticks after its removedIndex, and its x follows the
    // previous counted item's x plus one slot.
    if (!used || item->removedIndex + scroll > ticks) {
      k++;
      if (used)
        item->xValue.setNumber(previous ? numberOf(previous->xValue) + slotW : offset + barX + slotW / 2);
      previous = item;
    }
  }
  // A scene with no items at all finishes on its first tick.
  if (remaining == 0) {
    finished = true;
    if (onFinished) onFinished->call(true, nullptr);
  }
}

void HoSceneIho::drawItemBar() {
  for (int i = 0; i < items.count; i++) items.data[i]->draw(1.0f);
  if (HoApplication* application = HoApplication::instance()) application->flushBatch();
}

void HoSceneIho::markItemElements() {
  for (int i = 0; i < items.count; i++) {
    HoInventoryIhoItem* item = items.data[i];
    // Used items mark nothing; picked items also set pickedItemTarget on their bound elements.
    if (item->isUsed()) continue;
    for (int j = 0; j < item->boundElements.count; j++) {
      ESceneElement* element = item->boundElements.data[j];
      if (!element) continue;
      element->itemTarget = 1;
      if (item->isPicked()) element->pickedItemTarget = 1;
    }
  }
}

EInventoryItem* HoSceneIho::findInventoryItem(const char* name) {
  if (!name || !HoStringTable::active()) return nullptr;
  const char* interned = HoStringTable::active()->lookup(name);
  return interned ? items.find(interned) : nullptr;
}

void HoSceneIho::acquireResources() {
  HoScene::acquireResources();
  if (!content) return;
  for (int i = 0; i < content->scenes.count; i++) {
    HoScene* owned = content->scenes.data[i];
    // Owned scenes that are zoom zones or non-gameplay scenes share this scene's resource
    // lifetime.
    if (owned->ownerScene == this && ((owned->kindFlags & kSceneZoomZone) || !(owned->kindFlags & kSceneGameplay)))
      owned->acquireResources();
  }
}

void HoSceneIho::releaseResources() {
  HoScene::releaseResources();
  if (!content) return;
  for (int i = 0; i < content->scenes.count; i++) {
    HoScene* owned = content->scenes.data[i];
    if (owned->ownerScene == this && ((owned->kindFlags & kSceneZoomZone) || !(owned->kindFlags & kSceneGameplay)))
      owned->releaseResources();
  }
}

void HoSceneIho::unload() {
  HoScene::unload();
  // The held item is cleared before the items are deleted, so the content keeps no pointer to a
  // deleted item.
  if (HoContent* owner = HoContent::of(content))
    for (int i = 0; i < items.count; i++)
      if (owner->heldItem() == items.data[i]) owner->setHeldItem(nullptr);
  items.deleteAll();
  finished = false;
  onFinished = nullptr;
  blockInput = nullptr;
}

bool HoSceneIho::serializeBinary(HoSaveStream* stream) {
  if (!HoScene::serializeBinary(stream)) return false;
  int32_t count = items.count;
  if (!stream->serializeInt(&count)) return false;
  // On read, the saved count must match the items this scene built.
  if (!stream->writing && count != items.count) {
    logError("ERROR: the save of scene %s has %d items, the scene %d", fullName ? fullName : "", count, items.count);
    return false;
  }
  for (int i = 0; i < count; i++) {
    const char* name = stream->writing ? items.data[i]->name : nullptr;
    if (!stream->serializeString(&name)) return false;
    // On read, items are found by the saved name, so the save's order may differ from the current
    // order.
    HoInventoryIhoItem* item = stream->writing ? items.data[i] : (name ? items.find(name) : nullptr);
    if (!item) {
      logError("ERROR: the save of scene %s names no item %s", fullName ? fullName : "", name ? name : "");
      return false;
    }
    if (!item->serializeBinary(stream)) return false;
  }
  return true;
}

bool HoSceneIho::serializeXml(HoSaveDocument* document) {
  if (!HoScene::serializeXml(document)) return false;
  if (document->writing) {
    document->node("IHO_ITEMS", [&] {
      for (int i = 0; i < items.count; i++) document->serializeInventoryItem(items.data[i]);
    });
    return true;
  }
  const pugi::xml_node saved = document->current();
  // Unlike the binary form, XML reading skips unknown names and accepts fewer items.
  for (pugi::xml_node node = saved.child("IHO_ITEMS").first_child(); node; node = node.next_sibling()) {
    const char* name = HoStringTable::active() ? HoStringTable::active()->lookup(node.attribute("name").value()) : nullptr;
    HoInventoryIhoItem* item = name ? items.find(name) : nullptr;
    if (!item) continue;
    document->setCurrent(node);
    if (!item->serializeXml(document)) {
      logError("ERROR: the save of scene %s does not fit item %s", fullName ? fullName : "", item->name);
      // The current node goes back to the scene's node both on failure and at the end, so the
      // caller continues where it was.
      document->setCurrent(saved);
      return false;
    }
  }
  document->setCurrent(saved);
  return true;
}
