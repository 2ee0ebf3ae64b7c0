// The inventory bar of a content: the items of the list files, the bar's order, scrolling, slide in and
// out, arrows, hovering and taking, and drawing the bar.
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
#include "game/HoInventoryBar.h"
#include "game/HoInventoryItem.h"
#include "game/HoSceneHo.h"
#include "game/HoSceneIho.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"
#include "platform/KTextFace.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptFunction.h"

namespace {

// True only for a number value that is nonzero; a null pointer or a value of any other kind counts
// as unset.
bool isSet(const EValue* value) { return value && value->kind == EValueKind::Number && value->number != 0; }

// A null scene is neither kind, so callers can pass the main scene without checking it first.
bool isHiddenObjectMain(HoScene* scene) { return scene && (scene->kindFlags & kSceneHiddenObject); }
bool isInteractiveMain(HoScene* scene) { return scene && (scene->kindFlags & kSceneInteractiveHiddenObject); }

// A state suffix: '_', 's' and two digits at the end of the name; its number, else -1.
int stateSuffix(const std::string& text) {
  const size_t n = text.size();
  // Five characters are the minimum, so at least one name character stands before the suffix;
  // "_s01" alone gives -1.
  if (n < 5) return -1;
  if (text[n - 4] != '_' || text[n - 3] != 's' || !std::isdigit(static_cast<unsigned char>(text[n - 2])) ||
      !std::isdigit(static_cast<unsigned char>(text[n - 1])))
    return -1;
  // For "lamp_s03" the last two characters are '0' and '3', giving 0 * 10 + 3 = 3.
  return (text[n - 2] - '0') * 10 + (text[n - 1] - '0');
}

// The text of a configuration's lines in file order (a line without '=' is a value under the empty key).
void forEachLine(HoConfiguration* configuration, void (*visit)(void*, const char*, const char*), void* user) {
  // A null configuration visits no lines.
  if (!configuration) return;
  for (int i = 0; i < configuration->values.count; i++) {
    HoConfigurationValue* value = configuration->values.data[i];
    // Null entries are skipped, and a null key is passed as an empty string, so the visitor never
    // gets a null key.
    if (value) visit(user, value->key ? value->key : "", value->getText());
  }
}

}  // namespace

// Frees only the array's storage; the items it points to are not deleted here.
HoInventoryBar::~HoInventoryBar() { bar.freeStorage(); }

// ---- binding ------------------------------------------------------------------------------------------

void HoInventoryBar::bindHooks(HoScriptContext* global) {
  // The order matches InventoryHook, so kHookTakeItem (0) finds "on_take_inventory_item" and
  // kHookSlideOut (11) finds "on_inventory_slideout"; the thirteenth entry has no enum name.
  static const char* const kInventoryHooks[13] = {
      "on_take_inventory_item",     "on_pick_inventory_item", "on_picked_inventory_item", "on_inventory_scrolling",
      "on_use_inventory",           "on_diary_picked",        "on_hover_inventory_item",  "on_scroll_inventory",
      "on_scroll_inventory_begin",  "on_scroll_inventory_end", "on_inventory_slidein",    "on_inventory_slideout",
      "on_untake_element"};
  // Each slot holds whatever the global script returns for the name; callInventoryHook skips a
  // null slot.
  for (int i = 0; i < 13; i++) inventoryFunctions[i] = global->getFunction(HoApplication::intern(kInventoryHooks[i]));
}

void HoInventoryBar::bindPanels(ESceneElement* background, ESceneElement* hudBackground, ESceneElement* left,
                                ESceneElement* right) {
  inventoryBackground = background;
  if (inventoryBackground) {
    // A position that is not a number counts as 0.
    const float originX = inventoryBackground->x.kind == EValueKind::Number ? inventoryBackground->x.number : 0;
    const float originY = inventoryBackground->y.kind == EValueKind::Number ? inventoryBackground->y.number : 0;
    // Position is the panel's centre, so the edges are half a size away: x 400 with width 200
    // gives a left edge of 300.
    panelLeft = originX - inventoryBackground->baseWidth / 2;
    panelTop = originY - inventoryBackground->baseHeight / 2;
  }
  hudInventoryBackground = hudBackground;
  hudInventoryLeft = left;
  hudInventoryRight = right;
}

void HoInventoryBar::bindGlobals(EValue* overrideAnimation, EValue* index, EValue* force) {
  // The pointers are kept, not the numbers, so the bar reads the script's current values on every
  // tick.
  overrideInventoryAnimValue = overrideAnimation;
  inventoryIndexValue = index;
  forceInventoryValue = force;
}

// ---- hooks --------------------------------------------------------------------------------------------

void HoInventoryBar::callInventoryHook(int hook, bool hasArgument, float argument) {
  // An index outside 0..12, or a hook the script does not define, makes the call do nothing.
  HoScriptFunction* function = hook >= 0 && hook < 13 ? inventoryFunctions[hook] : nullptr;
  if (!function) return;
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

// State shared by every line callback of one list file.
struct InventoryReader {
  HoContent* content = nullptr;
  const char* folder = "";
  std::string inventoryFolder;
  HoConfiguration* counts = nullptr;  // "inventory_num.cfg", with lazy loading only
  std::string listPath;
  // Set once the item limit is reached, so the error is logged once and later lines are ignored.
  bool full = false;
};

void readInventoryLine(void* user, const char* key, const char* text) {
  auto* reader = static_cast<InventoryReader*>(user);
  HoContent* content = reader->content;
  // A line without '=' is a value under the empty key; a line with one is read whole again.
  std::string line = key[0] ? std::string(key) + "=" + text : std::string(text);
  // Lines starting with ';' are comments.
  if (line.empty() || line[0] == ';' || reader->full) return;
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
    // The compared text includes the colon, so "box:group" makes a group item while any other
    // suffix, such as "box:tool", makes an aparatus item; either way the name is the text before
    // the colon.
    if (line.substr(colon) == ":group")
      item = new HoGroupInventoryItem(content, itemName.c_str());
    else
      item = new HoAparatusInventoryItem(content, itemName.c_str());
  } else {
    // A name such as "lamp_s02" gives state 2 and item name "lamp".
    const int state = stateSuffix(line);
    itemName = state >= 0 ? line.substr(0, line.size() - 4) : line;
    // With content folder "main" and the default inventory folder, "lamp" is looked for under
    // "data/main/data/inventory/lamp".
    const std::string folder = std::string("data/") + reader->folder + "/" + reader->inventoryFolder + itemName;
    std::string scenePath = folder + "/" + itemName + ".sceneb";
    // The binary ".sceneb" is preferred, with ".scene" as the fallback.
    if (!HoInventoryItem::dataFileExists(scenePath.c_str())) scenePath = folder + "/" + itemName + ".scene";
    if (HoInventoryItem::dataFileExists(scenePath.c_str())) {
      // A repeated name makes no new item; a further state line only adds its state number to an
      // existing plus item.
      HoInventoryItem* existing = content->findInventoryItem(HoApplication::intern(itemName.c_str()));
      if (existing) {
        if (state >= 0 && existing->kind == kItemPlus) static_cast<HoPlusInventoryItem*>(existing)->stateNumbers.add(state);
        return;
      }
      // A stated item is created under its "_s01" name, such as "lamp_s01", whichever state number
      // is read first.
      auto* plus = new HoPlusInventoryItem(content, state >= 0 ? (itemName + "_s01").c_str() : itemName.c_str());
      // If the item's scene did not load, the line adds nothing and binds no variable.
      if (!plus->itemScene) {
        delete plus;
        return;
      }
      if (state >= 0) plus->stateNumbers.add(state);
      item = plus;
    } else {
      // A plain item keeps the whole line as its name, state suffix included.
      itemName = line;
      item = new HoInventoryItem(content, itemName.c_str(), kItemPlain);
    }
  }
  content->inventoryItems.add(item);
  if (HoScriptContext* global = content->scriptState.globalContext) {
    // The item is reachable from scripts as "#^" plus its name, cut to 99 characters.
    std::string variable = "#^" + itemName;
    if (variable.size() > 99) variable.resize(99);
    global->getVariable(HoApplication::intern(variable.c_str()))->value->setInventoryItem(item);
  }
  // With lazy loading, counts come from "inventory_num.cfg" by item name; a missing entry gives 1,
  // and only a count above 1 makes the item complex.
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

void HoInventoryBar::loadInventory() {
  HoApplication* app = content->application;
  // Without an application or resource manager, no items are read.
  if (!app || !app->resourceManager) return;
  const HoContentConfig config(app);
  InventoryReader reader;
  reader.content = content;
  reader.folder = content->folder ? content->folder : "";
  reader.inventoryFolder = config.text("scenes.paths.inventory", "data/inventory/");
  reader.counts = nullptr;
  const std::string base = std::string("data/") + reader.folder + "/" + reader.inventoryFolder;
  reader.listPath = base + "inventory.cfg";
  content->inventoryList = HoApplication::intern(reader.listPath.c_str());
  KResourceInfo info;
  char fullPath[260];
  // The flag is 1 only when the list path exists as a resource and is not a folder.
  content->inventoryListExists = queryResource(makeDataPath(content->inventoryList, fullPath), &info) && !info.isFolder ? 1 : 0;
  HoConfiguration* list =
      app->resourceManager->getConfiguration(HoApplication::intern((base + "inventory.cfg").c_str()), true);
  // The counts file is read only with lazy loading, which also marks the content's counts as
  // coming from a file.
  if (content->lazyLoad > 0) {
    content->countsFromFile = 1;
    reader.counts =
        app->resourceManager->getConfiguration(HoApplication::intern((base + "inventory_num.cfg").c_str()), true);
  }
  forEachLine(list, readInventoryLine, &reader);
}

void HoInventoryBar::prepareInventoryItems() {
  // With no items the visible count is not read, and visibleItems keeps its current value.
  if (content->inventoryItems.count == 0) return;
  const HoContentConfig config(content->application);
  visibleItems = config.integer("hud.inventory.visible_items", 8);
  // Every item is loaded before any hook is bound.
  for (int i = 0; i < content->inventoryItems.count; i++) HoInventoryItem::of(content->inventoryItems.data[i])->load();
  // Without an inventory scene script, items keep only the hooks they already have.
  if (!content->systemScenes.inventoryScene || !content->systemScenes.inventoryScene->scriptContext) return;
  HoScriptContext* script = content->systemScenes.inventoryScene->scriptContext;
  // Each entry pairs an item's hook field, as a pointer to member, with the inventory scene
  // function used when that field holds no function.
  const struct {
    EValue HoInventoryItem::*cell;
    const char* function;
  } kHooks[] = {{&HoInventoryItem::onHover, "s_inventory_item_hover"},
                {&HoInventoryItem::onHovering, "s_inventory_item_hovering"},
                {&HoInventoryItem::onMouseOut, "s_inventory_item_mouse_out"}};
  for (int i = 0; i < content->inventoryItems.count; i++) {
    HoInventoryItem* item = HoInventoryItem::of(content->inventoryItems.data[i]);
    // Only fields without a function are filled, so hooks an item already has are kept.
    for (const auto& hook : kHooks)
      if (!(item->*hook.cell).asFunction())
        (item->*hook.cell).setPointer(EValueKind::Function, script->getFunction(HoApplication::intern(hook.function)));
  }
}

// ---- the bar's order ----------------------------------------------------------------------------------

namespace {

void setItemsCount(HoContent* content, int count) {
  // Mirrors the bar's length into "##inventory_items" for scripts.
  if (HoScriptContext* global = content->scriptState.globalContext)
    global->getVariable(HoApplication::intern("##inventory_items"))->value->setNumber(static_cast<float>(count));
}

}  // namespace

void HoInventoryBar::addToInventoryBar(HoInventoryItem* item) {
  if (!item) return;
  // An item already on the bar, already used, or of the interactive kind is not added; instead
  // each complex bar item whose total count is still above 0 is marked unsettled.
  if (item->slot >= 0 || item->isUsed() || item->kind == kItemInteractive) {
    for (int i = 0; i < bar.count; i++) {
      HoInventoryItem* other = bar.data[i];
      if (other->complex && roundToInt(numberOf(other->totalCount)) > 0) {
        other->settled = false;
        other->relayout = false;
      }
    }
    return;
  }
  bar.add(item);
  // The slot is the new index, and the slot position starts there, so the new item does not slide
  // in from elsewhere.
  item->slot = bar.count - 1;
  item->slotPosition = static_cast<float>(item->slot);
  // All earlier items are re-laid out, since the bar's length changed.
  for (int i = 0; i < bar.count - 1; i++) {
    bar.data[i]->relayout = true;
    bar.data[i]->settled = false;
  }
  // A plain item is settled at once; a complex one only when its total count rounds below 1.
  item->settled = item->complex ? roundToInt(numberOf(item->totalCount)) < 1 : true;
  item->layout();
  setItemsCount(content, bar.count);
}

void HoInventoryBar::removeFromInventoryBar(HoInventoryItem* item) {
  // An item not on the bar (slot -1) is left alone.
  if (!item || item->slot < 0) return;
  const int removed = item->slot;
  // Later items move one place left, and the slots are renumbered so each item's slot again equals
  // its index.
  for (int i = removed; i + 1 < bar.count; i++) bar.data[i] = bar.data[i + 1];
  bar.count--;
  // Kept until forgetRemovedSlot, while the removal slide plays.
  lastRemovedSlot = removed;
  for (int i = 0; i < bar.count; i++) bar.data[i]->slot = i;
  // With 8 visible, slot 5 removed and 10 items left, 13 > 10, so a target of 2 steps back to 1.
  if (visibleItems + removed > bar.count && scrollTarget > 0) scrollTarget--;
  item->slot = -1;
  for (int i = 0; i < bar.count; i++) {
    bar.data[i]->relayout = true;
    bar.data[i]->settled = false;
  }
  setItemsCount(content, bar.count);
}

// ---- scrolling ----------------------------------------------------------------------------------------

void HoInventoryBar::updateInventoryScrolling() {
  // In a hidden-object main scene no scrolling runs here; in an interactive one its own bar is
  // updated and the inventory scene is skipped; with no main scene only the inventory scene is
  // updated.
  if (content->mainScene && !isHiddenObjectMain(content->mainScene)) {
    if (isInteractiveMain(content->mainScene)) {
      if (HoSceneIho* interactive = HoSceneIho::of(content->mainScene)) interactive->updateItemBar();
      return;
    }
    const HoContentConfig config(content->application);
    const float speed = config.number("hud.inventory.scroll_speed", 0.04f);
    // The target moves only as far as needed: with 8 visible, target 0 and the item in slot 10,
    // the target becomes 10 - 8 + 1 = 3.
    if (HoInventoryItem* item = revealItem) {
      int target = scrollTarget;
      if (item->slot < scrollTarget)
        target = item->slot;
      else if (item->slot >= scrollTarget + visibleItems)
        target = item->slot - visibleItems + 1;
      if (target != scrollTarget) {
        // The step scales with the distance, so any distance takes 40 ticks (3 slots: 0.075 per
        // tick).
        if (speed > 0) scrollStep = static_cast<float>(std::abs(target - scrollTarget)) * 0.025f;
        scrollTarget = target;
      }
      HoScriptFunction* hook = inventoryFunctions[kHookPickItem];
      // The pick hook runs only when the script marks it defined; during the call
      // "##picked_inventory" holds the item and the argument is its place in the visible window.
      if (hook && hook->isDefined.kind == EValueKind::Number && hook->isDefined.number != 0) {
        EValue* picked = content->globalValue("##picked_inventory");
        if (picked) picked->setInventoryItem(item);
        callInventoryHook(kHookPickItem, true, item->slotPosition - static_cast<float>(scrollTarget));
        if (picked) picked->clear();
      }
      revealItem = nullptr;
    }
    // A step set by a reveal or scrollTo wins over the configured speed.
    const float step = scrollStep > 0 ? scrollStep : speed;
    // A negative target, as scrollTo allows, is clamped to the first slot.
    scrollTarget = std::max(0, scrollTarget);
    const float target = static_cast<float>(scrollTarget);
    // On arrival the step is reset, so the next scroll uses the configured speed again.
    if (scrollPosition == target) {
      scrollStep = 0;
    } else if (step <= 0) {
      scrollPosition = target;
    } else if (scrollPosition < target) {
      // The position is clamped to the target, so it never overshoots.
      scrollPosition = std::min(target, scrollPosition + step);
    } else {
      scrollPosition = std::max(target, scrollPosition - step);
    }
    // The scrolling hook runs each tick while moving, not on the tick of arrival.
    if (scrollPosition != target) callInventoryHook(kHookScrolling, true, scrollPosition);
    if (inventoryIndexValue) inventoryIndexValue->setNumber(scrollPosition);
    for (int i = 0; i < bar.count; i++) bar.data[i]->layout();
  }
  if (content->systemScenes.inventoryScene) {
    content->systemScenes.inventoryScene->refreshTracks();
    content->systemScenes.inventoryScene->update();
  }
}

void HoInventoryBar::scrollTo(int32_t slot) {
  // Scrolling to the current target gives a step of 0, so the configured speed applies.
  scrollStep = 0.025f * static_cast<float>(std::abs(slot - scrollTarget));
  scrollTarget = slot;
}

// ---- slide --------------------------------------------------------------------------------------------

bool HoInventoryBar::isPointerInInventoryZone() {
  const HoContentConfig config(content->application);
  const float inRange = config.number("hud.inventory.x_range_in", 0);
  const float outRange = config.number("hud.inventory.x_range_out", 0);
  float c = config.number("hud.inventory.x_range", 150);
  // Separate in and out margins apply only when both are set above 0; otherwise one margin serves
  // both states.
  if (inRange > 0 && outRange > 0) c = slideState != kHidden ? outRange : inRange;
  const float yRange = slideState != kHidden ? config.number("hud.inventory.y_range_out", 140)
                                                               : config.number("hud.inventory.y_range_in", 40);
  const float width = screenWidth, height = static_cast<float>(screenHeight);
  // Hidden on a 1024 x 768 screen with defaults, the zone is x in (150, 874] and y in [728, 768).
  return c < content->pointer.x && content->pointer.x <= width - c && height - yRange <= content->pointer.y && content->pointer.y < height;
}

void HoInventoryBar::moveInventoryPanel(int32_t from, int32_t to) {
  // While scripts override the animation, the panels are not moved here.
  if (isSet(overrideInventoryAnimValue)) return;
  for (ESceneElement* panel : {inventoryBackground, hudInventoryBackground})
    if (panel) panel->animate(1, from, to, false, nullptr);
}

bool HoInventoryBar::isItemFlying() {
  for (int i = 0; i < content->pickings.running().count; i++) {
    const HoPickingAnimation* record = content->pickings.running().data[i];
    // A finished flight, or one carrying no item, does not count.
    if (record->kind != HoPickingAnimation::kFinished && record->item) return true;
  }
  return false;
}

void HoInventoryBar::updateInventorySlide() {
  // Each item's bound elements are cleared every tick, even when the animation is overridden.
  for (int i = 0; i < content->inventoryItems.count; i++) content->inventoryItems.data[i]->boundElements.count = 0;
  if (isSet(overrideInventoryAnimValue)) return;
  if (keepShownTicks > 0) keepShownTicks--;
  if (slideoutTicks > 0) slideoutTicks--;
  HoScene* active = content->getActiveScene();
  // Without an active scene the slide state is left as it is.
  if (!active) return;
  const HoContentConfig config(content->application);
  const bool flying = isItemFlying();
  const bool inZone = isPointerInInventoryZone();
  const EValue* disableValue = active->scriptContext
                                   ? active->scriptContext->getVariable(HoApplication::intern("#disable_inventory"))->value
                                   : nullptr;
  // Only a positive "#disable_inventory" in the active scene counts.
  const bool disabled = disableValue && disableValue->kind == EValueKind::Number && disableValue->number > 0;
  bool wanted;
  // Hidden-object and interactive main scenes always want the bar shown.
  if (isHiddenObjectMain(content->mainScene) || isInteractiveMain(content->mainScene)) {
    wanted = true;
  } else {
    bool zoneHold = false;
    const bool hudAllowed = content->mainScene && !isSet(&content->mainScene->noHud) && !isSet(&active->noInventory);
    if (hudAllowed && !disabled) {
      // While no script is waiting, the pointer in the zone restarts the timeout, 1 second by
      // default, giving 100 ticks.
      if (!content->scriptState.waiting && inZone)
        slideoutTicks = roundToInt(config.number("hud.inventory.slideout_timeout", 1) * 100);
      zoneHold = slideoutTicks > 0;
    }
    const bool forced = forceInventoryValue && forceInventoryValue->kind == EValueKind::Number &&
                        roundToInt(forceInventoryValue->number) > 0;
    wanted = flying || forced || keepShownTicks > 0 || zoneHold;
  }
  const int from = config.integer("hud.inventory.animate_from", 70);
  const int to = config.integer("hud.inventory.animate_to", 0);
  auto panelPlays = [this] { return inventoryBackground && inventoryBackground->animateActive; };
  // Slide in from -70 to 0 with the defaults; without a background panel there is no animation to
  // wait for, so the bar counts as shown at once.
  if (slideState == kHidden && wanted) {
    slideState = kAppearing;
    callInventoryHook(kHookSlideIn, false, 0);
    moveInventoryPanel(-from, -to);
    if (!inventoryBackground) slideState = kShown;
  }
  // The slide-in ends when the background's animation stops playing.
  if (slideState == kAppearing && !panelPlays()) slideState = kShown;
  // A countdown of 1 hides the bar later in this same tick unless the pointer is in the zone,
  // which cancels it.
  if (slideState == kShown && !wanted && hideCountdown == 0) hideCountdown = 1;
  if (hideCountdown > 0) {
    if (inZone) {
      hideCountdown = 0;
    } else {
      const int was = hideCountdown--;
      // While disabled, the countdown still reaches 0 but the bar stays shown, and the next tick
      // starts the countdown again.
      if (was == 1 && !disabled) {
        slideState = kHiding;
        callInventoryHook(kHookSlideOut, false, 0);
        moveInventoryPanel(-to, -from);
        if (!inventoryBackground) slideState = kHidden;
      }
    }
  }
  // The bar counts as hidden once the slide-out animation stops.
  if (slideState == kHiding && !panelPlays()) slideState = kHidden;
}

// ---- arrows, fades, reset -----------------------------------------------------------------------------

void HoInventoryBar::updateInventoryArrows() {
  HoScriptContext* global = content->scriptState.globalContext;
  auto call = [global](const char* functionName) {
    if (global) global->getFunction(HoApplication::intern(functionName))->call(true, nullptr);
  };
  // Both arrows start each tick hidden and not clickable, and are shown again below only when they
  // apply.
  if (hudInventoryLeft) {
    hudInventoryLeft->behaviour.clickable = 0;
    call("hide_left_arrow");
  }
  if (hudInventoryRight) {
    hudInventoryRight->behaviour.clickable = 0;
    call("hide_right_arrow");
  }
  // No arrows while still scrolling, without a main scene, when it hides the HUD, in a
  // hidden-object main scene, or when it does not show the inventory.
  if (scrollPosition != static_cast<float>(scrollTarget) || !content->mainScene || isSet(&content->mainScene->noHud) ||
      isHiddenObjectMain(content->mainScene) || !content->mainScene->showsInventory())
    return;
  if (scrollTarget > 0) {
    if (hudInventoryLeft) hudInventoryLeft->behaviour.clickable = 1;
    call("show_left_arrow");
  }
  // With 10 items, 8 visible and target 1, both arrows show; at target 2 only the left one does.
  if (visibleItems + scrollTarget < bar.count) {
    if (hudInventoryRight) hudInventoryRight->behaviour.clickable = 1;
    call("show_right_arrow");
  }
}

void HoInventoryBar::updateItemFades() {
  for (int i = 0; i < content->inventoryItems.count; i++) {
    HoInventoryItem* item = HoInventoryItem::of(content->inventoryItems.data[i]);
    // Picked, unused items fade toward 1 and all others toward 0, at 0.02 per tick, so a full fade
    // takes 50 ticks.
    item->fadeTarget = item->isPicked() && !item->isUsed() ? 1 : 0;
    const float target = static_cast<float>(item->fadeTarget);
    item->fade = item->fade < target ? std::min(target, item->fade + 0.02f) : std::max(target, item->fade - 0.02f);
  }
}

void HoInventoryBar::resetInventoryBar() {
  const bool hiddenObject = isHiddenObjectMain(content->mainScene);
  if (content->hudScene)
    for (int i = 0; i < content->hudScene->elements.count; i++) {
      ESceneElement* element = content->hudScene->elements.data[i];
      const char* elementName = element->name ? element->name : "";
      // "_ho_hud_" elements show only in a hidden-object main scene and "_hud_" elements only
      // outside one.
      if (std::strncmp(elementName, "_ho_hud_", 8) == 0)
        element->visible = hiddenObject ? 1 : 0;
      else if (std::strncmp(elementName, "_hud_", 5) == 0)
        element->visible = hiddenObject ? 0 : 1;
    }
  // The pickup is hidden even while scripts override the animation.
  content->pickings.hidePickup();
  if (isSet(overrideInventoryAnimValue)) return;
  const bool forced = forceInventoryValue && forceInventoryValue->kind == EValueKind::Number &&
                      roundToInt(forceInventoryValue->number) > 0;
  // The state is set directly, with no slide hooks called.
  slideState = hiddenObject || forced ? kShown : kHidden;
  hideCountdown = keepShownTicks = slideoutTicks = 0;
  const HoContentConfig config(content->application);
  const int t = slideState == kShown ? -config.integer("hud.inventory.animate_to", 0)
                                                       : -config.integer("hud.inventory.animate_from", 70);
  // Equal start and end place the panels at once, at the end position of the chosen state.
  moveInventoryPanel(t, t);
}

// ---- hovering and taking ------------------------------------------------------------------------------

void HoInventoryBar::processInventoryBarInput(ESceneElement* clickedNow) {
  // Arrow clicks are handled even in hidden-object scenes, before the early return below.
  if (clickedNow && (clickedNow == hudInventoryLeft || clickedNow == hudInventoryRight)) {
    content->hudTexts.hideItemTooltip();
    callInventoryHook(kHookScroll, false, 0);
    if (clickedNow == hudInventoryLeft) {
      scrollTarget = std::max(0, scrollTarget - 1);
      // The begin hook runs whenever a left click leaves the target at 0, even if it was already
      // there.
      if (scrollTarget == 0) callInventoryHook(kHookScrollBegin, false, 0);
    } else {
      // With 10 items and 8 visible the target stops at 2; a bar shorter than the window keeps it
      // at 0.
      scrollTarget = std::max(0, std::min(bar.count - visibleItems, scrollTarget + 1));
      // With fewer items than visible slots the window never ends exactly at the last item, so no
      // end hook runs.
      if (scrollTarget + visibleItems == bar.count) callInventoryHook(kHookScrollEnd, false, 0);
    }
  }
  if (isHiddenObjectMain(content->mainScene) || isInteractiveMain(content->mainScene)) return;
  HoScene* active = content->getActiveScene();
  if (active && active->scriptContext) {
    // A set "#block_inventory_item_input" in the active scene stops hovering and taking.
    const EValue* block = active->scriptContext->getVariable(HoApplication::intern("#block_inventory_item_input"))->value;
    if (isSet(block)) return;
  }
  const bool onScreen = content->pointer.x >= 0 && content->pointer.x < screenWidth && content->pointer.y >= 0 &&
                        content->pointer.y < static_cast<float>(screenHeight);
  // Without a background panel the bar is never live, so no item can be hovered.
  const bool live = (slideState == kAppearing || slideState == kShown ||
                     isSet(overrideInventoryAnimValue)) &&
                    onScreen && inventoryBackground && inventoryBackground->hitTest(content->pointer.x, content->pointer.y);
  // Only the flag is reset here; the hovered item and candidate stay until setHover clears them.
  barHovered = false;
  if (live) {
    for (int i = 0; i < bar.count; i++) {
      HoInventoryItem* item = bar.data[i];
      // Edges are half-open, so a pointer on an item's right or bottom edge misses it.
      if (!(content->pointer.x >= item->x && content->pointer.x < item->x + item->width && content->pointer.y >= item->y &&
            content->pointer.y < item->y + item->height))
        continue;
      // The first item under the pointer ends the search, even if it is used or invisible and so
      // cannot be hovered.
      if (!item->isUsed() && item->visibility != 0) {
        hoveredItem = item;
        barHovered = true;
        // Hovering one item freezes the hover state of every bar item.
        for (int j = 0; j < bar.count; j++) bar.data[j]->hoverFrozen = true;
        // Only a picked item with no running flight can be taken.
        if (item->isPicked() && item->flightCount == 0) takeCandidate = item;
      }
      break;
    }
  }
  if (!content->pointer.clicked) return;
  if (HoInventoryItem* candidate = takeCandidate) {
    // Clicking the held item again drops it.
    if (candidate == content->heldItem()) {
      content->setHeldItem(nullptr);
      return;
    }
    // A scene element already taken is released first, so only one thing is held.
    if (content->takenElement) {
      content->takenElement->untake();
      content->takenElement = nullptr;
    }
    content->setHeldItem(candidate);
    if (HoScriptFunction* hook = inventoryFunctions[kHookTakeItem]) {
      const EValue value = EValue::makeInventoryItem(candidate);
      hook->callWithArgument(&value);
    }
    // A plus item opens its scene unless its scene is disabled.
    if (candidate->kind == kItemPlus) {
      auto* plus = static_cast<HoPlusInventoryItem*>(candidate);
      if (!isSet(&plus->disableSceneValue)) plus->open();
    }
  } else if (live) {
    content->setHeldItem(nullptr);
  }
}

// ---- drawing ------------------------------------------------------------------------------------------

void HoInventoryBar::drawInventoryBar() {
  if (content->application) content->application->flushBatch();
  if (isHiddenObjectMain(content->mainScene)) {
    // A hidden-object main scene draws only its list, with no picking animations.
    if (HoSceneHo* hidden = HoSceneHo::of(content->mainScene)) hidden->drawHoList();
    return;
  }
  if (isInteractiveMain(content->mainScene)) {
    if (HoSceneIho* interactive = HoSceneIho::of(content->mainScene)) interactive->drawItemBar();
    content->pickings.drawPickingAnimations();
    return;
  }
  // Hover particles go first, beneath all the items.
  for (int i = 0; i < bar.count; i++) {
    HoInventoryItem* item = bar.data[i];
    if (item->hoverParticles) item->hoverParticles->draw(1, 0, false);
  }
  if (content->application) content->application->flushBatch();
  const HoContentConfig config(content->application);
  const float upscaleSize = config.number("hud.inventory.upscale_size", 0.3f);
  KTextFace* face = content->application ? content->application->getFont(config.integer("hud.inventory.font", 0)) : nullptr;
  // The counters use the panel's alpha, so they fade with it.
  const float panel = inventoryBackground && inventoryBackground->alpha.kind == EValueKind::Number
                          ? inventoryBackground->alpha.number
                          : 1.0f;
  for (int i = 0; i < bar.count; i++) {
    HoInventoryItem* item = bar.data[i];
    // The held item is not drawn in its slot.
    if (item == content->heldItem()) continue;
    const HoPickingAnimation* flight = nullptr;
    // The first running picking for this item with a nonzero kind is taken as its flight.
    for (int f = 0; f < content->pickings.running().count && !flight; f++)
      if (content->pickings.running().data[f]->item == item && content->pickings.running().data[f]->kind != 0)
        flight = content->pickings.running().data[f];
    // A flying item still shows in its slot while it has a count, unless the flight is bringing it
    // back to the slot.
    if (!flight || (roundToInt(item->getCount()) > 0 && flight->kind != HoPickingAnimation::kBackToSlot))
      item->draw(upscaleSize);
    const float alpha = item->visibility * item->fade;
    // A counter shows only for totals above 1, a visible item, and a loaded font.
    if (!face || roundToInt(numberOf(item->totalCount)) <= 1 || !(alpha > 0) || !content->application) continue;
    char text[32];
    // For example "2/5": current count over maximum, each rounded.
    std::snprintf(text, sizeof text, "%d/%d", roundToInt(item->getCount()), roundToInt(numberOf(item->maxCount)));
    const float white[4] = {1, 1, 1, panel * alpha};
    const float black[4] = {0, 0, 0, panel * alpha};
    // The counter is placed near the item's bottom-right corner, 3 pixels in from the right and 23
    // up from the bottom, plus the configured offsets.
    const float tx = static_cast<float>(roundToInt(item->width + item->x - 3)) +
                     config.number("hud.inventory.num.counter.x", 0);
    const float ty = static_cast<float>(roundToInt(item->height + item->y - 23)) +
                     config.number("hud.inventory.num.counter.y", 0);
    content->application->drawTextOutlined(face, text, 2, tx, ty, black, white);
  }
  // Picking animations are drawn last, over the bar items.
  content->pickings.drawPickingAnimations();
}
