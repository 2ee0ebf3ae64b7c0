// The interactive hidden-object scene of a loaded content: items from its "sil_" elements, pieces bound from
// it and from the scenes it owns, the bar step that centres the items and recentres them as items leave,
// the input switch, the inventory lookup and the saves of the bar.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoSaveDocument.h"
#include "SceneObjects/HoSaveStream.h"
#include "SceneObjects/SceneTypeResolver.h"
#include "commands/HoScriptCommands.h"
#include "core/HoAngleTables.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "game/HoContent.h"
#include "game/HoInventoryItem.h"
#include "game/HoSceneIho.h"
#include "script/HoScriptContext.h"
#include "support/DataFolderTest.h"
#include "support/LogText.h"

namespace {

// Builds one element's scene text: an "O" line with the name, an optional "I" image line, a 40 by
// 40 size, then one-letter property lines each followed by a single key at time 0. X and Y default
// to 100 and Z is always 10, so every element built here sits at the same place unless x and y are
// given.
std::string element(const std::string& name, const char* image = nullptr, int x = 100, int y = 100) {
  std::string text = "O " + name + "\n";
  if (image) text += std::string("I ") + image + "\n";
  return text + "W 40\nH 40\nR 1\nK 0 1\nS 1\nK 0 1\nX 1\nK 0 " + std::to_string(x) + "\nY 1\nK 0 " +
         std::to_string(y) + "\nZ 1\nK 0 10\n";
}

// Each test writes a room holding the interactive scene iho_test, which itself holds the zoom zone
// zz_box, then calls load() with its own element texts.
class IhoScenes : public DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    strings.registerNames();
    registerMainCommandTable();
    // Registering the maker makes scenes of the HoSceneIho kind load as HoSceneIho, which
    // HoSceneIho::of in load() relies on.
    registerSceneMaker("HoSceneIho", createHoSceneIho);
    // The bar geometry derives from this size: barX is 1024 / 4 = 256, the bar is 512 wide with
    // five places of 102.4, and barY is 768 - 0.2 * 768 = 614.4.
    screenWidth = 1024, screenHeight = 768;
    screenOffsetX = screenOffsetY = 0;
    buildSineTables();
    writeFile("data/game.cfg", "startup=room\nscenes.paths.gameplay=scenes/\nscenes.paths.inventory=inventory/\n");
    // Three scenes nested by folder, found in load() as "room", "room_iho_test" and
    // "room_iho_test_zz_box".
    writeFile("data/main/scenes.cfg",
              "data/main/scenes/room/room\ndata/main/scenes/room/iho_test/iho_test\n"
              "data/main/scenes/room/iho_test/zz_box/zz_box\n");
    // "coin" is a content inventory item that the interactive scene must not answer for.
    writeFile("data/main/inventory/inventory.cfg", "coin\n");
    writeFile("data/main/scenes/room/room.scene", element("floor"));
    writeFile("data/scripts/task_iho_inventory.script", "init {\n  enable\n}\n");
    // Both scene folders get their own piece.png, as elements of iho_test and of zz_box each name
    // "piece.png".
    const auto white = [](int, int) { return 0xFFFFFFFFu; };
    writeImage("data/main/scenes/room/iho_test/piece.png", 8, 8, white);
    writeImage("data/main/scenes/room/iho_test/zz_box/piece.png", 8, 8, white);
  }
  void TearDown() override {
    content.reset();
    application.reset();
    registerSceneMaker("HoSceneIho", nullptr);  // later tests make plain scenes of this kind again
    DataFolderTest::TearDown();
  }
  // The scene files are rewritten before the application and content are made, so each test loads
  // only its own elements; by default the zoom zone holds just "lid", which has no piece.
  void load(const std::string& ihoText, const std::string& boxText = element("lid")) {
    writeFile("data/main/scenes/room/iho_test/iho_test.scene", ihoText);
    writeFile("data/main/scenes/room/iho_test/zz_box/zz_box.scene", boxText);
    application = std::make_unique<HoApplication>(nullptr);
    content = std::make_unique<HoContent>(application.get(), "main", "main");
    // Script errors are pushed into scriptErrors through the user pointer set below, so tests can
    // expect an empty list.
    content->scriptState.errorCallback = [](const char* text, void* user) {
      static_cast<std::vector<std::string>*>(user)->push_back(text);
    };
    content->scriptState.errorUserData = &scriptErrors;
    content->load();
    iho = HoSceneIho::of(content->findScene(HoApplication::intern("room_iho_test")));
    box = content->findScene(HoApplication::intern("room_iho_test_zz_box"));
    ASSERT_NE(iho, nullptr);
    ASSERT_NE(box, nullptr);
  }
  // Items are keyed by their element name without "sil_", so element "sil_a" is item "a".
  HoInventoryIhoItem* item(const char* name) { return iho->items.find(HoApplication::intern(name)); }
  // Opens saved bytes at the scene's records, past the 'S' record the game-state reader takes itself.
  static ::testing::AssertionResult openScene(HoSaveStream& in, const std::vector<uint8_t>& bytes) {
    // Reads the leading tag byte and the scene name, leaving the stream at the scene's own
    // records.
    uint8_t tag = 0;
    const char* name = nullptr;
    if (!in.openReadBytes(bytes.data(), bytes.size()) || !in.serializeByte(&tag) || !in.serializeString(&name))
      return ::testing::AssertionFailure() << in.error();
    if (tag != 'S') return ::testing::AssertionFailure() << "tag " << static_cast<int>(tag);
    return ::testing::AssertionSuccess();
  }
  // Task declarations of the name in the scene's top-level script.
  static int declarations(HoScene* scene, const char* taskName) {
    int count = 0;
    const char* interned = HoApplication::intern(taskName);
    HoScriptBlock* block = scene->scriptContext->topLevelBlock;
    // Counts commands whose first parameter is a task with exactly this interned name pointer;
    // commands without parameters or with a non-task first parameter are passed over.
    for (int i = 0; block && i < block->commands.count; i++) {
      HoScriptCommand* command = block->commands.data[i];
      HoScriptTask* task = command && command->parameterCount() > 0 ? command->parameters[0].asTask() : nullptr;
      if (task && task->name == interned) count++;
    }
    return count;
  }

  std::vector<std::string> scriptErrors;
  std::unique_ptr<HoApplication> application;
  std::unique_ptr<HoContent> content;
  HoSceneIho* iho = nullptr;
  HoScene* box = nullptr;
};

}  // namespace

// Four items in five places leave one spare place, so the bar offset moves linearly from 0 to half
// a place (51.2) over 20 ticks: after 10 ticks it is 25.6.
TEST_F(IhoScenes, FourItemsAreCentredAndRecentreOverTwentyTicksWhenOneLeaves) {
  load(element("sil_a") + element("sil_b") + element("sil_c") + element("sil_d"));
  ASSERT_EQ(iho->items.count, 4);
  const float slot = 512.0f / 5;  // the bar is half the screen wide, five places
  EXPECT_EQ(iho->barX, 256.0f);
  EXPECT_FLOAT_EQ(iho->slotW, slot);
  EXPECT_EQ(iho->barY, 768 - 0.2f * 768);
  for (int i = 0; i < 10; i++) iho->updateItemBar();
  EXPECT_NEAR(iho->offset, slot / 4, 0.01f) << "half of the half place, after 10 of 20 ticks";
  for (int i = 0; i < 15; i++) iho->updateItemBar();
  EXPECT_FLOAT_EQ(iho->offset, slot / 2) << "half a place on each side";
  // An item's x is barX plus the middle of its place plus the offset: item a at place 0 is 256 +
  // 51.2 + 51.2 = 358.4, and item d at place 3 is 665.6.
  EXPECT_FLOAT_EQ(numberOf(item("a")->drawX), 256 + slot / 2 + slot / 2);
  EXPECT_FLOAT_EQ(numberOf(item("d")->drawX), 256 + slot / 2 + 3 * slot + slot / 2);

  // use() starts a 20-tick shrink, so 21 updates are enough for the item to count as used.
  item("a")->use();
  for (int i = 0; i < 21; i++) iho->updateItemBar();
  ASSERT_TRUE(item("a")->isUsed()) << "used once its 20-tick shrink ended";
  for (int i = 0; i < 10; i++) iho->updateItemBar();
  // Three items leave two spare places, so the offset target becomes a whole place (102.4); 10
  // ticks into the move it is halfway from 51.2, at 76.8.
  EXPECT_NEAR(iho->offset, slot / 2 + slot / 4, 0.05f) << "recentring over 20 ticks";
  EXPECT_NEAR(numberOf(item("b")->drawX), 256 + slot / 2 + slot + iho->offset, 0.01f)
      << "the used item still holds its place";
  for (int i = 0; i < 15; i++) iho->updateItemBar();
  EXPECT_FLOAT_EQ(iho->offset, slot);
  // Once recentring ends, b takes place 0: 256 + 51.2 + 102.4 = 409.6, which puts the middle of
  // the three items at 512, the screen centre.
  EXPECT_NEAR(numberOf(item("b")->drawX), 512 - slot, 0.01f) << "three items centred on the bar";
  EXPECT_FALSE(iho->finished);
}

TEST_F(IhoScenes, LastUsedItemFinishesOnce) {
  // iho_finished adds 1 to ##done in the game scene, so a count of exactly 1 after further ticks
  // shows the finish runs only once.
  writeFile("data/main/scenes/room/iho_test/iho_test.script", "fun iho_finished {\n  add ##done 1\n}\n");
  load(element("sil_a"));
  item("a")->use();
  // Thirty ticks cover the 20-tick shrink of the only item, which leaves no items and finishes the
  // scene.
  for (int i = 0; i < 30; i++) iho->updateItemBar();
  EXPECT_TRUE(iho->finished);
  for (int i = 0; i < 5; i++) iho->updateItemBar();
  const EValue* done = content->systemScenes.gameScene->scriptContext->getVariable(HoApplication::intern("##done"))->value;
  EXPECT_EQ(numberOf(*done), 1);
}

TEST_F(IhoScenes, PiecesFromTheSceneAndItsZoomZone) {
  // Pieces name their item as iho_<key>_<two digits>: key gets iho_key_01 and iho_key_02 here plus
  // iho_key_03 in the zoom zone; iho_key_1 belongs to key_1; iho_nothing matches no item, and no
  // script error may result from it.
  load(element("sil_key") + element("sil_key_1") + element("iho_key_01", "piece.png") +
           element("iho_key_02", "piece.png") + element("iho_key_1", "piece.png") + element("iho_nothing", "piece.png"),
       element("iho_key_03", "piece.png"));
  HoInventoryIhoItem* key = item("key");
  HoInventoryIhoItem* key1 = item("key_1");
  ASSERT_NE(key, nullptr);
  ASSERT_NE(key1, nullptr);
  EXPECT_EQ(key->pieces.count, 3) << "two in the scene, one in its zoom zone";
  EXPECT_EQ(numberOf(key->totalCount), 3);
  ASSERT_EQ(key1->pieces.count, 1) << "only two digits are cut: iho_key_1 is a piece of key_1";
  EXPECT_EQ(key1->pieces.data[0]->sourceElement, iho->findElement(HoApplication::intern("iho_key_1")));
  EXPECT_EQ(iho->findElement(HoApplication::intern("iho_key_02"))->inventory.asInventoryItem(), key);
  EXPECT_EQ(box->findElement(HoApplication::intern("iho_key_03"))->inventory.asInventoryItem(), key);
  EXPECT_EQ(declarations(iho, "iho_key"), 1) << "the task text is compiled once in each scene";
  EXPECT_EQ(declarations(box, "iho_key"), 1);
  EXPECT_EQ(declarations(iho, "iho_key_1"), 1);
  EXPECT_EQ(iho->findElement(HoApplication::intern("sil_key"))->visible, 0);
  EXPECT_EQ(scriptErrors, std::vector<std::string>{});
}

TEST_F(IhoScenes, PieceNamesThatCannotNameATaskAreRefused) {
  // "a{b" still makes an item and binds its piece, but no "iho_a{b" task is declared and no script
  // error is reported.
  load(element("sil_a{b") + element("iho_a{b", "piece.png"));
  clearLogBuffer();
  // Binding again from the zoom zone, which holds only "lid", must add nothing to the one piece.
  iho->bindIhoPieces(box);  // nothing to bind there
  HoInventoryIhoItem* odd = item("a{b");
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->pieces.count, 1) << "the piece is bound all the same";
  EXPECT_EQ(declarations(iho, "iho_a{b"), 0);
  EXPECT_EQ(scriptErrors, std::vector<std::string>{});
}

TEST_F(IhoScenes, PieceKeys) {
  struct Case {
    const char* element;
    const char* key;
  };
  // pieceKey drops "iho_" and a final "_" followed by exactly two digits: "_1", "_123" and "_0a"
  // stay; "iho__01" leaves nothing; a name without the "iho_" prefix gives an empty key.
  const Case cases[] = {{"iho_key", "key"},     {"iho_key_01", "key"},   {"iho_key_1", "key_1"},
                        {"iho_key_123", "key_123"}, {"iho_key_0a", "key_0a"}, {"iho_", ""},
                        {"iho__01", ""},         {"sil_key", ""}};
  for (const Case& c : cases) {
    char key[64];
    HoSceneIho::pieceKey(c.element, key, sizeof key);
    EXPECT_STREQ(key, c.key) << c.element;
  }
}

TEST_F(IhoScenes, BlockedInputLeavesTheItemsButTheBarMoves) {
  load(element("sil_a") + element("sil_b"));
  HoInventoryIhoItem* a = item("a");
  // Only item a is marked picked, and the pointer is aimed at it.
  a->picked.setNumber(1);
  content->mainScene = iho;  // the items answer the pointer while their scene is in play
  struct Case {
    float block;
    bool taken;
  };
  // The blocked case runs first, while the bar is still at the start of its 20-tick move, so the
  // offset has to change there; each case clears the held item and the grab so the first cannot
  // carry over into the second.
  for (const Case& c : {Case{1, false}, Case{0, true}}) {
    SCOPED_TRACE(c.block);
    content->setHeldItem(nullptr);
    a->grabbed = false;
    iho->blockInput->setNumber(c.block);
    const float before = iho->offset;
    iho->updateItemBar();
    // The item's placement gives the bar element its draw values without turning them into the element's
    // absolute place, which the hit test reads: done here, so that the pointer is over the item.
    a->barElement->updateTransform();
    content->pointer.x = numberOf(a->drawX);
    content->pointer.y = numberOf(a->drawY);
    content->pointer.clicked = 1;
    iho->updateItemBar();
    content->pointer.clicked = 0;
    EXPECT_EQ(content->heldItem() == a, c.taken);
    if (c.block == 1) {
      EXPECT_NE(iho->offset, before) << "the bar still recentres";
    }
  }
}

TEST_F(IhoScenes, InventoryLookupsAnswerOnlyTheSceneItems) {
  load(element("sil_a"));
  // The scene answers only its own items: the content's "coin", a null name and a never-interned
  // text all give nullptr, while the content itself still finds "coin".
  EXPECT_EQ(iho->findInventoryItem(HoApplication::intern("a")), item("a"));
  EXPECT_EQ(iho->findInventoryItem(HoApplication::intern("coin")), nullptr);
  EXPECT_EQ(iho->findInventoryItem(nullptr), nullptr);
  EXPECT_EQ(iho->findInventoryItem("never interned text"), nullptr);
  EXPECT_NE(content->findInventoryItem(HoApplication::intern("coin")), nullptr);
}

TEST_F(IhoScenes, BarRoundTripsInBothSaveForms) {
  load(element("sil_key") + element("sil_cup") + element("iho_key_01", "piece.png") + element("iho_key_02", "piece.png") +
       element("iho_cup", "piece.png"));
  HoInventoryIhoItem* key = item("key");
  HoInventoryIhoItem* cup = item("cup");
  // Collecting iho_key_02 marks the key's second piece and sets its count to 1; cup collects its
  // only piece and is marked used.
  key->collectPiece(0, iho->findElement(HoApplication::intern("iho_key_02")));
  cup->collectPiece(0, iho->findElement(HoApplication::intern("iho_cup")));
  cup->used.setNumber(1);
  // Resets every saved field, so the checks after each load can only pass on values read back from
  // the save.
  auto clear = [&] {
    for (HoInventoryIhoItem* each : {key, cup}) {
      each->count.setNumber(0);
      each->picked.setNumber(0);
      each->used.setNumber(0);
      for (int i = 0; i < each->pieces.count; i++) each->pieces.data[i]->collected = false;
    }
  };
  auto expectRestored = [&] {
    EXPECT_EQ(numberOf(key->count), 1);
    EXPECT_FALSE(key->pieces.data[0]->collected);
    EXPECT_TRUE(key->pieces.data[1]->collected);
    EXPECT_TRUE(cup->isPicked());
    EXPECT_TRUE(cup->isUsed());
  };

  HoSaveStream out(content.get());
  ASSERT_TRUE(out.beginWrite());
  ASSERT_TRUE(iho->serializeBinary(&out));
  // The bytes are kept so that both the binary read and the failing read at the end start from the
  // same two-item save.
  const std::vector<uint8_t> bytes = out.buffer;
  clear();
  HoSaveStream in(content.get());
  ASSERT_TRUE(openScene(in, bytes));
  ASSERT_TRUE(iho->serializeBinary(&in));
  // atEnd shows the read consumed the scene's records exactly, with nothing left over.
  EXPECT_TRUE(in.atEnd());
  expectRestored();

  HoSaveDocument document(content.get());
  document.reset(folder.str().c_str());
  document.setCurrent(document.globalDocument().append_child("Scene"));
  // The XML form writes under a "Scene" node, and the printed text must hold an IHO_ITEMS entry.
  ASSERT_TRUE(iho->serializeXml(&document));
  const std::string text = HoSaveDocument::printDocument(document.globalDocument());
  EXPECT_NE(text.find("IHO_ITEMS"), std::string::npos);
  clear();
  HoSaveDocument reader(content.get());
  ASSERT_TRUE(reader.globalDocument().load_string(text.c_str()));
  // The reader is switched from writing to reading, with resolving on, before the same
  // serializeXml call restores the items.
  reader.writing = 0;
  reader.resolving = 1;
  reader.setCurrent(reader.globalDocument().child("Scene"));
  ASSERT_TRUE(iho->serializeXml(&reader));
  expectRestored();

  // A save of a bar with another number of items fails the load.
  iho->items.add(new HoInventoryIhoItem(iho, iho->findElement(HoApplication::intern("sil_cup")), &iho->barInfo));
  HoSaveStream again(content.get());
  ASSERT_TRUE(openScene(again, bytes));
  EXPECT_FALSE(iho->serializeBinary(&again));
}
