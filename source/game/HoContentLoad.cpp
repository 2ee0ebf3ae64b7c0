// Loading a content on the content-change thread: the scene and script phases with their load
// percentages, the program-wide script globals and the content's tunables.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoGame.h"
#include "core/HoStringTable.h"
#include "game/HoContent.h"
#include "game/HoContentConfig.h"
#include "platform/KResourceArchive.h"
#include "script/HoProfileVariables.h"
#include "script/HoScriptContext.h"

namespace {

// The share of one scene in a phase.
float shareOf(const HoContentConfig& config, const char* key, float fallback, int sceneCount) {
  return sceneCount > 0 ? config.number(key, fallback) / static_cast<float>(sceneCount) : 0.0f;
}

// The global variable of a name bound to a cell of the caller (an option), marked not saved.
void bindGlobalCell(HoScriptContext* global, const char* name, EValue* cell) {
  HoScriptVariable* variable = global->getVariable(HoApplication::intern(name), cell);
  variable->value = cell;
  variable->saved = false;
}

// The global variable of a name, marked not saved.
HoScriptVariable* systemVariable(HoScriptContext* global, const char* name) {
  HoScriptVariable* variable = global->getVariable(HoApplication::intern(name));
  variable->saved = false;
  return variable;
}

// The texture of an element of a scene (loading the scene first), when its picture can give one.
HoTexture* elementTexture(HoScene* scene, const char* elementName) {
  ESceneElement* element = scene ? scene->findElement(HoApplication::intern(elementName)) : nullptr;
  HoRenderable* picture = element ? element->renderable : nullptr;
  return picture ? picture->getTexture() : nullptr;
}

ESceneElement* sceneElement(HoScene* scene, const char* elementName) {
  return scene ? scene->findElement(HoApplication::intern(elementName)) : nullptr;
}

// The elements of a numbered name pattern, from 0 to count - 1.
void numberedElements(HoScene* scene, const char* format, ESceneElement** out, int count) {
  for (int i = 0; i < count; i++) {
    char elementName[64];
    std::snprintf(elementName, sizeof elementName, format, i);
    out[i] = sceneElement(scene, elementName);
  }
}

void drawInventoryCountersHook(HoScene* scene) {
  if (scene) scene->drawInventoryCounters();
}

}  // namespace

void HoContent::addPercentage(float share) {
  if (!application) return;
  application->loadingPercentage.store(application->loadingPercentage.load(std::memory_order_relaxed) + share,
                                       std::memory_order_release);
}

void HoContent::load() {
  // A load asks for many files that are not there, and generated tasks include the same script files
  // many times.
  KResourceLookupSpan lookups;
  HoScriptFileReuse scriptFiles;
  loaded.store(0, std::memory_order_release);
  if (application) application->loadingPercentage.store(0, std::memory_order_release);
  // Emitting during play takes instances without allocating.
  HoParticleSystemInstance* prefill[100];
  for (HoParticleSystemInstance*& instance : prefill) instance = particlePools.instances.take();
  for (HoParticleSystemInstance* instance : prefill) particlePools.instances.release(instance);
  HoPickingAnimation* pickings[10];
  for (HoPickingAnimation*& record : pickings) record = hud.pickingPool.take();
  for (HoPickingAnimation* record : pickings) hud.pickingPool.release(record);
  loadScenes();
  if (ESceneElement* punishment = sceneElement(particlesScene, "ho_punishment"))
    {
      hud.penaltyParticles = particlePools.take(nullptr);
      hud.penaltyParticles->start(punishment, false, 0, nullptr, 0, 0, -1.0f);
    }
  inventory.loadInventory();
  loadScenePhase();
  registerScriptGlobals();
  runScriptInitPhase();
  inventory.prepareInventoryItems();
  initProfiles();
  lockResourcesPhase();
  if (gameScene && gameScene->scriptContext) {
    HoScriptFunction* startup = gameScene->scriptContext->getFunction(HoApplication::intern("on_startup"));
    startup->call(true, nullptr);
  }
  bindLocalizationGlobals();
  for (int i = 0; i < scenes.count; i++)
    if (scenes.data[i]->linked) scenes.data[i]->afterLink();
  bindProfileVariables();
  const HoContentConfig config(application);
  const float postShare = config.number("load_percentage_scene_post_init", 5.0f);
  for (int i = 0; i < scenes.count; i++) {
    scenes.data[i]->setUp();
    addPercentage(std::trunc(postShare / static_cast<float>(scenes.count)));
  }
  if (application) application->loadingPercentage.store(100.0f, std::memory_order_release);
  readTunables();
  if (xmlSaves) {
    writer.start(name);
    tasksStore.load();
  }
  loaded.store(1, std::memory_order_release);
}

void HoContent::loadScenePhase() {
  const HoContentConfig config(application);
  const int n = scenes.count;
  const float sceneShare = shareOf(config, "load_percentage_scene_load", 35.0f, n);
  const float scriptShare = shareOf(config, "load_percentage_script_load", 15.0f, n);
  const float initShare = shareOf(config, "load_percentage_scene_init", 10.0f, n);
  for (int i = 0; i < n; i++) {
    HoScene* scene = scenes.data[i];
    if (scene->lazy) {
      addPercentage(scriptShare);
      addPercentage(sceneShare);
      continue;
    }
    if (scene->scriptContext) scene->scriptContext->loadScripts();
    addPercentage(scriptShare);
    scene->loadAndLink();
    addPercentage(sceneShare);
  }
  for (int i = 0; i < n; i++) {
    if (!scenes.data[i]->lazy) scenes.data[i]->initialize();
    addPercentage(initShare);
  }
}

void HoContent::runScriptInitPhase() {
  const HoContentConfig config(application);
  const int n = scenes.count;
  const float preShare = shareOf(config, "load_percentage_script_pre_init", 5.0f, n);
  const float initShare = shareOf(config, "load_percentage_script_init", 10.0f, n);
  for (int i = 0; i < n; i++) {
    HoScene* scene = scenes.data[i];
    if (!scene->lazy && scene->scriptContext) scene->scriptContext->compileScripts();
    addPercentage(preShare);
  }
  for (int i = 0; i < n; i++) {
    HoScene* scene = scenes.data[i];
    if (!scene->lazy && scene->scriptContext) scene->scriptContext->runInitBlocks();
    addPercentage(initShare);
  }
}

void HoContent::lockResourcesPhase() {
  const HoContentConfig config(application);
  int resident = 0;
  for (int i = 0; i < scenes.count; i++)
    if ((scenes.data[i]->kindFlags & kSceneSystem) && !scenes.data[i]->isLockedOnOpen()) resident++;
  const float share = resident > 0 ? config.number("load_percentage_lock_resources", 20.0f) / resident : 0.0f;
  for (int i = 0; i < scenes.count; i++) {
    HoScene* scene = scenes.data[i];
    if (!(scene->kindFlags & kSceneSystem) || scene->isLockedOnOpen()) continue;
    addPercentage(share);
    scene->acquireResources();
  }
  residentAcquired = 1;
}

void HoContent::registerScriptGlobals() {
  HoScriptContext* global = scriptState.globalContext;
  if (!global) return;
  auto function = [global](const char* functionName) {
    return global->getFunction(HoApplication::intern(functionName));
  };
  invalidUseFunction = function("on_invalid_use");
  genericDummyUseFunction = function("on_generic_dummy_use");
  genericRightClickFunction = function("on_generic_right_click");
  forcedFullscreenFunction = function("on_forced_fullscreen_mode");
  if (application) application->forcedFullscreenFunction = forcedFullscreenFunction;
  untakeFunction = function("on_untake_element");
  inventory.bindHooks(global);

  HoGame* game = hoGame();
  const HoContentConfig config(application);
  systemVariable(global, "##content_name")->value->setText(name ? name : "");
  systemVariable(global, "##platform")->value->setText(HoApplication::intern("WIN"));
  systemVariable(global, "##GAME_TYPE")->value->setText(HoApplication::intern("DESKTOP"));
  systemVariable(global, "##UDID")->value->setText(HoApplication::intern("SY_RNK_YHWM"));
  systemVariable(global, "##version")->value->setText(HoApplication::intern(game ? game->getGameVersion() : ""));
  systemVariable(global, "##sessionId")->value->setText(HoApplication::intern("PC_session_id"));
  systemVariable(global, "##streaming")->value->setNumber(0);
  systemVariable(global, "##hd_support")->value->setNumber(game && game->supportsHdTextures() ? 1.0f : 0.0f);
  systemVariable(global, "##widescreen")->value->setNumber(game && game->info.wideScreen ? 1.0f : 0.0f);
  systemVariable(global, "##e_is_ce")->value->setNumber(game && game->collectorsEdition ? 1.0f : 0.0f);
  systemVariable(global, "##e_is_survey")->value->setNumber(config.integer("game.is_survey", 0) != 0 ? 1.0f : 0.0f);

  if (game) {
    static const struct {
      const char* name;
      int option;
    } kOptions[] = {{"##fullscreen_mode", HO_OPTION_FULLSCREEN},     {"##hardware_cursor", HO_OPTION_HARDWARE_CURSOR},
                    {"##music_volume", HO_OPTION_MUSIC},             {"##sound_volume", HO_OPTION_SFX},
                    {"##voice_volume", HO_OPTION_VOICE},             {"##fixed_aspect_ratio", HO_OPTION_FIXED_ASPECT_RATIO},
                    {"##hd_graphic", HO_OPTION_HD_GRAPHICS},         {"##music_fade_off", HO_OPTION_MUSIC_FADE_OFF}};
    for (const auto& option : kOptions) bindGlobalCell(global, option.name, &game->options[option.option]);
    if (application) application->windowFullScreen = game->optionInteger(HO_OPTION_FULLSCREEN) != 0 ? 1 : 0;
  }
  registerNativeFunctions();
  hintSearch.registerNatives();

  EValue* overrideInventoryAnimValue = globalValue("#e_override_inventory_anim");
  pointerXValue = globalValue("##pointer_x");
  pointerYValue = globalValue("##pointer_y");
  transitionSceneValue = globalValue("##transition_scene");
  taskValue = globalValue("#@");
  elementValue = globalValue("#$");
  EValue* inventoryIndexValue = globalValue("##inventory_index");
  EValue* forceInventoryValue = globalValue("#force_inventory");
  instantHintsValue = globalValue("#instant_hints_count");
  showHintValue = globalValue("##show_hint");
  activeSceneValue = globalValue("##active_scene");
  mainSceneValue = globalValue("##main_scene");
  rootSceneValue = globalValue("##root_scene");
  EValue* inventorySceneValue = globalValue("##inventory_scene");
  if (inventoryScene && inventorySceneValue) inventorySceneValue->setPointer(EValueKind::Scene, inventoryScene);
  inventory.bindGlobals(overrideInventoryAnimValue, inventoryIndexValue, forceInventoryValue);
  pausedValue = globalValue("##paused");
  profileIndexValue = globalValue("##profile_index");
  saveDisabledValue = globalValue("##save_disabled");
  if (HoScriptContext* hud = hudScene ? hudScene->scriptContext : nullptr) {
    auto hudValue = [hud](const char* valueName) { return hud->getVariable(HoApplication::intern(valueName))->value; };
    hintShownValue = hudValue("#hint_shown");
    hintForGlitterValue = hudValue("#hint_for_glitter");
    hintElementValue = hudValue("#hint_element");
    hintElementItemValue = hudValue("#hint_element_item");
    hintGlitterElementValue = hudValue("#hint_glitter_element");
  }

  whiteTexture = elementTexture(imagesScene, "white");
  tooltipTextures[0] = elementTexture(imagesScene, "tooltip_back");
  tooltipTextures[1] = elementTexture(imagesScene, "tooltip_left");
  tooltipTextures[2] = elementTexture(imagesScene, "tooltip_right");
  pointersTexture = elementTexture(pointersScene, "pointers");
  numberedElements(pointersScene, "pointer_%.2d", pointerElements, 16);
  numberedElements(pointersScene, "pointer_light_%.2d", pointerLightElements, 16);
  hud.pointersSheet = sceneElement(pointersScene, "pointers");
  loadCursors();
  pickupBack = sceneElement(hudScene, "pickup_back");
  pickupFront = sceneElement(hudScene, "pickup_front");
  ESceneElement* inventoryBackground = sceneElement(hudScene, "inventory_background");
  if (inventoryBackground) inventoryBackground->drawHook = drawInventoryCountersHook;
  inventory.bindPanels(inventoryBackground, sceneElement(hudScene, "_hud_inventory_background"),
                       sceneElement(hudScene, "_hud_inventory_left"), sceneElement(hudScene, "_hud_inventory_right"));
  messageMinAlpha = config.number("hud.msg.min_alpha", 0.0f);
  messageBack = sceneElement(hudScene, "msg_back");
  faceIcon = sceneElement(hudScene, "face_icon");
  hud.faceIconPicture = faceIcon ? faceIcon->renderable : nullptr;
  messageText = sceneElement(hudScene, "msg_text");
  numberedElements(journalScene, "objective_title_%.2d", objectiveTitles, 10);
  numberedElements(journalScene, "objective_text_%.2d", objectiveTexts, 10);
  numberedElements(journalScene, "completed_title_%.2d", completedTitles, 10);
}

void HoContent::bindLocalizationGlobals() {
  HoScriptContext* global = scriptState.globalContext;
  if (!global || !application) return;
  for (int i = 0; i < application->localization.count; i++) {
    const HoCore::HoLocalizationEntry* entry = application->localization.data[i];
    if (!entry || !entry->key) continue;
    char variableName[260];
    std::snprintf(variableName, sizeof variableName, "##txt_%s", entry->key);
    systemVariable(global, variableName)->value->setText(entry->key);
    std::snprintf(variableName, sizeof variableName, "##%s", entry->key);
    systemVariable(global, variableName)->value->setText(entry->value ? entry->value : "");
    // "##name_NN" is also element NN of "##name", which the lookup declared.
    const size_t length = std::strlen(variableName);
    if (length > 3 && variableName[length - 3] == '_' && variableName[length - 2] >= '0' &&
        variableName[length - 2] <= '9' && variableName[length - 1] >= '0' && variableName[length - 1] <= '9') {
      char base[64];
      std::snprintf(base, sizeof base, "%.*s", static_cast<int>(length - 3), variableName);
      systemVariable(global, base);
    }
  }
}

void HoContent::bindProfileVariables() {
  int slot = 0;
  if (profileIndexValue && profileIndexValue->kind == EValueKind::Number) slot = roundToInt(profileIndexValue->number);
  HoProfileVariables* profile = getProfileVariables(slot);
  if (!profile) return;
  for (int i = 0; i < scenes.count; i++) {
    EArray<HoScene::ProfileReference*, 0>& references = scenes.data[i]->profileReferences;
    for (int r = 0; r < references.count; r++) {
      HoScriptVariable* variable = profile->findOrCreate(references.data[r]->name);
      references.data[r]->slot->setPointer(EValueKind::Variable, variable);
    }
  }
}

void HoContent::readTunables() {
  const HoContentConfig config(application);
  transition.setCameraBounce(config.integer("camera_bounce", 0) == 1);
  cameraBounce[0][0] = config.number("camera_bounce_x_amplitude", 0.0f);
  cameraBounce[0][1] = config.number("camera_bounce_x_decay", 1.0f);
  cameraBounce[0][2] = config.number("camera_bounce_x_frequency", 0.0f);
  cameraBounce[1][0] = config.number("camera_bounce_y_amplitude", 0.0f);
  cameraBounce[1][1] = config.number("camera_bounce_y_decay", 1.0f);
  cameraBounce[1][2] = config.number("camera_bounce_y_frequency", 0.0f);
  const float multiplier = config.number("particle_multiplier", 1.0f);
  particleMultiplier = multiplier < 0 ? 0.0f : (multiplier > 1 ? 1.0f : multiplier);
  if (config.integer("disable_mouse", 0) != 0) mouseDisabled.store(1, std::memory_order_release);
  cursorSpeed = config.number("cursor_speed", 1.0f);
}
