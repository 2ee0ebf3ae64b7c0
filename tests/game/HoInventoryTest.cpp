// Inventory items, the bar's order and scrolling, picking flights and the two save forms.
#include "game/HoInventoryItem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "SceneObjects/HoSaveDocument.h"
#include "SceneObjects/HoSaveStream.h"
#include "SceneObjects/HoScene.h"
#include "core/HoApplication.h"
#include "game/HoContent.h"
#include "support/DataFolderTest.h"

namespace {

// Fixture giving each test a fresh application and content over the data folder that
// DataFolderTest prepares.
class InventoryTest : public DataFolderTest {
 protected:
  // The base setup runs first so the folder exists before the content is built on the application.
  void SetUp() override {
    DataFolderTest::SetUp();
    application = std::make_unique<HoApplication>(nullptr);
    content = std::make_unique<HoContent>(application.get(), "main", "main");
  }
  // Teardown runs in the reverse order of setup: the content goes before the application it was
  // built on, and both go before the folder.
  void TearDown() override {
    content.reset();
    application.reset();
    DataFolderTest::TearDown();
  }
  // Builds a plain item and adds it to the content's inventoryItems list; the tests never delete
  // it themselves.
  HoInventoryItem* item(const char* name) {
    auto* made = new HoInventoryItem(content.get(), name, kItemPlain);
    content->inventoryItems.add(made);
    return made;
  }
  // Items "<prefix>0".. picked one after another into the bar.
  void pickItems(const char* prefix, int n, HoInventoryItem** out) {
    // The check below holds only if the bar is empty before the call, since each pick should
    // append at the next slot.
    for (int i = 0; i < n; i++) {
      const std::string name = prefix + std::to_string(i);
      out[i] = item(name.c_str());
      out[i]->pick(1, 0);
      EXPECT_EQ(out[i]->slot, i);
    }
  }
  std::unique_ptr<HoApplication> application;
  std::unique_ptr<HoContent> content;
};

TEST_F(InventoryTest, PickCountsAndClamps) {
  struct Case {
    const char* name;
    float total, max, count, amount;
    float wantTotal, wantMax, wantCount;
  };
  // Example "count 1.6 rounds before adding": 1.6 rounds to 2, and adding 1 gives 3. In the second
  // case, total and max of 0 become 1 while count stays at 1.
  const Case cases[] = {
      {"first pick of an item counted nowhere", 0, 0, 0, 1, 1, 1, 1},
      {"a second pick stays at max_count", 0, 0, 1, 1, 1, 1, 1},
      {"counted pieces add up", 3, 3, 1, 1, 3, 3, 2},
      {"a negative amount never goes below 0", 3, 3, 1, -5, 3, 3, 0},
      {"count 1.6 rounds before adding", 3, 3, 1.6f, 1, 3, 3, 3},
  };
  // Each case gets a new item named after it, so no counts carry over from the case before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HoInventoryItem* key = item(c.name);
    key->totalCount.setNumber(c.total);
    key->maxCount.setNumber(c.max);
    key->count.setNumber(c.count);
    key->pick(c.amount, 0);
    EXPECT_EQ(key->totalCount.number, c.wantTotal);
    EXPECT_EQ(key->maxCount.number, c.wantMax);
    EXPECT_EQ(key->count.number, c.wantCount);
    EXPECT_EQ(key->picked.number, 1);
    EXPECT_GE(key->slot, 0) << "in the bar";
  }
}

TEST_F(InventoryTest, PiecesAndTheirFlags) {
  HoInventoryItem* map = item("map");
  map->complex = true;
  map->totalCount.setNumber(3);
  map->maxCount.setNumber(3);
  // Piece number 2 sets flag index 1, so piece numbers start at 1.
  map->pick(1, 2);
  for (int i = 0; i < HoInventoryItem::kPieceCount; i++) EXPECT_EQ(map->piecePicked[i], i == 1) << i;
  map->pick(1, 17);  // no seventeenth flag: ignored
  // This third pick brings the count to the maximum of 3, and every piece flag is then set.
  map->pick(1, 0);
  for (int i = 0; i < HoInventoryItem::kPieceCount; i++) EXPECT_TRUE(map->piecePicked[i]) << "all at max, " << i;
}

TEST_F(InventoryTest, TheBarKeepsPickingOrderAndScrollsBackOnRemoval) {
  HoInventoryItem* items[10];
  pickItems("i", 10, items);
  // With ten items and eight visible, scrolling to 2 shows slots 2 to 9.
  content->inventory.scrollTo(2);  // 8 items are visible by default
  items[9]->remove();
  EXPECT_EQ(items[9]->slot, -1);
  // The target goes from 2 to 1, and removedSlot keeps the slot that was emptied.
  EXPECT_EQ(content->inventory.scrollTargetSlot(), 1) << "removing from a full, scrolled bar steps back";
  EXPECT_EQ(content->inventory.removedSlot(), 9);
  // Removing a middle item shifts the later ones down, leaving 8 of the 10.
  items[3]->remove();
  EXPECT_EQ(items[4]->slot, 3) << "later items move down";
  EXPECT_EQ(content->inventory.items().count, 8);
}

TEST_F(InventoryTest, RevealScrollsTheItemIntoView) {
  HoInventoryItem* items[13];
  pickItems("r", 13, items);
  // The main scene is swapped for a local one here, and is cleared again at the end so the content
  // never keeps a pointer to it after the test.
  content->mainScene = nullptr;
  HoScene main(content.get());
  content->mainScene = &main;
  content->inventory.reveal(items[12]);  // 8 items are visible by default
  content->inventory.updateInventoryScrolling();
  // To show slot 12 in an eight-slot window, the first visible slot must be 12 - 8 + 1 = 5.
  EXPECT_EQ(content->inventory.scrollTargetSlot(), 5);
  EXPECT_FLOAT_EQ(content->inventory.scrollSpeed(), 0.125f);
  // A single update moves the position from 0 by the speed, so it ends at 0.125.
  EXPECT_FLOAT_EQ(content->inventory.scrolledPosition(), 0.125f);
  // A quarter slot left of the window the item is half visible. A scroll over 10 slots steps a quarter slot a
  // tick: up to slot 15, then down to 5.25.
  content->inventory.scrollTo(15);
  for (int t = 0; t < 100 && content->inventory.scrolledPosition() < 15; t++)
    content->inventory.updateInventoryScrolling();
  content->inventory.scrollTo(5);
  // Starting at 15, 39 quarter-slot steps give 15 - 9.75 = 5.25.
  for (int t = 0; t < 39; t++) content->inventory.updateInventoryScrolling();
  ASSERT_FLOAT_EQ(content->inventory.scrolledPosition(), 5.25f);
  items[5]->slotPosition = 5;
  items[5]->layout();
  EXPECT_FLOAT_EQ(items[5]->visibility, 0.5f);
  content->mainScene = nullptr;
}

TEST_F(InventoryTest, AFlightBackToItsSlotTakes150TicksThenKeepsTheBarShown) {
  HoInventoryItem* key = item("key");
  key->pick(1, 0);
  content->setHeldItem(key);
  // A flight back to its slot starts in phase 1 and lasts 150 ticks.
  HoPickingAnimation* flight = content->pickings.startPickingAnimation(HoPickingAnimation::kBackToSlot, nullptr, key, nullptr);
  EXPECT_EQ(flight->phase, 1);
  EXPECT_EQ(flight->duration, 150);
  EXPECT_TRUE(content->inventory.isItemFlying());
  // The start counts as the first tick, so 149 updates leave the flight running and the next one
  // ends it.
  for (int t = 1; t < 150; t++) content->pickings.updatePickingAnimations();
  EXPECT_EQ(flight->kind, HoPickingAnimation::kBackToSlot) << "still flying after 149 ticks";
  content->pickings.updatePickingAnimations();
  EXPECT_FALSE(content->inventory.isItemFlying());
  // Once the item lands, the bar is kept shown for 200 ticks.
  EXPECT_EQ(content->inventory.keptShownTicks(), 200);
  EXPECT_EQ(key->count.number, 1) << "a flight back gives no count";
  EXPECT_EQ(key->flightCount, 0);
}

TEST_F(InventoryTest, AFlightWithoutPictureDeliversAtOnce) {
  HoInventoryItem* key = item("key");
  // With no picture, the flight lands during the start call itself: the count goes from 0 to 1 and
  // flightCount drops back to 0.
  content->pickings.startPickingAnimation(HoPickingAnimation::kToItem, nullptr, key, nullptr);
  EXPECT_EQ(key->count.number, 1);
  EXPECT_EQ(key->flightCount, 0);
  EXPECT_EQ(content->inventory.keptShownTicks(), 200);
  HoInventoryItem* spent = item("spent");
  spent->used.setNumber(1);
  content->pickings.startPickingAnimation(HoPickingAnimation::kToItem, nullptr, spent, nullptr);
  EXPECT_EQ(spent->count.number, 0) << "a used item gets no count";
}

TEST_F(InventoryTest, TheTakenItemPulses) {
  HoInventoryItem* key = item("key");
  key->pick(1, 0);
  content->setHeldItem(key);
  // Each layout adds 0.01 to upscale. From 0 it takes 100 calls to reach 1 and wrap to -1, and
  // from -1 it takes 200.
  key->upscale = 0;
  for (int t = 0; t < 99; t++) key->layout();
  EXPECT_NEAR(key->upscale, 0.99f, 1e-4f);
  key->layout();
  EXPECT_EQ(key->upscale, -1.0f) << "reaches 1 after 100 ticks and jumps to -1";
  for (int t = 0; t < 199; t++) key->layout();
  EXPECT_NEAR(key->upscale, 0.99f, 1e-4f);
  key->layout();
  EXPECT_EQ(key->upscale, -1.0f) << "a pulse of 200 ticks";
}

TEST_F(InventoryTest, BinaryAndDocumentRoundTrips) {
  HoInventoryItem* source = item("lamp");
  source->complex = true;
  source->totalCount.setNumber(3);
  source->maxCount.setNumber(3);
  source->pick(1, 2);
  source->used.setNumber(0);
  HoSaveStream out(content.get());
  ASSERT_TRUE(out.beginWrite());
  ASSERT_TRUE(source->serializeBinary(&out));
  HoInventoryItem* copy = item("copy");
  HoSaveStream in(content.get());
  // The stream reads back the bytes just written, into an item with another name.
  ASSERT_TRUE(in.openReadBytes(out.buffer.data(), out.buffer.size()));
  ASSERT_TRUE(copy->serializeBinary(&in));
  EXPECT_EQ(copy->count.number, 1);
  EXPECT_EQ(copy->maxCount.number, 3);
  EXPECT_EQ(copy->picked.number, 1);
  for (int i = 0; i < HoInventoryItem::kPieceCount; i++) EXPECT_EQ(copy->piecePicked[i], i == 1) << i;

  HoSaveDocument document(content.get());
  document.reset(folder.str().c_str());
  ASSERT_TRUE(source->serializeXml(&document));
  HoInventoryItem* again = item("again");
  // Setting writing to 0 turns the document into a reader, and the current node goes back to the
  // global document where serializeXml wrote the item.
  document.writing = 0;
  document.setCurrent(document.globalDocument());
  ASSERT_TRUE(again->serializeXml(&document));
  EXPECT_EQ(again->count.number, 1);
  EXPECT_EQ(again->maxCount.number, 3);
  for (int i = 0; i < HoInventoryItem::kPieceCount; i++) EXPECT_EQ(again->piecePicked[i], i == 1) << i;
}

}  // namespace
