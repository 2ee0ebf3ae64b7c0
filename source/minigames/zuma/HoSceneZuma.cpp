// The ball-chain shooter scene: its life (construction, initialisation, reset, unloading), the set-up from
// its elements, the logic tick, its natives and events, and the drawing it hooks into "render".
#include "minigames/zuma/HoSceneZuma.h"

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/ESceneGroup.h"
#include "core/EContent.h"
#include "core/HoApplication.h"
#include "minigames/zuma/HoRenderImage.h"
#include "minigames/zuma/HoSceneZumaFigure.h"
#include "script/HoScriptContext.h"

// A single instance shared by every ball-chain scene. initializeGame never clears it, so the chain
// step's fraction and the insertion values carry over between games.
HoSceneZuma::Shared HoSceneZuma::shared;

HoScene* createHoSceneZuma(EContent* content) { return new HoSceneZuma(content); }

HoSceneZuma::HoSceneZuma(EContent* owner) : HoScene(owner) {
  // The path arrays grow by thousands because they hold one x,y pair and one direction for each
  // unit of path length.
  chain.setGrowBy(50);
  dyingFigures.setGrowBy(50);
  markers.setGrowBy(10);
  m_points.setGrowBy(4096);
  m_directions.setGrowBy(2048);
  // A script context may not exist yet. In that case natives stay unbound and settings stay null,
  // and update calls bindNatives again on every tick.
  initializeGame();
}

HoSceneZuma::~HoSceneZuma() {
  // Unhooking comes first so that no element keeps pointing at a renderer that is about to be
  // deleted. Forcing m_walking to zero makes reset run at once instead of being deferred.
  unhookDrawing();
  m_walking = 0;
  reset(false);
  // The placeholder is deleted here rather than in reset, because reset only detaches it from the
  // chain before the chain's balls are deleted.
  delete placeholder;
  placeholder = nullptr;
}

void HoSceneZuma::unload() {
  m_walking = 0;
  // Reset and unhook run before the base unload, while the elements still exist for unhookDrawing
  // to walk. initializeGame afterwards binds natives and reads settings on the script context that
  // follows the unload.
  reset(false);
  unhookDrawing();
  HoScene::unload();
  initializeGame();
}

// ---- life ---------------------------------------------------------------------------------------------

void HoSceneZuma::initializeGame() {
  // With ready false, the next update calls setUp instead of running the game.
  ready = false;
  pathLength = 0;
  m_pointCount = 0;
  m_points.count = 0;
  m_directions.count = 0;
  mainPoints = ballKinds = specialKinds = nullptr;
  gun = nullptr;
  bullet = nullptr;
  inserting = false;
  renderElement = bombTemplate = slowTemplate = nullptr;
  // Balls appear at this path position. stepChain also makes balls leave once they pass
  // m_pointCount minus the same amount.
  spawnPosition = 100;
  spawned = 0;
  slowCounter = 0;
  insertionIndex = -1;
  bulletDx = bulletDy = 1;
  place0 = place1 = nullptr;
  currentKind = 0;
  nextKind = 1;
  barriers = nullptr;
  destroyed = specialDestroyed = false;
  rollingBack = false;
  m_pathReported = false;
  // Colour -1 never equals a normal or special ball's colour index. A fresh placeholder replaces
  // the old one on every initialisation.
  delete placeholder;
  placeholder = new Figure(this, nullptr, kNormal, -1);

  // Interned once per initialisation. Events and variable lookups pass these pointers rather than
  // raw strings.
  names.onGunFired = HoApplication::intern("onGunFired");
  names.onHit = HoApplication::intern("onHit");
  names.onDestroyed = HoApplication::intern("onDestroyed");
  names.onBallReachedEnd = HoApplication::intern("onBallReachedEnd");
  names.firstBallPosition = HoApplication::intern("first_ball_position");
  names.haveSpecial = HoApplication::intern("have_special");
  names.ballArray = HoApplication::intern("$ball");
  names.pointerX = HoApplication::intern("##pointer_x");
  names.pointerY = HoApplication::intern("##pointer_y");
  names.x = HoApplication::intern("x");
  names.y = HoApplication::intern("y");
  bindNatives();
  readSettings();
}

void HoSceneZuma::bindNatives() {
  // Called every tick from update. Binding again only rewrites the same receiver and body fields.
  if (!scriptContext) return;
  HoScriptFunction* resetFunction = scriptContext->getFunction("zuma_reset");
  resetFunction->nativeBody = &nativeReset;
  resetFunction->nativeReceiver = this;
  HoScriptFunction* swap = scriptContext->getFunction("swap_bullets");
  swap->nativeBody = &nativeSwap;
  swap->nativeReceiver = this;
}

void HoSceneZuma::readSettings() {
  // With no context, every cell stays null, so setting() yields 0 and elementSetting() yields
  // null. Enable then reads 0 and the tick skips the gameplay steps.
  settings = {};
  HoScriptContext* context = scriptContext;
  if (!context) return;
  // A number the script set is kept, and any other kind is overwritten with the fallback; e.g. an
  // unset #zuma_start_speed becomes 40. The cell pointers are kept, so later script changes are
  // read live by setting().
  auto number = [context](const char* name, float fallback) {
    EValue* cell = context->getVariable(name)->value;
    if (cell->kind != EValueKind::Number) cell->setNumber(fallback);
    return cell;
  };
  // Element, list and group settings keep their cell whatever its kind.
  auto value = [context](const char* name) { return context->getVariable(name)->value; };
  settings.enable = number("#zuma_enable", 0);
  settings.specialChance = number("#zuma_special_chance", 3);
  settings.bombRadius = number("#zuma_bomb_radius", 10);
  settings.slowDuration = number("#zuma_slow_duration", 200);
  settings.bombChance = number("#zuma_bomb_chanse", 3);
  settings.slowChance = number("#zuma_slow_chanse", 3);
  settings.startSpeed = number("#zuma_start_speed", 40);
  settings.normalSpeedAfter = number("#zuma_normal_speed_after", 50);
  settings.normalSpeed = number("#zuma_normal_speed", 1);
  settings.backwardSpeed = number("#zuma_backward_speed", 5);
  settings.bulletSpeed = number("#zuma_bullet_speed", 40);
  settings.ballsRotate = number("#zuma_balls_rotate", 1);
  settings.specialParticle = value("#zuma_special_particle");
  settings.destroyingParticle = value("#zuma_destroying_particle");
  settings.bombParticle = value("#zuma_bomb_particle");
  settings.barrierParticle = value("#zuma_barrier_particle");
  settings.slowParticle = value("#zuma_slow_particle");
  settings.mainPoints = value("#zuma_main_points");
  settings.barriers = value("#zuma_barriers");
  settings.clickIgnoreRegion = value("#click_ignore_region");
}

void HoSceneZuma::reset(bool initializeAgain) {
  // The lists are being walked, so the reset is only flagged. walking later runs reset(true)
  // whatever initializeAgain was.
  if (m_walking > 0) {
    m_deferredReset = true;
    return;
  }
  // The placeholder of a running insertion is one of the chain's balls; the scene keeps it.
  for (int i = 0; i < chain.count; i++)
    if (chain.data[i] == placeholder) chain.data[i] = nullptr;
  chain.deleteAll();
  dyingFigures.deleteAll();
  markers.deleteAll();
  delete bullet;
  bullet = nullptr;
  inserting = false;
  m_points.count = 0;
  m_directions.count = 0;
  m_pointCount = 0;
  pathLength = 0;
  ready = false;
  // Releases the pictures setUp held.
  m_holds.releaseAll();
  if (initializeAgain) initializeGame();
}

template <class F>
void HoSceneZuma::walking(F step) {
  // A counter rather than a flag, so nested steps defer until the outermost one ends. E.g. a
  // script event calling zuma_reset mid-step sets m_deferredReset, and the reset runs when
  // m_walking returns to 0.
  m_walking++;
  step();
  m_walking--;
  if (m_walking == 0 && m_deferredReset) {
    m_deferredReset = false;
    reset(true);
  }
}

// The script's zuma_reset always initialises again. Called during the tick, it is deferred by
// walking.
void HoSceneZuma::nativeReset(void* receiver, HoScriptCommand*) { static_cast<HoSceneZuma*>(receiver)->reset(true); }

void HoSceneZuma::nativeSwap(void* receiver, HoScriptCommand*) { static_cast<HoSceneZuma*>(receiver)->swapBullets(); }

// ---- set-up -------------------------------------------------------------------------------------------

int HoSceneZuma::kindCount() const { return ballKinds ? ballKinds->count : 0; }

// Returns null for a missing list, an index out of range or an empty slot, so callers may pass any
// colour, including -1.
ESceneElement* HoSceneZuma::kindAt(int kind) const {
  if (!ballKinds || kind < 0 || kind >= ballKinds->count || !ballKinds->data[kind]) return nullptr;
  return ballKinds->data[kind]->asElement();
}

int HoSceneZuma::specialKindCount() const { return specialKinds ? specialKinds->count : 0; }

ESceneElement* HoSceneZuma::specialKindAt(int kind) const {
  if (!specialKinds || kind < 0 || kind >= specialKinds->count || !specialKinds->data[kind]) return nullptr;
  return specialKinds->data[kind]->asElement();
}

void HoSceneZuma::setUp() {
  // Every attempt reads the ball list afresh, so a list the script fills in later is picked up.
  mainPoints = settings.mainPoints ? settings.mainPoints->getArray() : nullptr;
  ballKinds = specialKinds = nullptr;
  if (scriptContext)
    if (const HoScriptVariable* variable = scriptContext->variables.find(names.ballArray)) {
      EValueArray* list = variable->value ? variable->value->getArray() : nullptr;
      // A list of two lists: the normal kinds, then the special ones.
      if (list && list->count > 0 && list->data[0] && list->data[0]->getArray()) {
        ballKinds = list->data[0]->getArray();
        specialKinds = list->count > 1 && list->data[1] ? list->data[1]->getArray() : nullptr;
      } else {
        // A flat list serves as both the normal and the special kinds.
        ballKinds = specialKinds = list;
      }
    }
  // Hooking waits until frameCounter reaches 2. hookDrawing returns early once it is already in
  // place.
  if (frameCounter >= 2) hookDrawing();
  // If either place is missing, both are looked up and shown again on every attempt.
  if (!place0 || !place1) {
    place0 = m_required.find("place_00");
    place1 = m_required.find("place_01");
    showElement(place0);
    showElement(place1);
  }
  if (!gun) gun = m_required.find("gun");
  // Building is retried while the path has no points.
  if (m_pointCount == 0) buildPath();
  // Any missing piece leaves ready false, and update calls setUp again on the next tick.
  if (!mainPoints || kindCount() < 1 || !renderElement || !gun || m_pointCount == 0 || !place0 || !place1) return;
  ESceneElement* bomb = findElement("bomb");
  ESceneElement* slow = findElement("slow");
  // Templates without a picture count as absent, and stepChain then never spawns bombs or slow
  // balls.
  bombTemplate = bomb && bomb->renderable ? bomb : nullptr;
  slowTemplate = slow && slow->renderable ? slow : nullptr;
  // The pictures of every ball and particle the game makes figures of stay held while it is set up.
  for (int k = 0; k < kindCount(); k++) m_holds.hold(kindAt(k));
  for (int k = 0; k < specialKindCount(); k++) m_holds.hold(specialKindAt(k));
  m_holds.hold(bombTemplate);
  m_holds.hold(slowTemplate);
  for (EValue* particle : {settings.specialParticle, settings.destroyingParticle, settings.bombParticle,
                           settings.barrierParticle, settings.slowParticle})
    m_holds.hold(elementSetting(particle));
  // With a single kind the next ball is of that kind too.
  currentKind = 0;
  // With two or more kinds, the two places start by showing kinds 0 and 1.
  nextKind = kindCount() > 1 ? 1 : 0;
  showKind(place0, currentKind);
  showKind(place1, nextKind);
  barriers = settings.barriers ? settings.barriers->asGroup() : nullptr;
  // From the next update on, the game steps run instead of set-up.
  ready = true;
}

void HoSceneZuma::showKind(ESceneElement* place, int kind) { showTemplateInPlace(place, kindAt(kind)); }

void HoSceneZuma::hookDrawing() {
  // The element's picture is released and remembered, and a HoRenderImage loaded under the same
  // name takes its place. unhookDrawing puts the remembered picture back.
  if (!renderElement) renderElement = m_required.find("render");
  if (!renderElement || !renderElement->renderable || renderElement->renderable == m_renderer) return;
  // Drops an earlier hook, e.g. if the element's picture has been swapped since.
  unhookDrawing();
  HoRenderable* own = renderElement->renderable;
  m_renderOriginal = own;
  own->release();
  m_renderer = new HoRenderImage(this);
  m_renderer->load(own->name);
  m_renderer->acquire();
  renderElement->renderable = m_renderer;
}

void HoSceneZuma::unhookDrawing() {
  if (!m_renderer) return;
  // Both the current and the saved picture slot of each element are restored, since the renderer
  // may have been copied into a saved slot.
  for (int i = 0; i < elements.count; i++) {
    ESceneElement* element = elements.data[i];
    if (element->renderable == m_renderer) element->renderable = m_renderOriginal;
    if (element->savedRenderable == m_renderer) element->savedRenderable = m_renderOriginal;
  }
  delete m_renderer;
  m_renderer = nullptr;
  m_renderOriginal = nullptr;
}

// ---- events -------------------------------------------------------------------------------------------

void HoSceneZuma::ballEvent(const char* name, Figure* ball) {
  // Event arguments are the type, colour index, x and y of the ball.
  const float numbers[4] = {static_cast<float>(ball->type), static_cast<float>(ball->colour), ball->x, ball->y};
  callMiniGameEvent(this, name, numbers, 4);
}

void HoSceneZuma::firstBallEvent() {
  if (chain.count == 0) return;
  // The leading ball is the one furthest along the path, found by scanning every ball.
  Figure* leading = chain.data[0];
  for (int i = 1; i < chain.count; i++)
    if (chain.data[i]->pathPosition > leading->pathPosition) leading = chain.data[i];
  const float position = static_cast<float>(leading->pathPosition);
  // Arguments are type, colour, x, y, the percent of the path, the point count and the position;
  // e.g. position 500 of 2000 points gives 25.
  const float numbers[7] = {static_cast<float>(leading->type), static_cast<float>(leading->colour), leading->x,
                            leading->y, position / (static_cast<float>(m_pointCount) * 0.01f),
                            static_cast<float>(m_pointCount), position};
  callMiniGameEvent(this, names.firstBallPosition, numbers, 7);
}

void HoSceneZuma::haveSpecialEvent() {
  HoScriptFunction* function = miniGameFunction(this, names.haveSpecial);
  // Sent only when have_special exists and formal(1) is non-null. The flag stays 1 from the first
  // special ball destroyed until initialisation.
  if (!function || !function->formal(1)) return;
  const float flag = specialDestroyed ? 1.0f : 0.0f;
  callMiniGameEvent(this, names.haveSpecial, &flag, 1);
}

// ---- the tick -----------------------------------------------------------------------------------------

void HoSceneZuma::pointer(float* x, float* y) {
  *x = *y = 0;
  // Zeros stand in when there is no global context or no pointer variables.
  HoScriptContext* global = scriptContext ? scriptContext->globalContext() : nullptr;
  if (!global) return;
  if (const HoScriptVariable* px = global->variables.find(names.pointerX)) *x = numberOf(*px->value);
  if (const HoScriptVariable* py = global->variables.find(names.pointerY)) *y = numberOf(*py->value);
}

void HoSceneZuma::update() {
  HoScene::update();
  bindNatives();
  // Until set-up succeeds, each tick only retries it; the game runs from the tick after.
  if (!ready) {
    setUp();
    return;
  }
  // Ball updates and game steps run inside walking, so a reset requested by a script event waits
  // until no list is being iterated.
  walking([this] {
    // A destruction made in one tick is reported to have_special at the start of the next.
    if (destroyed) {
      haveSpecialEvent();
      destroyed = false;
    }
    for (int i = 0; i < chain.count; i++) chain.data[i]->update();
    firstBallEvent();
    for (int i = 0; i < dyingFigures.count; i++) dyingFigures.data[i]->update();
    if (gun) {
      // The gun turns toward the pointer even while the game is disabled.
      gun->angle.setNumber(gunAngle());
      gun->markTracksChanged();
    }
    // With enable at 0, the chain and bullet freeze, but balls still update and draw.
    if (setting(settings.enable) != 0) {
      stepChain();
      stepBullet();
      stepDying();
      if (content && content->pointer.clicked) fire();
      HoApplication* application = HoApplication::instance();
      // Button 1 swaps the loaded balls, but only while no bullet is in flight.
      if (application && application->buttonsPressed[1] && !bullet) swapBullets();
    }
    if (bullet) bullet->update();
  });
}

void HoSceneZuma::drawBalls(float alpha) {
  if (!ready) return;
  int drawn = 0;
  // Markers are interleaved by path position. Marker k+1 is drawn just before the first ball at or
  // past marker k, with a batch flush after each one; e.g. markers 0, 300, 600 and balls 100, 400
  // draw m0, m1, ball 100, m2, ball 400.
  auto drawMarker = [this, &drawn, alpha] {
    markers.data[drawn++]->draw(alpha);
    if (HoApplication* application = HoApplication::instance()) application->flushBatch();
  };
  if (markers.count > 0) drawMarker();
  for (int i = 0; i < chain.count; i++) {
    Figure* ball = chain.data[i];
    while (drawn < markers.count && drawn > 0 && ball->pathPosition >= markers.data[drawn - 1]->pathPosition)
      drawMarker();
    ball->draw(alpha);
  }
  while (drawn < markers.count) markers.data[drawn++]->draw(alpha);
  // Dying figures and the bullet are drawn over the chain.
  for (int i = 0; i < dyingFigures.count; i++) dyingFigures.data[i]->draw(alpha);
  if (bullet) bullet->draw(alpha);
}
