// The bubble shooter scene: its life (construction, initialisation, clearing, unloading), the logic tick,
// the native functions and events of its script, and the proxy picture it draws through.
#include "minigames/bubble/HoSceneBubbleShooter.h"

#include <cstdio>

#include "SceneObjects/ESceneElement.h"
#include "core/EContent.h"
#include "core/HoApplication.h"
#include "core/HoConfiguration.h"
#include "core/HoConfigurationValue.h"
#include "minigames/bubble/HoBubbleLevels.h"
#include "minigames/bubble/HoRenderBubbleShuter.h"
#include "minigames/bubble/HoSceneBubbleShooterFigure.h"
#include "platform/KSystem.h"
#include "script/HoScriptContext.h"

// These statics are shared by every bubble shooter scene in the run, and no reset assigns them
// again.
int32_t HoSceneBubbleShooter::dyingPause = 0;
int32_t HoSceneBubbleShooter::lastBounceFrame = 0;

HoScene* createHoSceneBubbleShooter(EContent* content) { return new HoSceneBubbleShooter(content); }

HoSceneBubbleShooter::HoSceneBubbleShooter(EContent* owner) : HoScene(owner) {
  // Every delay of the game counts updates (and floating tests), so drawn frames must not add to the count.
  countsDrawnFrames = 0;
  attached.setGrowBy(10);
  dying.setGrowBy(10);
  falling.setGrowBy(10);
  grid.setGrowBy(10);
  // When scriptContext is not set yet, bindSettings and bindNatives return early. unload runs
  // initializeGame again once the context is fresh.
  initializeGame();
}

HoSceneBubbleShooter::~HoSceneBubbleShooter() {
  // clearGame runs before dropRenderProxy, mirroring unload, and the two scratch arrays then give
  // back their storage.
  clearGame();
  dropRenderProxy();
  m_floodStack.freeStorage();
  m_present.freeStorage();
}

void HoSceneBubbleShooter::unload() {
  // The game is cleared and the element's own picture restored before the base unload removes
  // elements. Initialisation comes after, so settings and natives bind to the new script context.
  clearGame();
  dropRenderProxy();
  HoScene::unload();
  initializeGame();
}

// ---- initialisation and clearing ---------------------------------------------------------------------

void HoSceneBubbleShooter::initializeGame() {
  // With setUpDone false, the next update after the first two frames runs setUpField instead of a
  // game tick.
  setUpDone = false;
  levelsRead = false;
  bullet = nullptr;
  renderElement = nullptr;
  gun = place0 = place1 = nullptr;
  templates = nullptr;
  busy = 0;
  radius = 1;
  diameter = 2;
  parity = true;
  shots = 0;
  levelCursor = 0;
  deathIndex = 0;
  resetTime = 0;
  specialPosition = 0;
  specialRowCounter = 0;
  cannonball = false;
  scratch[0] = scratch[1] = scratch[2] = false;
  cooldown = 0;
  m_gunKindsReported = m_gridReported = m_plainKindsMissing = false;

  names.onGunFired = HoApplication::intern("onGunFired");
  names.onGunAddFigure = HoApplication::intern("onGunAddFigure");
  names.onGunChangeFigure = HoApplication::intern("onGunChangeFigure");
  names.onBulletHit = HoApplication::intern("onBulletHit");
  names.onBulletWallHit = HoApplication::intern("onBulletWallHit");
  names.onDestroyed = HoApplication::intern("onDestroyed");
  names.onBubbleDrop = HoApplication::intern("onBubbleDrop");
  names.onBubbleDroped = HoApplication::intern("onBubbleDroped");
  names.onNewRow = HoApplication::intern("onNewRow");
  names.onStartReset = HoApplication::intern("onStartReset");
  names.onReset = HoApplication::intern("onReset");
  names.chance = HoApplication::intern("chance");
  names.gunshotDisable = HoApplication::intern("gunshot_disable");
  names.cannonball = HoApplication::intern("cannonball");
  names.bomb = HoApplication::intern("bomb");
  names.god = HoApplication::intern("god");
  names.square = HoApplication::intern("square");
  names.nodrop = HoApplication::intern("nodrop");
  names.nosticky = HoApplication::intern("nosticky");
  names.bubbleArray = HoApplication::intern("$bubble");
  names.pointerX = HoApplication::intern("##pointer_x");
  names.pointerY = HoApplication::intern("##pointer_y");

  bindSettings();
  bindNatives();
  // After clearGame, levels is already null; on first construction it starts null. Either way the
  // delete is harmless, and the new table stays empty until readLevels fills it.
  delete levels;
  levels = new HoBubbleLevelTable();
  disabledRowModifier = 0;
  // If the configuration or its key is missing, the modifier stays 0.
  if (HoConfiguration* configuration = HoApplication::gameConfiguration())
    if (HoConfigurationValue* value = configuration->find("bubbleshooter.ios.disabled_row_modifier"))
      disabledRowModifier = value->integer;
}

void HoSceneBubbleShooter::bindSettings() {
  // Zeroing first means that, without a context, no cell from a previous context is kept, and
  // every settingNumber read gives 0.
  settings = {};
  HoScriptContext* context = scriptContext;
  if (!context) return;
  // Each cell is the variable's own, created when missing; a default goes into a variable whose number is 0.
  auto bind = [context](const char* name, float fallback) {
    EValue* cell = context->getVariable(name)->value;
    // For example, an unset or 0 "#_bullet_speed" becomes 20, while a script value of 35 is kept.
    // Bindings with fallback 0 never write.
    if (fallback != 0 && numberOf(*cell) == 0) cell->setNumber(fallback);
    return cell;
  };
  settings.table = bind("#_table", 0);
  settings.bulletSpeed = bind("#_bullet_speed", 20);
  settings.dropSpeed = bind("#_drop_speed", 20);
  settings.stickyCeiling = bind("#_sticky_ceiling", 0);
  settings.newBubblesAfter = bind("#_new_bubbles_after", 5);
  settings.combination = bind("#_combination", 0);
  settings.destroyingElement = bind("#_destroying_element", 0);
  settings.startWithRandomRows = bind("#e_start_with_random_rows", 3);
  settings.specialChance = bind("#e_special_chance", 2);
  settings.specialRow = bind("#e_special_row", 1);
  settings.special = bind("#e_special", 0);
  settings.minimumRows = bind("#_minimum_rows", 0);
  settings.enable = bind("#bubbleshooter_enable", 0);
  settings.gunEnable = bind("#bubbleshooter_gun_enable", 0);
}

void HoSceneBubbleShooter::bindNatives() {
  HoScriptContext* context = scriptContext;
  if (!context) return;
  const struct {
    const char* name;
    HoScriptNativeBody body;
  } natives[] = {{"bubbleshooter_reset", &nativeReset},
                 {"bubbleshooter_effect_reset", &nativeEffectReset},
                 {"e_switch_bubble", &nativeSwitch},
                 {"change_bubble_in_gun", &nativeSwitch},
                 {"e_new_row", &nativeNewRow}};
  // "e_switch_bubble" and "change_bubble_in_gun" share nativeSwitch. nativeReceiver lets each
  // static native cast back to this scene.
  for (const auto& native : natives) {
    HoScriptFunction* function = context->getFunction(native.name);
    function->nativeBody = native.body;
    function->nativeReceiver = this;
  }
}

void HoSceneBubbleShooter::clearGame() {
  // Each field is unlinked from its bubble before the bubbles are deleted, so no field is left
  // pointing at a deleted figure.
  for (int i = 0; i < attached.count; i++)
    if (attached.data[i]->field) attached.data[i]->field->bubble = nullptr;
  attached.deleteAll();
  grid.deleteAll();
  dying.deleteAll();
  falling.deleteAll();
  delete bullet;
  bullet = nullptr;
  delete levels;
  levels = nullptr;
  // With rows at 0, checkMinimumRows returns at once until the grid is made again.
  columns = rows = 0;
  m_holds.releaseAll();
}

void HoSceneBubbleShooter::resetGame() {
  // A reset inside a step would delete lists while they are being walked, so it is recorded and
  // run when the outermost step ends.
  if (m_walking > 0) {
    m_deferredReset = true;
    return;
  }
  clearGame();
  initializeGame();
  // onReset fires after initialisation, so the script sees fresh settings and natives.
  callMiniGameEvent(this, names.onReset);
}

template <class F>
void HoSceneBubbleShooter::walking(F step) {
  // Nested steps, such as natives called from events inside a step, raise the count further, and
  // only the outermost step runs the deferred work.
  m_walking++;
  step();
  m_walking--;
  if (m_walking == 0) runDeferred();
}

// Natives that the events of a step asked for, now that no list of the game is being walked. Not a part of
// the template: its own steps would otherwise instantiate the template again for every nesting.
void HoSceneBubbleShooter::runDeferred() {
  // The loop repeats because deferred work can queue more, for example an addRow whose events ask
  // for a reset. A reset clears all three flags, making a pending end check or new row moot.
  while (m_deferredReset || m_deferredEnd || m_deferredRow) {
    if (m_deferredReset) {
      m_deferredReset = m_deferredEnd = m_deferredRow = false;
      resetGame();
    } else if (m_deferredEnd) {
      m_deferredEnd = false;
      walking([this] { checkGameEnd(true); });
    } else {
      m_deferredRow = false;
      walking([this] { addRow(); });
    }
  }
}

// ---- natives ------------------------------------------------------------------------------------------

void HoSceneBubbleShooter::nativeReset(void* receiver, HoScriptCommand*) {
  static_cast<HoSceneBubbleShooter*>(receiver)->resetGame();
}

void HoSceneBubbleShooter::nativeEffectReset(void* receiver, HoScriptCommand*) {
  auto* scene = static_cast<HoSceneBubbleShooter*>(receiver);
  // This follows the same pattern as nativeReset: deferred inside a step, otherwise run through
  // walking so its own events are deferred too.
  if (scene->m_walking > 0)
    scene->m_deferredEnd = true;
  else
    scene->walking([scene] { scene->checkGameEnd(true); });
}

void HoSceneBubbleShooter::nativeSwitch(void* receiver, HoScriptCommand*) {
  static_cast<HoSceneBubbleShooter*>(receiver)->switchBubbles();
}

void HoSceneBubbleShooter::nativeNewRow(void* receiver, HoScriptCommand*) {
  auto* scene = static_cast<HoSceneBubbleShooter*>(receiver);
  if (scene->m_walking > 0)
    scene->m_deferredRow = true;
  else
    scene->walking([scene] { scene->addRow(); });
}

// ---- events -------------------------------------------------------------------------------------------

void HoSceneBubbleShooter::fireBubbleEventAt(const char* name, int kind, float x, float y) {
  // Event arguments are the kind and position, all passed as floats.
  const float numbers[3] = {static_cast<float>(kind), x, y};
  callMiniGameEvent(this, name, numbers, 3);
}

void HoSceneBubbleShooter::fireBubbleEvent(const char* name, Figure* bubble) {
  if (bubble)
    fireBubbleEventAt(name, bubble->kind, bubble->x, bubble->y);
  else
    callMiniGameEvent(this, name);
}

// ---- the tick -----------------------------------------------------------------------------------------

float HoSceneBubbleShooter::settingNumber(EValue* cell) const { return cell ? numberOf(*cell) : 0.0f; }

void HoSceneBubbleShooter::update() {
  HoScene::update();
  // The first two frames are skipped, and setup takes a whole tick of its own, so play starts on
  // the tick after setUpField.
  if (frameCounter < 2) return;
  if (!setUpDone) {
    setUpField();
    return;
  }
  // The enable variable can stop the whole tick before any game step; with no bound cell, the game
  // runs.
  if (settings.enable && settings.enable->isNumber(0)) return;
  // Steps run in this order: aim, optional switch, flight, falling, dying, minimum rows, figure
  // updates, end check.
  walking([this] {
    aim();
    HoApplication* application = HoApplication::instance();
    if (application && application->buttonsPressed[1]) switchBubbles();
    flyBullet();
    dropFalling();
    animateDying();
    checkMinimumRows();
    if (bullet) bullet->update();
    for (EArray<Figure*, 0>* list : {&attached, &dying, &falling})
      for (int i = 0; i < list->count; i++) list->data[i]->update();
    checkGameEnd(false);
  });
  // setUpDone is false here only if a reset ran at the end of the walk, so the rest of the tick is
  // skipped on the cleared game.
  if (!setUpDone) return;  // cleared this tick: the game end's reset, or a native's
  if (settings.gunEnable && settings.gunEnable->isNumber(0)) return;
  if (content && content->pointer.clicked) walking([this] { fire(); });
  // flyBullet sets cooldown to 10 on every tick a bullet flies, and this line counts it down
  // afterwards.
  cooldown--;
}

void HoSceneBubbleShooter::checkMinimumRows() {
  const EValue* cell = settings.minimumRows;
  // Only a Number cell counts, and it is truncated; for example, 4.9 gives row 4.
  const int m = cell && cell->kind == EValueKind::Number ? static_cast<int>(cell->number) : 0;
  // If m is 0 or less the check is off; if m is rows or more, no such row exists. For example,
  // with m = 5 and 12 rows, an empty row 5 in every column adds a row at the top.
  if (m <= 0 || m >= rows) return;
  for (int column = 0; column < columns; column++)
    if (Field* field = fieldAt(column, m); field && field->bubble) return;
  addRow();
}

// ---- levels and the proxy picture ---------------------------------------------------------------------

void HoSceneBubbleShooter::readLevels() {
  // clearGame leaves levels null, so it is created again here.
  if (!levels) levels = new HoBubbleLevelTable();
  char path[260];
  const int length = std::snprintf(path, sizeof path, "%s/%s.script", folder ? folder : "", fileName ? fileName : "");
  // A path that snprintf truncated (260 bytes or more) or failed to build is skipped, not loaded.
  if (length <= 0 || length >= static_cast<int>(sizeof path)) return;
  // A load failure leaves the table unchanged, and the result is not used.
  loadBubbleLevels(path, levels);
}

void HoSceneBubbleShooter::makeRenderProxy() {
  HoRenderable* picture = renderElement->renderable;
  // Returning when the element already shows the proxy keeps repeated calls from wrapping the
  // proxy in another proxy.
  if (!picture || picture == m_proxy) return;
  const char* pictureName = picture->name;
  dropRenderProxy();
  m_renderOriginal = picture;
  m_proxy = new HoRenderBubbleShuter(this);
  // The proxy is loaded under the original picture's name. acquire is balanced by the release in
  // dropRenderProxy.
  m_proxy->load(pictureName);
  m_proxy->acquire();
  renderElement->renderable = m_proxy;
}

void HoSceneBubbleShooter::dropRenderProxy() {
  if (!m_proxy) return;
  // The element gets its own picture back before the proxy goes, so that nothing draws or releases it later.
  for (int i = 0; i < elements.count; i++) {
    ESceneElement* element = elements.data[i];
    if (element->renderable == m_proxy) element->renderable = m_renderOriginal;
    // savedRenderable is restored too, so a saved copy of the proxy is not brought back after it
    // is deleted.
    if (element->savedRenderable == m_proxy) element->savedRenderable = m_renderOriginal;
  }
  m_proxy->release();
  delete m_proxy;
  m_proxy = nullptr;
  m_renderOriginal = nullptr;
}

void HoSceneBubbleShooter::drawBubbles(float alpha) {
  // Drawing order is attached, then dying, then falling, then the bullet last, on top. flushBatch
  // sends the bubbles before the scene draws its later elements.
  for (EArray<Figure*, 0>* list : {&attached, &dying, &falling})
    for (int i = 0; i < list->count; i++) list->data[i]->draw(alpha);
  if (bullet) bullet->draw(alpha);
  if (HoApplication* application = HoApplication::instance()) application->flushBatch();
}

// ---- lookups ------------------------------------------------------------------------------------------

int HoSceneBubbleShooter::templateCount() const { return templates ? templates->count : 0; }

ESceneElement* HoSceneBubbleShooter::templateAt(int kind) const {
  // A kind outside the template list gives null, which placeNewBubble relies on to place nothing.
  if (!templates || kind < 0 || kind >= templates->count) return nullptr;
  const EValue* value = templates->data[kind];
  return value ? value->asElement() : nullptr;
}

ESceneElement* HoSceneBubbleShooter::tableElement() const {
  return settings.table ? settings.table->asElement() : nullptr;
}

HoBubbleLevel* HoSceneBubbleShooter::currentLevel() {
  if (!levels || !settings.combination) return nullptr;
  const float slot = numberOf(*settings.combination);
  // NaN fails this comparison and gives null. Values in (-1, 100) truncate toward zero, so 3.7
  // picks slot 3 and -0.5 picks slot 0.
  if (!(slot > -1.0f && slot < static_cast<float>(HoBubbleLevelTable::kSlots))) return nullptr;
  return levels->at(static_cast<int>(slot));
}
