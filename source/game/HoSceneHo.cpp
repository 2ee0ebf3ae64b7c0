// The hidden-object scene's life: construction, its script names and natives, unloading, the queries and
// finds other parts call, and the particle instances it owns.
#include "game/HoSceneHo.h"

#include <cstdio>
#include <cstring>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoParticleSystem.h"
#include "SceneObjects/HoSceneElementHoInfo.h"
#include "SceneObjects/HoSceneHOItem.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoBuiltinNames.h"
#include "game/HoContent.h"
#include "game/HoContentConfig.h"
#include "host/system/HostRandom.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptFunction.h"

namespace {

// Argument n (from 1) of a native's "call" command: a number rounded half away from zero, else the default.
int nativeArgument(HoSceneHo* scene, HoScriptCommand* command, int n, int fallback) {
  // A missing script context, an index past the command's parameters or a value that is not a
  // number gives `fallback`; for example, with two parameters, argument 2 already falls back.
  if (!command || !scene->scriptContext || n >= command->parameterCount()) return fallback;
  const EValue* value = scene->scriptContext->resolveValue(&command->parameters[n], false);
  return value && value->kind == EValueKind::Number ? roundToInt(value->number) : fallback;
}

void nativeDoInit(void* receiver, HoScriptCommand* command) {
  auto* scene = static_cast<HoSceneHo*>(receiver);
  // Missing arguments start a game with debug 0, 12 visible entries (the same as visibleSlots'
  // initial value) and 0 iterations.
  scene->startGame(nativeArgument(scene, command, 1, 0), nativeArgument(scene, command, 2, 12),
                   nativeArgument(scene, command, 3, 0));
}

void nativeReset(void* receiver, HoScriptCommand* command) {
  auto* scene = static_cast<HoSceneHo*>(receiver);
  // The previous entries, silhouette bar and record links are cleared first, then the game starts
  // again with the same arguments "ho_do_init" would take.
  scene->clearGame();
  nativeDoInit(receiver, command);
}

void nativeFindRandomItem(void* receiver, HoScriptCommand*) { static_cast<HoSceneHo*>(receiver)->findRandomItem(); }

void nativePickNextItem(void* receiver, HoScriptCommand*) { static_cast<HoSceneHo*>(receiver)->pickNextItem(); }

bool startsWith(const char* text, const char* prefix) {
  // A null text never matches, and an empty prefix matches every non-null text.
  return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// A function of the scene's script when it exists (not created).
HoScriptFunction* existingFunction(HoScene* scene, const char* name) {
  HoScriptContext* script = scene->scriptContext;
  // Interning happens only when the scene has a script, so a scene without one gets null, as does
  // a name with no function; callers then skip the hook.
  const char* interned = script ? HoApplication::intern(name) : nullptr;
  return interned ? script->functions.find(interned) : nullptr;
}

}  // namespace

HoScene* createHoSceneHo(EContent* content) { return new HoSceneHo(content); }

HoSceneHo::HoSceneHo(EContent* owner) : HoScene(owner) {
  // The particle hook is added here and removed in the destructor, so drawParticles(true) runs
  // after the scene's own draw for as long as the scene lives.
  kindFlags |= kSceneHiddenObject;
  items.setGrowBy(10);
  currentIterationValue.setNumber(0);
  totalItems.setNumber(0);
  postDrawHooks.add(&m_particleHook);
}

HoSceneHo::~HoSceneHo() {
  // Particles go back to the pools and record links are cleared before the arrays' storage is
  // freed.
  releaseAllParticles();
  deleteItems();
  silhouetteBar.freeStorage();
  foundParticles.freeStorage();
  m_particles.freeStorage();
  m_foundParticleSilhouettes.freeStorage();
  postDrawHooks.removeValue(&m_particleHook);
}

HoSceneHo* HoSceneHo::of(HoScene* scene) {
  return scene && scene->hasHiddenObjectList() ? static_cast<HoSceneHo*>(scene) : nullptr;
}

const EValue* HoSceneHo::variable(const char* name) {
  HoScriptContext* script = scriptContext;
  // Unlike the lookups in bindFunctionsAndVariables, this only searches the variable table, so an
  // undefined name yields null.
  const char* interned = script ? HoApplication::intern(name) : nullptr;
  HoScriptVariable* found = interned ? script->variables.find(interned) : nullptr;
  return found ? found->value : nullptr;
}

void HoSceneHo::bindFunctionsAndVariables() {
  HoScriptContext* script = scriptContext;
  if (!script) return;
  // These go through getFunction and getVariable, and `cell` reads ->value straight away; the
  // pointers kept here stay valid until unload clears them.
  auto function = [script](const char* name) { return script->getFunction(HoApplication::intern(name)); };
  auto cell = [script](const char* name) { return script->getVariable(HoApplication::intern(name))->value; };
  onFinished = function("ho_finished");
  onTake = function("ho_take");
  onUntake = function("ho_untake");
  onFound = function("ho_found");
  onEnableItem = function("e_on_enable_ho_item");
  onPlaced = function("ho_placed");
  foundObject = cell("#ho_found_object");
  nextSlotDelay = cell("#ho_next_slot_delay");
  iterationsDelay = cell("#ho_iterations_delay");
  silRefreshAfter = cell("#sil_refresh_after");
  isSilhouette = cell("#ho_is_siluete");
  disableItems = cell("#e_ho_disable_items");
  blockRender = cell("#e_block_ho_inventory_render");
  overridePick = cell("#e_override_ho_pick");
  const struct {
    const char* name;
    HoScriptNativeBody body;
  } natives[] = {{"ho_do_init", nativeDoInit},
                 {"ho_find_random_item", nativeFindRandomItem},
                 {"ho_pick_next_item", nativePickNextItem},
                 {"ho_reset", nativeReset}};
  // Each native gets this scene as its receiver, so a script call reaches the right scene; doInit
  // keeps the function bound to "ho_do_init".
  for (const auto& native : natives) {
    HoScriptFunction* bound = function(native.name);
    bound->nativeBody = native.body;
    bound->nativeReceiver = this;
    if (native.body == nativeDoInit) doInit = bound;
  }
  m_bound = true;
}

void HoSceneHo::initialize() {
  HoScene::initialize();
  bindFunctionsAndVariables();
  // Elements whose names start with these prefixes start hidden whatever the scene file says; a
  // null name matches neither prefix.
  for (int i = 0; i < elements.count; i++) {
    ESceneElement* element = elements.data[i];
    if (startsWith(element->name, "sil_") || startsWith(element->name, "picked_ho_")) element->visible = 0;
  }
}

void HoSceneHo::setUp() {
  const HoContentConfig config(HoApplication::instance());
  const EValue* x = variable("#e_sil_inventory_counter_x");
  const EValue* y = variable("#e_sil_inventory_counter_y");
  // A number set in the scene's script wins over the content configuration, which defaults to 0
  // when it has no value.
  silCounterX = x && x->kind == EValueKind::Number ? x->number : config.number("hud.sil_inventory.num.counter.x", 0);
  silCounterY = y && y->kind == EValueKind::Number ? y->number : config.number("hud.sil_inventory.num.counter.y", 0);
}

EValue* HoSceneHo::getPropertyAddress(const char* name) {
  // Names are compared by pointer, so only the interned builtin names match here.
  if (name == HoBuiltinNames::total_items) return &totalItems;
  if (name == HoBuiltinNames::current_iteration) return &currentIterationValue;
  return HoScene::getPropertyAddress(name);
}

void HoSceneHo::unload() {
  // Particles and entries are released before the base unload, and the game flags are reset after
  // it.
  releaseAllParticles();
  deleteItems();
  silhouetteBar.count = 0;
  foundParticles.count = 0;
  silhouettePageDeadline = 0;
  silhouetteMode = false;
  HoScene::unload();
  finished = false;
  missingBackgroundReported = false;
  // Every function and variable pointer points into the script context, so all are cleared, and
  // m_bound is reset until binding runs again.
  onFinished = onTake = onUntake = onFound = onEnableItem = onPlaced = doInit = nullptr;
  blockRender = overridePick = iterationsDelay = foundObject = nextSlotDelay = isSilhouette = silRefreshAfter =
      disableItems = nullptr;
  m_bound = false;
}

void HoSceneHo::deleteItems() {
  // Records are unlinked before the entries are deleted, so no record keeps a deleted entry; the
  // silhouette bar holds the same entry pointers and is emptied too.
  for (int i = 0; i < elements.count; i++)
    if (HoSceneElementHoInfo* record = elements.data[i]->hoInfo) record->item = nullptr;
  silhouetteBar.count = 0;
  items.deleteAll();
}

void HoSceneHo::clearGame() {
  deleteItems();
  clearSilhouetteBar();
  // Beyond deleteItems, each record loses its last-game mark, and its target's back-link to it is
  // cleared.
  for (int i = 0; i < elements.count; i++) {
    HoSceneElementHoInfo* record = elements.data[i]->hoInfo;
    if (!record) continue;
    record->item = nullptr;
    record->wasInLastHo = false;
    if (record->target && record->target->hoInfo) record->target->hoInfo->targetOf = nullptr;
  }
}

void HoSceneHo::resetList() {
  clearGame();
  started = finished = false;
  currentIteration = 0;
  // The script property "current_iteration" is kept equal to the counter.
  currentIterationValue.setNumber(0);
  iterationDeadline = 0;
}

HoSceneHOItem* HoSceneHo::findItem(const char* itemName) {
  if (!itemName) return nullptr;
  for (int i = 0; i < items.count; i++)
    if (std::strcmp(items.data[i]->name, itemName) == 0) return items.data[i];
  return nullptr;
}

int HoSceneHo::countUnfinishedItems() {
  int unfinished = 0;
  for (int i = 0; i < items.count; i++) {
    const HoSceneHOItem* item = items.data[i];
    // An entry counts as finished when either counter reaches its element count: with 3 elements,
    // foundCount 3 or foundOrderCounter 3 leaves it out.
    if (item->elements.count != item->foundOrderCounter && item->elements.count != item->foundCount) unfinished++;
  }
  return unfinished;
}

void HoSceneHo::pickNextItem() {
  for (int i = 0; i < items.count; i++) {
    HoSceneHOItem* item = items.data[i];
    if (item->foundCount >= item->elements.count) continue;
    for (int j = 0; j < item->elements.count; j++) {
      ESceneElement* element = item->elements.data[j];
      HoSceneElementHoInfo* record = element->hoInfo;
      // usedByPickNext marks each object once, so repeated calls move on to the next unfound
      // object in list order; when none is left, nothing happens.
      if (!record || record->found || record->usedByPickNext) continue;
      record->usedByPickNext = true;
      element->pick();
      if (foundObject) foundObject->setPointer(EValueKind::Element, element);
      if (HoScriptFunction* hook = existingFunction(this, "ho_on_find_random_item")) hook->call(true, nullptr);
      if (content) content->resetMissClicks(false);
      return;
    }
  }
}

namespace {

// An entry "ho_find_random_item" may choose: unfinished, with an element on which no find was started.
bool isRandomCandidate(const HoSceneHOItem* item) {
  if (!item->isUnfinished()) return false;
  for (int j = 0; j < item->elements.count; j++) {
    const HoSceneElementHoInfo* record = item->elements.data[j]->hoInfo;
    if (record && !record->foundTriggered) return true;
  }
  return false;
}

}  // namespace

void HoSceneHo::findRandomItem() {
  int count = 0;
  for (int i = 0; i < items.count; i++)
    if (isRandomCandidate(items.data[i])) count++;
  if (count == 0) return;
  // Kept as the games expect it: with more than two candidates the draw is modulo (count - 1), so the last
  // candidate is chosen only when it is the only one.
  int chosen = count <= 2 ? 0 : runtimeRand() % (count - 1);
  HoSceneHOItem* item = nullptr;
  // `chosen` counts down over the candidates only, so the loop stops at the chosen-th candidate in
  // list order.
  for (int i = 0; i < items.count && !item; i++)
    if (isRandomCandidate(items.data[i]) && chosen-- == 0) item = items.data[i];
  // The first element that is visible or has a target is picked, and then neither the found-object
  // variable nor the hook is touched.
  for (int j = 0; j < item->elements.count; j++) {
    ESceneElement* element = item->elements.data[j];
    if (element->visible || (element->hoInfo && element->hoInfo->target)) {
      element->pick();
      return;
    }
  }
  // Otherwise the first element is published through "#ho_found_object" and passed to the optional
  // hook as its argument.
  if (item->elements.count == 0) return;
  if (foundObject) foundObject->setPointer(EValueKind::Element, item->elements.data[0]);
  if (HoScriptFunction* hook = existingFunction(this, "ho_on_find_random_item")) hook->callWithArgument(foundObject);
}

// ---- particles ----------------------------------------------------------------------------------------

HoParticleSystemInstance* HoSceneHo::startParticles(const char* elementName, bool inScene) {
  HoContent* owner = HoContent::of(content);
  HoScene* particles = owner ? owner->systemScenes.particlesScene : nullptr;
  ESceneElement* element = particles ? particles->findElement(HoApplication::intern(elementName)) : nullptr;
  // With no content, no particles scene or no element of that name, nothing is started and null is
  // returned.
  if (!element) return nullptr;
  HoParticleSystemInstance* instance = owner->getParticlePools()->take(nullptr);
  instance->start(element, false, 0, nullptr, 0, 0, -1.0f);
  // The instance is recorded as running and not stopped, so stepParticles steps it every tick.
  m_particles.add(OwnedParticles{instance, inScene, false});
  return instance;
}

void HoSceneHo::stopParticles(HoParticleSystemInstance*& instance) {
  if (!instance) return;
  for (int i = 0; i < m_particles.count; i++)
    if (m_particles.data[i].instance == instance) {
      m_particles.data[i].stopped = true;
      instance->stopped = 1;
      // An instance that has no particles left is marked dead at once, so the next stepParticles
      // gives it back to the pools.
      if (instance->particles.count == 0) instance->alive = 0;
    }
  // The caller's pointer is nulled even when the scene does not own the instance, so it is never
  // stopped twice.
  instance = nullptr;
}

void HoSceneHo::stopRecordParticles(HoSceneElementHoInfo* record) {
  if (!record) return;
  for (HoParticleSystemInstance*& instance : record->dissolveParticles) stopParticles(instance);
  stopParticles(record->foundParticle);
}

void HoSceneHo::stepParticles() {
  for (int i = m_particles.count - 1; i >= 0; i--) {
    OwnedParticles& owned = m_particles.data[i];
    // The loop runs backwards because removeAt shifts the later entries; only instances that are
    // both stopped and dead go back to the pools.
    owned.instance->step(2);
    if (!owned.stopped || owned.instance->alive) continue;
    if (HoParticlePools* pools = owned.instance->pools) pools->giveBack(owned.instance);
    m_particles.removeAt(i);
  }
}

void HoSceneHo::drawParticles(bool inScene) {
  for (int i = 0; i < m_particles.count; i++)
    if (m_particles.data[i].inScene == inScene && m_particles.data[i].instance->alive)
      m_particles.data[i].instance->draw(1.0f, 0, false);
  // Flushes the batch so these particles are drawn before whatever is drawn next.
  if (HoApplication* application = HoApplication::instance()) application->flushBatch();
}

void HoSceneHo::releaseAllParticles() {
  // Record links are cleared first, so no record keeps an instance that is about to go back to the
  // pools.
  for (int i = 0; i < elements.count; i++)
    if (HoSceneElementHoInfo* record = elements.data[i]->hoInfo) {
      for (HoParticleSystemInstance*& instance : record->dissolveParticles) instance = nullptr;
      record->foundParticle = nullptr;
    }
  for (int i = 0; i < m_particles.count; i++)
    if (HoParticlePools* pools = m_particles.data[i].instance->pools) pools->giveBack(m_particles.data[i].instance);
  m_particles.count = 0;
  // foundParticles and m_foundParticleSilhouettes run in step, so both are emptied together.
  foundParticles.count = 0;
  m_foundParticleSilhouettes.count = 0;
}

bool HoSceneHo::ParticleHook::afterDraw(HoScene*) {
  // Only in-scene instances are drawn here; the list's instances are drawn with
  // drawParticles(false).
  m_scene->drawParticles(true);
  return true;
}
