// The content's inventory: the items of the list files, the bar's order, scrolling, slide in and out,
// arrows, hovering and taking, and drawing the bar.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoConfiguration.h"
#include "core/HoConfigurationValue.h"
#include "core/HoDisplayState.h"
#include "core/HoResourceManager.h"
#include "game/HoContent.h"
#include "game/HoContentConfig.h"
#include "game/HoInventoryItem.h"
#include "game/HoSceneHo.h"
#include "game/HoSceneIho.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"
#include "platform/KTextFace.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptFunction.h"

namespace {

// Only a number other than 0 counts as set; null, other kinds and 0 do not.
bool isSet(const EValue* value) { return value && value->kind == EValueKind::Number && value->number != 0; }

// Each is tested by its own bit in kindFlags, and a null scene is neither.
bool isHiddenObjectMain(HoScene* scene) { return scene && (scene->kindFlags & kSceneHiddenObject); }
bool isInteractiveMain(HoScene* scene) { return scene && (scene->kindFlags & kSceneInteractiveHiddenObject); }

// A state suffix: '_', 's' and two digits at the end of the name; its number, else -1.
int stateSuffix(const std::string& text) {
  // Needs at least one character before the four-character suffix. For example, "key_s07" gives 7,
  // while "key_s7", "_s07" and "key" give -1.
  const size_t n = text.size();
  if (n < 5) return -1;
  if (text[n - 4] != '_' || text[n - 3] != 's' || !std::isdigit(static_cast<unsigned char>(text[n - 2])) ||
      !std::isdigit(static_cast<unsigned char>(text[n - 1])))
    return -1;
  return (text[n - 2] - '0') * 10 + (text[n - 1] - '0');
}

// The text of a configuration's lines in file order (a line without '=' is a value under the empty key).
void forEachLine(HoConfiguration* configuration, void (*visit)(void*, const char*, const char*), void* user) {
  // A null configuration visits nothing. Null values are skipped, and a null key is passed as "".
  if (!configuration) return;
  for (int i = 0; i < configuration->values.count; i++) {
    HoConfigurationValue* value = configuration->values.data[i];
    if (value) visit(user, value->key ? value->key : "", value->getText());
  }
}

}  // namespace

// ---- hooks --------------------------------------------------------------------------------------------

void HoContent::callInventoryHook(int hook, bool hasArgument, float argument) {
  // Hooks are indexed 0 to 12. An index outside that range or an unset hook does nothing.
  HoScriptFunction* function = hook >= 0 && hook < 13 ? inventoryFunctions[hook] : nullptr;
  if (!function) return;
  // With an argument, the function gets one number. Without one it is called with call(true,
  // nullptr).
  if (hasArgument) {
    const EValue value = EValue::makeNumber(argument);
    function->callWithArgument(&value);
  } else {
    function->call(true, nullptr);
  }
}

// ---- the list files -----------------------------------------------------------------------------------

namespace {

// Items a content's list may make; the lines after them are not read.
constexpr int kMaxInventoryItems = 4096;

// State shared by every readInventoryLine call over a single list file. full latches once the item
// cap is reached.
struct InventoryReader {
  HoContent* content = nullptr;
  const char* folder = "";
  std::string inventoryFolder;
  HoConfiguration* counts = nullptr;  // "inventory_num.cfg", with lazy loading only
  std::string listPath;
  bool full = false;
};

// A line "name:group" makes a group item, and any other "name:..." makes an aparatus item. A line
// without a colon makes a plus item when the item folder has a scene file, and otherwise a plain
// item. Each new item is added to the content and bound to a global "#^name" variable.
void readInventoryLine(void* user, const char* key, const char* text) {
  auto* reader = static_cast<InventoryReader*>(user);
  HoContent* content = reader->content;
  // A line without '=' is a value under the empty key; a line with one is read whole again.
  std::string line = key[0] ? std::string(key) + "=" + text : std::string(text);
  // Comment lines (starting with ';'), empty lines and every line after the cap are ignored.
  if (line.empty() || line[0] == ';' || reader->full) return;
  // The error is logged once, because full then stops all later lines before this check.
  if (content->inventoryItems.count >= kMaxInventoryItems) {
    logError("ERROR: %s: more than %d inventory items, the rest not read", reader->listPath.c_str(),
               kMaxInventoryItems);
    reader->full = true;
    return;
  }
  HoInventoryItem* item = nullptr;
  std::string itemName;
  const size_t colon = line.find(':');
  if (colon != std::string::npos) {
    itemName = line.substr(0, colon);
    // Only the exact suffix ":group" makes a group item. For example, "bag:group" does, but
    // "bag:groups" makes an aparatus item.
    if (line.substr(colon) == ":group")
      item = new HoGroupInventoryItem(content, itemName.c_str());
    else
      item = new HoAparatusInventoryItem(content, itemName.c_str());
  } else {
    // The state suffix is dropped from the name, so "key_s03" looks for data/<folder>/<inventory
    // folder>key/key.sceneb, and then for key.scene.
    const int state = stateSuffix(line);
    itemName = state >= 0 ? line.substr(0, line.size() - 4) : line;
    const std::string folder = std::string("data/") + reader->folder + "/" + reader->inventoryFolder + itemName;
    std::string scenePath = folder + "/" + itemName + ".sceneb";
    if (!HoInventoryItem::dataFileExists(scenePath.c_str())) scenePath = folder + "/" + itemName + ".scene";
    if (HoInventoryItem::dataFileExists(scenePath.c_str())) {
      // Later state lines of an item already made only add their state number. For example,
      // "key_s01" then "key_s02" give one plus item with states 1 and 2.
      HoInventoryItem* existing = content->findInventoryItem(HoApplication::intern(itemName.c_str()));
      if (existing) {
        if (state >= 0 && existing->kind == kItemPlus) static_cast<HoPlusInventoryItem*>(existing)->stateNumbers.add(state);
        return;
      }
      // An item with states is always made under its "_s01" name, whichever state line came first.
      auto* plus = new HoPlusInventoryItem(content, state >= 0 ? (itemName + "_s01").c_str() : itemName.c_str());
      // A plus item whose scene did not load is dropped, and no variable is bound for it.
      if (!plus->itemScene) {
        delete plus;
        return;
      }
      if (state >= 0) plus->stateNumbers.add(state);
      item = plus;
    } else {
      // Without a scene the plain item keeps the whole line as its name, so "coin_s01" stays
      // "coin_s01".
      itemName = line;
      item = new HoInventoryItem(content, itemName.c_str(), kItemPlain);
    }
  }
  content->inventoryItems.add(item);
  if (HoScriptContext* global = content->scriptState.globalContext) {
    std::string variable = "#^" + itemName;
    // Variable names are cut to 99 characters before interning.
    if (variable.size() > 99) variable.resize(99);
    global->getVariable(HoApplication::intern(variable.c_str()))->value->setInventoryItem(item);
  }
  // Under lazy loading, counts come from inventory_num.cfg. A missing entry counts 1, and an item
  // with more than 1 is complex. For example, an entry of 3 gives max and total 3.
  if (content->lazyLoad > 0) {
    HoConfiguration* counts = reader->counts;
    const HoConfigurationValue* value = counts ? counts->find(HoApplication::intern(itemName.c_str())) : nullptr;
    const int n = value ? value->integer : 1;
    item->maxCount.setNumber(static_cast<float>(n));
    item->totalCount.setNumber(static_cast<float>(n));
    item->complex = n > 1;
  }
}

}  // namespace

// With folder "game" and the default inventory folder, the list read is
// "data/game/data/inventory/inventory.cfg". Without an application or resource manager nothing
// loads.
void HoContent::loadInventory() {
  HoApplication* app = application;
  if (!app || !app->resourceManager) return;
  const HoContentConfig config(app);
  InventoryReader reader;
  reader.content = this;
  reader.folder = folder ? folder : "";
  reader.inventoryFolder = config.text("scenes.paths.inventory", "data/inventory/");
  reader.counts = nullptr;
  const std::string base = std::string("data/") + reader.folder + "/" + reader.inventoryFolder;
  reader.listPath = base + "inventory.cfg";
  inventoryList = HoApplication::intern(reader.listPath.c_str());
  KResourceInfo info;
  char fullPath[260];
  // inventoryListExists is 1 only when the list path names an existing file, not a folder.
  inventoryListExists = queryResource(makeDataPath(inventoryList, fullPath), &info) && !info.isFolder ? 1 : 0;
  HoConfiguration* list =
      app->resourceManager->getConfiguration(HoApplication::intern((base + "inventory.cfg").c_str()), true);
  // The counts file is only read when lazy loading is on, and countsFromFile then records that.
  if (lazyLoad > 0) {
    countsFromFile = 1;
    reader.counts =
        app->resourceManager->getConfiguration(HoApplication::intern((base + "inventory_num.cfg").c_str()), true);
  }
  forEachLine(list, readInventoryLine, &reader);
}

void HoContent::prepareInventoryItems() {
  // With no items, visibleItems keeps its previous value.
  if (inventoryItems.count == 0) return;
  const HoContentConfig config(application);
  // The bar shows 8 items unless the configuration says otherwise.
  hud.visibleItems = config.integer("hud.inventory.visible_items", 8);
  for (int i = 0; i < inventoryItems.count; i++) HoInventoryItem::of(inventoryItems.data[i])->load();
  // Hover hooks are filled in only when the inventory scene has a script context.
  if (!inventoryScene || !inventoryScene->scriptContext) return;
  HoScriptContext* script = inventoryScene->scriptContext;
  const struct {
    EValue HoInventoryItem::*cell;
    const char* function;
  } kHooks[] = {{&HoInventoryItem::onHover, "s_inventory_item_hover"},
                {&HoInventoryItem::onHovering, "s_inventory_item_hovering"},
                {&HoInventoryItem::onMouseOut, "s_inventory_item_mouse_out"}};
  // Each hover, hovering and mouse-out cell an item has not set to a function gets the inventory
  // script's function of the fixed name.
  for (int i = 0; i < inventoryItems.count; i++) {
    HoInventoryItem* item = HoInventoryItem::of(inventoryItems.data[i]);
    for (const auto& hook : kHooks)
      if (!(item->*hook.cell).asFunction())
        (item->*hook.cell).setPointer(EValueKind::Function, script->getFunction(HoApplication::intern(hook.function)));
  }
}

// ---- the bar's order ----------------------------------------------------------------------------------

namespace {

// Publishes the bar's item count to the global "##inventory_items", so scripts can read it.
void setItemsCount(HoContent* content) {
  if (HoScriptContext* global = content->scriptState.globalContext)
    global->getVariable(HoApplication::intern("##inventory_items"))
        ->value->setNumber(static_cast<float>(content->inventoryBar.count));
}

}  // namespace

void HoContent::addToInventoryBar(HoInventoryItem* item) {
  if (!item) return;
  // Items already on the bar, used items and interactive items are not added. Instead, each
  // complex bar item whose total rounds above 0 is marked unsettled, with relayout cleared.
  if (item->slot >= 0 || item->isUsed() || item->kind == kItemInteractive) {
    for (int i = 0; i < inventoryBar.count; i++) {
      HoInventoryItem* other = inventoryBar.data[i];
      if (other->complex && roundToInt(numberOf(other->totalCount)) > 0) {
        other->settled = false;
        other->relayout = false;
      }
    }
    return;
  }
  inventoryBar.add(item);
  // A new item always takes the last slot, and its position starts there.
  item->slot = inventoryBar.count - 1;
  item->slotPosition = static_cast<float>(item->slot);
  // Every earlier item must lay out again.
  for (int i = 0; i < inventoryBar.count - 1; i++) {
    inventoryBar.data[i]->relayout = true;
    inventoryBar.data[i]->settled = false;
  }
  // A simple item is settled at once. A complex one is settled only when its total rounds below 1.
  item->settled = item->complex ? roundToInt(numberOf(item->totalCount)) < 1 : true;
  item->layout();
  setItemsCount(this);
}

void HoContent::removeFromInventoryBar(HoInventoryItem* item) {
  if (!item || item->slot < 0) return;
  const int removed = item->slot;
  // Later items shift one slot left, and their slot numbers are rewritten below.
  for (int i = removed; i + 1 < inventoryBar.count; i++) inventoryBar.data[i] = inventoryBar.data[i + 1];
  inventoryBar.count--;
  hud.lastRemovedSlot = removed;
  for (int i = 0; i < inventoryBar.count; i++) inventoryBar.data[i]->slot = i;
  // Scrolls back one step when the window would pass the shortened bar. For example, with 8
  // visible, 9 items left and slot 3 removed, 11 > 9, so a target of 1 becomes 0.
  if (hud.visibleItems + removed > inventoryBar.count && hud.scrollTarget > 0) hud.scrollTarget--;
  // A slot of -1 marks an item as off the bar. Both addToInventoryBar and this method check it.
  item->slot = -1;
  for (int i = 0; i < inventoryBar.count; i++) {
    inventoryBar.data[i]->relayout = true;
    inventoryBar.data[i]->settled = false;
  }
  setItemsCount(this);
}

// ---- scrolling ----------------------------------------------------------------------------------------

void HoContent::updateInventoryScrolling() {
  // Only main scenes that are not hidden-object scenes scroll here. Interactive ones update their
  // own item bar instead.
  if (mainScene && !isHiddenObjectMain(mainScene)) {
    if (isInteractiveMain(mainScene)) {
      if (HoSceneIho* interactive = HoSceneIho::of(mainScene)) interactive->updateItemBar();
      return;
    }
    const HoContentConfig config(application);
    // The default speed is 0.04 slots per tick.
    const float speed = config.number("hud.inventory.scroll_speed", 0.04f);
    // A reveal request moves the window just enough to show the item. For example, with 8 visible,
    // a target of 0 and the item in slot 10, the target becomes 3.
    if (HoInventoryItem* item = hud.revealItem) {
      int target = hud.scrollTarget;
      if (item->slot < hud.scrollTarget)
        target = item->slot;
      else if (item->slot >= hud.scrollTarget + hud.visibleItems)
        target = item->slot - hud.visibleItems + 1;
      if (target != hud.scrollTarget) {
        // A reveal scrolls at 0.025 per slot of distance, so a jump of 3 slots moves 0.075 per
        // tick. A speed of 0 or less keeps the old step.
        if (speed > 0) hud.scrollStep = static_cast<float>(std::abs(target - hud.scrollTarget)) * 0.025f;
        hud.scrollTarget = target;
      }
      HoScriptFunction* hook = inventoryFunctions[kHookPickItem];
      // The pick hook runs only when it is defined. "##picked_inventory" holds the item just for
      // the call. The argument is the item's position relative to the window.
      if (hook && hook->isDefined.kind == EValueKind::Number && hook->isDefined.number != 0) {
        EValue* picked = globalValue("##picked_inventory");
        if (picked) picked->setInventoryItem(item);
        callInventoryHook(kHookPickItem, true, item->slotPosition - static_cast<float>(hud.scrollTarget));
        if (picked) picked->clear();
      }
      hud.revealItem = nullptr;
    }
    // A step of 0 or less makes the position jump straight to the target.
    const float step = hud.scrollStep > 0 ? hud.scrollStep : speed;
    hud.scrollTarget = std::max(0, hud.scrollTarget);
    const float target = static_cast<float>(hud.scrollTarget);
    // scrollStep is cleared once the target is reached, so later scrolls go back to the configured
    // speed.
    if (hud.scrollPosition == target) {
      hud.scrollStep = 0;
    } else if (step <= 0) {
      hud.scrollPosition = target;
    } else if (hud.scrollPosition < target) {
      hud.scrollPosition = std::min(target, hud.scrollPosition + step);
    } else {
      hud.scrollPosition = std::max(target, hud.scrollPosition - step);
    }
    // The scrolling hook fires on every tick the position is still moving.
    if (hud.scrollPosition != target) callInventoryHook(kHookScrolling, true, hud.scrollPosition);
    if (inventoryIndexValue) inventoryIndexValue->setNumber(hud.scrollPosition);
    for (int i = 0; i < inventoryBar.count; i++) inventoryBar.data[i]->layout();
  }
  // The inventory scene is refreshed and updated every tick, whatever kind the main scene is, and
  // also when there is none.
  if (inventoryScene) {
    inventoryScene->refreshTracks();
    inventoryScene->update();
  }
}

// ---- slide --------------------------------------------------------------------------------------------

bool HoContent::isPointerInInventoryZone() {
  // Tests for a band at the bottom of the screen, with c pixels of margin left and right. Separate
  // in and out ranges apply only when both are set. For example, hidden on a 1024×768 screen with
  // defaults, x must be in (150, 874] and y in [728, 768).
  const HoContentConfig config(application);
  const float inRange = config.number("hud.inventory.x_range_in", 0);
  const float outRange = config.number("hud.inventory.x_range_out", 0);
  float c = config.number("hud.inventory.x_range", 150);
  if (inRange > 0 && outRange > 0) c = hud.slideState != HoContentHud::kHidden ? outRange : inRange;
  const float yRange = hud.slideState != HoContentHud::kHidden ? config.number("hud.inventory.y_range_out", 140)
                                                               : config.number("hud.inventory.y_range_in", 40);
  const float width = screenWidth, height = static_cast<float>(screenHeight);
  return c < pointer.x && pointer.x <= width - c && height - yRange <= pointer.y && pointer.y < height;
}

void HoContent::moveInventoryPanel(int32_t from, int32_t to) {
  // While the override value is set, the panels stay where scripts put them.
  if (isSet(overrideInventoryAnimValue)) return;
  for (ESceneElement* panel : {inventoryBackground, hudInventoryBackground})
    if (panel) panel->animate(1, from, to, false, nullptr);
}

bool HoContent::isItemFlying() {
  for (int i = 0; i < hud.runningPickings.count; i++) {
    const HoPickingAnimation* record = hud.runningPickings.data[i];
    // A flight counts only while it has not finished and still carries an item.
    if (record->kind != HoPickingAnimation::kFinished && record->item) return true;
  }
  return false;
}

void HoContent::updateInventorySlide() {
  // Bound elements are cleared on every step, even when the override stops the rest.
  for (int i = 0; i < inventoryItems.count; i++) inventoryItems.data[i]->boundElements.count = 0;
  if (isSet(overrideInventoryAnimValue)) return;
  if (hud.keepShownTicks > 0) hud.keepShownTicks--;
  if (hud.slideoutTicks > 0) hud.slideoutTicks--;
  HoScene* active = getActiveScene();
  if (!active) return;
  const HoContentConfig config(application);
  const bool flying = isItemFlying();
  const bool inZone = isPointerInInventoryZone();
  const EValue* disableValue = active->scriptContext
                                   ? active->scriptContext->getVariable(HoApplication::intern("#disable_inventory"))->value
                                   : nullptr;
  // A positive "#disable_inventory" in the active scene stops the bar from hiding, and from being
  // held open by the pointer zone.
  const bool disabled = disableValue && disableValue->kind == EValueKind::Number && disableValue->number > 0;
  bool wanted;
  // Hidden-object and interactive main scenes always want the bar shown.
  if (isHiddenObjectMain(mainScene) || isInteractiveMain(mainScene)) {
    wanted = true;
  } else {
    bool zoneHold = false;
    const bool hudAllowed = mainScene && !isSet(&mainScene->noHud) && !isSet(&active->noInventory);
    if (hudAllowed && !disabled) {
      // While no script is waiting, the pointer in the zone rearms the hold to timeout × 100
      // ticks. The default of 1 gives 100 ticks.
      if (!scriptState.waiting && inZone)
        hud.slideoutTicks = roundToInt(config.number("hud.inventory.slideout_timeout", 1) * 100);
      zoneHold = hud.slideoutTicks > 0;
    }
    const bool forced = forceInventoryValue && forceInventoryValue->kind == EValueKind::Number &&
                        roundToInt(forceInventoryValue->number) > 0;
    wanted = flying || forced || hud.keepShownTicks > 0 || zoneHold;
  }
  // The panel moves between the negated offsets: by default, from -70 up to 0 to show it and back
  // to hide it.
  const int from = config.integer("hud.inventory.animate_from", 70);
  const int to = config.integer("hud.inventory.animate_to", 0);
  auto panelPlays = [this] { return inventoryBackground && inventoryBackground->animateActive; };
  if (hud.slideState == HoContentHud::kHidden && wanted) {
    hud.slideState = HoContentHud::kAppearing;
    callInventoryHook(kHookSlideIn, false, 0);
    moveInventoryPanel(-from, -to);
    // Without a background panel nothing animates, so the state jumps straight to shown.
    if (!inventoryBackground) hud.slideState = HoContentHud::kShown;
  }
  if (hud.slideState == HoContentHud::kAppearing && !panelPlays()) hud.slideState = HoContentHud::kShown;
  // Hiding waits one step. A countdown of 1 hides the bar on the next step unless the pointer is
  // back in the zone. While disabled, it runs down to 0 without hiding and is armed again.
  if (hud.slideState == HoContentHud::kShown && !wanted && hud.hideCountdown == 0) hud.hideCountdown = 1;
  if (hud.hideCountdown > 0) {
    if (inZone) {
      hud.hideCountdown = 0;
    } else {
      const int was = hud.hideCountdown--;
      if (was == 1 && !disabled) {
        hud.slideState = HoContentHud::kHiding;
        callInventoryHook(kHookSlideOut, false, 0);
        moveInventoryPanel(-to, -from);
        if (!inventoryBackground) hud.slideState = HoContentHud::kHidden;
      }
    }
  }
  // The bar counts as hidden only when the panel's animation has stopped.
  if (hud.slideState == HoContentHud::kHiding && !panelPlays()) hud.slideState = HoContentHud::kHidden;
}

// ---- arrows, fades, reset -----------------------------------------------------------------------------

void HoContent::updateInventoryArrows() {
  // Both arrows start each step hidden and unclickable. They are shown again only when scrolling
  // has settled and a non-hidden-object main scene shows the inventory with its HUD.
  HoScriptContext* global = scriptState.globalContext;
  auto call = [global](const char* functionName) {
    if (global) global->getFunction(HoApplication::intern(functionName))->call(true, nullptr);
  };
  if (hudInventoryLeft) {
    hudInventoryLeft->clickable = 0;
    call("hide_left_arrow");
  }
  if (hudInventoryRight) {
    hudInventoryRight->clickable = 0;
    call("hide_right_arrow");
  }
  if (hud.scrollPosition != static_cast<float>(hud.scrollTarget) || !mainScene || isSet(&mainScene->noHud) ||
      isHiddenObjectMain(mainScene) || !mainScene->showsInventory())
    return;
  // The left arrow appears when the window is past the first slot. The right arrow appears when
  // items lie beyond it. For example, with 10 items, 8 visible and a target of 2, no right arrow
  // is shown.
  if (hud.scrollTarget > 0) {
    if (hudInventoryLeft) hudInventoryLeft->clickable = 1;
    call("show_left_arrow");
  }
  if (hud.visibleItems + hud.scrollTarget < inventoryBar.count) {
    if (hudInventoryRight) hudInventoryRight->clickable = 1;
    call("show_right_arrow");
  }
}

void HoContent::updateItemFades() {
  for (int i = 0; i < inventoryItems.count; i++) {
    HoInventoryItem* item = HoInventoryItem::of(inventoryItems.data[i]);
    // Picked, unused items fade toward 1 and all others toward 0, by 0.02 per call, so a full fade
    // takes 50 calls.
    item->fadeTarget = item->isPicked() && !item->isUsed() ? 1 : 0;
    const float target = static_cast<float>(item->fadeTarget);
    item->fade = item->fade < target ? std::min(target, item->fade + 0.02f) : std::max(target, item->fade - 0.02f);
  }
}

void HoContent::resetInventoryBar() {
  const bool hiddenObject = isHiddenObjectMain(mainScene);
  if (hudScene)
    for (int i = 0; i < hudScene->elements.count; i++) {
      ESceneElement* element = hudScene->elements.data[i];
      const char* elementName = element->name ? element->name : "";
      // Elements named "_ho_hud_..." are shown only in hidden-object scenes, and "_hud_..." ones
      // only outside them. Other elements keep their visibility.
      if (std::strncmp(elementName, "_ho_hud_", 8) == 0)
        element->visible = hiddenObject ? 1 : 0;
      else if (std::strncmp(elementName, "_hud_", 5) == 0)
        element->visible = hiddenObject ? 0 : 1;
    }
  if (pickupBack) pickupBack->visible = 0;
  if (pickupFront) pickupFront->visible = 0;
  // Under the override, element visibility is still reset but the slide state and panels are left
  // alone.
  if (isSet(overrideInventoryAnimValue)) return;
  const bool forced = forceInventoryValue && forceInventoryValue->kind == EValueKind::Number &&
                      roundToInt(forceInventoryValue->number) > 0;
  hud.slideState = hiddenObject || forced ? HoContentHud::kShown : HoContentHud::kHidden;
  hud.hideCountdown = hud.keepShownTicks = hud.slideoutTicks = 0;
  const HoContentConfig config(application);
  // from equals to here, so the panel snaps to its shown or hidden offset without animating.
  const int t = hud.slideState == HoContentHud::kShown ? -config.integer("hud.inventory.animate_to", 0)
                                                       : -config.integer("hud.inventory.animate_from", 70);
  moveInventoryPanel(t, t);
}

// ---- hovering and taking ------------------------------------------------------------------------------

void HoContent::processInventoryBarInput(ESceneElement* clickedNow) {
  // Arrow clicks scroll in every kind of scene, before the hidden-object checks below.
  if (clickedNow && (clickedNow == hudInventoryLeft || clickedNow == hudInventoryRight)) {
    hideItemTooltip();
    callInventoryHook(kHookScroll, false, 0);
    if (clickedNow == hudInventoryLeft) {
      hud.scrollTarget = std::max(0, hud.scrollTarget - 1);
      if (hud.scrollTarget == 0) callInventoryHook(kHookScrollBegin, false, 0);
    } else {
      // The target is capped at count − visible. For example, with 12 items and 8 visible it stops
      // at 4, where the end hook fires. With fewer items than visible it stays at 0.
      hud.scrollTarget = std::max(0, std::min(inventoryBar.count - hud.visibleItems, hud.scrollTarget + 1));
      if (hud.scrollTarget + hud.visibleItems == inventoryBar.count) callInventoryHook(kHookScrollEnd, false, 0);
    }
  }
  // Hidden-object and interactive main scenes take no bar input here.
  if (isHiddenObjectMain(mainScene) || isInteractiveMain(mainScene)) return;
  HoScene* active = getActiveScene();
  if (active && active->scriptContext) {
    const EValue* block = active->scriptContext->getVariable(HoApplication::intern("#block_inventory_item_input"))->value;
    if (isSet(block)) return;
  }
  const bool onScreen = pointer.x >= 0 && pointer.x < screenWidth && pointer.y >= 0 &&
                        pointer.y < static_cast<float>(screenHeight);
  // The bar takes hovers only while it is appearing or shown (or overridden), with the pointer on
  // screen over the background panel.
  const bool live = (hud.slideState == HoContentHud::kAppearing || hud.slideState == HoContentHud::kShown ||
                     isSet(overrideInventoryAnimValue)) &&
                    onScreen && inventoryBackground && inventoryBackground->hitTest(pointer.x, pointer.y);
  hud.barHovered = false;
  if (live) {
    for (int i = 0; i < inventoryBar.count; i++) {
      HoInventoryItem* item = inventoryBar.data[i];
      // Item rectangles are half-open, so on a shared edge the right or lower item gets the
      // pointer.
      if (!(pointer.x >= item->x && pointer.x < item->x + item->width && pointer.y >= item->y &&
            pointer.y < item->y + item->height))
        continue;
      if (!item->isUsed() && item->visibility != 0) {
        hud.hoveredItem = item;
        hud.barHovered = true;
        // Hovering an item sets hoverFrozen on every bar item.
        for (int j = 0; j < inventoryBar.count; j++) inventoryBar.data[j]->hoverFrozen = true;
        // Only a picked item that is not in flight can become the take candidate.
        if (item->isPicked() && item->flightCount == 0) hud.takeCandidate = item;
      }
      break;
    }
  }
  if (!pointer.clicked) return;
  if (HoInventoryItem* candidate = hud.takeCandidate) {
    // Clicking the held item again puts it back and ends the click.
    if (candidate == heldItem()) {
      setHeldItem(nullptr);
      return;
    }
    // A scene element taken earlier is untaken before the bar item is held.
    if (takenElement) {
      takenElement->untake();
      takenElement = nullptr;
    }
    setHeldItem(candidate);
    if (HoScriptFunction* hook = inventoryFunctions[kHookTakeItem]) {
      const EValue value = EValue::makeInventoryItem(candidate);
      hook->callWithArgument(&value);
    }
    // A plus item opens on being taken unless its disableScene value is set.
    if (candidate->kind == kItemPlus) {
      auto* plus = static_cast<HoPlusInventoryItem*>(candidate);
      if (!isSet(&plus->disableSceneValue)) plus->open();
    }
  } else if (live) {
    setHeldItem(nullptr);
  }
}

// ---- drawing ------------------------------------------------------------------------------------------

void HoContent::drawInventoryBar() {
  // Batched drawing is flushed before the bar so the bar draws above the scenes.
  if (application) application->flushBatch();
  if (isHiddenObjectMain(mainScene)) {
    if (HoSceneHo* hidden = HoSceneHo::of(mainScene)) hidden->drawHoList();
    return;
  }
  if (isInteractiveMain(mainScene)) {
    if (HoSceneIho* interactive = HoSceneIho::of(mainScene)) interactive->drawItemBar();
    drawPickingAnimations();
    return;
  }
  for (int i = 0; i < inventoryBar.count; i++) {
    HoInventoryItem* item = inventoryBar.data[i];
    // Hover particles are drawn and flushed before the items, so they sit underneath them.
    if (item->hoverParticles) item->hoverParticles->draw(1, 0, false);
  }
  if (application) application->flushBatch();
  const HoContentConfig config(application);
  const float upscaleSize = config.number("hud.inventory.upscale_size", 0.3f);
  KTextFace* face = application ? application->getFont(config.integer("hud.inventory.font", 0)) : nullptr;
  // The panel's alpha dims the counter text together with the panel.
  const float panel = inventoryBackground && inventoryBackground->alpha.kind == EValueKind::Number
                          ? inventoryBackground->alpha.number
                          : 1.0f;
  for (int i = 0; i < inventoryBar.count; i++) {
    HoInventoryItem* item = inventoryBar.data[i];
    // The held item is drawn at the pointer rather than in its slot.
    if (item == heldItem()) continue;
    const HoPickingAnimation* flight = nullptr;
    for (int f = 0; f < hud.runningPickings.count && !flight; f++)
      if (hud.runningPickings.data[f]->item == item && hud.runningPickings.data[f]->kind != 0)
        flight = hud.runningPickings.data[f];
    // An item in a running flight keeps drawing in its slot only when it still has a count above 0
    // and is not flying back to the slot.
    if (!flight || (roundToInt(item->getCount()) > 0 && flight->kind != HoPickingAnimation::kBackToSlot))
      item->draw(upscaleSize);
    const float alpha = item->visibility * item->fade;
    // Counters appear only for items whose total rounds above 1, while they are visible and a font
    // is available.
    if (!face || roundToInt(numberOf(item->totalCount)) <= 1 || !(alpha > 0) || !application) continue;
    char text[32];
    // For example, 2 of 5 left gives "2/5".
    std::snprintf(text, sizeof text, "%d/%d", roundToInt(item->getCount()), roundToInt(numberOf(item->maxCount)));
    const float white[4] = {1, 1, 1, panel * alpha};
    const float black[4] = {0, 0, 0, panel * alpha};
    // The counter sits near the item's lower right corner: x + width − 3 and y + height − 23,
    // rounded, plus the configured offsets.
    const float tx = static_cast<float>(roundToInt(item->width + item->x - 3)) +
                     config.number("hud.inventory.num.counter.x", 0);
    const float ty = static_cast<float>(roundToInt(item->height + item->y - 23)) +
                     config.number("hud.inventory.num.counter.y", 0);
    application->drawTextOutlined(face, text, 2, tx, ty, black, white);
  }
  // Flights are drawn last, above every slot and counter.
  drawPickingAnimations();
}
