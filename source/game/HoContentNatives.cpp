// The game-level native functions of the global script: display and cursor settings, the options file,
// the inventory bar's scrolling, hints and location tasks, profiles and saves.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "SceneObjects/HoScene.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoGame.h"
#include "core/HoSaveFiles.h"
#include "game/HoContent.h"
#include "host/files/HostFileReplace.h"
#include "platform/KThreadRunner.h"
#include "platform/KWindow.h"
#include "script/HoProfileVariables.h"
#include "script/HoScriptCommandSupport.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptFunction.h"

namespace {

// The receiver is the HoContent stored as nativeReceiver when the natives are registered.
HoContent* contentOf(void* receiver) { return static_cast<HoContent*>(receiver); }

// The call's first argument (the parameter after the function), read in the script that runs the call
// (the global script when none is found), or null.
const EValue* argumentOf(HoContent* content, HoScriptCommand* command) {
  if (!command) return nullptr;
  HoScriptContext* running = content->scriptState.globalContext;
  // The running script is found as the first scene script whose current command is this command.
  for (int i = 0; i < content->scenes.count; i++) {
    HoScriptContext* script = content->scenes.data[i] ? content->scenes.data[i]->scriptContext : nullptr;
    if (script && script->currentCommand == command) {
      running = script;
      break;
    }
  }
  // Parameter 1 is read in that script's context. The result is null when no script context is
  // available.
  return running ? readParameter(running, command, 1) : nullptr;
}

// A profile index: the argument when it is a number, else "##profile_index"; rounded half away from zero.
int profileIndexArgument(HoContent* content, HoScriptCommand* command) {
  const EValue* value = argumentOf(content, command);
  // Non-numbers, NaN, infinities and values of magnitude 1e6 or more fall back to the current
  // slot, which keeps the rounding in range.
  if (value && value->kind == EValueKind::Number && std::isfinite(value->number) && std::fabs(value->number) < 1.0e6f)
    return roundToInt(value->number);
  return content->profiles.currentProfileSlot();
}

void nativeCheckFullscreenMode(void*, HoScriptCommand*) {
  if (HoGame* game = hoGame()) game->checkFullscreenMode();
}

void nativeUpdateAspectRatio(void*, HoScriptCommand*) {
  HoGame* game = hoGame();
  if (!game || !game->window) return;
  game->window->setAspectCorrection(game->optionInteger(HO_OPTION_FIXED_ASPECT_RATIO) != 0);
  // When in fullscreen, the window leaves and re-enters fullscreen after the aspect correction
  // setting changes.
  if (game->optionInteger(HO_OPTION_FULLSCREEN) != 0) {
    game->window->toggleFullScreen(false, 0);
    game->window->toggleFullScreen(true, 0);
  }
}

void nativeUpdateHdGraphics(void*, HoScriptCommand*) {
  if (HoGame* game = hoGame()) game->setHdActive(game->optionInteger(HO_OPTION_HD_GRAPHICS) != 0);
}

void nativeUpdateHardwareCursor(void*, HoScriptCommand*) {
  if (HoGame* game = hoGame()) game->applyHardwareCursor();
}

void nativeSaveSettings(void*, HoScriptCommand*) {
  if (HoGame* game = hoGame()) game->saveOptions();
}

void nativeScrollInventory(void* receiver, HoScriptCommand* command) {
  HoContent* content = contentOf(receiver);
  const EValue* value = argumentOf(content, command);
  int32_t slot = 0;
  if (value && value->kind == EValueKind::Number && std::isfinite(value->number))
    slot = static_cast<int32_t>(std::fmax(-1.0e6f, std::fmin(1.0e6f, value->number)));
  content->inventory.scrollTo(slot);
}

void nativeResetProfile(void* receiver, HoScriptCommand* command) {
  HoContent* content = contentOf(receiver);
  content->profiles.deleteProfileFiles(profileIndexArgument(content, command));
}

void nativeDeleteProfile(void* receiver, HoScriptCommand* command) {
  HoContent* content = contentOf(receiver);
  content->profiles.deleteProfile(profileIndexArgument(content, command));
}

void nativeLoadProfile(void* receiver, HoScriptCommand*) {
  HoContent* content = contentOf(receiver);
  const int slot = content->profiles.currentProfileSlot();
  // Only slots 1 to kProfileSlots are loaded. Anything else returns without touching the content
  // thread.
  if (slot < 1 || slot > HoProfiles::kProfileSlots) return;
  if (HoApplication* application = content->application; application && application->contentThread) {
    // The content-change thread is joined and freed before the profile loads, so that thread is no
    // longer running during the load.
    application->contentThread->join();
    delete application->contentThread;
    application->contentThread = nullptr;
  }
  content->saves.loadProfile();
}

void nativeSelectProfile(void* receiver, HoScriptCommand* command) {
  HoContent* content = contentOf(receiver);
  content->profiles.selectProfile(profileIndexArgument(content, command));
}

void nativeDeleteSavegame(void* receiver, HoScriptCommand* command) {
  HoContent* content = contentOf(receiver);
  const int slot = content->profiles.currentProfileSlot();
  if (slot < 1 || slot > HoProfiles::kProfileSlots) return;
  // A profile without a usable name has no save file to delete.
  const char* profile = content->profiles.profileFileName(slot);
  const std::string folder = content->profiles.profileFolder();
  if (!profile || folder.empty()) return;
  const EValue* value = argumentOf(content, command);
  const char* saveName = value ? value->asText() : nullptr;
  // For example, folder "p", profile "A" and save "s1" give "p/profile_A_s1.sav". Without a save
  // name, the file is "p/profile_A.sav".
  std::string path = folder + "/profile_" + profile;
  if (saveName) {
    // A save name that fails hoIsSafeFileName cancels the deletion entirely.
    if (!hoIsSafeFileName(saveName, "save")) return;
    path += std::string("_") + saveName;
  }
  path += ".sav";
  hostRemoveFile(path.c_str());
}

void nativeLoadQuicksave(void* receiver, HoScriptCommand*) { contentOf(receiver)->saves.loadProfileFile("quicksave.sav"); }

void nativeSaveProfile(void* receiver, HoScriptCommand*) {
  HoContent* content = contentOf(receiver);
  // Saving is skipped while the content is closing.
  if (content->transitionState == EContent::kClosing) return;
  content->saves.saveProfile(true);
}

void nativeSaveProfiles(void* receiver, HoScriptCommand*) { contentOf(receiver)->profiles.saveProfilesList(); }

void nativeCheckProfileName(void* receiver, HoScriptCommand* command) {
  HoContent* content = contentOf(receiver);
  HoScriptContext* global = content->scriptState.globalContext;
  if (!global) return;
  const EValue* value = argumentOf(content, command);
  const char* wanted = value ? value->asText() : nullptr;
  bool duplicate = false;
  // The loop checks slots 1 to kProfileSlots and stops at the first name that matches
  // case-insensitively. A missing argument checks nothing.
  for (int i = 1; i <= HoProfiles::kProfileSlots && wanted && !duplicate; i++) {
    HoProfileVariables* profile = content->getProfileVariables(i);
    const char* name = profile && profile->profileName ? profile->profileName->asText() : nullptr;
    duplicate = name && strcasecmp(name, wanted) == 0;
  }
  // The result goes into the global "##duplicated_profile" as 1 or 0, for the script to read after
  // the call.
  global->getVariable(HoApplication::intern("##duplicated_profile"))->value->setNumber(duplicate ? 1.0f : 0.0f);
}

}  // namespace

void HoContent::registerNativeFunctions() {
  HoScriptContext* global = scriptState.globalContext;
  if (!global) return;
  static const struct {
    const char* name;
    HoScriptNativeBody body;
  } kNatives[] = {
      {"check_fullscreen_mode", nativeCheckFullscreenMode},
      {"update_aspect_ratio", nativeUpdateAspectRatio},
      {"update_hd_graphics", nativeUpdateHdGraphics},
      {"update_hardware_cursor", nativeUpdateHardwareCursor},
      {"save_settings", nativeSaveSettings},
      {"scroll_inventory", nativeScrollInventory},
      {"engine_request_hint", &HoHintSearch::nativeRequestHint},
      {"engine_request_glitter_hint", &HoHintSearch::nativeRequestGlitterHint},
      {"check_location_tasks", &HoHintSearch::nativeCheckLocationTasks},
      {"reset_profile", nativeResetProfile},
      {"delete_profile", nativeDeleteProfile},
      {"load_profile", nativeLoadProfile},
      {"select_profile", nativeSelectProfile},
      {"delete_savegame", nativeDeleteSavegame},
      {"load_quicksave", nativeLoadQuicksave},
      {"save_profile", nativeSaveProfile},
      {"save_profiles", nativeSaveProfiles},
      {"check_profile_name", nativeCheckProfileName},
  };
  // Each native is attached to the global function of its name, with this content as receiver,
  // which contentOf later casts back.
  for (const auto& native : kNatives) {
    HoScriptFunction* function = global->getFunction(HoApplication::intern(native.name));
    function->nativeBody = native.body;
    function->nativeReceiver = this;
  }
}
