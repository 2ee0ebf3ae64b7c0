/*
 * Hosts one HoMahjongBoard. The board is rebuilt by reset on every enter and open and by the
 * native script function, stepped after the base scene on each update, and deleted before the base
 * releases or unloads the elements it uses. It accepts clicks from entered or opened, or at once
 * when a reset is given an explicit count. Hints ask the board for a free pair and lay the normal
 * face templates over it as hidden markers, linked through the first template's hidden-object
 * record.
 */
#include "minigames/HoSceneMahjong.h"

#include <cmath>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoSceneElementHoInfo.h"
#include "core/EContent.h"
#include "core/HoApplication.h"
#include "game/HoSceneHo.h"
#include "minigames/HoMahjongBoard.h"
#include "script/HoScriptCommandSupport.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptFunction.h"

namespace {

// "e_mahjong_reset" (count): a number argument, truncated, else 0.
void nativeReset(void* receiver, HoScriptCommand* command) {
  // initialize stores the receiver as a HoScene pointer, so the dynamic_cast recovers the mahjong
  // scene or gives null.
  auto* scene = dynamic_cast<HoSceneMahjong*>(static_cast<HoScene*>(receiver));
  if (!scene) return;
  const EValue* value = command && scene->scriptContext ? readParameter(scene->scriptContext, command, 1) : nullptr;
  int count = 0;
  if (value && value->kind == EValueKind::Number && std::isfinite(value->number))
    count = static_cast<int>(std::fmax(std::fmin(value->number, 2.0e9f), -2.0e9f));
  scene->reset(count);
}

// A hint marker over a tile: the tile's rectangle less the offsets, hidden, updated once.
void placeMarker(ESceneElement* marker, const HoMahjongTile* tile, const HoMahjongBoard* board) {
  auto* t = const_cast<HoMahjongTile*>(tile);
  const float w = numberOf(t->transform.w), h = numberOf(t->transform.h);
  // Centre of the tile less the board's offset, e.g. absX 100, xOffset 20 and width 40 give 100.
  marker->x.setNumber(numberOf(t->transform.absX) - board->xOffset + w / 2);
  marker->y.setNumber(numberOf(t->transform.absY) - board->yOffset + h / 2);
  marker->baseWidth = w;
  marker->baseHeight = h;
  marker->visible = 0;
  marker->update();
  // The hint reads the marker's centre at once: its absolute place follows the new position now.
  marker->updateTransform();
}

}  // namespace

HoSceneMahjong::HoSceneMahjong(EContent* owner) : HoScene(owner) {}

HoSceneMahjong::~HoSceneMahjong() {
  // The null keeps a later path from deleting the board twice.
  delete board;
  board = nullptr;
}

void HoSceneMahjong::initialize() {
  HoScene::initialize();
  if (ENamedValue* gameplay = properties.get(HoApplication::intern("is_gameplay"), true))
    gameplay->value.setNumber(1);
  if (scriptContext) {
    HoScriptFunction* reset = scriptContext->getFunction("e_mahjong_reset");
    // The name is bound to the native body with this scene as the receiver that nativeReset casts
    // back.
    reset->nativeBody = nativeReset;
    reset->nativeReceiver = static_cast<HoScene*>(this);
  }
}

void HoSceneMahjong::releaseResources() {
  delete board;
  board = nullptr;
  HoScene::releaseResources();
}

void HoSceneMahjong::unload() {
  delete board;
  board = nullptr;
  HoScene::unload();
}

void HoSceneMahjong::update() {
  HoScene::update();
  if (board) board->update();
}

void HoSceneMahjong::enter() {
  HoScene::enter();
  // The reset follows the base entry so the new board is built for the scene as entered; entered
  // then activates it.
  reset(0);
}

void HoSceneMahjong::open() {
  HoScene::open();
  reset(0);
}

void HoSceneMahjong::entered() {
  if (board) board->active = true;
}

void HoSceneMahjong::opened() { entered(); }

bool HoSceneMahjong::serializeBinary(HoSaveStream*) { return true; }

bool HoSceneMahjong::serializeXml(HoSaveDocument*) { return true; }

void HoSceneMahjong::reset(int count) {
  const bool explicitCount = count != 0;
  if (!explicitCount) {
    // Without a main hidden-object scene the count falls back to 12.
    HoSceneHo* ho = content ? HoSceneHo::of(content->mainScene) : nullptr;
    count = ho ? ho->countUnfinishedItems() : 12;
  }
  delete board;
  board = new HoMahjongBoard(this, &required);
  // 6 x count overflows nothing: the board bounds what it makes.
  const int tiles = count == 0 ? 10 : (count > HoMahjongBoard::kMaxTiles ? HoMahjongBoard::kMaxTiles : 6 * count);
  board->generate(tiles < 0 ? 10 : tiles, 3);
  board->deal(5, count);
  board->placeTiles();
  // A reset from the script happens while the scene is already shown, so no entered call follows
  // to activate the board.
  if (explicitCount) board->active = true;
}

bool HoSceneMahjong::findHintElements(EArray<ESceneElement*, 0>* list) {
  HoMahjongTile *a = nullptr, *b = nullptr;
  // There is no hint without a board that was generated validly and that has a free pair.
  if (!board || !board->valid || !board->findFreePair(&a, &b)) return false;
  ESceneElement* first = board->normalTemplates.data[0];
  // With one normal face there is no second template: the first marks both tiles, placed on the second.
  ESceneElement* second = board->normalTemplates.count > 1 ? board->normalTemplates.data[1] : nullptr;
  placeMarker(first, a, board);
  if (second) {
    placeMarker(second, b, board);
    // The hint reads the partner from the element's hidden-object record.
    if (!first->hoInfo) {
      // The record is made once and kept for later hints, so only `picked` is replaced.
      first->hoInfo = hoInfoPool.take<HoSceneElementHoInfo>();
      first->hoInfo->init(first);
    }
    first->hoInfo->picked = second;
  }
  // The first marker is made takeable, which the hint requires before it will use it.
  first->behaviour.takeable = 1;
  if (list) list->add(first);
  return true;
}

HoScene* createHoSceneMahjong(EContent* content) { return new HoSceneMahjong(content); }
