// "new_untangle_string" and "clear_untangle_strings": the scene script of an untangle puzzle makes and
// clears its strings; in a scene of another class they do nothing.
#include "SceneObjects/ESceneElement.h"
#include "commands/HoScriptCommands.h"
#include "core/EContent.h"
#include "core/HoApplication.h"
#include "minigames/HoSceneUntangle.h"
#include "platform/KSystem.h"
#include "script/HoScriptCommandsSupportScene.h"

namespace {

// Null when the context's scene is not an untangle puzzle scene, so both commands then do nothing.
HoSceneUntangle* untangleSceneOf(HoScriptContext* context) { return dynamic_cast<HoSceneUntangle*>(context->scene); }

}  // namespace

void cmdNewUntangleString(HoScriptContext* context, HoScriptCommand* command) {
  // Parameters 0 and 1 are the string's two end elements. Each end that is found is marked changed
  // before the check, even when the other end is missing.
  ESceneElement* start = elementParameter(context, command, 0);
  ESceneElement* stop = elementParameter(context, command, 1);
  if (start) start->markChanged();
  if (stop) stop->markChanged();
  HoSceneUntangle* scene = untangleSceneOf(context);
  if (!start || !stop) {
    logError("ERROR: new_untangle_string() called with invalid params (%s, line %d)",
               command->displayName ? command->displayName : "?", command->line);
    // The error goes to the owning content's application, or to the process-wide one when there is
    // no owner. This happens whatever class the scene is.
    HoApplication* application = context->owner ? context->owner->application : HoApplication::instance();
    if (application) application->reportError("new_untangle_string() called with invalid params.");
    return;
  }
  // The string is added only when both ends exist and the scene is an untangle scene.
  if (scene) scene->newUntangleString(start, stop);
}

void cmdClearUntangleStrings(HoScriptContext* context, HoScriptCommand*) {
  // Clearing the strings restarts the puzzle scene.
  if (HoSceneUntangle* scene = untangleSceneOf(context)) scene->restart();
}
