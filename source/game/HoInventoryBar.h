// A content's inventory: the items of the list files, the bar's order, scrolling, slide in and out, arrows,
// hovering and taking, the global inventory hooks, and drawing the bar.
#pragma once

#include <cstdint>

#include "core/EArray.h"

class ESceneElement;
class EValue;
class HoContent;
class HoInventoryItem;
class HoScriptContext;
class HoScriptFunction;

class HoInventoryBar {
 public:
  explicit HoInventoryBar(HoContent* content) : content(content) {}
  ~HoInventoryBar();
  HoInventoryBar(const HoInventoryBar&) = delete;
  HoInventoryBar& operator=(const HoInventoryBar&) = delete;

  enum SlideState : int32_t { kHidden = 0, kAppearing = 1, kShown = 2, kHiding = 3 };
  enum InventoryHook {
    kHookTakeItem = 0, kHookPickItem, kHookPickedItem, kHookScrolling, kHookUse, kHookDiaryPicked, kHookHoverItem,
    kHookScroll, kHookScrollBegin, kHookScrollEnd, kHookSlideIn, kHookSlideOut
  };

  // Loading: the hook functions of the global script, the HUD scene's panels ("inventory_background",
  // "_hud_inventory_background") and arrows, and the global values the bar follows
  // ("#e_override_inventory_anim", "##inventory_index", "#force_inventory").
  void bindHooks(HoScriptContext* global);
  void bindPanels(ESceneElement* background, ESceneElement* hudBackground, ESceneElement* left, ESceneElement* right);
  void bindGlobals(EValue* overrideAnimation, EValue* index, EValue* force);
  // The items of the list files, then their hover hooks and the bar's visible count.
  void loadInventory();
  void prepareInventoryItems();

  void addToInventoryBar(HoInventoryItem* item);
  void removeFromInventoryBar(HoInventoryItem* item);
  // Per tick: scrolling and the layout of the bar items (the bar's scrolling step).
  void updateInventoryScrolling();
  void updateInventorySlide();
  void updateInventoryArrows();
  void updateItemFades();
  void resetInventoryBar();
  void moveInventoryPanel(int32_t from, int32_t to);
  bool isPointerInInventoryZone();
  // The bar's part of the HUD input: hovering, taking and arrow clicks (`clicked`: the element clicked
  // this tick, or null).
  void processInventoryBarInput(ESceneElement* clicked);
  void drawInventoryBar();
  // Calls a global inventory hook with one number argument, or none when `hasArgument` is false.
  void callInventoryHook(int hook, bool hasArgument, float argument);
  // A picking flight carrying an item is running.
  bool isItemFlying();

  // "scroll_inventory": scrolls to the slot at a pace that makes every distance take as long.
  void scrollTo(int32_t slot);
  // The item is scrolled into view on the next scrolling step.
  void reveal(HoInventoryItem* item) { revealItem = item; }
  // Keeps the bar shown for that many ticks.
  void keepShown(int32_t ticks) { keepShownTicks = ticks; }
  // "inventory_state": the slide state, 0 to 3.
  void setSlideState(int32_t state) { slideState = state; }
  // The item under the pointer and the one a click would take; both cleared at each pointer step.
  void setHover(HoInventoryItem* hovered, HoInventoryItem* candidate) {
    hoveredItem = hovered;
    takeCandidate = candidate;
  }
  // Empties the bar (its items are about to be deleted).
  void forgetItems() { bar.freeStorage(); }
  // The bar item's removal slide has ended.
  void forgetRemovedSlot() { lastRemovedSlot = -1; }

  const EArray<HoInventoryItem*, 0>& items() const { return bar; }
  HoInventoryItem* hovered() const { return hoveredItem; }
  HoInventoryItem* candidate() const { return takeCandidate; }
  bool isBarHovered() const { return barHovered; }
  ESceneElement* panel() const { return inventoryBackground; }
  float panelLeftEdge() const { return panelLeft; }
  float panelTopEdge() const { return panelTop; }
  int32_t scrollTargetSlot() const { return scrollTarget; }
  float scrolledPosition() const { return scrollPosition; }
  float scrollSpeed() const { return scrollStep; }
  int32_t removedSlot() const { return lastRemovedSlot; }
  int32_t slide() const { return slideState; }
  int32_t keptShownTicks() const { return keepShownTicks; }

 private:
  HoContent* content;
  EArray<HoInventoryItem*, 0> bar;  // the items shown in the inventory bar
  HoScriptFunction* inventoryFunctions[13] = {};
  ESceneElement *inventoryBackground = nullptr, *hudInventoryBackground = nullptr;
  ESceneElement *hudInventoryLeft = nullptr, *hudInventoryRight = nullptr;
  EValue *overrideInventoryAnimValue = nullptr, *inventoryIndexValue = nullptr, *forceInventoryValue = nullptr;

  int32_t visibleItems = 8;
  int32_t lastRemovedSlot = -1;
  bool barHovered = false;
  float scrollPosition = 0;
  int32_t scrollTarget = 0;
  float scrollStep = 0;
  HoInventoryItem* revealItem = nullptr;
  HoInventoryItem* takeCandidate = nullptr;
  HoInventoryItem* hoveredItem = nullptr;
  int32_t slideState = kHidden;
  int32_t hideCountdown = 0;
  int32_t keepShownTicks = 0;
  int32_t slideoutTicks = 0;
  float panelLeft = 0, panelTop = 0;
};
