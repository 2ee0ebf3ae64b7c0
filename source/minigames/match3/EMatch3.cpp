/*
 * Runs the match-3 scene's lifecycle. initialize deletes any earlier boards, makes an ETable for
 * each board element and collects the figure templates by index. It then sorts the boards by
 * element index and loads the level file, padding the records so every board has one. setUp, or
 * the first update after it for a scene initialised later, hands record i to board i and starts
 * it, and each update ticks the visible boards. The boards and the header belong to the scene and
 * are freed by deleteBoards on unload, on re-initialisation and in the destructor.
 */
#include "minigames/match3/EMatch3.h"

#include <cstdio>
#include <cstring>

#include "core/HoApplication.h"
#include "core/HoBuiltinNames.h"
#include "minigames/match3/EInfoTable.h"
#include "minigames/match3/ETable.h"
#include "minigames/match3/Match3Commands.h"
#include "minigames/match3/Match3Numbers.h"
#include "platform/KSystem.h"

namespace N = HoBuiltinNames;

namespace NSMatch3 {

namespace {

// The sort key of a board is its element's index, read as a number.
float boardIndex(ETable* board) { return numberOf(board->boardElement->index); }

}  // namespace

EMatch3::EMatch3(EContent* owner) : HoScene(owner) {
  boards = new EArray<ETable*, 0>();
  boards->setGrowBy(10);
  boardValues.setGrowBy(10);
  templates.setGrowBy(10);
  // The value points at boardValues itself, so the script property "table" sees later changes to
  // that array.
  tableValue.setPointer(EValueKind::Array, &boardValues);
  registerCommands();
}

EMatch3::~EMatch3() {
  deleteBoards();
  delete boards;
  boards = nullptr;
  boardValues.freeStorage();
  templates.freeStorage();
}

void EMatch3::deleteBoards() {
  // The counts are reset but the storage is kept. boardsLaidOut goes back to 0, so the next setUp
  // or update lays the boards out again.
  for (int i = 0; i < boards->count; i++) delete boards->data[i];
  boards->count = 0;
  boardValues.count = 0;
  delete header;
  header = nullptr;
  boardsLaidOut = 0;
}

void EMatch3::unload() {
  deleteBoards();
  selectedElement = hintElement = nullptr;
  templates.count = 0;
  HoScene::unload();
}

void EMatch3::update() {
  HoScene::update();
  // Boards are laid out only after the content's setUp has run and never while initialize is still
  // running. This covers scenes that are initialised after the set-up.
  if (setUpDone && !boardsLaidOut && !initializing) layOutBoards();
  for (int i = 0; i < boards->count; i++) {
    ETable* board = boards->data[i];
    if (board->boardElement->visible) board->update();
  }
}

EValue* EMatch3::getPropertyAddress(const char* name) {
  if (name == N::table) return &tableValue;
  return HoScene::getPropertyAddress(name);
}

void EMatch3::initialize() {
  // A scene initialised again (loaded anew) builds its boards anew.
  deleteBoards();
  HoScene::initialize();
  selectedElement = findElement("selected_figure");
  hintElement = findElement("hint_figure");
  // The plain "match3" element comes first, and the "match3_" elements follow in element order.
  if (ESceneElement* main = findElement("match3")) boards->add(new ETable(this, main, &templates));

  templates.count = 0;
  // Growing the array to kKindCount slots first lets templates.data[k] be written for any kind.
  // Slots without a "figure_" element stay null.
  templates.setAt(kKindCount - 1, nullptr);
  for (int i = 0; i < kKindCount; i++) templates.data[i] = nullptr;
  for (int i = 0; i < elements.count; i++) {
    ESceneElement* element = elements.data[i];
    const char* elementName = element ? element->name : nullptr;
    if (!elementName) continue;
    if (std::strncmp(elementName, "match3_", 7) == 0) {
      boards->add(new ETable(this, element, &templates));
    } else if (std::strncmp(elementName, "figure_", 7) == 0) {
      // The kind comes from the element's index, not from its name. A non-number index, or one
      // outside 0 to kKindCount-1, is ignored, and a later element with the same index replaces an
      // earlier one.
      const int k = element->index.kind == EValueKind::Number ? truncToInt(element->index.number) : -1;
      if (k >= 0 && k < kKindCount) templates.data[k] = element;
    }
  }

  if (boards->count == 0) required.reportMissing("match3");
  // Stable: boards of equal index keep the order in which they were found.
  EArray<ETable*, 0>& list = *boards;
  // This is an insertion sort. Indexes 2, 1, 2 become 1, 2, 2, with the two boards of index 2 in
  // the order they were found.
  for (int i = 1; i < list.count; i++) {
    ETable* moving = list.data[i];
    int j = i - 1;
    while (j >= 0 && boardIndex(list.data[j]) > boardIndex(moving)) {
      list.data[j + 1] = list.data[j];
      j--;
    }
    list.data[j + 1] = moving;
  }

  boardValues.count = 0;
  for (int i = 0; i < list.count; i++) {
    // Each board is wrapped in a pooled value as a function pointer, which is how scripts reach it
    // through "table".
    EValue* value = valueBlockPool.allocate(1);
    value->setPointer(EValueKind::Function, static_cast<HoScriptFunction*>(list.data[i]));
    boardValues.add(value);
  }
  tableValue.setPointer(EValueKind::Array, &boardValues);

  bool missing = false;
  header = readLevelFile(folder, fileName, &missing);
  const EInfoTable* filler = nullptr;
  if (header) {
    if (header->records.count > 0) {
      // Missing records are filled with copies of the last record. With 3 boards and 1 record,
      // boards 1 and 2 get copies of record 0.
      filler = header->records.data[header->records.count - 1];
    } else {
      filler = defaultLevel();
      if (list.count > 0)
        logError("ERROR: level file %s/%s.m3bin holds no level record, the built-in level is used",
                   folder ? folder : "", fileName ? fileName : "");
    }
  } else {
    if (missing && list.count > 0)
      logWarning("Warning: there is no level file %s/%s.m3bin, the built-in level is used", folder ? folder : "",
                 fileName ? fileName : "");
    // An empty header lets the padding loop below give every board a copy of the built-in level.
    header = new EInfoHeader();
    filler = defaultLevel();
  }
  while (header->records.count < list.count) header->records.add(new EInfoTable(*filler));
  // Boards attach only after sorting and after the header is complete, so they attach in index
  // order.
  for (int i = 0; i < list.count; i++) list.data[i]->attach();
}

void EMatch3::setUp() {
  setUpDone = 1;
  layOutBoards();
}

void EMatch3::layOutBoards() {
  boardsLaidOut = 1;
  for (int i = 0; i < boards->count; i++) {
    ETable* board = boards->data[i];
    // The built-in level stands in only if the header is null or shorter than the board list.
    board->setLevel(header && i < header->records.count ? header->records.data[i] : defaultLevel());
    board->start();
  }
}

void EMatch3::collectPreloadFiles(EArray<const char*, 0>* list) {
  char path[260];
  const int length =
      std::snprintf(path, sizeof path, "%s/%s.m3bin", folder ? folder : "", fileName ? fileName : "");
  // This is the same path that readLevelFile builds. It is interned so it outlives the local
  // buffer.
  if (length > 0 && length < static_cast<int>(sizeof path)) list->add(HoApplication::intern(path));
  HoScene::collectPreloadFiles(list);
}

ETable* EMatch3::findBoard(ESceneElement* element) {
  if (!element) return nullptr;
  for (int i = 0; i < boards->count; i++)
    if (boards->data[i]->boardElement == element) return boards->data[i];
  return nullptr;
}

HoScene* createEMatch3(EContent* content) { return new EMatch3(content); }

}  // namespace NSMatch3
