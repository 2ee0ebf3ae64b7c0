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
#include "game/HoContentLoader.h"
#include "platform/KResourceArchive.h"
#include "script/HoProfileVariables.h"
#include "script/HoScriptContext.h"

namespace {

// The share of one scene in a phase.
float shareOf(const HoContentConfig& config, const char* key, float fallback, int sceneCount) {
  // Each scene gets an equal slice of the configured phase total, e.g.
  // "load_percentage_scene_load" at its default 35 over 7 scenes gives 5 per scene. With no scenes
  // the result is 0, so nothing is divided by zero.
  return sceneCount > 0 ? config.number(key, fallback) / static_cast<float>(sceneCount) : 0.0f;
}

// The global variable of a name bound to a cell of the caller (an option), marked not saved.
void bindGlobalCell(HoScriptContext* global, const char* name, EValue* cell) {
  // The variable's value pointer is set to the caller's cell, so the script variable and the cell
  // share one storage.
  HoScriptVariable* variable = global->getVariable(HoApplication::intern(name), cell);
  variable->value = cell;
  variable->saved = false;
}

// The global variable of a name, marked not saved.
HoScriptVariable* systemVariable(HoScriptContext* global, const char* name) {
  // Unlike bindGlobalCell, the variable keeps whatever value cell it already has, and callers
  // write through that cell.
  HoScriptVariable* variable = global->getVariable(HoApplication::intern(name));
  variable->saved = false;
  return variable;
}

// The texture of an element of a scene (loading the scene first), when its picture can give one.
HoTexture* elementTexture(HoScene* scene, const char* elementName) {
  // A null scene or an unknown element name gives null rather than failing. Callers pass that null
  // on to their bind calls.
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
    // The format must take exactly one int. For example, "pointer_%.2d" with i = 3 gives
    // "pointer_03". Names longer than 63 characters are cut by snprintf.
    std::snprintf(elementName, sizeof elementName, format, i);
    out[i] = sceneElement(scene, elementName);
  }
}

// Installed as the draw hook of the HUD's inventory background, so the counters are drawn along
// with that element.
void drawInventoryCountersHook(HoScene* scene) {
  if (scene) scene->drawInventoryCounters();
}

}  // namespace

void HoContent::load() {
  // The loader lives only for this call and holds nothing but the content pointer.
  HoContentLoader loader(this);
  loader.load();
}

void HoContentLoader::addPercentage(float share) {
  // Without an application there is no progress value, so shares are dropped, but the load itself
  // goes on.
  if (!content->application) return;
  // The add is a separate load and store rather than one atomic step. The total stays exact only
  // while this loader is the sole writer. The release store publishes each new total.
  content->application->loadingPercentage.store(
      content->application->loadingPercentage.load(std::memory_order_relaxed) + share, std::memory_order_release);
}

void HoContentLoader::load() {
  // A load asks for many files that are not there, and generated tasks include the same script files
  // many times.
  KResourceLookupSpan lookups;
  HoScriptFileReuse scriptFiles;
  // The loaded flag stays 0 until the very end of this method, after saves and tunables are in
  // place.
  content->loaded.store(0, std::memory_order_release);
  if (content->application) content->application->loadingPercentage.store(0, std::memory_order_release);
  // Emitting during play takes instances without allocating.
  content->particles.prefill();
  content->pickings.prefill();
  content->loadScenes();
  // Penalty particles start only when the particles system scene has an element named
  // "ho_punishment".
  if (ESceneElement* punishment = sceneElement(content->systemScenes.particlesScene, "ho_punishment"))
    content->pointerInput.startPenaltyParticles(punishment);
  content->inventory.loadInventory();
  // Scenes are loaded and linked first, because registerScriptGlobals looks up elements in the
  // HUD, images, pointers and journal scenes. Scripts are compiled and their init blocks run only
  // after natives and globals are bound.
  loadScenePhase();
  registerScriptGlobals();
  runScriptInitPhase();
  content->inventory.prepareInventoryItems();
  content->profiles.initProfiles();
  lockResourcesPhase();
  // on_startup runs only when the game scene has a script context, after every phase and resource
  // lock above.
  if (content->systemScenes.gameScene && content->systemScenes.gameScene->scriptContext) {
    HoScriptFunction* startup = content->systemScenes.gameScene->scriptContext->getFunction(HoApplication::intern("on_startup"));
    startup->call(true, nullptr);
  }
  bindLocalizationGlobals();
  // afterLink is called only for scenes whose linked flag was set during loading.
  for (int i = 0; i < content->scenes.count; i++)
    if (content->scenes.data[i]->linked) content->scenes.data[i]->afterLink();
  content->profiles.bindProfileVariables();
  const HoContentConfig config(content->application);
  // With the default 5 and 3 scenes, each setUp adds trunc(1.67) = 1, so 3 in total. The shortfall
  // is covered by the store of 100 below.
  const float postShare = config.number("load_percentage_scene_post_init", 5.0f);
  for (int i = 0; i < content->scenes.count; i++) {
    content->scenes.data[i]->setUp();
    // Truncation keeps each share whole. With no scenes the loop body never runs, so there is no
    // division by zero.
    addPercentage(std::trunc(postShare / static_cast<float>(content->scenes.count)));
  }
  // The value is forced to exactly 100 whatever the summed shares reached. The default shares
  // 35+15+10+10+5+20+5 already total 100.
  if (content->application) content->application->loadingPercentage.store(100.0f, std::memory_order_release);
  readTunables();
  // Save writing is started and tasks are loaded only for contents with XML saves.
  if (content->xmlSaves) {
    content->saveWriter().start(content->name);
    content->saves.tasks().load();
  }
  // Set last, so any reader that sees 1 with acquire also sees everything stored above.
  content->loaded.store(1, std::memory_order_release);
}

void HoContentLoader::loadScenePhase() {
  const HoContentConfig config(content->application);
  const int n = content->scenes.count;
  // The three shares come from separate keys, so a content can reweight load, script and init
  // progress.
  const float sceneShare = shareOf(config, "load_percentage_scene_load", 35.0f, n);
  const float scriptShare = shareOf(config, "load_percentage_script_load", 15.0f, n);
  const float initShare = shareOf(config, "load_percentage_scene_init", 10.0f, n);
  for (int i = 0; i < n; i++) {
    HoScene* scene = content->scenes.data[i];
    // Lazy scenes are not loaded here, but their shares are still added, so the phase total is
    // reached whatever the mix of lazy and non-lazy scenes.
    if (scene->lazy) {
      addPercentage(scriptShare);
      addPercentage(sceneShare);
      continue;
    }
    // A scene's scripts are loaded before the scene itself is loaded and linked.
    if (scene->scriptContext) scene->scriptContext->loadScripts();
    addPercentage(scriptShare);
    scene->loadAndLink();
    addPercentage(sceneShare);
  }
  // Initialization starts only after every non-lazy scene has been loaded and linked in the loop
  // above.
  for (int i = 0; i < n; i++) {
    if (!content->scenes.data[i]->lazy) content->scenes.data[i]->initialize();
    addPercentage(initShare);
  }
}

void HoContentLoader::runScriptInitPhase() {
  const HoContentConfig config(content->application);
  const int n = content->scenes.count;
  // Compilation and init-block runs get separate shares, defaulting to 5 and 10 in total.
  const float preShare = shareOf(config, "load_percentage_script_pre_init", 5.0f, n);
  const float initShare = shareOf(config, "load_percentage_script_init", 10.0f, n);
  for (int i = 0; i < n; i++) {
    HoScene* scene = content->scenes.data[i];
    // Every non-lazy scene's scripts are compiled before any init block runs in the next loop.
    if (!scene->lazy && scene->scriptContext) scene->scriptContext->compileScripts();
    addPercentage(preShare);
  }
  for (int i = 0; i < n; i++) {
    HoScene* scene = content->scenes.data[i];
    if (!scene->lazy && scene->scriptContext) scene->scriptContext->runInitBlocks();
    addPercentage(initShare);
  }
}

void HoContentLoader::lockResourcesPhase() {
  const HoContentConfig config(content->application);
  int resident = 0;
  for (int i = 0; i < content->scenes.count; i++)
    if ((content->scenes.data[i]->kindFlags & kSceneSystem) && !content->scenes.data[i]->isLockedOnOpen()) resident++;
  // With the default 20 and 4 such scenes, each adds 5. With none, the share is 0 and no division
  // happens.
  const float share = resident > 0 ? config.number("load_percentage_lock_resources", 20.0f) / resident : 0.0f;
  for (int i = 0; i < content->scenes.count; i++) {
    HoScene* scene = content->scenes.data[i];
    if (!(scene->kindFlags & kSceneSystem) || scene->isLockedOnOpen()) continue;
    // The share is added before acquisition, so progress moves ahead of the work it stands for.
    addPercentage(share);
    scene->acquireResources();
  }
  // The flag is set even when no scene qualified.
  content->residentAcquired = 1;
}

void HoContentLoader::registerScriptGlobals() {
  HoScriptContext* global = content->scriptState.globalContext;
  // Without a global script context, no hooks, system variables, options, natives or bindings are
  // set up at all.
  if (!global) return;
  auto function = [global](const char* functionName) {
    return global->getFunction(HoApplication::intern(functionName));
  };
  // Functions are looked up by name in the global context, and their results are stored without a
  // null check.
  HoScriptFunction* invalidUse = function("on_invalid_use");
  content->globals.genericDummyUseFunction = function("on_generic_dummy_use");
  content->pointerInput.bindHooks(invalidUse, function("on_generic_right_click"));
  content->forcedFullscreenFunction = function("on_forced_fullscreen_mode");
  // The application keeps its own copy of the forced-fullscreen handler, besides the content's.
  if (content->application) content->application->forcedFullscreenFunction = content->forcedFullscreenFunction;
  content->untakeFunction = function("on_untake_element");
  content->inventory.bindHooks(global);

  HoGame* game = hoGame();
  const HoContentConfig config(content->application);
  // A content without a name gets an empty text, not a null.
  systemVariable(global, "##content_name")->value->setText(content->name ? content->name : "");
  systemVariable(global, "##platform")->value->setText(HoApplication::intern("WIN"));
  systemVariable(global, "##GAME_TYPE")->value->setText(HoApplication::intern("DESKTOP"));
  systemVariable(global, "##UDID")->value->setText(HoApplication::intern("SY_RNK_YHWM"));
  // With no game, version falls back to an empty text and the three flags below read 0.
  systemVariable(global, "##version")->value->setText(HoApplication::intern(game ? game->getGameVersion() : ""));
  systemVariable(global, "##sessionId")->value->setText(HoApplication::intern("PC_session_id"));
  systemVariable(global, "##streaming")->value->setNumber(0);
  systemVariable(global, "##hd_support")->value->setNumber(game && game->supportsHdTextures() ? 1.0f : 0.0f);
  systemVariable(global, "##widescreen")->value->setNumber(game && game->info.wideScreen ? 1.0f : 0.0f);
  systemVariable(global, "##e_is_ce")->value->setNumber(game && game->collectorsEdition ? 1.0f : 0.0f);
  // Any nonzero "game.is_survey" becomes exactly 1.
  systemVariable(global, "##e_is_survey")->value->setNumber(config.integer("game.is_survey", 0) != 0 ? 1.0f : 0.0f);

  if (game) {
    static const struct {
      const char* name;
      int option;
    } kOptions[] = {{"##fullscreen_mode", HO_OPTION_FULLSCREEN}, {"##hardware_cursor", HO_OPTION_HARDWARE_CURSOR},
                    {"##music_volume", HO_OPTION_MUSIC},         {"##sound_volume", HO_OPTION_SFX},
                    {"##voice_volume", HO_OPTION_VOICE},         {"##fixed_aspect_ratio", HO_OPTION_FIXED_ASPECT_RATIO},
                    {"##hd_graphic", HO_OPTION_HD_GRAPHICS},     {"##music_fade_off", HO_OPTION_MUSIC_FADE_OFF}};
    // Each option variable shares storage with its cell in game->options, so script reads and
    // writes act on the live option value.
    for (const auto& option : kOptions) bindGlobalCell(global, option.name, &game->options[option.option]);
    // The window's fullscreen state starts out matching the fullscreen option.
    if (content->application)
      content->application->windowFullScreen = game->optionInteger(HO_OPTION_FULLSCREEN) != 0 ? 1 : 0;
  }
  // Native bodies are attached to functions in the global context, after the option cells and
  // before any init block runs.
  content->registerNativeFunctions();
  content->hints().registerNatives();

  EValue* overrideInventoryAnimValue = content->globalValue("#e_override_inventory_anim");
  EValue* pointerX = content->globalValue("##pointer_x");
  content->pointerInput.bindGlobals(pointerX, content->globalValue("##pointer_y"));
  content->globals.transitionSceneValue = content->globalValue("##transition_scene");
  content->globals.taskValue = content->globalValue("#@");
  content->globals.elementValue = content->globalValue("#$");
  EValue* inventoryIndexValue = content->globalValue("##inventory_index");
  EValue* forceInventoryValue = content->globalValue("#force_inventory");
  content->globals.instantHintsValue = content->globalValue("#instant_hints_count");
  content->globals.showHintValue = content->globalValue("##show_hint");
  content->globals.activeSceneValue = content->globalValue("##active_scene");
  content->globals.mainSceneValue = content->globalValue("##main_scene");
  content->globals.rootSceneValue = content->globalValue("##root_scene");
  EValue* inventorySceneValue = content->globalValue("##inventory_scene");
  // The inventory scene pointer is stored only when both the scene and its global value exist.
  if (content->systemScenes.inventoryScene && inventorySceneValue)
    inventorySceneValue->setPointer(EValueKind::Scene, content->systemScenes.inventoryScene);
  content->inventory.bindGlobals(overrideInventoryAnimValue, inventoryIndexValue, forceInventoryValue);
  content->globals.pausedValue = content->globalValue("##paused");
  content->globals.profileIndexValue = content->globalValue("##profile_index");
  content->globals.saveDisabledValue = content->globalValue("##save_disabled");
  // The hint values are bound only when the HUD scene has a script context. Otherwise those fields
  // are left as they were.
  if (HoScriptContext* hud = content->hudScene ? content->hudScene->scriptContext : nullptr) {
    auto hudValue = [hud](const char* valueName) { return hud->getVariable(HoApplication::intern(valueName))->value; };
    content->globals.hintShownValue = hudValue("#hint_shown");
    content->globals.hintForGlitterValue = hudValue("#hint_for_glitter");
    content->globals.hintElementValue = hudValue("#hint_element");
    content->globals.hintElementItemValue = hudValue("#hint_element_item");
    content->globals.hintGlitterElementValue = hudValue("#hint_glitter_element");
  }

  // The white texture is null when the images scene, its "white" element or that element's picture
  // is missing.
  content->whiteTexture = elementTexture(content->systemScenes.imagesScene, "white");
  HoScene* images = content->systemScenes.imagesScene;
  content->hudTexts.bindTooltipPictures(elementTexture(images, "tooltip_back"),
                                        elementTexture(images, "tooltip_left"),
                                        elementTexture(images, "tooltip_right"));
  // numberedElements fills all 16 slots of each array, with null for missing names, so bind always
  // gets full arrays.
  ESceneElement *pointerElements[16], *pointerLightElements[16];
  numberedElements(content->pointersScene, "pointer_%.2d", pointerElements, 16);
  numberedElements(content->pointersScene, "pointer_light_%.2d", pointerLightElements, 16);
  content->pointerPicture.bind(elementTexture(content->pointersScene, "pointers"),
                               sceneElement(content->pointersScene, "pointers"), pointerElements, pointerLightElements);
  content->pointerPicture.loadCursors();
  content->pickings.bindPickupElements(sceneElement(content->hudScene, "pickup_back"),
                                       sceneElement(content->hudScene, "pickup_front"));
  ESceneElement* inventoryBackground = sceneElement(content->hudScene, "inventory_background");
  // The hook is installed only when the background element exists. The same pointer, possibly
  // null, is then passed to the inventory panels.
  if (inventoryBackground) inventoryBackground->drawHook = drawInventoryCountersHook;
  content->inventory.bindPanels(inventoryBackground, sceneElement(content->hudScene, "_hud_inventory_background"),
                                sceneElement(content->hudScene, "_hud_inventory_left"),
                                sceneElement(content->hudScene, "_hud_inventory_right"));
  content->hudTexts.bindMessageLine(config.number("hud.msg.min_alpha", 0.0f), sceneElement(content->hudScene, "msg_back"),
                                    sceneElement(content->hudScene, "face_icon"),
                                    sceneElement(content->hudScene, "msg_text"));
  // Journal lines are named from _00 to _09, and each array gets all 10 slots.
  ESceneElement *objectiveTitles[10], *objectiveTexts[10], *completedTitles[10];
  numberedElements(content->systemScenes.journalScene, "objective_title_%.2d", objectiveTitles, 10);
  numberedElements(content->systemScenes.journalScene, "objective_text_%.2d", objectiveTexts, 10);
  numberedElements(content->systemScenes.journalScene, "completed_title_%.2d", completedTitles, 10);
  content->hudTexts.bindObjectives(objectiveTitles, objectiveTexts, completedTitles);
}

void HoContentLoader::bindLocalizationGlobals() {
  HoScriptContext* global = content->scriptState.globalContext;
  if (!global || !content->application) return;
  for (int i = 0; i < content->application->localization.count; i++) {
    const HoCore::HoLocalizationEntry* entry = content->application->localization.data[i];
    // Entries without a key are skipped, so no "##txt_" or "##" variable is made for them.
    if (!entry || !entry->key) continue;
    char variableName[260];
    // Names are cut by snprintf to 259 characters.
    std::snprintf(variableName, sizeof variableName, "##txt_%s", entry->key);
    // "##txt_KEY" holds the key itself, and "##KEY" holds the localized value, or an empty text
    // when there is none.
    systemVariable(global, variableName)->value->setText(entry->key);
    std::snprintf(variableName, sizeof variableName, "##%s", entry->key);
    systemVariable(global, variableName)->value->setText(entry->value ? entry->value : "");
    // "##name_NN" is also element NN of "##name", which the lookup declared.
    const size_t length = std::strlen(variableName);
    // For example, key "hint_03" gives "##hint_03" (length 9). It ends in "_" and two digits, so
    // the base "##hint" is declared. Names of 3 characters or fewer are never split.
    if (length > 3 && variableName[length - 3] == '_' && variableName[length - 2] >= '0' &&
        variableName[length - 2] <= '9' && variableName[length - 1] >= '0' && variableName[length - 1] <= '9') {
      char base[64];
      // Copies all but the last three characters. Bases longer than 63 characters are cut.
      std::snprintf(base, sizeof base, "%.*s", static_cast<int>(length - 3), variableName);
      systemVariable(global, base);
    }
  }
}

void HoContentLoader::readTunables() {
  const HoContentConfig config(content->application);
  // Bounce is enabled only when the value is exactly 1. Other nonzero values leave it off.
  content->transition.setCameraBounce(config.integer("camera_bounce", 0) == 1);
  // Row 0 is the x axis and row 1 the y axis. Columns are amplitude, decay and frequency, with
  // decay defaulting to 1 and the others to 0.
  content->cameraBounce[0][0] = config.number("camera_bounce_x_amplitude", 0.0f);
  content->cameraBounce[0][1] = config.number("camera_bounce_x_decay", 1.0f);
  content->cameraBounce[0][2] = config.number("camera_bounce_x_frequency", 0.0f);
  content->cameraBounce[1][0] = config.number("camera_bounce_y_amplitude", 0.0f);
  content->cameraBounce[1][1] = config.number("camera_bounce_y_decay", 1.0f);
  content->cameraBounce[1][2] = config.number("camera_bounce_y_frequency", 0.0f);
  const float multiplier = config.number("particle_multiplier", 1.0f);
  // Clamped into [0, 1]. For example, 1.5 becomes 1 and -0.2 becomes 0.
  content->particles.setMultiplier(multiplier < 0 ? 0.0f : (multiplier > 1 ? 1.0f : multiplier));
  // The program-wide flag is only ever set here, never cleared, so it stays on once any content
  // disables the mouse.
  if (config.integer("disable_mouse", 0) != 0) HoContent::programWide.mouseDisabled.store(1, std::memory_order_release);
  content->cursorSpeed = config.number("cursor_speed", 1.0f);
}
